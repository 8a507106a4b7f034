#include "platform/playsdk/containerdemux.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "base/test/heap_calls.h"
#include "platform/stream/streamframe.h"

namespace {

// Video frames at the given UTC times, one byte of payload each.
std::vector<uint8_t> FramesAt(const std::vector<int64_t>& times)
{
    std::vector<uint8_t> bytes;
    const uint8_t payload[4] = {0, 0, 1, 9};
    uint32_t sequence = 0;
    for (int64_t t : times) {
        qelstream::FrameHeader h;
        h.kind = qelstream::FrameKind::Video;
        h.codec = qelstream::Codec::H264;
        h.sequence = sequence++;
        h.timeMs = t;
        h.format1 = 352;
        h.format2 = 288;
        qelstream::AppendFrame(bytes, h, payload, sizeof payload);
    }
    return bytes;
}

// The rate each video unit reports.
std::vector<int> RatesOf(const std::vector<uint8_t>& head, const std::vector<uint8_t>& bytes)
{
    auto demux = ProbeContainerDemux(head.empty() ? nullptr : head.data(), head.size(), bytes.data(), bytes.size());
    std::vector<int> rates;
    if (!demux) {
        return rates;
    }
    demux->push(bytes.data(), bytes.size());
    MediaUnit unit;
    while (demux->next(unit)) {
        rates.push_back(unit.frameRate);
    }
    return rates;
}

// A 25 fps camera that stamps its frames with the time it sends them: the gaps jitter by up to
// 15 ms around 40 ms, and a single gap would give rates from 18 to 40.
std::vector<int64_t> SendTimes(int frames)
{
    const int jitter[] = {0, 12, -9, 15, -14, 3, 7, -6, 11, -15, 5, -2};
    std::vector<int64_t> times;
    for (int i = 0; i < frames; ++i) {
        times.push_back(1700000000000 + i * 40 + jitter[i % 12]);
    }
    return times;
}

TEST(ContainerDemux, TheRateGuessOfAJitteringStreamIsSteady)
{
    std::vector<int> rates = RatesOf({}, FramesAt(SendTimes(200)));
    ASSERT_EQ(rates.size(), 200u);
    // Unknown for the first second, then one value for the rest of the stream.
    EXPECT_EQ(std::set<int>(rates.begin() + 30, rates.end()), (std::set<int>{25}));
    int changes = 0;
    for (size_t i = 1; i < rates.size(); ++i) {
        changes += rates[i] != rates[i - 1] ? 1 : 0;
    }
    EXPECT_LE(changes, 2);
}

TEST(ContainerDemux, TheGuessFollowsARealRateChangeAndAClockStep)
{
    std::vector<int64_t> times;
    for (int i = 0; i < 60; ++i) {
        times.push_back(1700000000000 + i * 40);  // 25 fps
    }
    for (int i = 1; i <= 80; ++i) {
        times.push_back(times[59] + i * 100);  // 10 fps
    }
    for (int i = 0; i < 60; ++i) {
        times.push_back(1600000000000 + i * 40);  // the device's clock stepped back
    }
    std::vector<int> rates = RatesOf({}, FramesAt(times));
    ASSERT_EQ(rates.size(), 200u);
    EXPECT_EQ(rates[59], 25);
    EXPECT_EQ(rates[139], 10);
    EXPECT_EQ(rates[199], 25);
}

TEST(ContainerDemux, TheStreamHeadsRateWins)
{
    qelstream::StreamHead head;
    head.frameRate = 12;
    std::vector<int> rates = RatesOf(qelstream::EncodeStreamHead(head), FramesAt(SendTimes(40)));
    ASSERT_EQ(rates.size(), 40u);
    EXPECT_EQ(std::set<int>(rates.begin(), rates.end()), (std::set<int>{12}));
}

// A stream's key frames, each a little larger or smaller than the last, are taken into the unit
// that held one before without a new buffer: the unit's buffer grew with room to spare. Only a
// frame well past that room takes one.
TEST(ContainerDemux, KeyFramesOfAboutTheSameSizeFitTheBufferTheFirstOneMade)
{
    const size_t sizes[] = {16384, 16500, 16420, 16700, 17100, 16900, 17500, 18200, 17800, 19000};
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < std::size(sizes); ++i) {
        qelstream::FrameHeader h;
        h.kind = qelstream::FrameKind::Video;
        h.codec = qelstream::Codec::H264;
        h.flags = qelstream::kFlagKeyFrame;
        h.sequence = static_cast<uint32_t>(i);
        h.timeMs = 1700000000000 + static_cast<int64_t>(i) * 1000;
        const std::vector<uint8_t> payload(sizes[i], static_cast<uint8_t>(i));
        qelstream::AppendFrame(bytes, h, payload.data(), static_cast<uint32_t>(payload.size()));
    }
    auto demux = ProbeContainerDemux(nullptr, 0, bytes.data(), bytes.size());
    ASSERT_TRUE(demux);
    demux->push(bytes.data(), bytes.size());
    MediaUnit unit;
    ASSERT_TRUE(demux->next(unit));
    ASSERT_EQ(unit.data.size(), sizes[0]);
    std::vector<size_t> got;
    got.reserve(2 * std::size(sizes));
    auto rest = [&] {
        while (demux->next(unit)) {
            got.push_back(unit.data.size());
            const auto frame = static_cast<uint8_t>(got.size());
            if (!std::all_of(unit.data.begin(), unit.data.end(), [frame](uint8_t b) { return b == frame; })) {
                got.push_back(0);  // not the frame's own bytes
            }
        }
    };
    if (!HeapCallsCountable()) {
        rest();
        EXPECT_EQ(got, std::vector<size_t>(std::begin(sizes) + 1, std::end(sizes)));
        GTEST_SKIP() << "heap calls are counted only with the sanitizers' hooks";
    }
    const HeapCalls calls = CountHeapCalls(rest);
    EXPECT_EQ(got, std::vector<size_t>(std::begin(sizes) + 1, std::end(sizes)));
    EXPECT_EQ(calls.allocations, 0);
    // The room: a quarter more in whole pages, none past 256 KB.
    EXPECT_EQ(MediaUnit::RoomFor(16384), 20480u);
    EXPECT_EQ(MediaUnit::RoomFor(300 * 1024), 300u * 1024);
    EXPECT_EQ(MediaUnit::RoomFor(250 * 1024), MediaUnit::kMostRoom);
}

}  // namespace
