/*
 * Builds RTCP packets directly in a byte buffer and reads their header fields back. A builder
 * first checks packet type, item number and room, then converts the caller's record to network
 * order in place, copies it in and updates the length field. The order of calls matters: SSRC
 * first, then sender info, then report blocks numbered from 1, because the first two set the
 * length to a fixed value. Packets come from a shared pool and return to it when their count
 * reaches 0.
 */
#include "base/rtp/crtcppacket.h"

#include <cstring>

#include "base/log/ov_dailylogger.h"

namespace {

CRTCPPacketPool* g_rtcpPool = nullptr;

CRTCPPacket* makeRTCPPacket()
{
    return new CRTCPPacket(CRTCPPacket::BufferSize{CRTCPPacket::kDefaultSize});
}

void writeBE32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// Rewrites a host-order 32-bit field of a caller's record in network order.
void toNetworkOrder(uint32_t* field)
{
    uint8_t bytes[4];
    writeBE32(bytes, *field);
    std::memcpy(field, bytes, 4);
}

}  // namespace

CRTCPPacket::CRTCPPacket(int32_t packetType) : buffer_(new uint8_t[kDefaultSize]()), size_(kDefaultSize)
{
    buffer_[1] = static_cast<uint8_t>(packetType);
}

// size_ keeps the size asked for even when 8 bytes are allocated, and the bounds checks elsewhere
// go by size_.
CRTCPPacket::CRTCPPacket(BufferSize size) : buffer_(nullptr), size_(size.bytes < 0 ? kDefaultSize : size.bytes)
{
    // The fixed header bytes stay addressable whatever size was asked for.
    buffer_ = new uint8_t[size_ < 8 ? 8 : size_]();
}

CRTCPPacket::~CRTCPPacket()
{
    delete[] buffer_;
}

int32_t CRTCPPacket::release()
{
    // Only this local is used after put(): by then another thread may have taken the packet from
    // the pool.
    const int32_t count = OV_AtomicDecrement(&refCount_);
    if (count == 0) {
        if (pool_ != nullptr)
            pool_->put(this);
        else
            delete this;
    } else if (count < 0) {
        OV_GetLogger()->log(__FILE__, __LINE__, 1, "error, _ref %d < 0", count);
    }
    return count;
}

void CRTCPPacket::setData(const uint8_t* data, int32_t length)
{
    // Null data or a negative length counts as empty input: the length becomes 0 and the buffer
    // keeps its bytes.
    if (data == nullptr || length < 0)
        length = 0;
    if (length > size_)
        length = size_;
    if (length > 0)
        std::memcpy(buffer_, data, static_cast<size_t>(length));
    length_ = length;
}

void CRTCPPacket::setVersion(int32_t version)
{
    // The low 6 bits, padding flag and count, are kept.
    buffer_[0] = static_cast<uint8_t>((buffer_[0] & 0x3F) | ((version & 0x03) << 6));
}

void CRTCPPacket::setCount(int32_t count)
{
    buffer_[0] = static_cast<uint8_t>((buffer_[0] & 0xE0) | (count & 0x1F));
}

int32_t CRTCPPacket::getLength() const
{
    if (size_ < 4)
        return 0;
    return (((buffer_[2] << 8) | buffer_[3]) + 1) * 4;
}

void CRTCPPacket::setLength(int32_t bytes)
{
    // The field holds 32-bit words minus one, rounded up: 32 bytes give 35 / 4 - 1 = 7, and 30
    // bytes give 7 as well.
    const int32_t field = ((bytes + 3) / 4) - 1;
    if (size_ >= 4) {
        buffer_[2] = static_cast<uint8_t>(field >> 8);
        buffer_[3] = static_cast<uint8_t>(field);
    }
    length_ = bytes;
}

void CRTCPPacket::setSSRC(uint32_t ssrc)
{
    const int32_t type = getPacketType();
    if (type < 200 || type > 204 || type == kSDES || size_ < 8)
        return;
    writeBE32(buffer_ + 4, ssrc);
    // This resets the length to the bare header, so a call after blocks were added would leave
    // them outside the stated length.
    setLength(8);
}

int32_t CRTCPPacket::setSenderInfo(RTCP_SENDER_INFO* info)
{
    const int32_t type = getPacketType();
    if ((type != kSR && type != kRR) || size_ < 28)
        return -1;
    // From here on the caller's record is in network order; it must be filled again before another
    // use. A refused call leaves it as it was.
    toNetworkOrder(&info->ntpSeconds);
    toNetworkOrder(&info->ntpFraction);
    toNetworkOrder(&info->rtpTimestamp);
    toNetworkOrder(&info->packetCount);
    toNetworkOrder(&info->octetCount);
    std::memcpy(buffer_ + 8, info, sizeof(*info));
    setLength(28);
    return 0;
}

int32_t CRTCPPacket::addReportBlock(int32_t n, RTCP_REPORT_BLOCK* block)
{
    if (n < 0 || n > 31)
        return -2;
    // The count is never negative, so n = 0 also ends here and the offset below cannot fall before
    // the first block.
    if (n != getCount() + 1)
        return -3;
    const int32_t type = getPacketType();
    if (type != kSR && type != kRR)
        return -1;
    // Blocks follow the 8-byte header, and in an SR also the 20 bytes of sender info: its second
    // block starts at 8 + 24 + 20 = 52.
    const int32_t offset = 8 + 24 * (n - 1) + (type == kSR ? 20 : 0);
    // The 5-bit count allows more blocks than a 200-byte packet holds.
    if (offset + static_cast<int32_t>(sizeof(*block)) > size_)
        return -2;
    // Packet and record change only after every check has passed, so a refusal leaves both
    // untouched.
    setCount(n);

    const uint32_t fractionAndLost = block->fractionAndLost;
    toNetworkOrder(&block->ssrc);
    toNetworkOrder(&block->highestSequence);
    toNetworkOrder(&block->jitter);
    toNetworkOrder(&block->lastSR);
    toNetworkOrder(&block->delaySinceLastSR);
    // The fraction goes out first, then the 24-bit loss count, high byte first: 0x00010240 becomes
    // 40 00 01 02. A plain byte swap would put the fraction last.
    const uint32_t lost = fractionAndLost >> 8;
    const uint8_t wire[4] = {static_cast<uint8_t>(fractionAndLost), static_cast<uint8_t>(lost >> 16),
                             static_cast<uint8_t>(lost >> 8), static_cast<uint8_t>(lost)};
    std::memcpy(&block->fractionAndLost, wire, 4);

    std::memcpy(buffer_ + offset, block, sizeof(*block));
    setLength(offset + static_cast<int32_t>(sizeof(*block)));
    return 0;
}

int32_t CRTCPPacket::addSDESChunk(int32_t n, RTCP_SDES_CHUNK* chunk)
{
    if (n < 0 || n > 31)
        return -2;
    if (n != getCount() + 1)
        return -3;
    if (getPacketType() != kSDES)
        return -1;
    // Pads type, length and text to a multiple of 4, with 1 to 4 bytes: length 7 gets 3, and
    // length 6, already aligned, gets 4. The padding is copied from itemText, so the caller zeroes
    // what follows the text.
    const int32_t pad = 4 - ((chunk->itemLength + 2) % 4);
    const int32_t itemLength = chunk->itemLength + pad;
    const int32_t bytes = 6 + itemLength;
    const int32_t offset = 4 + 72 * (n - 1);
    // Both the record's text and the packet's buffer bound what may be copied.
    if (itemLength > static_cast<int32_t>(sizeof(chunk->itemText)) || offset + bytes > size_)
        return -2;
    setCount(n);
    toNetworkOrder(&chunk->ssrc);
    // The padded length is written back to the record, so a caller reusing it sets the length
    // again.
    chunk->itemLength = static_cast<uint8_t>(itemLength);
    std::memcpy(buffer_ + offset, chunk, static_cast<size_t>(bytes));
    setLength(offset + bytes);
    return 0;
}

CRTCPPacketPool* getRTCPPacketPool()
{
    // No lock guards this first use, so it must not race with another first call.
    if (g_rtcpPool == nullptr)
        g_rtcpPool = new CRTCPPacketPool(&makeRTCPPacket);
    return g_rtcpPool;
}

void destroyRTCPPacketPool()
{
    delete g_rtcpPool;
    // Cleared so that a second destroy does nothing and a later request makes a new pool. Packets
    // still in use would point to the deleted one, so they must be back before.
    g_rtcpPool = nullptr;
}
