// The TV-wall alarm-link page offscreen: the period rules (shared minutes conflict, enclosing
// periods refused, end after start), Apply replacing the periods with growing ids, deleting a
// mission with its periods, exact-name selection in the mission combo, the period list refilled
// after an import, a mission whose TV wall is gone, and the editor's close.
#include "client/tvwall/matrixalarmlinktaskpage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/tvwall/matrixalarmlinktasksetdlg.h"
#include "client/tvwall/matrixalarmlinktestsupport.h"

namespace {

using qel::tvwall::testing::AlarmLinkFixture;
using qel::tvwall::testing::Boxes;

// Raises the document's id creator to at least the given id, so a mission created later gets a
// fresh one: after ids 1, 2 and 4, the mission saved in the editor test becomes 5. Names longer
// than the field are cut by snprintf.
AlarmLinkCfg* AddMission(XMLAlarmLinkTvWallParser& doc, int32_t id, const char* name, int32_t wall)
{
    AlarmLinkCfg* cfg = doc.AddCfg(id);
    std::snprintf(cfg->name, sizeof cfg->name, "%s", name);
    cfg->tvWallCfgId = wall;
    doc.idCreator = std::max(doc.idCreator, id);
    return cfg;
}

// Writes straight into the document, past the page's working copy, so a page already open shows
// the period only after another LoadMissions. The id comes from the period id creator, which is
// counted up first; Apply later continues from that count.
void AddPeriod(XMLAlarmLinkTvWallParser& doc, int32_t mission, int bh, int bm, int eh, int em)
{
    LinkPeriod* p = doc.periods.AddPeriod(++doc.periods.idCreator);
    p->beginHour = bh;
    p->beginMinute = bm;
    p->endHour = eh;
    p->endMinute = em;
    p->alarmschemeId = mission;
}

// Each test starts from three missions and one period, 08:00-12:00 of "Cam", with the page already
// open and loaded. Tests drive the page by calling its handlers directly and check the document as
// well as the lists.
class AlarmLinkPage : public ::testing::Test {
protected:
    // The document is filled before Open, because the page takes its lists from it there. "Lost
    // wall" points at wall 99, which the deletion-offer test relies on being absent, while the
    // other two missions share wall 3.
    void SetUp() override
    {
        AddMission(f_.document, 1, "Cam", 3);
        AddMission(f_.document, 2, "Camera tour", 3);
        AddMission(f_.document, 4, "Lost wall", 99);
        AlarmLinkSource source{"nvr-1-0", "ipc-1", kTvWallAlarmMotionDetect};
        AlarmLinkCfg* cam = f_.document.FindCfg(1);
        // The policy value 5 and the link's last argument 20 come back as separate cells of the
        // link row: "... 20 5 ...".
        cam->AddPolicy(source, 5);
        cam->AddWindowLink(source, 1, 0, 1, 20);
        AddPeriod(f_.document, 1, 8, 0, 12, 0);
        Open();
    }
    void TearDown() override { page_.reset(); }
    // The visibility callback is set before anything can open the editor; without it the page
    // would look for a window two levels up, and here it is created without a parent. A failed
    // ASSERT_TRUE leaves only this function, so the page is then neither shown nor loaded.
    void Open()
    {
        page_ = std::make_unique<CMatrixAlarmLinkTaskPage>(f_.services);
        page_->SetSheetVisibility([this](bool show) { sheetShown_ = show; });
        ASSERT_TRUE(page_->Create(IDD_MATRIX_ALARMLINK_PAGE, nullptr));
        page_->ShowWindow(SW_SHOW);
        page_->LoadMissions();
    }
    // Joins the first `columns` cells of each row with single spaces, so one string comparison
    // checks cell text, row order and row count together. A cell that itself contains spaces, such
    // as "Camera tour", is not set apart from its neighbours.
    static std::vector<std::string> Rows(CListCtrlEx& list, int columns)
    {
        std::vector<std::string> out;
        for (int row = 0; row < list.GetItemCount(); ++row) {
            std::string text;
            for (int c = 0; c < columns; ++c)
                text += (c ? " " : "") + list.GetItemText(row, c);
            out.push_back(text);
        }
        return out;
    }
    // Walks only the root level of the tree, where each mission is one item, and keeps the tree's
    // order.
    std::vector<std::string> Missions()
    {
        std::vector<std::string> out;
        for (HTREEITEM i = page_->MissionTree().GetRootItem(); i; i = page_->MissionTree().GetNextSiblingItem(i))
            out.push_back(page_->MissionTree().GetItemText(i));
        return out;
    }
    std::vector<std::string> Combo()
    {
        std::vector<std::string> out;
        for (int i = 0; i < page_->MissionCombo().GetCount(); ++i) {
            std::string text;
            page_->MissionCombo().GetLBText(i, text);
            out.push_back(text);
        }
        return out;
    }
    // Compares the whole item text, so "Cam" does not pick "Camera tour". With no match the old
    // selection stays. The link list is not touched here: the page has to refill it in answer to
    // the selection change.
    void Select(const std::string& name)
    {
        for (HTREEITEM i = page_->MissionTree().GetRootItem(); i; i = page_->MissionTree().GetNextSiblingItem(i))
            if (page_->MissionTree().GetItemText(i) == name)
                page_->MissionTree().SelectItem(i);
    }
    // Only sets the input controls; nothing enters the period list until OnAddPeriod or
    // OnUpdatePeriod reads them. The exact search matters because "Cam" is also the beginning of
    // "Camera tour".
    void Choose(const std::string& mission, int bh, int bm, int eh, int em)
    {
        page_->MissionCombo().SetCurSel(page_->MissionCombo().FindStringExact(-1, mission));
        CMatrixAlarmLinkTaskPage::SetPickerTime(page_->StartPicker(), bh, bm);
        CMatrixAlarmLinkTaskPage::SetPickerTime(page_->EndPicker(), eh, em);
    }

    // Declared before page_, so the services and the document outlive the page that uses them,
    // even without the reset in TearDown.
    AlarmLinkFixture f_;
    std::unique_ptr<CMatrixAlarmLinkTaskPage> page_;
    // Holds the last value the page passed to its visibility callback. It starts as true, so a
    // check for true proves something only after a step that has hidden the sheet.
    bool sheetShown_ = true;
};

TEST_F(AlarmLinkPage, ListsMissionsTheirLinksAndPeriods)
{
    EXPECT_EQ(Missions(), (std::vector<std::string>{"Cam", "Camera tour", "Lost wall"}));
    EXPECT_EQ(Combo(), (std::vector<std::string>{"Cam", "Camera tour", "Lost wall"}));
    // No mission has been selected by the test yet: loading alone must select the first one and
    // show its links. The period list, by contrast, is not filtered by the selected mission.
    EXPECT_EQ(Rows(page_->LinkList(), 8), (std::vector<std::string>{"1 2-1 nvr-1-0 ipc-1 20 5 Major Dynamic Detect"}));
    EXPECT_EQ(Rows(page_->PeriodList(), 4), (std::vector<std::string>{"1 Cam 08:00 12:00"}));
    Select("Camera tour");
    EXPECT_EQ(page_->LinkList().GetItemCount(), 0);
}

// Periods against the one listed (08:00-12:00 of "Cam"): a shared minute conflicts, whatever the
// mission, so does an enclosing period; an end not after the start is invalid.
TEST_F(AlarmLinkPage, NoLabelNorHeadOfItsListsIsCut)
{
    // Comparing with an empty vector, rather than testing for emptiness, makes a failure print the
    // texts concerned.
    EXPECT_EQ(qel::tvwall::testing::CutLabels(*page_), std::vector<std::string>{});
    EXPECT_EQ(qel::tvwall::testing::CutHeads(page_->LinkList()), std::vector<std::string>{});
    EXPECT_EQ(qel::tvwall::testing::CutHeads(page_->PeriodList()), std::vector<std::string>{});
}

// The cases run in order against one growing list, so moving one changes the results after it.
// 12:01-14:00 is accepted and becomes row 2, which is why 13:00-15:00 then conflicts with Period
// 2. 00:00-07:59 fits because the next period begins at 08:00. 12:00-12:00 also shares a minute
// with Period 1 but reports "invalid", so the order of the times is checked before conflicts.
TEST_F(AlarmLinkPage, PeriodTable)
{
    struct Case {
        const char* mission;
        int bh, bm, eh, em;
        const char* box;  // "" accepted
    };
    const Case cases[] = {
        {"Cam", 12, 0, 14, 0, "The time is conflict with Period 1!"},
        {"Camera tour", 12, 0, 14, 0, "The time is conflict with Period 1!"},
        {"Cam", 7, 0, 18, 0, "The time is conflict with Period 1!"},
        {"Cam", 9, 0, 10, 0, "The time is conflict with Period 1!"},
        {"Cam", 12, 0, 12, 0, "The time is invalid!"},
        {"Cam", 22, 0, 2, 0, "The time is invalid!"},
        {"Camera tour", 12, 1, 14, 0, ""},
        {"Cam", 13, 0, 15, 0, "The time is conflict with Period 2!"},
        {"Cam", 0, 0, 7, 59, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mission) + " " + std::to_string(c.bh) + ":" + std::to_string(c.bm));
        // A new recorder for each case, so a message from an earlier case cannot count for this
        // one.
        Boxes boxes;
        const int before = page_->PeriodList().GetItemCount();
        Choose(c.mission, c.bh, c.bm, c.eh, c.em);
        page_->OnAddPeriod();
        if (*c.box == '\0') {
            EXPECT_TRUE(boxes.shown.empty());
            EXPECT_EQ(page_->PeriodList().GetItemCount(), before + 1);
        } else {
            EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.box});
            EXPECT_EQ(page_->PeriodList().GetItemCount(), before);
        }
    }
    EXPECT_EQ(Rows(page_->PeriodList(), 4),
              (std::vector<std::string>{"1 Cam 08:00 12:00", "2 Camera tour 12:01 14:00", "3 Cam 00:00 07:59"}));
    Boxes boxes;
    // The pickers still hold 00:00-07:59 from the last case, which would now conflict with row 3;
    // the missing mission must be reported first. Update complains about the row instead, since
    // adding periods has left none selected.
    page_->MissionCombo().SetCurSel(-1);
    page_->OnAddPeriod();
    page_->OnUpdatePeriod();
    EXPECT_EQ(boxes.Texts(),
              (std::vector<std::string>{"Please select a task firstly!", "Please select a subItem first!"}));

    // Updating a row leaves it out of the check; another row still counts.
    boxes.shown.clear();
    // Index 1 is the row numbered 2, "Camera tour" 12:01-14:00. The double click copies it into
    // the inputs and switches the buttons from adding to updating.
    page_->PeriodList().SetItemSelected(1, TRUE);
    page_->OnPeriodDblClk();
    EXPECT_FALSE(page_->AddButton().IsWindowEnabled());
    EXPECT_TRUE(page_->UpdateButton().IsWindowEnabled());
    EXPECT_EQ(CMatrixAlarmLinkTaskPage::PickerText(page_->StartPicker()), "12:01");
    // 12:30-16:00 overlaps the row's own old time and must still pass. The next try, 07:00-09:00,
    // overlaps both row 1 (08:00-12:00) and row 3 (00:00-07:59), and the message names the first
    // of them.
    Choose("Camera tour", 12, 30, 16, 0);
    page_->OnUpdatePeriod();
    Choose("Camera tour", 7, 0, 9, 0);
    page_->OnUpdatePeriod();
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"The time is conflict with Period 1!"}));
    EXPECT_EQ(Rows(page_->PeriodList(), 4)[1], "2 Camera tour 12:30 16:00");

    // Deleting the first row renumbers the others.
    boxes.answers = {IDNO, IDYES};
    page_->PeriodList().SetItemSelected(0, TRUE);
    // The first answer is No, so all three rows stay. The row also stays selected, which lets the
    // second call delete it without selecting it again.
    page_->OnDeletePeriod();
    EXPECT_EQ(page_->PeriodList().GetItemCount(), 3);
    page_->OnDeletePeriod();
    EXPECT_EQ(Rows(page_->PeriodList(), 4),
              (std::vector<std::string>{"1 Camera tour 12:30 16:00", "2 Cam 00:00 07:59"}));
}

TEST_F(AlarmLinkPage, ApplyReplacesThePeriodsWithGrowingIdsAndUploadsEvenWhenEmpty)
{
    Choose("Camera tour", 13, 0, 14, 0);
    page_->OnAddPeriod();
    page_->OnApplyPeriods();
    // Each entry reads id:begin-end@mission. The id creator stood at 1, and Apply writes every row
    // as a new period, so even the unchanged 08:00-12:00 moves from id 1 to 2.
    EXPECT_EQ(f_.Periods(), "2:08:00-12:00@1 3:13:00-14:00@2");
    EXPECT_EQ(f_.uploads, 1);
    EXPECT_EQ(f_.publishes, 1);
    LinkPeriod* first = f_.document.periods.GetFirstPeriod();
    EXPECT_EQ(first->enable, 0);
    EXPECT_STREQ(first->name, "");

    Boxes boxes;
    boxes.answers = {IDYES, IDYES};
    page_->PeriodList().SetItemSelected(0, TRUE);
    page_->OnDeletePeriod();
    // The selection is set again because the remaining period has moved up to row 0.
    page_->PeriodList().SetItemSelected(0, TRUE);
    page_->OnDeletePeriod();
    // An empty list is a valid state to apply: it clears the document's periods and is still
    // uploaded, otherwise deleting the last period would never take effect.
    page_->OnApplyPeriods();
    EXPECT_EQ(f_.Periods(), "");
    EXPECT_EQ(f_.uploads, 2);
    Choose("Cam", 1, 0, 2, 0);
    page_->OnAddPeriod();
    page_->OnApplyPeriods();
    // Id 4, not 1: the creator keeps its count when all periods are gone, so ids 2 and 3 are not
    // handed out again.
    EXPECT_EQ(f_.Periods(), "4:01:00-02:00@1");
}

TEST_F(AlarmLinkPage, DeletingAMissionTakesItsPeriodsRowsAndComboEntry)
{
    AddPeriod(f_.document, 2, 13, 0, 14, 0);
    AddPeriod(f_.document, 1, 15, 0, 16, 0);
    // The page loaded its lists in SetUp, before these two periods were added to the document.
    page_->LoadMissions();
    ASSERT_EQ(page_->PeriodList().GetItemCount(), 3);
    Boxes boxes;
    boxes.answers = {IDNO};
    page_->OnDeleteMission();
    EXPECT_EQ(f_.Missions(), "1:Cam 2:Camera tour 4:Lost wall");

    boxes.answers = {IDYES};
    page_->OnDeleteMission();  // "Cam" is selected
    EXPECT_EQ(f_.Missions(), "2:Camera tour 4:Lost wall");
    // Both periods of "Cam", ids 1 and 3, are gone, while the remaining one keeps id 2. Deleting a
    // mission does not renumber ids as Apply does; only the row number in the list changes to 1.
    EXPECT_EQ(f_.Periods(), "2:13:00-14:00@2");
    EXPECT_EQ(Missions(), (std::vector<std::string>{"Camera tour", "Lost wall"}));
    EXPECT_EQ(Combo(), (std::vector<std::string>{"Camera tour", "Lost wall"}));
    EXPECT_EQ(Rows(page_->PeriodList(), 4), (std::vector<std::string>{"1 Camera tour 13:00 14:00"}));
    EXPECT_EQ(page_->MissionTree().GetItemText(page_->MissionTree().GetSelectedItem()), "Camera tour");
    // One upload and one publish for two calls: the refused deletion must cause neither.
    EXPECT_EQ(f_.uploads, 1);
    EXPECT_EQ(f_.publishes, 1);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Are you sure to delete this mission?",
                                                       "Are you sure to delete this mission?"}));
}

TEST_F(AlarmLinkPage, APeriodRowSelectsTheMissionOfExactlyItsName)
{
    // "Camera tour" comes before "Cam" in the combo: a prefix search would take it.
    page_->MissionCombo().ResetContent();
    page_->MissionCombo().AddString("Camera tour");
    page_->MissionCombo().AddString("Cam");
    page_->PeriodList().SetItemSelected(0, TRUE);
    page_->ShowSelectedPeriod();
    std::string chosen;
    page_->MissionCombo().GetLBText(page_->MissionCombo().GetCurSel(), chosen);
    EXPECT_EQ(chosen, "Cam");
    EXPECT_EQ(CMatrixAlarmLinkTaskPage::PickerText(page_->EndPicker()), "12:00");
    // A name no entry has exactly falls back to the first entry it begins.
    page_->PeriodList().SetItemText(0, 1, "Camera");
    page_->ShowSelectedPeriod();
    page_->MissionCombo().GetLBText(page_->MissionCombo().GetCurSel(), chosen);
    EXPECT_EQ(chosen, "Camera tour");
}

TEST_F(AlarmLinkPage, AnImportThenApplyKeepsTheImportedPeriods)
{
    XMLAlarmLinkTvWallParser imported;
    AddMission(imported, 2, "Camera tour", 3);
    AddPeriod(imported, 2, 18, 0, 20, 0);
    // Set well above the single period's id 1 to show that the creator travels with the text: the
    // Apply below must continue at 10.
    imported.periods.idCreator = 9;
    std::vector<char> text(64 * 1024);
    int length = 0;
    ASSERT_EQ(imported.ToString(text.data(), static_cast<int>(text.size()), &length), 0);
    f_.document.periods.Clear();
    ASSERT_EQ(f_.document.ParseString(text.data()), 0);
    page_->OnDocumentImported();
    EXPECT_EQ(f_.publishes, 1);
    EXPECT_EQ(Rows(page_->PeriodList(), 4), (std::vector<std::string>{"1 Camera tour 18:00 20:00"}));
    // Apply writes the page's working copy. Had the import not refilled it, this would put the old
    // 08:00-12:00 of "Cam" back over the imported period.
    page_->OnApplyPeriods();
    EXPECT_EQ(f_.Periods(), "10:18:00-20:00@2");
}

TEST_F(AlarmLinkPage, AMissionWhoseWallIsGoneIsOfferedForDeletion)
{
    Boxes boxes;
    boxes.answers = {IDCANCEL, IDOK};
    Select("Lost wall");
    page_->OnModifyMission();
    EXPECT_EQ(f_.Missions(), "1:Cam 2:Camera tour 4:Lost wall");
    // This time the answer is OK, and the mission goes the same way as through Delete, including
    // the upload.
    page_->OnModifyMission();
    EXPECT_EQ(f_.Missions(), "1:Cam 2:Camera tour");
    EXPECT_EQ(boxes.Texts(),
              std::vector<std::string>(2, "The TvWall Program had been deleted,would you want to delete the mission?"));
    EXPECT_EQ(f_.uploads, 1);
    EXPECT_TRUE(sheetShown_);

    // With nothing selected, Modify and Delete both stop at the same message.
    page_->MissionTree().SelectItem(nullptr);
    boxes.shown.clear();
    page_->OnModifyMission();
    page_->OnDeleteMission();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>(2, "You must selcet a task item first!"));
}

TEST_F(AlarmLinkPage, TheEditorOpensOverAHiddenSheetAndItsSaveReachesTheLists)
{
    page_->OnNewMission();
    EXPECT_FALSE(sheetShown_);
    // The page owns the editor and keeps it after closing, so this reference is still good for the
    // checks after OnSave.
    CMatrixAlarmLinkTaskSetDlg& editor = *page_->Editor();
    EXPECT_TRUE(editor.IsWindowVisible());
    EXPECT_EQ(editor.IsNewMission(), 1);
    editor.OnAlarmSourceChosen(f_.organisation.Channel(1));
    editor.OnVideoSourceChosen(f_.organisation.lobby);
    editor.OnAddToTree();
    // The spaces around the name must be trimmed on saving; the document and both lists show
    // "Night".
    editor.NameEdit().SetWindowText("  Night  ");
    editor.OnSave();
    EXPECT_TRUE(sheetShown_);
    EXPECT_FALSE(editor.IsWindowVisible());
    EXPECT_EQ(f_.Missions(), "1:Cam 2:Camera tour 4:Lost wall 5:Night");
    EXPECT_EQ(Missions().back(), "Night");
    EXPECT_EQ(Combo().back(), "Night");
    EXPECT_EQ(page_->MissionTree().GetItemText(page_->MissionTree().GetSelectedItem()), "Night");

    // Modify: only the links are refreshed.
    Select("Cam");
    // Saving an existing mission must not add a second entry, so the count stays at four.
    page_->OnModifyMission();
    EXPECT_EQ(page_->Editor()->IsNewMission(), 0);
    page_->Editor()->OnSave();
    EXPECT_EQ(Missions().size(), 4u);
    EXPECT_EQ(page_->LinkList().GetItemCount(), 1);

    // The close button brings the sheet back without telling the page.
    page_->OnNewMission();
    EXPECT_FALSE(sheetShown_);
    page_->Editor()->CloseFrame();
    EXPECT_TRUE(sheetShown_);
    EXPECT_FALSE(page_->Editor()->IsWindowVisible());
}

}  // namespace
