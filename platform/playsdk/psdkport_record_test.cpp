// A port's recording through both SDKs' front ends: a playback whose whole stream waits in the
// source buffer (as a network playback's does, well ahead of the window) records what it shows:
// the stream head, then the stream's frames byte for byte from the key frame at or before the
// picture shown at the start to the picture shown at the stop, whatever the speed, in a pause and
// frame by frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "base/test/wait_until.h"
#include "platform/playsdk/playedrecord.h"
#include "platform/playsdk/playm4.h"
#include "platform/playsdk/psdkport.h"
#include "platform/playsdk/reduzi.h"
#include "platform/playsdk/testclip.h"
#include "platform/stream/streamframe.h"

namespace psdkrecord {

constexpr int kPictures = 30;
constexpr int kGroupLength = 6;
constexpr int64_t kPeriodMs = 40;
constexpr int64_t kFirstMs = 1781337600000LL;
constexpr auto kBound = std::chrono::seconds(60);

// The pictures the decode callback was handed (by their place in the stream), and one it holds
// the decoding thread in until the test lets it go: that picture is the one shown meanwhile.
struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    int holdAt = -1;
    int held = -1;
    std::vector<int> shown;
};
Gate* gate = nullptr;

void onDecoded(long, char*, long, PSDK_FRAME_INFO* info, long, long)
{
    if (info->type != PSDK_FRAME_I420) {
        return;
    }
    const int picture = static_cast<int>(info->stamp / kPeriodMs);
    std::unique_lock<std::mutex> lock(gate->lock);
    gate->shown.push_back(picture);
    gate->changed.notify_all();
    if (picture == gate->holdAt) {
        gate->held = picture;
        gate->changed.notify_all();
        gate->changed.wait_for(lock, kBound, [picture] { return gate->holdAt != picture; });
        gate->held = -1;
    }
}

// One SDK's calls.
struct FrontEnd {
    const char* name;
    bool head;  // the stream is opened with its 40-byte head, which the record file begins with
    int (*setMode)(long, long);
    int (*open)(long, const unsigned char*, long, long);
    int (*setCallback)(long, PsdkDecodeCallback);
    int (*play)(long, uint32_t);
    int (*pause)(long, int);
    int (*step)(long);
    int (*fast)(long);
    int (*slow)(long);
    int (*input)(long, const unsigned char*, long);
    int (*startRecord)(long, const char*);
    int (*stopRecord)(long);
    int (*stop)(long);
    int (*close)(long);
};

const FrontEnd kMaker{"Maker",
                      false,
                      RDZ_SetStreamOpenMode,
                      RDZ_OpenStream,
                      RDZ_SetDecCallBack,
                      RDZ_Play,
                      RDZ_Pause,
                      RDZ_OneByOne,
                      RDZ_Fast,
                      RDZ_Slow,
                      RDZ_InputData,
                      [](long port, const char* path) { return RDZ_StartRecord(port, path, 0); },
                      RDZ_StopRecord,
                      RDZ_Stop,
                      RDZ_CloseStream};
const FrontEnd kSecond{"Second",
                       true,
                       PlayM4_SetStreamOpenMode,
                       PlayM4_OpenStream,
                       PlayM4_SetDecCallBack,
                       PlayM4_Play,
                       PlayM4_Pause,
                       PlayM4_OneByOne,
                       PlayM4_Fast,
                       PlayM4_Slow,
                       PlayM4_InputData,
                       PlayM4_StartRecord,
                       PlayM4_StopRecord,
                       PlayM4_Stop,
                       PlayM4_CloseStream};

// A framed stream: its head, its bytes and the byte range of each frame, with the video
// pictures' frames (G.711 sound after every fourth picture, a key picture every kGroupLength).
struct Stream {
    std::vector<uint8_t> head;
    std::vector<uint8_t> bytes;
    std::vector<size_t> pictureStart;  // by picture
    std::vector<size_t> pictureEnd;
};

Stream MakeStream()
{
    std::vector<TestPicture> pictures;
    for (int i = 0; i < kPictures; ++i) {
        pictures.push_back(MakePatternPicture(64, 48, i));
    }
    const std::vector<std::vector<uint8_t>> units = EncodeH264(pictures, 25, true, kGroupLength);
    Stream s;
    qelstream::StreamHead head;
    head.videoCodec = qelstream::Codec::H264;
    head.width = 64;
    head.height = 48;
    head.frameRate = 25;
    head.startTimeMs = kFirstMs;
    s.head = qelstream::EncodeStreamHead(head);
    uint32_t sequence = 0;
    for (int i = 0; i < kPictures; ++i) {
        qelstream::FrameHeader h;
        h.flags = i % kGroupLength == 0 ? qelstream::kFlagKeyFrame : 0;
        h.sequence = sequence++;
        h.timeMs = kFirstMs + i * kPeriodMs;
        h.format1 = 64;
        h.format2 = 48;
        s.pictureStart.push_back(s.bytes.size());
        qelstream::AppendFrame(s.bytes, h, units[static_cast<size_t>(i)].data(),
                               static_cast<uint32_t>(units[static_cast<size_t>(i)].size()));
        s.pictureEnd.push_back(s.bytes.size());
        if (i % 4 == 1) {
            qelstream::FrameHeader a;
            a.kind = qelstream::FrameKind::Audio;
            a.codec = qelstream::Codec::G711A;
            a.sequence = sequence++;
            a.timeMs = h.timeMs;
            a.format1 = 8000;
            a.format2 = 1;
            const std::vector<uint8_t> sound(320, static_cast<uint8_t>(0xD5 + i));
            qelstream::AppendFrame(s.bytes, a, sound.data(), static_cast<uint32_t>(sound.size()));
        }
    }
    return s;
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

enum class Play { kNormal, kFast, kSlow, kPausedAndStepped };

struct Case {
    const char* name;
    Play play;
    int startAt;  // the picture shown when the recording starts (-1: before any is shown)
    int stopAt;   // ... and when it stops
};

class PsdkPortRecordTest : public ::testing::TestWithParam<std::tuple<const FrontEnd*, Case>> {
protected:
    void SetUp() override
    {
        gate = &gate_;
        dir_ = std::filesystem::temp_directory_path() / ("psdk_record_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override
    {
        Hold(-1);
        gate = nullptr;
        std::filesystem::remove_all(dir_);
    }
    // The next picture held (-1: none); a picture held before is let go.
    void Hold(int picture)
    {
        std::lock_guard<std::mutex> guard(gate_.lock);
        gate_.holdAt = picture;
        gate_.changed.notify_all();
    }
    bool WaitHeld(int picture)
    {
        std::unique_lock<std::mutex> lock(gate_.lock);
        return gate_.changed.wait_for(lock, kBound, [&] { return gate_.held == picture; });
    }
    bool WaitShown(int picture)
    {
        std::unique_lock<std::mutex> lock(gate_.lock);
        return gate_.changed.wait_for(lock, kBound,
                                      [&] { return !gate_.shown.empty() && gate_.shown.back() == picture; });
    }
    int LastShown()
    {
        std::lock_guard<std::mutex> guard(gate_.lock);
        return gate_.shown.empty() ? -1 : gate_.shown.back();
    }

    Gate gate_;
    std::filesystem::path dir_;
};

TEST_P(PsdkPortRecordTest, TheFileHoldsThePlayedFramesFromTheKeyFrameBeforeTheStartToTheStop)
{
    const FrontEnd& sdk = *std::get<0>(GetParam());
    const Case& c = std::get<1>(GetParam());
    static long nextPort = 600;
    const long port = nextPort++;
    const Stream s = MakeStream();
    const std::string path = (dir_ / "played.rec").string();

    // A playback's stream (every picture kept), its head given at the open for the second vendor.
    ASSERT_NE(sdk.setMode(port, kPsdkStreamFile), 0);
    ASSERT_NE(
        sdk.open(port, sdk.head ? s.head.data() : nullptr, sdk.head ? kPsdkHeadSize : 0, kPsdkDefaultSourceBuffer), 0);
    ASSERT_NE(sdk.setCallback(port, onDecoded), 0);
    // The whole stream waits in the source buffer, in pieces that cut frame headers.
    for (size_t at = 0; at < s.bytes.size(); at += 13) {
        const size_t n = std::min<size_t>(13, s.bytes.size() - at);
        ASSERT_NE(sdk.input(port, s.bytes.data() + at, static_cast<long>(n)), 0);
    }
    if (c.startAt < 0) {
        ASSERT_NE(sdk.startRecord(port, path.c_str()), 0);
    }
    Hold(c.startAt < 0 ? c.stopAt : c.startAt);
    ASSERT_NE(sdk.play(port, 0), 0);
    if (c.play == Play::kFast) {
        ASSERT_NE(sdk.fast(port), 0);
        ASSERT_NE(sdk.fast(port), 0);
    } else if (c.play == Play::kSlow) {
        ASSERT_NE(sdk.slow(port), 0);
    }
    if (c.startAt >= 0) {
        ASSERT_TRUE(WaitHeld(c.startAt));
        if (c.play == Play::kPausedAndStepped) {
            // Paused at the picture: the port holds the next one, the window shows this one.
            ASSERT_NE(sdk.pause(port, 1), 0);
            Hold(-1);
            ASSERT_EQ(LastShown(), c.startAt);
        }
        ASSERT_NE(sdk.startRecord(port, path.c_str()), 0);
        EXPECT_EQ(sdk.startRecord(port, path.c_str()), 0) << "a second recording while one runs";
        if (c.play == Play::kPausedAndStepped) {
            for (int picture = c.startAt + 1; picture <= c.stopAt; ++picture) {
                ASSERT_NE(sdk.step(port), 0);
                ASSERT_TRUE(WaitShown(picture));
            }
        } else {
            Hold(c.stopAt);
        }
    }
    if (c.play != Play::kPausedAndStepped) {
        ASSERT_TRUE(WaitHeld(c.stopAt));
    }
    ASSERT_EQ(LastShown(), c.stopAt);
    ASSERT_NE(sdk.stopRecord(port), 0);
    Hold(-1);
    sdk.stop(port);
    sdk.close(port);

    const int first = c.startAt < 0 ? 0 : c.startAt / kGroupLength * kGroupLength;
    std::vector<uint8_t> expected = sdk.head ? s.head : std::vector<uint8_t>();
    expected.insert(expected.end(), s.bytes.begin() + static_cast<std::ptrdiff_t>(s.pictureStart[first]),
                    s.bytes.begin() + static_cast<std::ptrdiff_t>(s.pictureEnd[static_cast<size_t>(c.stopAt)]));
    const std::vector<uint8_t> written = ReadFile(path);
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected) << "the file is not the frames of pictures " << first << " to " << c.stopAt;
}

const Case kCases[] = {
    {"InsideAGroup", Play::kNormal, 9, 20},
    {"AtAKeyFrame", Play::kNormal, 12, 17},
    {"BeforeThePlay", Play::kNormal, -1, 8},
    {"Fast", Play::kFast, 8, 22},
    {"Slow", Play::kSlow, 3, 7},
    {"PausedAndStepped", Play::kPausedAndStepped, 10, 14},
};

INSTANTIATE_TEST_SUITE_P(Plays, PsdkPortRecordTest,
                         ::testing::Combine(::testing::Values(&kMaker, &kSecond), ::testing::ValuesIn(kCases)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param)->name) + std::get<1>(info.param).name;
                         });

// A pause that comes while the next picture waits for its time holds that picture too: the
// picture shown at the pause stays (and a recording stopped then ends with it) until a step or a
// play. Played at a sixteenth of its speed, each picture waits 640 ms.
TEST(PsdkPortPause, APauseWhileThePictureWaitsForItsTimeHoldsIt)
{
    Gate held;
    gate = &held;
    constexpr long kPort = 650;
    const Stream s = MakeStream();
    PsdkPort* port = PsdkFindPort(PsdkVendor::kMaker, kPort);
    ASSERT_NE(RDZ_SetStreamOpenMode(kPort, kPsdkStreamFile), 0);
    ASSERT_NE(RDZ_OpenStream(kPort, nullptr, 0, kPsdkDefaultSourceBuffer), 0);
    ASSERT_NE(RDZ_SetDecCallBack(kPort, onDecoded), 0);
    ASSERT_NE(RDZ_Play(kPort, 0), 0);
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(RDZ_Slow(kPort), 0);
    }
    ASSERT_NE(RDZ_InputData(kPort, s.bytes.data(), static_cast<long>(s.bytes.size())), 0);
    // Picture 1 decoded after picture 0 was shown: it waits for its time.
    ASSERT_TRUE(WaitUntil([&] { return port->decodedPictures() >= 2; }));
    ASSERT_NE(RDZ_Pause(kPort, 1), 0);
    const auto shown = [&] {
        std::lock_guard<std::mutex> guard(held.lock);
        return held.shown;
    };
    ASSERT_EQ(shown(), std::vector<int>{0});
    // Three times its wait: it is not shown.
    {
        std::unique_lock<std::mutex> lock(held.lock);
        EXPECT_FALSE(
            held.changed.wait_for(lock, std::chrono::milliseconds(3 * 640), [&] { return held.shown.size() > 1; }));
    }
    EXPECT_EQ(port->playedMs(), 0);
    // A step shows it at once, then the next one is held.
    ASSERT_NE(RDZ_OneByOne(kPort), 0);
    ASSERT_TRUE(WaitUntil([&] { return port->decodedPictures() >= 3; }));
    EXPECT_EQ(shown(), (std::vector<int>{0, 1}));
    RDZ_Stop(kPort);
    RDZ_CloseStream(kPort);
    gate = nullptr;
}

MediaUnit Unit(bool framed, bool key, size_t bytes, uint8_t fill)
{
    MediaUnit unit;
    unit.framed = framed;
    unit.key = key;
    unit.frameHeader.fill(static_cast<uint8_t>(fill ^ 0xFF));
    unit.data.assign(bytes, fill);
    return unit;
}

// A stream whose group of pictures outgrows what is kept (or that has no key frame at all) keeps
// nothing: a recording then begins at the next key frame, and the memory kept is let go.
TEST(PlayedRecord, AGroupLongerThanWhatIsKeptBeginsTheRecordingAtTheNextKeyFrame)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("played_record_" + std::to_string(getpid()) + ".rec");
    PlayedRecord record;
    constexpr size_t kPiece = 1 << 20;
    ASSERT_TRUE(record.played(Unit(true, true, kPiece, 1)));
    for (size_t kept = kPiece; kept + kPiece < kPlayedRecordKeptBytes; kept += kPiece) {
        ASSERT_TRUE(record.played(Unit(true, false, kPiece, 2)));
    }
    EXPECT_GT(record.keptBytes(), kPlayedRecordKeptBytes - 2 * kPiece - 64);
    ASSERT_TRUE(record.played(Unit(true, false, 2 * kPiece, 3)));
    EXPECT_EQ(record.keptBytes(), 0u);
    ASSERT_TRUE(record.start(path.string(), {7, 7}));
    ASSERT_TRUE(record.played(Unit(true, false, 10, 4)));  // waits for a key frame
    ASSERT_TRUE(record.played(Unit(true, true, 10, 5)));
    ASSERT_TRUE(record.played(Unit(false, false, 3, 6)));  // an elementary stream's bytes: as they come
    ASSERT_TRUE(record.stop());
    std::vector<uint8_t> expected{7, 7};
    const MediaUnit key = Unit(true, true, 10, 5);
    expected.insert(expected.end(), key.frameHeader.begin(), key.frameHeader.end());
    expected.insert(expected.end(), key.data.begin(), key.data.end());
    expected.insert(expected.end(), 3, 6);
    EXPECT_EQ(ReadFile(path.string()), expected);
    std::filesystem::remove(path);
    EXPECT_FALSE(record.stop());
}

}  // namespace psdkrecord
