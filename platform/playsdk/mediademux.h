// Turns the bytes of a stream into media units for the decoder. The kind of stream is found
// from its head (the 40-byte stream head) or from its first bytes: a framed stream of the
// platform's container, or a bare H.264 / H.265 Annex-B or MJPEG elementary stream.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/codec_id.h>
}

struct MediaUnit {
    enum Kind { kVideo, kAudio, kAnalytics };
    Kind kind = kVideo;
    AVCodecID codec = AV_CODEC_ID_NONE;
    bool complete = true;  // a whole access unit (else bytes for a parser)
    bool key = false;
    int64_t stampMs = 0;
    int frameRate = 0;   // 0 = unknown
    int sampleRate = 0;  // audio
    std::vector<uint8_t> data;
    // A framed stream's unit: its frame header as the stream carried it (kFrameHeaderBytes; none
    // for the bytes of an elementary stream), which a recording writes in front of data.
    static constexpr size_t kFrameHeaderBytes = 32;
    std::array<uint8_t, kFrameHeaderBytes> frameHeader{};
    bool framed = false;

    // Back to a fresh unit, keeping the bytes' buffer: a unit used again costs no allocation.
    void reset()
    {
        kind = kVideo;
        codec = AV_CODEC_ID_NONE;
        complete = true;
        key = false;
        stampMs = 0;
        frameRate = 0;
        sampleRate = 0;
        data.clear();
        framed = false;
    }

    // The unit's bytes, copied. A buffer too small for them grows with room to spare (a quarter
    // more, in whole 4 KB pages, up to kMostRoom): a stream's key frames, each a little larger or
    // smaller than the last, fit in the buffer that held one before, where growing it to each new
    // largest one took a new block and left the last one's hole in the heap.
    void setBytes(const uint8_t* bytes, size_t size)
    {
        if (size > data.capacity()) {
            data.clear();
            data.reserve(RoomFor(size));
        }
        data.assign(bytes, bytes + size);
    }
    static constexpr size_t kMostRoom = 256 * 1024;
    static size_t RoomFor(size_t size)
    {
        constexpr size_t kPage = 4096;
        const size_t room = (size + size / 4 + kPage - 1) / kPage * kPage;
        return size >= kMostRoom ? size : room < kMostRoom ? room : kMostRoom;
    }
};

class IMediaDemux {
public:
    virtual ~IMediaDemux() = default;
    virtual void push(const uint8_t* data, size_t size) = 0;
    // The next unit, false when more bytes are needed.
    virtual bool next(MediaUnit& unit) = 0;
    // Bytes that could not be understood and were skipped (for the log).
    virtual uint64_t skipped() const { return 0; }
    // UTC milliseconds that unit stamps count from (0 when the stream carries no time).
    virtual int64_t baseTimeMs() const { return 0; }
};

// Chooses the demux for a stream from its head (may be empty) and its first bytes. Returns null
// when the first bytes do not tell yet (the caller waits for more, up to a bound).
std::unique_ptr<IMediaDemux> ProbeMediaDemux(const uint8_t* head, size_t headSize, const uint8_t* data, size_t size);
// Bytes the probe needs at most before it decides; past that, the stream is taken as H.264.
constexpr size_t kMediaProbeLimit = 4096;
