// The TV-wall alarm links end to end, offscreen: the simulated platform (a child process on
// 127.0.0.1) with a decoder, its generated wall "Wall 1" and the demo alarm scheme; the
// configuration's logic module logged in to it; the main window with the alarm processor, the
// schedule publishing the mission in force as the program does, and its TV-wall expiry timer; the
// alarm-link page and editor with the program's services. A mission made in the editor (motion on
// one camera linked to another on window 1-1 of the wall) with a period holding the current time is
// uploaded and comes back at the next login; a motion alarm typed on the DMS makes the simulated
// decoder split the screen's output, take the "Temp" task with the linked camera and, after the
// stay, give the window back.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/app/endtoendfixture.h"
#include "client/app/matrixalarmlinkwiring.h"
#include "client/app/programcontext.h"
#include "client/config/confighandler.h"
#include "client/mainwnd/alarmschedule.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/monitor/monitortestsupport.h"
#include "client/ptz/ptzhelper.h"
#include "client/shell/clientstate.h"
#include "client/shell/logicmodules.h"
#include "client/tvwall/matrixalarmlinktaskpage.h"
#include "client/tvwall/matrixalarmlinktasksetdlg.h"
#include "client/tvwall/videowndmanagedlg.h"
#include "logic/login/logicdriver.h"
#include "model/documents/xmlalarmlinktvwallparser.h"
#include "platform/videownd/videowndctrl.h"
#include "player/ovelaplayer.h"

namespace qel::client::testing {
namespace {

class AlarmLinkLiveTest : public ::testing::Test, protected EndToEndClient {
protected:
    void SetUp() override
    {
        COvelaPlayer::startUp();
        CConfigHandler::GetInstance()->ResetAlarmSchemeFetch(1);
        ptzBefore_ = CPtzHelper::GetInstance()->Services();
    }

    void TearDown() override
    {
        StopAlarmProcessor();
        wiring_.reset();
        page_.reset();
        if (main_ && main_->GetSafeHwnd() != 0) {
            main_->Hooks().selectAlarmSchemeByTime = nullptr;
            qel::ui::ProcessPendingMessages(100);
            main_->DestroyWindow();
        }
        main_.reset();
        CPtzHelper::GetInstance()->SetServices(ptzBefore_);
        LogOut();
        COvelaPlayer::cleanUp();
        platform_.Stop();
    }

    void StartPlatform()
    {
        const std::vector<std::string> options{"--ptz-domes", "1", "--decoders", "1", "--docs-dir", QEL_DEMO_DOCS};
        ASSERT_EQ(StartSimPlatform({.devices = 2, .channels = 2, .fps = 10, .options = options}), "");
    }

    LoginSettings Settings() const
    {
        LoginSettings settings = AdminLogin();
        settings.stepTimeoutMs = 10000;
        return settings;
    }

    // The login as the login window runs it (the TV-wall documents read into the client state),
    // then the main window with the alarm processor and the schedule as the program has them.
    void LogInAndOpenTheMainWindow()
    {
        LoginDocuments documents;
        documents.tvWallAlarmLinksTarget = &ProgramState().tvWalls.GetTvWallAlarmLinks();
        documents.tvWallSchemeTarget = &ProgramState().tvWalls.GetTvWallScheme();
        LogInOptions login;
        login.stepTimeoutMs = Settings().stepTimeoutMs;
        login.documents = &documents;
        login.markOnline = false;
        ASSERT_EQ(LogInToPlatform(login), "");
        for (auto& [group, organization] : documents.tvWallOrganizations)
            ProgramState().tvWalls.SetTvWallOrganization(static_cast<int>(group), std::move(organization));
        ProgramState().tvWalls.RebuildTvWalls();
        MarkOnline();
        store_->SetDecoderStatus("dec1_1", 1);
        PtzServices ptz;
        ptz.store = [] { return ProgramState().logicModules.GetCurrentLogicMdl()->GetDataCenter(); };
        CPtzHelper::GetInstance()->SetServices(ptz);

        main_ = std::make_unique<CQelClientDlg>(ProgramContext());
        WireAlarmSchedule(TvWallLinks::kPublished);
        WireAlarmProcessor();
        ASSERT_TRUE(main_->Create(IDD_QELCLIENT_DIALOG));
        main_->ShowWindow(SW_SHOW);

        page_ = std::make_unique<CMatrixAlarmLinkTaskPage>(AppMatrixAlarmLinkServices());
        ASSERT_TRUE(page_->Create(IDD_MATRIX_ALARMLINK_PAGE, nullptr));
        page_->SetSheetVisibility([](bool) {});
        wiring_ = std::make_unique<CMatrixAlarmLinkWiring>(*main_);
        wiring_->Attach(page_.get());
        page_->LoadMissions();
    }

    // The picker's channel node of an id.
    IOrganizationView::Node ChannelNode(const IOrganizationView& view, IOrganizationView::Node node,
                                        const std::string& id)
    {
        if (node == nullptr)
            return nullptr;
        if (view.Type(node) == IOrganizationView::kChannel && view.Id(node) == id)
            return node;
        std::vector<IOrganizationView::Node> children = view.ChildDepartments(node);
        for (IOrganizationView::Node device : view.ChildDevices(node))
            children.push_back(device);
        if (view.Type(node) == IOrganizationView::kDevice)
            children = view.Channels(node);
        for (IOrganizationView::Node child : children)
            if (IOrganizationView::Node found = ChannelNode(view, child, id))
                return found;
        return nullptr;
    }

    std::unique_ptr<CMatrixAlarmLinkTaskPage> page_;
    std::unique_ptr<CMatrixAlarmLinkWiring> wiring_;
    PtzServices ptzBefore_;
    qel::monitor::testing::Boxes boxes_;
};

TEST_F(AlarmLinkLiveTest, AMotionAlarmPutsTheLinkedCameraOnTheDecoderWindowAndGivesItBackAfterItsStay)
{
    StartPlatform();
    LogInAndOpenTheMainWindow();
    ASSERT_NE(page_, nullptr);
    // The demo scheme comes into force as the schedule's tick finds its parts fetched.
    ASSERT_TRUE(PumpUntil([&] {
        main_->Hooks().selectAlarmSchemeByTime();
        return ProgramState().alarmSchemeInForce.Id() == 1;
    }));
    // The file-server list the opened main window asked for went to the module's program folder.
    EXPECT_TRUE(PumpUntil([&] { return std::filesystem::exists(cmsFolder_.Path() + "filesvr.xml"); }));

    // A new mission on the wall: motion on ch1_1_1 (a PTZ dome) linked to ch1_2_2.
    page_->OnNewMission();
    CMatrixAlarmLinkTaskSetDlg& editor = *page_->Editor();
    ASSERT_TRUE(editor.IsWindowVisible());
    ASSERT_GE(editor.Grid().ScreenCount(), 1);
    const IOrganizationView* view = editor.Picker().View();
    ASSERT_NE(view, nullptr);
    IOrganizationView::Node fixedCamera = ChannelNode(*view, view->Root(), "ch1_1_2");
    IOrganizationView::Node dome = ChannelNode(*view, view->Root(), "ch1_1_1");
    IOrganizationView::Node linked = ChannelNode(*view, view->Root(), "ch1_2_2");
    ASSERT_NE(fixedCamera, nullptr);
    ASSERT_NE(dome, nullptr);
    ASSERT_NE(linked, nullptr);
    // The preset edit follows the PTZ helper: off for a fixed camera, on for the dome.
    editor.OnAlarmSourceChosen(fixedCamera);
    EXPECT_FALSE(editor.PresetEdit().IsWindowEnabled());
    editor.OnAlarmSourceChosen(dome);
    EXPECT_TRUE(editor.PresetEdit().IsWindowEnabled());
    editor.OnVideoSourceChosen(linked);
    editor.OnAddToTree();
    HTREEITEM cameraItem = nullptr;
    for (HTREEITEM root = editor.MappedTree().GetRootItem(); root != nullptr && cameraItem == nullptr;
         root = editor.MappedTree().GetNextSiblingItem(root))
        if (HTREEITEM source = editor.MappedTree().GetChildItem(root))
            cameraItem = editor.MappedTree().GetChildItem(source);
    ASSERT_NE(cameraItem, nullptr);

    // Screen 1 cut into four, then the camera dropped on its first window as the main window drops.
    editor.Grid().OnSplitCommand(ID_TVWALL_SPLIT_4);
    RECT r{};
    ASSERT_NE(editor.Grid().ScreenControl(0), nullptr);
    editor.Grid().ScreenControl(0)->GetWindowRect(&r);
    const POINT inFirst{r.left + (r.right - r.left) / 4, r.top + (r.bottom - r.top) / 4};
    const std::string key = main_->Hooks().tvWallHitTest(true, inFirst);
    ASSERT_EQ(key, "1-1");
    main_->Hooks().tvWallDrop(true, reinterpret_cast<WPARAM>(cameraItem), key);
    ASSERT_EQ(editor.LinkList().GetItemCount(), 1);
    editor.EditStay(0, "10");
    editor.NameEdit().SetWindowText("Motion to the wall");
    editor.OnSave();
    EXPECT_FALSE(editor.IsWindowVisible());
    AlarmLinkCfg* mission =
        matrixalarmlink::FindMissionByName(ProgramState().tvWalls.GetTvWallAlarmLinks(), "Motion to the wall");
    ASSERT_NE(mission, nullptr);
    const int32_t missionId = mission->id;

    // The demo's all-day period gives way to one of the new mission holding the current time.
    ASSERT_GE(page_->PeriodList().GetItemCount(), 1);
    boxes_.answers = {IDYES};
    page_->PeriodList().SetItemSelected(0, TRUE);
    page_->OnDeletePeriod();
    const int now = LocalMinutesOfDay(std::time(nullptr));
    const int begin = now >= 60 ? now - 60 : 0;
    const int end = now + 60 <= 23 * 60 + 59 ? now + 60 : 23 * 60 + 59;
    page_->MissionCombo().SetCurSel(page_->MissionCombo().FindStringExact(-1, "Motion to the wall"));
    CMatrixAlarmLinkTaskPage::SetPickerTime(page_->StartPicker(), begin / 60, begin % 60);
    CMatrixAlarmLinkTaskPage::SetPickerTime(page_->EndPicker(), end / 60, end % 60);
    page_->OnAddPeriod();
    const size_t beforeApply = PlatformLines().size();
    page_->OnApplyPeriods();
    EXPECT_EQ(boxes_.Texts().size(), 1u);  // the deletion's question only
    EXPECT_EQ(ProgramState().tvWalls.DecoderWindowUses().CurrentMission().id, missionId);
    ASSERT_TRUE(PumpUntil([&] { return CountLines({"sim-cms: saved MatrixAlarmLink.xml"}, beforeApply) > 0; }))
        << LastLines();

    // The device's grant gives the logic module its DMS, which then pushes the device's alarms.
    AskForGrants();
    ASSERT_TRUE(PumpUntil([&] {
        DMS_ROUTE route{};
        return store_->GetDmsRoute("dev1_1", &route) == 0;
    }));
    ASSERT_TRUE(PumpUntil([&] { return CountLines({"sim-dms dms1: recv cuConnectToDMS"}) > 0; })) << LastLines();
    const size_t from = PlatformLines().size();
    ASSERT_EQ(TypeUntilPushed("alarm dev1_1 3 0", {"sim-dms dms1: pushed", "to 1 client(s)"}), "");

    // The output of screen 1 is split as the mission has it, the "Temp" task puts the camera on
    // its first window, and after the stay the main window's timer gives the window back.
    EXPECT_TRUE(PumpUntil([&] { return CountLines({"sim-decoder: dec1_1 out 0 split 4"}, from) == 1; })) << LastLines();
    EXPECT_TRUE(PumpUntil([&] {
        return CountLines({"recv cuControlMatrix", "decoder=dec1_1", "task Temp window 1 subtv 1 camera ch1_2_2"},
                          from) >= 1;
    })) << LastLines();
    EXPECT_TRUE(PumpUntil([&] {
        return CountLines({"sim-decoder: dec1_1 out 0 window 1 cameras ch1_2_2"}, from) >= 1;
    })) << LastLines();
    EXPECT_TRUE(PumpUntil([&] { return CountLines({"sim-decoder: dec1_1 out 0 window 1 cameras -"}, from) == 1; }))
        << LastLines();
    EXPECT_TRUE(ProgramState().tvWalls.DecoderWindowUses().All().empty());

    // The next login reads the mission and its period from the CMS.
    CLogicMdl second(1);
    LogicDriver driver(&second);
    second.Start();
    LoginDocuments documents;
    const LoginOutcome outcome = RunLoginSequence(driver, Settings(), &documents);
    second.Stop();
    ASSERT_TRUE(outcome.Succeeded()) << LoginFailureText(outcome);
    AlarmLinkCfg* read = documents.tvWallAlarmLinks.FindCfg(missionId);
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(read->name, "Motion to the wall");
    AlarmLinkCfgWindow* window = read->GetFirstWindowLink(0, 0);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->stay, 10);
    EXPECT_STREQ(window->GetOwner()->cameraId, "ch1_2_2");
    AlarmLinkWindowExtern* screen = read->FindWindowExtern(0);
    ASSERT_NE(screen, nullptr);
    EXPECT_STREQ(screen->decodeId, "dec1_1");
    EXPECT_EQ(screen->tvIdx, 0);
    EXPECT_EQ(screen->splitNum, 4);
    LinkPeriod* period = documents.tvWallAlarmLinks.periods.GetFirstPeriod();
    ASSERT_NE(period, nullptr);
    EXPECT_EQ(period->alarmschemeId, missionId);
    EXPECT_EQ(documents.tvWallAlarmLinks.periods.GetNextPeriod(), nullptr);
}

}  // namespace
}  // namespace qel::client::testing
