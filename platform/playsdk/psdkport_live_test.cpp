// A live port fed faster than it decodes: its decoding thread is held inside the hand-over of the
// first picture while groups of pictures arrive, then let go. A live stream goes on from the newest
// key frame it was given (the pictures before it are not decoded); a file stream and a played file
// lose nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/test/heap_calls.h"
#include "base/test/wait_until.h"
#include "platform/playsdk/mediadecoder.h"
#include "platform/playsdk/psdkport.h"
#include "platform/playsdk/reduzi.h"
#include "platform/playsdk/testclip.h"
#include "platform/stream/streamframe.h"

namespace livedrop {

constexpr int64_t kFirstTimeMs = 1765500000000;
constexpr int64_t kPeriodMs = 40;  // 25 pictures a second
constexpr auto kBound = std::chrono::seconds(30);
constexpr long kModeNotSet = -1;

// Holds the decoding thread in the first picture's hand-over until it is let go, and notes every
// picture's place in the stream (its time over the period).
struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
    bool open = false;
    bool fileEnded = false;
    std::vector<int64_t> shown;
};
Gate* gate = nullptr;

void onPicture(long, char*, long, PSDK_FRAME_INFO* info, long, long)
{
    if (info->type != PSDK_FRAME_I420) {
        return;
    }
    std::unique_lock<std::mutex> lock(gate->lock);
    gate->shown.push_back(info->stamp / kPeriodMs);
    gate->entered = true;
    gate->changed.notify_all();
    gate->changed.wait_for(lock, kBound, [] { return gate->open; });
}

void onFileEnd(long, void*)
{
    std::lock_guard<std::mutex> guard(gate->lock);
    gate->fileEnded = true;
    gate->changed.notify_all();
}

template <typename Done>
bool WaitFor(const Done& done)
{
    std::unique_lock<std::mutex> lock(gate->lock);
    return gate->changed.wait_for(lock, kBound, done);
}

// Groups of pictures of the given length in the frame container, one frame a period apart, a key
// frame first in each group (lossless pictures of grain, so that five groups take more than a file
// read's 64 KiB).
// Access units of width x height pictures in the port's frames, a key frame every groupLength.
std::vector<std::vector<uint8_t>> Framed(const std::vector<std::vector<uint8_t>>& units, int groupLength, int width,
                                         int height)
{
    std::vector<std::vector<uint8_t>> frames;
    for (size_t i = 0; i < units.size(); ++i) {
        qelstream::FrameHeader h;
        h.flags = i % static_cast<size_t>(groupLength) == 0 ? qelstream::kFlagKeyFrame : 0;
        h.sequence = static_cast<uint32_t>(i);
        h.timeMs = kFirstTimeMs + static_cast<int64_t>(i) * kPeriodMs;
        h.format1 = static_cast<uint16_t>(width);
        h.format2 = static_cast<uint16_t>(height);
        frames.push_back(qelstream::EncodeFrame(h, units[i].data(), static_cast<uint32_t>(units[i].size())));
    }
    return frames;
}

std::vector<std::vector<uint8_t>> FramedClip(int groups, int groupLength)
{
    std::vector<TestPicture> pictures;
    for (int i = 0; i < groups * groupLength; ++i) {
        pictures.push_back(MakeCameraPicture(64, 48, i));
    }
    return Framed(EncodeH264(pictures, 25, true, groupLength), groupLength, 64, 48);
}

std::vector<int64_t> Range(int64_t from, int64_t to)
{
    std::vector<int64_t> out;
    for (int64_t i = from; i < to; ++i) {
        out.push_back(i);
    }
    return out;
}

class PsdkPortLiveTest : public ::testing::Test {
protected:
    void SetUp() override { gate = &gate_; }
    void TearDown() override
    {
        Open();
        gate = nullptr;
    }
    void Open()
    {
        std::lock_guard<std::mutex> guard(gate_.lock);
        gate_.open = true;
        gate_.changed.notify_all();
    }
    std::vector<int64_t> Shown()
    {
        std::lock_guard<std::mutex> guard(gate_.lock);
        return gate_.shown;
    }
    // Feeds the key frame that starts a group and holds its hand-over (the decoding thread busy
    // with it); returns the group's other frames as one run of bytes, to feed meanwhile.
    std::vector<uint8_t> HoldKeyFrame(long port, const std::vector<std::vector<uint8_t>>& frames, size_t first,
                                      size_t length)
    {
        {
            std::lock_guard<std::mutex> guard(gate_.lock);
            gate_.entered = gate_.open = false;
        }
        EXPECT_NE(RDZ_InputData(port, frames[first].data(), static_cast<long>(frames[first].size())), 0);
        EXPECT_TRUE(WaitFor([] { return gate->entered; }));
        std::vector<uint8_t> rest;
        for (size_t i = first + 1; i < first + length; ++i) {
            rest.insert(rest.end(), frames[i].begin(), frames[i].end());
        }
        return rest;
    }

    Gate gate_;
};

TEST_F(PsdkPortLiveTest, AStreamFedFasterThanItDecodesGoesOnFromItsNewestKeyFrame)
{
    struct Case {
        const char* name;
        long port;
        long mode;
        int groups;
        int groupLength;
        std::vector<int64_t> shown;  // by their place in the stream
        uint64_t dropped;
    };
    std::vector<int64_t> newest = {0};
    const std::vector<int64_t> lastGroup = Range(40, 50);
    newest.insert(newest.end(), lastGroup.begin(), lastGroup.end());
    const Case cases[] = {
        // Five groups of ten wait behind the first picture: the four groups after it go unseen.
        {"live", 31, kPsdkStreamLive, 5, 10, newest, 39},
        // Nine pictures wait (360 ms of the stream, under the lag a live stream allows): all shown.
        {"live, a short wait", 32, kPsdkStreamLive, 2, 5, Range(0, 10), 0},
        // A recording fed as a stream loses nothing, however far behind it is.
        {"file stream", 33, kPsdkStreamFile, 5, 10, Range(0, 50), 0},
        // A port opened without a mode after a file stream closed on it plays live again.
        {"live after a file stream", 33, kModeNotSet, 5, 10, newest, 39},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard<std::mutex> guard(gate_.lock);
            gate_.entered = gate_.open = gate_.fileEnded = false;
            gate_.shown.clear();
        }
        const std::vector<std::vector<uint8_t>> frames = FramedClip(c.groups, c.groupLength);
        PsdkPort* sdk = PsdkFindPort(PsdkVendor::kMaker, c.port);
        const uint64_t droppedBefore = sdk->droppedPictures();
        if (c.mode != kModeNotSet) {
            ASSERT_NE(RDZ_SetStreamOpenMode(c.port, c.mode), 0);
        }
        ASSERT_NE(RDZ_OpenStream(c.port, nullptr, 0, kPsdkDefaultSourceBuffer), 0);
        ASSERT_NE(RDZ_SetDecCallBack(c.port, onPicture), 0);
        ASSERT_NE(RDZ_Play(c.port, 0), 0);
        ASSERT_NE(RDZ_InputData(c.port, frames[0].data(), static_cast<long>(frames[0].size())), 0);
        ASSERT_TRUE(WaitFor([] { return gate->entered; }));
        // The rest arrives while the first picture is being handed over, in pieces that cut
        // frames anywhere, as a network delivers them.
        std::vector<uint8_t> rest;
        for (size_t i = 1; i < frames.size(); ++i) {
            rest.insert(rest.end(), frames[i].begin(), frames[i].end());
        }
        for (size_t at = 0; at < rest.size(); at += 700) {
            const size_t n = std::min<size_t>(700, rest.size() - at);
            ASSERT_NE(RDZ_InputData(c.port, rest.data() + at, static_cast<long>(n)), 0);
        }
        Open();
        const int64_t last = static_cast<int64_t>(frames.size()) - 1;
        EXPECT_TRUE(WaitFor([&] { return !gate->shown.empty() && gate->shown.back() == last; }));
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(sdk->droppedPictures() - droppedBefore, c.dropped);
        EXPECT_EQ(RDZ_GetSourceBufferRemain(c.port), 0);
        RDZ_Stop(c.port);
        // Of the units the burst took, a few are kept for their buffers, not one per picture.
        EXPECT_LE(sdk->spareUnits(), 8u);
        RDZ_CloseStream(c.port);
    }
}

// The packets of a key frame arrive while the decoding thread is busy with the picture before:
// their chunks wait, and once decoded are kept for the next such burst, which takes no heap on the
// receiving thread (its heap is not freed on the decoding thread).
TEST_F(PsdkPortLiveTest, ABurstOfInputTakesTheChunksOfTheBurstBefore)
{
    if (!HeapCallsCountable()) {
        GTEST_SKIP() << "counting heap calls needs the sanitizers' allocation hooks";
    }
    constexpr long kPort = 36;
    constexpr int kGroupLength = 6;
    constexpr size_t kPieces = 24;
    const std::vector<std::vector<uint8_t>> frames = FramedClip(3, kGroupLength);
    ASSERT_NE(RDZ_OpenStream(kPort, nullptr, 0, kPsdkDefaultSourceBuffer), 0);
    ASSERT_NE(RDZ_SetDecCallBack(kPort, onPicture), 0);
    ASSERT_NE(RDZ_Play(kPort, 0), 0);
    for (int group = 0; group < 3; ++group) {
        SCOPED_TRACE(group);
        const size_t first = static_cast<size_t>(group) * kGroupLength;
        const std::vector<uint8_t> rest = HoldKeyFrame(kPort, frames, first, kGroupLength);
        ASSERT_FALSE(HasFailure());
        ASSERT_GE(rest.size(), kPieces);
        const HeapCalls calls = CountHeapCalls([&] {
            for (size_t piece = 0, at = 0; piece < kPieces; ++piece) {
                const size_t end = rest.size() * (piece + 1) / kPieces;
                RDZ_InputData(kPort, rest.data() + at, static_cast<long>(end - at));
                at = end;
            }
        });
        Open();
        const auto last = static_cast<int64_t>(first + kGroupLength - 1);
        ASSERT_TRUE(WaitFor([&] { return !gate->shown.empty() && gate->shown.back() == last; }));
        ASSERT_TRUE(WaitUntil([] { return RDZ_GetSourceBufferRemain(kPort) == 0; }));
        if (group > 0) {
            EXPECT_EQ(calls.allocations, 0);
        }
    }
    EXPECT_EQ(Shown(), Range(0, 3 * kGroupLength));
    RDZ_Stop(kPort);
    RDZ_CloseStream(kPort);
}

// Each group's key frame keeps the decoding thread busy while the rest of its group arrives: the
// next key frame takes the buffer a key frame had, so one kept buffer has a key frame's room after
// any number of such bursts (a key frame landing in a smaller buffer grew it, and a live port's
// memory grew with each such buffer for minutes).
TEST_F(PsdkPortLiveTest, KeyFramesAfterBurstsTakeTheBufferAKeyFrameHad)
{
    constexpr long kPort = 39;
    constexpr int kGroupLength = 6;
    constexpr int kGroups = 6;
    // A still camera's CIF stream: key frames of some KB (the sensor's grain), the pictures
    // between them small.
    const std::vector<TestPicture> pictures(kGroups * kGroupLength, MakeCameraPicture(352, 288, 0));
    const std::vector<std::vector<uint8_t>> frames =
        Framed(EncodeH264(pictures, 25, false, kGroupLength), kGroupLength, 352, 288);
    size_t keyBytes = SIZE_MAX;
    size_t otherBytes = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        const size_t bytes = frames[i].size() - qelstream::kFrameHeaderSize;
        if (i % kGroupLength == 0) {
            keyBytes = std::min(keyBytes, bytes);
        } else {
            otherBytes = std::max(otherBytes, bytes);
        }
    }
    // A key frame needs more room than any other frame's buffer has.
    ASSERT_GT(keyBytes, MediaUnit::RoomFor(otherBytes));
    PsdkPort* sdk = PsdkFindPort(PsdkVendor::kMaker, kPort);
    ASSERT_NE(RDZ_OpenStream(kPort, nullptr, 0, kPsdkDefaultSourceBuffer), 0);
    ASSERT_NE(RDZ_SetDecCallBack(kPort, onPicture), 0);
    ASSERT_NE(RDZ_Play(kPort, 0), 0);
    for (int group = 0; group < kGroups; ++group) {
        SCOPED_TRACE(group);
        const size_t first = static_cast<size_t>(group) * kGroupLength;
        const std::vector<uint8_t> rest = HoldKeyFrame(kPort, frames, first, kGroupLength);
        ASSERT_FALSE(HasFailure());
        ASSERT_NE(RDZ_InputData(kPort, rest.data(), static_cast<long>(rest.size())), 0);
        Open();
        const auto last = static_cast<int64_t>(first + kGroupLength - 1);
        ASSERT_TRUE(WaitFor([&] { return !gate->shown.empty() && gate->shown.back() == last; }));
        ASSERT_TRUE(WaitUntil([] { return RDZ_GetSourceBufferRemain(kPort) == 0; }));
    }
    EXPECT_EQ(Shown(), Range(0, kGroups * kGroupLength));
    RDZ_Stop(kPort);
    EXPECT_GE(sdk->spareUnits(), static_cast<size_t>(kGroupLength - 1));
    EXPECT_EQ(sdk->spareUnitsWithRoomFor(keyBytes), 1u);
    RDZ_CloseStream(kPort);
}

TEST_F(PsdkPortLiveTest, AStreamTooFarBehindForItsNewestKeyFrameGoesOnFromTheNextOne)
{
    struct Case {
        const char* name;
        long port;
        size_t held;                  // frames (after the first) fed while its hand-over is held
        size_t frames;                // of three groups of 30 (key frames at 0, 30 and 60)
        uint64_t droppedWhileBehind;  // dropped before the rest is fed
        std::vector<int64_t> shown;   // by their place in the stream
    };
    const Case cases[] = {
        // 29 pictures wait, no newer key frame among them: all go; the second group is shown.
        {"no newer key frame waits", 36, 29, 40, 29, {0, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39}},
        // The second group's key frame waits with 29 pictures after it (1.16 s): it is shown, the
        // rest of its group goes, and the third group is shown.
        {"too much after the newest key frame", 37, 59, 70, 58, {0, 30, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard<std::mutex> guard(gate_.lock);
            gate_.entered = gate_.open = false;
            gate_.shown.clear();
        }
        std::vector<std::vector<uint8_t>> frames = FramedClip(3, 30);
        frames.resize(c.frames);
        PsdkPort* sdk = PsdkFindPort(PsdkVendor::kMaker, c.port);
        const uint64_t droppedBefore = sdk->droppedPictures();
        ASSERT_NE(RDZ_OpenStream(c.port, nullptr, 0, kPsdkDefaultSourceBuffer), 0);
        ASSERT_NE(RDZ_SetDecCallBack(c.port, onPicture), 0);
        ASSERT_NE(RDZ_Play(c.port, 0), 0);
        ASSERT_NE(RDZ_InputData(c.port, frames[0].data(), static_cast<long>(frames[0].size())), 0);
        ASSERT_TRUE(WaitFor([] { return gate->entered; }));
        for (size_t i = 1; i <= c.held; ++i) {
            ASSERT_NE(RDZ_InputData(c.port, frames[i].data(), static_cast<long>(frames[i].size())), 0);
        }
        Open();
        // The rest comes once the port has dealt with what waited (or, when it keeps it, has shown
        // a picture of it).
        const size_t firstShown = c.shown.size() - (frames.size() - 1 - c.held);
        for (int i = 0;
             i < 3000 && sdk->droppedPictures() - droppedBefore < c.droppedWhileBehind && Shown().size() <= firstShown;
             ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        for (size_t i = c.held + 1; i < frames.size(); ++i) {
            ASSERT_NE(RDZ_InputData(c.port, frames[i].data(), static_cast<long>(frames[i].size())), 0);
        }
        const int64_t last = static_cast<int64_t>(frames.size()) - 1;
        EXPECT_TRUE(WaitFor([&] { return !gate->shown.empty() && gate->shown.back() == last; }));
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(sdk->droppedPictures() - droppedBefore, static_cast<uint64_t>(frames.size()) - c.shown.size());
        RDZ_Stop(c.port);
        RDZ_CloseStream(c.port);
    }
}

// A holder that keeps the decoder's pictures (a player's ring) and lets go of them only later.
struct Holder {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::shared_ptr<const HeldPicture>> kept;
    std::vector<int64_t> shown;
    size_t mostKept = 0;
    bool letGo = false;  // keeps no more
};
Holder* holder = nullptr;

void onHeldPlanes(long, const PSDK_PICTURE_PLANES* planes, PSDK_FRAME_INFO* info, void*)
{
    std::shared_ptr<const HeldPicture> held = PsdkKeepPicture(*planes, info->width, info->height);
    std::lock_guard<std::mutex> guard(holder->lock);
    if (held && !holder->letGo) {
        holder->kept.push_back(std::move(held));
        holder->mostKept = std::max(holder->mostKept, holder->kept.size());
    }
    holder->shown.push_back(info->stamp / kPeriodMs);
    holder->changed.notify_all();
}

// With a picture hold a live port whose pictures are all kept waits for them to come back rather
// than decoding into buffers more; the stream goes on when they do, and no picture is lost.
TEST_F(PsdkPortLiveTest, APictureHoldWaitsForKeptPicturesAndLosesNone)
{
    constexpr int kHold = 2;
    Holder held;
    holder = &held;
    const long port = 38;
    // Nine pictures (360 ms of the stream, under the lag a live stream allows).
    const std::vector<std::vector<uint8_t>> frames = FramedClip(1, 9);
    PsdkPort* sdk = PsdkFindPort(PsdkVendor::kMaker, port);
    const uint64_t droppedBefore = sdk->droppedPictures();
    ASSERT_NE(RDZ_OpenStream(port, nullptr, 0, kPsdkDefaultSourceBuffer), 0);
    ASSERT_TRUE(sdk->setPictureCallback(onHeldPlanes, nullptr));
    ASSERT_TRUE(sdk->setPictureHold(kHold));
    ASSERT_NE(RDZ_Play(port, 0), 0);
    std::vector<uint8_t> all;
    for (const std::vector<uint8_t>& frame : frames) {
        all.insert(all.end(), frame.begin(), frame.end());
    }
    ASSERT_NE(RDZ_InputData(port, all.data(), static_cast<long>(all.size())), 0);
    {
        std::unique_lock<std::mutex> lock(held.lock);
        ASSERT_TRUE(held.changed.wait_for(lock, kBound, [&] { return held.kept.size() >= kHold; }));
        // Nothing more comes while they are kept: the decoder's set is in use.
        EXPECT_LE(held.kept.size(), static_cast<size_t>(kHold) + 3);
        held.kept.clear();  // let go: the rest follows
        held.letGo = true;
        ASSERT_TRUE(held.changed.wait_for(lock, kBound, [&] { return held.shown.size() == frames.size(); }));
        EXPECT_EQ(held.shown, Range(0, 9));
        EXPECT_GE(held.mostKept, static_cast<size_t>(kHold));
    }
    EXPECT_EQ(sdk->droppedPictures(), droppedBefore);
    RDZ_Stop(port);
    // The decoder's set: the hold and what decoding holds itself (its reference, the picture being
    // decoded), not a buffer a picture.
    EXPECT_GE(sdk->pictureBuffers(), static_cast<size_t>(kHold));
    EXPECT_LE(sdk->pictureBuffers(), static_cast<size_t>(kHold) + 3);
    sdk->setPictureCallback(nullptr, nullptr);
    RDZ_CloseStream(port);
    holder = nullptr;
}

TEST_F(PsdkPortLiveTest, APlayedFileLosesNothingWhileItsDecodingIsHeld)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("psdk_live_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "five-groups.rec").string();
    {
        std::ofstream out(path, std::ios::binary);
        for (const std::vector<uint8_t>& frame : FramedClip(5, 10)) {
            out.write(reinterpret_cast<const char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
        }
    }
    const long port = 34;
    PsdkPort* sdk = PsdkFindPort(PsdkVendor::kMaker, port);
    const uint64_t droppedBefore = sdk->droppedPictures();
    ASSERT_NE(RDZ_SetFileEndCallback(port, onFileEnd, nullptr), 0);
    ASSERT_NE(RDZ_SetDecCallBack(port, onPicture), 0);
    ASSERT_NE(RDZ_OpenFile(port, path.c_str()), 0);
    ASSERT_NE(RDZ_Play(port, 0), 0);
    ASSERT_TRUE(WaitFor([] { return gate->entered; }));
    // The reader goes on filling the source buffer meanwhile.
    for (int i = 0; i < 3000 && sdk->sourceBufferRemain() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GT(sdk->sourceBufferRemain(), 0);
    Open();
    EXPECT_TRUE(WaitFor([] { return gate->fileEnded; }));
    EXPECT_EQ(Shown(), Range(0, 50));
    EXPECT_EQ(sdk->droppedPictures(), droppedBefore);
    RDZ_CloseFile(port);
    std::filesystem::remove_all(dir);
}

}  // namespace livedrop
