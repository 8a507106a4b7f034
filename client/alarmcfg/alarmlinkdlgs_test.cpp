// The video and output linkage dialogs over the fixture organisation: the settings' checks read
// from the edits, the "auto" window, links refused twice or for a recorder, the detail lines, unlinking,
// and Cancel through the linkage page leaving its entry as it was.
#include <memory>

#include "client/alarmcfg/alarmlinkactiondlg.h"
#include "client/alarmcfg/alarmlinkpage.h"
#include "client/alarmcfg/alarmlinkvideodlg.h"
#include "client/alarmcfg/alarmpagetestsupport.h"
#include "model/documents/xmlalarmlinkparser.h"
#include "ui/toolkit/testlayout.h"

namespace {

// Opens the dialogs over entry_, which takes the place of the copy the page would hand in.
// Googletest builds a new fixture for each test, so every test starts with an entry without links.
class LinkDialogs : public qel::alarmcfg::testing::PageFixture {
protected:
    template <typename Dialog>
    std::unique_ptr<Dialog> Show()
    {
        auto dialog = std::make_unique<Dialog>(Services());
        // Has to come before Create, because the links are listed while the window is being
        // initialised. The dialog keeps only the pointer; it is local to the test, so it is gone
        // before entry_ is.
        dialog->SetEntry(&entry_);
        EXPECT_TRUE(dialog->Create(nullptr));
        dialog->ShowWindow(SW_SHOW);
        qel::ui::ProcessPendingMessages(20);
        return dialog;
    }
    static void SelectSource(CAlarmLinkDlgBase& dialog, const std::string& title)
    {
        HTREEITEM item = Find(dialog.SourceTree(), title);
        // A failed ASSERT leaves only this helper, not the test, which then goes on with the
        // previous selection. The title in the message shows which lookup failed.
        ASSERT_NE(item, nullptr) << title;
        dialog.SourceTree().SelectItem(item);
    }
    std::vector<int> Windows()
    {
        // Collects the stored window numbers, which count from 0, in the order the entry yields
        // them. The tests compare whole lists and take back() as the link added last, so that
        // order matters.
        std::vector<int> out;
        AlarmLinkPolicy p;
        for (int r = entry_.GetFirstPolicy(&p); r == 0; r = entry_.GetNextPolicy(&p))
            out.push_back(p.window);
        return out;
    }

    AlarmLinkTypeEntry entry_{3};
};

TEST_F(LinkDialogs, EveryLabelShowsItsTextInFull)
{
    auto video = Show<CAlarmLinkVideoDlg>();
    // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
    // labels that are cut.
    EXPECT_EQ(qel::toolkit::testing::CutLabels(*video), std::vector<std::string>{});
    auto action = Show<CAlarmLinkActionDlg>();
    EXPECT_EQ(qel::toolkit::testing::CutLabels(*action), std::vector<std::string>{});
}

TEST_F(LinkDialogs, TheSettingsAreChecked)
{
    auto dialog = Show<CAlarmLinkVideoDlg>();
    const struct {
        const char* stay;
        const char* preset;
        int window;           // list index; -1 none
        const char* message;  // empty: taken
    } cases[] = {
        // One case per edit; the ranges are in the rules' table (alarmlinkrules_test.cpp).
        {"", "", 0, "Stay time can't be empty!"},
        {"20", "129", 0, "Preset pos value must between 1 and 128!"},
        {"20", "", -1, "Please select the window number!"},
        {"20", "", 3, ""},
    };
    // The cases share one dialog, so each sets all three controls and does not depend on what the
    // case before left there.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stay) + "/" + c.preset);
        dialog->SetStayText(c.stay);
        dialog->SetPresetText(c.preset);
        dialog->WindowBox().SetCurSel(c.window);
        EXPECT_EQ(dialog->CheckInput(), c.message[0] == '\0' ? 0 : -1);
        // Read in every round, also when no box is expected. The comparison holds only if Boxes()
        // returns just what was shown since the last call, so a stray box fails the case that
        // caused it.
        const std::vector<std::string> shown = Boxes();
        EXPECT_EQ(shown, c.message[0] == '\0' ? std::vector<std::string>{} : std::vector<std::string>{c.message});
    }
    // A window a policy already uses is refused; "auto" is not.
    AlarmLinkPolicy used;
    std::snprintf(used.cameraId, sizeof(used.cameraId), "x");
    // Stored window 2 is list index 3, because index 0 is "auto". That index passed in the last
    // case above, so the refusal below comes from this policy alone.
    used.window = 2;
    // Added behind the dialog's back: the check has to look at the entry itself, not at the items
    // in the linked tree.
    entry_.AddPolicy(used);
    dialog->SetStayText("20");
    dialog->SetPresetText("");
    dialog->WindowBox().SetCurSel(3);
    EXPECT_EQ(dialog->CheckInput(), -1);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Current window exists!"});
    // "auto" names no window, so it cannot clash with the used one.
    dialog->WindowBox().SetCurSel(0);
    EXPECT_EQ(dialog->CheckInput(), 0);
}

TEST_F(LinkDialogs, AutoTakesTheSmallestFreeWindow)
{
    auto dialog = Show<CAlarmLinkVideoDlg>();
    EXPECT_EQ(dialog->WindowBox().GetCount(), 10) << "\"auto\" and nine windows";
    // Five cameras on windows 0, 1, 2, 4 and 5.
    const char* cameras[] = {"Sixteen cam 1", "Sixteen cam 2", "Sixteen cam 3", "Sixteen cam 5", "Sixteen cam 6"};
    // List indexes, each one above the window it stands for: 1, 2, 3, 5 and 6 store 0, 1, 2, 4 and
    // 5, which leaves a gap at 3.
    const int windows[] = {1, 2, 3, 5, 6};
    for (int i = 0; i < 5; ++i) {
        SelectSource(*dialog, cameras[i]);
        dialog->WindowBox().SetCurSel(windows[i]);
        dialog->OnLink();
    }
    ASSERT_EQ(Windows(), (std::vector<int>{0, 1, 2, 4, 5}));
    SelectSource(*dialog, "Porch");  // an IPC links as a camera
    dialog->WindowBox().SetCurSel(0);
    dialog->SetPresetText("7");
    dialog->OnLink();
    // The gap is filled first. Taking the window after the highest one in use would have given 6.
    EXPECT_EQ(Windows().back(), 3);
    EXPECT_TRUE(Boxes().empty());
    // An IPC has no channel title, so its item bears the device title alone, while a channel's
    // reads "device-channel", as in "Sixteen-Sixteen cam 1".
    HTREEITEM porch = Find(dialog->LinkedTree(), "Porch");
    ASSERT_NE(porch, nullptr);
    // The detail line counts windows from 1, so stored window 3 reads "Window:4". The stay of 20
    // is the dialog's default, as the test has not set one.
    EXPECT_EQ(dialog->LinkedTree().GetItemText(dialog->LinkedTree().GetChildItem(porch)),
              "Window:4 Preset Point:7 Stay Time:20");
    HTREEITEM channel = Find(dialog->LinkedTree(), "Sixteen-Sixteen cam 1");
    ASSERT_NE(channel, nullptr);
    // Linked before a preset was typed, so nothing follows that label.
    EXPECT_EQ(dialog->LinkedTree().GetItemText(dialog->LinkedTree().GetChildItem(channel)),
              "Window:1 Preset Point: Stay Time:20");

    // Refusals: the same camera again, a recorder, a channel without the live-view right.
    const struct {
        const char* source;
        const char* message;
    } refusals[] = {
        {"Sixteen cam 1", "This policy is exist!"},
        {"Sixteen", "Please select a camera!"},
        {"Lobby cam 2", "No right to monitor"},
    };
    // The window list still stands on "auto" and three windows are free, so none of the refusals
    // below can be about windows.
    dialog->SetPresetText("");
    for (const auto& r : refusals) {
        SelectSource(*dialog, r.source);
        dialog->OnLink();
        EXPECT_EQ(Boxes(), std::vector<std::string>{r.message}) << r.source;
    }
    // Windows 6, 7 and 8 fill the rest; then every window is in use.
    for (const char* camera : {"Sixteen cam 7", "Sixteen cam 8", "Sixteen cam 9"}) {
        SelectSource(*dialog, camera);
        dialog->OnLink();
    }
    EXPECT_EQ(Windows().size(), 9u);
    // All nine windows are taken now, so "auto" has nothing left to give, although this camera is
    // not linked yet.
    SelectSource(*dialog, "Sixteen cam 10");
    dialog->OnLink();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"All windows are exist!"});

    // Unlinking: a detail line is no link; a root item is.
    dialog->LinkedTree().SelectItem(dialog->LinkedTree().GetChildItem(porch));
    dialog->OnUnlink();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Please select an link channel!"});
    dialog->LinkedTree().SelectItem(porch);
    dialog->OnUnlink();
    // The entry and the tree are checked separately, because OnUnlink has to change both.
    EXPECT_FALSE(entry_.HasPolicy("ipc"));
    EXPECT_EQ(Find(dialog->LinkedTree(), "Porch"), nullptr);
    qel::ui::ProcessPendingMessages(50);
    EXPECT_TRUE(
        qel::ui::SaveWindowImage(dialog.get(), std::string(QEL_SCREENSHOT_DIR) + "/alarm-link-video-dialog.png"));
}

TEST_F(LinkDialogs, OutputsKeepTheirStayWhateverTheControl)
{
    auto dialog = Show<CAlarmLinkActionDlg>();
    // A recorder has outputs but is not one itself, so linking it is refused.
    SelectSource(*dialog, "Sixteen");
    dialog->OnLink();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Please select an alarm out channel!"});
    SelectSource(*dialog, "Sixteen out 2");
    // Close is index 1 and is stored as 2; Manual is index 0 and is stored as 0.
    dialog->ActionBox().SetCurSel(1);
    dialog->ControlBox().SetCurSel(0);
    dialog->SetStayText("45");
    dialog->OnLink();
    AlarmLinkAction action;
    ASSERT_EQ(entry_.GetFirstAction(&action), 0);
    // The title counts outputs from 1 and the id from 0, so "out 2" ends in O1.
    EXPECT_STREQ(action.outputId, "d16O1");
    EXPECT_EQ(action.action, 2);
    EXPECT_EQ(action.autoCtrl, 0);
    EXPECT_EQ(action.stay, 45);
    HTREEITEM item = Find(dialog->LinkedTree(), "Sixteen-Sixteen out 2");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(dialog->LinkedTree().GetItemText(dialog->LinkedTree().GetChildItem(item)),
              "Action:Close Control:Manual Stay Time:45");
    // The selection has not moved, so the same output is offered a second time.
    dialog->OnLink();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"This action is exist!"});
    SelectSource(*dialog, "Lobby out 1");
    // Index 1 is Auto. The stay edit still holds 45, so this link passes the stay check as well.
    dialog->ControlBox().SetCurSel(1);
    dialog->OnLink();
    EXPECT_TRUE(entry_.HasAction("d2O0"));
    qel::ui::ProcessPendingMessages(50);
    EXPECT_TRUE(
        qel::ui::SaveWindowImage(dialog.get(), std::string(QEL_SCREENSHOT_DIR) + "/alarm-link-output-dialog.png"));
    // The item found earlier is still good, since the second link only added a root item of its
    // own.
    dialog->LinkedTree().SelectItem(item);
    dialog->OnUnlink();
    EXPECT_FALSE(entry_.HasAction("d16O1"));
}

TEST_F(LinkDialogs, CancelThroughThePageLeavesItsEntry)
{
    auto page = std::make_unique<CAlarmLinkPage>(Services());
    ASSERT_TRUE(page->Create(IDD_ALARM_LINK_PAGE, &parent_));
    page->Load();
    HTREEITEM item = Find(page->Tree(), "Sixteen cam 1");
    ASSERT_NE(item, nullptr);
    page->Tree().SelectItem(item);
    page->OnSourceChanged();
    // The dialog runs for real: links and unlinks, then Cancel.
    page->runDialog = [](CAlarmLinkDlgBase& dialog) {
        // Create stands in for DoModal here, so the lambda can work the dialog that the page has
        // prepared and return the result itself.
        EXPECT_TRUE(dialog.Create(nullptr));
        SelectSource(dialog, "Sixteen cam 4");
        dialog.OnLink();
        SelectSource(dialog, "Sixteen cam 5");
        dialog.OnLink();
        dialog.LinkedTree().SelectItem(Find(dialog.LinkedTree(), "Sixteen-Sixteen cam 4"));
        dialog.OnUnlink();
        // One link is left in place on purpose: if the copy were empty at Cancel, the empty entry
        // found below would prove nothing.
        EXPECT_TRUE(dialog.Entry()->HasPolicy("d16-c5"));
        // Sends the button's command instead of calling a method, so the path through OnCommand
        // and End is covered too.
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_LINK_CANCEL, BN_CLICKED), 0);
        // Read before the window is destroyed, then returned to the page as DoModal's result would
        // be.
        const int result = dialog.LastResult();
        dialog.DestroyWindow();
        return result;
    };
    page->OnModifyVideo();
    AlarmLinkTypeEntry* entry = page->CurrentEntry();
    ASSERT_NE(entry, nullptr) << "the entry made for the click stays, empty";
    // If the page had taken over the cancelled copy, the policy for d16-c5 would be in this entry.
    EXPECT_TRUE(entry->IsEmpty());
    EXPECT_EQ(page->Tree().GetItemColor(item), -1);
}

}  // namespace
