// The alarm schemes end to end, offscreen: the configuration's logic module logged in to the
// simulated platform (a child process on 127.0.0.1, with an empty alarm configuration), the
// client's main window with the alarm windows, the alarm processor, the scheme dialog reached from
// the bottom tool bar and the scheme selection wired as the program wires them. A scheme made
// through the dialogs' controls (name and sounds, linkage of a camera and an output to a channel's
// motion) is uploaded and put in force by a period holding the time; an alarm of that channel is
// kept while the channel is not armed, arming the channel brings it forward, and a new alarm opens
// the linked camera in the alarm video window again. What the CMS keeps is fetched back.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QTest>
#include <atomic>
#include <cstring>

#include "client/alarmcfg/alarmschemedlg.h"
#include "client/alarmwnd/alarmvideodlg.h"
#include "client/app/alarmcfgwiring.h"
#include "client/app/alarmwndwiring.h"
#include "client/app/endtoendfixture.h"
#include "client/app/programcontext.h"
#include "client/bars/bottomtoolbar.h"
#include "client/config/confighandler.h"
#include "client/mainwnd/mainwndbars.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/services/bartestsupport.h"
#include "client/shell/clientconfig.h"
#include "client/shell/clientstate.h"
#include "logic/text/logictext.h"
#include "model/documents/xmlalarmenableparser.h"
#include "model/documents/xmlalarmlinkparser.h"
#include "platform/ui/hosts.h"
#include "platform/videownd/videocellwnd.h"
#include "platform/videownd/videowndctrl.h"
#include "player/ovelaplayer.h"

namespace qel::client::testing {
namespace {

using Node = const COrganizationSnapshot::OrgNode*;

// What names a node: its id, or for an alarm output "<device id>O<number>".
std::string NodeName(Node node)
{
    if (node->type != IOrganizationView::kAlarmOut || node->device == nullptr)
        return std::string(node->id);
    char id[64] = {};
    MakeAlarmOutId(node->device->id.data(), node->number, id, sizeof(id));
    return id;
}

// The first item of the tree whose node has this name, depth first.
HTREEITEM FindNode(CTreeCtrl& tree, HTREEITEM item, const std::string& name)
{
    for (; item != nullptr; item = tree.GetNextSiblingItem(item)) {
        const auto node = reinterpret_cast<Node>(tree.GetItemData(item));
        if (node != nullptr && NodeName(node) == name)
            return item;
        if (HTREEITEM found = FindNode(tree, tree.GetChildItem(item), name))
            return found;
    }
    return nullptr;
}

class AlarmSchemeEndToEndTest : public ::testing::Test, protected EndToEndClient {
protected:
    void SetUp() override
    {
        COvelaPlayer::startUp();
        sound_ = std::make_shared<qel::ui::ScriptedSoundPlayer>();
        qel::ui::Hosts::Set(sound_);
        qel::ui::Hosts::Set(files_);
    }

    void TearDown() override
    {
        StopAlarmProcessor();
        if (main_) {
            main_->Hooks().selectAlarmSchemeByTime = nullptr;
            if (main_->GetSafeHwnd() != 0) {
                if (alarmWindows_ && alarmWindows_->Window() != nullptr)
                    alarmWindows_->Window()->ResetAll();
                qel::ui::ProcessPendingMessages(100);
                schemes_.reset();
                main_->SetInfoSinks(nullptr, nullptr);
                main_->DestroyWindow();
            }
        }
        schemes_.reset();
        alarmWindows_.reset();
        main_.reset();
        LogOut([this] { CConfigHandler::GetInstance()->ResetAlarmSchemeFetch(schemeId_); });
        COvelaPlayer::cleanUp();
        qel::ui::Hosts::Set(std::shared_ptr<qel::ui::ISoundPlayer>());
        qel::ui::Hosts::Set(std::shared_ptr<qel::ui::IFileDialogHost>());
        platform_.Stop();
    }

    void StartPlatform()
    {
        ASSERT_EQ(StartSimPlatform({.devices = 2, .channels = 2, .fps = 10, .options = {"--alarm-outputs", "1"}}), "");
    }

    // The login as the login window runs it, then the main window with the alarm windows, the
    // alarm processor, the scheme selection and the alarm schemes of the bottom tool bar.
    void LogInAndOpenTheMainWindow()
    {
        CClientConfig* config = CClientConfig::GetInstance();
        config->TimeOuts()[TO_Get_Alarm_Cfg] = kWait;
        config->TimeOuts()[TO_Save_UserFile_Xml] = kWait;
        ASSERT_EQ(LogInToPlatform(), "");
        main_ = std::make_unique<CQelClientDlg>(ProgramContext());
        alarmWindows_ = std::make_unique<CAlarmWndWiring>(*main_, nullptr);
        alarmWindows_->Start();
        WireAlarmSchedule(TvWallLinks::kChosen);
        // Counted on their way in, so the test knows an alarm is queued before it saves.
        WireAlarmProcessor([this](const LOGIC_COMMAND&) { alarmsQueued_.fetch_add(1); });
        ASSERT_TRUE(main_->Create(IDD_QELCLIENT_DIALOG));
        main_->ShowWindow(SW_SHOW);
        schemes_ = std::make_unique<CAlarmCfgWiring>(*main_, nullptr);
        schemes_->Start();
    }

    // The bottom tool bar's alarm-scheme button (the bar of the main window when it has one).
    void PressAlarmSchemesButton()
    {
        if (auto* bar = dynamic_cast<CBottomToolDlg*>(main_->BottomTool()); bar != nullptr)
            bar->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BOTTOM_ALARM, BN_CLICKED), 0);
        else
            ClientBarHost().OpenFeatureWindow(IDC_BOTTOM_ALARM);
        qel::ui::ProcessPendingMessages(20);
    }

    static void Click(CWnd& dialog, UINT id)
    {
        auto* button = dynamic_cast<CButton*>(dialog.GetDlgItem(static_cast<int>(id)));
        ASSERT_NE(button, nullptr) << id;
        if ((button->GetStyle() & BS_TYPEMASK) == BS_AUTOCHECKBOX)
            button->SetCheck(button->GetCheck() == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
        qel::ui::ProcessPendingMessages(5);
    }
    static void Type(CWnd& dialog, UINT id, const std::string& text)
    {
        CWnd* edit = dialog.GetDlgItem(static_cast<int>(id));
        ASSERT_NE(edit, nullptr) << id;
        edit->SetWindowText(text);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), 0);
    }
    static void Choose(CWnd& dialog, CComboBox& box, int index)
    {
        box.SetCurSel(index);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(box.GetDlgCtrlID(), CBN_SELCHANGE), 0);
    }
    // A mouse click on the item's check box, as the operator ticks it.
    static void ClickCheckBox(CTreeCtrl& tree, HTREEITEM item)
    {
        tree.EnsureVisible(item);
        qel::ui::ProcessPendingMessages(20);
        RECT rect{};
        ASSERT_TRUE(tree.GetItemRect(item, &rect, FALSE));
        const int y = (rect.top + rect.bottom) / 2;
        for (int x = rect.left; x < rect.right; ++x) {
            UINT flags = 0;
            if (tree.HitTest(POINT{x, y}, &flags) == item && (flags & TVHT_ONITEMSTATEICON)) {
                auto* area = qobject_cast<QAbstractScrollArea*>(tree.GetWidget());
                ASSERT_NE(area, nullptr);
                QTest::mouseClick(area->viewport(), Qt::LeftButton, {}, area->viewport()->mapFrom(area, QPoint(x, y)));
                qel::ui::ProcessPendingMessages(5);
                return;
            }
        }
        FAIL() << "no check box on the item";
    }

    // The linkage dialog run as the operator runs it: the target picked in the left tree, ">>", OK.
    static int LinkThrough(CAlarmLinkDlgBase& dialog, const std::string& targetId)
    {
        EXPECT_TRUE(dialog.Create(nullptr));
        dialog.ShowWindow(SW_SHOW);
        qel::ui::ProcessPendingMessages(20);
        HTREEITEM target = FindNode(dialog.SourceTree(), dialog.SourceTree().GetRootItem(), targetId);
        EXPECT_NE(target, nullptr) << targetId;
        // An output is switched by the alarm itself ("Auto").
        if (auto* control = dynamic_cast<CComboBox*>(dialog.GetDlgItem(IDC_LINK_ACTION_CONTROL)); control != nullptr)
            Choose(dialog, *control, 1);
        if (target != nullptr) {
            dialog.SourceTree().SelectItem(target);
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_LINK_ADD, BN_CLICKED), 0);
        }
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_LINK_OK, BN_CLICKED), 0);
        const int result = dialog.LastResult();
        dialog.DestroyWindow();
        return result;
    }

    // Types the motion alarm of dev1_1's first channel on its DMS until the DMS pushes it to the
    // client (the DMS prints a registration before it keeps it), then waits for it to be queued.
    void TypeMotionAlarm()
    {
        const int queued = alarmsQueued_.load();
        ASSERT_EQ(TypeUntilPushed("alarm dev1_1 3 0", {"sim-dms dms1: pushed", "to 1 client(s)"}), "");
        ASSERT_TRUE(PumpUntil([&] { return alarmsQueued_.load() > queued; }));
    }

    // The alarm video window shows the camera live in its first window.
    bool Playing(const std::string& camera)
    {
        CAlarmVideoDlg* window = alarmWindows_->Window();
        if (window == nullptr)
            return false;
        auto surface = window->ControlWindow()->VideoWindow(0)->Surface();
        return window->Record(0).busy == 1 && window->Record(0).cameraId == camera && surface &&
               surface->publishedCount() > 5 && window->ControlWindow()->VideoWindow(0)->PicturesShown() > 2;
    }

    qel::bars::testing::ProgramFolder folder_;
    std::shared_ptr<qel::ui::ScriptedFileDialogHost> files_ = std::make_shared<qel::ui::ScriptedFileDialogHost>();
    std::unique_ptr<CAlarmWndWiring> alarmWindows_;
    std::unique_ptr<CAlarmCfgWiring> schemes_;
    std::shared_ptr<qel::ui::ScriptedSoundPlayer> sound_;
    std::atomic<int> alarmsQueued_{0};
    uint32_t schemeId_ = 0;
};

TEST_F(AlarmSchemeEndToEndTest, ASchemeMadeInTheDialogsArmsAndLinksTheAlarmsOfItsPeriod)
{
    StartPlatform();
    LogInAndOpenTheMainWindow();
    ASSERT_NE(main_, nullptr);
    const std::string channel = "ch1_1_1";  // dev1_1's first channel
    const std::string linkedCamera = "ch1_2_1";
    const std::string output = "dev1_1O0";

    // The bottom tool bar opens the scheme dialog; New opens the configuration dialog.
    PressAlarmSchemesButton();
    CAlarmSchemeDlg* schemes = schemes_->Dialog();
    ASSERT_NE(schemes, nullptr);
    ASSERT_TRUE(schemes->IsWindowVisible());
    EXPECT_EQ(schemes->Tree().GetCount(), 0u);
    Click(*schemes, IDC_SCHEME_NEW);
    CAlarmConfigDlg& config = schemes->ConfigDialog();
    ASSERT_TRUE(config.IsWindowVisible());

    // The global page: a name, the motion sound switched on (its default file filled in).
    CAlarmGlobalPage& global = config.GlobalPage();
    global.GetDlgItem(IDC_GLOBAL_NAME)->SetWindowText("Gate");
    Click(global, GlobalSoundRows()[0].sound);
    EXPECT_EQ(global.GetDlgItem(static_cast<int>(GlobalSoundRows()[0].file))->GetWindowText(),
              folder_.Root() + "sound/motion.wav");

    // The linkage page: the channel's motion gets a camera and an output.
    config.SelectTab(2);
    CAlarmLinkPage& linkage = config.LinkPage();
    HTREEITEM source = FindNode(linkage.Tree(), linkage.Tree().GetRootItem(), channel);
    ASSERT_NE(source, nullptr);
    linkage.Tree().SelectItem(source);
    qel::ui::ProcessPendingMessages(5);
    ASSERT_EQ(linkage.AlarmType(), 3);
    linkage.runDialog = [&](CAlarmLinkDlgBase& dialog) {
        return LinkThrough(dialog, dynamic_cast<CAlarmLinkVideoDlg*>(&dialog) != nullptr ? linkedCamera : output);
    };
    Click(linkage, IDC_LINKPAGE_VIDEO_MODIFY);
    Click(linkage, IDC_LINKPAGE_ACTION_MODIFY);
    linkage.runDialog = nullptr;
    EXPECT_EQ(linkage.VideoList().GetItemCount(), 1);
    EXPECT_EQ(linkage.ActionList().GetItemCount(), 1);
    EXPECT_EQ(linkage.Tree().GetItemColor(source), static_cast<int>(CAlarmLinkPage::kMagenta));

    // OK uploads the three parts; the list is saved as the dialog closes.
    const size_t before = PlatformLines().size();
    Click(config, IDOK);
    EXPECT_FALSE(config.IsWindowVisible());
    schemeId_ = config.SchemeId();
    ASSERT_NE(schemeId_, 0u);
    const std::string id = std::to_string(schemeId_);
    for (const std::string& file : {id + "-global.xml", id + "-enable.xml", id + "-link.xml"})
        EXPECT_TRUE(PumpUntil([&] { return CountLines({"saved", file}, before) > 0; })) << file << LastLines();
    EXPECT_TRUE(PumpUntil([&] { return CountLines({"saved", "alarmScheme.xml"}, before) > 0; })) << LastLines();
    EXPECT_EQ(schemes->Tree().GetCount(), 1u);
    EXPECT_EQ(ProgramState().alarmSchemeInForce.Id(), 0);

    // A period holding the time puts it in force (Apply keeps the dialog open).
    const PeriodControlIds first = PeriodControls(0);
    Type(*schemes, first.beginHour, "00");
    Type(*schemes, first.beginMinute, "00");
    Type(*schemes, first.endHour, "23");
    Type(*schemes, first.endMinute, "59");
    Choose(*schemes, schemes->PeriodBox(0), 1);
    Click(*schemes, IDC_SCHEME_APPLY);
    ASSERT_TRUE(PumpUntil([&] { return ProgramState().alarmSchemeInForce.Id() == static_cast<int>(schemeId_); }));

    // The grant gives the logic module the device's DMS, which then pushes its alarms.
    AskForGrants();
    ASSERT_TRUE(PumpUntil([&] { return CountLines({"sim-dms dms1: recv cuConnectToDMS"}) > 0; })) << LastLines();

    // The channel is not armed: its alarm is kept, nothing is shown.
    ASSERT_NO_FATAL_FAILURE(TypeMotionAlarm());
    CAlarmVideoDlg* window = alarmWindows_->Window();
    ASSERT_NE(window, nullptr);
    EXPECT_NE(window->Record(0).busy, 1);

    // Modify, arm the device in the arming page's tree and OK: the kept alarm comes forward with
    // its linked camera and output.
    schemes->Tree().SelectItem(schemes->Tree().GetRootItem());
    const size_t armed = PlatformLines().size();
    Click(*schemes, IDC_SCHEME_MODIFY);
    ASSERT_TRUE(config.IsWindowVisible());
    config.SelectTab(1);
    CAlarmEnablePage& arming = config.EnablePage();
    HTREEITEM device = FindNode(arming.Tree(), arming.Tree().GetRootItem(), "dev1_1");
    ASSERT_NE(device, nullptr);
    ASSERT_NO_FATAL_FAILURE(ClickCheckBox(arming.Tree(), device));
    EXPECT_EQ(arming.ArmedDeviceCount(), 1);
    Click(config, IDOK);
    EXPECT_FALSE(config.IsWindowVisible());
    EXPECT_TRUE(PumpUntil([&] { return Playing(linkedCamera); })) << LastLines();
    EXPECT_TRUE(window->IsWindowVisible());
    EXPECT_TRUE(PumpUntil([&] { return CountLines({"sim-dms dms1: alarm output dev1_1$0 on"}, armed) == 1; }))
        << LastLines();

    // A new alarm of the channel opens the linked camera again.
    window->ResetAll();
    ASSERT_TRUE(PumpUntil([&] { return window->Record(0).busy != 1; }));
    ASSERT_NO_FATAL_FAILURE(TypeMotionAlarm());
    EXPECT_TRUE(PumpUntil([&] { return Playing(linkedCamera); })) << LastLines();

    // What the CMS keeps is what was made: the kept copies dropped and fetched again.
    store_->RemoveSchemeDocuments(static_cast<int32_t>(schemeId_));
    CConfigHandler* handler = CConfigHandler::GetInstance();
    handler->ResetAlarmSchemeFetch(schemeId_);
    ASSERT_EQ(handler->FetchAlarmScheme(schemeId_, 2, true, false), 1);
    ASSERT_EQ(handler->FetchAlarmScheme(schemeId_, 3, true, false), 1);
    XMLAlarmEnableParser* enable = store_->GetSchemeAlarmEnable(static_cast<int32_t>(schemeId_));
    ASSERT_NE(enable, nullptr);
    AlarmEnableDevice* record = enable->FindDevice("dev1_1");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->channels[0].motion, 1);
    XMLAlarmLinkParser* link = store_->GetSchemeAlarmLink(static_cast<int32_t>(schemeId_));
    ASSERT_NE(link, nullptr);
    AlarmLinkDevice* linked = link->FindDevice(channel.c_str());
    ASSERT_NE(linked, nullptr);
    ASSERT_NE(linked->FindType(3), nullptr);
    EXPECT_TRUE(linked->FindType(3)->HasPolicy(linkedCamera.c_str()));
    EXPECT_TRUE(linked->FindType(3)->HasAction(output.c_str()));
}

}  // namespace
}  // namespace qel::client::testing
