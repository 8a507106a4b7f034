/*
 * Checks the RTCP builders against the exact bytes they should leave in the buffer, and their
 * refusals against the distinct error codes. The packets are built in the order the builders need:
 * SSRC, then sender info, then numbered blocks. Further tests fill a packet until the next block
 * or chunk no longer fits, cut received data at the buffer's end, and send a packet through the
 * shared pool and back.
 */
#include "base/rtp/crtcppacket.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Copies the half-open range from..to, so 0, 32 means bytes 0 to 31.
std::vector<uint8_t> bytes(CRTCPPacket& p, int from, int to)
{
    return std::vector<uint8_t>(p.getBuffer() + from, p.getBuffer() + to);
}

TEST(CRTCPPacket, ReceiverReportWithOneBlock)
{
    CRTCPPacket p(CRTCPPacket::kRR);
    p.setVersion(2);
    p.setSSRC(0x11223344);
    EXPECT_EQ(p.getLength(), 8);
    // The second value packs 0x000102 packets lost into the upper 24 bits and the fraction 0x40
    // into the low 8.
    RTCP_REPORT_BLOCK block = {0xAABBCCDD, (0x000102u << 8) | 0x40, 0x00010005, 7, 0x12345678, 9};
    // The three refused calls must not convert the record; otherwise the accepted one would swap
    // its fields a second time and the bytes below would differ.
    EXPECT_EQ(p.addReportBlock(2, &block), -3);
    EXPECT_EQ(p.addReportBlock(32, &block), -2);
    EXPECT_EQ(p.addReportBlock(-1, &block), -2);
    ASSERT_EQ(p.addReportBlock(1, &block), 0);
    EXPECT_EQ(p.getCount(), 1);
    // Header 8 plus one block of 24; the length field then holds 32 / 4 - 1 = 7.
    EXPECT_EQ(p.getLength(), 32);
    // clang-format off
    const std::vector<uint8_t> expected = {
        /*V=2 RC=1*/ 0x81, /*RR*/ 201, /*length words-1*/ 0x00, 0x07,
        /*sender ssrc*/ 0x11, 0x22, 0x33, 0x44,
        /*ssrc*/ 0xAA, 0xBB, 0xCC, 0xDD,
        /*fraction*/ 0x40, /*cumulative lost*/ 0x00, 0x01, 0x02,
        /*highest seq*/ 0x00, 0x01, 0x00, 0x05,
        /*jitter*/ 0x00, 0x00, 0x00, 0x07,
        /*last SR*/ 0x12, 0x34, 0x56, 0x78,
        /*delay*/ 0x00, 0x00, 0x00, 0x09};
    // clang-format on
    EXPECT_EQ(bytes(p, 0, 32), expected);
}

TEST(CRTCPPacket, SenderReportPutsBlocksAfterSenderInfo)
{
    CRTCPPacket p(CRTCPPacket::kSR);
    p.setSSRC(1);
    RTCP_SENDER_INFO info = {0x01020304, 5, 6, 7, 8};
    ASSERT_EQ(p.setSenderInfo(&info), 0);
    EXPECT_EQ(p.getLength(), 28);
    EXPECT_EQ(bytes(p, 8, 12), (std::vector<uint8_t>{/*ntp seconds*/ 1, 2, 3, 4}));
    RTCP_REPORT_BLOCK block = {1, 0, 0, 0, 0, 0};
    ASSERT_EQ(p.addReportBlock(1, &block), 0);
    // The block starts behind header and sender info at byte 28 and ends at 28 + 24 = 52.
    EXPECT_EQ(p.getLength(), 52);
    EXPECT_EQ(bytes(p, 28, 32), (std::vector<uint8_t>{/*ssrc*/ 0, 0, 0, 1}));
}

TEST(CRTCPPacket, BuildersRefuseWrongPacketType)
{
    CRTCPPacket sdes(CRTCPPacket::kSDES);
    RTCP_SENDER_INFO info = {};
    RTCP_REPORT_BLOCK block = {};
    EXPECT_EQ(sdes.setSenderInfo(&info), -1);
    EXPECT_EQ(sdes.addReportBlock(1, &block), -1);
    sdes.setSSRC(0x55555555);  // no SSRC in an SDES header
    // Bytes 2 and 3 are included to show that the refused call left the length field alone too.
    EXPECT_EQ(bytes(sdes, 2, 8), std::vector<uint8_t>(6, 0));
    CRTCPPacket rr(CRTCPPacket::kRR);
    RTCP_SDES_CHUNK chunk = {};
    EXPECT_EQ(rr.addSDESChunk(1, &chunk), -1);
}

TEST(CRTCPPacket, SDESItemPaddingCountedInItemLength)
{
    CRTCPPacket p(CRTCPPacket::kSDES);
    // Zeroed first because the padding bytes are taken from the record behind the text.
    RTCP_SDES_CHUNK chunk = {};
    chunk.ssrc = 0x0A0B0C0D;
    chunk.itemType = 1;
    chunk.itemLength = 7;
    std::memcpy(chunk.itemText, "qelcli1", 7);
    ASSERT_EQ(p.addSDESChunk(1, &chunk), 0);
    // Text of 7 plus 3 bytes of padding gives an item length of 10; with the 4-byte header and the
    // 6 bytes before the text that makes 20, or 5 words, stored as 4.
    EXPECT_EQ(p.getLength(), 20);
    EXPECT_EQ(p.getBuffer()[3], 4);
    // clang-format off
    const std::vector<uint8_t> expected = {/*ssrc*/ 0x0A, 0x0B, 0x0C, 0x0D, /*CNAME*/ 1, /*length*/ 10,
                                           'q', 'e', 'l', 'c', 'l', 'i', '1', /*padding*/ 0, 0, 0};
    // clang-format on
    EXPECT_EQ(bytes(p, 4, 20), expected);
    EXPECT_EQ(p.getCount(), 1);
}

TEST(CRTCPPacket, BlocksPastTheBufferAreRefused)
{
    CRTCPPacket rr(CRTCPPacket::kRR);
    RTCP_REPORT_BLOCK block = {};
    for (int n = 1; n <= 8; ++n)
        ASSERT_EQ(rr.addReportBlock(n, &block), 0) << n;  // 8 + 8 * 24 = 200
    // The ninth block would start at byte 200 and end at 224, and the count must stay at 8.
    EXPECT_EQ(rr.addReportBlock(9, &block), -2);
    EXPECT_EQ(rr.getCount(), 8);

    CRTCPPacket sdes(CRTCPPacket::kSDES);
    RTCP_SDES_CHUNK chunk = {};
    chunk.itemLength = 66;  // with padding it would read past the record's text
    EXPECT_EQ(sdes.addSDESChunk(1, &chunk), -2);
    chunk.itemLength = 60;
    ASSERT_EQ(sdes.addSDESChunk(1, &chunk), 0);
    // The accepted call stored the padded length 62 in the record. Left so, it would be padded
    // again to 66, hence the reset before each call.
    chunk.itemLength = 60;
    ASSERT_EQ(sdes.addSDESChunk(2, &chunk), 0);
    chunk.itemLength = 60;
    EXPECT_EQ(sdes.addSDESChunk(3, &chunk), -2);  // 148 + 66 > 200
}

TEST(CRTCPPacket, SetDataCopiesAtMostTheBuffer)
{
    CRTCPPacket p(CRTCPPacket::BufferSize{16});
    std::vector<uint8_t> in(40, 0xEE);
    // Byte 1 is the packet type; it lies within the 16 bytes kept, so it can be read back after
    // the cut.
    in[1] = 200;
    p.setData(in.data(), 40);
    EXPECT_EQ(p.getBufferSize(), 16);
    EXPECT_EQ(p.getPacketType(), 200);
    CRTCPPacket big(CRTCPPacket::BufferSize{-5});
    EXPECT_EQ(big.getBufferSize(), 200);
}

TEST(CRTCPPacket, PoolHandsOutTwoHundredByteBuffers)
{
    CRTCPPacketPool* pool = getRTCPPacketPool();
    CRTCPPacket* p = pool->get();
    EXPECT_EQ(p->getBufferSize(), 200);
    // get() hands the packet out with count 0. Without this reference, release() would reach -1
    // and the packet would not return to the pool.
    p->addRef();
    EXPECT_EQ(p->release(), 0);
    EXPECT_EQ(pool->get(), p);
    // Returned once more so that the pool holds the packet, and deletes it, when it is destroyed.
    p->addRef();
    p->release();
    destroyRTCPPacketPool();
}

}  // namespace
