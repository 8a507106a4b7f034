#include "logic/playback/decodechannel.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/playsdk/playm4.h"
#include "platform/playsdk/psdkport.h"
#include "platform/playsdk/reduzi.h"
#include "platform/playsdk/testclip.h"
#include "platform/playsdk/waveout.h"
#include "platform/stream/streamframe.h"

namespace {

using Type = int32_t;
constexpr Type kReduzi = CDecodeSoftChannel::kTypeReduzi;
constexpr Type kPlayCtrl = CDecodeSoftChannel::kTypePlayCtrl;

struct Pictures {
    std::mutex lock;
    std::vector<std::vector<uint8_t>> got;
};
Pictures* g_pictures = nullptr;
std::atomic<int> g_fileEnds{0};

void OnFileEnd(long, void*)
{
    ++g_fileEnds;
}

void OnPicture(long, char* data, long size, PSDK_FRAME_INFO* info, long, long)
{
    if (info->type != PSDK_FRAME_I420 || g_pictures == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> guard(g_pictures->lock);
    g_pictures->got.emplace_back(data, data + size);
}

// The steps from normal the channel's player paces its open stream or file at (each doubles or
// halves the speed; 0 while it plays nothing), as the player SDK's port has it.
int PlayerSpeed(const CDecodeSoftChannel& channel)
{
    const PsdkPort* port =
        channel.Type() == CDecodeSoftChannel::kTypeReduzi     ? PsdkFindPort(PsdkVendor::kMaker, channel.Port())
        : channel.Type() == CDecodeSoftChannel::kTypePlayCtrl ? PsdkFindPort(PsdkVendor::kSecond, channel.Port())
                                                              : nullptr;
    return port != nullptr ? port->speed() : 0;
}

bool WaitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 3000 && !done(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// A recording as the devices keep it: a container stream (with the stream head in front for the
// second vendor) of lossless H.264 pictures, one every 40 ms from 2026-06-13 08:00:00 UTC.
class DecodeChannelTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;
    static constexpr int64_t kStartMs = 1781337600000LL;

    void SetUp() override
    {
        g_pictures = &pictures_;
        for (int i = 0; i < 8; ++i) {
            source_.push_back(MakePatternPicture(kWidth, kHeight, i));
        }
        qelstream::StreamHead head;
        head.videoCodec = qelstream::Codec::H264;
        head.width = kWidth;
        head.height = kHeight;
        head.frameRate = 25;
        head_ = qelstream::EncodeStreamHead(head);
        auto units = EncodeH264(source_, 25, true, 4);
        for (size_t i = 0; i < units.size(); ++i) {
            qelstream::FrameHeader v;
            v.kind = qelstream::FrameKind::Video;
            v.codec = qelstream::Codec::H264;
            v.flags = i % 4 == 0 ? qelstream::kFlagKeyFrame : 0;
            v.sequence = static_cast<uint32_t>(i);
            v.timeMs = kStartMs + static_cast<int64_t>(i) * 40;
            v.format1 = kWidth;
            v.format2 = kHeight;
            qelstream::AppendFrame(frames_, v, units[i].data(), static_cast<uint32_t>(units[i].size()));
        }
        dir_ = std::filesystem::temp_directory_path() / ("qel-decode-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        SetWaveOutSinkFactory([] { return MakeSilentPcmSink(1280); });
    }
    void TearDown() override
    {
        g_pictures = nullptr;
        std::filesystem::remove_all(dir_);
        SetWaveOutSinkFactory(nullptr);
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> guard(pictures_.lock);
        return pictures_.got.size();
    }
    // The channel's stream opened and playing, with the decoded pictures collected.
    void OpenAndPlay(CDecodeSoftChannel& channel, Type type)
    {
        const uint8_t* head = type == kPlayCtrl ? head_.data() : nullptr;
        ASSERT_NE(channel.OpenStream(0, type, 1, head, type == kPlayCtrl ? 40 : 0), 0);
        ASSERT_NE(type == kReduzi ? RDZ_SetDecCallBack(channel.Port(), OnPicture)
                                  : PlayM4_SetDecCallBack(channel.Port(), OnPicture),
                  0);
        ASSERT_NE(channel.Play(0), 0);
    }
    // The source picture as the SDK hands it out: U first for the maker's, V first for PlayCtrl.
    std::vector<uint8_t> Expected(size_t i, Type type) const
    {
        std::vector<uint8_t> want = source_[i].i420;
        if (type == kPlayCtrl) {
            const size_t luma = kWidth * kHeight;
            std::vector<uint8_t> u(want.begin() + luma, want.begin() + luma * 5 / 4);
            std::copy(want.begin() + luma * 5 / 4, want.end(), want.begin() + luma);
            std::copy(u.begin(), u.end(), want.begin() + luma * 5 / 4);
        }
        return want;
    }

    Pictures pictures_;
    std::vector<TestPicture> source_;
    std::vector<uint8_t> head_;
    std::vector<uint8_t> frames_;
    std::filesystem::path dir_;
};

class FrontEndTest : public DecodeChannelTest, public ::testing::WithParamInterface<Type> {};

// A recorded stream fed in network-sized pieces decodes to the source pictures, through either SDK.
TEST_P(FrontEndTest, StreamDecodesToTheSourcePictures)
{
    const Type type = GetParam();
    CDecodeSoftChannel channel(type == kReduzi ? 40 : 41);
    OpenAndPlay(channel, type);
    EXPECT_EQ(channel.Opened(), 1);
    EXPECT_EQ(channel.Type(), type);
    for (size_t at = 0; at < frames_.size(); at += 1000) {
        const size_t n = std::min<size_t>(1000, frames_.size() - at);
        ASSERT_NE(channel.InputData(0, frames_.data() + at, static_cast<int32_t>(n)), 0);
    }
    ASSERT_TRUE(WaitFor([this] { return Count() >= source_.size() - 1; }));
    EXPECT_NE(channel.Stop(0), 0);
    EXPECT_NE(channel.CloseStream(0), 0);
    EXPECT_EQ(channel.Opened(), 0);
    EXPECT_EQ(channel.Type(), CDecodeSoftChannel::kTypeNone);
    std::lock_guard<std::mutex> guard(pictures_.lock);
    for (size_t i = 0; i < pictures_.got.size(); ++i) {
        EXPECT_EQ(pictures_.got[i], Expected(i, type)) << "picture " << i;
    }
}

// A record file written by the channel plays again through OpenFile to the same pictures.
TEST_P(FrontEndTest, RecordFilePlaysBack)
{
    const Type type = GetParam();
    CDecodeSoftChannel channel(type == kReduzi ? 42 : 43);
    OpenAndPlay(channel, type);
    const std::string path = (dir_ / "clip.rec").string();
    ASSERT_NE(channel.StartRecord(0, path.c_str(), 0), 0);
    ASSERT_NE(channel.InputData(0, frames_.data(), static_cast<int32_t>(frames_.size())), 0);
    ASSERT_TRUE(WaitFor([this] { return Count() >= source_.size() - 1; }));
    EXPECT_NE(channel.StopRecord(0), 0);
    channel.Stop(0);
    channel.CloseStream(0);
    {
        std::lock_guard<std::mutex> guard(pictures_.lock);
        pictures_.got.clear();
    }
    ASSERT_NE(channel.OpenFile(0, type, path.c_str()), 0);
    ASSERT_NE(type == kReduzi ? RDZ_SetDecCallBack(channel.Port(), OnPicture)
                              : PlayM4_SetDecCallBack(channel.Port(), OnPicture),
              0);
    g_fileEnds = 0;
    ASSERT_NE(channel.SetFileEndCallback(0, OnFileEnd, nullptr), 0);
    ASSERT_NE(channel.Play(0), 0);
    ASSERT_TRUE(WaitFor([this] { return Count() >= source_.size() - 1; }));
    EXPECT_TRUE(WaitFor([] { return g_fileEnds.load() == 1; }));
    channel.Stop(0);
    EXPECT_NE(channel.CloseFile(0), 0);
    std::lock_guard<std::mutex> guard(pictures_.lock);
    EXPECT_EQ(pictures_.got[0], Expected(0, type));
}

// The playback window names its snapshots and recordings "<folder>\<name>", as the system writes
// names: the files are made in that folder, and the recording opens again by that name.
TEST_P(FrontEndTest, NamesWrittenWithABackslashAreFilesInTheirFolder)
{
    const Type type = GetParam();
    CDecodeSoftChannel channel(type == kReduzi ? 52 : 53);
    channel.SetWindow(0x7778);  // the SDK keeps the newest picture of a shown stream
    OpenAndPlay(channel, type);
    const std::filesystem::path folder = dir_ / "Record";
    std::filesystem::create_directories(folder);
    const std::string record = folder.string() + "\\clip.kvr";
    const std::string picture = folder.string() + "\\snap.jpg";
    ASSERT_NE(channel.StartRecord(0, record.c_str(), 0), 0);
    ASSERT_NE(channel.InputData(0, frames_.data(), static_cast<int32_t>(frames_.size())), 0);
    ASSERT_TRUE(WaitFor([this] { return Count() >= source_.size() - 1; }));
    EXPECT_NE(channel.SnapPicture(0, picture.c_str(), 1), 0);
    EXPECT_NE(channel.StopRecord(0), 0);
    channel.Stop(0);
    channel.CloseStream(0);
    EXPECT_GT(std::filesystem::file_size(folder / "clip.kvr"), 0u);
    EXPECT_GT(std::filesystem::file_size(folder / "snap.jpg"), 0u);
    EXPECT_FALSE(std::filesystem::exists(record));
    EXPECT_FALSE(std::filesystem::exists(picture));
    EXPECT_NE(channel.OpenFile(0, type, record.c_str()), 0);
    EXPECT_NE(channel.CloseFile(0), 0);
}

// A new program folder has no record folder yet: the first recording makes its folders, with
// either SDK.
TEST_P(FrontEndTest, TheFirstRecordingMakesItsFolder)
{
    const Type type = GetParam();
    CDecodeSoftChannel channel(type == kReduzi ? 54 : 55);
    OpenAndPlay(channel, type);
    const std::filesystem::path folder = dir_ / "fresh" / "Record";
    ASSERT_FALSE(std::filesystem::exists(folder));
    const std::string record = (folder / "first.kvr").string();
    ASSERT_NE(channel.StartRecord(0, record.c_str(), 0), 0);
    ASSERT_NE(channel.InputData(0, frames_.data(), static_cast<int32_t>(frames_.size())), 0);
    ASSERT_TRUE(WaitFor([this] { return Count() >= 1; }));  // a picture played, and recorded
    EXPECT_NE(channel.StopRecord(0), 0);
    channel.Stop(0);
    channel.CloseStream(0);
    ASSERT_TRUE(std::filesystem::exists(record));
    EXPECT_GT(std::filesystem::file_size(record), head_.size());
}

// Nor a picture folder: the first snapshot, named as the playback bar names it, makes its folders,
// with either SDK and in either picture format.
TEST_P(FrontEndTest, TheFirstSnapshotMakesItsFolder)
{
    const Type type = GetParam();
    CDecodeSoftChannel channel(type == kReduzi ? 56 : 57);
    channel.SetWindow(0x7779);  // the SDK keeps the newest picture of a shown stream
    OpenAndPlay(channel, type);
    ASSERT_NE(channel.InputData(0, frames_.data(), static_cast<int32_t>(frames_.size())), 0);
    ASSERT_TRUE(WaitFor([this] { return Count() >= source_.size() - 1; }));
    struct Case {
        int32_t format;
        const char* name;
        std::string magic;
    };
    for (const Case& c : {Case{1, "first.jpg", "\xFF\xD8"}, Case{0, "first.bmp", "BM"}}) {
        const std::filesystem::path folder = dir_ / ("fresh-" + std::string(c.name)) / "Picture";
        ASSERT_FALSE(std::filesystem::exists(folder));
        EXPECT_NE(channel.SnapPicture(0, (folder.string() + "\\" + c.name).c_str(), c.format), 0) << c.name;
        std::ifstream file(folder / c.name, std::ios::binary);
        std::string head(2, '\0');
        EXPECT_TRUE(file.read(head.data(), 2)) << c.name;
        EXPECT_EQ(head, c.magic) << c.name;
    }
    channel.Stop(0);
    channel.CloseStream(0);
}

INSTANTIATE_TEST_SUITE_P(Sdks, FrontEndTest, ::testing::Values(kReduzi, kPlayCtrl),
                         [](const auto& info) { return info.param == kReduzi ? "Reduzi" : "PlayCtrl"; });

// A PlayCtrl recording is the 40-byte stream head, then the frames the SDK played, from the key
// frame at or before the picture shown at the start: not the blocks it accepted ahead of them.
TEST_F(DecodeChannelTest, PlayCtrlRecordingIsHeadThenThePlayedFrames)
{
    // Where each frame of the stream begins.
    std::vector<size_t> starts;
    for (size_t at = 0; at < frames_.size();) {
        qelstream::FrameView view;
        size_t used = 0;
        ASSERT_EQ(qelstream::ParseFrame(frames_.data() + at, frames_.size() - at, &view, &used),
                  qelstream::ParseResult::Frame);
        starts.push_back(at);
        at += used;
    }
    ASSERT_EQ(starts.size(), 8u);
    CDecodeSoftChannel channel(44);
    OpenAndPlay(channel, kPlayCtrl);
    // Pictures 0 to 5 shown (key frames 0 and 4), then a pause.
    ASSERT_NE(channel.InputData(0, frames_.data(), static_cast<int32_t>(starts[6])), 0);
    ASSERT_TRUE(WaitFor([this] { return Count() == 6; }));
    ASSERT_NE(channel.Pause(0, 1), 0);
    const std::string path = (dir_ / "a" / "b" / "rec.mp4").string();
    ASSERT_EQ(channel.StartRecord(0, path.c_str(), 0), 1);
    // Accepted while the window shows picture 5: not played, so not recorded.
    ASSERT_NE(channel.InputData(0, frames_.data() + starts[6], static_cast<int32_t>(frames_.size() - starts[6])), 0);
    // A block larger than the source buffer is refused and not recorded.
    std::vector<uint8_t> huge(CDecodeSoftChannel::kPlayCtrlSourceBuffer + 10, 0);
    EXPECT_EQ(channel.InputData(0, huge.data(), static_cast<int32_t>(huge.size())), 0);
    EXPECT_EQ(channel.StopRecord(0), 1);
    std::vector<uint8_t> want = head_;
    want.insert(want.end(), frames_.begin() + static_cast<std::ptrdiff_t>(starts[4]),
                frames_.begin() + static_cast<std::ptrdiff_t>(starts[6]));
    std::vector<uint8_t> got(std::filesystem::file_size(path));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fread(got.data(), 1, got.size(), f), got.size());
    std::fclose(f);
    EXPECT_EQ(got, want);
    channel.Stop(0);
    channel.CloseStream(0);
    // A file that cannot be created: 0.
    OpenAndPlay(channel, kPlayCtrl);
    EXPECT_EQ(channel.StartRecord(0, "/proc/none/rec.mp4", 0), 0);
    channel.Stop(0);
    channel.CloseStream(0);
}

// Snapshots of the newest picture; the played time is the base time plus the milliseconds played.
TEST_F(DecodeChannelTest, PlayCtrlSnapshotsAndPlayedTime)
{
    CDecodeSoftChannel channel(45);
    channel.SetWindow(0x7777);  // the SDK keeps the newest picture of a shown stream
    OpenAndPlay(channel, kPlayCtrl);
    int32_t record[6] = {};
    int32_t size = 0;
    EXPECT_EQ(channel.GetPlayedTime(0, 0, record, sizeof record, &size), 0);  // no base time yet
    channel.SetUserData(kStartMs / 1000);
    ASSERT_NE(channel.InputData(0, frames_.data(), static_cast<int32_t>(frames_.size())), 0);
    ASSERT_TRUE(WaitFor([this] { return Count() >= source_.size() - 1; }));
    ASSERT_EQ(channel.GetPlayedTime(0, 0, record, sizeof record, &size), 1);
    EXPECT_EQ(size, 24);
    EXPECT_EQ((std::vector<int32_t>(record, record + 6)), (std::vector<int32_t>{2026, 6, 13, 8, 0, 0}));

    const std::string jpeg = (dir_ / "snap" / "one.jpg").string();
    const std::string bmp = (dir_ / "snap" / "one.bmp").string();
    EXPECT_NE(channel.SnapPicture(0, jpeg.c_str(), 1), 0);
    EXPECT_NE(channel.SnapPicture(0, bmp.c_str(), 0), 0);
    EXPECT_EQ(channel.SnapPicture(0, (dir_ / "snap" / "x.png").string().c_str(), 2), 0);
    EXPECT_EQ(channel.SnapPicture(0, "/proc/none/x.jpg", 1), 0);
    auto starts = [](const std::string& path, const char* magic) {
        char bytes[2] = {};
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (f == nullptr) {
            return false;
        }
        bool ok = std::fread(bytes, 1, 2, f) == 2 && std::memcmp(bytes, magic, 2) == 0;
        std::fclose(f);
        return ok;
    };
    EXPECT_TRUE(starts(jpeg, "\xFF\xD8"));
    EXPECT_TRUE(starts(bmp, "BM"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "snap" / "x.png"));
    channel.Stop(0);
    channel.CloseStream(0);
}

// A base time dates the playback it was given for: that stream's or file's close takes it along,
// so the next playback of the channel (one over files gets none) is not dated from it. One given
// while a stream plays is the next playback's (a seek's, before the old stream has closed), so
// that close keeps it, as a close with nothing open does.
TEST_F(DecodeChannelTest, ABaseTimeGoesWithThePlaybackItWasGivenFor)
{
    const std::string file = (dir_ / "played.hav").string();
    {
        std::vector<uint8_t> bytes = head_;
        bytes.insert(bytes.end(), frames_.begin(), frames_.end());
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good());
    }
    const struct {
        const char* name;
        bool overFile;        // the first playback is of a file, else a stream
        bool givenWhileOpen;  // the base time is given while the first one plays
        bool nextDated;       // the next stream's played time is dated from it
    } cases[] = {
        {"a stream's", false, false, false},
        {"a file's", true, false, false},
        {"the next playback's, given while the stream played", false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDecodeSoftChannel channel(46);
        if (!c.givenWhileOpen)
            channel.SetUserData(kStartMs / 1000);
        if (c.overFile) {
            ASSERT_NE(channel.OpenFile(0, kPlayCtrl, file.c_str()), 0);
            ASSERT_NE(channel.Play(0), 0);
        } else {
            OpenAndPlay(channel, kPlayCtrl);
        }
        if (c.givenWhileOpen)
            channel.SetUserData(kStartMs / 1000);
        channel.Stop(0);
        if (c.overFile)
            channel.CloseFile(0);
        else
            channel.CloseStream(0);
        {
            std::lock_guard<std::mutex> guard(pictures_.lock);
            pictures_.got.clear();
        }
        OpenAndPlay(channel, kPlayCtrl);
        ASSERT_NE(channel.InputData(0, frames_.data(), static_cast<int32_t>(frames_.size())), 0);
        ASSERT_TRUE(WaitFor([this] { return Count() >= source_.size() - 1; }));
        int32_t record[6] = {};
        int32_t size = 0;
        // Undated without a base time: the bar takes the clock's.
        ASSERT_EQ(channel.GetPlayedTime(0, 0, record, sizeof record, &size), c.nextDated ? 1 : 0);
        if (c.nextDated)
            EXPECT_EQ((std::vector<int32_t>(record, record + 6)), (std::vector<int32_t>{2026, 6, 13, 8, 0, 0}));
        channel.Stop(0);
        channel.CloseStream(0);
    }
    // A close with nothing open (a playback stopped before its stream came) keeps the base time
    // given for the next playback.
    CDecodeSoftChannel channel(47);
    channel.SetUserData(kStartMs / 1000);
    channel.CloseStream(0);
    channel.CloseFile(0);
    {
        std::lock_guard<std::mutex> guard(pictures_.lock);
        pictures_.got.clear();
    }
    OpenAndPlay(channel, kPlayCtrl);
    ASSERT_NE(channel.InputData(0, frames_.data(), static_cast<int32_t>(frames_.size())), 0);
    ASSERT_TRUE(WaitFor([this] { return Count() >= source_.size() - 1; }));
    int32_t record[6] = {};
    int32_t size = 0;
    ASSERT_EQ(channel.GetPlayedTime(0, 0, record, sizeof record, &size), 1);
    EXPECT_EQ((std::vector<int32_t>(record, record + 6)), (std::vector<int32_t>{2026, 6, 13, 8, 0, 0}));
    channel.Stop(0);
    channel.CloseStream(0);
}

// Only one channel sounds: sound on B silences A. A sound asked before the stream plays is
// turned on by Play.
TEST_F(DecodeChannelTest, OneChannelSoundsAtATime)
{
    CDecodeSoftChannel a(46);
    CDecodeSoftChannel b(47);
    OpenAndPlay(a, kReduzi);
    OpenAndPlay(b, kPlayCtrl);
    ASSERT_NE(a.PlaySound(0), 0);
    EXPECT_EQ(a.SoundState(), CDecodeSoftChannel::kSoundOn);
    EXPECT_TRUE(PsdkFindPort(PsdkVendor::kMaker, 46)->soundOn());
    ASSERT_NE(b.PlaySound(0), 0);
    EXPECT_FALSE(PsdkFindPort(PsdkVendor::kMaker, 46)->soundOn());
    EXPECT_TRUE(PsdkFindPort(PsdkVendor::kSecond, 47)->soundOn());
    b.StopSound(0);
    EXPECT_EQ(b.SoundState(), CDecodeSoftChannel::kSoundStopped);
    EXPECT_FALSE(PsdkFindPort(PsdkVendor::kSecond, 47)->soundOn());
    a.Stop(0);
    b.Stop(0);
    a.CloseStream(0);
    b.CloseStream(0);
    EXPECT_EQ(a.SoundState(), CDecodeSoftChannel::kSoundNone);

    CDecodeSoftChannel idle(48);
    EXPECT_EQ(idle.PlaySound(0), 0);  // no stream yet: wanted
    EXPECT_EQ(idle.SoundState(), CDecodeSoftChannel::kSoundWanted);
    OpenAndPlay(idle, kReduzi);
    EXPECT_EQ(idle.SoundState(), CDecodeSoftChannel::kSoundOn);
    idle.Stop(0);
    idle.CloseStream(0);
}

TEST_F(DecodeChannelTest, ChannelWithoutStreamDoesNothing)
{
    CDecodeSoftChannel channel(49);
    const uint8_t byte = 0;
    EXPECT_EQ(channel.InputData(0, &byte, 1), 0);
    EXPECT_EQ(channel.Play(0), 0);
    EXPECT_EQ(channel.GetVolume(0), 0);
    EXPECT_EQ(channel.ResetBuffer(0), 0);
    EXPECT_EQ(channel.StartRecord(0, (dir_ / "r").string().c_str(), 0), 0);
    EXPECT_EQ(channel.CloseStream(0), 1);
    EXPECT_EQ(channel.OpenStream(0, 9, 1, nullptr, 0), 0);
    EXPECT_EQ(channel.Opened(), 1);
}

// The stream opens on the session's network thread while the operator's controls reach the same
// channel from another: the channel's state is shared between them.
TEST_F(DecodeChannelTest, ControlsWhileAnotherThreadOpensAndClosesTheStream)
{
    CDecodeSoftChannel channel(51);
    std::atomic<bool> done{false};
    std::thread network([&] {
        for (int i = 0; i < 20; ++i) {
            EXPECT_NE(channel.OpenStream(0, kPlayCtrl, 1, head_.data(), 40), 0);
            EXPECT_NE(channel.CloseStream(0), 0);
        }
        done = true;
    });
    for (int i = 0; i < 10000 && !done.load(); ++i) {
        channel.Pause(0, i % 2);
        channel.GetPlayPos(0);
    }
    network.join();
    EXPECT_EQ(channel.Opened(), 0);
    EXPECT_EQ(channel.Type(), CDecodeSoftChannel::kTypeNone);
}

TEST_F(DecodeChannelTest, IvsOverlayOnlyForTheChannelsWindow)
{
    CDecodeSoftChannel channel(50);
    channel.SetWindow(0x100123);
    OpenAndPlay(channel, kReduzi);
    EXPECT_EQ(channel.SetIvsDraw(0x100124, "cam-1"), 0);
    EXPECT_EQ(channel.SetIvsDraw(0x100123, nullptr), 0);
    EXPECT_STREQ(channel.OverlayChannelKey(), "");
    EXPECT_EQ(channel.SetIvsDraw(0x100123, "cam-1"), 1);
    EXPECT_STREQ(channel.OverlayChannelKey(), "cam-1");
    channel.Stop(0);
    channel.CloseStream(0);
}

// Each file or stream a channel opens plays at normal speed, whatever the one before it in the
// channel played at: the window's speed record starts at normal with every playback. The speed is
// the one the channel's player paces its pictures at (the time a played clip takes is measured in
// bench/portspeed_bench.cpp).
TEST_F(DecodeChannelTest, EveryOpenedFileOrStreamPlaysAtNormalSpeedAfterAFastOne)
{
    constexpr int kPictures = 25;
    std::vector<TestPicture> pictures;
    for (int i = 0; i < kPictures; ++i) {
        pictures.push_back(MakePatternPicture(kWidth, kHeight, i));
    }
    const std::vector<uint8_t> clip = MakeRecordClip(pictures, 25, kStartMs);
    const std::string file = (dir_ / "clip.rec").string();
    {
        std::FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(clip.data(), 1, clip.size(), f), clip.size());
        std::fclose(f);
    }
    enum class Kind { kFile, kStream };
    struct Case {
        const char* name;
        Type type;
        Kind first, then;
    };
    const Case cases[] = {
        {"a local file after a fast one", kReduzi, Kind::kFile, Kind::kFile},
        {"a network playback after a fast one", kPlayCtrl, Kind::kStream, Kind::kStream},
        {"a network playback after a fast local file", kPlayCtrl, Kind::kFile, Kind::kStream},
    };
    int32_t port = 52;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDecodeSoftChannel channel(++port);
        ASSERT_NE(c.type == kReduzi ? RDZ_SetDecCallBack(port, OnPicture) : PlayM4_SetDecCallBack(port, OnPicture), 0);
        for (int round = 0; round < 2; ++round) {
            const Kind kind = round == 0 ? c.first : c.then;
            const bool fast = round == 0;
            {
                std::lock_guard<std::mutex> guard(pictures_.lock);
                pictures_.got.clear();
            }
            if (kind == Kind::kFile) {
                ASSERT_NE(channel.OpenFile(0, c.type, file.c_str()), 0);
            } else {
                // As a playback session opens its stream: not real time, the second vendor's
                // with the head in front.
                const uint8_t* head = c.type == kPlayCtrl ? clip.data() : nullptr;
                ASSERT_NE(channel.OpenStream(0, c.type, 0, head, c.type == kPlayCtrl ? 40 : 0), 0);
            }
            // Opened and played at normal speed, whatever the one before played at.
            EXPECT_EQ(PlayerSpeed(channel), 0);
            ASSERT_NE(channel.Play(0), 0);
            EXPECT_EQ(PlayerSpeed(channel), 0);
            if (fast) {
                ASSERT_NE(channel.Fast(0), 0);
                ASSERT_NE(channel.Fast(0), 0);
                EXPECT_EQ(PlayerSpeed(channel), 2);  // four times the normal speed
            }
            if (kind == Kind::kStream) {
                ASSERT_NE(channel.InputData(0, clip.data() + 40, static_cast<int32_t>(clip.size() - 40)), 0);
            }
            ASSERT_TRUE(WaitFor([&] { return Count() == static_cast<size_t>(kPictures); }));
            EXPECT_EQ(PlayerSpeed(channel), fast ? 2 : 0);
            channel.Stop(0);
            if (kind == Kind::kFile) {
                channel.CloseFile(0);
            } else {
                channel.CloseStream(0);
            }
        }
    }
}

TEST_F(DecodeChannelTest, TableHoldsUpToSixtyFourChannels)
{
    CDecodeChannelTable* table = CDecodeChannelTable::GetInstance();
    EXPECT_EQ(table, CDecodeChannelTable::GetInstance());
    ASSERT_EQ(table->CreateChannels(64), 1);
    auto* last = dynamic_cast<CDecodeSoftChannel*>(table->GetChannel(63));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->Port(), 63);
    CDecodeChannel* first = table->GetChannel(0);
    EXPECT_EQ(table->CreateChannels(65), 0);
    EXPECT_EQ(table->ChannelCount(), 64);
    ASSERT_EQ(table->CreateChannels(4), 1);
    EXPECT_EQ(table->GetChannel(0), first);  // kept
    EXPECT_EQ(table->GetChannel(4), nullptr);
    EXPECT_EQ(table->GetChannel(-1), nullptr);
    ASSERT_EQ(table->CreateChannels(64), 1);
    EXPECT_EQ(table->GetChannel(63), last);  // slots above the count were kept
}

// Talk audio from a second vendor's device plays through the PCM renderer; the maker's through
// the SDK's shared sound.
TEST_F(DecodeChannelTest, TalkAudioThroughEitherPath)
{
    CDecodeChannelTable* table = CDecodeChannelTable::GetInstance();
    ASSERT_EQ(table->OpenTalkAudio(99, kPlayCtrl, CDecodeChannelTable::kTalkCodecNarrow), 1);
    auto* renderer = dynamic_cast<qellogic::CPcmRender*>(table->TalkRenderer());
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->SampleRate(), 8000);
    std::vector<uint8_t> pcm(640, 0);
    EXPECT_EQ(table->InputTalkAudio(kPlayCtrl, 640, pcm.data(), 99), 0);
    ASSERT_EQ(table->OpenTalkAudio(99, kPlayCtrl, 0), 1);
    EXPECT_EQ(dynamic_cast<qellogic::CPcmRender*>(table->TalkRenderer())->SampleRate(), 16000);
    EXPECT_EQ(table->CloseTalkAudio(kPlayCtrl, 99), 0);
    EXPECT_EQ(table->TalkRenderer(), nullptr);
    EXPECT_EQ(table->InputTalkAudio(kPlayCtrl, 640, pcm.data(), 99), 0);

    EXPECT_NE(table->OpenTalkAudio(100, kReduzi, 0), 0);
    EXPECT_TRUE(PsdkFindPort(PsdkVendor::kMaker, 100)->soundOn());
    EXPECT_EQ(table->OpenTalkAudio(100, 7, 0), 0);
    EXPECT_NE(table->CloseTalkAudio(kReduzi, 100), 0);
    EXPECT_FALSE(PsdkFindPort(PsdkVendor::kMaker, 100)->soundOn());
}

}  // namespace
