// The alarm-link editor and its device picker offscreen over a small organisation (a recorder
// with channels and an alarm input, two IPCs) and two walls: mappings and their duplicates, the
// alarm-type combo, the mapped tree after a reload, window links and their refusals, the counts,
// cell edits, deletion, Save's checks and decoder records, Cancel on a never-saved mission, TV-wall
// changes and reloads, and the picker's trees, choices and notifications.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <string>
#include <vector>

#include "client/tvwall/matrixalarmlinkdevtreedlg.h"
#include "client/tvwall/matrixalarmlinktasksetdlg.h"
#include "client/tvwall/matrixalarmlinktestsupport.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/devicerecords.h"

namespace {

using qel::tvwall::testing::AlarmLinkFixture;
using qel::tvwall::testing::Boxes;
using qel::tvwall::testing::FixtureNode;

// Drives the editor through its handlers, starting each test on a new mission. The fixture is
// declared before the editor, so the services and document the editor works on outlive it.
class AlarmLinkEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The next mission takes the number after this one, which is why the tests expect 7 for
        // the first mission and 8 for the second.
        f_.document.idCreator = 6;
        editor_ = std::make_unique<CMatrixAlarmLinkTaskSetDlg>(f_.services);
        ASSERT_TRUE(editor_->Create(IDD_MATRIX_ALARMLINK_EDITOR, nullptr));
        // Opens a new mission. No record exists yet: MissionId() stays at -1 until the first
        // mapping is added.
        editor_->OpenMission(1, nullptr);
        editor_->ShowWindow(SW_SHOW);
    }
    void TearDown() override { editor_.reset(); }

    // typeIndex: the alarm-type combo's entry (-1 leaves the combo as it is).
    void Map(const FixtureNode* source, const FixtureNode* camera, int typeIndex, const std::string& preset)
    {
        // The source comes first because choosing it can refill the type combo and clear the
        // preset, which would undo values set earlier.
        editor_->OnAlarmSourceChosen(source);
        editor_->OnVideoSourceChosen(camera);
        if (typeIndex >= 0)
            editor_->AlarmTypeCombo().SetCurSel(typeIndex);
        editor_->PresetEdit().SetWindowText(preset);
        editor_->OnAddToTree();
    }
    // The mapped tree as "root/source/camera" lines (roots without children left out).
    std::vector<std::string> Tree()
    {
        CMyTreeCtrl& t = editor_->MappedTree();
        std::vector<std::string> out;
        for (HTREEITEM r = t.GetRootItem(); r; r = t.GetNextSiblingItem(r))
            for (HTREEITEM s = t.GetChildItem(r); s; s = t.GetNextSiblingItem(s))
                for (HTREEITEM c = t.GetChildItem(s); c; c = t.GetNextSiblingItem(c))
                    out.push_back(t.GetItemText(r) + "/" + t.GetItemText(s) + "/" + t.GetItemText(c));
        return out;
    }
    // Walks the tree in the same order as Tree(), so item i here is line i there.
    std::vector<HTREEITEM> CameraItems()
    {
        CMyTreeCtrl& t = editor_->MappedTree();
        std::vector<HTREEITEM> out;
        for (HTREEITEM r = t.GetRootItem(); r; r = t.GetNextSiblingItem(r))
            for (HTREEITEM s = t.GetChildItem(r); s; s = t.GetNextSiblingItem(s))
                for (HTREEITEM c = t.GetChildItem(s); c; c = t.GetNextSiblingItem(c))
                    out.push_back(c);
        return out;
    }
    // Joins the eight columns of each row with bars: number, window, source, camera, stay time,
    // preset, stream and alarm type. Window "1-2" is the second window of the first screen, which
    // LinkCount() and GetFirstWindowLink() address as (0, 1).
    std::vector<std::string> Links()
    {
        std::vector<std::string> out;
        CListCtrlEx& l = editor_->LinkList();
        for (int row = 0; row < l.GetItemCount(); ++row) {
            std::string text;
            for (int c = 0; c < 8; ++c)
                text += (c ? "|" : "") + l.GetItemText(row, c);
            out.push_back(text);
        }
        return out;
    }
    // Looked up by number on each call, so it follows whichever mission the editor has open at
    // that moment.
    AlarmLinkCfg* Mission() { return f_.document.FindCfg(editor_->MissionId()); }

    AlarmLinkFixture f_;
    std::unique_ptr<CMatrixAlarmLinkTaskSetDlg> editor_;
};

TEST_F(AlarmLinkEditor, EveryControlFitsTheWindowTheButtonsIncluded)
{
    const DialogTemplate* t = FindDialogTemplate(IDD_MATRIX_ALARMLINK_EDITOR);
    ASSERT_NE(t, nullptr);
    RECT client{};
    editor_->GetClientRect(&client);
    EXPECT_EQ(client.right - client.left, 1024);
    EXPECT_EQ(client.bottom - client.top, 739);
    int checked = 0;
    for (const DialogItemTemplate& item : t->items) {
        // Items with id 0xFFFF share that id, so they cannot be looked up one by one and are
        // passed over.
        CWnd* control = item.id == 0xFFFF ? nullptr : editor_->GetDlgItem(item.id);
        if (control == nullptr)
            continue;
        RECT r{};
        control->GetWindowRect(&r);
        // Control rectangles arrive in screen coordinates and must be converted before they can be
        // compared with the client area.
        editor_->ScreenToClient(&r);
        EXPECT_TRUE(r.left >= client.left && r.top >= client.top && r.right <= client.right &&
                    r.bottom <= client.bottom)
            << item.text << " " << item.id << " at " << r.left << "," << r.top << "-" << r.right << "," << r.bottom;
        ++checked;
    }
    // Keeps the test from passing emptily: if the lookups found no controls, the loop would check
    // nothing.
    EXPECT_GE(checked, 15);
}

TEST_F(AlarmLinkEditor, NoLabelNorHeadOfTheLinkListIsCut)
{
    // The helpers return the offending texts, so comparing with an empty list makes a failure name
    // each cut label or head.
    EXPECT_EQ(qel::tvwall::testing::CutLabels(*editor_), std::vector<std::string>{});
    EXPECT_EQ(qel::tvwall::testing::CutHeads(editor_->LinkList()), std::vector<std::string>{});
}

TEST_F(AlarmLinkEditor, MappingsMakeTheMissionRecordAndKeepTheNewestPreset)
{
    // Collects the texts of the message boxes the editor raises; tests that face a question also
    // queue the answers in it.
    Boxes boxes;
    // Adding with nothing chosen is refused before a mission record is made, so no number is used
    // up.
    editor_->OnAddToTree();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"The alarm source and video source can't be empty!"});
    EXPECT_EQ(editor_->MissionId(), -1);

    Map(f_.organisation.Channel(0), f_.organisation.lobby, 0, "5");
    EXPECT_EQ(editor_->MissionId(), 7);
    EXPECT_EQ(f_.document.idCreator, 7);
    // The same source, camera and type with another preset gives a second tree line, while the
    // record holds one policy for the camera and takes the newer preset. Repeating preset 7
    // exactly is the duplicate that gets refused.
    Map(f_.organisation.Channel(0), f_.organisation.lobby, 0, "7");
    Map(f_.organisation.Channel(0), f_.organisation.lobby, 0, "7");
    EXPECT_EQ(boxes.Texts().back(), "This mapping has benn existed!");
    EXPECT_EQ(Tree(), (std::vector<std::string>{"Dynamic Detect/AlarmSrc:Cam 1/VideoSrc:Lobby; prepoint:5",
                                                "Dynamic Detect/AlarmSrc:Cam 1/VideoSrc:Lobby; prepoint:7"}));
    // The record is nested: alarm type, then alarm source, then camera. The policy at the end
    // carries the preset.
    AlarmLinkCfgPolicy* policy =
        Mission()->GetTypeEntry(kTvWallAlarmMotionDetect)->GetDevice("nvr-1-0")->GetPolicy("ipc-1");
    ASSERT_NE(policy, nullptr);
    EXPECT_EQ(policy->prePoint, 7);
    // Missions are listed as number, colon and name; the name is still empty because nothing has
    // been saved.
    EXPECT_EQ(f_.Missions(), "7:");

    // Presets out of range; an empty preset is none (255) and an empty text.
    boxes.shown.clear();
    // 0 and 129 lie just outside the accepted range and "abc" is not a number; all three end in
    // the same box.
    for (const char* bad : {"0", "129", "abc"})
        Map(f_.organisation.Channel(0), f_.organisation.yard, 1, bad);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>(3, "Preset pos value must between 1 and 128!"));
    Map(f_.organisation.Channel(0), f_.organisation.yard, 1, "");
    EXPECT_EQ(Tree().back(), "VideoLose/AlarmSrc:Cam 1/VideoSrc:Yard; prepoint:");
    EXPECT_EQ(Mission()->GetTypeEntry(kTvWallAlarmVideoLost)->GetDevice("nvr-1-0")->GetPolicy("ipc-2")->prePoint, 255);
    // Rebuilding the tree from the record must turn the stored 255 back into an empty preset, not
    // print it.
    editor_->LoadMappedTree();
    EXPECT_EQ(Tree().back(), "VideoLose/AlarmSrc:Cam 1/VideoSrc:Yard; prepoint:");
}

TEST_F(AlarmLinkEditor, TheAlarmTypeFollowsTheSourceAndThePresetFollowsPtz)
{
    editor_->OnAlarmSourceChosen(f_.organisation.Channel(0));  // a PTZ dome
    EXPECT_TRUE(editor_->PresetEdit().IsWindowEnabled());
    // Gives the preset a value, so that the switch to an alarm input below can be seen to clear
    // the field as well as disable it.
    editor_->PresetEdit().SetWindowText("3");
    editor_->OnAlarmSourceChosen(f_.alarmIn);
    EXPECT_STREQ(editor_->Current().source, "nvr-1A1");
    EXPECT_FALSE(editor_->PresetEdit().IsWindowEnabled());
    EXPECT_EQ(editor_->PresetEdit().GetWindowText(), "");
    // An alarm input leaves a single alarm type to choose, in place of the four offered for a
    // channel.
    ASSERT_EQ(editor_->AlarmTypeCombo().GetCount(), 1);
    std::string only;
    editor_->AlarmTypeCombo().GetLBText(0, only);
    EXPECT_EQ(only, "OutAlarm");
    editor_->OnVideoSourceChosen(f_.organisation.lobby);
    editor_->OnAddToTree();
    // The root in the tree is spelt "Outalarm" while the combo entry reads "OutAlarm"; the two
    // texts differ, and the checks depend on that.
    EXPECT_EQ(Tree(), std::vector<std::string>{"Outalarm/AlarmSrc:Door/VideoSrc:Lobby; prepoint:"});
    EXPECT_NE(Mission()->GetTypeEntry(kTvWallAlarmExternal), nullptr);

    // Reset selects the first entry without restoring the channel types; a channel restores them.
    editor_->OnReset();
    EXPECT_EQ(editor_->AlarmTypeCombo().GetCount(), 1);
    // Channel 2 brings back the full list of types and selects the first one.
    editor_->OnAlarmSourceChosen(f_.organisation.Channel(2));
    EXPECT_EQ(editor_->AlarmTypeCombo().GetCount(), 4);
    EXPECT_EQ(editor_->AlarmTypeCombo().GetCurSel(), 0);

    // Nodes that are no source change nothing.
    editor_->OnAlarmSourceChosen(f_.organisation.recorder);
    editor_->OnAlarmSourceChosen(f_.organisation.campus);
    editor_->OnVideoSourceChosen(f_.alarmIn);
    EXPECT_STREQ(editor_->Current().source, "nvr-1-2");
    EXPECT_STREQ(editor_->Current().camera, "");
    // An IPC counts as an alarm source itself, with its own id and no channel part.
    editor_->OnAlarmSourceChosen(f_.organisation.yard);
    EXPECT_STREQ(editor_->Current().source, "ipc-2");
}

TEST_F(AlarmLinkEditor, AReloadedTreeTakesANewCameraUnderItsExistingSource)
{
    Map(f_.organisation.Channel(0), f_.organisation.lobby, 0, "");
    Map(f_.organisation.Channel(1), f_.organisation.lobby, 0, "");
    // Replaces the tree items made by the two additions with items built from the record, so the
    // next addition has to find "Cam 1" among reloaded ones.
    editor_->LoadMappedTree();
    Map(f_.organisation.Channel(0), f_.organisation.yard, 0, "");
    // Yard is added last but is listed second, since it joins the existing "Cam 1" item. A second
    // "Cam 1" item would have put it after "Cam 2".
    EXPECT_EQ(Tree(), (std::vector<std::string>{"Dynamic Detect/AlarmSrc:Cam 1/VideoSrc:Lobby; prepoint:",
                                                "Dynamic Detect/AlarmSrc:Cam 1/VideoSrc:Yard; prepoint:",
                                                "Dynamic Detect/AlarmSrc:Cam 2/VideoSrc:Lobby; prepoint:"}));
}

TEST_F(AlarmLinkEditor, WindowLinksTheirRefusalsCountsAndCellEdits)
{
    EXPECT_EQ(editor_->LinkCount(0, 0), 0);  // no mission yet
    Map(f_.organisation.Channel(0), f_.organisation.lobby, 0, "4");
    Map(f_.organisation.Channel(0), f_.organisation.yard, 0, "");
    Map(f_.organisation.Channel(0), f_.organisation.yard, 1, "");
    // By index: 0 is the lobby on motion, 1 the yard on motion, 2 the yard on video loss, all from
    // the same channel.
    std::vector<HTREEITEM> items = CameraItems();
    ASSERT_EQ(items.size(), 3u);
    Boxes boxes;
    editor_->AddLinkToWindow(items[0], "1-2");
    // The preset 4 comes from the mapping, 20 is the stay time a new link starts with, and "Major"
    // is the main stream.
    EXPECT_EQ(Links(), std::vector<std::string>{"1|1-2|nvr-1-0|ipc-1|20|4|Major|Dynamic Detect"});
    EXPECT_EQ(editor_->Modified(), 1);
    // A window takes one camera for each pair of source and alarm type. The yard on motion clashes
    // with the lobby on motion, while the yard on video loss below has a pair of its own.
    editor_->AddLinkToWindow(items[1], "1-2");  // same source and type, another camera
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"This window has kidnappered thie alarm type!"});
    editor_->AddLinkToWindow(items[2], "1-2");  // another type
    EXPECT_EQ(Links().size(), 2u);
    // Roots and source items are not dropped.
    HTREEITEM root = editor_->MappedTree().GetRootItem();
    // Only items at the camera level describe a whole link, so dropping a root or a source adds
    // nothing to the third window and raises no box.
    editor_->AddLinkToWindow(root, "1-3");
    editor_->AddLinkToWindow(editor_->MappedTree().GetChildItem(root), "1-3");
    EXPECT_EQ(editor_->LinkCount(0, 2), 0);
    EXPECT_EQ(editor_->LinkCount(0, 1), 2);

    // Stay and stream edits reach the mission.
    boxes.shown.clear();
    // 9 and 43201 are one second outside the limits, 12 hours being 43200 seconds. An empty text
    // gets a message of its own.
    for (const char* stay : {"9", "43201", ""})
        editor_->EditStay(0, stay);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"The stay time should be between 10 seconds and 12 hours!",
                                                       "The stay time should be between 10 seconds and 12 hours!",
                                                       "Stay time can't be empty!"}));
    // Both limits are themselves accepted.
    editor_->EditStay(0, "10");
    editor_->EditStay(1, "43200");
    editor_->EditStream(0, "Accessory");  // ipc-1 has a second stream
    AlarmLinkCfgWindow* first = Mission()->GetFirstWindowLink(0, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->stay, 10);
    EXPECT_EQ(first->subStream, 2);
    // This call takes no arguments and carries on from the GetFirstWindowLink() call above, so the
    // two have to stay in this order.
    EXPECT_EQ(Mission()->GetNextWindowLink()->stay, 43200);
    // A camera without a second stream is put back on the main stream.
    Mission()->SetWindowLinkParams(0, 1, AlarmLinkSource{"nvr-1-0", "ipc-2", kTvWallAlarmVideoLost}, 2, 43200);
    editor_->FillLinkList(0, 1);
    editor_->EditStream(1, "Accessory");
    EXPECT_EQ(Links()[1], "2|1-2|nvr-1-0|ipc-2|43200||Major|VideoLose");

    // Deleting the first row keeps the other's number.
    boxes.answers = {IDYES};
    editor_->LinkList().SetItemSelected(0, TRUE);
    editor_->OnDeleteLink();
    // Row numbers are not closed up: the remaining link still shows 2 although it is now the first
    // row.
    EXPECT_EQ(Links(), std::vector<std::string>{"2|1-2|nvr-1-0|ipc-2|43200||Major|VideoLose"});
    EXPECT_EQ(editor_->LinkCount(0, 1), 1);
}

TEST_F(AlarmLinkEditor, CellEditorsOpenOverTheStayAndStreamCells)
{
    // Two different sources, so both links can share window 1-1 without clashing on the alarm
    // type.
    Map(f_.organisation.Channel(0), f_.organisation.lobby, 0, "");
    Map(f_.organisation.Channel(1), f_.organisation.yard, 0, "");
    for (HTREEITEM item : CameraItems())
        editor_->AddLinkToWindow(item, "1-1");
    Boxes boxes;
    // Columns count from zero: 4 is the stay time and 6 the stream.
    editor_->OnLinkListClick(0, 3);  // no editor for other columns
    EXPECT_FALSE(editor_->StayEdit().IsWindowVisible());
    editor_->OnLinkListClick(0, 4);
    ASSERT_TRUE(editor_->StayEdit().IsWindowVisible());
    EXPECT_EQ(editor_->StayEdit().GetWindowText(), "20");
    editor_->StayEdit().SetWindowText("9");
    // Losing the focus commits the cell. The refused 9 closes the editor, raises the box and puts
    // the old 20 back in the field.
    editor_->OnStayEditKillFocus();
    EXPECT_FALSE(editor_->StayEdit().IsWindowVisible());
    EXPECT_EQ(editor_->StayEdit().GetWindowText(), "20");
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"The stay time should be between 10 seconds and 12 hours!"});
    editor_->OnLinkListClick(0, 4);
    editor_->StayEdit().SetWindowText("600");
    editor_->OnStayEditKillFocus();
    EXPECT_EQ(Mission()->GetFirstWindowLink(0, 0)->stay, 600);

    // ipc-1 has a second stream: the combo opens; ipc-2 has none: no editor.
    editor_->OnLinkListClick(0, 6);
    ASSERT_TRUE(editor_->StreamCombo().IsWindowVisible());
    // Entry 1 is the second stream, which the record stores as 2.
    editor_->StreamCombo().SetCurSel(1);
    editor_->OnStreamComboKillFocus();
    EXPECT_EQ(Mission()->GetFirstWindowLink(0, 0)->subStream, 2);
    editor_->OnLinkListClick(1, 6);
    EXPECT_FALSE(editor_->StreamCombo().IsWindowVisible());
}

TEST_F(AlarmLinkEditor, ThePickerStaysOpenUntilAChoiceAPressOutsideOrAnotherControl)
{
    CMatrixAlarmLinkDevTreeDlg& picker = editor_->Picker();
    editor_->OnAlarmSourceSetFocus();
    ASSERT_TRUE(picker.IsWindowVisible());
    // The argument is the window receiving the focus. The picker's own tree and the other source
    // field do not close the picker.
    editor_->OnSourceKillFocus(&picker.AlarmTree());  // into the picker
    editor_->OnSourceKillFocus(&editor_->VideoSourceEdit());
    EXPECT_TRUE(picker.IsWindowVisible());
    // A press inside the picker keeps it; one elsewhere on the editor closes it.
    RECT inside{};
    picker.GetWindowRect(&inside);
    MSG press;
    press.message = WM_LBUTTONDOWN;
    // Message positions are screen coordinates, as are the rectangles from GetWindowRect(), so no
    // conversion is needed.
    press.pt = POINT{inside.left + 5, inside.top + 5};
    static_cast<CWnd*>(editor_.get())->PreTranslateMessage(&press);
    EXPECT_TRUE(picker.IsWindowVisible());
    RECT name{};
    editor_->NameEdit().GetWindowRect(&name);
    press.pt = POINT{name.left + 2, name.top + 2};
    static_cast<CWnd*>(editor_.get())->PreTranslateMessage(&press);
    EXPECT_FALSE(picker.IsWindowVisible());
    // Another control of the editor taking the focus closes it.
    editor_->OnVideoSourceSetFocus();
    EXPECT_EQ(picker.Frame().GetWindowText(), "VideoSrc");
    editor_->OnSourceKillFocus(&editor_->NameEdit());
    EXPECT_FALSE(picker.IsWindowVisible());
}

TEST_F(AlarmLinkEditor, ACountStopsAtSix)
{
    // Seven channels give seven different sources. They are needed because a window refuses a
    // second camera for the same source and type.
    f_.organisation.recorder->channels.clear();
    for (int i = 0; i < 7; ++i) {
        FixtureNode* c = f_.organisation.Make(3, "Cam " + std::to_string(i + 1), "nvr-1-" + std::to_string(i));
        c->number = i;
        c->device = f_.organisation.recorder;
        f_.organisation.recorder->channels.push_back(c);
    }
    for (int i = 0; i < 7; ++i)
        Map(f_.organisation.Channel(i), f_.organisation.lobby, 0, "");
    for (HTREEITEM item : CameraItems())
        editor_->AddLinkToWindow(item, "2-1");
    // The limit is on the reported count only: the seven links to the first window of the second
    // screen all exist, yet LinkCount() answers 6.
    EXPECT_EQ(Links().size(), 7u);
    EXPECT_EQ(editor_->LinkCount(1, 0), 6);
}

TEST_F(AlarmLinkEditor, SaveChecksTheNameAndWritesADecoderRecordPerScreen)
{
    Boxes boxes;
    // With no mapping there is nothing to save, and this is reported before the name is looked at.
    editor_->OnSave();
    EXPECT_EQ(boxes.Texts().back(), "Please set videos!");
    Map(f_.organisation.Channel(0), f_.organisation.lobby, 0, "");
    ASSERT_NE(editor_->Grid().FindScreen(1), nullptr);
    // Splits the second screen in four and tells the editor. The first screen stays undivided, so
    // the saved records can be told apart.
    editor_->Grid().FindScreen(1)->split = 4;
    editor_->OnScreenSplitChanged(1);
    // A second mission in the document holds the name that the "Taken" case collides with.
    AlarmLinkCfg* other = f_.document.AddCfg(2);
    std::snprintf(other->name, sizeof other->name, "Taken");
    const struct {
        const char* name;
        const char* box;
    } cases[] = {
        {"", "Task name can't be empty!"},
        {"   ", "The empty name is not allowed!"},
        {"Taken", "This task has exited!"},
        // 32 characters of two bytes each: 64 bytes.
        {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
         "The name should be less than 64!"},
    };
    // Each refused name returns 0 with its own box. An empty name and one of blanks only are told
    // apart, and the length limit counts bytes, so 64 is already too long.
    for (const auto& c : cases) {
        editor_->NameEdit().SetWindowText(c.name);
        EXPECT_EQ(editor_->StoreMission(), 0);
        EXPECT_EQ(boxes.Texts().back(), c.box);
    }
    // Refused saves must not reach the server side, so nothing has been uploaded up to here.
    EXPECT_EQ(f_.uploads, 0);
    editor_->NameEdit().SetWindowText(" Hall alarms ");
    EXPECT_EQ(editor_->StoreMission(), 1);
    // The blanks around the name are trimmed before it is stored.
    EXPECT_STREQ(Mission()->name, "Hall alarms");
    // The record keeps the wall's id, not its position in the combo, which starts at 0.
    EXPECT_EQ(Mission()->tvWallCfgId, 3);
    AlarmLinkWindowExtern* screen0 = Mission()->FindWindowExtern(0);
    AlarmLinkWindowExtern* screen1 = Mission()->FindWindowExtern(1);
    ASSERT_NE(screen0, nullptr);
    ASSERT_NE(screen1, nullptr);
    // Each screen's record names the decoder and the output that feed it, along with its split.
    EXPECT_STREQ(screen1->decodeId, "dec-1");
    EXPECT_EQ(screen1->tvIdx, 1);
    EXPECT_EQ(screen1->splitNum, 4);
    EXPECT_EQ(screen0->splitNum, 1);
    EXPECT_EQ(screen1->visitorMode, 1);
    EXPECT_EQ(f_.uploads, 1);
    EXPECT_EQ(f_.publishes, 1);
}

TEST_F(AlarmLinkEditor, CancelRemovesANeverSavedMissionButKeepsChangesToAnExistingOne)
{
    Map(f_.organisation.Channel(0), f_.organisation.lobby, 0, "");
    EXPECT_EQ(f_.Missions(), "7:");
    // The first mapping already put mission 7 into the document, so Cancel has to take it out
    // again.
    editor_->OnCancelButton();
    EXPECT_EQ(f_.Missions(), "");

    editor_->OpenMission(1, nullptr);
    Map(f_.organisation.Channel(0), f_.organisation.lobby, 0, "");
    editor_->NameEdit().SetWindowText("Kept");
    ASSERT_EQ(editor_->StoreMission(), 1);
    // Reopens the saved mission as an existing one, which is what makes Cancel keep the edits that
    // follow.
    editor_->OpenMission(0, Mission());
    Map(f_.organisation.Channel(1), f_.organisation.lobby, 0, "");
    editor_->AddLinkToWindow(CameraItems()[0], "1-1");
    editor_->ShowWindow(SW_SHOW);
    Boxes boxes;
    // Answers are used in order: No leaves the editor open, Yes closes it.
    boxes.answers = {IDNO, IDYES};
    editor_->OnCancelButton();
    EXPECT_TRUE(editor_->IsWindowVisible());
    editor_->OnCancelButton();
    EXPECT_FALSE(editor_->IsWindowVisible());
    // The name carries number 8, so the cancelled mission's 7 is not given out again. The new
    // mapping and link are still there after Cancel, because edits go into the record at once and
    // are not rolled back.
    EXPECT_EQ(f_.Missions(), "8:Kept");
    EXPECT_NE(Mission()->GetTypeEntry(kTvWallAlarmMotionDetect)->GetDevice("nvr-1-1"), nullptr);
    EXPECT_NE(Mission()->GetFirstWindowLink(0, 0), nullptr);

    // The close button does the same for a new mission.
    editor_->OpenMission(1, nullptr);
    Map(f_.organisation.Channel(0), f_.organisation.yard, 0, "");
    // The yard mapping had created one more record; closing the frame drops it and leaves the
    // saved mission alone.
    editor_->CloseFrame();
    EXPECT_EQ(f_.Missions(), "8:Kept");
}

TEST_F(AlarmLinkEditor, ChangingTheWallClearsTheLinksAfterTheQuestion)
{
    Map(f_.organisation.Channel(0), f_.organisation.lobby, 0, "");
    editor_->AddLinkToWindow(CameraItems()[0], "1-1");
    EXPECT_EQ(editor_->TvWallIndex(), 0);
    Boxes boxes;
    boxes.answers = {IDNO, IDYES};
    // Setting the selection from code sends no change notification, so the handler is called by
    // hand.
    editor_->TvWallCombo().SetCurSel(1);
    editor_->OnTvWallChanged();
    // Answering No puts the combo back on the first wall and leaves the link in place.
    EXPECT_EQ(editor_->TvWallCombo().GetCurSel(), 0);
    EXPECT_NE(Mission()->GetFirstWindowLink(0, 0), nullptr);
    editor_->TvWallCombo().SetCurSel(1);
    editor_->OnTvWallChanged();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>(2, "Are you sure to drop the current config?"));
    EXPECT_EQ(editor_->TvWallIndex(), 1);
    // After Yes the links are gone, since they name windows of the old wall, and the screen list
    // is that of the new one.
    EXPECT_EQ(Mission()->GetFirstWindowLink(0, 0), nullptr);
    EXPECT_EQ(editor_->ScreenSplits().size(), 1u);
    EXPECT_NE(Mission()->GetTypeEntry(kTvWallAlarmMotionDetect), nullptr);  // the mappings stay
}

TEST_F(AlarmLinkEditor, ReloadedWallsKeepTheSelectionOrStartANewMission)
{
    // Only walls with the right are offered.
    EXPECT_EQ(editor_->TvWallCombo().GetCount(), 2);
    editor_->TvWallCombo().SetCurSel(1);
    editor_->OnTvWallChanged();
    // Removing "Hall" moves "Gate" from position 1 to 0. The selection follows the wall rather
    // than the position.
    f_.walls.erase(f_.walls.begin());  // "Hall" gone, "Gate" selected: kept
    EXPECT_EQ(editor_->ReloadTvWalls(), 1);
    EXPECT_EQ(editor_->TvWallIndex(), 0);
    std::string text;
    editor_->TvWallCombo().GetLBText(editor_->TvWallCombo().GetCurSel(), text);
    EXPECT_EQ(text, "Gate");

    f_.walls = {qel::tvwall::testing::MakeWall(3, "Hall", 1, {{"dec-1", 1}}),
                qel::tvwall::testing::MakeWall(9, "Yard", 1, {{"dec-4", 1}}),
                qel::tvwall::testing::MakeWall(10, "Roof", 1, {})};
    editor_->ReloadTvWalls();  // "Gate" gone: a new mission on the first wall
    editor_->TvWallCombo().GetLBText(editor_->TvWallCombo().GetCurSel(), text);
    EXPECT_EQ(text, "Hall");
    EXPECT_EQ(editor_->TvWallIndex(), 0);

    // Without walls the combo is empty and the index is -1, not 0.
    f_.walls.clear();
    editor_->ReloadTvWalls();
    EXPECT_EQ(editor_->TvWallIndex(), -1);
    EXPECT_EQ(editor_->TvWallCombo().GetCount(), 0);
}

// ---- the picker ----

class AlarmLinkPicker : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The picker is taken from a real editor, so that posted choices have a window to arrive
        // at. No mission is opened, as the picker does not need one.
        owner_ = std::make_unique<CMatrixAlarmLinkTaskSetDlg>(f_.services);
        ASSERT_TRUE(owner_->Create(IDD_MATRIX_ALARMLINK_EDITOR, nullptr));
    }
    static std::vector<std::string> Texts(CMyTreeCtrl& tree, HTREEITEM parent, const std::string& indent = "")
    {
        std::vector<std::string> out;
        for (HTREEITEM i = parent ? tree.GetChildItem(parent) : tree.GetRootItem(); i; i = tree.GetNextSiblingItem(i)) {
            out.push_back(indent + tree.GetItemText(i));
            for (const std::string& child : Texts(tree, i, indent + " "))
                out.push_back(child);
        }
        return out;
    }
    // Searches depth first and returns the first item whose text contains the given one; a null
    // parent starts at the roots. Matching part of the text allows for anything the tree adds
    // around a title.
    static HTREEITEM Find(CMyTreeCtrl& tree, HTREEITEM parent, const std::string& text)
    {
        for (HTREEITEM i = parent ? tree.GetChildItem(parent) : tree.GetRootItem(); i; i = tree.GetNextSiblingItem(i)) {
            if (tree.GetItemText(i).find(text) != std::string::npos)
                return i;
            if (HTREEITEM found = Find(tree, i, text))
                return found;
        }
        return nullptr;
    }
    AlarmLinkFixture f_;
    std::unique_ptr<CMatrixAlarmLinkTaskSetDlg> owner_;
};

TEST_F(AlarmLinkPicker, OnlyTheAlarmSourceTreeListsAlarmInputs)
{
    CMatrixAlarmLinkDevTreeDlg& picker = owner_->Picker();
    EXPECT_NE(Find(picker.AlarmTree(), nullptr, "Door"), nullptr);
    EXPECT_EQ(Find(picker.VideoTree(), nullptr, "Door"), nullptr);
    EXPECT_NE(Find(picker.VideoTree(), nullptr, "Cam 1"), nullptr);

    // Both are called in a row so that the second has a visible tree to hide and a caption to
    // replace.
    picker.ShowAlarmSources();
    picker.ShowVideoSources();
    EXPECT_TRUE(picker.IsWindowVisible());
    EXPECT_EQ(picker.Frame().GetWindowText(), "VideoSrc");
    EXPECT_TRUE(picker.VideoTree().IsWindowVisible());
    EXPECT_FALSE(picker.AlarmTree().IsWindowVisible());
    picker.ShowAlarmSources();
    EXPECT_EQ(picker.Frame().GetWindowText(), "AlarmSrc");
    EXPECT_FALSE(picker.VideoTree().IsWindowVisible());
}

TEST_F(AlarmLinkPicker, ADoubleClickChoosesIpcsChannelsAndAlarmInputsOnly)
{
    const IOrganizationView& view = f_.organisation.view;
    const struct {
        const FixtureNode* node;
        bool alarm, video;
    } cases[] = {
        {f_.organisation.campus, false, false},
        {f_.organisation.lobby, true, true},
        {f_.organisation.recorder, false, false},
        {f_.organisation.Channel(0), true, true},
        {f_.alarmIn, true, false},
    };
    for (const auto& c : cases) {
        // Names the node in a failure message, since the checks are shared by the whole table.
        SCOPED_TRACE(c.node->title);
        EXPECT_EQ(CMatrixAlarmLinkDevTreeDlg::Choosable(view, c.node, true), c.alarm);
        EXPECT_EQ(CMatrixAlarmLinkDevTreeDlg::Choosable(view, c.node, false), c.video);
    }
    // A chosen node reaches the editor and hides the picker; a department leaves it open.
    CMatrixAlarmLinkDevTreeDlg& picker = owner_->Picker();
    picker.ShowAlarmSources();
    // Selecting the item first matters, because the handler works on the tree's selection.
    picker.AlarmTree().SelectItem(Find(picker.AlarmTree(), nullptr, "Campus"));
    picker.OnAlarmSourceDblClk();
    EXPECT_TRUE(picker.IsWindowVisible());
    picker.AlarmTree().SelectItem(Find(picker.AlarmTree(), nullptr, "Door"));
    picker.OnAlarmSourceDblClk();
    EXPECT_FALSE(picker.IsWindowVisible());
    // The choice travels as a posted message, so events must be processed before the editor sees
    // it. The wait ends as soon as a source appears and is bounded at 1000 rounds of at most 10
    // ms, about 10 seconds.
    for (int i = 0; i < 1000 && std::string(owner_->Current().source).empty(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_STREQ(owner_->Current().source, "nvr-1A1");
}

TEST_F(AlarmLinkPicker, NotificationsEmptyOrRebuildTheTrees)
{
    CMatrixAlarmLinkDevTreeDlg& picker = owner_->Picker();
    LOGIC_COMMAND lost{};
    lost.id = LOT_Ui_ConnectionState;
    records::ConnectionState{.state = 1}.Write(lost);
    // Sent to the editor, which passes it on to its picker. State 1 must leave the trees filled,
    // so that the clearing below is due to state 0 alone.
    EXPECT_EQ(owner_->OnLogicNotify(lost), 0);
    EXPECT_GT(picker.AlarmTree().GetCount(), 0u);
    records::ConnectionState{.state = 0}.Write(lost);
    owner_->OnLogicNotify(lost);
    EXPECT_EQ(picker.AlarmTree().GetCount(), 0u);
    EXPECT_EQ(picker.VideoTree().GetCount(), 0u);
    LOGIC_COMMAND relogin{};
    // The rest of the command is zero, so the relogin reads as not failed and the trees are
    // rebuilt. This one goes to the picker directly.
    relogin.id = 3;
    picker.OnLogicNotify(relogin);
    EXPECT_GT(picker.VideoTree().GetCount(), 0u);
    // The editor's own calls must reach the picker's trees as well.
    owner_->ClearTrees();
    EXPECT_EQ(picker.AlarmTree().GetCount(), 0u);
    owner_->ReloadTrees();
    EXPECT_GT(picker.AlarmTree().GetCount(), 0u);

    // Create() is never called, so there is no window and even a lost connection is answered with
    // -1 before any tree is touched.
    CMatrixAlarmLinkDevTreeDlg unmade(f_.services, nullptr);
    EXPECT_EQ(unmade.OnLogicNotify(lost), -1);
}

}  // namespace
