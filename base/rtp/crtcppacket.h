// One RTCP packet: sender and receiver reports and source descriptions, built in place and read
// back from received bytes. Reference-counted and pooled like the RTP packets.
#pragma once

#include <cstdint>

#include "base/ov_api/ov_refcount.h"
#include "base/rtp/cobjectpool.h"

// Records handed to the builders, in host order; each builder turns the caller's record into
// network order in place before copying it.
struct RTCP_SENDER_INFO {
    uint32_t ntpSeconds;
    uint32_t ntpFraction;
    uint32_t rtpTimestamp;
    uint32_t packetCount;
    uint32_t octetCount;
};
static_assert(sizeof(RTCP_SENDER_INFO) == 20, "sender info is 20 bytes on the wire");

struct RTCP_REPORT_BLOCK {
    uint32_t ssrc;
    uint32_t fractionAndLost;  // low 8 bits fraction lost, upper 24 bits cumulative number lost
    uint32_t highestSequence;
    uint32_t jitter;
    uint32_t lastSR;
    uint32_t delaySinceLastSR;
};
static_assert(sizeof(RTCP_REPORT_BLOCK) == 24, "report block is 24 bytes on the wire");

struct RTCP_SDES_CHUNK {
    uint32_t ssrc;
    uint8_t itemType;
    uint8_t itemLength;
    char itemText[66];
};
static_assert(sizeof(RTCP_SDES_CHUNK) == 72, "chunk record is 72 bytes");

class CRTCPPacket;
using CRTCPPacketPool = CObjectPool<CRTCPPacket>;

class CRTCPPacket : public OV_IAddRefAble {
public:
    static constexpr int32_t kDefaultSize = 200;
    enum { kSR = 200, kRR = 201, kSDES = 202 };
    struct BufferSize {
        int32_t bytes;
    };

    // A zeroed 200-byte buffer whose byte 1 is the packet type; length 0, no pool.
    explicit CRTCPPacket(int32_t packetType);
    // The pools' form: a zeroed buffer of the given size (200 when negative).
    explicit CRTCPPacket(BufferSize size);
    ~CRTCPPacket() override;

    // At 0 a pooled packet goes back to its pool as it is (its next user overwrites it), any
    // other is deleted; a count below 0 is logged. Returns the new count.
    int32_t release() override;
    void setPool(CRTCPPacketPool* pool) { pool_ = pool; }

    // Copies received bytes, at most the buffer's size, and sets the length to what was copied.
    void setData(const uint8_t* data, int32_t length);
    void setVersion(int32_t version);
    int32_t getCount() const { return buffer_[0] & 0x1F; }
    void setCount(int32_t count);
    int32_t getPacketType() const { return buffer_[1]; }
    void setPacketType(int32_t type) { buffer_[1] = static_cast<uint8_t>(type); }
    // Bytes, from the length field: (field + 1) * 4.
    int32_t getLength() const;
    // Sets the length field to ((bytes + 3) / 4) - 1.
    void setLength(int32_t bytes);

    // Types 200 to 204 other than 202: SSRC at bytes 4-7 and length 8; otherwise nothing.
    void setSSRC(uint32_t ssrc);
    // SR and RR only (else -1): the 20 bytes at byte 8, length 28; 0.
    int32_t setSenderInfo(RTCP_SENDER_INFO* info);
    // Block number n (1-based): -2 out of 0..31 or past the buffer, -3 not the next number,
    // -1 neither SR nor RR; 0 when added.
    int32_t addReportBlock(int32_t n, RTCP_REPORT_BLOCK* block);
    // Chunk number n (1-based) of an SDES, with the padding counted in the item length octet:
    // -2 out of 0..31, past the buffer or past the record's text, -3 not the next number,
    // -1 not an SDES; 0 when added.
    int32_t addSDESChunk(int32_t n, RTCP_SDES_CHUNK* chunk);

    uint8_t* getBuffer() { return buffer_; }
    int32_t getBufferSize() const { return size_; }

private:
    uint8_t* buffer_;
    int32_t size_;
    int32_t length_ = 0;
    CRTCPPacketPool* pool_ = nullptr;
};

// The process-wide RTCP packet pool (200-byte buffers), made on first use; destroyed at exit
// after the RTP pool.
CRTCPPacketPool* getRTCPPacketPool();
void destroyRTCPPacketPool();
