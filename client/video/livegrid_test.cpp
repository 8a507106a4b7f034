// The live grid end to end, offscreen: the simulated platform runs as a child process on
// 127.0.0.1, the logic module logs in to it, and cameras opened through the live-video handler
// are decoded by the player library into the grid's windows. The pictures are checked against the
// camera ids the test pattern burns in, a stream whose PLAY is refused is opened again every
// second, and the windows come back after the CMS drops the connection.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "client/shell/uidepfun.h"
#include "client/video/livegridfixture.h"
#include "client/video/monitorhandler.h"
#include "client/video/videodisplaydlg.h"
#include "logic/core/logicmdl.h"
#include "logic/core/records/liverecords.h"
#include "logic/login/loginsequence.h"
#include "model/datastore/datacenter.h"
#include "platform/videownd/videocellwnd.h"
#include "platform/videownd/videowndctrl.h"
#include "player/ovelaplayer.h"
#include "tools/simplatform/testpattern.h"
#include "tools/tests/childprocess.h"

namespace {

using qel::client::testing::kPassword;
using qel::client::testing::kWaitMs;

class LiveGridTest : public qel::client::testing::LiveGridFixture {
protected:
    // The window's open is held by the CMS, then the CMS drops the connection: the loss's answer to
    // the open and the news of the lost connection are both queued, and the one the test names is
    // handed on first (the program takes them in either order).
    void LoseTheConnectionWhileOpening(const std::string& camera, int window, bool answerFirst)
    {
        ASSERT_TRUE(Control("silent cuRequestVideo"));
        ASSERT_EQ(handler_.OpenCamera(camera, 0, "camera", window, 1), 1);
        EXPECT_EQ(grid_->ControlWindow()->WindowText(window), "Opening the video");
        ASSERT_TRUE(SeeLine({"recv cuRequestVideo"}));
        ASSERT_TRUE(Control("unsilent cuRequestVideo"));
        const int lost = client_->lost;
        ASSERT_TRUE(Control("close"));
        const std::function<bool(const LOGIC_MESSAGE&)> openLost = [camera](const LOGIC_MESSAGE& m) {
            const records::LiveState state = records::LiveState::Read(m);
            return m.id == LOT_Ui_LiveState && state.cameraId == camera && state.code == LR_CONNECTION_LOST;
        };
        const std::function<bool(const LOGIC_MESSAGE&)> connectionLost = [](const LOGIC_MESSAGE& m) {
            return m.id == LOT_Ui_ConnectionState && records::ConnectionState::Read(m).state == 0;
        };
        ASSERT_TRUE(WaitQueued({openLost, connectionLost}));
        client_->PutFirst(answerFirst ? openLost : connectionLost);
        ASSERT_TRUE(PumpUntil([&] { return client_->lost > lost; }));
    }
};

// The words a window says when its open was lost with the connection and is not opened again.
std::string LostInWindow(const std::string& camera)
{
    return "[" + camera + "]\nConnection to the server lost, please check the network!";
}

TEST_F(LiveGridTest, CamerasPlayInTheirWindowsCloseAndComeBackAfterTheCmsDropsUs)
{
    StartPlatform(2, 2);
    LogIn();
    ASSERT_GE(cameras_.size(), 3u);
    // Opened into the selected window (0); the selection moves on to window 1.
    grid_->Control().SelectWindow(0);
    ASSERT_EQ(handler_.OpenCamera(cameras_[0], 0, "camera 0", 0, 1), 1);
    EXPECT_EQ(grid_->Control().GetSelectedWindow(), 1);
    EXPECT_EQ(grid_->ControlWindow()->WindowText(0), "Opening the video");
    ASSERT_EQ(client_->Sent(LOT_Live_Open), 1);
    ASSERT_EQ(handler_.OpenCamera(cameras_[2], 0, "camera 2", 1, 1), 1);
    ASSERT_TRUE(PumpUntil([&] { return Playing(0) && Playing(1); }));
    EXPECT_EQ(grid_->ControlWindow()->WindowText(0), "");
    // Each window shows its own camera: its id burnt into the picture.
    EXPECT_LT(NameDistance(0, cameras_[0]), NameDistance(0, cameras_[2]));
    EXPECT_LT(NameDistance(1, cameras_[2]), NameDistance(1, cameras_[0]));
    EXPECT_EQ(SurfaceOf(2)->publishedCount(), 0u);
    Save("livegrid-open");

    // Closing window 1: its surface gets no more pictures.
    handler_.CloseVideo(1);
    EXPECT_EQ(records_.GetWindowInfo(1)->busy, 0);
    // The module answers the close once the player has let go of the window; the player draws
    // into its windows under the lock that letting go takes, so nothing reaches window 1 after it.
    ASSERT_TRUE(PumpUntil([&] { return client_->Answered(LOT_Live_CloseWindow) >= 1; }));
    const uint64_t closedAt = SurfaceOf(1)->publishedCount();
    const uint64_t openAt = SurfaceOf(0)->publishedCount();
    // Window 0 goes on meanwhile; window 1 gets nothing.
    ASSERT_TRUE(PumpUntil([&] { return SurfaceOf(0)->publishedCount() > openAt + 10; }));
    EXPECT_EQ(SurfaceOf(1)->publishedCount(), closedAt);

    // Window 1 again, then the CMS drops the connection while the media server refuses the next two
    // PLAYs: both windows come back after the relogin, each after at least one refused open
    // repeated on the window's one-second timer.
    ASSERT_EQ(handler_.OpenCamera(cameras_[1], 0, "camera 1", 1, 1), 1);
    ASSERT_TRUE(PumpUntil([&] { return Playing(1); }));
    ASSERT_TRUE(platform_.WriteLine("media-status PLAY 503 2"));
    ASSERT_TRUE(platform_.WaitForText("media fault set", kWaitMs));
    const int opensBefore = client_->Sent(LOT_Live_Open);
    ASSERT_TRUE(platform_.WriteLine("close"));
    ASSERT_TRUE(PumpUntil([&] { return client_->lost > 0; }));
    EXPECT_EQ(handler_.SavedWindows().items.size(), 4u);
    EXPECT_EQ(records_.GetWindowInfo(0)->busy, 0);
    ASSERT_TRUE(PumpUntil([&] { return client_->relogins > 0; }));
    EXPECT_EQ(records_.GetWindowInfo(0)->cameraId, cameras_[0]);
    EXPECT_EQ(records_.GetWindowInfo(1)->cameraId, cameras_[1]);
    const uint64_t before0 = SurfaceOf(0)->publishedCount();
    const uint64_t before1 = SurfaceOf(1)->publishedCount();
    ASSERT_TRUE(PumpUntil([&] {
        return records_.GetWindowInfo(0)->reopen == 0 && records_.GetWindowInfo(1)->reopen == 0 &&
               SurfaceOf(0)->publishedCount() > before0 + 5 && SurfaceOf(1)->publishedCount() > before1 + 5;
    }));
    EXPECT_GE(client_->Sent(LOT_Live_Open), opensBefore + 4);  // two re-opens and two repeats at least
    EXPECT_LT(NameDistance(1, cameras_[1]), NameDistance(1, cameras_[0]));
    Save("livegrid-restored");
}

// A double-click whose open is in flight when the CMS drops the connection: the window is opened
// again with the ones that were playing once the client has logged in again, whichever of the
// open's lost answer and the lost connection the client hears first.
TEST_F(LiveGridTest, AWindowOpeningWhenTheCmsDropsUsComesBackWithThePlayingOnesAfterTheRelogin)
{
    StartPlatform(2, 2);
    LogIn();
    ASSERT_GE(cameras_.size(), 4u);
    grid_->Control().SelectWindow(0);
    ASSERT_EQ(handler_.OpenCamera(cameras_[0], 0, "camera 0", 0, 1), 1);
    ASSERT_TRUE(PumpUntil([&] { return Playing(0); }));
    const struct {
        bool answerFirst;
        int window;
    } rounds[] = {{true, 1}, {false, 2}};
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.answerFirst ? "the open's lost answer first" : "the lost connection first");
        const std::string& camera = cameras_[static_cast<size_t>(round.window) + 1];
        const int relogins = client_->relogins;
        LoseTheConnectionWhileOpening(camera, round.window, round.answerFirst);
        EXPECT_EQ(records_.GetWindowInfo(round.window)->busy, 0);
        ASSERT_TRUE(PumpUntil([&] { return client_->relogins > relogins; }));
        EXPECT_EQ(records_.GetWindowInfo(round.window)->cameraId, camera);
        ASSERT_TRUE(PumpUntil([&] {
            for (int w = 0; w <= round.window; ++w)
                if (!Playing(w) || records_.GetWindowInfo(w)->reopen != 0)
                    return false;
            return true;
        })) << PlayState(0)
            << PlayState(round.window);
        EXPECT_LT(NameDistance(round.window, camera), NameDistance(round.window, cameras_[0]));
        EXPECT_EQ(grid_->ControlWindow()->WindowText(round.window), "");
    }
    Save("livegrid-opening-restored");
}

// With no live video played since the last reconnect the relogin opens no window again (the
// windows kept are those that played): a window whose open was in flight at the loss says so.
TEST_F(LiveGridTest, AWindowOpeningWhenTheCmsDropsUsBeforeAnyPlayedSaysTheConnectionWasLost)
{
    StartPlatform(2, 2);
    LogIn();
    ASSERT_GE(cameras_.size(), 3u);
    for (const bool answerFirst : {true, false}) {
        SCOPED_TRACE(answerFirst ? "the open's lost answer first" : "the lost connection first");
        const int window = answerFirst ? 0 : 1;
        const std::string& camera = cameras_[static_cast<size_t>(window)];
        const int relogins = client_->relogins;
        LoseTheConnectionWhileOpening(camera, window, answerFirst);
        EXPECT_EQ(records_.GetWindowInfo(window)->busy, 0);
        EXPECT_EQ(grid_->ControlWindow()->WindowText(window), LostInWindow(camera));
        EXPECT_TRUE(grid_->ControlWindow()->ShowsBackground(window));
        ASSERT_TRUE(PumpUntil([&] { return client_->relogins > relogins; }));
        EXPECT_EQ(records_.GetWindowInfo(window)->busy, 0);
        EXPECT_EQ(grid_->ControlWindow()->WindowText(window), LostInWindow(camera));
    }
    Save("livegrid-opening-lost");
}

TEST_F(LiveGridTest, GridsOfOneFourSixteenAndThirtySixLiveWindows)
{
    fps_ = 5;
    // Live only: the devices keep no recordings, so thirty-six cameras serve at once.
    platformOptions_ = {"--record-hours", "0"};
    StartPlatform(9, 4);
    LogIn();
    ASSERT_GE(cameras_.size(), 36u);
    for (int layout : {1, 4, 16, 36}) {
        handler_.CloseAllVideo();
        grid_->OnSetLayout(layout, 0);
        grid_->Control().SelectWindow(0);
        for (int w = 0; w < layout; ++w) {
            ASSERT_EQ(handler_.OpenCamera(cameras_[static_cast<size_t>(w)], 0, "camera", w, 1), 1);
        }
        const bool allPlay = PumpUntil([&] {
            for (int w = 0; w < layout; ++w) {
                if (!Playing(w)) {
                    return false;
                }
            }
            return true;
        });
        if (!allPlay) {
            std::string states;
            for (int w = 0; w < layout; ++w) {
                states += Playing(w) ? "" : PlayState(w);
            }
            FAIL() << "not every window of " << layout << " plays:\n"
                   << states << "the platform's last lines:\n"
                   << LastLines(15);
        }
        for (int w = 0; w < layout; w += (layout > 4 ? 5 : 1)) {
            const std::string& other = cameras_[static_cast<size_t>((w + 1) % 36)];
            EXPECT_LT(NameDistance(w, cameras_[static_cast<size_t>(w)]), NameDistance(w, other)) << w;
        }
        Save("livegrid-" + std::to_string(layout));
    }
}

}  // namespace
