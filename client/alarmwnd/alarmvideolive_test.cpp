// The alarm video window against the simulated platform (a child process on 127.0.0.1) with the
// logic module logged in to it: an alarm's linked cameras play in the windows the alarm chose
// (each picture carries the name the test pattern burns in), a queued video opens with Next, and
// the window shows nine live windows beside its panels.
#include <QDir>
#include <cstring>

#include "client/alarmwnd/alarmlivefixture.h"
#include "client/alarmwnd/alarmvideodlg.h"
#include "client/services/uieventcodes.h"
#include "client/video/livegridfixture.h"
#include "logic/core/records/alarmrecords.h"
#include "platform/videownd/videocellwnd.h"

namespace qel::client::testing {
namespace {

class AlarmVideoLiveTest : public LiveGridFixture {
protected:
    void MakeWindow(int maxWindows)
    {
        // Each video takes the first idle window.
        store_->WithAlarmDocuments([](const CDataCenter::AlarmDocuments& d) { d.global.autoSelWnd = 1; });
        AlarmWindowServices s;
        s.main = client_.get();
        s.store = [this] { return store_; };
        s.takeAlarmVideo = [this](int key, ALARM_VIDEO_INFO* out) {
            auto it = stored_.find(key);
            if (it == stored_.end())
                return false;
            *out = std::move(it->second);
            stored_.erase(it);
            return true;
        };
        s.translate = [](const std::string& text) { return text; };
        s.maxWindows = maxWindows;
        window_ = std::make_unique<CAlarmVideoDlg>(&parent_, std::move(s));
        ASSERT_TRUE(window_->Create(&parent_));
        window_->MoveWindow(0, 0, 1100, 760);
        // The reports reach the window as the main window hands them on.
        alsoDispatch_ = [this](const LOGIC_COMMAND& request, const LOGIC_COMMAND& report) {
            if (report.kind == LK_NOTIFY)
                window_->OnLogicNotify(report);
            else
                window_->OnLogicAnswer(request, report);
        };
    }

    void TearDown() override
    {
        alsoDispatch_ = nullptr;
        if (window_) {
            window_->ResetAll();
            // The module answers each close once the player has let go of the window: after the
            // last answer nothing draws into the windows that go now.
            EXPECT_TRUE(PumpUntil(
                [&] { return client_->Answered(LOT_Live_CloseWindow) >= client_->Sent(LOT_Live_CloseWindow); }));
        }
        window_.reset();
        LiveGridFixture::TearDown();
    }

    // An alarm whose linkage shows the cameras (each staying an hour), handed to the window as the
    // main window hands the alarm video event on.
    void Raise(const std::vector<std::string>& cameras)
    {
        ALARM_VIDEO_INFO info;
        info.key = ++keys_;
        std::strcpy(info.deviceId, "dev");
        info.alarmType = 3;
        info.link = std::make_unique<AlarmLinkTypeEntry>(3);
        for (const std::string& camera : cameras) {
            AlarmLinkPolicy policy;
            std::strncpy(policy.cameraId, camera.c_str(), sizeof(policy.cameraId) - 1);
            policy.stay = 3600;
            info.link->AddPolicy(policy);
        }
        stored_[info.key] = std::move(info);
        LOGIC_COMMAND event{};
        event.id = UEV_AlarmVideo;
        event.kind = LK_NOTIFY;
        records::AlarmVideoEvent{.videoKey = keys_}.Write(event);
        window_->OnLogicNotify(event);
    }

    std::shared_ptr<VideoSurface> AlarmSurface(int window)
    {
        return window_->ControlWindow()->VideoWindow(window)->Surface();
    }

    bool AlarmPlaying(int window)
    {
        auto surface = AlarmSurface(window);
        return window_->Record(window).busy == 1 && surface && surface->publishedCount() > 5 &&
               window_->ControlWindow()->VideoWindow(window)->PicturesShown() > 2;
    }

    // How far the name box of the window's newest picture is from the test pattern of the camera.
    double AlarmNameDistance(int window, const std::string& camera)
    {
        return NameBoxDistance(AlarmSurface(window), PatternName(camera));
    }

    std::unique_ptr<CAlarmVideoDlg> window_;
    std::map<int, ALARM_VIDEO_INFO> stored_;
    int keys_ = 0;
};

TEST_F(AlarmVideoLiveTest, AlarmCamerasPlayInTheirWindowsAndNextOpensTheQueuedOne)
{
    fps_ = 10;
    StartPlatform(1, 3);
    LogIn();
    ASSERT_GE(cameras_.size(), 3u);
    MakeWindow(1);
    Raise({cameras_[0]});
    Raise({cameras_[2]});  // one window: this one waits
    EXPECT_TRUE(window_->IsWindowVisible());
    EXPECT_EQ(window_->Queue(0).size(), 1u);
    ASSERT_TRUE(PumpUntil([&] { return AlarmPlaying(0); }));
    EXPECT_LT(AlarmNameDistance(0, cameras_[0]), AlarmNameDistance(0, cameras_[2]));

    window_->Control().SelectWindow(0);
    window_->NextAlarm();
    EXPECT_EQ(window_->Record(0).cameraId, cameras_[2]);
    ASSERT_TRUE(PumpUntil([&] { return AlarmNameDistance(0, cameras_[2]) < AlarmNameDistance(0, cameras_[0]); }));
    EXPECT_TRUE(window_->Queue(0).empty());
}

TEST_F(AlarmVideoLiveTest, NineLiveWindowsBesideThePanels)
{
    fps_ = 5;
    StartPlatform(3, 3);
    LogIn();
    ASSERT_GE(cameras_.size(), 9u);
    MakeWindow(9);
    Raise(std::vector<std::string>(cameras_.begin(), cameras_.begin() + 4));
    Raise(std::vector<std::string>(cameras_.begin() + 4, cameras_.begin() + 9));
    ASSERT_TRUE(PumpUntil([&] {
        for (int w = 0; w < 9; ++w)
            if (!AlarmPlaying(w))
                return false;
        return true;
    }));
    for (int w = 0; w < 9; ++w) {
        SCOPED_TRACE(w);
        const std::string& other = cameras_[static_cast<size_t>((w + 1) % 9)];
        EXPECT_LT(AlarmNameDistance(w, cameras_[static_cast<size_t>(w)]), AlarmNameDistance(w, other));
    }
    window_->Control().SelectWindow(4);
    qel::ui::ProcessPendingMessages(100);
    QDir().mkpath(QEL_SCREENSHOT_DIR);
    EXPECT_TRUE(qel::ui::SaveWindowImage(window_.get(), std::string(QEL_SCREENSHOT_DIR) + "/alarm-video-window.png"));
}

}  // namespace
}  // namespace qel::client::testing
