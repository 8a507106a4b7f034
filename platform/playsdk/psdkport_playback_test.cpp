// What a port keeps for one playback and what it keeps for its whole life, through both SDKs'
// front ends: a stream or file opened after another plays at normal speed, unpaused, from its own
// time, with its own colour, sound and pictures; Play plays at normal speed. The speed is the one
// the port paces its pictures at (the time a played clip takes is measured in
// bench/portspeed_bench.cpp).
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/playsdk/playm4.h"
#include "platform/playsdk/psdkport.h"
#include "platform/playsdk/reduzi.h"
#include "platform/playsdk/testclip.h"
#include "platform/surface/videosurface.h"

namespace psdkplayback {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kFps = 25;
constexpr int kPictures = 25;
constexpr int64_t kPeriodMs = 1000 / kFps;
// The clip's time at normal speed, from its first picture to its last.
constexpr int64_t kClipMs = (kPictures - 1) * kPeriodMs;
constexpr int64_t kFirstClipMs = 1781337600000LL;   // 2026-06-13 08:00:00 UTC
constexpr int64_t kSecondClipMs = 1781341200000LL;  // an hour later

// What the port's callbacks saw, and when.
struct Seen {
    std::mutex lock;
    std::vector<std::vector<uint8_t>> pictures;
    std::atomic<int> count{0};
    std::atomic<int> ends{0};
};
Seen* seen = nullptr;

void onPicture(long, char* data, long size, PSDK_FRAME_INFO* info, long, long)
{
    if (info->type != PSDK_FRAME_I420 || seen == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> guard(seen->lock);
    seen->pictures.emplace_back(data, data + size);
    ++seen->count;
}

void onFileEnd(long, void*)
{
    ++seen->ends;
}

bool waitFor(const std::function<bool()>& done)
{
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (Clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// One SDK's front end: the calls a playback makes, by the SDK's own names.
struct FrontEnd {
    const char* name;
    PsdkVendor vendor;
    int (*openFile)(long, const char*);
    int (*closeFile)(long);
    int (*setStreamOpenMode)(long, long);
    int (*openStream)(long, const unsigned char*, long, long);
    int (*closeStream)(long);
    int (*setDecodeCallback)(long, PsdkDecodeCallback);
    int (*setFileEndCallback)(long, PsdkFileEndCallback, void*);
    int (*play)(long, uint32_t);
    int (*stop)(long);
    int (*fast)(long);
    int (*inputData)(long, const unsigned char*, long);
};

const FrontEnd kMaker{.name = "maker",
                      .vendor = PsdkVendor::kMaker,
                      .openFile = RDZ_OpenFile,
                      .closeFile = RDZ_CloseFile,
                      .setStreamOpenMode = RDZ_SetStreamOpenMode,
                      .openStream = RDZ_OpenStream,
                      .closeStream = RDZ_CloseStream,
                      .setDecodeCallback = RDZ_SetDecCallBack,
                      .setFileEndCallback = RDZ_SetFileEndCallback,
                      .play = RDZ_Play,
                      .stop = RDZ_Stop,
                      .fast = RDZ_Fast,
                      .inputData = RDZ_InputData};
const FrontEnd kSecond{.name = "second vendor",
                       .vendor = PsdkVendor::kSecond,
                       .openFile = PlayM4_OpenFile,
                       .closeFile = PlayM4_CloseFile,
                       .setStreamOpenMode = PlayM4_SetStreamOpenMode,
                       .openStream = PlayM4_OpenStream,
                       .closeStream = PlayM4_CloseStream,
                       .setDecodeCallback = PlayM4_SetDecCallBack,
                       .setFileEndCallback = PlayM4_SetFileEndCallback,
                       .play = PlayM4_Play,
                       .stop = PlayM4_Stop,
                       .fast = PlayM4_Fast,
                       .inputData = PlayM4_InputData};

class PsdkPortPlaybackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        seen = &seen_;
        for (int i = 0; i < kPictures; ++i) {
            source_.push_back(MakePatternPicture(kWidth, kHeight, i));
        }
        dir_ = std::filesystem::temp_directory_path() / ("psdk_playback_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        first_ = (dir_ / "first.rec").string();
        second_ = (dir_ / "second.rec").string();
        for (const auto& [path, start] : {std::pair{first_, kFirstClipMs}, std::pair{second_, kSecondClipMs}}) {
            const std::vector<uint8_t> bytes = MakeRecordClip(source_, kFps, start);
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
    }
    void TearDown() override
    {
        std::filesystem::remove_all(dir_);
        seen = nullptr;
    }

    void forget()
    {
        std::lock_guard<std::mutex> guard(seen_.lock);
        seen_.pictures.clear();
        seen_.count = 0;
        seen_.ends = 0;
    }
    // Opens a file and plays it (shown in a window when one is given) with the callbacks set.
    void openAndPlay(const FrontEnd& sdk, long port, const std::string& path, uint32_t window = 0)
    {
        forget();
        EXPECT_NE(sdk.openFile(port, path.c_str()), 0);
        EXPECT_NE(sdk.setDecodeCallback(port, onPicture), 0);
        EXPECT_NE(sdk.setFileEndCallback(port, onFileEnd, nullptr), 0);
        EXPECT_NE(sdk.play(port, window), 0);
    }
    // The steps from normal the port paces its pictures at.
    static int speed(const FrontEnd& sdk, long port) { return PsdkFindPort(sdk.vendor, port)->speed(); }
    bool ended()
    {
        return waitFor([this] { return seen_.ends.load() > 0; });
    }
    void close(const FrontEnd& sdk, long port)
    {
        sdk.stop(port);
        sdk.closeFile(port);
    }

    Seen seen_;
    std::vector<TestPicture> source_;
    std::filesystem::path dir_;
    std::string first_;
    std::string second_;
};

// The orders a client gives a port after a fast play: the playback that follows plays at normal
// speed, every picture of it.
TEST_F(PsdkPortPlaybackTest, AfterAFastPlayANewFileAndPlayPlayAtNormalSpeed)
{
    enum class Then { kNewFileAtTheEnd, kNewFileInTheMiddle, kPlayInTheMiddle };
    struct Case {
        const char* name;
        const FrontEnd& sdk;
        Then then;
    };
    const Case cases[] = {
        {"the next file after the fast one ended", kMaker, Then::kNewFileAtTheEnd},
        {"a file opened while the fast one played", kSecond, Then::kNewFileInTheMiddle},
        {"Play while the file played fast", kMaker, Then::kPlayInTheMiddle},
        {"Play while the file played fast", kSecond, Then::kPlayInTheMiddle},
    };
    long port = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sdk.name) + ": " + c.name);
        ++port;
        openAndPlay(c.sdk, port, first_);
        ASSERT_NE(c.sdk.fast(port), 0);
        ASSERT_NE(c.sdk.fast(port), 0);
        ASSERT_EQ(speed(c.sdk, port), 2);  // four times the normal speed
        if (c.then == Then::kNewFileAtTheEnd) {
            ASSERT_TRUE(ended());
            EXPECT_EQ(speed(c.sdk, port), 2);  // to the end of its file
            close(c.sdk, port);
            openAndPlay(c.sdk, port, second_);
        } else {
            ASSERT_TRUE(waitFor([this] { return seen_.count.load() >= 3; }));
            if (c.then == Then::kNewFileInTheMiddle) {
                close(c.sdk, port);
                openAndPlay(c.sdk, port, second_);
            } else {
                ASSERT_NE(c.sdk.play(port, 0), 0);
            }
        }
        EXPECT_EQ(speed(c.sdk, port), 0);
        ASSERT_TRUE(ended());
        EXPECT_EQ(seen_.count.load(), kPictures);
        EXPECT_EQ(speed(c.sdk, port), 0);
        close(c.sdk, port);
    }
}

// A stream fed as the playback sessions feed one (opened as a file stream, all of it at once) after
// a stream that played fast in the same port.
TEST_F(PsdkPortPlaybackTest, AStreamOpenedAfterAFastOnePlaysAtNormalSpeed)
{
    const std::vector<uint8_t> clip = MakeRecordClip(source_, kFps, kFirstClipMs);
    long port = 70;
    for (const FrontEnd* sdk : {&kMaker, &kSecond}) {
        SCOPED_TRACE(sdk->name);
        ++port;
        for (bool fast : {true, false}) {
            forget();
            ASSERT_NE(sdk->setStreamOpenMode(port, kPsdkStreamFile), 0);
            ASSERT_NE(sdk->openStream(port, clip.data(), kPsdkHeadSize, kPsdkDefaultSourceBuffer), 0);
            ASSERT_NE(sdk->setDecodeCallback(port, onPicture), 0);
            EXPECT_EQ(speed(*sdk, port), 0);
            ASSERT_NE(sdk->play(port, 0), 0);
            if (fast) {
                ASSERT_NE(sdk->fast(port), 0);
                ASSERT_NE(sdk->fast(port), 0);
            }
            ASSERT_NE(sdk->inputData(port, clip.data() + kPsdkHeadSize, static_cast<long>(clip.size() - kPsdkHeadSize)),
                      0);
            ASSERT_TRUE(waitFor([this] { return seen_.count.load() == kPictures; }));
            EXPECT_EQ(speed(*sdk, port), fast ? 2 : 0);
            sdk->stop(port);
            sdk->closeStream(port);
        }
    }
}

// The time between pictures at each speed: each step doubles or halves the speed.
TEST(PsdkPicturePeriod, EachStepDoublesOrHalvesTheSpeed)
{
    const struct {
        int rate, speed;
        int64_t period;
    } cases[] = {{25, 0, 40}, {25, 1, 20}, {25, 2, 10}, {25, -1, 80}, {25, -4, 640}, {10, 4, 6}, {0, 0, 1000}};
    for (const auto& c : cases) {
        EXPECT_EQ(PsdkPicturePeriodMs(c.rate, c.speed), c.period) << c.rate << " a second, " << c.speed << " steps";
    }
}

// Colour, sound, played time, the newest picture and a pending file end belong to the playback
// that set them; the volume and the callbacks belong to the port.
TEST_F(PsdkPortPlaybackTest, WhatAPlaybackSetEndsWithItAndThePortKeepsItsOwn)
{
    const long port = 80;
    PsdkPort* sdk = PsdkFindPort(PsdkVendor::kMaker, port);
    ASSERT_NE(RDZ_SetColor(port, 0, 100, 64, 64, 64), 0);  // before the stream: it opens with it
    ASSERT_NE(RDZ_SetVolume(port, 0x1234), 0);
    auto surface = std::make_shared<VideoSurface>(kWidth, kHeight);
    const uint32_t window = VideoSurfaceRegistry::instance().add(surface);
    openAndPlay(kMaker, port, first_, window);
    ASSERT_NE(RDZ_PlaySound(port), 0);
    ASSERT_TRUE(waitFor([this] { return seen_.ends.load() > 0; }));
    {
        std::lock_guard<std::mutex> guard(seen_.lock);
        ASSERT_FALSE(seen_.pictures.empty());
        EXPECT_TRUE(seen_.pictures[0] != source_[0].i420);  // brighter
    }
    EXPECT_TRUE(sdk->soundOn());
    int32_t when[6] = {};
    long written = 0;
    EXPECT_NE(RDZ_GetPlayedTime(port, 0, when, sizeof when, &written), 0);
    EXPECT_NE(RDZ_CapturePicture(port, (dir_ / "shown.bmp").string().c_str(), 0), 0);
    close(kMaker, port);
    VideoSurfaceRegistry::instance().remove(window);

    // The next file, not played yet: nothing of the first.
    ASSERT_NE(RDZ_OpenFile(port, second_.c_str()), 0);
    int b = 0, c = 0, s = 0, h = 0;
    ASSERT_NE(RDZ_GetColor(port, 0, &b, &c, &s, &h), 0);
    EXPECT_EQ(b, 64);
    EXPECT_FALSE(sdk->soundOn());
    EXPECT_EQ(RDZ_GetPlayedTime(port, 0, when, sizeof when, &written), 0);
    EXPECT_EQ(sdk->playedMs(), 0);
    long width = 0, height = 0;
    EXPECT_EQ(RDZ_GetPictureSize(port, &width, &height), 0);
    EXPECT_EQ(RDZ_CapturePicture(port, (dir_ / "none.bmp").string().c_str(), 0), 0);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "none.bmp"));
    EXPECT_EQ(RDZ_GetVolume(port), 0x1234);
    ASSERT_NE(RDZ_CloseFile(port), 0);

    // A file closed before its end, then a stream: the stream never reports a file's end.
    openAndPlay(kMaker, port, second_);
    ASSERT_NE(RDZ_Pause(port, 1), 0);
    close(kMaker, port);
    forget();
    const std::vector<uint8_t> clip = MakeRecordClip(source_, kFps, kSecondClipMs);
    ASSERT_NE(RDZ_SetStreamOpenMode(port, kPsdkStreamFile), 0);
    ASSERT_NE(RDZ_OpenStream(port, nullptr, 0, kPsdkDefaultSourceBuffer), 0);
    ASSERT_NE(RDZ_Play(port, 0), 0);
    ASSERT_NE(RDZ_InputData(port, clip.data(), static_cast<long>(clip.size())), 0);
    ASSERT_TRUE(waitFor([this] { return seen_.count.load() == kPictures; }));
    EXPECT_EQ(seen_.ends.load(), 0);
    {
        // At its own colour, unpaused, from its own time.
        std::lock_guard<std::mutex> guard(seen_.lock);
        EXPECT_TRUE(seen_.pictures[0] == source_[0].i420);
    }
    ASSERT_NE(RDZ_GetPlayedTime(port, 0, when, sizeof when, &written), 0);
    EXPECT_EQ(sdk->playedUtcMs(), kSecondClipMs + kClipMs);
    RDZ_Stop(port);
    RDZ_CloseStream(port);
    RDZ_SetFileEndCallback(port, nullptr, nullptr);
}

}  // namespace psdkplayback
