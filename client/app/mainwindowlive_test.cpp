// The main window with live video against the simulated platform (a child process on 127.0.0.1):
// the logic module reports through the client's own callback, the main window hands live answers
// and notifications to the live-video handler of its grid, and grids of 1, 4, 16 and 36 windows
// play in it.
#include <gtest/gtest.h>

#include <QDir>

#include "client/app/endtoendfixture.h"
#include "client/app/programcontext.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/video/monitorhandler.h"
#include "client/video/videodisplaydlg.h"
#include "platform/videownd/videocellwnd.h"
#include "platform/videownd/videowndctrl.h"
#include "player/ovelaplayer.h"

namespace qel::client::testing {
namespace {

// The main window with live video: the logic module reports through the client's own callback,
// the main window hands live answers and notifications to the live-video handler, and grids of 1,
// 4, 16 and 36 windows play in it (build/screenshots/main-window-live-N.png).
constexpr int32_t kMainWaitMs = 240000;

class MainWindowLive : public ::testing::Test, protected EndToEndClient {
protected:
    void SetUp() override { COvelaPlayer::startUp(); }
    void TearDown() override
    {
        if (main_ && main_->GetSafeHwnd() != 0)
            main_->DestroyWindow();
        main_.reset();
        // The logic module's players go with the configuration, before the player library ends.
        LogOut();
        COvelaPlayer::cleanUp();
        platform_.Stop();
    }
};

TEST_F(MainWindowLive, GridsOfOneFourSixteenAndThirtySixWindowsPlayInTheMainWindow)
{
    ASSERT_EQ(StartSimPlatform({.devices = 9, .channels = 4, .fps = 5}), "");
    // The login runs step by step as the login window runs it; every record also takes the
    // client's own way to the main window.
    ASSERT_EQ(LogInToPlatform(), "");
    std::vector<std::string> cameras;
    store_->ForEachDevice([&](const DEVICE_INFO& device) {
        for (int32_t i = 0; i < device.channelCount && i < kDeviceTableSlots; ++i) {
            if (device.channelIds[i][0] != '\0') {
                cameras.push_back(device.channelIds[i]);
            }
        }
    });
    ASSERT_GE(cameras.size(), 36u);

    main_ = std::make_unique<CQelClientDlg>(ProgramContext());
    CQelClientDlg& main = *main_;
    ASSERT_TRUE(main.Create(IDD_QELCLIENT_DIALOG));
    main.ShowWindow(SW_SHOW);
    auto* grid = dynamic_cast<CVideoDisplayDlg*>(main.VideoDisplay());
    ASSERT_NE(grid, nullptr);
    CMonitorHandler* handler = grid->Handler();
    EXPECT_EQ(handler, CMonitorHandler::GetInstance());
    // The program's context, as the program's start gives the handler: its requests go out through
    // the program's commands.
    handler->SetContext(&ProgramContext());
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
        const bool all = PumpUntil(
            [&] {
                for (int w = 0; w < layout; ++w) {
                    if (!playing(w))
                        return false;
                }
                return true;
            },
            kMainWaitMs);
        EXPECT_TRUE(all) << layout;
        EXPECT_EQ(grid->CheckedLayoutItem(), CVideoDisplayDlg::LayoutItemFor(layout));
        qel::ui::ProcessPendingMessages(100);
        QDir().mkpath(QEL_SCREENSHOT_DIR);
        EXPECT_TRUE(qel::ui::SaveWindowImage(
            &main, std::string(QEL_SCREENSHOT_DIR) + "/main-window-live-" + std::to_string(layout) + ".png"));
    }
    handler->CloseAllVideo();
    qel::ui::ProcessPendingMessages(100);
}

}  // namespace
}  // namespace qel::client::testing
