#include "platform/playsdk/containerdemux.h"

#include <cstring>

#include "platform/stream/streamframe.h"
#include "platform/stream/streamreader.h"

namespace {

AVCodecID codecId(qelstream::Codec codec)
{
    switch (codec) {
        case qelstream::Codec::H264:
            return AV_CODEC_ID_H264;
        case qelstream::Codec::H265:
            return AV_CODEC_ID_HEVC;
        case qelstream::Codec::Mjpeg:
            return AV_CODEC_ID_MJPEG;
        case qelstream::Codec::Mpeg4:
            return AV_CODEC_ID_MPEG4;
        case qelstream::Codec::G711A:
            return AV_CODEC_ID_PCM_ALAW;
        case qelstream::Codec::G711U:
            return AV_CODEC_ID_PCM_MULAW;
        case qelstream::Codec::Pcm16:
            return AV_CODEC_ID_PCM_S16LE;
        default:
            return AV_CODEC_ID_NONE;
    }
}

// The framed stream: each frame is one unit. The frame rate comes from the stream head, else from
// the times of consecutive video frames. Bad bytes are skipped up to the next valid frame header,
// so a stream joined in the middle or a head in front of the frames do no harm.
class ContainerDemux : public IMediaDemux {
public:
    explicit ContainerDemux(int headFrameRate)
        : reader_(qelstream::CStreamReader::Mode::Resync), frameRate_(headFrameRate)
    {
    }
    void push(const uint8_t* data, size_t size) override { reader_.Feed(data, size); }
    bool next(MediaUnit& unit) override
    {
        qelstream::FrameView frame;
        while (reader_.Next(&frame) == qelstream::ReadResult::Frame) {
            const qelstream::FrameHeader& h = frame.header;
            if (firstTime_ < 0) {
                firstTime_ = h.timeMs;
            }
            unit = MediaUnit{};
            unit.codec = codecId(h.codec);
            unit.key = h.keyFrame();
            unit.stampMs = h.timeMs - firstTime_;
            unit.data.assign(frame.payload, frame.payload + h.length);
            if (h.kind == qelstream::FrameKind::Video) {
                if (unit.codec == AV_CODEC_ID_NONE) {
                    continue;
                }
                if (lastVideoTime_ >= 0 && h.timeMs > lastVideoTime_ && headRate_ == 0) {
                    int64_t gap = h.timeMs - lastVideoTime_;
                    frameRate_ = static_cast<int>((1000 + gap / 2) / gap);
                }
                lastVideoTime_ = h.timeMs;
                unit.kind = MediaUnit::kVideo;
                unit.frameRate = frameRate_;
                return true;
            }
            if (h.kind == qelstream::FrameKind::Audio) {
                if (unit.codec == AV_CODEC_ID_NONE) {
                    continue;
                }
                unit.kind = MediaUnit::kAudio;
                unit.sampleRate = h.format1 != 0 ? h.format1 : 8000;
                return true;
            }
            unit.kind = MediaUnit::kAnalytics;
            return true;
        }
        return false;
    }
    uint64_t skipped() const override { return reader_.Skipped(); }
    int64_t baseTimeMs() const override { return firstTime_ > 0 ? firstTime_ : 0; }
    void setHeadRate(int rate) { headRate_ = rate; }

private:
    qelstream::CStreamReader reader_;
    int frameRate_ = 0;
    int headRate_ = 0;
    int64_t firstTime_ = -1;
    int64_t lastVideoTime_ = -1;
};

bool startsWith(const uint8_t* data, size_t size, const char* magic)
{
    return size >= 4 && memcmp(data, magic, 4) == 0;
}

}  // namespace

bool IsStreamHead(const uint8_t* head, size_t size)
{
    qelstream::StreamHead decoded;
    return head != nullptr && qelstream::DecodeStreamHead(head, size, &decoded);
}

std::unique_ptr<IMediaDemux> ProbeContainerDemux(const uint8_t* head, size_t headSize, const uint8_t* data, size_t size)
{
    qelstream::StreamHead decoded;
    bool hasHead = head != nullptr && qelstream::DecodeStreamHead(head, headSize, &decoded);
    if (!hasHead && size >= qelstream::kStreamHeadSize) {
        hasHead = qelstream::DecodeStreamHead(data, size, &decoded);
    }
    // A stream joined in the middle shows a valid frame header somewhere in its first bytes.
    size_t at = size >= qelstream::kFrameHeaderSize ? qelstream::FindFrameHeader(data, size, 0) : size;
    bool framed =
        startsWith(data, size, "QSFR") || startsWith(data, size, "QSH2") || at + qelstream::kFrameHeaderSize <= size;
    if (hasHead || framed) {
        int rate = hasHead ? decoded.frameRate : 0;
        auto demux = std::make_unique<ContainerDemux>(rate);
        demux->setHeadRate(rate);
        return demux;
    }
    return nullptr;
}
