#include "platform/playsdk/containerdemux.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>

#include "platform/stream/streamframe.h"
#include "platform/stream/streamreader.h"

namespace {

static_assert(MediaUnit::kFrameHeaderBytes == qelstream::kFrameHeaderSize);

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

// The rate of a stream from the times of its video frames. A camera that stamps frames with the
// time it sends them gives gaps that jitter around the frame period, so the guess is the mean gap
// over the last 50 frames (the first guess after 25), and it moves only when that mean leaves the
// guess by more than 5 % (at least 0.75 frames a second): one guess for a steady stream instead of
// a new one on most frames.
class FrameRateGuess {
public:
    // The guess after one more video frame at timeMs; 0 until enough frames have come.
    int add(int64_t timeMs)
    {
        if (!times_.empty() && timeMs <= times_.back()) {
            if (times_.back() - timeMs <= kMaxGapMs) {
                return rate_;  // out of order by a little: no gap to learn from
            }
            times_.clear();  // the clock stepped back: start again from the frames after it
        } else if (!times_.empty() && timeMs - times_.back() > kMaxGapMs) {
            times_.clear();  // a pause or a jump: no gap to average
        }
        times_.push_back(timeMs);
        if (times_.size() > kWindow + 1) {
            times_.pop_front();
        }
        const size_t gaps = times_.size() - 1;
        if (gaps < kFirstGuessGaps) {
            return rate_;
        }
        const double mean = 1000.0 * static_cast<double>(gaps) / static_cast<double>(times_.back() - times_.front());
        const double tolerance = std::max(0.75, 0.05 * rate_);
        if (rate_ == 0 || std::abs(mean - rate_) > tolerance) {
            rate_ = static_cast<int>(std::clamp(std::lround(mean), 1L, kMaxRate));
        }
        return rate_;
    }

private:
    static constexpr size_t kWindow = 50;
    static constexpr size_t kFirstGuessGaps = 25;
    static constexpr int64_t kMaxGapMs = 5000;
    static constexpr long kMaxRate = 250;
    std::deque<int64_t> times_;
    int rate_ = 0;
};

// The framed stream: each frame is one unit. The frame rate comes from the stream head, else from
// the times of the video frames (FrameRateGuess). Bad bytes are skipped up to the next valid frame header,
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
            unit.reset();
            unit.codec = codecId(h.codec);
            unit.key = h.keyFrame();
            unit.stampMs = h.timeMs - firstTime_;
            unit.setBytes(frame.payload, h.length);
            std::memcpy(unit.frameHeader.data(), frame.bytes, qelstream::kFrameHeaderSize);
            unit.framed = true;
            if (h.kind == qelstream::FrameKind::Video) {
                if (unit.codec == AV_CODEC_ID_NONE) {
                    continue;
                }
                if (headRate_ == 0) {
                    frameRate_ = rateGuess_.add(h.timeMs);
                }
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
    FrameRateGuess rateGuess_;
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
