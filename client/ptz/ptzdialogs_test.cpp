// The PTZ panel's sub-dialogs with their windows (offscreen) and their rules without them: the
// cruise editor's and the preset dialog's inputs, the cruise list's points, the preset list after
// a preset answer, the 1405 wait, and the AUX and menu codes.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTreeWidget>
#include <thread>

#include "client/ptz/auxdlgs.h"
#include "client/ptz/cruiserules.h"
#include "client/ptz/cruisesavewait.h"
#include "client/ptz/cruisesetdlg.h"
#include "client/ptz/menucontroldlg.h"
#include "client/ptz/prepointsetdlg.h"
#include "client/services/bartestsupport.h"
#include "client/video/wndvideoinfo.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/ptzrecords.h"
#include "model/datastore/datacenter.h"
#include "model/documents/xmlcruiseconfigparser.h"
#include "ui/toolkit/skinbutton.h"
#include "ui/toolkit/skincommon.h"
#include "ui/toolkit/testlayout.h"

namespace {

using namespace ptzrules;

// ---- Rules without windows ----

TEST(PtzDialogRules, APointsStayMustBeThreeToSixThousandSecondsAndItsPresetOneOfTheItems)
{
    // Both bounds are tried from both sides, 2 and 3, 6000 and 6001, so a strict comparison in
    // place of an inclusive one fails. The Roof row has both fields and a valid stay, so only the
    // lookup among these items can refuse it.
    const std::vector<std::string> items = {"7  Gate", "12  Door"};
    struct Case {
        const char* preset;
        const char* stay;
        const char* problem;
    } cases[] = {
        {"7  Gate", "2", "The interval must be selected between 3 and 6000!"},
        {"7  Gate", "3", ""},
        {"12  Door", "6000", ""},
        {"12  Door", "6001", "The interval must be selected between 3 and 6000!"},
        {"", "5", "Please input the No. and interval completely!"},
        {"7  Gate", "", "Please input the No. and interval completely!"},
        {"9  Roof", "5", "Input error for this point!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckPoint(c.preset, c.stay, items), c.problem) << c.preset << " / " << c.stay;
}

// Each row breaks one rule at most, so the table does not settle which text wins when several
// inputs are wrong. An empty number gives the range text, while an empty name gives the text about
// completing the input.
TEST(PtzDialogRules, ACruiseNeedsANumberOneTo128ANameWithoutAmpersandAndTwoPoints)
{
    struct Case {
        const char* number;
        const char* name;
        int points;
        const char* problem;
    } cases[] = {
        {"", "Tour", 2, "Please enter an integer between 1 and 128!"},
        {"0", "Tour", 2, "Please enter an integer between 1 and 128!"},
        {"1", "Tour", 2, ""},
        {"128", "Tour", 2, ""},
        {"129", "Tour", 2, "Please enter an integer between 1 and 128!"},
        {"5", "", 2, "Please input the No. and Name completely!"},
        {"5", "Gate&Yard", 2, "The name can't include char of '&'!"},
        {"5", "Tour", 1, "Please insert two preset points at least!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckCruise(c.number, c.name, c.points), c.problem) << c.number << " " << c.name;
    // A preset shares the number range and the ampersand rule with a cruise, but has no points to
    // count.
    EXPECT_EQ(CheckPreset("0", "Gate"), "Please enter an integer between 1 and 128!");
    EXPECT_EQ(CheckPreset("129", "Gate"), "Please enter an integer between 1 and 128!");
    EXPECT_EQ(CheckPreset("1", "Gate"), "");
    EXPECT_EQ(CheckPreset("128", "Gate"), "");
    EXPECT_EQ(CheckPreset("3", "a&b"), "The name can't include char of '&'!");
    // 4 and 6 are result values of a save answer; the dialog tests further down deliver the same
    // two and expect these texts in the message box.
    EXPECT_EQ(SaveFailureText(4), "Failed to serialize this cruise's data!");
    EXPECT_EQ(SaveFailureText(6), "Failed to save this cruise!");
}

TEST(PtzDialogRules, PresetItemsGiveTheirNumbersFromTheFirstThreeCharacters)
{
    struct Case {
        int number;
        const char* name;
    } cases[] = {{7, "Gate"}, {12, "Door"}, {105, "Yard"}};
    for (const Case& c : cases) {
        const std::string item = MakeItem(c.number, c.name);
        EXPECT_EQ(ItemNumber(item), c.number) << item;
        // Containment is all that can be asked for every row, because the name starts after the
        // third character whatever the number's width: a one-digit number uses up both blanks, a
        // longer one leaves some in front of the name.
        EXPECT_EQ(ItemName(item).find(c.name) != std::string::npos, true) << item;
    }
    EXPECT_EQ(MakeItem(7, "Gate"), "7  Gate");
    EXPECT_EQ(ItemName("7  Gate"), "Gate");
    EXPECT_EQ(ItemName("12  Door"), " Door");  // three characters: the number and what follows
    EXPECT_EQ(ItemName("105  Yard"), "  Yard");
}

// ApplyPresetAnswer works from the request that was answered, so a step needs no separate answer.
// Operation 2 sets a preset and 3 deletes it; with a set, change 1 means a new preset and 2 a new
// name for an existing one.
LOGIC_COMMAND PresetRequest(int number, int operation, int change, const char* name)
{
    LOGIC_COMMAND r{};
    r.id = LOT_Ptz_Preset;
    records::PtzPreset{.preset = number, .operation = operation, .change = change, .name = name}.Write(r);
    return r;
}

TEST(PtzDialogRules, APresetAnswerUpdatesThePresetList)
{
    // One map goes through all the steps, so each expected list holds the effect of the steps
    // before it, and removing or moving a step changes what the later ones must expect. The items
    // come in order of preset number, not in order of arrival.
    std::map<int32_t, PRESET_POINT> presets;
    struct Step {
        LOGIC_COMMAND request;
        std::vector<std::string> items;
    } steps[] = {
        {PresetRequest(7, 2, 1, "Gate"), {"7  Gate"}},
        {PresetRequest(12, 2, 1, "Door"), {"7  Gate", "12  Door"}},
        {PresetRequest(7, 2, 2, "Main gate"), {"7  Main gate", "12  Door"}},
        {PresetRequest(99, 2, 2, "Nowhere"), {"7  Main gate", "12  Door"}},  // no entry to rename
        {PresetRequest(12, 3, 0, "Door"), {"7  Main gate"}},
        // The serial keyboard sets a preset without a name (change kind 0).
        {PresetRequest(7, 2, 0, ""), {"7  "}},
        {PresetRequest(105, 2, 1, std::string(40, 'y').c_str()), {"7  ", "105  " + std::string(31, 'y')}},
        // 31 bytes would split the last two-byte character: it goes whole.
        {PresetRequest(105, 2, 2, (std::string(30, 'z') + "\xC3\xA9").c_str()),
         {"7  ", "105  " + std::string(30, 'z')}},
    };
    for (const Step& step : steps) {
        ApplyPresetAnswer(presets, step.request);
        EXPECT_EQ(PresetItems(presets), step.items) << records::PtzPreset::Read(step.request).preset;
    }
}

// Makes cruise 3 from pairs of preset and stay. Each case needs a new one, because CruisePointRows
// may remove points from the cruise it is given.
std::unique_ptr<PtzCruise> TourOf(std::initializer_list<std::pair<int, int>> points)
{
    auto cruise = std::make_unique<PtzCruise>(3, "Tour");
    for (const auto& p : points)
        cruise->AddPoint(p.first, p.second);
    return cruise;
}

TEST(PtzDialogRules, AMissingPresetIsPrunedOnlyWhenThisCamerasPresetsWereLoaded)
{
    const std::vector<std::string> items = {"7  Gate", "12  Door"};
    // rows counts what is shown and pointsLeft what the cruise still holds. They part when a
    // cruise is running: of presets 7, 9 and 12 two rows are shown while all three points remain.
    // The cruise changes only when it is not running and the camera's presets are loaded.
    struct Case {
        bool running;
        bool loaded;
        size_t rows;
        int pointsLeft;
        bool changed;
    } cases[] = {
        {false, true, 2, 2, true},    // preset 9 is gone from the camera: its point goes
        {false, false, 3, 3, false},  // presets not (yet) this camera's: kept, shown without name
        {true, true, 2, 3, false},    // a running cruise is not changed, the point not shown
        {true, false, 2, 3, false},
    };
    for (const Case& c : cases) {
        // The unknown preset 9 stands between two known ones, so row 0 is preset 7 in every case
        // and the checks on it below need no condition.
        auto cruise = TourOf({{7, 5}, {9, 6}, {12, 7}});
        std::vector<PointRow> rows;
        EXPECT_EQ(CruisePointRows(*cruise, items, c.running, c.loaded, &rows), c.changed);
        ASSERT_EQ(rows.size(), c.rows);
        EXPECT_EQ(cruise->GetPointCount(), c.pointsLeft);
        EXPECT_EQ(rows[0].number, "7  ");
        EXPECT_EQ(rows[0].name, "Gate");
        EXPECT_EQ(rows[0].stay, "5");
        // Three rows occur just where preset 9 is kept although its name is unknown, so its row
        // shows the number and an empty name.
        if (c.rows == 3) {
            EXPECT_EQ(rows[1].number, "9  ");
            EXPECT_EQ(rows[1].name, "");
        }
    }
    // No presets known at all (a failed or pending query) must not wipe the cruise.
    auto cruise = TourOf({{7, 5}, {12, 7}});
    std::vector<PointRow> rows;
    EXPECT_FALSE(CruisePointRows(*cruise, {}, false, false, &rows));
    EXPECT_EQ(cruise->GetPointCount(), 2);
    EXPECT_EQ(rows.size(), 2u);
}

// The sequence number is what ties an answer to its request; result 0 means saved, and the other
// values used here are refusals.
LOGIC_COMMAND SaveAnswer(int32_t seq, int32_t result)
{
    LOGIC_COMMAND a{};
    a.id = LOT_Ptz_SaveCruise;
    a.kind = LK_RESPONSE;
    a.seq = seq;
    a.result = result;
    return a;
}

TEST(CruiseSaveWait, OnlyTheAnswerToTheAwaitedRequestEndsTheWait)
{
    CCruiseSaveWait wait;
    // -1 tells the caller that no wait was ever begun. After Begin, Deliver returns 0 even for an
    // answer that later proves to belong to another request, because the number to match is first
    // named in Wait.
    EXPECT_EQ(wait.Deliver(SaveAnswer(1, 0)), -1);  // nobody ever waited
    wait.Begin();
    // A late answer to an earlier save, then the answer: the late one is dropped.
    EXPECT_EQ(wait.Deliver(SaveAnswer(4, 6)), 0);
    EXPECT_EQ(wait.Deliver(SaveAnswer(5, 0)), 0);
    LOGIC_COMMAND answer{};
    // Both answers were delivered before this call, so Wait has to look through what was kept
    // since Begin: it passes over 4 and returns the result of 5 without blocking.
    ASSERT_TRUE(wait.Wait(5, 60000, &answer));
    EXPECT_EQ(answer.result, 0);
    // An answer from the logic thread while the UI thread waits.
    wait.Begin();
    // The delivery may come before or after the main thread starts to wait, and both orders must
    // end with result 4. The 60000 ms are a ceiling, not a delay, when the answer comes.
    std::thread logic([&] { wait.Deliver(SaveAnswer(6, 4)); });
    ASSERT_TRUE(wait.Wait(6, 60000, &answer));
    logic.join();
    EXPECT_EQ(answer.result, 4);
    // Only a late answer: the wait runs out.
    wait.Begin();
    wait.Deliver(SaveAnswer(6, 0));
    // With a limit of 0 ms the check for request 7 ends at once, so the time-out path is tested
    // without sleeping.
    EXPECT_FALSE(wait.Wait(7, 0, &answer));
}

// ---- The dialogs ----

class PtzDialogsTest : public ::testing::Test {
protected:
    // Gives the dialogs the services they would get from the panel. Each callback notes what it
    // was asked or answers from a member of the fixture, and reads that member at the time of the
    // call, so a test can change selected_, allowed_, answer_ or timeOutMs_ while a dialog is
    // open.
    void SetUp() override
    {
        // Takes the place of the modal box: the text is kept and the answer returned at once, so
        // no test stops to wait for a click. The caption is checked for each box shown.
        qel::toolkit::SetMessageBoxHandler([this](const std::string& text, const std::string& caption, UINT) {
            boxes_.push_back(text);
            EXPECT_EQ(caption, "System Prompt");
            return answer_;
        });
        // Window 2 is the selected one and must look like a window with plain live video: with
        // another kind the preset dialog sends nothing, as the preset test shows.
        WND_VIDEO_INFO* record = records_.GetWindowInfo(2);
        record->busy = 1;
        record->kind = 1;
        record->cameraId = "ch_cam";
        record->isDeviceId = 0;
        // The number is given before onSend_ runs, because an answer must carry the number of its
        // request; the first request of a test gets 101. An answer made in onSend_ therefore
        // arrives inside the send, before the dialog starts to wait.
        services_.send = [this](LOGIC_COMMAND& command) {
            command.seq = ++seq_;
            sent_.push_back(command);
            if (onSend_)
                onSend_(command);
            return 0;
        };
        services_.selectedWindow = [this] { return selected_; };
        services_.windowRecord = [this](int window) { return records_.GetWindowInfo(window); };
        services_.dataStore = [this] { return &store_; };
        services_.canControlPtz = [this](const std::string&, int) { return allowed_; };
        services_.sendPtzCode = [this](int code, int value) {
            codes_.push_back({code, value});
            return 0;
        };
        services_.fillCruiseList = [this](const std::string& camera) { filled_.push_back(camera); };
        services_.selectCruise = [this](int id) { selectedCruise_ = id; };
        services_.presetItems = [this] { return PresetItems(store_.GetPresetPoints()); };
        services_.presetsLoadedFor = [this](const std::string& camera) { return camera == loadedFor_; };
        services_.timeOut = [this](const std::string& key) {
            keys_.push_back(key);
            return timeOutMs_;
        };
        // The numbers have one, two and three digits, so the dialogs meet each width at which an
        // item is cut into number and name.
        std::map<int32_t, PRESET_POINT> presets;
        for (const auto& p : std::vector<std::pair<int, const char*>>{{7, "Gate"}, {12, "Door"}, {105, "Yard"}}) {
            PRESET_POINT point{};
            point.point = static_cast<uint8_t>(p.first);
            std::snprintf(point.name, sizeof(point.name), "%s", p.second);
            presets[p.first] = point;
        }
        store_.SetPresetPoints(presets);
    }
    // The handler captures this fixture, so it must not stay installed after the fixture is gone.
    void TearDown() override { qel::toolkit::SetMessageBoxHandler(nullptr); }

    // Cruise 3 "Tour" (7 for 5 s, 12 for 8 s) and cruise 4 "Yard" (105 for 10 s, 7 for 3 s).
    void KeepCruises()
    {
        auto document = std::make_unique<XMLCruiseConfigParser>();
        PtzCruise* tour = document->AddCruise(3, "Tour");
        tour->AddPoint(7, 5);
        tour->AddPoint(12, 8);
        PtzCruise* yard = document->AddCruise(4, "Yard");
        yard->AddPoint(105, 10);
        yard->AddPoint(7, 3);
        store_.SetCruiseConfig("ch_cam", std::move(document));
    }
    // The cruise's points as "code:stay" texts; empty when the cruise is not kept.
    std::vector<std::string> PointsOf(int id)
    {
        std::vector<std::string> out;
        // Asks the store again instead of looking at a dialog, so the result is what was really
        // kept and not what a list shows.
        auto document = store_.GetCruiseConfig("ch_cam");
        PtzCruise* cruise = document ? document->FindCruise(id) : nullptr;
        if (cruise == nullptr)
            return out;
        for (PtzCruisePoint* p = cruise->GetFirstPoint(); p != nullptr; p = cruise->GetNextPoint())
            out.push_back(std::to_string(p->code) + ":" + std::to_string(p->stay));
        return out;
    }
    // Answers every 1405 with result (on the sending thread, before the wait).
    void AnswerSaves(int32_t result, CCruiseSetDlg& list)
    {
        // Copies the number of the request into the answer, without which the wait would drop it.
        // The list is captured by reference and the callback stays set, so the list must still
        // exist at every later send of the test.
        onSend_ = [&list, result](const LOGIC_COMMAND& command) {
            if (command.id == LOT_Ptz_SaveCruise)
                list.OnSaveAnswer(SaveAnswer(command.seq, result));
        };
    }
    // The editor opened over the list in a mode, with row `row` of the list clicked first.
    void OpenEditor(CCruiseSetDlg& list, int mode, int row = -1)
    {
        // The row is clicked before the editor fills, because modify mode shows the cruise chosen
        // in the list. With -1 the list's selection stays as it is.
        if (row >= 0) {
            list.CruiseList().SetSelectionMark(row);
            list.OnClickCruiseList();
        }
        list.Editor().SetMode(mode);
        if (list.Editor().GetSafeHwnd() != 0) {
            // Opened again: it fills itself as when it opens.
            if (mode == CCruiseSingleSetDlg::kModeNew)
                list.Editor().FillForNew();
            else
                list.Editor().FillForModify();
            return;
        }
        // A failed ASSERT_TRUE returns from this helper only; the calling test goes on and fails
        // at its next checks.
        ASSERT_TRUE(list.Editor().Create(IDD_CRUISE_SINGLE_SET, &list));
    }
    // An item that is not in the box leaves the earlier selection in place, so a mistyped text
    // would add the wrong preset without complaint. The editor may also refuse the point; callers
    // see that in boxes_ or in the row count.
    void AddPoint(CCruiseSingleSetDlg& editor, const char* item, const char* stay)
    {
        CSkinCbx& box = editor.PresetBox();
        for (int i = 0; i < box.GetCount(); ++i) {
            std::string text;
            box.GetLBText(i, text);
            if (text == item)
                box.SetCurSel(i);
        }
        editor.StayEdit().SetWindowText(stay);
        editor.OnAddPoint();
    }

    CVideoWindowRecords records_;
    CDataCenter store_;
    PtzDialogServices services_;
    int selected_ = 2;
    bool allowed_ = true;
    int answer_ = IDOK;
    int seq_ = 100;
    // The longest a dialog waits for a save answer, in milliseconds. A test that wants the
    // time-out sets it to 0.
    int timeOutMs_ = 60000;
    // The camera whose presets count as loaded. Another id here makes the dialogs treat the preset
    // items as not belonging to ch_cam.
    std::string loadedFor_ = "ch_cam";
    std::vector<std::string> boxes_;
    std::vector<LOGIC_COMMAND> sent_;
    std::vector<std::pair<int, int>> codes_;
    std::vector<std::string> filled_;
    std::vector<std::string> keys_;
    int selectedCruise_ = 0;
    // While this is empty a save gets no answer, and the dialog waits the whole of timeOutMs_. A
    // test that saves sets this first or shortens the wait.
    std::function<void(const LOGIC_COMMAND&)> onSend_;
};

TEST_F(PtzDialogsTest, TheCruiseListShowsTheCamerasCruisesAndTheClickedCruisesPoints)
{
    KeepCruises();
    CCruiseSetDlg list(services_);
    ASSERT_TRUE(list.Create(IDD_CRUISE_SET, nullptr));
    ASSERT_EQ(list.CruiseList().GetItemCount(), 2);
    EXPECT_EQ(list.CruiseList().GetItemText(0, 0), "3");
    EXPECT_EQ(list.CruiseList().GetItemText(1, 1), "Yard");
    // The first row is marked as soon as the dialog opens, yet the point list stays empty until a
    // click: OnClickCruiseList is what fills it.
    EXPECT_EQ(list.CruiseList().GetSelectionMark(), 0);
    EXPECT_EQ(list.PointList().GetItemCount(), 0);
    list.CruiseList().SetSelectionMark(1);
    list.OnClickCruiseList();
    ASSERT_EQ(list.PointList().GetItemCount(), 2);
    // The number column is the point's number and two blanks, while the name is the preset item
    // after its third character. So "105  Yard" leaves two blanks before the name and "7  Gate"
    // none.
    EXPECT_EQ(list.PointList().GetItemText(0, 0), "105  ");
    EXPECT_EQ(list.PointList().GetItemText(0, 1), "  Yard");
    EXPECT_EQ(list.PointList().GetItemText(0, 2), "10");
    EXPECT_EQ(list.PointList().GetItemText(1, 1), "Gate");
}

TEST_F(PtzDialogsTest, ClickingACruiseBeforeThisCamerasPresetsAreLoadedKeepsItsPoints)
{
    KeepCruises();
    std::map<int32_t, PRESET_POINT> none;
    store_.SetPresetPoints(none);  // a failed or pending preset query
    loadedFor_ = "other";
    CCruiseSetDlg list(services_);
    ASSERT_TRUE(list.Create(IDD_CRUISE_SET, nullptr));
    // The mark is on row 0 from the opening, so this click means cruise 3. Neither of its presets
    // has a name now, and both points must stay in the list and in the store.
    list.OnClickCruiseList();
    ASSERT_EQ(list.PointList().GetItemCount(), 2);
    EXPECT_EQ(list.PointList().GetItemText(1, 0), "12  ");
    EXPECT_EQ(list.PointList().GetItemText(1, 1), "");
    EXPECT_EQ(PointsOf(3), (std::vector<std::string>{"7:5", "12:8"}));
    // Loaded for this camera and preset 12 gone: the point goes from the document.
    loadedFor_ = "ch_cam";
    // Now only preset 7 is known and the presets count as this camera's, which together allow the
    // removal. PointsOf shows that the kept document changed from 7:5, 12:8 to 7:5, not just the
    // rows.
    PRESET_POINT gate{};
    gate.point = 7;
    std::snprintf(gate.name, sizeof(gate.name), "Gate");
    store_.SetPresetPoints({{7, gate}});
    list.OnClickCruiseList();
    EXPECT_EQ(list.PointList().GetItemCount(), 1);
    EXPECT_EQ(PointsOf(3), (std::vector<std::string>{"7:5"}));
}

TEST_F(PtzDialogsTest, TheCruiseListRefusesToTouchTheRunningCruise)
{
    KeepCruises();
    // Cruise 3 is in row 0, the row marked when the dialog opens, so both buttons meet the running
    // cruise without a click.
    store_.SetRunningCruise("ch_cam", 3);
    CCruiseSetDlg list(services_);
    ASSERT_TRUE(list.Create(IDD_CRUISE_SET, nullptr));
    list.OnModifyCruise();
    list.OnDeleteCruise();
    EXPECT_EQ(boxes_, (std::vector<std::string>{"This cruise is running now,can not be modified!",
                                                "This cruise is running now,can not be deleted!"}));
    EXPECT_TRUE(sent_.empty());
    // No selection mark.
    boxes_.clear();
    list.CruiseList().SetSelectionMark(-1);
    list.OnModifyCruise();
    list.OnDeleteCruise();
    EXPECT_EQ(boxes_, (std::vector<std::string>{"Please select an item!", "Please select an item!"}));
}

TEST_F(PtzDialogsTest, DeletingACruiseSavesTheDocumentAndAFailedDeleteKeepsTheCruise)
{
    KeepCruises();
    CCruiseSetDlg list(services_);
    ASSERT_TRUE(list.Create(IDD_CRUISE_SET, nullptr));
    // "No" changes nothing.
    answer_ = IDNO;
    list.OnDeleteCruise();
    EXPECT_TRUE(sent_.empty());
    EXPECT_FALSE(PointsOf(3).empty());
    // Refused by the server: the server still has it, and so does the document.
    answer_ = IDYES;
    // From here each save is refused with 6 from within the send. The cruise must then still be in
    // the store with both its points.
    AnswerSaves(6, list);
    list.OnDeleteCruise();
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].id, LOT_Ptz_SaveCruise);
    EXPECT_EQ(sent_[0].kind, LK_REQUEST);
    EXPECT_EQ(records::PtzQuery::Read(sent_[0]), (records::PtzQuery{.isDevice = 0, .cameraId = "ch_cam"}));
    // The length of the wait is looked up under a key for the operation: a delete asks for this
    // one, the save of a new cruise for "Add_Cruise".
    EXPECT_EQ(keys_.back(), "Delete_Cruise_Set");
    EXPECT_EQ(boxes_.back(), "Failed to save this cruise!");
    EXPECT_EQ(PointsOf(3), (std::vector<std::string>{"7:5", "12:8"}));
    // Saved: the row goes and the panel refills its cruises.
    list.FillCruiseList();
    AnswerSaves(0, list);
    list.OnDeleteCruise();
    EXPECT_EQ(boxes_.back(), "Save success!");
    EXPECT_TRUE(PointsOf(3).empty());
    EXPECT_EQ(list.CruiseList().GetItemCount(), 1);
    // One entry after two confirmed deletes: the refused one must not make the panel refill its
    // cruise list.
    EXPECT_EQ(filled_, (std::vector<std::string>{"ch_cam"}));
}

// Every column of the cruise dialogs' lists fits the list's width, so no head ("StayTime") is cut
// at its edge.
TEST_F(PtzDialogsTest, TheCruiseDialogsColumnsFitTheirLists)
{
    KeepCruises();
    CCruiseSetDlg list(services_);
    ASSERT_TRUE(list.Create(IDD_CRUISE_SET, nullptr));
    OpenEditor(list, CCruiseSingleSetDlg::kModeNew);
    const std::pair<const char*, CListCtrl*> lists[] = {{"Cruise Set cruises", &list.CruiseList()},
                                                        {"Cruise Set points", &list.PointList()},
                                                        {"New Cruise points", &list.Editor().PointList()}};
    for (const auto& [name, shown] : lists) {
        auto* tree = qobject_cast<QTreeWidget*>(shown->GetWidget());
        ASSERT_NE(tree, nullptr) << name;
        int total = 0;
        for (int c = 0; c < shown->GetColumnCount(); ++c) {
            total += shown->GetColumnWidth(c);
            // Measured with the header's own font, which need not be the font of the rows.
            const int head = tree->header()->fontMetrics().horizontalAdvance(tree->headerItem()->text(c));
            EXPECT_GE(shown->GetColumnWidth(c), head) << name << " column " << c;
        }
        // Compared with the viewport's size when no scroll bar is shown, so the result does not
        // depend on how many rows the list holds.
        EXPECT_LE(total, tree->maximumViewportSize().width()) << name;
    }
}

TEST_F(PtzDialogsTest, ANewCruiseIsSavedWithItsPointsAndShownInTheList)
{
    KeepCruises();
    store_.SetRunningCruise("ch_cam", 4);
    CCruiseSetDlg list(services_);
    ASSERT_TRUE(list.Create(IDD_CRUISE_SET, nullptr));
    OpenEditor(list, CCruiseSingleSetDlg::kModeNew);
    CCruiseSingleSetDlg& editor = list.Editor();
    // The editor opens for a new cruise with the three presets to choose from and a stay of 5
    // seconds already filled in.
    EXPECT_EQ(editor.TitleLabel().GetText(), "New Cruise");
    EXPECT_EQ(editor.PresetBox().GetCount(), 3);
    EXPECT_EQ(editor.StayEdit().GetWindowText(), "5");
    editor.NumberEdit().SetWindowText("9");
    editor.NameEdit().SetWindowText("Night");
    AddPoint(editor, "12  Door", "30");
    // One point is not a cruise.
    editor.OnSaveCruise();
    EXPECT_EQ(boxes_.back(), "Please insert two preset points at least!");
    AddPoint(editor, "105  Yard", "6000");
    ASSERT_EQ(editor.PointList().GetItemCount(), 2);
    // The editor's number column is the first three characters of the item, so "105  Yard" gives
    // "105" and "7  Gate" gives "7" with two blanks. The cruise dialog's own point list writes two
    // blanks after every number.
    EXPECT_EQ(editor.PointList().GetItemText(1, 0), "105");
    AnswerSaves(0, list);
    editor.OnSaveCruise();
    EXPECT_EQ(boxes_.back(), "Save success!");
    EXPECT_EQ(keys_.back(), "Add_Cruise");
    EXPECT_EQ(PointsOf(9), (std::vector<std::string>{"12:30", "105:6000"}));
    EXPECT_EQ(list.CruiseList().GetItemCount(), 3);
    EXPECT_EQ(list.CruiseList().GetItemText(2, 1), "Night");
    EXPECT_EQ(filled_, (std::vector<std::string>{"ch_cam"}));
    // Cruise 4 is running, so after the panel's list is refilled the selection goes to it and not
    // to the new cruise 9.
    EXPECT_EQ(selectedCruise_, 4);
}

TEST_F(PtzDialogsTest, TheEditorsInputRulesGiveTheirTexts)
{
    KeepCruises();
    CCruiseSetDlg list(services_);
    ASSERT_TRUE(list.Create(IDD_CRUISE_SET, nullptr));
    OpenEditor(list, CCruiseSingleSetDlg::kModeNew);
    CCruiseSingleSetDlg& editor = list.Editor();
    AddPoint(editor, "7  Gate", "2");
    EXPECT_EQ(boxes_.back(), "The interval must be selected between 3 and 6000!");
    // A refused stay is cleared from its field, so the user has to type a new one; AddPoint writes
    // the field again for every call.
    EXPECT_EQ(editor.StayEdit().GetWindowText(), "");
    AddPoint(editor, "7  Gate", "6001");
    EXPECT_EQ(boxes_.back(), "The interval must be selected between 3 and 6000!");
    AddPoint(editor, "7  Gate", "3");
    AddPoint(editor, "12  Door", "5");
    EXPECT_EQ(editor.PointList().GetItemCount(), 2);
    // Add with a row selected adds nothing and clears the selection; the next Add appends.
    editor.PointList().SetSelectionMark(0);
    AddPoint(editor, "105  Yard", "5");
    EXPECT_EQ(editor.PointList().GetItemCount(), 2);
    AddPoint(editor, "105  Yard", "5");
    EXPECT_EQ(editor.PointList().GetItemCount(), 3);
    // Down then up moves the first row and back.
    editor.PointList().SetSelectionMark(0);
    editor.OnPointDown();
    EXPECT_EQ(editor.PointList().GetItemText(1, 0), "7  ");
    // The moved row stays the current one, which lets OnPointUp take the same point back without a
    // new selection.
    EXPECT_EQ(editor.CurrentPointRow(), 1);
    editor.OnPointUp();
    EXPECT_EQ(editor.PointList().GetItemText(0, 0), "7  ");
    // numberAfter tells which refusals also clear the number field: a number out of range, an
    // empty one and a name that is too long leave it empty, while the others keep what was typed.
    // The long name has 16 characters, one above the limit.
    struct Case {
        const char* number;
        const char* name;
        const char* box;
        const char* numberAfter;
    } cases[] = {
        {"0", "Tour", "Please enter an integer between 1 and 128!", ""},
        {"129", "Tour", "Please enter an integer between 1 and 128!", ""},
        {"", "Tour", "Please enter an integer between 1 and 128!", ""},
        {"6", "", "Please input the No. and Name completely!", "6"},
        {"6", "A&B", "The name can't include char of '&'!", "6"},
        {"3", "Tour", "This cruise has already existed!", "3"},  // an existing number in new mode
        {"6", "sixteen chars!!!", "Enter no more than 15 characters.", ""},
    };
    for (const Case& c : cases) {
        editor.NumberEdit().SetWindowText(c.number);
        editor.NameEdit().SetWindowText(c.name);
        editor.OnSaveCruise();
        EXPECT_EQ(boxes_.back(), c.box) << c.number << " " << c.name;
        EXPECT_EQ(editor.NumberEdit().GetWindowText(), c.numberAfter) << c.number;
    }
    // Seven refusals and not one request: the checks come before the cruise is put into the
    // document or sent, so cruise 3 is unchanged as well.
    EXPECT_TRUE(sent_.empty());
    EXPECT_EQ(PointsOf(3), (std::vector<std::string>{"7:5", "12:8"}));
    // Numbers 1 and 128 and a name of 15 characters are saved.
    AnswerSaves(0, list);
    for (const char* number : {"1", "128"}) {
        editor.NumberEdit().SetWindowText(number);
        editor.NameEdit().SetWindowText("fifteen chars!!");
        editor.OnSaveCruise();
        EXPECT_EQ(boxes_.back(), "Save success!") << number;
    }
    // The editor keeps its points after a save. The three added above, presets 7, 12 and 105, went
    // into cruise 1 and then into cruise 128 without being entered again.
    EXPECT_EQ(PointsOf(128).size(), 3u);
}

TEST_F(PtzDialogsTest, AFailedSaveOfAnExistingCruisePutsItBackAsItWas)
{
    KeepCruises();
    CCruiseSetDlg list(services_);
    ASSERT_TRUE(list.Create(IDD_CRUISE_SET, nullptr));
    OpenEditor(list, CCruiseSingleSetDlg::kModeModify, 0);
    CCruiseSingleSetDlg& editor = list.Editor();
    EXPECT_EQ(editor.TitleLabel().GetText(), "Modify Cruise");
    EXPECT_EQ(editor.NumberEdit().GetWindowText(), "3");
    EXPECT_EQ(editor.PointList().GetItemCount(), 2);
    // Points and name are both changed before the refused save, so the restore has to bring back
    // both; a cruise put back with its old points but the new name would fail below.
    editor.PointList().SetSelectionMark(0);
    editor.OnDeletePoint();
    AddPoint(editor, "105  Yard", "40");
    editor.NameEdit().SetWindowText("Changed");
    AnswerSaves(4, list);
    editor.OnSaveCruise();
    EXPECT_EQ(boxes_.back(), "Failed to serialize this cruise's data!");
    auto document = store_.GetCruiseConfig("ch_cam");
    ASSERT_TRUE(document && document->FindCruise(3));
    EXPECT_STREQ(document->FindCruise(3)->name, "Tour");
    EXPECT_EQ(PointsOf(3), (std::vector<std::string>{"7:5", "12:8"}));
    // A saved modification replaces every point, in the order shown.
    OpenEditor(list, CCruiseSingleSetDlg::kModeModify, 0);
    // Opening again drops the refused edits and loads the kept cruise. Row 1 is preset 12, and
    // moving it up turns 7:5, 12:8 into 12:8, 7:5, which shows that the order is saved too.
    editor.PointList().SetSelectionMark(1);
    editor.OnPointUp();
    AnswerSaves(0, list);
    editor.OnSaveCruise();
    EXPECT_EQ(boxes_.back(), "Save success!");
    EXPECT_EQ(PointsOf(3), (std::vector<std::string>{"12:8", "7:5"}));
}

TEST_F(PtzDialogsTest, AFailedSaveOfANewCruiseRemovesIt)
{
    KeepCruises();
    CCruiseSetDlg list(services_);
    ASSERT_TRUE(list.Create(IDD_CRUISE_SET, nullptr));
    OpenEditor(list, CCruiseSingleSetDlg::kModeNew);
    CCruiseSingleSetDlg& editor = list.Editor();
    editor.NumberEdit().SetWindowText("8");
    editor.NameEdit().SetWindowText("Eight");
    AddPoint(editor, "7  Gate", "5");
    AddPoint(editor, "12  Door", "5");
    AnswerSaves(6, list);
    editor.OnSaveCruise();
    EXPECT_EQ(boxes_.back(), "Failed to save this cruise!");
    // A new cruise has no earlier state to return to, so a refusal takes it out of the document,
    // whereas a refused change puts the old cruise back.
    EXPECT_TRUE(PointsOf(8).empty());
    EXPECT_EQ(PointsOf(3).size(), 2u);
}

TEST_F(PtzDialogsTest, ALateAnswerToAnEarlierSaveDoesNotEndTheNextWait)
{
    KeepCruises();
    CCruiseSetDlg list(services_);
    ASSERT_TRUE(list.Create(IDD_CRUISE_SET, nullptr));
    // The first save gets no answer in time.
    timeOutMs_ = 0;
    // No answer is set up and the limit is 0 ms, so the save runs into its time-out at once. The
    // marked row 1 is cruise 4.
    answer_ = IDYES;
    list.CruiseList().SetSelectionMark(1);
    list.OnDeleteCruise();
    EXPECT_EQ(boxes_.back(), "Timeout,please check the net work!");
    EXPECT_EQ(PointsOf(4), (std::vector<std::string>{"105:10", "7:3"})) << "the server may still hold it";
    // Request 101 in this test; its answer is still to come when the second delete sends 102.
    const int32_t firstSeq = sent_.back().seq;
    // During the next save the late refusal of the first arrives first, then its own success.
    timeOutMs_ = 60000;
    list.FillCruiseList();
    // Both answers arrive within the second send, 101 with 6 and then 102 with 0. A wait that took
    // whatever came first would report the refusal instead of the success.
    onSend_ = [&](const LOGIC_COMMAND& command) {
        list.OnSaveAnswer(SaveAnswer(firstSeq, 6));
        list.OnSaveAnswer(SaveAnswer(command.seq, 0));
    };
    list.CruiseList().SetSelectionMark(1);
    list.OnDeleteCruise();
    EXPECT_EQ(boxes_.back(), "Save success!");
}

TEST_F(PtzDialogsTest, PresetsAreSetRenamedAndDeletedWithRequest1404)
{
    CPrePointSetDlg dialog(services_);
    ASSERT_TRUE(dialog.Create(nullptr));
    dialog.FillPresetList();
    ASSERT_EQ(dialog.PresetList().GetItemCount(), 3);
    EXPECT_EQ(dialog.PresetList().GetItemText(2, 0), "105");
    // A new number: appended and sent as a new preset.
    dialog.NumberEdit().SetWindowText("1");
    dialog.NameEdit().SetWindowText("One");
    dialog.OnSetPreset();
    ASSERT_EQ(sent_.size(), 1u);
    // The reference points into sent_, which may move its elements when it grows, so it is good
    // only until the next send.
    const LOGIC_COMMAND& set = sent_.back();
    EXPECT_EQ(set.id, LOT_Ptz_Preset);
    EXPECT_EQ(records::PtzPreset::Read(set),
              (records::PtzPreset{.preset = 1, .operation = 2, .change = 1, .name = "One", .cameraId = "ch_cam"}));
    EXPECT_EQ(dialog.PresetList().GetItemCount(), 4);
    // An existing number asks before covering it; "1" matches only preset 1, not 12 or 105.
    answer_ = IDYES;
    dialog.NumberEdit().SetWindowText("1");
    dialog.NameEdit().SetWindowText("Uno");
    dialog.OnSetPreset();
    EXPECT_EQ(boxes_.back(), "This preset point has already been existed, do you want to cover it?");
    EXPECT_EQ(records::PtzPreset::Read(sent_.back()).change, 2);
    // Rows stay in the order in which they were added: 7, 12, 105, and preset 1 at row 3. Covering
    // preset 1 must change that row and leave row 1, preset 12, alone.
    EXPECT_EQ(dialog.PresetList().GetItemText(3, 1), "Uno");
    EXPECT_EQ(dialog.PresetList().GetItemText(1, 1), "Door");
    // After a double click the number is fixed and Set renames.
    dialog.PresetList().SetSelectionMark(0);
    dialog.OnDblClkPresetList();
    // The current row marks the preset being renamed. While it is 0 the next Set goes to preset 7;
    // after that it must be -1 again, or the following Set would rename the same preset instead of
    // reading the number field.
    EXPECT_EQ(dialog.CurrentPresetRow(), 0);
    EXPECT_EQ(dialog.NumberEdit().GetWindowText(), "7");
    dialog.NameEdit().SetWindowText("Front");
    dialog.OnSetPreset();
    const auto renamed = records::PtzPreset::Read(sent_.back());
    EXPECT_EQ(renamed.preset, 7);
    EXPECT_EQ(renamed.change, 2);
    EXPECT_EQ(renamed.name, "Front");
    EXPECT_EQ(dialog.CurrentPresetRow(), -1);
    // Refused numbers and names send nothing.
    const size_t before = sent_.size();
    for (const char* number : {"0", "129"}) {
        dialog.NumberEdit().SetWindowText(number);
        dialog.NameEdit().SetWindowText("X");
        dialog.OnSetPreset();
        EXPECT_EQ(boxes_.back(), "Please enter an integer between 1 and 128!");
    }
    dialog.NumberEdit().SetWindowText("5");
    dialog.NameEdit().SetWindowText("a&b");
    dialog.OnSetPreset();
    EXPECT_EQ(boxes_.back(), "The name can't include char of '&'!");
    EXPECT_EQ(sent_.size(), before);
    dialog.NumberEdit().SetWindowText("128");
    dialog.NameEdit().SetWindowText("Last");
    dialog.OnSetPreset();
    EXPECT_EQ(records::PtzPreset::Read(sent_.back()).preset, 128);
    // Delete: the selected row, operation 3 and change kind 0; refused while a cruise runs.
    store_.SetRunningCruise("ch_cam", 3);
    // Row 1 is preset 12. The running cruise is number 3, and the refusal holds for the camera's
    // presets as a whole while a cruise of it runs.
    dialog.PresetList().SetSelectionMark(1);
    dialog.OnDeletePreset();
    EXPECT_EQ(boxes_.back(), "One cruise of this camera is running now,can not modify its preset point!");
    store_.RemoveRunningCruise("ch_cam");
    dialog.PresetList().SetSelectionMark(1);
    dialog.OnDeletePreset();
    const auto deleted = records::PtzPreset::Read(sent_.back());
    EXPECT_EQ(deleted.preset, 12);
    EXPECT_EQ(deleted.operation, 3);
    EXPECT_EQ(deleted.change, 0);
    // Nothing is sent for a window without plain live video or a camera that may not be moved.
    records_.GetWindowInfo(2)->kind = 3;
    const size_t sentBefore = sent_.size();
    dialog.NumberEdit().SetWindowText("20");
    dialog.NameEdit().SetWindowText("Twenty");
    dialog.OnSetPreset();
    // The two attempts break one condition each: kind 3 with control allowed, then kind 1 with
    // control denied. So each check is proven by itself.
    records_.GetWindowInfo(2)->kind = 1;
    allowed_ = false;
    dialog.NumberEdit().SetWindowText("21");
    dialog.NameEdit().SetWindowText("TwentyOne");
    dialog.OnSetPreset();
    EXPECT_EQ(sent_.size(), sentBefore);
}

TEST_F(PtzDialogsTest, TheAuxDialogsSendTheirCodesAndKeepEachWindowsState)
{
    COtherOneDlg one(services_);
    ASSERT_TRUE(one.Create(nullptr));
    one.OnOpenAux();  // empty: 0
    one.NumberEdit().SetWindowText("4");
    one.OnCloseAux();
    COtherTwoDlg two(services_);
    ASSERT_TRUE(two.Create(nullptr));
    two.ShowWindow(SW_SHOW);
    two.OnScanLeft();
    two.OnScanRight();
    // One button starts and stops the scan by the state in the window's record, and the record
    // must follow each click; the two clicks send codes 43 and 44.
    two.OnScanStartStop();
    EXPECT_EQ(records_.GetWindowInfo(2)->auxScanRunning, 1);
    two.OnScanStartStop();
    EXPECT_EQ(records_.GetWindowInfo(2)->auxScanRunning, 0);
    // The list counts from 0 and the patterns from 1, so index 2 is pattern 3, the value sent with
    // every pattern code below.
    two.PatternList().SetCurSel(2);
    two.OnPatternMenu(ID_PATTERN_START_RECORD);
    two.OnPatternMenu(ID_PATTERN_STOP_RECORD);
    two.OnPatternRun();
    EXPECT_EQ(records_.GetWindowInfo(2)->runActive, 1);
    EXPECT_EQ(records_.GetWindowInfo(2)->runNumber, 3);
    // While pattern 3 runs only it can be stopped.
    two.PatternList().SetCurSel(1);
    two.OnPatternSelChange();
    EXPECT_FALSE(two.RunButton().IsWindowEnabled());
    two.PatternList().SetCurSel(2);
    two.OnPatternSelChange();
    EXPECT_TRUE(two.RunButton().IsWindowEnabled());
    // Another window shows its own state; back on window 2 pattern 3 is shown running.
    records_.GetWindowInfo(5)->busy = 1;
    // The running pattern is kept in the record of window 2, not in the dialog, so window 5 with
    // no run of its own must show "Run".
    selected_ = 5;
    two.RefreshForWindow(5);
    EXPECT_EQ(two.RunButton().GetText(), "Run");
    selected_ = 2;
    // The selection is put on the wrong pattern first, so the refresh must take both the button's
    // text and the chosen pattern from the window's record.
    two.PatternList().SetCurSel(0);
    two.RefreshForWindow(2);
    EXPECT_EQ(two.RunButton().GetText(), "Stop");
    EXPECT_EQ(two.RunButton().GetButtonStyle(), static_cast<UINT>(BS_OWNERDRAW));  // the skin draws its text
    EXPECT_EQ(two.PatternList().GetCurSel(), 2);
    two.OnPatternRun();
    two.OnPatternMenu(ID_PATTERN_CLEAR);
    // -1 means that no pattern runs in this window; the record must not go on naming pattern 3
    // after the stop.
    EXPECT_EQ(records_.GetWindowInfo(2)->runNumber, -1);
    // The codes in the order of the clicks above. 52 has value 0 from the empty field and 53 the
    // typed 4. 41 to 44 are the two limits and the scan's start and stop, where -1 means no value.
    // 45 to 49 are record start, record stop, run, stop and clear, all for pattern 3.
    const std::vector<std::pair<int, int>> expected = {{52, 0}, {53, 4}, {41, -1}, {42, -1}, {43, -1}, {44, -1},
                                                       {45, 3}, {46, 3}, {47, 3},  {48, 3},  {49, 3}};
    EXPECT_EQ(codes_, expected);
}

TEST_F(PtzDialogsTest, TheMenuButtonsSendTheirCodesAndCancelSendsNothing)
{
    CMenuControlDlg menu(services_);
    ASSERT_TRUE(menu.Create(IDD_MENU_CONTROL, nullptr));
    const std::pair<UINT, int> rows[] = {{IDC_MENU_OPEN, 54}, {IDC_MENU_CLOSE, 55}, {IDC_MENU_ENTER, 56},
                                         {IDC_MENU_UP, 58},   {IDC_MENU_DOWN, 59},  {IDC_MENU_LEFT, 60},
                                         {IDC_MENU_RIGHT, 61}};
    for (const auto& row : rows) {
        codes_.clear();
        // The click goes in as the WM_COMMAND message a button sends, so the table tests the way
        // from control id to handler as well as the code. The codes are cleared in each round, so
        // a button that sent two would fail.
        menu.SendMessage(WM_COMMAND, MAKEWPARAM(row.first, BN_CLICKED), 0);
        EXPECT_EQ(codes_, (std::vector<std::pair<int, int>>{{row.second, -1}})) << row.first;
    }
    codes_.clear();
    menu.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_MENU_CANCEL, BN_CLICKED), 0);
    EXPECT_TRUE(codes_.empty());
}

// In the English set the camera menu, the AUX switch and the scan and pattern dialog read as
// words, not as the names of their operations, each whole in its button, frame or label.
TEST_F(PtzDialogsTest, TheCameraMenuAndTheAuxDialogsReadAsWordsWholeInTheirButtons)
{
    // Declared before the dialogs so that it is destroyed after them, since the translator is made
    // from a pointer to its context. The translator in turn has to be set before the dialogs are
    // built from services_.
    qel::bars::testing::ProgramFolder folder;
    services_.translate = Translator(&folder.Context());
    CMenuControlDlg menu(services_);
    ASSERT_TRUE(menu.Create(IDD_MENU_CONTROL, nullptr));
    COtherOneDlg one(services_);
    ASSERT_TRUE(one.Create(nullptr));
    COtherTwoDlg two(services_);
    ASSERT_TRUE(two.Create(nullptr));
    const struct {
        CWnd* dialog;
        UINT id;
        const char* shown;
    } buttons[] = {
        {&menu, IDC_MENU_OPEN, "Open Menu"},   {&menu, IDC_MENU_CLOSE, "Close Menu"},
        {&menu, IDC_MENU_ENTER, "Enter"},      {&menu, IDC_MENU_UP, "Up"},
        {&menu, IDC_MENU_DOWN, "Down"},        {&menu, IDC_MENU_LEFT, "Left"},
        {&menu, IDC_MENU_RIGHT, "Right"},      {&menu, IDC_MENU_CANCEL, "Cancel"},
        {&one, IDC_AUX_OPEN, "Open"},          {&one, IDC_AUX_CLOSE, "Close"},
        {&one, IDC_AUX_CANCEL, "Cancel"},      {&two, IDC_SCAN_LEFT, "Left Limit"},
        {&two, IDC_SCAN_RIGHT, "Right Limit"},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.shown);
        // The cast checks that the control is a skin button, whose GetText gives the text it
        // draws.
        auto* button = dynamic_cast<CxSkinButton*>(b.dialog->GetDlgItem(static_cast<int>(b.id)));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetText(), b.shown);
        QWidget* widget = button->GetWidget();
        ASSERT_NE(widget, nullptr);
        // The text is measured in the button's own font, so a translation or font that makes a
        // word wider than its button fails here.
        EXPECT_LE(widget->fontMetrics().horizontalAdvance(QString::fromStdString(button->GetText())), widget->width());
    }
    for (CWnd* dialog : std::initializer_list<CWnd*>{&menu, &one, &two})
        EXPECT_EQ(qel::toolkit::testing::CutLabels(*dialog), std::vector<std::string>{});
    std::vector<std::string> frames;
    for (UINT id : {1574u, 1575u})  // the scan and pattern frames
        frames.push_back(two.GetDlgItem(static_cast<int>(id))->GetWindowText());
    EXPECT_EQ(frames, (std::vector<std::string>{"Scan", "Pattern"}));
    std::string label;
    // The label is found by walking the children: 0xFFFF is the id that static controls share when
    // they have none of their own, so it does not name one control. If several had it, the last
    // one would be read.
    for (CWnd* child = one.GetWindow(GW_CHILD); child != nullptr; child = child->GetWindow(GW_HWNDNEXT))
        if (child->GetDlgCtrlID() == 0xFFFF)
            label = child->GetWindowText();
    EXPECT_EQ(label, "AUX No.:");
    const std::pair<CWnd*, const char*> pictures[] = {
        {&menu, "camera-menu-words"}, {&one, "aux-switch-words"}, {&two, "aux-scan-pattern-words"}};
    for (const auto& [dialog, name] : pictures) {
        // The window must be shown and its pending messages handled before the picture is taken,
        // so that the controls have been painted.
        dialog->ShowWindow(SW_SHOW);
        qel::ui::ProcessPendingMessages(20);
        EXPECT_TRUE(qel::ui::SaveWindowImage(dialog, qel::bars::testing::ScreenshotPath(name)));
    }
}

}  // namespace
