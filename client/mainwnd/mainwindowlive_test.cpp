// The main window with live video against the simulated platform (a child process on 127.0.0.1):
// the logic module reports through the client's own callback, the main window hands live answers
// and notifications to the live-video handler of its grid, and grids of 1, 4, 16 and 36 windows
// play in it.
#include <gtest/gtest.h>

#include <QDir>

#include "client/mainwnd/logiccallback.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/shell/clientconfig.h"
#include "client/video/livegridfixture.h"
#include "client/video/monitorhandler.h"
#include "client/video/videodisplaydlg.h"
#include "logic/core/logicmdl.h"
#include "logic/login/loginsequence.h"
#include "model/datastore/datacenter.h"
#include "platform/videownd/videocellwnd.h"
#include "platform/videownd/videowndctrl.h"
#include "player/ovelaplayer.h"
#include "tools/tests/childprocess.h"

namespace {

using qel::client::testing::FreePort;
using qel::client::testing::kPassword;

// The main window with live video: the logic module reports through the client's own callback,
// the main window hands live answers and notifications to the live-video handler, and grids of 1,
// 4, 16 and 36 windows play in it (build/screenshots/main-window-live-N.png).
constexpr int32_t kMainWaitMs = 240000;

TEST(MainWindowLive, GridsOfOneFourSixteenAndThirtySixWindowsPlayInTheMainWindow)
{
    ChildProcess platform;
    ASSERT_TRUE(
        platform.Start(QEL_SIMPLATFORM_PATH,
                       {"--groups", "1", "--departments", "1", "--devices", "9", "--channels", "4", "--video", "qcif",
                        "--clip-seconds", "1", "--fps", "5", "--device-port-base", std::to_string(FreePort() - 1)},
                       {std::string("QEL_SIM_PASSWORD=") + kPassword}));
    std::string line;
    ASSERT_TRUE(platform.WaitForText("CMS listening on 127.0.0.1:", kMainWaitMs, &line));
    const int32_t port = std::stoi(line.substr(line.find("127.0.0.1:") + 10));
    ASSERT_TRUE(platform.WaitForText("media server on", kMainWaitMs));

    COvelaPlayer::startUp();
    CClientConfig* config = CClientConfig::GetInstance();
    CLogicMdl* logic = config->AddLogicModule(0);
    ASSERT_NE(logic, nullptr);
    CDataCenter* store = logic->GetDataCenter();
    {
        // The login runs step by step as the login window runs it; every record also takes the
        // client's own way to the main window.
        LogicDriver driver(logic, [](const LOGIC_MESSAGE& msg) {
            LOGIC_MESSAGE copy = msg;
            LogicResultCallback(0, &copy, 0);
        });
        logic->Start();
        LoginSettings settings;
        settings.host = "127.0.0.1";
        settings.port = port;
        settings.user = "admin";
        settings.password = kPassword;
        LoginDocuments documents;
        const LoginOutcome outcome = RunLoginSequence(driver, settings, &documents);
        ASSERT_TRUE(outcome.Succeeded()) << LoginFailureText(outcome);
        store->RebuildOrganizationIndex();
        store->SetCmsOnline(1);
        std::vector<std::string> cameras;
        store->ForEachDevice([&](const DEVICE_INFO& device) {
            store->SetDeviceStatus(device.deviceId, 1);
            for (int32_t i = 0; i < device.channelCount && i < kDeviceTableSlots; ++i) {
                if (device.channelIds[i][0] != '\0') {
                    cameras.push_back(device.channelIds[i]);
                }
            }
        });
        ASSERT_GE(cameras.size(), 36u);

        CQelClientDlg main;
        ASSERT_TRUE(main.Create(IDD_QELCLIENT_DIALOG));
        main.ShowWindow(SW_SHOW);
        auto* grid = dynamic_cast<CVideoDisplayDlg*>(main.VideoDisplay());
        ASSERT_NE(grid, nullptr);
        CMonitorHandler* handler = grid->Handler();
        EXPECT_EQ(handler, CMonitorHandler::GetInstance());
        auto playing = [&](int window) {
            const WND_VIDEO_INFO* r = handler->Record(window);
            return r->busy == 1 && !grid->ControlWindow()->ShowsBackground(window) &&
                   grid->ControlWindow()->VideoWindow(window)->Surface()->publishedCount() > 2;
        };
        for (int layout : {1, 4, 16, 36}) {
            handler->CloseAllVideo();
            grid->OnSetLayout(layout, 0);
            grid->Control().SelectWindow(0);
            for (int w = 0; w < layout; ++w) {
                ASSERT_EQ(handler->OpenCamera(cameras[static_cast<size_t>(w)], 0, "camera", w, 1), 1);
            }
            const int64_t until = NowMs() + kMainWaitMs;
            bool all = false;
            while (!all && NowMs() < until) {
                qel::ui::ProcessPendingMessages(20);
                all = true;
                for (int w = 0; w < layout && all; ++w) {
                    all = playing(w);
                }
            }
            EXPECT_TRUE(all) << layout;
            EXPECT_EQ(grid->CheckedLayoutItem(), CVideoDisplayDlg::LayoutItemFor(layout));
            qel::ui::ProcessPendingMessages(100);
            QDir().mkpath(QEL_SCREENSHOT_DIR);
            EXPECT_TRUE(qel::ui::SaveWindowImage(
                &main, std::string(QEL_SCREENSHOT_DIR) + "/main-window-live-" + std::to_string(layout) + ".png"));
        }
        handler->CloseAllVideo();
        qel::ui::ProcessPendingMessages(100);
        main.DestroyWindow();
        store->SetCmsOnline(0);
    }
    logic->Stop();
    // The logic module's players go with the configuration, before the player library ends.
    CClientConfig::ReleaseInstance();
    COvelaPlayer::cleanUp();
}

}  // namespace
