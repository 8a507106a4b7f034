/*
 * Reads and writes the fields of an RTP packet straight in its inline buffer, in network order.
 * Positions behind the fixed 12 bytes are worked out anew on each call from the CSRC count, the X
 * bit and the extension length. These must therefore be final before the payload is set, or it
 * will be looked for in another place. A packet is cleared when built and again before it returns
 * to the shared pool, so a reused one starts like a new one.
 */
#include "base/rtp/crtppacket.h"

#include <cstring>

#include "base/log/ov_dailylogger.h"

namespace {

CRTPPacketPool* g_rtpPool = nullptr;

CRTPPacket* makeRTPPacket()
{
    return new CRTPPacket(CRTPPacket::kCapacity);
}

}  // namespace

CRTPPacket::CRTPPacket(int32_t /*size*/)
{
    clear();
}

// Leaves capacity and pool alone, so a recycled packet still knows where to return. 0x80 is
// version 2 with padding, X and CSRC count all 0.
void CRTPPacket::clear()
{
    std::memset(buffer_, 0, sizeof(buffer_));
    buffer_[0] = 0x80;
    payloadLength_ = 0;
}

int32_t CRTPPacket::release()
{
    const int32_t count = OV_AtomicDecrement(&refCount_);
    if (count == 0) {
        if (pool_ != nullptr) {
            // Clearing has to come before put(): once in the queue, the packet may already belong
            // to another thread.
            clear();
            pool_->put(this);
        } else {
            delete this;
        }
    } else if (count < 0) {
        OV_GetLogger()->log(__FILE__, __LINE__, 1, "error, _ref %d < 0", count);
    }
    return count;
}

void CRTPPacket::setVersion(int32_t version)
{
    buffer_[0] |= static_cast<uint8_t>((version & 0x03) << 6);
}

int32_t CRTPPacket::getExtension() const
{
    return (buffer_[0] & 0x10) != 0 ? 1 : 0;
}

void CRTPPacket::setExtension(int32_t on)
{
    if (on != 0)
        buffer_[0] |= 0x10;
    else
        buffer_[0] &= static_cast<uint8_t>(~0x10);
}

int32_t CRTPPacket::getMarker() const
{
    return (buffer_[1] & 0x80) != 0 ? 1 : 0;
}

void CRTPPacket::setMarker(int32_t on)
{
    if (on != 0)
        buffer_[1] |= 0x80;
    else
        buffer_[1] &= 0x7F;
}

void CRTPPacket::setPayloadType(int32_t type)
{
    buffer_[1] = static_cast<uint8_t>(type | (buffer_[1] & 0x80));
}

uint16_t CRTPPacket::getSequence() const
{
    return static_cast<uint16_t>((buffer_[2] << 8) | buffer_[3]);
}

void CRTPPacket::setSequence(uint16_t sequence)
{
    buffer_[2] = static_cast<uint8_t>(sequence >> 8);
    buffer_[3] = static_cast<uint8_t>(sequence);
}

static uint32_t readBE32(const uint8_t* p)
{
    // The casts come before the shifts because a byte is promoted to signed int, where a first
    // byte of 0x80 or more would not fit after a shift by 24.
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

static void writeBE32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

uint32_t CRTPPacket::getTimestamp() const
{
    return readBE32(buffer_ + 4);
}
void CRTPPacket::setTimestamp(uint32_t timestamp)
{
    writeBE32(buffer_ + 4, timestamp);
}
uint32_t CRTPPacket::getSSRC() const
{
    return readBE32(buffer_ + 8);
}
void CRTPPacket::setSSRC(uint32_t ssrc)
{
    writeBE32(buffer_ + 8, ssrc);
}

void CRTPPacket::setExtensionProfile(uint16_t profile)
{
    if (getExtension() == 0)
        return;
    // The CSRC entries take 4 bytes each, so with two of them the profile sits at 12 + 8 = 20. The
    // X bit and the count must be set before this call.
    uint8_t* p = buffer_ + 12 + 4 * getCSRCCount();
    p[0] = static_cast<uint8_t>(profile >> 8);
    p[1] = static_cast<uint8_t>(profile);
}

void CRTPPacket::setExtensionLength(uint16_t words)
{
    if (getExtension() == 0)
        return;
    // The length counts 32-bit words after the 4-byte extension header. Changing it moves the
    // start of the payload.
    uint8_t* p = buffer_ + 14 + 4 * getCSRCCount();
    p[0] = static_cast<uint8_t>(words >> 8);
    p[1] = static_cast<uint8_t>(words);
}

int32_t CRTPPacket::getExtensionLength() const
{
    if (getExtension() == 0)
        return 0;
    const uint8_t* p = buffer_ + 14 + 4 * getCSRCCount();
    return (p[0] << 8) | p[1];
}

uint8_t* CRTPPacket::getExtensionData()
{
    if (getExtension() == 0)
        return nullptr;
    // Skips the fixed 12 bytes, the CSRC list and the 4 bytes of profile and length. The pointer
    // is not null even when the extension has 0 words.
    return buffer_ + 16 + 4 * getCSRCCount();
}

int32_t CRTPPacket::getHeaderLength() const
{
    // Two CSRC entries and one extension word give 12 + 8 + 4 + 4 = 28. In a received packet these
    // fields are the sender's claim, so the result can exceed the capacity.
    int32_t length = 12 + 4 * getCSRCCount();
    if (getExtension() != 0)
        length += 4 + 4 * getExtensionLength();
    return length;
}

int32_t CRTPPacket::setPayload(const uint8_t* data, int32_t length)
{
    const int32_t header = getHeaderLength();
    // With the plain 12-byte header at most 5108 bytes fit. The check precedes the copy, so a
    // refusal keeps the old payload and length.
    if (length < 0 || header + length > capacity_)
        return -1;
    // With length 0 the data pointer is not touched and may be null.
    if (length > 0)
        std::memcpy(buffer_ + header, data, static_cast<size_t>(length));
    payloadLength_ = length;
    return 0;
}

int32_t CRTPPacket::setPayloadLength(int32_t length)
{
    // The header is read from the buffer, so the received bytes must be in place before this call.
    if (length < 0 || getHeaderLength() + length > capacity_)
        return -1;
    payloadLength_ = length;
    return 0;
}

uint8_t* CRTPPacket::getPayload(int32_t* length)
{
    const int32_t header = getHeaderLength();
    // A received header may claim more than the packet holds: then there is no payload.
    if (header + payloadLength_ > capacity_) {
        if (length != nullptr)
            *length = 0;
        return nullptr;
    }
    if (length != nullptr)
        *length = payloadLength_;
    return buffer_ + header;
}

CRTPPacketPool* getRTPPacketPool()
{
    // Made without a lock, so the first call must be over before other threads ask for the pool.
    if (g_rtpPool == nullptr)
        g_rtpPool = new CRTPPacketPool(&makeRTPPacket);
    return g_rtpPool;
}

void destroyRTPPacketPool()
{
    delete g_rtpPool;
    // Makes a repeated destroy harmless and lets the next request build a fresh pool.
    g_rtpPool = nullptr;
}
