/*
 * Checks the RTP packet byte by byte: header fields in network order, the extension behind the
 * CSRC list, payload limits, and the way back to the pool. Setters are compared with the raw
 * buffer as well as with their getters, so an error made alike in both would still show. The last
 * tests cover the reference count: return at 0, and no action but a log entry below 0.
 */
#include "base/rtp/crtppacket.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(CRTPPacket, NewPacketIsVersionTwoAndZeroElsewhere)
{
    // The 100 has no effect, as the capacity check below shows. The packet is on the heap because
    // release() will delete it.
    CRTPPacket* p = new CRTPPacket(100);
    EXPECT_EQ(p->getBuffer()[0], 0x80);
    for (int i = 1; i < CRTPPacket::kCapacity; ++i)
        ASSERT_EQ(p->getBuffer()[i], 0) << i;
    EXPECT_EQ(p->getHeaderLength(), 12);
    EXPECT_EQ(p->getCapacity(), 5120);
    EXPECT_EQ(p->getPayloadLength(), 0);
    p->addRef();
    EXPECT_EQ(p->release(), 0);  // no pool: deleted (ASan checks)
}

TEST(CRTPPacket, HeaderFieldsInNetworkOrder)
{
    CRTPPacket p;
    p.setSequence(0x1234);
    p.setTimestamp(0xA1B2C3D4);
    p.setSSRC(0x01020304);
    // 97 is 0x61; the marker set next adds 0x80, which gives the 0xE1 expected in byte 1.
    p.setPayloadType(97);
    p.setMarker(1);
    // clang-format off
    const std::vector<uint8_t> expected = {
        /*V=2*/ 0x80, /*M|PT 97*/ 0xE1, /*seq*/ 0x12, 0x34,
        /*timestamp*/ 0xA1, 0xB2, 0xC3, 0xD4,
        /*ssrc*/ 0x01, 0x02, 0x03, 0x04};
    // clang-format on
    EXPECT_EQ(std::vector<uint8_t>(p.getBuffer(), p.getBuffer() + 12), expected);
    EXPECT_EQ(p.getSequence(), 0x1234);
    EXPECT_EQ(p.getMarker(), 1);
    p.setPayloadType(8);  // keeps M
    EXPECT_EQ(p.getBuffer()[1], 0x88);
}

TEST(CRTPPacket, PayloadType128OnFreshPacketSetsMarker)
{
    CRTPPacket p;
    // The type is not masked on writing: 128 is the marker's bit, and the low 7 bits that hold the
    // type stay 0.
    p.setPayloadType(128);
    EXPECT_EQ(p.getMarker(), 1);
    EXPECT_EQ(p.getPayloadType(), 0);
}

TEST(CRTPPacket, ExtensionHeaderBehindCSRCList)
{
    CRTPPacket p;
    p.setExtensionProfile(1);  // X clear: nothing
    p.setExtensionLength(1);
    EXPECT_EQ(p.getExtensionLength(), 0);
    EXPECT_EQ(p.getExtensionData(), nullptr);
    EXPECT_EQ(p.getBuffer()[12], 0);

    p.setExtension(1);
    p.setExtensionProfile(1);
    p.setExtensionLength(1);
    // Fixed header 12, extension header 4 and one word of 4.
    EXPECT_EQ(p.getHeaderLength(), 20);
    EXPECT_EQ(p.getExtensionData(), p.getBuffer() + 16);
    const std::vector<uint8_t> ext = {/*profile*/ 0x00, 0x01, /*words*/ 0x00, 0x01};
    EXPECT_EQ(std::vector<uint8_t>(p.getBuffer() + 12, p.getBuffer() + 16), ext);

    p.getBuffer()[0] |= 0x02;  // CC = 2 moves the extension 8 bytes on
    EXPECT_EQ(p.getCSRCCount(), 2);
    EXPECT_EQ(p.getExtensionData(), p.getBuffer() + 24);
}

TEST(CRTPPacket, PayloadMustFitCapacity)
{
    CRTPPacket p;
    // One byte more than fits behind a 12-byte header: 5120 - 12 = 5108.
    std::vector<uint8_t> payload(5109, 0x5A);
    EXPECT_EQ(p.setPayload(payload.data(), 5108), 0);
    EXPECT_EQ(p.getPayloadLength(), 5108);
    EXPECT_EQ(p.setPayload(payload.data(), 5109), -1);
    // The refused call must leave the earlier length in place.
    EXPECT_EQ(p.getPayloadLength(), 5108);
    int32_t len = 0;
    uint8_t* data = p.getPayload(&len);
    EXPECT_EQ(data, p.getBuffer() + 12);
    EXPECT_EQ(len, 5108);
}

TEST(CRTPPacket, ReceivedHeaderClaimingTooMuchHasNoPayload)
{
    CRTPPacket p;
    ASSERT_EQ(p.setPayload(reinterpret_cast<const uint8_t*>("abcd"), 4), 0);
    p.setExtension(1);
    // The setter accepts any word count, so the header now claims 12 + 4 + 4 * 65535 = 262156
    // bytes, far past the 5120 in the packet.
    p.setExtensionLength(0xFFFF);
    // Starts at -1 so that the 0 below proves the call wrote it.
    int32_t len = -1;
    EXPECT_EQ(p.getPayload(&len), nullptr);
    EXPECT_EQ(len, 0);
}

TEST(CRTPPacket, ReleasedPacketComesBackFromPoolCleared)
{
    CRTPPacketPool* pool = getRTPPacketPool();
    EXPECT_EQ(getRTPPacketPool(), pool);
    CRTPPacket* p = pool->get();
    // The packet arrives with count 0, and release() returns it to the pool only when the count
    // falls from 1 to 0.
    p->addRef();
    p->setSequence(77);
    p->setMarker(1);
    ASSERT_EQ(p->setPayload(reinterpret_cast<const uint8_t*>("xyz"), 3), 0);
    // The pool is shared by the whole process, so the test compares with the count before instead
    // of assuming an empty pool.
    const int before = pool->freeCount();
    EXPECT_EQ(p->release(), 0);
    EXPECT_EQ(pool->freeCount(), before + 1);
    CRTPPacket* again = pool->get();
    EXPECT_EQ(again->getBuffer()[0], 0x80);
    EXPECT_EQ(again->getSequence(), 0);
    EXPECT_EQ(again->getMarker(), 0);
    EXPECT_EQ(again->getPayloadLength(), 0);
    // Gives the packet back before the pool goes, since the pool deletes only what it holds.
    again->addRef();
    again->release();
    destroyRTPPacketPool();
    destroyRTPPacketPool();  // a second destroy is harmless
}

TEST(CRTPPacket, ReleaseBelowZeroLeavesPacketAlone)
{
    CRTPPacket p;  // never added: a stray release must not free it
    // The count drops from 0 to -1 and so misses the branch for exactly 0, the one place where a
    // packet without a pool is deleted.
    EXPECT_EQ(p.release(), -1);
}

}  // namespace
