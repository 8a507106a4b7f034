// The task item lists, the task editor and the task page offscreen: cell edits as a table, rows
// inserted, moved and kept in step between the all-windows list and the window lists, drops from
// the device tree (departments, devices, channels; 50 rows per window), the editor's checks and
// saving, and the page's guards while a project or task runs.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/monitor/monitortaskpage.h"
#include "client/monitor/monitortasksetdlg.h"
#include "client/monitor/monitortasksubitemswnd.h"
#include "client/monitor/monitortestsupport.h"
#include "ui/toolkit/testlayout.h"

namespace {

using qel::monitor::testing::Boxes;
using qel::monitor::testing::SchemeFixture;
using qel::monitor::testing::ShownNearTheEndOf;
using qel::monitor::testing::SolidEditImage;

// Many tests count on this layout. "Tour" gives the all-windows list three rows: row 0 is ipc-1
// and row 1 is nvr-1-0, both in window 1, and row 2 is nvr-1-1 in window 2; windows 3 and 4 are
// empty. "Night" has no items. "Daily" holds Tour and "Weekend" holds Night, by task id.
constexpr const char* kTwoTasks =
    "<MonitorScheme><Tasks idCreator=\"2\">"
    "<Task id=\"1\" name=\"Tour\" windows=\"4\">"
    "<Window wndNO=\"1\"><Channel id=\"ipc-1\" subStream=\"1\" timeSpan=\"10\" presetPos=\"-1\"/>"
    "<Channel id=\"nvr-1-0\" subStream=\"1\" timeSpan=\"15\" presetPos=\"3\"/></Window>"
    "<Window wndNO=\"2\"><Channel id=\"nvr-1-1\" subStream=\"1\" timeSpan=\"20\" presetPos=\"-1\"/></Window>"
    "<Window wndNO=\"3\"/><Window wndNO=\"4\"/></Task>"
    "<Task id=\"2\" name=\"Night\" windows=\"1\"/>"
    "</Tasks><Projects><Project name=\"Daily\"><ITask id=\"1\" beginTime=\"0\" endTime=\"0\"/></Project>"
    "<Project name=\"Weekend\"><ITask id=\"2\" beginTime=\"0\" endTime=\"0\"/></Project></Projects></MonitorScheme>";

std::string Repeat(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// The editor made as the page makes it, shown, on a scheme.
class TaskEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(f_.Load(kTwoTasks));
        editor_ = std::make_unique<CMonitorTaskSetDlg>(nullptr, f_.services);
        ASSERT_TRUE(editor_->Create(IDD_MONITOR_TASK_SET, nullptr));
        editor_->ShowWindow(SW_SHOW);
    }
    void TearDown() override { editor_.reset(); }

    void OpenExisting(const std::string& name)
    {
        std::unique_ptr<MonitorTask> copy;
        // The task is cloned inside the callback because the scheme's own object may only be used
        // there; the editor then works from the copy. The name must exist, since the result of
        // FindTask is used unchecked. Mode 0 opens an existing task, while the tests pass 1 and a
        // null task for a new one.
        f_.store.WithMonitorScheme([&](XMLMonitorSchemeParser& s) { copy = s.FindTask(name.c_str())->Clone(); });
        editor_->OpenTask(0, copy.get());
    }
    void SelectCount(const std::string& count)
    {
        CSkinCbx& combo = editor_->CountCombo();
        combo.SetCurSel(combo.FindStringExact(-1, count));
        // The change handler is called directly, so the tests do not rely on a notification being
        // sent for a selection made from code.
        editor_->OnWindowCountChanged();
    }
    // The camera ids of a list, with the window number in front on the all-windows list.
    std::vector<std::string> Rows(int listId)
    {
        // The two kinds of list differ by the window number in column 1 of the all-windows list,
        // which shifts the item columns right by one. Starting from ItemColumn() lets one loop
        // read both. Row 1 of Tour reads "1:nvr-1-0|15|3|Major" from list 0 and
        // "nvr-1-0|15|3|Major" from list 1. The camera name is left out, and a list that does not
        // exist gives no rows.
        CMonitorTaskSubItemsWnd* list = editor_->List(listId);
        std::vector<std::string> out;
        for (int row = 0; list && row < list->List().GetItemCount(); ++row) {
            const std::string serial = list->List().GetItemText(row, 0);
            EXPECT_EQ(serial, std::to_string(row + 1)) << "rows are numbered from 1";
            std::string cells = list->List().GetItemText(row, list->ItemColumn() + 1);
            for (int c = list->ItemColumn() + 2; c <= list->StreamColumn(); ++c)
                cells += "|" + list->List().GetItemText(row, c);
            out.push_back(listId == 0 ? list->List().GetItemText(row, 1) + ":" + cells : cells);
        }
        return out;
    }
    // The all-windows list and the window lists show the same items in the same order.
    void ExpectTwinsInStep()
    {
        // The window lists are joined in window order, each row prefixed with its window number,
        // and must equal the all-windows list exactly. This also proves that the all-windows list
        // is grouped by ascending window. It needs more than one window, because with a single one
        // the editor has no all-windows tab.
        std::vector<std::string> fromWindows;
        for (int w = 1; w <= editor_->CurrentCount(); ++w)
            for (const std::string& row : Rows(w))
                fromWindows.push_back(std::to_string(w) + ":" + row);
        EXPECT_EQ(Rows(0), fromWindows);
    }
    void FillFields(int window, const std::string& id, const std::string& stay, const std::string& preset = "")
    {
        // Windows count from 1 and combo items from 0. The id serves as the camera name too, and
        // an empty preset means that none is set.
        editor_->WindowCombo().SetCurSel(window - 1);
        editor_->CameraIdEdit().SetWindowText(id);
        editor_->CameraNameEdit().SetWindowText(id);
        editor_->StayEdit().SetWindowText(stay);
        editor_->PresetEdit().SetWindowText(preset);
    }
    void Activate(int listId)
    {
        // The tab is searched for by its page id, because position and list id do not always
        // agree: with one window the only tab is at position 0 but belongs to list 1. The handler
        // is then called directly, as in SelectCount.
        for (int i = 0; i < editor_->Tabs().GetItemCount(); ++i)
            if (editor_->Tabs().GetPageId(i) == listId) {
                editor_->Tabs().ActivatePage(i);
                editor_->OnTabActivated(i, listId);
            }
    }

    SchemeFixture f_{64};
    std::unique_ptr<CMonitorTaskSetDlg> editor_;
};

// The skinned edits and combo boxes have no frame of their own: each field is drawn with the set's
// edit or combo image.
TEST_F(TaskEditor, EveryFieldIsDrawnWithTheSetsEditOrComboImage)
{
    SolidEditImage image;
    // SetUp has already made an editor without this image, so a new one is made while the image is
    // in place. The image object has to live until the colours have been read.
    editor_ = std::make_unique<CMonitorTaskSetDlg>(nullptr, f_.services);
    ASSERT_TRUE(editor_->Create(IDD_MONITOR_TASK_SET, nullptr));
    editor_->ShowWindow(SW_SHOW);
    editor_->OpenTask(1, nullptr);
    for (CEditEx* edit : {&editor_->NameEdit(), &editor_->CameraNameEdit(), &editor_->CameraIdEdit(),
                          &editor_->StayEdit(), &editor_->PresetEdit()})
        EXPECT_EQ(ShownNearTheEndOf(*editor_, *edit), "#208040") << edit->GetDlgCtrlID();
    for (CSkinCbx* combo : {&editor_->CountCombo(), &editor_->WindowCombo(), &editor_->StreamCombo()})
        EXPECT_EQ(ShownNearTheEndOf(*editor_, *combo), "#208040") << combo->GetDlgCtrlID();
}

TEST_F(TaskEditor, NoLabelNorHeadOfItsListsIsCut)
{
    OpenExisting("Tour");
    EXPECT_EQ(qel::toolkit::testing::CutLabels(*editor_), std::vector<std::string>{});
    // Lists 0 and 1 stand for the two column layouts, with and without the window column.
    for (int listId : {0, 1}) {
        Activate(listId);
        ASSERT_NE(editor_->List(listId), nullptr);
        EXPECT_EQ(qel::toolkit::testing::CutHeads(editor_->List(listId)->List()), std::vector<std::string>{}) << listId;
    }
}

TEST_F(TaskEditor, CellEditsAreCheckedAndCopiedToTheTwinRow)
{
    OpenExisting("Tour");
    CMonitorTaskSubItemsWnd& all = *editor_->List(0);
    struct Case {
        int column;  // on the all-windows list
        std::string typed;
        const char* refusal;  // none: taken
    };
    // Both ends of each range are tried from inside and outside: a stay of 10 to 43200 seconds,
    // which is 12 hours of 3600, and a preset of 1 to 128. An empty stay is refused, but an empty
    // preset is taken and means none.
    const Case cases[] = {
        {4, "9", "The stay time should be between 10 seconds and 12 hours!"},
        {4, "10", nullptr},
        {4, "43200", nullptr},
        {4, "43201", "The stay time should be between 10 seconds and 12 hours!"},
        {4, "", "Stay time can't be empty!"},
        {5, "0", "Preset pos value must between 1 and 128!"},
        {5, "1", nullptr},
        {5, "128", nullptr},
        {5, "129", "Preset pos value must between 1 and 128!"},
        {5, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.column) + " '" + c.typed + "'");
        Boxes boxes;
        // The cases build on each other, since the row keeps what was last taken. The stay starts
        // at 15, survives the refused "9", becomes 10 and then 43200, and is still 43200 after
        // "43201" and the empty text are refused.
        const std::string before = all.List().GetItemText(1, c.column);
        all.BeginCellEdit(1, c.column);
        ASSERT_TRUE(all.CellEdit().IsWindowVisible());
        EXPECT_EQ(all.CellEdit().GetWindowText(), before);
        all.CellEdit().SetWindowText(c.typed);
        all.EndCellEdit();
        EXPECT_FALSE(all.CellEdit().IsWindowVisible());
        if (c.refusal != nullptr) {
            EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.refusal});
            EXPECT_EQ(all.List().GetItemText(1, c.column), before);
        } else {
            EXPECT_TRUE(boxes.shown.empty());
            EXPECT_EQ(all.List().GetItemText(1, c.column), c.typed);
            // Row 2 of all windows is the second row of window 1, one column to the left there.
            EXPECT_EQ(editor_->List(1)->List().GetItemText(1, c.column - 1), c.typed);
        }
    }
    EXPECT_EQ(editor_->Dirty(), 1);
    // An edit on a window list reaches the all-windows list one column to the right.
    CMonitorTaskSubItemsWnd& second = *editor_->List(2);
    // Row 0 of window 2 is row 2 of the all-windows list, because the two rows of window 1 come
    // before it.
    second.BeginCellEdit(0, second.StayColumn());
    second.CellEdit().SetWindowText("77");
    second.EndCellEdit();
    EXPECT_EQ(all.List().GetItemText(2, all.StayColumn()), "77");
    ExpectTwinsInStep();
}

TEST_F(TaskEditor, TheStreamCellOpensOnlyForACameraWithASubStream)
{
    OpenExisting("Tour");
    CMonitorTaskSubItemsWnd& all = *editor_->List(0);
    // ipc-1 has a sub stream: the drop-down opens on the cell's text and a choice is copied over.
    all.BeginCellEdit(0, all.StreamColumn());
    ASSERT_TRUE(all.StreamCombo().IsWindowVisible());
    all.StreamCombo().SetCurSel(1);
    all.EndStreamEdit();
    EXPECT_FALSE(all.StreamCombo().IsWindowVisible());
    EXPECT_EQ(all.List().GetItemText(0, all.StreamColumn()), "Accessory");
    EXPECT_EQ(editor_->List(1)->List().GetItemText(0, 5), "Accessory");
    // nvr-1-0 has none: no drop-down, and a sub stream the row asked for becomes the main one.
    all.List().SetItemText(1, all.StreamColumn(), "Accessory");
    all.BeginCellEdit(1, all.StreamColumn());
    EXPECT_FALSE(all.StreamCombo().IsWindowVisible());
    EXPECT_EQ(all.List().GetItemText(1, all.StreamColumn()), "Major");
    // Leaving the edit without a change tells no one.
    const int dirtyBefore = editor_->Dirty();
    // Beginning and ending with the same text has to leave the dirty mark alone; otherwise just
    // clicking through cells would make Cancel ask about changes.
    all.BeginCellEdit(2, all.StayColumn());
    all.EndCellEdit();
    EXPECT_EQ(editor_->Dirty(), dirtyBefore);
}

TEST_F(TaskEditor, RowsGoInAfterTheirWindowAndMoveOnlyWithinIt)
{
    editor_->OpenTask(1, nullptr);
    SelectCount("4");
    CMonitorTaskSubItemsWnd& all = *editor_->List(0);
    // The rows go in for windows 1, 1, 3 and 2. The last one, "d", lands ahead of "c", which gives
    // a, b, d, c with windows 1, 1, 2, 3, and "c" is renumbered from 3 to 4.
    all.InsertItemRow(1, "a", "a", 10, "", "Major", -1);
    all.InsertItemRow(1, "b", "b", 10, "", "Major", -1);
    all.InsertItemRow(3, "c", "c", 10, "", "Major", -1);
    all.InsertItemRow(2, "d", "d", 10, "", "Major", -1);
    ASSERT_EQ(all.List().GetItemCount(), 4);
    EXPECT_EQ(all.List().GetItemText(2, 3), "d");
    EXPECT_EQ(all.List().GetItemText(3, 0), "4");
    EXPECT_EQ(all.List().GetItemText(3, 3), "c");
    EXPECT_EQ(all.MoveRowUp(3), 0) << "the first row of window 3 stays below window 2";
    EXPECT_EQ(all.MoveRowDown(1), 0);
    // Both rows belong to window 1, so this move is allowed: "b" changes places with "a", and the
    // selection follows it to row 0.
    EXPECT_EQ(all.MoveRowUp(1), 1);
    EXPECT_EQ(all.List().GetItemText(0, 3), "b");
    EXPECT_EQ(all.SelectedRow(), 0);
    // The second argument counts from 0 within the window, so this asks for the second item of
    // window 1, which is row 1 of the whole list.
    EXPECT_EQ(all.FindItemRow(1, 1), 1);
    EXPECT_EQ(all.FindItemRow(4, 0), -1);
    EXPECT_EQ(all.FirstRowOfWindow(3), 3);
    // Window 4 has no rows, so the answer is the place where its first row would go: 4, just past
    // the end of the list.
    EXPECT_EQ(all.FirstRowOfWindow(4), 4);
}

TEST_F(TaskEditor, AddUpdateDeleteAndMovesKeepTheTwinRowsInStep)
{
    OpenExisting("Tour");
    Boxes boxes;
    Activate(0);
    // After both additions the all-windows list reads ipc-1, nvr-1-0, nvr-1-5 for window 1 and
    // nvr-1-1, ipc-2 for window 2. The row for window 1 goes in ahead of those of window 2,
    // although it was added last.
    FillFields(2, "ipc-2", "30", "5");
    editor_->OnAddItem();
    FillFields(1, "nvr-1-5", "40");
    editor_->OnAddItem();
    ExpectTwinsInStep();
    EXPECT_EQ(Rows(2), (std::vector<std::string>{"nvr-1-1|20||Major", "ipc-2|30|5|Major"}));

    // Update on the window list, selected by a click.
    Activate(2);
    editor_->List(2)->SelectRow(1);
    editor_->OnItemSelected(2);
    EXPECT_EQ(editor_->CameraIdEdit().GetWindowText(), "ipc-2");
    // The double click puts the editor into updating: Add is switched off and Update on, so the
    // changed fields go back into the selected row and no new one is made.
    editor_->OnItemDblClk(2);
    EXPECT_FALSE(editor_->AddButton().IsWindowEnabled());
    EXPECT_TRUE(editor_->UpdateButton().IsWindowEnabled());
    editor_->StayEdit().SetWindowText("99");
    editor_->OnUpdateItem();
    ExpectTwinsInStep();
    EXPECT_EQ(Rows(2)[1], "ipc-2|99|5|Major");

    // Moves: within window 1 on the all-windows list; across windows refused on both lists.
    Activate(0);
    editor_->List(0)->SelectRow(2);  // nvr-1-5, the last of window 1
    editor_->OnMoveItemUp();
    ExpectTwinsInStep();
    EXPECT_EQ(Rows(1)[1], "nvr-1-5|40||Major");
    // The row above belongs to window 1, so the move is refused and nvr-1-1 stays at index 3 of
    // the all-windows list.
    editor_->List(0)->SelectRow(3);  // the first of window 2
    editor_->OnMoveItemUp();
    ExpectTwinsInStep();
    EXPECT_EQ(Rows(0)[3], "2:nvr-1-1|20||Major");

    // Delete asks; no keeps the row, yes deletes it on both lists.
    const size_t rows = Rows(0).size();
    editor_->List(0)->SelectRow(0);
    // The answers are used up in order: the first deletion gets No and the second Yes.
    boxes.answers = {IDNO, IDYES};
    editor_->OnDeleteItem();
    EXPECT_EQ(Rows(0).size(), rows);
    editor_->OnDeleteItem();
    EXPECT_EQ(Rows(0).size(), rows - 1);
    ExpectTwinsInStep();
    EXPECT_EQ(boxes.Texts(),
              (std::vector<std::string>{"Are you sure to delete this item?", "Are you sure to delete this item?"}));

    ASSERT_EQ(editor_->SaveTask(), 1);
    // Each saved item reads window:id/stay/preset/stream. A blank preset is stored as -1 and
    // "Major" as 1. ipc-1 is missing because it was row 0 when the deletion was confirmed, and
    // nvr-1-5 now leads window 1 because of the move.
    EXPECT_EQ(f_.Items("Tour"), "windows=4 1:nvr-1-5/40/-1/1 1:nvr-1-0/15/3/1 2:nvr-1-1/20/-1/1 2:ipc-2/99/5/1");
    EXPECT_EQ(f_.uploads, 1);
}

TEST_F(TaskEditor, TheItemFieldsAreCheckedInOrder)
{
    editor_->OpenTask(1, nullptr);
    SelectCount("4");
    struct Case {
        std::string stay, preset, id;
        int window;
        const char* refusal;
    };
    // The early cases break several rules at once, and the message shows which check comes first:
    // stay present, stay a number, preset range, window chosen, camera id present and, last of
    // all, the stay range. This is why a stay of "9" gets past four cases that fail on something
    // else before it is refused itself.
    const Case cases[] = {
        {"", "200", "", -1, "Stay time can't be empty!"},
        {"1x", "200", "", -1, "Please enter an integer."},
        {"9", "200", "", -1, "Preset pos value must between 1 and 128!"},
        {"9", "", "", -1, "You must select the number of window first!"},
        {"9", "", "", 1, "Camera id can't be empty!"},
        {"9", "", "ipc-1", 1, "The stay time should be between 10 seconds and 12 hours!"},
        {"43201", "", "ipc-1", 1, "The stay time should be between 10 seconds and 12 hours!"},
        {"43200", "128", "ipc-1", 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stay + "/" + c.preset + "/" + c.id);
        Boxes boxes;
        editor_->StayEdit().SetWindowText(c.stay);
        editor_->PresetEdit().SetWindowText(c.preset);
        editor_->CameraIdEdit().SetWindowText(c.id);
        // A case with window -1 passes -2 here, which is no item of the combo, so no window is
        // selected.
        editor_->WindowCombo().SetCurSel(c.window - 1);
        const int rows = editor_->List(0)->List().GetItemCount();
        editor_->OnAddItem();
        if (c.refusal != nullptr) {
            EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.refusal});
            EXPECT_EQ(editor_->List(0)->List().GetItemCount(), rows);
        } else {
            EXPECT_TRUE(boxes.shown.empty());
            EXPECT_EQ(editor_->List(0)->List().GetItemCount(), rows + 1);
            // The accepted case typed 43200, so reading "10" shows that the default came back
            // after the row was added.
            EXPECT_EQ(editor_->StayEdit().GetWindowText(), "10") << "the fields are reset";
        }
    }
}

TEST_F(TaskEditor, FewerWindowsAfterEditingDropTheItemsOfTheWindowsBeyond)
{
    editor_->OpenTask(1, nullptr);
    SelectCount("9");
    for (int w = 1; w <= 9; ++w) {
        FillFields(w, "cam-" + std::to_string(w), "10");
        editor_->OnAddItem();
    }
    // Going from 9 windows to 4 leaves five tabs, "All Windows" and one for each window. Only
    // cam-1 to cam-4 keep their rows, in both kinds of list.
    SelectCount("4");
    EXPECT_EQ(editor_->Tabs().GetItemCount(), 5);
    EXPECT_EQ(editor_->Tabs().TabText(0), "All Windows");
    EXPECT_EQ(editor_->Tabs().TabText(4), "Window 4");
    EXPECT_EQ(Rows(0).size(), 4u);
    ExpectTwinsInStep();
    SelectCount("9");
    EXPECT_EQ(Rows(0).size(), 4u) << "the items of windows 5 to 9 are gone";
    editor_->NameEdit().SetWindowText("Nine");
    ASSERT_EQ(editor_->SaveTask(), 1);
    // The count is 9 again, but only four items are saved: raising the count makes empty windows
    // and does not bring dropped items back.
    EXPECT_EQ(f_.Items("Nine"), "windows=9 1:cam-1/10/-1/1 2:cam-2/10/-1/1 3:cam-3/10/-1/1 4:cam-4/10/-1/1");
}

TEST_F(TaskEditor, OneWindowHasOneTabAndSavesFromIt)
{
    editor_->OpenTask(1, nullptr);
    // With one window there is no "All Windows" tab. List 1 is then the only one on show, and
    // adding and saving have to work from it.
    EXPECT_EQ(editor_->Tabs().GetItemCount(), 1);
    EXPECT_EQ(editor_->Tabs().TabText(0), "Window 1");
    EXPECT_EQ(editor_->CurrentListId(), 1);
    FillFields(1, "ipc-1", "12");
    editor_->OnAddItem();
    EXPECT_EQ(Rows(1), std::vector<std::string>{"ipc-1|12||Major"});
    // The blanks around the name are trimmed on saving, so the task is found as "Solo" below.
    editor_->NameEdit().SetWindowText("  Solo  ");
    ASSERT_EQ(editor_->SaveTask(), 1);
    EXPECT_EQ(f_.Items("Solo"), "windows=1 1:ipc-1/12/-1/1");
}

TEST_F(TaskEditor, DropsFillTheWindowsUpToFiftyRows)
{
    editor_->OpenTask(1, nullptr);
    SelectCount("4");
    // A device of 64 channels on the empty window 2: 50 rows, then the window's message.
    {
        Boxes boxes;
        Activate(2);
        EXPECT_EQ(editor_->OnNodeDropped(2, f_.organisation.recorder, 0), 0);
        EXPECT_EQ(Rows(2).size(), 50u);
        // Channel ids count from 0, so the fiftieth and last row is nvr-1-49; the other 14 of the
        // 64 channels are left out. The drop still returns 0, and the limit is reported once, not
        // for every channel that did not fit.
        EXPECT_EQ(Rows(2)[49], "nvr-1-49|10||Major");
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"This window has reached the upper limit 50"});
        ExpectTwinsInStep();
    }
    // On "All Windows" the message names the window.
    {
        Boxes boxes;
        Activate(0);
        // The all-windows list holds only the 50 rows of window 2 at this point, so row 1 lies in
        // window 2 and the drop is aimed at that full window.
        editor_->OnNodeDropped(0, f_.organisation.Channel(60), 1);
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"The window2 has reached the upper limit 50"});
    }
    // Below the last row (window 2 of 4): window 3. A department: its devices, then its
    // sub-departments; an IPC is one camera.
    Boxes boxes;
    // The drop position equals the row count, 50, which is below the last row. That row belongs to
    // window 2, so the camera goes to the next window.
    EXPECT_EQ(editor_->OnNodeDropped(0, f_.organisation.lobby, editor_->List(0)->List().GetItemCount()), 0);
    EXPECT_EQ(Rows(3), std::vector<std::string>{"ipc-1|10||Major"});
    // A department at the top of window 3's list: its devices, then its sub-departments' (Annex:
    // Yard), before the row that was there.
    Activate(3);
    // The same camera, ipc-2, is reached twice: directly as a device of this department and again
    // through its sub-department. Both rows are kept, so a window may show a camera more than
    // once.
    auto* outer = f_.organisation.Make(1, "Outer", "d9");
    outer->devices = {f_.organisation.yard};
    outer->departments = {f_.organisation.annex};
    EXPECT_EQ(editor_->OnNodeDropped(3, outer, 0), 0);
    EXPECT_EQ(Rows(3), (std::vector<std::string>{"ipc-2|10||Major", "ipc-2|10||Major", "ipc-1|10||Major"}));
    ExpectTwinsInStep();
    // A drop without a node returns -1, changes nothing and shows no message.
    EXPECT_EQ(editor_->OnNodeDropped(3, nullptr, 0), -1);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(TaskEditor, ANodeDroppedOnTheFieldsFillsTheCameraOnly)
{
    editor_->OpenTask(1, nullptr);
    editor_->OnNodeDroppedOnField(f_.organisation.recorder);  // an NVR is not one camera
    EXPECT_EQ(editor_->CameraIdEdit().GetWindowText(), "");
    editor_->OnNodeDroppedOnField(f_.organisation.Channel(2));
    // Ids count channels from 0 and names from 1, so channel 2 is nvr-1-2 and is called "Cam 3".
    EXPECT_EQ(editor_->CameraIdEdit().GetWindowText(), "nvr-1-2");
    EXPECT_EQ(editor_->CameraNameEdit().GetWindowText(), "Cam 3");
    editor_->OnNodeDroppedOnField(f_.organisation.lobby);
    EXPECT_EQ(editor_->CameraIdEdit().GetWindowText(), "ipc-1");
    EXPECT_EQ(editor_->StayEdit().GetWindowText(), "10");
}

TEST_F(TaskEditor, NamesAreTrimmedShorterThanSixtyFourBytesAndUnique)
{
    struct Case {
        std::string typed;
        const char* refusal;
    };
    // The limit counts UTF-8 bytes, not characters. The accented letter takes two bytes, so 32 of
    // them make 64 and are refused, while 31 make 62 and are taken, as are 63 plain letters. An
    // empty name and one of blanks alone get different messages, and " Night " is compared after
    // trimming, so it clashes with the existing task.
    const Case cases[] = {
        {"", "Task name can't be empty!"},
        {"   ", "The empty name is not allowed!"},
        {Repeat("a", 64), "The name should be less than 64!"},
        {Repeat("\xC3\xA9", 32), "The name should be less than 64!"},
        {"Tour", "This task has exited!"},
        {" Night ", "This task has exited!"},
        {Repeat("a", 63), nullptr},
        {Repeat("\xC3\xA9", 31), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Boxes boxes;
        // The whole scheme is compared as text, so a refused save that left even a partial change
        // behind would be caught.
        const std::string before = f_.Text();
        editor_->OpenTask(1, nullptr);
        editor_->NameEdit().SetWindowText(c.typed);
        const int saved = editor_->SaveTask();
        if (c.refusal != nullptr) {
            EXPECT_EQ(saved, 0);
            EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.refusal});
            EXPECT_EQ(f_.Text(), before);
        } else {
            EXPECT_EQ(saved, 1);
            EXPECT_TRUE(boxes.shown.empty());
            // A task without items may be saved; its text has the window count and nothing after
            // it.
            EXPECT_EQ(f_.Items(c.typed), "windows=1");
        }
    }
}

TEST_F(TaskEditor, CancelAsksWhileChangedAndARefusedSaveLosesNothing)
{
    OpenExisting("Tour");
    const std::string before = f_.Text();
    Boxes boxes;
    // No: nothing saved, the editor hides.
    FillFields(1, "ipc-2", "10");
    editor_->OnAddItem();
    // No gives up the changes but still closes the editor, so the scheme text and the upload count
    // stay as they were.
    boxes.answers = {IDNO};
    editor_->OnCancel();
    EXPECT_FALSE(editor_->IsWindowVisible());
    EXPECT_EQ(f_.Text(), before);
    EXPECT_EQ(f_.uploads, 0);

    // A new task whose name is taken: OK is refused and the edits stay unsaved, so Cancel still asks.
    editor_->ShowWindow(SW_SHOW);
    editor_->OpenTask(1, nullptr);
    FillFields(1, "ipc-2", "10");
    editor_->OnAddItem();
    editor_->NameEdit().SetWindowText("Tour");
    boxes.shown.clear();
    // A refused OK has to leave both the window and the dirty mark standing. Were the mark cleared
    // before the name check, the Cancel below would drop the edits without asking.
    editor_->OnOK();
    EXPECT_TRUE(editor_->IsWindowVisible());
    EXPECT_EQ(editor_->Dirty(), 1);
    editor_->NameEdit().SetWindowText("Gate");
    // Yes saves under the name typed in the meantime, which is free, so the editor closes and
    // exactly one upload follows.
    boxes.answers = {IDYES};
    editor_->OnCancel();
    EXPECT_EQ(boxes.Texts(),
              (std::vector<std::string>{"This task has exited!",
                                        "You have changed the mission, do you want to save it or not?"}));
    EXPECT_FALSE(editor_->IsWindowVisible());
    EXPECT_EQ(f_.Items("Gate"), "windows=1 1:ipc-2/10/-1/1");
    EXPECT_EQ(f_.uploads, 1);
}

// The page with its editor, on a scheme with two tasks, the first in project "Daily".
class TaskPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(f_.Load(kTwoTasks));
        page_ = std::make_unique<CMonitorTaskPage>(f_.services);
        ASSERT_TRUE(page_->Create(IDD_MONITOR_TASK_PAGE, nullptr));
        page_->ShowWindow(SW_SHOW);
        // Filling the tree also selects its first task, so the tests start with Tour's items
        // listed.
        page_->ReloadTasks();
    }
    void TearDown() override { page_.reset(); }
    std::vector<std::string> Names()
    {
        std::vector<std::string> out;
        CTreeCtrlEx& tree = page_->TaskTree();
        for (HTREEITEM i = tree.GetRootItem(); i != nullptr; i = tree.GetNextSiblingItem(i))
            out.push_back(tree.GetItemText(i));
        return out;
    }
    // Selecting a tree item makes the page list that task's items. A name that is not in the tree
    // leaves the selection as it was.
    void Select(const std::string& name)
    {
        CTreeCtrlEx& tree = page_->TaskTree();
        for (HTREEITEM i = tree.GetRootItem(); i != nullptr; i = tree.GetNextSiblingItem(i))
            if (tree.GetItemText(i) == name)
                tree.SelectItem(i);
    }

    SchemeFixture f_;
    std::unique_ptr<CMonitorTaskPage> page_;
};

TEST_F(TaskPage, ListsTheTasksAndTheItemsOfTheSelectedOne)
{
    EXPECT_EQ(Names(), (std::vector<std::string>{"Tour", "Night"}));
    CListCtrlEx& items = page_->ItemList();
    // Three rows without any selection made by the test. The columns read here are 0 for the row
    // number, 1 for the window, 2 for the camera name, 3 for its id and 5 for the preset.
    ASSERT_EQ(items.GetItemCount(), 3);
    EXPECT_EQ(items.GetItemText(1, 1), "1");
    EXPECT_EQ(items.GetItemText(1, 2), "Cam 1");
    EXPECT_EQ(items.GetItemText(1, 3), "nvr-1-0");
    EXPECT_EQ(items.GetItemText(1, 5), "3");
    EXPECT_EQ(items.GetItemText(2, 0), "3");
    EXPECT_EQ(items.GetItemText(2, 1), "2");
    Select("Night");
    EXPECT_EQ(items.GetItemCount(), 0);
}

TEST_F(TaskPage, NoHeadOfItsItemListIsCut)
{
    EXPECT_EQ(qel::toolkit::testing::CutHeads(page_->ItemList()), std::vector<std::string>{});
}

TEST_F(TaskPage, ATaskThatRunsIsNeitherChangedNorDeleted)
{
    struct Case {
        const char* running;
        bool project;
        int state;
    };
    // Tour counts as running in two ways: through the project "Daily" that holds it, tried in two
    // states, and when it is run by itself. All three have to block both changing and deleting.
    const Case cases[] = {{"Daily", true, 2}, {"Daily", true, 3}, {"Tour", false, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.running);
        f_.Run(c.running, c.project, c.state);
        Select("Tour");
        Boxes boxes;
        page_->OnModifyTask();
        page_->OnDeleteTask();
        EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"This task is now running!Can't be changed!",
                                                           "This task is now running!Can't be deleted!"}));
        // The refusal comes before the editor is shown, and both tasks are still in the tree.
        EXPECT_FALSE(page_->Editor()->IsWindowVisible());
        EXPECT_EQ(Names().size(), 2u);
    }
}

TEST_F(TaskPage, DeletingATaskOfAStoppedProjectTakesItOutOfTheProject)
{
    Boxes boxes;
    boxes.answers = {IDYES};
    Select("Tour");
    page_->OnDeleteTask();
    EXPECT_EQ(Names(), std::vector<std::string>{"Night"});
    // The selection passes to the task that is left, which lets the next deletion below work
    // without selecting anything.
    EXPECT_EQ(page_->TaskTree().GetItemText(page_->TaskTree().GetSelectedItem()), "Night");
    EXPECT_EQ(f_.uploads, 1);
    // Starts at -1, so the 0 expected below also proves that the callback ran and found the
    // project. Only the entry is gone; the project itself remains.
    int entries = -1;
    f_.store.WithMonitorScheme([&](XMLMonitorSchemeParser& s) { entries = s.FindProject("Daily")->GetTaskCount(); });
    EXPECT_EQ(entries, 0);
    // The only task left: the tree and the list end empty, and the scheme is still uploaded.
    boxes.answers = {IDYES};
    page_->OnDeleteTask();
    EXPECT_TRUE(Names().empty());
    EXPECT_EQ(page_->ItemList().GetItemCount(), 0);
    EXPECT_EQ(f_.uploads, 2);
    // An empty tree: nothing, no message.
    boxes.shown.clear();
    page_->OnModifyTask();
    page_->OnDeleteTask();
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(TaskPage, NewAndModifyOpenTheEditorBesideTheDeviceTree)
{
    std::vector<POINT> treeAt;
    int searchesCleared = 0;
    // The callbacks are set on the fixture's services after the page was made, and the page has to
    // use these when it opens the editor.
    f_.services.showDeviceTreeAt = [&](POINT p) { treeAt.push_back(p); };
    f_.services.clearDeviceTreeSearch = [&] { ++searchesCleared; };
    page_->OnNewTask();
    CMonitorTaskSetDlg& editor = *page_->Editor();
    EXPECT_TRUE(editor.IsWindowVisible());
    EXPECT_TRUE(editor.IsNew());
    // Only a task opened for changing marks the run state. It stays 0 for a new task, turns 1 for
    // Tour below and goes back to 0 on Cancel.
    EXPECT_EQ(f_.state.monitorRun.TaskEditorOpen(), 0);
    RECT rect{};
    editor.GetWindowRect(&rect);
    ASSERT_EQ(treeAt.size(), 1u);
    // The device tree is placed at the editor's top right corner, so the two stand side by side.
    EXPECT_EQ(treeAt[0].x, rect.right);
    EXPECT_EQ(treeAt[0].y, rect.top);
    EXPECT_EQ(searchesCleared, 1);
    editor.NameEdit().SetWindowText("Gate");
    editor.OnOK();
    EXPECT_FALSE(editor.IsWindowVisible());
    // Saving reloads the tree with the new task at the end and selects it.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Tour", "Night", "Gate"}));
    EXPECT_EQ(page_->TaskTree().GetItemText(page_->TaskTree().GetSelectedItem()), "Gate");

    Select("Tour");
    page_->OnModifyTask();
    // The page keeps one editor and reuses it, so the reference taken for the new task is still
    // good here.
    EXPECT_TRUE(editor.IsWindowVisible());
    EXPECT_FALSE(editor.IsNew());
    EXPECT_EQ(editor.NameEdit().GetWindowText(), "Tour");
    // The name of an existing task is fixed; only a new task has one that can be typed.
    EXPECT_FALSE(editor.NameEdit().IsWindowEnabled());
    EXPECT_EQ(f_.state.monitorRun.TaskEditorOpen(), 1);
    // Nothing was changed since opening, so Cancel closes without a question, and the test
    // prepares no answer for one.
    editor.OnCancel();
    EXPECT_EQ(f_.state.monitorRun.TaskEditorOpen(), 0);
    EXPECT_EQ(Names().size(), 3u);
}

}  // namespace
