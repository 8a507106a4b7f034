// The alarm scheme dialog offscreen over a real data store with scripted message boxes: the period
// checks from one table, the boxes a whole-day period leaves, the scheme in force deleted, the
// configuration dialog's close always saving, and New, Modify and Cancel around it.
#include "client/alarmcfg/alarmschemedlg.h"

#include <gtest/gtest.h>

#include "client/alarmcfg/alarmcfgtestsupport.h"

namespace {

using qel::alarmcfg::testing::AlarmConfigFixture;

// SetPeriods cuts the times at fixed places, so hours and minutes need two digits each, with a
// leading zero where needed.
struct PeriodRow {
    const char* times;  // "HH:MM-HH:MM"
    int scheme;         // 0 none, 1 "Day", 2 "Night" (the box's entry)
};

struct PeriodCase {
    const char* name;
    std::vector<PeriodRow> periods;  // the rest are 00:00-00:00 without a scheme
    const char* message;             // nullptr: saved
};

class AlarmSchemeDialog : public AlarmConfigFixture {
protected:
    void SetPeriods(const std::vector<PeriodRow>& rows)
    {
        // All periods are written, not just the rows given, so nothing from an earlier case stays
        // in the dialog.
        for (int p = 0; p < kPeriodCount; ++p) {
            const PeriodRow row =
                p < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(p)] : PeriodRow{"00:00-00:00", 0};
            const std::string t = row.times;
            const PeriodControlIds ids = PeriodControls(p);
            // For "08:30-10:00" these offsets give 08, 30, 10 and 00.
            SetText(*dlg_, ids.beginHour, t.substr(0, 2));
            SetText(*dlg_, ids.beginMinute, t.substr(3, 2));
            SetText(*dlg_, ids.endHour, t.substr(6, 2));
            SetText(*dlg_, ids.endMinute, t.substr(9, 2));
            dlg_->PeriodBox(p).SetCurSel(row.scheme);
            // A selection set from code raises no change notice in Windows controls, so the
            // handler is called here by hand.
            dlg_->OnPeriodSchemeChange(p);
        }
    }
};

TEST_F(AlarmSchemeDialog, PeriodsAreCheckedWhenTheListIsSaved)
{
    // Both ends of a period belong to it: 08:00-12:00 and 12:00-18:00 share the minute 12:00 and
    // conflict, while an end at 11:59 does not. Order and hour are checked with or without a
    // scheme, but overlap only between periods that have one. The message names the later row
    // first.
    const PeriodCase cases[] = {
        {"touching at noon", {{"08:00-12:00", 1}, {"12:00-18:00", 2}}, "Period 2 and Period 1 conflict!"},
        {"a minute apart", {{"08:00-11:59", 1}, {"12:00-18:00", 2}}, nullptr},
        {"a later one enclosing", {{"10:00-11:00", 1}, {"09:00-12:00", 2}}, "Period 2 and Period 1 conflict!"},
        {"overlap past a free one",
         {{"08:00-09:00", 1}, {"08:30-10:00", 0}, {"08:59-09:30", 2}},
         "Period 3 and Period 1 conflict!"},
        {"reversed without a scheme", {{"08:00-09:00", 1}, {"10:30-09:00", 0}}, "Period 2 is invalid!"},
        {"an hour of 24", {{"24:00-23:59", 0}}, "Period 1 is invalid!"},
        {"the same scheme twice", {{"08:00-09:00", 1}, {"09:00-10:00", 1}}, "Period 2 and Period 1 conflict!"},
        {"midnight only", {{"00:00-00:00", 1}, {"00:01-23:59", 2}}, nullptr},
        {"overlaps without schemes", {{"08:00-12:00", 0}, {"09:00-10:00", 0}}, nullptr},
    };
    Open();
    for (const PeriodCase& c : cases) {
        SCOPED_TRACE(c.name);
        uploads_.clear();
        SetPeriods(c.periods);
        const bool saved = dlg_->SaveSchemes();
        EXPECT_EQ(saved, c.message == nullptr);
        // Boxes() hands over the messages shown since its last call, so a message counts for one
        // case.
        EXPECT_EQ(Boxes(), c.message == nullptr ? std::vector<std::string>{} : std::vector<std::string>{c.message});
        // An upload is recorded as kind:id; "4:0" is the scheme list, sent with id 0 where a part
        // would carry its scheme's id.
        EXPECT_EQ(uploads_, c.message == nullptr ? std::vector<std::string>{"4:0"} : std::vector<std::string>{});
    }
    // What was saved last is the list in force.
    store_.WithAlarmDocuments([](const CDataCenter::AlarmDocuments& inForce) {
        // The last case gave period 1, counted from 0, the times 09:00-10:00 without a scheme;
        // they are saved all the same.
        EXPECT_EQ(inForce.scheme.GetPeriod(1)->beginHour, 9);
        EXPECT_EQ(inForce.scheme.GetPeriod(1)->endHour, 10);
    });
}

TEST_F(AlarmSchemeDialog, AWholeDayPeriodLeavesOnlyItsOwnBox)
{
    Open();
    // The third period covers the day without naming a scheme; its times alone are enough to shut
    // the other boxes.
    SetPeriods({{"08:00-09:00", 1}, {"10:00-11:00", 2}, {"00:00-23:59", 0}});
    dlg_->UpdatePeriodBoxes();
    for (int p = 0; p < kPeriodCount; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(dlg_->PeriodBox(p).IsWindowEnabled() != FALSE, p == 2);
        // A shut box gets -1, no selection at all; the whole-day period keeps entry 0, the empty
        // one.
        EXPECT_EQ(dlg_->PeriodBox(p).GetCurSel(), -1 + (p == 2 ? 1 : 0));
    }
    // A cleared box names no scheme in what is saved either.
    EXPECT_EQ(store_.m_alarmSchemeEdit.GetPeriod(0)->schemeId, 0);
    EXPECT_EQ(store_.m_alarmSchemeEdit.GetPeriod(1)->schemeId, 0);
}

TEST_F(AlarmSchemeDialog, BoxesAfterTheDayIsCoveredCannotBeUsed)
{
    // What counts is the time the periods cover together. 00:00-11:59 with 12:00-23:59 leaves no
    // minute free, so the four unused boxes are shut; a start at 13:00 leaves 12:00 to 12:59 open
    // and all boxes stay usable. The reversed 12:00-11:00 covers nothing, and the whole-day period
    // after it shuts that box too.
    const struct {
        std::vector<PeriodRow> periods;
        std::vector<bool> usable;
    } cases[] = {
        {{{"00:00-11:59", 1}, {"12:00-23:59", 2}}, {true, true, false, false, false, false}},
        {{{"00:00-11:59", 1}, {"13:00-23:59", 2}}, {true, true, true, true, true, true}},
        {{{"00:00-00:00", 1}, {"00:00-00:00", 2}}, {true, true, true, true, true, true}},
        {{{"12:00-11:00", 0}, {"00:00-23:59", 2}}, {false, true, false, false, false, false}},
    };
    Open();
    for (const auto& c : cases) {
        SetPeriods(c.periods);
        dlg_->UpdatePeriodBoxes();
        std::vector<bool> usable;
        for (int p = 0; p < kPeriodCount; ++p)
            usable.push_back(dlg_->PeriodBox(p).IsWindowEnabled() != FALSE);
        EXPECT_EQ(usable, c.usable) << c.periods[0].times << " " << c.periods[1].times;
    }
}

TEST_F(AlarmSchemeDialog, AnEmptyTimeEditBecomesZeroWhenItLosesTheFocus)
{
    Open();
    const PeriodControlIds ids = PeriodControls(5);
    SetText(*dlg_, ids.endHour, "");
    dlg_->OnPeriodTimeKillFocus(ids.endHour);
    EXPECT_EQ(dlg_->GetDlgItem(static_cast<int>(ids.endHour))->GetWindowText(), "0");
}

TEST_F(AlarmSchemeDialog, DeletingTheSchemeInForceEmptiesTheDocumentsInForceOnSave)
{
    inForce_.Set(1);
    // A value other than 0, so that the 0 read after the save shows the document was emptied.
    store_.WithAlarmDocuments([](const CDataCenter::AlarmDocuments& inForce) { inForce.global.alarmStay = 30; });
    Open();
    dlg_->Tree().SelectItem(TreeItem("Day"));
    folder_.Boxes().answers = {IDYES};
    dlg_->OnDeleteScheme();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"This scheme is being used, Are you sure to delete this item?"});
    EXPECT_EQ(TreeNames(), std::vector<std::string>{"Night"});
    // Each box keeps its empty entry and "Night".
    EXPECT_EQ(dlg_->PeriodBox(0).GetCount(), 2);
    EXPECT_EQ(inForce_.Id(), 1);  // nothing happens before the save

    ASSERT_TRUE(dlg_->SaveSchemes());
    // The queue is run before the checks, so that work the save leaves to posted messages is done.
    qel::ui::ProcessPendingMessages(20);
    EXPECT_EQ(inForce_.Id(), 0);
    EXPECT_EQ(mapStops_, 1);
    EXPECT_EQ(resets_, std::vector<uint32_t>{1});
    EXPECT_EQ(schedules_, 1);
    store_.WithAlarmDocuments([](const CDataCenter::AlarmDocuments& inForce) {
        EXPECT_EQ(inForce.global.alarmStay, 0);
        EXPECT_EQ(inForce.scheme.FindScheme(1), nullptr);
        EXPECT_NE(inForce.scheme.FindScheme(2), nullptr);
    });
}

TEST_F(AlarmSchemeDialog, DeletingNeedsASelectionAndAYes)
{
    Open();
    // Without a selection both commands stop at their message and no question is asked.
    dlg_->Tree().SelectItem(nullptr);
    dlg_->OnDeleteScheme();
    dlg_->OnModifyScheme();
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Please select an item!", "Please select an item!"}));
    dlg_->Tree().SelectItem(TreeItem("Night"));
    // "Night" is not the scheme in force, so the question comes without the warning that the
    // scheme is being used.
    folder_.Boxes().answers = {IDNO};
    dlg_->OnDeleteScheme();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Are you sure to delete this item?"});
    EXPECT_EQ(TreeNames(), (std::vector<std::string>{"Day", "Night"}));
    // Cancel forgets a deletion; the next opening brings the scheme back.
    folder_.Boxes().answers = {IDYES};
    dlg_->OnDeleteScheme();
    // This is the command a click on Cancel sends, so the dialog's own handling runs.
    dlg_->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_TRUE(dlg_->DeletedIds().empty());
    EXPECT_FALSE(dlg_->IsWindowVisible());
    dlg_->Open();
    EXPECT_EQ(TreeNames(), (std::vector<std::string>{"Day", "Night"}));
    EXPECT_TRUE(uploads_.empty());
}

TEST_F(AlarmSchemeDialog, ClosingTheConfigurationDialogAlwaysSavesTheList)
{
    Open();
    // The end lies before the beginning, so the save behind the close is bound to be refused.
    SetPeriods({{"10:30-09:00", 0}});
    dlg_->OnNewScheme();
    EXPECT_FALSE(dlg_->IsWindowVisible());
    ASSERT_TRUE(dlg_->ConfigDialog().IsWindowVisible());
    Boxes();
    dlg_->ConfigDialog().SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_TRUE(dlg_->IsWindowVisible());
    EXPECT_FALSE(dlg_->ConfigDialog().IsWindowVisible());
    // The invalid period shows its message at that moment; nothing was uploaded.
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Period 1 is invalid!"});
    EXPECT_TRUE(uploads_.empty());
    // The close is sent a second time, to a dialog already hidden; it still saves, now with a
    // valid period.
    SetPeriods({{"10:00-11:00", 1}});
    dlg_->ConfigDialog().SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_EQ(uploads_, std::vector<std::string>{"4:0"});
}

TEST_F(AlarmSchemeDialog, ModifyFetchesMissingPartsFirst)
{
    store_.RemoveSchemeDocuments(2);
    Open();
    dlg_->Tree().SelectItem(TreeItem("Night"));
    fetchResult_ = 0;
    dlg_->OnModifyScheme();
    // The first failed fetch ends the command: the other two parts are not asked for and the
    // scheme dialog stays open.
    EXPECT_EQ(fetches_, std::vector<std::string>{"2-global.xml"});
    EXPECT_TRUE(dlg_->IsWindowVisible());
    fetchResult_ = 1;
    fetches_.clear();
    dlg_->OnModifyScheme();
    EXPECT_EQ(fetches_, (std::vector<std::string>{"2-global.xml", "2-enable.xml", "2-link.xml"}));
    // The fake fetch stores nothing: the page finds no document and stays as it is.
    EXPECT_FALSE(dlg_->IsWindowVisible());
    EXPECT_EQ(dlg_->ConfigDialog().SchemeId(), 2u);
    EXPECT_EQ(dlg_->AddMode(), 0);
}

TEST_F(AlarmSchemeDialog, TheSchemeOfTheTimeChangingStopsTheMapFlashing)
{
    // Minutes since midnight: 540, inside the 08:00-10:00 period set below.
    now_ = 9 * 60;
    store_.WithAlarmDocuments([](const CDataCenter::AlarmDocuments& inForce) {
        AlarmSchemePeriod* p = inForce.scheme.GetPeriod(0);
        *p = AlarmSchemePeriod{8, 0, 10, 0, 1};
    });
    Open();
    EXPECT_EQ(dlg_->ActiveSchemeId(), 1);
    // Same hours, other scheme: at 09:00 the scheme of the time goes from 1 to 2, which stops the
    // flashing once.
    SetPeriods({{"08:00-10:00", 2}});
    ASSERT_TRUE(dlg_->SaveSchemes());
    qel::ui::ProcessPendingMessages(20);
    EXPECT_EQ(dlg_->ActiveSchemeId(), 2);
    EXPECT_EQ(mapStops_, 1);
    // This second save fails at its upload; the 2 schedules counted below are one for each save.
    uploadResult_ = 0;
    EXPECT_FALSE(dlg_->SaveSchemes());
    // The schedule runs after a failed upload too.
    EXPECT_EQ(schedules_, 2);
}

}  // namespace
