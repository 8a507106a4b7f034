// The frame container of the device and player stand-ins (byte layout in platform/README.md).
//
// A stream is a sequence of frames, each a fixed 32-byte little-endian header followed by its
// payload: an H.264 or H.265 access unit (Annex B), an MJPEG or MPEG-4 frame, G.711 or PCM audio,
// or analytics elements. Streams of the second vendor's kind begin with a 40-byte stream head that
// describes them. Record files are the raw stream.
//
// Everything here is plain data and free functions: no threads, no locks; any thread may call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qelstream {

constexpr uint32_t kFrameHeaderSize = 32;
constexpr uint32_t kStreamHeadSize = 40;
// The largest payload a reader accepts; a header announcing more is refused, never allocated.
constexpr uint32_t kMaxPayload = 8u * 1024u * 1024u;
constexpr uint8_t kFrameVersion = 1;
constexpr uint16_t kStreamHeadVersion = 1;

enum class FrameKind : uint8_t {
    Video = 1,
    Audio = 2,
    Analytics = 3,
};

enum class Codec : uint16_t {
    None = 0,
    H264 = 1,
    H265 = 2,
    Mjpeg = 3,
    Mpeg4 = 4,
    G711A = 16,     // A-law, 8 kHz mono
    G711U = 17,     // mu-law, 8 kHz mono
    Pcm16 = 18,     // signed 16-bit little-endian samples
    Elements = 32,  // analytics elements (type, length, value)
};

// Header flags.
constexpr uint8_t kFlagKeyFrame = 0x01;
// The frame is outside the recorded timeline (file scans skip it); writers normally leave it clear.
constexpr uint8_t kFlagExcluded = 0x02;

struct FrameHeader {
    FrameKind kind = FrameKind::Video;
    uint8_t flags = 0;
    Codec codec = Codec::H264;
    uint32_t sequence = 0;
    int64_t timeMs = 0;   // UTC milliseconds since 1970
    uint32_t length = 0;  // payload bytes
    // Video: picture width and height; audio: sample rate (Hz) and channels; analytics: 0, 0.
    uint16_t format1 = 0;
    uint16_t format2 = 0;

    bool keyFrame() const { return (flags & kFlagKeyFrame) != 0; }
};

// A frame found in a buffer: its header, where its bytes begin (the header as the stream carries
// it, then the payload) and where its payload lies (inside that buffer).
struct FrameView {
    FrameHeader header;
    const uint8_t* bytes = nullptr;
    const uint8_t* payload = nullptr;
};

enum class ParseResult {
    Frame,     // a whole frame; *consumed covers header and payload
    NeedMore,  // the bytes so far are a valid beginning
    Bad,       // not a frame header (magic, version, size, kind, codec or length wrong)
};

// True when the codec belongs to the frame kind.
bool CodecFitsKind(FrameKind kind, Codec codec);

// Writes the 32-byte header for `header` into out[0..31].
void EncodeFrameHeader(const FrameHeader& header, uint8_t* out);
// Reads and checks a header from at least `size` bytes. NeedMore when size < 32.
ParseResult DecodeFrameHeader(const uint8_t* data, size_t size, FrameHeader* out);
// One frame from the start of data[0..size): Frame with *consumed set, NeedMore, or Bad.
ParseResult ParseFrame(const uint8_t* data, size_t size, FrameView* out, size_t* consumed);
// Offset of the first position at or after `from` where a valid header starts, or size when there is
// none (a header cut by the end of the buffer is reported at its start). Used to resynchronise.
size_t FindFrameHeader(const uint8_t* data, size_t size, size_t from);

// Appends header + payload to out. The header's length is set from `length`.
void AppendFrame(std::vector<uint8_t>& out, FrameHeader header, const uint8_t* payload, uint32_t length);
std::vector<uint8_t> EncodeFrame(const FrameHeader& header, const uint8_t* payload, uint32_t length);

// The second vendor's 40-byte stream head.
struct StreamHead {
    Codec videoCodec = Codec::H264;
    Codec audioCodec = Codec::None;
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t frameRate = 0;
    uint16_t audioChannels = 0;
    uint32_t audioSampleRate = 0;
    int64_t startTimeMs = 0;  // UTC time of the first frame, 0 when unknown
};

void EncodeStreamHead(const StreamHead& head, uint8_t* out);
std::vector<uint8_t> EncodeStreamHead(const StreamHead& head);
// True when data holds at least 40 bytes that form a valid head.
bool DecodeStreamHead(const uint8_t* data, size_t size, StreamHead* out);

// Analytics elements: each a 16-bit type, a 16-bit value length, then the value.
struct Element {
    uint16_t type = 0;
    std::vector<uint8_t> value;
};
// Appends one element; false when the value is longer than 65535 bytes.
bool AppendElement(std::vector<uint8_t>& out, uint16_t type, const uint8_t* value, size_t length);
// Splits a payload into elements; false (and out cleared) unless the elements fill it exactly.
bool DecodeElements(const uint8_t* data, size_t size, std::vector<Element>* out);

}  // namespace qelstream
