// The playback window's local recording against the simulated platform (a child process on
// 127.0.0.1 recording a day of a maker's camera and of a second vendor's), with the real logic
// module, the window's real panels and the decode channels: the media server sends well ahead of
// the window (its source buffer holds tens of seconds), and the control bar's record button,
// pressed twice, makes a file that holds what the window showed, from the key frame at or before
// the picture shown at the first press to the picture shown at the second, at normal speed, fast,
// slow, and paused and stepped; its Local Playback row lists that span. The picture shown is read
// from the window's player (its stream time in milliseconds).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "base/ov_api/ov_path.h"
#include "client/playback/playbackanswers.h"
#include "client/playback/playbackcontroldlg.h"
#include "client/playback/playbackwindowfixture.h"
#include "client/playback/recordingsfixture.h"
#include "logic/playback/decodechannel.h"
#include "platform/playsdk/psdkport.h"
#include "platform/stream/streamreader.h"

namespace {

namespace recordings = qel::client::testing::recordings;

// A key frame a second in the platform's recordings.
constexpr int64_t kGroupMs = 1000;

// The row's time text of a UTC time in milliseconds (the local time, as the bar writes it).
std::string RowTime(int64_t utcMs)
{
    const std::time_t seconds = static_cast<std::time_t>(utcMs / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d%02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// One platform (a maker's device and a second vendor's, one camera each), login and window for
// the tests of the suite; each test leaves the window idle.
class RecordSession : public playbacktesting::WindowSession {
public:
    RecordSession() : WindowSession("qel_client_playback_live_tests", 1, 2, "record-live", 2)
    {
        saveLocalFileRecord_ = [this](const LOCAL_FILE_INFO& row) {
            rows.push_back(row);
            return 0;
        };
    }

    bool Begin() { return StartPlatform() && LogIn() && MakeWindow() && QueryDays(); }
    // The day of the maker's camera (second: the other vendor's) played in window 0, until it shows
    // pictures from its seek.
    bool Play(bool second)
    {
        // The platform's devices are the maker's and the second vendor's in turn: its camera
        // "ch1_2_1" is the second device's.
        for (size_t i = 0; i < cameras_.size(); ++i) {
            if ((cameras_[i] == "ch1_2_1") == second)
                search_->sequences = {days[i]};
        }
        window_->Grid().Select(0);
        if (!window_->StartMultiPlay())
            return Fail("the day did not start");
        return Wait([&] {
                   const WND_VIDEO_INFO* r = window_->Record(0);
                   return r->busy == 2 && r->playStarted != 0 && r->seekAnswered != 0 && ShownMs() > 0;
               }) ||
               Fail("the window did not play");
    }
    void Close()
    {
        window_->CloseWindowPlayback(0);
        Wait([this] { return window_->Record(0)->busy == 0; });
    }
    // The stream time (UTC) of the picture window 0 shows, in milliseconds (0 while it shows none).
    int64_t ShownMs()
    {
        const PsdkPort* port = Player();
        return port != nullptr ? port->playedUtcMs() : 0;
    }
    // The row's time text of a picture of the stream window 0 plays, as its channel dates it (the
    // bar's played time): the maker's SDK by the picture's own time, the second vendor's by the
    // playback's base time and the milliseconds played since the stream's first picture; empty
    // while the channel dates none.
    std::string ChannelTimeText(int64_t streamMs)
    {
        CDecodeChannel* channel = panels_->ControlBar().GetDecodeChannel(0);
        const PsdkPort* port = Player();
        const int64_t shown = port != nullptr ? playbackrules::ChannelPlayedTime(*channel, 0) : 0;
        if (shown == 0)
            return "";
        const int64_t played = port->playedMs();
        const int64_t first = port->playedUtcMs() - played;
        const int64_t seconds = static_cast<CDecodeSoftChannel*>(channel)->Type() == CDecodeSoftChannel::kTypeReduzi
                                    ? streamMs / 1000
                                    : shown - played / 1000 + (streamMs - first) / 1000;
        return RowTime(seconds * 1000);
    }
    // The player SDK port of window 0's channel, null while it plays nothing.
    const PsdkPort* Player()
    {
        auto* channel = dynamic_cast<CDecodeSoftChannel*>(panels_->ControlBar().GetDecodeChannel(0));
        if (channel == nullptr || channel->Type() == CDecodeSoftChannel::kTypeNone)
            return nullptr;
        return PsdkFindPort(
            channel->Type() == CDecodeSoftChannel::kTypeReduzi ? PsdkVendor::kMaker : PsdkVendor::kSecond,
            channel->Port());
    }
    void Press(UINT id) { panels_->ControlBar().Bar().SendMessage(WM_COMMAND, id); }
    bool Wait(const std::function<bool()>& done) { return Pump(done, kWaitMs); }
    bool Control(const std::string& line) { return platform_.WriteLine(line); }
    const WND_VIDEO_INFO& Record() { return *window_->Record(0); }
    void SaveQueriedDays() { days = search_->sequences; }

    std::vector<int32_t> days;
    std::vector<LOCAL_FILE_INFO> rows;
};

enum class Played { kNormal, kFast, kSlow, kPausedAndStepped };

struct Case {
    const char* name;
    bool second;  // the second vendor's camera (PlayCtrl), else the maker's (reduzi)
    Played played;
};

class PlaybackRecordLive : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite()
    {
        session_ = new RecordSession;
        if (!session_->Begin()) {
            delete session_;
            session_ = nullptr;
        } else {
            session_->SaveQueriedDays();
        }
    }
    static void TearDownTestSuite()
    {
        delete session_;
        session_ = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(session_, nullptr) << "the platform, the login or the days failed (above)";
        ASSERT_EQ(session_->days.size(), 2u);
    }
    void TearDown() override
    {
        if (session_ != nullptr)
            session_->Close();
    }

    static RecordSession* session_;
};

RecordSession* PlaybackRecordLive::session_ = nullptr;

TEST_P(PlaybackRecordLive, TheFileHoldsWhatTheWindowShowedFromTheKeyFrameBeforeTheStartToTheStop)
{
    const Case& c = GetParam();
    RecordSession& s = *session_;
    ASSERT_TRUE(s.Play(c.second));
    // Some seconds played: the source buffer holds what the platform sent ahead of the window.
    const int64_t began = s.ShownMs();
    ASSERT_TRUE(s.Wait([&] { return s.ShownMs() >= began + 2000; }));
    if (c.played == Played::kFast) {
        s.Press(IDC_PLAY_FAST);
        s.Press(IDC_PLAY_FAST);
        ASSERT_EQ(s.Record().playSpeed, 4096);
    } else if (c.played == Played::kSlow) {
        s.Press(IDC_PLAY_SLOW);
        ASSERT_EQ(s.Record().playSpeed, 512);
    } else if (c.played == Played::kPausedAndStepped) {
        s.Press(IDC_PLAY_PAUSE);
        ASSERT_EQ(s.Record().playState, 2);
    }

    const size_t rows = s.rows.size();
    const int64_t shownBeforeStart = s.ShownMs();
    const std::time_t clockBeforeStart = std::time(nullptr);
    s.Press(IDC_PLAY_RECORD);
    const std::time_t clockAfterStart = std::time(nullptr);
    const int64_t shownAtStart = s.ShownMs();
    ASSERT_EQ(s.Record().localRecord, 1);
    if (c.played == Played::kPausedAndStepped) {
        ASSERT_EQ(shownAtStart, shownBeforeStart);
        for (int step = 0; step < 5; ++step) {
            const int64_t before = s.ShownMs();
            s.Press(IDC_PLAY_TAIL);
            ASSERT_TRUE(s.Wait([&] { return s.ShownMs() > before; })) << "step " << step;
        }
    } else {
        ASSERT_TRUE(s.Wait([&] { return s.ShownMs() >= shownAtStart + 1500; }));
        s.Press(IDC_PLAY_PAUSE);
    }
    // Paused: the picture shown stays while the recording stops.
    const int64_t shownAtStop = s.ShownMs();
    // The second vendor's channel dates a playback by time's pictures from its base time, and
    // those of a playback over files (which has none) not at all.
    const bool dated = !c.second || s.Record().overFiles == 0;
    const std::time_t clockBeforeStop = std::time(nullptr);
    s.Press(IDC_PLAY_RECORD);
    const std::time_t clockAfterStop = std::time(nullptr);
    ASSERT_EQ(s.Record().localRecord, 0);
    EXPECT_EQ(s.ShownMs(), shownAtStop);
    ASSERT_EQ(s.rows.size(), rows + 1);
    const LOCAL_FILE_INFO row = s.rows.back();

    std::vector<uint8_t> bytes = recordings::ReadFile(OV_NativePath(row.strFilePath + row.strFileName));
    ASSERT_GT(bytes.size(), qelstream::kStreamHeadSize);
    if (c.second) {
        // The second vendor's file begins with the stream's 40-byte head.
        qelstream::StreamHead head;
        ASSERT_TRUE(qelstream::DecodeStreamHead(bytes.data(), bytes.size(), &head));
        bytes.erase(bytes.begin(), bytes.begin() + qelstream::kStreamHeadSize);
    }
    std::vector<recordings::Frame> frames;
    ASSERT_TRUE(recordings::FramesOf(bytes, &frames)) << "the file is not whole frames";
    // The pictures' stream times, and whether the first is a key frame.
    std::vector<int64_t> videoTimes;
    bool firstIsKey = false;
    qelstream::CStreamReader reader(qelstream::CStreamReader::Mode::Strict, false);
    reader.Feed(bytes.data(), bytes.size());
    qelstream::FrameView frame;
    while (reader.Next(&frame) == qelstream::ReadResult::Frame) {
        if (frame.header.kind != qelstream::FrameKind::Video)
            continue;
        if (videoTimes.empty())
            firstIsKey = frame.header.keyFrame();
        videoTimes.push_back(frame.header.timeMs);
    }
    ASSERT_FALSE(videoTimes.empty());
    EXPECT_TRUE(firstIsKey) << "the file's first picture is no key frame";
    // From the key frame at or before the picture shown at the press (a picture may have been shown
    // while it was pressed) ...
    EXPECT_LE(videoTimes.front(), shownAtStart);
    EXPECT_GT(videoTimes.front(), shownBeforeStart - kGroupMs);
    // ... to the picture shown at the second press, in the stream's order.
    EXPECT_EQ(videoTimes.back(), shownAtStop)
        << "the file ends " << videoTimes.back() - shownAtStop << " ms after the picture shown at the stop";
    EXPECT_TRUE(std::is_sorted(videoTimes.begin(), videoTimes.end()));
    if (dated) {
        // The row lists the span the file holds, as the window dates its pictures (still paused;
        // the bar dates the start by the picture shown, the platform's key frames begin its
        // seconds).
        EXPECT_EQ(row.strStartTime, s.ChannelTimeText(videoTimes.front()));
        EXPECT_EQ(row.strEndTime, s.ChannelTimeText(videoTimes.back()));
    } else {
        // Undated: the row has the clock's times at the presses.
        EXPECT_EQ(s.ChannelTimeText(videoTimes.back()), "");
        EXPECT_TRUE(row.strStartTime == RowTime(clockBeforeStart * 1000) ||
                    row.strStartTime == RowTime(clockAfterStart * 1000))
            << row.strStartTime;
        EXPECT_TRUE(row.strEndTime == RowTime(clockBeforeStop * 1000) ||
                    row.strEndTime == RowTime(clockAfterStop * 1000))
            << row.strEndTime;
    }
}

INSTANTIATE_TEST_SUITE_P(Plays, PlaybackRecordLive,
                         ::testing::Values(Case{"Maker", false, Played::kNormal},
                                           Case{"MakerFast", false, Played::kFast},
                                           Case{"MakerSlow", false, Played::kSlow},
                                           Case{"MakerPausedAndStepped", false, Played::kPausedAndStepped},
                                           Case{"Second", true, Played::kNormal},
                                           Case{"SecondFast", true, Played::kFast},
                                           Case{"SecondSlow", true, Played::kSlow},
                                           Case{"SecondPausedAndStepped", true, Played::kPausedAndStepped}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
