/*
 * Runs one five-frame sample stream through both analyser families and compares every record with
 * the values the stream was built from. The first test puts garbage in front and cuts the input
 * inside a frame; the second puts a stream head in front and zero padding behind. Both end by
 * checking that a drained analyser and a destroyed handle give -1.
 */
#include "platform/stream/streamanalyser.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/stream/streamframe.h"

namespace {

using qelstream::AppendFrame;
using qelstream::Codec;
using qelstream::FrameHeader;
using qelstream::FrameKind;

// Key frame, P frame, audio, analytics, then an excluded key frame; one second apart from 2026-06-13 00:00:00 UTC.
std::vector<uint8_t> SampleStream()
{
    std::vector<uint8_t> out;
    const std::vector<uint8_t> payload(100, 0x42);
    const struct {
        FrameKind kind;
        Codec codec;
        uint8_t flags;
    } frames[] = {
        {FrameKind::Video, Codec::H264, qelstream::kFlagKeyFrame},
        {FrameKind::Video, Codec::H264, 0},
        {FrameKind::Audio, Codec::G711A, 0},
        {FrameKind::Analytics, Codec::Elements, 0},
        {FrameKind::Video, Codec::H264, qelstream::kFlagKeyFrame | qelstream::kFlagExcluded},
    };
    uint32_t seq = 10;
    for (const auto& f : frames) {
        FrameHeader h;
        h.kind = f.kind;
        h.codec = f.codec;
        h.flags = f.flags;
        h.sequence = seq;
        // Sequence 10 gives 1781308800250 and sequence 14 gives 1781308804250; the extra 250 ms
        // lets the tests tell the millisecond fields from the seconds.
        h.timeMs = 1781308800000LL + (seq - 10) * 1000 + 250;
        // Analytics gets no payload, so that frame is a bare 32-byte header and covers the
        // zero-length case. The others take 132 bytes, 560 in all.
        AppendFrame(out, h, payload.data(), f.kind == FrameKind::Analytics ? 0 : 100);
        ++seq;
    }
    return out;
}

TEST(StreamAnalyser, MakersAnalyserReportsEachFrame)
{
    int32_t handle = -1;
    ASSERT_EQ(Zervane_Create(0, &handle), 0);
    std::vector<uint8_t> stream = SampleStream();
    // Fed from the middle of a byte of garbage and in two cuts.
    std::vector<uint8_t> input = {0, 0, 0};
    input.insert(input.end(), stream.begin(), stream.end());
    // These 50 bytes are 3 of garbage, the 32-byte header and 15 of the 100 payload bytes, so the
    // header is complete but the frame is not, and the fetch below must give -1.
    ASSERT_EQ(Zervane_InputData(handle, input.data(), 50), 0);
    ZERVANE_FRAME_INFO info;
    EXPECT_EQ(Zervane_GetNextFrame(handle, &info), -1);
    ASSERT_EQ(Zervane_InputData(handle, input.data() + 50, static_cast<int32_t>(input.size() - 50)), 0);

    const struct {
        int32_t kind, subKind, length, excluded;
    } expected[] = {{1, 0, 132, 0}, {1, 1, 132, 0}, {2, 0, 132, 0}, {3, 0, 32, 0}, {1, 0, 132, 1}};
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(Zervane_GetNextFrame(handle, &info), 0) << i;
        EXPECT_EQ(info.frameKind, expected[i].kind) << i;
        EXPECT_EQ(info.frameSubKind, expected[i].subKind) << i;
        EXPECT_EQ(info.frameLength, expected[i].length) << i;
        EXPECT_EQ(info.present, 1);
        EXPECT_EQ(info.excluded, expected[i].excluded) << i;
        EXPECT_EQ(info.sequence, 10 + i);
        EXPECT_EQ(info.timeSeconds, 1781308800u + i);
        EXPECT_EQ(info.milliseconds, 250);
    }
    EXPECT_EQ(Zervane_GetNextFrame(handle, &info), -1);
    EXPECT_EQ(Zervane_Destroy(handle), 0);
    // The first call took the handle out of the table, so a second destroy and any later input
    // find nothing.
    EXPECT_EQ(Zervane_Destroy(handle), -1);
    EXPECT_EQ(Zervane_InputData(handle, stream.data(), 1), -1);
    // The fields callers read by offset.
    EXPECT_EQ(offsetof(ZERVANE_FRAME_INFO, frameLength), 20u);
    EXPECT_EQ(offsetof(ZERVANE_FRAME_INFO, present), 28u);
    EXPECT_EQ(offsetof(ZERVANE_FRAME_INFO, sequence), 32u);
    EXPECT_EQ(offsetof(ZERVANE_FRAME_INFO, timeSeconds), 64u);
    EXPECT_EQ(offsetof(ZERVANE_FRAME_INFO, excluded), 88u);
}

TEST(StreamAnalyser, VendorAnalyserSkipsTheHeadAndGivesLocalDates)
{
    qelstream::StreamHead head;
    head.width = 704;
    head.height = 576;
    std::vector<uint8_t> block = qelstream::EncodeStreamHead(head);
    // One byte further on, the data starts with the magic's second byte, so the magic comparison
    // fails.
    EXPECT_EQ(HIKANA_CreateStreamEx(0x100000, block.data() + 1), -1);  // not a head
    const int32_t handle = HIKANA_CreateStreamEx(0x100000, block.data());
    ASSERT_GE(handle, 0);
    const std::vector<uint8_t> stream = SampleStream();
    block.insert(block.end(), stream.begin(), stream.end());
    // Head and frames take 40 + 560 = 600 bytes; the other 15784 are zeros, which must not produce
    // a sixth packet.
    block.resize(16384, 0);  // the scan hands over whole zero-padded chunks
    // The head is fed as ordinary data. It shares the letters QS with a frame header but differs
    // in the third byte, so the reader has to skip it to reach the first frame.
    ASSERT_EQ(HIKANA_InputData(handle, block.data(), static_cast<uint32_t>(block.size())), 0);
    const int32_t types[] = {HIKANA_PACKET_KEY_FRAME, HIKANA_PACKET_VIDEO, HIKANA_PACKET_AUDIO, HIKANA_PACKET_ANALYTICS,
                             HIKANA_PACKET_KEY_FRAME};
    HIKANA_PACKET packet;
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(HIKANA_GetOnePacketEx(handle, &packet), 0) << i;
        EXPECT_EQ(packet.packetType, types[i]);
        EXPECT_EQ(packet.packetSize, i == 3 ? 32u : 132u);
        // The tests run with TZ=UTC.
        EXPECT_EQ(packet.year, 2026);
        EXPECT_EQ(packet.month, 6);
        EXPECT_EQ(packet.day, 13);
        EXPECT_EQ(packet.hour, 0);
        EXPECT_EQ(packet.minute, 0);
        // Frame i lies i seconds and 250 ms after midnight, so the second equals the index.
        EXPECT_EQ(packet.second, i);
        // Shows that packetData starts at the header's magic and not at the payload.
        EXPECT_EQ(packet.packetData[0], 'Q');
    }
    EXPECT_EQ(HIKANA_GetOnePacketEx(handle, &packet), -1);
    EXPECT_EQ(HIKANA_Destroy(handle), 0);
    EXPECT_EQ(HIKANA_GetOnePacketEx(handle, &packet), -1);
}

}  // namespace
