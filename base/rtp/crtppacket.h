// One RTP packet (RFC 3550 header and payload) with its bytes inline, reference-counted and
// returned to its pool when the last reference goes.
#pragma once

#include <cstdint>

#include "base/ov_api/ov_refcount.h"
#include "base/rtp/cobjectpool.h"

class CRTPPacket;
using CRTPPacketPool = CObjectPool<CRTPPacket>;

class CRTPPacket : public OV_IAddRefAble {
public:
    static constexpr int32_t kCapacity = 5120;

    // The size is not used: every packet holds 5120 bytes. Version 2, payload length 0, no pool.
    explicit CRTPPacket(int32_t size = kCapacity);

    // At 0 a pooled packet is cleared and goes back to its pool, any other is deleted; a count
    // below 0 is logged and the packet left alone. Returns the new count.
    int32_t release() override;
    void setPool(CRTPPacketPool* pool) { pool_ = pool; }

    void setVersion(int32_t version);
    int32_t getExtension() const;
    void setExtension(int32_t on);
    int32_t getMarker() const;
    void setMarker(int32_t on);
    int32_t getPayloadType() const { return buffer_[1] & 0x7F; }
    // Byte 1 becomes the value ORed with the current marker bit.
    void setPayloadType(int32_t type);
    uint16_t getSequence() const;
    void setSequence(uint16_t sequence);
    uint32_t getTimestamp() const;
    void setTimestamp(uint32_t timestamp);
    uint32_t getSSRC() const;
    void setSSRC(uint32_t ssrc);
    int32_t getCSRCCount() const { return buffer_[0] & 0x0F; }

    // The extension header sits behind the CSRC list; these do nothing while X is clear.
    void setExtensionProfile(uint16_t profile);
    void setExtensionLength(uint16_t words);
    int32_t getExtensionLength() const;
    uint8_t* getExtensionData();

    // 12 + 4 * CC, plus 4 + 4 * extension words when X is set.
    int32_t getHeaderLength() const;
    // -1 when header and payload do not fit the capacity (packet unchanged); else 0.
    int32_t setPayload(const uint8_t* data, int32_t length);
    // Records the length of a payload already in place behind the header (a packet received
    // straight into the buffer): -1 when header and payload do not fit the capacity; else 0.
    int32_t setPayloadLength(int32_t length);
    // Null with length 0 when the header claims more than the packet holds.
    uint8_t* getPayload(int32_t* length);
    int32_t getPayloadLength() const { return payloadLength_; }
    uint8_t* getBuffer() { return buffer_; }
    int32_t getCapacity() const { return capacity_; }

private:
    void clear();

    int32_t payloadLength_ = 0;
    uint8_t buffer_[kCapacity];
    int32_t capacity_ = kCapacity;
    CRTPPacketPool* pool_ = nullptr;
};

// The process-wide RTP packet pool, made on first use (without a lock: the first session makes
// it) and destroyed by the application at exit after every holder of packets is gone.
CRTPPacketPool* getRTPPacketPool();
void destroyRTPPacketPool();
