// The playback window's windows against the simulated platform (a child process on 127.0.0.1
// recording a day of four cameras), with the real logic module, the window's real panels and the
// decode channels: a window fast-forwarded before plays at normal speed and in step with the others
// in the next MultiPlay, and a file switch restores the speed the window had, no more. The speed
// checked is the one each window's player paces its pictures at, beside the window's record (the
// time the windows take is measured in bench/portspeed_bench.cpp); played time is the stream time
// of the window's newest picture as its channel gives it (whole seconds).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/playback/playbackanswers.h"
#include "client/playback/playbackcontroldlg.h"
#include "client/playback/playbackwindowfixture.h"
#include "logic/playback/decodechannel.h"
#include "platform/playsdk/psdkport.h"

namespace {

// One platform, login and window for the tests of the suite (each leaves the window idle).
class SpeedSession : public playbacktesting::WindowSession {
public:
    SpeedSession() : WindowSession("qel_client_playback_live_tests", 4, 4, "speed-live") {}

    // The platform, the login, the window and the four cameras' days asked.
    bool Begin()
    {
        if (!(StartPlatform() && LogIn() && MakeWindow() && QueryDays()))
            return false;
        days = search_->sequences;
        return days.size() == 4u || Fail("not four days");
    }
    // Plays the days in step from the time line's chosen start (one day: in the selected window,
    // window 0) and waits until each of their windows shows pictures from the start's seek.
    bool Play(const std::vector<int32_t>& played)
    {
        search_->sequences = played;
        window_->Grid().Select(0);
        if (!window_->StartMultiPlay())
            return Fail("the days did not start");
        const int windows = static_cast<int>(played.size());
        const bool playing = Wait([&] {
            for (int w = 0; w < windows; ++w) {
                const WND_VIDEO_INFO* r = window_->Record(w);
                if (r->busy != 2 || r->playStarted == 0 || r->seekAnswered == 0 || PlayedMs(w) <= 0)
                    return false;
            }
            return true;
        });
        if (playing)
            return true;
        for (int w = 0; w < windows; ++w) {
            const WND_VIDEO_INFO* r = window_->Record(w);
            std::fprintf(stderr, "window %d: busy %d, started %d, seek answered %d, played %lld, pictures %llu\n", w,
                         r->busy, r->playStarted, r->seekAnswered, static_cast<long long>(PlayedMs(w)),
                         static_cast<unsigned long long>(Pictures(w)));
        }
        std::fprintf(stderr, "%s\n", Notices().c_str());
        return Fail("the windows did not all play");
    }
    // The main window's notices so far, for a failure's message.
    std::string Notices() const
    {
        std::string text;
        for (const std::string& notice : client_->notices)
            text += "; notice: " + notice;
        return text;
    }
    // Every window idle again.
    void CloseAll()
    {
        for (int w = 0; w < 4; ++w)
            window_->CloseWindowPlayback(w);
        Wait([this] {
            for (int w = 0; w < 4; ++w) {
                if (window_->Record(w)->busy != 0)
                    return false;
            }
            return true;
        });
    }
    // The stream time of the window's newest picture in milliseconds (of whole seconds), 0 while
    // it has none.
    int64_t PlayedMs(int window)
    {
        CDecodeChannel* channel = panels_->ControlBar().GetDecodeChannel(window);
        return channel != nullptr ? playbackrules::ChannelPlayedTime(*channel, window) * 1000 : 0;
    }
    // The steps from normal the window's player paces its pictures at (each doubles or halves; 0
    // while it plays nothing), as the player SDK's port has it.
    int PlayerSpeed(int window)
    {
        auto* channel = dynamic_cast<CDecodeSoftChannel*>(panels_->ControlBar().GetDecodeChannel(window));
        if (channel == nullptr)
            return -99;
        const PsdkPort* port =
            channel->Type() == CDecodeSoftChannel::kTypeReduzi     ? PsdkFindPort(PsdkVendor::kMaker, channel->Port())
            : channel->Type() == CDecodeSoftChannel::kTypePlayCtrl ? PsdkFindPort(PsdkVendor::kSecond, channel->Port())
                                                                   : nullptr;
        return port != nullptr ? port->speed() : 0;
    }
    void Press(UINT id) { panels_->ControlBar().Bar().SendMessage(WM_COMMAND, id); }
    bool Wait(const std::function<bool()>& done) { return Pump(done, kWaitMs); }
    bool Control(const std::string& line) { return platform_.WriteLine(line); }
    CPlaybackDlg& Window() { return *window_; }
    CDataCenter& Store() { return *store_; }
    CPlaybackPanels& Panels() { return *panels_; }

    std::vector<int32_t> days;
};

class PlaybackSpeedLive : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        session_ = new SpeedSession;
        if (!session_->Begin()) {
            delete session_;
            session_ = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        delete session_;
        session_ = nullptr;
    }
    void SetUp() override { ASSERT_NE(session_, nullptr) << "the platform, the login or the days failed (above)"; }
    void TearDown() override
    {
        if (session_ != nullptr) {
            session_->CloseAll();
            session_->Control("media-scale 4");
        }
    }

    static SpeedSession* session_;
};

SpeedSession* PlaybackSpeedLive::session_ = nullptr;

TEST_F(PlaybackSpeedLive, AWindowFastForwardedBeforePlaysInStepInTheNextMultiPlay)
{
    SpeedSession& s = *session_;
    // A camera's day in window 0, fast-forwarded twice, stopped.
    ASSERT_TRUE(s.Play({s.days[0]}));
    WND_VIDEO_INFO* first = s.Window().Record(0);
    s.Press(IDC_PLAY_FAST);
    s.Press(IDC_PLAY_FAST);
    ASSERT_EQ(first->playSpeed, 4096);
    EXPECT_EQ(s.PlayerSpeed(0), 2);
    const int64_t fastFrom = s.PlayedMs(0);
    ASSERT_TRUE(s.Wait([&] { return s.PlayedMs(0) >= fastFrom + 2000; }));
    s.Press(IDC_PLAY_STOP);
    ASSERT_EQ(first->busy, 0);

    // The four days in step: every window at normal speed, as its record says.
    ASSERT_TRUE(s.Play(s.days));
    for (int w = 0; w < 4; ++w) {
        EXPECT_EQ(s.Window().Record(w)->playSpeed, 1024) << w;
        EXPECT_EQ(s.PlayerSpeed(w), 0) << w;
    }
    int64_t from[4] = {};
    for (int w = 0; w < 4; ++w)
        from[w] = s.PlayedMs(w);
    // Until each window has played three seconds.
    ASSERT_TRUE(s.Wait([&] {
        for (int w = 0; w < 4; ++w) {
            if (s.PlayedMs(w) < from[w] + 3000)
                return false;
        }
        return true;
    }));
    int64_t played[4] = {};
    for (int w = 0; w < 4; ++w)
        played[w] = s.PlayedMs(w);
    for (int w = 0; w < 4; ++w) {
        SCOPED_TRACE("window " + std::to_string(w));
        EXPECT_EQ(s.PlayerSpeed(w), 0);
        // In step with window 1, which never played fast.
        EXPECT_LE(std::llabs(played[w] - played[1]), 5000);
    }
}

TEST_F(PlaybackSpeedLive, AFileSwitchPlaysTheNextFileAtTheWindowsSpeedAndNoFaster)
{
    SpeedSession& s = *session_;
    // The platform sends well ahead of a window's speed (at four times real time again after the
    // test).
    ASSERT_TRUE(s.Control("media-scale 8"));
    ASSERT_TRUE(s.Play({s.days[0]}));
    WND_VIDEO_INFO* r = s.Window().Record(0);
    s.Press(IDC_PLAY_FAST);
    ASSERT_EQ(r->playSpeed, 2048);
    EXPECT_EQ(s.PlayerSpeed(0), 1);
    s.Press(IDC_PLAY_PAUSE);
    ASSERT_EQ(r->playState, 2);
    // A click on the time line into the day's next file: the speed is saved, and restored once
    // the file plays; the window plays again.
    auto files = s.Store().GetFilePlayback(r->playNumber);
    ASSERT_TRUE(files);
    ASSERT_GE(files->files.size(), 2u);
    const std::time_t target = static_cast<std::time_t>(files->files[1].beginTime) + 10;
    std::tm local{};
    localtime_r(&target, &local);
    s.Window().SeekPlayByTime(local.tm_hour, local.tm_min, local.tm_sec, false);
    EXPECT_EQ(r->savedSpeed, 2048);
    EXPECT_EQ(r->playSpeed, 1024);
    ASSERT_TRUE(s.Wait([&] { return r->savedSpeed == 1024 && r->playStarted != 0 && s.PlayedMs(0) > 0; }))
        << "busy " << r->busy << ", started " << int(r->playStarted) << ", saved speed " << r->savedSpeed << ", played "
        << s.PlayedMs(0) << s.Notices();
    ASSERT_EQ(r->playSpeed, 2048);
    EXPECT_EQ(r->playState, 1);
    EXPECT_TRUE(s.Panels().ControlBar().Bar().Skin().Button(playbackcontrol::kPause).IsWindowEnabled());

    // Twice the normal speed, as the record says, while the file plays on: the restore stepped the
    // new file's player up from normal, not a port that kept its speed past it.
    EXPECT_EQ(s.PlayerSpeed(0), 1);
    const int64_t from = s.PlayedMs(0);
    ASSERT_TRUE(s.Wait([&] { return s.PlayedMs(0) >= from + 4000; }));
    EXPECT_EQ(r->playSpeed, 2048);
    EXPECT_EQ(s.PlayerSpeed(0), 1);
}

}  // namespace
