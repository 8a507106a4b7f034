// The talk and broadcast window over an organisation held in memory, with the real data store and
// a talk handler whose requests are recorded: the check-box rules as a table, the start button's
// texts, the group edits with their refusals and questions, import and export, the start of a
// broadcast with its answer, and the quality question.
#include "client/devtree/audiotalkdlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>
#include <fstream>
#include <functional>
#include <set>

#include "client/devtree/talktestorganization.h"
#include "client/services/bartestsupport.h"
#include "client/talk/talkhandler.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/talkrecords.h"
#include "model/datastore/datacenter.h"
#include "platform/ui/hosts.h"

// The running group's mark has brackets that only a fallback font draws; the font library keeps
// what that look-up allocated for the life of the process.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer calls this hook by its fixed name and reads one pattern per line. A leak is
    // dropped when a frame of its allocation stack matches, so leaks with no fontconfig frame are
    // still reported.
    return "leak:libfontconfig\n";
}

namespace {

using qel::bars::testing::CheckBoxContrast;
using qel::bars::testing::ContrastToGround;
using qel::bars::testing::ProgramFolder;
using qel::talk::testing::Organisation;

// Googletest builds a new fixture for each TEST_F, so groups, sent requests and counters don't
// carry over between tests. The window and the handler are real. The tests stand in for the server
// by passing answers and events to the handler, which finds the window through the receiver
// service.
class TalkWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The host is set globally, so it must be in place before a test imports or exports. A
        // test puts the path to be chosen into files_->paths before the call.
        files_ = std::make_shared<qel::ui::ScriptedFileDialogHost>();
        qel::ui::Hosts::Set(files_);
        CTalkHandler::Services s;
        // Each request is recorded and reported as sent, but no answer follows by itself. The
        // window stays in its waiting state until the test passes an Answer() to the handler.
        s.send = [this](LOGIC_COMMAND& c) {
            sent_.push_back(c);
            return 0;
        };
        s.translate = [](const std::string& t) { return t; };
        // The handler's own messages go into the list that also holds the window's boxes, so
        // Boxes() checks both in the order they were raised.
        s.messageBox = [this](const std::string& t, const std::string&) {
            folder_.Boxes().questions.push_back({0, t, "", 0});
        };
        // dlg_ is read at each call, not captured as a pointer. The handler is built before the
        // window, and this still finds the window once it exists and gives null after TearDown has
        // reset it.
        s.receiver = [this](EventReceiver r) -> ILogicEventSink* {
            return r == EventReceiver::TalkWindow ? dlg_.get() : nullptr;
        };
        // Must exist before the window, which gets it below as a raw pointer.
        talk_ = std::make_unique<CTalkHandler>(s);
        CAudioTalkDlg::Services services;
        services.store = &store_;
        services.translate = &folder_.Context();
        // With a view given, the window's View() returns it instead of the snapshot taken from the
        // store. The nodes in the device tree are then org_.view's, which Checked() relies on.
        services.view = &org_.view;
        services.upload = [this] {
            ++uploads_;
            return uploadOk_;
        };
        // One less than the 21 devices "hall-0" to "hall-20", so checking "Hall" alone goes over
        // the limit.
        services.broadcastLimit = [] { return 20; };
        services.stopSound = [this] { ++soundStops_; };
        // The text carries the event's detail, so a box built from it could be told from the
        // window's fixed texts.
        services.eventText = [](const LOGIC_COMMAND& e) {
            return "talk ended " + std::to_string(records::TalkEvent::Read(e).detail);
        };
        services.talk = talk_.get();
        dlg_ = std::make_unique<CAudioTalkDlg>(services);
        // A failed ASSERT in SetUp makes googletest skip the test body, so no test runs on a
        // window that wasn't created.
        ASSERT_TRUE(dlg_->Create(nullptr));
        dlg_->ShowWindow(SW_SHOW);
        dlg_->Reload();
        // The start button is updated by a message the window posts to itself, so its state can be
        // checked only after the pending messages have run.
        Settle();
    }
    void TearDown() override
    {
        // The window goes first, while the handler, the store and the view it points to are still
        // alive.
        dlg_.reset();
        // The host is global and would otherwise stay in place for the next test.
        qel::ui::Hosts::Set(std::shared_ptr<qel::ui::IFileDialogHost>());
    }
    static void Settle() { qel::ui::ProcessPendingMessages(20); }

    // Tries the key as a device id, then as a channel id, then as an item's text. Ids such as
    // "svr-1" and "svr-1-0" are found by the first two; a department such as "Campus" is found by
    // its text.
    HTREEITEM Find(const std::string& key)
    {
        CMyTreeCtrl& tree = dlg_->DeviceTree();
        if (HTREEITEM item = tree.FindDeviceItem(key))
            return item;
        if (HTREEITEM item = tree.FindChannelItem(key))
            return item;
        return qel::bars::testing::FindTreeItemByText(tree, key);
    }
    // A click on the item's check box: the tree turns it over, then tells the window.
    void Click(const std::string& key)
    {
        HTREEITEM item = Find(key);
        // ASSERT leaves only this helper. The calling test goes on after the failure, without the
        // click.
        ASSERT_NE(item, nullptr) << key;
        // The box must be turned before the window is told, because OnDeviceTreeClick applies its
        // rules to the state it finds.
        dlg_->DeviceTree().SetCheck(item, !dlg_->DeviceTree().GetCheck(item));
        dlg_->OnDeviceTreeClick(item);
        Settle();
    }
    std::set<std::string> Checked()
    {
        // A set makes the comparison independent of the tree's order, and a check too many fails
        // just like a missing one.
        std::set<std::string> out;
        CMyTreeCtrl& tree = dlg_->DeviceTree();
        std::function<void(HTREEITEM)> walk = [&](HTREEITEM item) {
            // The loop covers the siblings and the recursion the children, so starting at the
            // first top item reaches the whole tree.
            for (; item != nullptr; item = tree.GetNextSiblingItem(item)) {
                if (tree.GetCheck(item)) {
                    auto node = reinterpret_cast<IOrganizationView::Node>(tree.GetItemData(item));
                    const int type = org_.view.Type(node);
                    // Types 2 and 3 are listed by id, other nodes by title. The results thus use
                    // the same words as Click(), such as "Campus" and "svr-1-1".
                    out.insert(type == 2 || type == 3 ? org_.view.Id(node) : org_.view.Title(node));
                }
                // Children are visited under unchecked parents too: with "ipc-1" turned off,
                // "Campus" is unchecked while "nvr-1" and "svr-1" stay checked.
                walk(tree.GetChildItem(item));
            }
        };
        walk(tree.GetRootItem());
        return out;
    }
    // Taking the texts also empties the list. A bare Boxes() call therefore drops boxes that the
    // next comparison shouldn't see.
    std::vector<std::string> Boxes() { return folder_.TakeBoxTexts(); }
    HTREEITEM GroupItem(const std::string& text)
    {
        CTreeCtrl& tree = dlg_->GroupTree();
        // The text must match in full, so a group marked as broadcasting isn't found under its
        // plain name.
        for (HTREEITEM i = tree.GetRootItem(); i != nullptr; i = tree.GetNextSiblingItem(i))
            if (tree.GetItemText(i) == text)
                return i;
        return nullptr;
    }
    // Saves the checked items as a new group through the name dialog.
    void SaveNewGroup(const std::string& name)
    {
        name_ = name;
        polls_ = 0;
        polling_ = true;
        // OnModifyGroup doesn't return until its modal name dialog closes, so the typing must be
        // scheduled first. The timer then fires inside the dialog's own message loop.
        QTimer::singleShot(10, &context_, [this] { Poll(); });
        dlg_->OnModifyGroup();
        // Makes a poll that is still pending do nothing, so it can't type into a dialog opened
        // later.
        polling_ = false;
        Settle();
    }
    void Poll()
    {
        if (!polling_)
            return;
        // The cast gives null when no modal window is up yet or another kind of dialog is active;
        // both cases lead to a retry.
        if (auto* dlg = dynamic_cast<CInputNameDlg*>(CWnd::FromWidget(QApplication::activeModalWidget()))) {
            dlg->Edit().SetWindowText(name_);
            // Sends the command an OK button would send, so the dialog's own handling of the typed
            // name runs.
            dlg->SendMessage(WM_COMMAND, IDOK, 0);
        } else if (++polls_ < 6000) {
            // At 10 ms a try, the limit of 6000 gives the dialog about a minute to appear.
            QTimer::singleShot(10, &context_, [this] { Poll(); });
        }
    }
    LOGIC_COMMAND Answer(const LOGIC_COMMAND& request, int result)
    {
        // Starting from a copy of the request keeps its id and its other fields; only kind and
        // result change. The tests use 0 for success and 1 for a refusal.
        LOGIC_COMMAND a = request;
        a.kind = LK_RESPONSE;
        a.result = result;
        return a;
    }

    ProgramFolder folder_;
    QObject context_;  // pending polls go with the fixture
    std::string name_;
    int polls_ = 0;
    bool polling_ = false;
    Organisation org_;
    CDataCenter store_;
    std::shared_ptr<qel::ui::ScriptedFileDialogHost> files_;
    // Declared before dlg_, so that it is also destroyed after the window that points to it.
    std::unique_ptr<CTalkHandler> talk_;
    std::unique_ptr<CAudioTalkDlg> dlg_;
    std::vector<LOGIC_COMMAND> sent_;
    int uploads_ = 0;
    bool uploadOk_ = true;
    int soundStops_ = 0;
};

// The clicks are made in order on a freshly loaded tree. The checked set is the complete expected
// state, not just what must be included.
struct RuleCase {
    const char* name;
    std::vector<std::string> clicks;
    std::set<std::string> checked;
    bool selectAll;
};

TEST_F(TalkWindow, CheckBoxRules)
{
    // Holds no SVR channels: neither a department's cascade nor select-all reaches "svr-1-0" or
    // "svr-1-1".
    std::set<std::string> everything{"Campus", "Annex", "Hall", "nvr-1", "ipc-1", "svr-1", "ipc-2"};
    for (int i = 0; i <= 20; ++i)
        everything.insert("hall-" + std::to_string(i));
    std::set<std::string> allButAnnex = everything;
    for (const char* gone : {"Annex", "ipc-2"})
        allButAnnex.erase(gone);
    // "Campus" holds "nvr-1", "ipc-1" and "svr-1". With "nvr-1", "ipc-1" and the channel "svr-1-1"
    // checked, the channel stands for its device, so "Campus" becomes checked although "svr-1"
    // isn't. Turning "ipc-1" off after a cascade unchecks "Campus" but leaves the other two
    // devices. In the last case, turning off "ipc-2" also takes its department "Annex" and
    // select-all with it.
    const RuleCase cases[] = {
        {"an SVR device's channels are one of", {"svr-1-0", "svr-1-1"}, {"svr-1-1"}, false},
        {"the SVR device unchecks its channels", {"svr-1-0", "svr-1"}, {"svr-1"}, false},
        {"an SVR channel unchecks its device", {"svr-1", "svr-1-0"}, {"svr-1-0"}, false},
        {"unchecking an SVR channel leaves the device", {"svr-1-0", "svr-1-0"}, {}, false},
        {"a department cascades, not into SVR channels", {"Campus"}, {"Campus", "nvr-1", "ipc-1", "svr-1"}, false},
        {"a channel counts for its SVR device",
         {"nvr-1", "ipc-1", "svr-1-1"},
         {"Campus", "nvr-1", "ipc-1", "svr-1-1"},
         false},
        {"unchecking a child unchecks its parents", {"Campus", "ipc-1"}, {"nvr-1", "svr-1"}, false},
        {"the last top department checks select-all", {"Campus", "Hall", "Annex"}, everything, true},
        {"unchecking under all checked clears select-all", {"Campus", "Hall", "Annex", "ipc-2"}, allButAnnex, false},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the checks of the case before, which would otherwise change what the clicks do.
        dlg_->Reload();
        Settle();
        for (const std::string& click : c.clicks)
            Click(click);
        EXPECT_EQ(Checked(), c.checked);
        EXPECT_EQ(dlg_->SelectAllBox().GetCheck() == BST_CHECKED, c.selectAll);
    }
    // Select-all gives its state to the whole tree.
    dlg_->Reload();
    // Setting the box in code doesn't run the handler. OnSelectAll is called next and takes the
    // box's new state, the same order as in Click().
    dlg_->SelectAllBox().SetCheck(BST_CHECKED);
    dlg_->OnSelectAll();
    EXPECT_EQ(Checked(), everything);
    dlg_->SelectAllBox().SetCheck(BST_UNCHECKED);
    dlg_->OnSelectAll();
    EXPECT_TRUE(Checked().empty());
}

// The text depends on the number of members: "ipc-1" alone is one, a talk. Adding the channel
// "svr-1-0" makes two, a broadcast. Unchecking both leaves none and disables the button.
TEST_F(TalkWindow, TheStartButtonFollowsTheMembers)
{
    EXPECT_FALSE(dlg_->StartButton().IsWindowEnabled());
    Click("ipc-1");
    EXPECT_EQ(dlg_->StartButton().GetWindowText(), "Start Talk");
    EXPECT_TRUE(dlg_->StartButton().IsWindowEnabled());
    Click("svr-1-0");
    EXPECT_EQ(dlg_->StartButton().GetWindowText(), "StartBroadcast");
    Click("ipc-1");
    Click("svr-1-0");
    EXPECT_FALSE(dlg_->StartButton().IsWindowEnabled());
}

TEST_F(TalkWindow, GroupsAreSavedNamedDeletedAndCleared)
{
    // One member is not a group.
    Click("ipc-1");
    // Called without the poll of SaveNewGroup, because with one member the refusal comes before
    // the name dialog opens.
    dlg_->OnModifyGroup();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"The count of devices should be greater than 1!"});
    Click("svr-1-1");
    SaveNewGroup("Gate");
    ASSERT_NE(GroupItem("Gate"), nullptr);
    ASSERT_NE(GroupItem("New Group"), nullptr);
    // Saving writes to the working document m_audioConfigEdit. The stored m_audioConfig is checked
    // only after an upload, in the next test.
    AudioGroup* gate = store_.m_audioConfigEdit.FindGroupByName("Gate");
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->GetMemberCount(), 2);
    EXPECT_TRUE(dlg_->IsModified());
    EXPECT_FALSE(dlg_->DeviceTree().IsWindowEnabled()) << "a saved group is shown read-only";

    // A second group may not take the name; an empty label is refused.
    dlg_->GroupTree().SelectItem(GroupItem("New Group"));
    Settle();
    EXPECT_TRUE(Checked().empty()) << "the new group's own checks";
    Click("nvr-1");
    Click("ipc-2");
    // Tests the name check directly, without a dialog. The refusal leaves "nvr-1" and "ipc-2"
    // checked, and "Yard" is saved from them below.
    EXPECT_FALSE(dlg_->ApplyGroupName(GroupItem("New Group"), "Gate"));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"The name existed!"});
    SaveNewGroup("Yard");
    ASSERT_NE(GroupItem("Yard"), nullptr);
    ASSERT_TRUE(dlg_->GroupTree().EditLabel(GroupItem("Yard")));
    // The tree's label editor is a line edit among its child widgets; the visible one is the one
    // now open.
    for (QLineEdit* line : dlg_->GroupTree().GetWidget()->findChildren<QLineEdit*>())
        if (line->isVisible())
            line->setText("");
    // FALSE means the edit isn't cancelled, so the empty text reaches the name check. With TRUE it
    // would be thrown away unchecked.
    dlg_->GroupTree().EndEditLabelNow(FALSE);
    Settle();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"The name can't be empty!"});
    EXPECT_NE(GroupItem("Yard"), nullptr);
    EXPECT_FALSE(dlg_->GroupTree().EditLabel(GroupItem("New Group"))) << "the new node is not renamed in place";

    // Showing a group checks its members.
    dlg_->GroupTree().SelectItem(GroupItem("Gate"));
    Settle();
    // "Campus" isn't in the set, since "nvr-1", its third device, isn't a member of "Gate".
    EXPECT_EQ(Checked(), (std::set<std::string>{"ipc-1", "svr-1-1"}));

    // Delete: the new node is refused, the question's cancel keeps the group.
    dlg_->GroupTree().SelectItem(GroupItem("New Group"));
    dlg_->OnDeleteGroup();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Please select an item!"});
    dlg_->GroupTree().SelectItem(GroupItem("Yard"));
    // The answer is scripted before the call, because the question is asked and answered while
    // OnDeleteGroup runs.
    folder_.Boxes().answers = {IDCANCEL};
    dlg_->OnDeleteGroup();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Sure to delete broadcast group?"});
    EXPECT_NE(GroupItem("Yard"), nullptr);
    folder_.Boxes().answers = {IDOK};
    dlg_->OnDeleteGroup();
    Boxes();
    EXPECT_EQ(GroupItem("Yard"), nullptr);
    EXPECT_EQ(store_.m_audioConfigEdit.FindGroupByName("Yard"), nullptr);

    // Clear asks; with only the new node left it refuses.
    folder_.Boxes().answers = {IDNO};
    dlg_->OnClearGroups();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Sure to clear broadcast group?"});
    EXPECT_NE(GroupItem("Gate"), nullptr);
    folder_.Boxes().answers = {IDYES};
    dlg_->OnClearGroups();
    Boxes();
    // The "New Group" node is part of the tree and survives the clearing, so an empty list has a
    // count of 1.
    EXPECT_EQ(dlg_->GroupTree().GetCount(), 1u);
    dlg_->OnClearGroups();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Only a new node!"});

    // Closing with changes offers the upload.
    folder_.Boxes().answers = {IDYES};
    dlg_->OnCloseWindow();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Data was modified, would you like to upload it?"});
    EXPECT_EQ(uploads_, 1);
    EXPECT_FALSE(dlg_->IsModified());
    // Closing hides the window and doesn't destroy it, so dlg_ can still be used.
    EXPECT_FALSE(dlg_->IsWindowVisible());
}

TEST_F(TalkWindow, UploadImportAndExport)
{
    Click("ipc-1");
    Click("nvr-1");
    SaveNewGroup("Gate");
    dlg_->OnUpload();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Upload successfully!"});
    // An upload that succeeds copies the groups from the working document to the stored one.
    ASSERT_NE(store_.m_audioConfig.FindGroupByName("Gate"), nullptr) << "uploaded: the stored document follows";

    // Export, then a malformed file keeps the groups.
    const std::string exported = folder_.Dir() / "groups.xml";
    files_->paths = {exported};
    dlg_->OnExport();
    EXPECT_TRUE(Boxes().empty());
    // The text breaks off inside a tag, so the parser must fail. The checks below show that the
    // groups in the tree outlive that failure.
    folder_.Dir().Write("broken.xml", "<AudioConfig id=\"1\"><Group");
    files_->paths = {folder_.Dir() / "broken.xml"};
    dlg_->OnImport();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"failed to load xml!"});
    EXPECT_NE(GroupItem("Gate"), nullptr);

    // A file naming devices the organisation lacks loads; its known members are shown.
    folder_.Dir().Write("foreign.xml",
                        "<AudioConfig id=\"2\"><Group id=\"1\" name=\"Far\">"
                        "<Device id=\"ipc-2\" enable=\"1\"/><Device id=\"gone-9\" enable=\"1\"/>"
                        "</Group></AudioConfig>");
    files_->paths = {folder_.Dir() / "foreign.xml"};
    dlg_->OnImport();
    Settle();
    EXPECT_TRUE(Boxes().empty());
    // One upload came from OnUpload and one from this import, which uploads by itself. The broken
    // file added none.
    EXPECT_EQ(uploads_, 2);
    ASSERT_NE(GroupItem("Far"), nullptr);
    // An import replaces the groups and doesn't merge them: "Gate" is gone once "Far" is loaded.
    EXPECT_EQ(GroupItem("Gate"), nullptr);
    dlg_->GroupTree().SelectItem(GroupItem("Far"));
    Settle();
    EXPECT_EQ(Checked(), (std::set<std::string>{"Annex", "ipc-2"})) << "its department follows its one device";

    // The exported file reads back.
    files_->paths = {exported};
    dlg_->OnImport();
    Settle();
    EXPECT_NE(GroupItem("Gate"), nullptr);
}

TEST_F(TalkWindow, ABroadcastStartsWithTheGroupAndMarksItsItem)
{
    Click("ipc-1");
    Click("svr-1-1");
    SaveNewGroup("Gate");
    dlg_->GroupTree().SelectItem(GroupItem("Gate"));
    Settle();
    dlg_->FormatCombo().SetCurSel(1);    // G711a
    dlg_->SamplingCombo().SetCurSel(1);  // 8K-16bits
    dlg_->OnStartStop();
    ASSERT_EQ(sent_.size(), 1u);
    const LOGIC_COMMAND request = sent_[0];
    EXPECT_EQ(request.id, LOT_Talk_StartBroadcast);
    // Group 1 is "Gate", the first group saved. The two combo selections give codec 2 and 8000 Hz
    // at 16 bits. Fields not named here are compared with their defaults.
    EXPECT_EQ(records::TalkBroadcast::Read(request),
              (records::TalkBroadcast{.group = 1, .codec = 2, .sampleRate = 8000, .bits = 16}));
    EXPECT_EQ(soundStops_, 1);
    AudioGroup group;
    // The request carries only the group's number; the members themselves are handed over through
    // the data store.
    store_.GetBroadcastGroup(&group);
    EXPECT_EQ(group.GetMemberCount(), 2);
    EXPECT_FALSE(dlg_->StartButton().IsWindowEnabled()) << "until the answer";

    // The answer goes to the handler, as a server's would, and reaches the window through the
    // receiver service.
    talk_->OnLogicResponse(request, Answer(request, 0));
    Settle();
    // The literal is split after the escape because a hex escape takes in every hex digit that
    // follows, and the "B" of "Broadcasting" is one.
    EXPECT_EQ(dlg_->GroupTree().GetItemText(GroupItem("Gate\xE3\x80\x90"
                                                      "Broadcasting...\xE3\x80\x91")),
              "Gate\xE3\x80\x90"
              "Broadcasting...\xE3\x80\x91");
    EXPECT_EQ(dlg_->StartButton().GetWindowText(), "StopBroadcast");
    EXPECT_TRUE(dlg_->StartButton().IsWindowEnabled());
    // A running broadcast: its group stays, import is refused, a second start asks to stop.
    dlg_->OnDeleteGroup();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Can't delete broadcasting group!"});
    dlg_->OnImport();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Broadcasting or talking! Can't load."});
    // Closing asks; no keeps the window and the broadcast.
    folder_.Boxes().answers = {IDNO, IDNO};
    // Two questions come up and use the two scripted answers in order: first the upload, since
    // "Gate" was saved but not uploaded, then the running broadcast.
    dlg_->OnCloseWindow();
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Data was modified, would you like to upload it?",
                                                 "Would you like to close the broadcast now?"}));
    EXPECT_TRUE(dlg_->IsWindowVisible());
    EXPECT_EQ(sent_.size(), 1u) << "no keeps the broadcast";

    // The same button handler now sends a stop, because the broadcast is running.
    dlg_->OnStartStop();
    ASSERT_EQ(sent_.size(), 2u);
    EXPECT_EQ(sent_[1].id, LOT_Talk_StopBroadcast);
    talk_->OnLogicResponse(sent_[1], Answer(sent_[1], 0));
    Settle();
    EXPECT_NE(GroupItem("Gate"), nullptr) << "the item has its name back";
    EXPECT_EQ(dlg_->StartButton().GetWindowText(), "StartBroadcast");
}

TEST_F(TalkWindow, OneMemberTalksAndMoreThanTheLimitAsk)
{
    Click("ipc-2");
    dlg_->OnStartStop();
    ASSERT_EQ(sent_.size(), 1u);
    const records::TalkBroadcast single = records::TalkBroadcast::Read(sent_[0]);
    // Group 0 marks a talk with a single device, where the saved group above was sent as 1.
    EXPECT_EQ(single.group, 0) << "one member is a talk";
    EXPECT_EQ(single.deviceId, "") << "the handler names the device from the data store's group";
    talk_->OnLogicResponse(sent_[0], Answer(sent_[0], 0));
    Settle();
    EXPECT_EQ(dlg_->StartButton().GetWindowText(), "Stop Talk");
    dlg_->OnStartStop();
    talk_->OnLogicResponse(sent_[1], Answer(sent_[1], 0));
    Settle();

    dlg_->Reload();
    Click("Hall");
    // Drops the start and stop of the talk, so that sent_[0] is the broadcast below.
    sent_.clear();
    folder_.Boxes().answers = {IDNO};
    dlg_->OnStartStop();
    EXPECT_EQ(Boxes(), std::vector<std::string>{
                           "Broadcast over 20 device must make quality influence, would you like to broadcast?"});
    EXPECT_TRUE(sent_.empty());
    // The scripted IDNO is used up, so the box gives its default answer, which lets the broadcast
    // go ahead.
    dlg_->OnStartStop();
    EXPECT_EQ(Boxes(), std::vector<std::string>{
                           "Broadcast over 20 device must make quality influence, would you like to broadcast?"});
    ASSERT_EQ(sent_.size(), 1u) << "yes broadcasts";
    // Nothing selected: refused before anything is sent.
    talk_->OnLogicResponse(sent_[0], Answer(sent_[0], 1));
    Settle();
    Boxes();
    dlg_->Reload();
    // The button is disabled when nothing is checked, but the handler can be called directly and
    // makes its own check.
    dlg_->OnStartStop();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Please select one device at least!"});
}

TEST_F(TalkWindow, AnswersAndEventsForAMissingWindowDoNothing)
{
    LOGIC_COMMAND event{};
    event.id = LOT_Ui_TalkEnded;
    CAudioTalkDlg::Services none;
    // Constructed without Create, so there is no window. Both calls must return -1 before they
    // touch a control.
    CAudioTalkDlg unmade(none);
    EXPECT_EQ(unmade.OnTalkEvent(event), -1);
    EXPECT_EQ(unmade.OnTalkAnswer(event, event), -1);
    // A talk-ended event of a broadcast whose devices were all cancelled.
    Click("ipc-1");
    Click("nvr-1");
    dlg_->OnStartStop();
    talk_->OnLogicResponse(sent_[0], Answer(sent_[0], 0));
    Settle();
    // Writes the detail into the event, whose id was set above. For detail 4 the expected box is a
    // fixed text, not the "talk ended 4" of the eventText service.
    records::TalkEvent{.detail = 4}.Write(event);
    talk_->OnLogicNotify(event);
    Settle();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Audio broadcast was terminated, because all devices were canceled!"});
    // The tree is locked while a talk runs, so its being enabled shows that the window went back
    // to editing.
    EXPECT_TRUE(dlg_->DeviceTree().IsWindowEnabled());
}

// The empty tick boxes of the members and of "SelectAll" stand out from the window's dark ground.
TEST_F(TalkWindow, EmptyTickBoxesStandOutFromTheDarkGround)
{
    auto* tree = dynamic_cast<QTreeWidget*>(dlg_->DeviceTree().GetWidget());
    ASSERT_NE(tree, nullptr);
    ASSERT_GT(tree->topLevelItemCount(), 0);
    QTreeWidgetItem* first = tree->topLevelItem(0);
    // The contrast must come from the empty box's own outline; a tick mark would add to it and
    // hide a frame too dark to see.
    ASSERT_EQ(first->checkState(0), Qt::Unchecked);
    const QRect row = tree->visualItemRect(first);
    // The box sits at the row's start, as wide as the row is high.
    const QRect box(row.left(), row.top(), row.height(), row.height());
    // visualItemRect gives viewport coordinates, so the viewport is grabbed and not the whole
    // tree, whose frame would shift the box.
    EXPECT_GE(ContrastToGround(tree->viewport()->grab().toImage(), box), 128);

    ASSERT_EQ(dlg_->SelectAllBox().GetCheck(), BST_UNCHECKED);
    // Only the box: the label beside it reads either way.
    EXPECT_GE(CheckBoxContrast(dlg_->SelectAllBox()), 128);
}

}  // namespace
