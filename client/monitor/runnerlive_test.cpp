// The monitor-project runner end to end: the simulated platform (a child process on 127.0.0.1)
// with its generated monitor scheme, the logic module logged in to it, the live grid and its
// live-video handler; the runner plays the four-window task "Rotation" (window w: channel w of the
// first device for 10 s, then of the second device for 15 s). Each window's picture is checked
// against the camera name the test pattern burns in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/monitor/projectcommandhandler.h"
#include "client/video/livegridfixture.h"

namespace {

using qel::client::testing::LiveGridFixture;

class MonitorRunnerLiveTest : public LiveGridFixture {
protected:
    void SetUp() override
    {
        fps_ = 10;
        StartPlatform(2, 4);
        LogIn();
        // A running project keeps the live windows from being saved across a reconnect.
        handler_.SetMonitorProjectState([this] { return running_ ? 3 : 1; });
        auto ui = std::make_unique<CClientRunnerUi>();
        ui->monitor = [this] { return &handler_; };
        ui->grid = [this]() -> CWnd* { return grid_.get(); };
        ui->store = [this] { return store_; };
        runner_ = std::make_unique<CProjectCommandHandler>(
            std::move(ui), nullptr, [this](const auto& visit) { store_->WithMonitorScheme(visit); });
        runner_->PublishWindows();
    }
    void TearDown() override
    {
        handler_.SetRunnerHooks(nullptr, nullptr);
        runner_.reset();
        LiveGridFixture::TearDown();
    }

    static std::string Channel(int device, int window)
    {
        return "ch1_" + std::to_string(device) + "_" + std::to_string(window + 1);
    }

    // Pumps (publishing the records as the program's timer does) until done().
    bool Run(const std::function<bool()>& done)
    {
        return PumpUntil([&] {
            runner_->PublishWindows();
            return done();
        });
    }
    // The window plays the camera as project video, and its picture shows that camera's name.
    bool Shows(int window, const std::string& camera, int kind = 3)
    {
        const WND_VIDEO_INFO* r = records_.GetWindowInfo(window);
        if (r->busy != 1 || r->kind != kind || r->cameraId != camera || !Playing(window))
            return false;
        const std::string other = camera == Channel(1, window) ? Channel(2, window) : Channel(1, window);
        return NameDistance(window, camera) < NameDistance(window, other);
    }
    bool AllShow(int device)
    {
        for (int w = 0; w < 4; ++w)
            if (!Shows(w, Channel(device, w)))
                return false;
        return true;
    }

    bool running_ = false;
    std::unique_ptr<CProjectCommandHandler> runner_;
};

TEST_F(MonitorRunnerLiveTest, TheTaskToursItsCamerasThroughTheGrid)
{
    CProcessMonitorProject& runner = runner_->Runner();
    grid_->OnSetLayout(1, 0);
    ASSERT_TRUE(runner.RunTask("Rotation"));
    running_ = true;
    ASSERT_TRUE(runner.start());
    // The layout of four first, then each window's first camera.
    ASSERT_TRUE(Run([&] { return AllShow(1); }));
    EXPECT_EQ(grid_->CheckedLayoutItem(), CVideoDisplayDlg::LayoutItemFor(4));
    Save("monitor-runner-grid");
    // After their stay every window takes its second camera.
    ASSERT_TRUE(Run([&] { return AllShow(2); }));

    // Paused, the operator opens a camera of his own in window 1; after the resume that window is
    // left alone and the others start again with their first camera.
    runner.Pause(1, 1);
    ASSERT_EQ(handler_.OpenCamera(Channel(1, 3), 0, "mine", 1, 1), 1);
    ASSERT_TRUE(Run([&] { return Shows(1, Channel(1, 3), 1); }));
    runner.ResetWindows();
    runner.Pause(0, 1);
    ASSERT_TRUE(Run([&] { return Shows(0, Channel(1, 0)) && Shows(2, Channel(1, 2)) && Shows(3, Channel(1, 3)); }));
    ASSERT_TRUE(Run([&] { return Shows(0, Channel(2, 0)); }));
    EXPECT_TRUE(Shows(1, Channel(1, 3), 1));

    // The CMS drops the connection: the runner stops; after the relogin it plays the task again.
    handler_.SetRunnerHooks([&] { runner.stop(); },
                            [&] {
                                runner.stop();
                                ASSERT_TRUE(runner.RunTask("Rotation"));
                                runner.SetFirstRunDelay();
                                runner.start();
                            });
    ASSERT_TRUE(platform_.WriteLine("close"));
    ASSERT_TRUE(Run([&] { return client_->lost > 0; }));
    EXPECT_FALSE(runner.HasTask());
    ASSERT_TRUE(Run([&] { return client_->relogins > 0; }));
    ASSERT_TRUE(Run([&] { return runner.HasTask() && Shows(0, Channel(1, 0)) && Shows(3, Channel(1, 3)); }));

    runner.stop();
    running_ = false;
    ASSERT_TRUE(Run([&] {
        for (int w = 0; w < 4; ++w)
            if (records_.GetWindowInfo(w)->busy != 0)
                return false;
        return true;
    }));
}

// The operator's selection lies on another page (window 17 of 20): the tour's layout of four
// shows windows 1-4, where the task plays, not the page of the selected window.
TEST_F(MonitorRunnerLiveTest, TheGridShowsThePageWhereTheTourRuns)
{
    CProcessMonitorProject& runner = runner_->Runner();
    grid_->OnSetLayout(20, 0);
    grid_->Control().SelectWindow(16);
    ASSERT_TRUE(grid_->IsWindowShown(16));
    ASSERT_TRUE(runner.RunTask("Rotation"));
    running_ = true;
    ASSERT_TRUE(runner.start());
    ASSERT_TRUE(Run([&] { return grid_->LayoutCount() == 4 && AllShow(1); }));
    EXPECT_EQ(grid_->GetFirstVisibleWindow(), 0);
    for (int w = 0; w < 4; ++w)
        EXPECT_TRUE(grid_->IsWindowShown(w)) << w;
    EXPECT_FALSE(grid_->IsWindowShown(16));
    Save("monitor-runner-page");
    runner.stop();
    running_ = false;
}

// Nine windows of the operator's own (the last five live): the tour's layout of four hides
// windows 5-9; stopping it gives the nine back, the operator's five still live, window 7 still
// selected.
TEST_F(MonitorRunnerLiveTest, StoppingTheTourGivesTheOperatorsLayoutBack)
{
    CProcessMonitorProject& runner = runner_->Runner();
    grid_->OnSetLayout(9, 0);
    std::vector<std::string> mine;
    for (int w = 4; w < 9; ++w) {
        mine.push_back(Channel(2, (w - 4) % 4));
        ASSERT_EQ(handler_.OpenCamera(mine.back(), 0, "mine", w, 1), 1) << w;
    }
    ASSERT_TRUE(Run([&] {
        for (int w = 4; w < 9; ++w)
            if (!Shows(w, mine[static_cast<size_t>(w - 4)], 1))
                return false;
        return true;
    }));
    grid_->Control().SelectWindow(6);
    ASSERT_TRUE(runner.RunTask("Rotation"));
    running_ = true;
    ASSERT_TRUE(runner.start());
    ASSERT_TRUE(Run([&] { return grid_->LayoutCount() == 4 && AllShow(1); }));
    EXPECT_FALSE(grid_->IsWindowShown(6));

    runner.stop();
    running_ = false;
    ASSERT_TRUE(Run([&] {
        for (int w = 0; w < 4; ++w)
            if (records_.GetWindowInfo(w)->busy != 0)
                return false;
        return grid_->LayoutCount() == 9;
    }));
    EXPECT_EQ(grid_->CheckedLayoutItem(), CVideoDisplayDlg::LayoutItemFor(9));
    EXPECT_EQ(grid_->Control().GetSelectedWindow(), 6);
    for (int w = 0; w < 9; ++w)
        EXPECT_TRUE(grid_->IsWindowShown(w)) << w;
    ASSERT_TRUE(Run([&] {
        for (int w = 4; w < 9; ++w)
            if (!Shows(w, mine[static_cast<size_t>(w - 4)], 1))
                return false;
        return true;
    }));
    Save("monitor-runner-stopped");
}

}  // namespace
