/*
 * Turns frames, stream heads and analytics elements into little-endian bytes and back. Writers
 * fill in fields at fixed offsets; readers check the bytes before they touch the caller's header,
 * view or head. ParseFrame builds on DecodeFrameHeader to find a whole frame at the start of a
 * buffer, and FindFrameHeader uses the same checks to find the next possible start after garbage.
 * Nothing is kept between calls, so a caller told NeedMore calls again with the same bytes and
 * more behind them.
 */
#include "platform/stream/streamframe.h"

#include <cstring>

namespace qelstream {

namespace {

// The two magics differ from the third byte on, so a stream head is refused as a frame once three
// bytes are there.
constexpr uint8_t kFrameMagic[4] = {'Q', 'S', 'F', 'R'};
constexpr uint8_t kHeadMagic[4] = {'Q', 'S', 'H', '2'};

void Put16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Lowest byte first, whatever the machine's own byte order: 132 is written as 84 00 00 00 in hex.
void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

void Put64(uint8_t* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i) {
        p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

uint16_t Get16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Get32(const uint8_t* p)
{
    uint32_t v = 0;
    // Starts at the highest byte, so each shift makes room for the next lower one.
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | p[i];
    }
    return v;
}

uint64_t Get64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) {
        v = (v << 8) | p[i];
    }
    return v;
}

// A range check that relies on the kinds being consecutive, 1 to 3. A kind added after Analytics
// must also move the upper bound.
bool KnownKind(uint8_t kind)
{
    return kind >= static_cast<uint8_t>(FrameKind::Video) && kind <= static_cast<uint8_t>(FrameKind::Analytics);
}

}  // namespace

bool CodecFitsKind(FrameKind kind, Codec codec)
{
    switch (kind) {
        case FrameKind::Video:
            return codec == Codec::H264 || codec == Codec::H265 || codec == Codec::Mjpeg || codec == Codec::Mpeg4;
        case FrameKind::Audio:
            return codec == Codec::G711A || codec == Codec::G711U || codec == Codec::Pcm16;
        case FrameKind::Analytics:
            return codec == Codec::Elements;
    }
    return false;
}

void EncodeFrameHeader(const FrameHeader& header, uint8_t* out)
{
    std::memcpy(out, kFrameMagic, 4);
    out[4] = kFrameVersion;
    out[5] = static_cast<uint8_t>(header.kind);
    out[6] = header.flags;
    out[7] = static_cast<uint8_t>(kFrameHeaderSize);
    Put16(out + 8, static_cast<uint16_t>(header.codec));
    // Bytes 10 and 11 are written as zero and not looked at when decoding.
    Put16(out + 10, 0);
    Put32(out + 12, header.sequence);
    Put64(out + 16, static_cast<uint64_t>(header.timeMs));
    Put32(out + 24, header.length);
    Put16(out + 28, header.format1);
    Put16(out + 30, header.format2);
}

ParseResult DecodeFrameHeader(const uint8_t* data, size_t size, FrameHeader* out)
{
    if (size == 0) {
        return ParseResult::NeedMore;
    }
    // Check what is there already, so that garbage is refused as early as its first bytes.
    const size_t magicBytes = size < 4 ? size : 4;
    if (std::memcmp(data, kFrameMagic, magicBytes) != 0) {
        return ParseResult::Bad;
    }
    if (size > 4 && data[4] != kFrameVersion) {
        return ParseResult::Bad;
    }
    if (size > 5 && !KnownKind(data[5])) {
        return ParseResult::Bad;
    }
    if (size > 7 && data[7] != kFrameHeaderSize) {
        return ParseResult::Bad;
    }
    if (size < kFrameHeaderSize) {
        return ParseResult::NeedMore;
    }
    FrameHeader h;
    h.kind = static_cast<FrameKind>(data[5]);
    h.flags = data[6];
    h.codec = static_cast<Codec>(Get16(data + 8));
    h.sequence = Get32(data + 12);
    h.timeMs = static_cast<int64_t>(Get64(data + 16));
    h.length = Get32(data + 24);
    h.format1 = Get16(data + 28);
    h.format2 = Get16(data + 30);
    // The length limit matters for resynchronising: without it, a chance match in garbage could
    // make ParseFrame ask for up to 4 GiB before giving up. A time with the top bit set reads as
    // negative and is refused.
    if (!CodecFitsKind(h.kind, h.codec) || h.length > kMaxPayload || h.timeMs < 0) {
        return ParseResult::Bad;
    }
    *out = h;
    return ParseResult::Frame;
}

ParseResult ParseFrame(const uint8_t* data, size_t size, FrameView* out, size_t* consumed)
{
    FrameHeader h;
    const ParseResult r = DecodeFrameHeader(data, size, &h);
    if (r != ParseResult::Frame) {
        return r;
    }
    // A decoded header means size is at least 32, so the subtraction cannot wrap. With length 100,
    // size 131 leaves 99 and needs more; size 132 gives a frame with 132 consumed.
    if (size - kFrameHeaderSize < h.length) {
        return ParseResult::NeedMore;
    }
    out->header = h;
    out->bytes = data;
    // The view points into data and copies nothing, so it lasts only as long as that buffer.
    out->payload = data + kFrameHeaderSize;
    *consumed = kFrameHeaderSize + h.length;
    return ParseResult::Frame;
}

size_t FindFrameHeader(const uint8_t* data, size_t size, size_t from)
{
    FrameHeader h;
    for (size_t i = from; i < size; ++i) {
        // NeedMore counts as a hit, so a header cut off by the buffer's end is not thrown away:
        // for 0, 0, 0, Q, S the result is 3. The caller should keep the bytes from there on.
        if (data[i] == kFrameMagic[0] && DecodeFrameHeader(data + i, size - i, &h) != ParseResult::Bad) {
            return i;
        }
    }
    return size;
}

// The payload must not lie inside out, because the resize may move out's storage. Keep length
// within kMaxPayload, or DecodeFrameHeader will refuse the frame.
void AppendFrame(std::vector<uint8_t>& out, FrameHeader header, const uint8_t* payload, uint32_t length)
{
    header.length = length;
    const size_t at = out.size();
    out.resize(at + kFrameHeaderSize + length);
    EncodeFrameHeader(header, out.data() + at);
    if (length > 0) {
        std::memcpy(out.data() + at + kFrameHeaderSize, payload, length);
    }
}

std::vector<uint8_t> EncodeFrame(const FrameHeader& header, const uint8_t* payload, uint32_t length)
{
    std::vector<uint8_t> out;
    AppendFrame(out, header, payload, length);
    return out;
}

void EncodeStreamHead(const StreamHead& head, uint8_t* out)
{
    // The fields end at byte 31; this leaves bytes 32 to 39 as zeros.
    std::memset(out, 0, kStreamHeadSize);
    std::memcpy(out, kHeadMagic, 4);
    Put16(out + 4, kStreamHeadVersion);
    Put16(out + 6, static_cast<uint16_t>(kStreamHeadSize));
    Put16(out + 8, static_cast<uint16_t>(head.videoCodec));
    Put16(out + 10, static_cast<uint16_t>(head.audioCodec));
    Put16(out + 12, head.width);
    Put16(out + 14, head.height);
    Put16(out + 16, head.frameRate);
    Put16(out + 18, head.audioChannels);
    Put32(out + 20, head.audioSampleRate);
    Put64(out + 24, static_cast<uint64_t>(head.startTimeMs));
}

std::vector<uint8_t> EncodeStreamHead(const StreamHead& head)
{
    std::vector<uint8_t> out(kStreamHeadSize);
    EncodeStreamHead(head, out.data());
    return out;
}

bool DecodeStreamHead(const uint8_t* data, size_t size, StreamHead* out)
{
    if (size < kStreamHeadSize || std::memcmp(data, kHeadMagic, 4) != 0 || Get16(data + 4) != kStreamHeadVersion ||
        Get16(data + 6) != kStreamHeadSize) {
        return false;
    }
    StreamHead h;
    h.videoCodec = static_cast<Codec>(Get16(data + 8));
    h.audioCodec = static_cast<Codec>(Get16(data + 10));
    h.width = Get16(data + 12);
    h.height = Get16(data + 14);
    h.frameRate = Get16(data + 16);
    h.audioChannels = Get16(data + 18);
    h.audioSampleRate = Get32(data + 20);
    h.startTimeMs = static_cast<int64_t>(Get64(data + 24));
    // None is allowed for either codec and means the stream lacks that kind; otherwise a video
    // codec in the audio field, or the reverse, makes the head invalid.
    if ((h.videoCodec != Codec::None && !CodecFitsKind(FrameKind::Video, h.videoCodec)) ||
        (h.audioCodec != Codec::None && !CodecFitsKind(FrameKind::Audio, h.audioCodec))) {
        return false;
    }
    *out = h;
    return true;
}

bool AppendElement(std::vector<uint8_t>& out, uint16_t type, const uint8_t* value, size_t length)
{
    // The length field has 16 bits, so 65536 would be stored as 0. Refusing first leaves out
    // unchanged.
    if (length > 0xFFFF) {
        return false;
    }
    const size_t at = out.size();
    out.resize(at + 4 + length);
    Put16(out.data() + at, type);
    Put16(out.data() + at + 2, static_cast<uint16_t>(length));
    if (length > 0) {
        std::memcpy(out.data() + at + 4, value, length);
    }
    return true;
}

bool DecodeElements(const uint8_t* data, size_t size, std::vector<Element>* out)
{
    out->clear();
    size_t at = 0;
    while (at < size) {
        // Here at is below size, so the subtraction cannot wrap. One to three leftover bytes
        // cannot hold a type and length, and the whole payload is refused. An empty payload skips
        // the loop and gives true with no elements.
        if (size - at < 4) {
            out->clear();
            return false;
        }
        const uint16_t type = Get16(data + at);
        const uint16_t length = Get16(data + at + 2);
        at += 4;
        if (size - at < length) {
            out->clear();
            return false;
        }
        // The value is copied, so elements stay usable after data is gone.
        out->push_back(Element{type, std::vector<uint8_t>(data + at, data + at + length)});
        at += length;
    }
    return true;
}

}  // namespace qelstream
