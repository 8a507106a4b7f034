// The played time of the playback window's windows against the simulated platform (a child process
// on 127.0.0.1 recording a day of four cameras), with the real logic module, the window's real
// panels and the decode channels: a window fast-forwarded before plays in step with the others in
// the next MultiPlay, and a file switch restores the speed the window had, no more. Played time is
// the stream time of the window's newest picture as its channel gives it (whole seconds); a window
// never plays faster than its speed (and a second's catch-up after a stall), so a busy machine can
// only make it play less.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "client/playback/playbackanswers.h"
#include "client/playback/playbackcontroldlg.h"
#include "client/playback/playbackwindowfixture.h"
#include "logic/playback/decodechannel.h"

namespace {

// A window plays at most this much media beyond its speed x the wall time: the catch-up after a
// stall (a second of pictures at the window's speed), and a second each end of a measure for the
// played time's whole seconds.
constexpr int64_t kCatchUpMs = 1000;
constexpr int64_t kSecondsMs = 2000;

class PlaybackSpeedLive : public ::testing::Test, protected playbacktesting::WindowSession {
protected:
    PlaybackSpeedLive() : WindowSession("qel_client_playback_live_tests", 4, 4, "speed-live") {}

    void SetUp() override
    {
        ASSERT_TRUE(StartPlatform() && LogIn() && MakeWindow() && QueryDays());
        days_ = search_->sequences;
        ASSERT_EQ(days_.size(), 4u);
    }

    // Plays the days in step from the time line's chosen start (one day: in the selected window,
    // window 0) and waits until each of their windows shows pictures from the start's seek.
    bool Play(std::vector<int32_t> days)
    {
        search_->sequences = days;
        window_->Grid().Select(0);
        if (!window_->StartMultiPlay())
            return Fail("the days did not start");
        const int windows = static_cast<int>(days.size());
        return Pump(
                   [&] {
                       for (int w = 0; w < windows; ++w) {
                           const WND_VIDEO_INFO* r = window_->Record(w);
                           if (r->busy != 2 || r->playStarted == 0 || r->seekAnswered == 0 || PlayedMs(w) <= 0)
                               return false;
                       }
                       return true;
                   },
                   kWaitMs) ||
               Fail("the windows did not all play");
    }
    // The stream time of the window's newest picture in milliseconds (of whole seconds), 0 while
    // it has none.
    int64_t PlayedMs(int window)
    {
        CDecodeChannel* channel = panels_->ControlBar().GetDecodeChannel(window);
        return channel != nullptr ? playbackrules::ChannelPlayedTime(*channel, window) * 1000 : 0;
    }
    void Press(UINT id) { panels_->ControlBar().Bar().SendMessage(WM_COMMAND, id); }

    std::vector<int32_t> days_;
};

TEST_F(PlaybackSpeedLive, AWindowFastForwardedBeforePlaysInStepInTheNextMultiPlay)
{
    // A camera's day in window 0, fast-forwarded twice, stopped.
    ASSERT_TRUE(Play({days_[0]}));
    WND_VIDEO_INFO* first = window_->Record(0);
    Press(IDC_PLAY_FAST);
    Press(IDC_PLAY_FAST);
    ASSERT_EQ(first->playSpeed, 4096);
    const int64_t fastFrom = PlayedMs(0);
    ASSERT_TRUE(Pump([&] { return PlayedMs(0) >= fastFrom + 2000; }, kWaitMs));
    Press(IDC_PLAY_STOP);
    ASSERT_EQ(first->busy, 0);

    // The four days in step: every window at normal speed, as its record says.
    ASSERT_TRUE(Play(days_));
    for (int w = 0; w < 4; ++w)
        EXPECT_EQ(window_->Record(w)->playSpeed, 1024) << w;
    int64_t from[4] = {};
    for (int w = 0; w < 4; ++w)
        from[w] = PlayedMs(w);
    const int64_t start = NowMs();
    // Until each window has played three seconds.
    ASSERT_TRUE(Pump(
        [&] {
            for (int w = 0; w < 4; ++w) {
                if (PlayedMs(w) < from[w] + 3000)
                    return false;
            }
            return true;
        },
        kWaitMs));
    const int64_t wallMs = NowMs() - start;
    int64_t played[4] = {};
    for (int w = 0; w < 4; ++w)
        played[w] = PlayedMs(w);
    for (int w = 0; w < 4; ++w) {
        SCOPED_TRACE("window " + std::to_string(w));
        // Normal speed: at most the wall time and a catch-up (four times that would be the speed
        // of the window fast-forwarded before).
        EXPECT_LE(played[w] - from[w], 2 * wallMs + kCatchUpMs + kSecondsMs) << "in " << wallMs << " ms";
        // In step with window 1, which never played fast.
        EXPECT_LE(std::llabs(played[w] - played[1]), 5000);
    }
}

TEST_F(PlaybackSpeedLive, AFileSwitchPlaysTheNextFileAtTheWindowsSpeedAndNoFaster)
{
    // The platform sends well ahead of a window's speed.
    ASSERT_TRUE(platform_.WriteLine("media-scale 8"));
    ASSERT_TRUE(Play({days_[0]}));
    WND_VIDEO_INFO* r = window_->Record(0);
    Press(IDC_PLAY_FAST);
    ASSERT_EQ(r->playSpeed, 2048);
    Press(IDC_PLAY_PAUSE);
    ASSERT_EQ(r->playState, 2);
    // A click on the time line into the day's next file: the speed is saved, and restored once
    // the file plays; the window plays again.
    auto files = store_->GetFilePlayback(r->playNumber);
    ASSERT_TRUE(files);
    ASSERT_GE(files->files.size(), 2u);
    const std::time_t target = static_cast<std::time_t>(files->files[1].beginTime) + 10;
    std::tm local{};
    localtime_r(&target, &local);
    window_->SeekPlayByTime(local.tm_hour, local.tm_min, local.tm_sec, false);
    EXPECT_EQ(r->savedSpeed, 2048);
    EXPECT_EQ(r->playSpeed, 1024);
    ASSERT_TRUE(Pump([&] { return r->savedSpeed == 1024 && r->playStarted != 0 && PlayedMs(0) > 0; }, kWaitMs));
    ASSERT_EQ(r->playSpeed, 2048);
    EXPECT_EQ(r->playState, 1);
    EXPECT_TRUE(panels_->ControlBar().Bar().Skin().Button(playbackcontrol::kPause).IsWindowEnabled());

    // Twice the normal speed, as the record says: sixteen seconds of the file take eight; four
    // times (a fast step on a port that kept its speed) would take four.
    const int64_t from = PlayedMs(0);
    const int64_t start = NowMs();
    ASSERT_TRUE(Pump([&] { return PlayedMs(0) >= from + 16000; }, kWaitMs));
    const int64_t wallMs = NowMs() - start;
    const int64_t playedMs = PlayedMs(0) - from;
    EXPECT_GE(wallMs * 5 / 2, playedMs - 2 * kCatchUpMs - kSecondsMs)
        << playedMs << " ms played in " << wallMs << " ms";
}

}  // namespace
