// The control bar's rules as tables, without the bar: the buttons and looks of each kind of
// record, the speed tooltips, the windows a button acts on, and the names of recordings.
#include "client/playback/playbackcontrolrules.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace playbackcontrol;

// The enabled buttons as letters in skin order, '.' for a disabled one:
// Pause Start stoP Fast sLow Head Tail Next Open Mute taGging Record Capture.
std::string Enabled(const ButtonLook& look)
{
    // Indexed by the Button enum, so a button added or moved there needs its letter added or moved
    // here. A network file playing at normal speed reads "P.pFL.TNOMGRC": Start and Head are off,
    // the rest on.
    static const char kLetters[] = "PSpFLHTNOMGRC";
    std::string text;
    for (int b = 0; b < kButtonCount; ++b)
        text += look.enabled[b] ? kLetters[b] : '.';
    return text;
}

// The cases fill this by position, so the field order matters: {kBusyLocalFile, kPaused} sets busy
// and playState and leaves the rest at the defaults. An empty {} therefore means a network file
// playing at normal speed with the sound off.
struct Record {
    int32_t busy = kBusyNetwork;
    int32_t playState = kPlaying;
    int32_t speed = kNormalSpeed;
    uint8_t byTime = 0;
    int32_t audioOn = 0;
    int32_t localRecord = 0;
};

TEST(PlaybackControlRules, EachKindOfRecordEnablesItsButtons)
{
    // Each row differs from the plain "file playing" one in as little as it can, so a failing row
    // points at one rule of LookOf. The rows with a talk show that it changes only the sound
    // value, to -1, and leaves the buttons alone.
    const struct {
        const char* name;
        bool none;  // no record at all
        Record record;
        bool talk;
        std::string enabled;
        int mute, record_;  // fixed states
        int sound;
        std::string fastTip;
    } cases[] = {
        {"no record", true, {}, false, "........O....", 3, 0, 0, "Fast"},
        {"no record, talk", true, {}, true, "........O....", 3, 0, -1, "Fast"},
        {"idle", false, {0}, false, "........O....", 3, 0, 0, "Fast"},
        {"live", false, {1}, false, "........O....", 3, 0, 0, "Fast"},
        {"file playing", false, {}, false, "P.pFL.TNOMGRC", 1, 0, 0, "Fast"},
        {"by time playing", false, {kBusyNetwork, kPlaying, kNormalSpeed, 1}, false, "P.pFL.T.OMGRC", 1, 0, 0, "Fast"},
        {"local file playing", false, {kBusyLocalFile}, false, "P.pFLHTNOM..C", 1, 0, 0, "Fast"},
        {"paused", false, {kBusyNetwork, kPaused}, false, ".Sp.....OMGRC", 1, 0, 0, "Fast"},
        {"local file paused", false, {kBusyLocalFile, kPaused}, false, ".Sp.....OM.RC", 1, 0, 0, "Fast"},
        {"stepping", false, {kBusyNetwork, kStepping}, false, ".SpFL.TNOMGRC", 1, 0, 0, "Fast"},
        {"fast", false, {kBusyNetwork, kPlaying, 4096}, false, "PSpFL.TNOMGRC", 1, 0, 0, "4X"},
        {"slow", false, {kBusyNetwork, kPlaying, 256}, false, "PSpFL.TNOMGRC", 1, 0, 0, "1/4"},
        {"sound on", false, {kBusyNetwork, kPlaying, kNormalSpeed, 0, 1}, false, "P.pFL.TNOMGRC", 0, 0, 1, "Fast"},
        {"sound on, talk",
         false,
         {kBusyNetwork, kPlaying, kNormalSpeed, 0, 1},
         true,
         "P.pFL.TNOMGRC",
         0,
         0,
         -1,
         "Fast"},
        {"recording", false, {kBusyNetwork, kPlaying, kNormalSpeed, 0, 0, 1}, false, "P.pFL.TNOMGRC", 1, 1, 0, "Fast"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto record = std::make_unique<WND_VIDEO_INFO>(0);
        record->busy = c.record.busy;
        record->playState = c.record.playState;
        record->playSpeed = c.record.speed;
        record->byTime = c.record.byTime;
        record->audioOn = c.record.audioOn;
        record->localRecord = c.record.localRecord;
        // "No record" has to be a real null pointer; the default Record would count as a playing
        // file.
        const ButtonLook look = LookOf(c.none ? nullptr : record.get(), c.talk);
        EXPECT_EQ(Enabled(look), c.enabled);
        EXPECT_EQ(look.fixedState[kMute], c.mute);
        EXPECT_EQ(look.fixedState[kRecord], c.record_);
        EXPECT_EQ(look.sound, c.sound);
        EXPECT_EQ(look.fastTip, c.fastTip);
        // The table holds one tooltip, since LookOf sets both to the same speed text. Only at the
        // defaults do they differ, and "Fast" in the row then stands for "Slow" here.
        EXPECT_EQ(look.slowTip, c.fastTip == "Fast" ? "Slow" : c.fastTip);
    }
}

TEST(PlaybackControlRules, SpeedTipsAboveAndBelowNormal)
{
    // Covers both branches and each way to the empty text: 1024 / 512 gives "1/2", while normal
    // speed, zero and a negative speed give "".
    const struct {
        int32_t speed;
        const char* tip;
    } cases[] = {
        {kNormalSpeed, ""},     {2048, "2X"}, {kFastestSpeed, "8X"}, {512, "1/2"},
        {kSlowestSpeed, "1/8"}, {0, ""},      {-1024, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpeedTip(c.speed), c.tip) << c.speed;
}

TEST(PlaybackControlRules, AButtonActsOnTheWindowsInStepOrOnTheSelectedOne)
{
    // Each window: busy, by time, synchronous; 'x' no record.
    const struct {
        std::vector<std::string> windows;  // "2ts": network, by time, in step; "2..": by file
        int selected;
        std::vector<int> group;
    } cases[] = {
        {{"2ts", "2ts", "2ts", "2ts"}, 1, {0, 1, 2, 3}},
        {{"2ts", "2ts", "2ts", "2t."}, 0, {0, 1, 2}},
        {{"2ts", "2.s", "3ts", "2ts"}, 3, {0, 3}},  // by file or a local file: not in step
        {{"2t.", "2ts", "2ts", "2ts"}, 0, {0}},     // the selected one not in step: alone
        {{"2..", "2ts", "2ts", "2ts"}, 0, {0}},
        {{"2ts", "x", "2ts", "2ts"}, 2, {0, 2, 3}},
        {{"2ts", "2ts", "2ts", "2ts", "2ts"}, 4, {0, 1, 2, 3}},  // only windows 0..3 step together
        {{"2ts", "2ts"}, 1, {0, 1}},
        {{"2ts", "x"}, 1, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::unique_ptr<WND_VIDEO_INFO>> records;
        // Each three-letter word becomes a record; "x" keeps its place in the list with a null, so
        // the later windows keep their numbers.
        for (size_t w = 0; w < c.windows.size(); ++w) {
            const std::string& k = c.windows[w];
            if (k == "x") {
                records.push_back(nullptr);
                continue;
            }
            records.push_back(std::make_unique<WND_VIDEO_INFO>(static_cast<int>(w)));
            // The digit's character less '0' is the busy value itself: '2' gives kBusyNetwork, '3'
            // kBusyLocalFile.
            records.back()->busy = k[0] - '0';
            records.back()->byTime = k[1] == 't' ? 1 : 0;
            records.back()->synchronous = k[2] == 's' ? 1 : 0;
        }
        // A window past the end of the row has no record. GroupOf asks for windows 0..3 whatever
        // the row's length, so the two-window rows rely on the null for 2 and 3.
        const auto recordOf = [&](int w) -> WND_VIDEO_INFO* {
            return w >= 0 && static_cast<size_t>(w) < records.size() ? records[static_cast<size_t>(w)].get() : nullptr;
        };
        // In the last row the selected window has no record, and the group is empty although
        // window 0 is in step: GroupOf gives up before it looks at the others.
        EXPECT_EQ(GroupOf(c.selected, recordOf), c.group) << c.selected << " of " << c.windows.size();
    }
}

TEST(PlaybackControlRules, StreamTimesAndTheNamesMadeOfThem)
{
    // Each false row but the last breaks a single condition. 1970 is refused because the year must
    // be above it, not equal.
    const struct {
        StreamTime t;
        bool usable;
    } times[] = {
        {{2012, 3, 6, 1, 2, 3}, true},
        {{1970, 3, 6, 1, 2, 3}, false},
        {{2012, 0, 6, 1, 2, 3}, false},
        {{2012, 3, 0, 1, 2, 3}, false},
        {{}, false},
    };
    for (const auto& c : times)
        EXPECT_EQ(IsUsableStreamTime(c.t), c.usable) << c.t.year << "-" << c.t.month << "-" << c.t.day;

    const StreamTime t{2012, 3, 6, 1, 2, 3};
    // Any counter that is not above 0 adds no digits, so -1 with an empty extension leaves the
    // bare fourteen digits of the time.
    const struct {
        int counter;
        const char* extension;
        const char* name;
    } names[] = {
        {0, ".ovs", "20120306010203.ovs"},
        {1, ".ovs", "201203060102031.ovs"},
        {12, ".jpg", "2012030601020312.jpg"},
        {-1, "", "20120306010203"},
    };
    for (const auto& c : names)
        EXPECT_EQ(RecordingName(t, c.counter, c.extension), c.name);
    EXPECT_EQ(RowTimeText(t), "2012-03-0601:02:03");

    // The division drops the remainder before one is added: 10245 bytes are 10 whole KB and give
    // "11", and an exact 1024 gives "2", not "1".
    const struct {
        int64_t bytes;
        const char* text;
    } lengths[] = {{0, "1"}, {1023, "1"}, {1024, "2"}, {10 * 1024 + 5, "11"}};
    for (const auto& c : lengths)
        EXPECT_EQ(LengthText(c.bytes), c.text) << c.bytes;
}

TEST(PlaybackControlRules, LocalTimeIsTheClocksOwn)
{
    // The tests run with TZ=UTC.
    const StreamTime t = LocalTimeOf(1331000000);
    // 1331000000 is 15405 whole days, which end at 2012-03-06, and 8000 seconds more: 2 hours, 13
    // minutes and 20 seconds.
    EXPECT_EQ(RowTimeText(t), "2012-03-0602:13:20");
}

}  // namespace
