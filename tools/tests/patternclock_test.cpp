// The simulated cameras' clock: a live stream's pictures show the time of their own frames, checked by decoding them
// and comparing the clock with the pattern drawn for that time and for another.
extern "C" {
#include <libavcodec/avcodec.h>
}

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/stream/streamframe.h"
#include "tools/simplatform/testpattern.h"

namespace {

namespace fs = std::filesystem;

constexpr int64_t kDay = 1781308800;

// H.264 pictures decoded one access unit at a time; each decoded picture's luma is kept.
class Decoder {
public:
    Decoder()
    {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        ctx_ = avcodec_alloc_context3(codec);
        ok_ = ctx_ != nullptr && avcodec_open2(ctx_, codec, nullptr) == 0;
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
    }
    ~Decoder()
    {
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&ctx_);
    }
    bool ok() const { return ok_; }
    // The luma of the picture this unit gave, empty when it gave none.
    std::vector<uint8_t> Decode(const uint8_t* data, size_t size)
    {
        std::vector<uint8_t> luma;
        packet_->data = const_cast<uint8_t*>(data);
        packet_->size = static_cast<int>(size);
        if (avcodec_send_packet(ctx_, packet_) != 0)
            return luma;
        while (avcodec_receive_frame(ctx_, frame_) == 0) {
            luma.resize(static_cast<size_t>(frame_->width) * static_cast<size_t>(frame_->height));
            for (int row = 0; row < frame_->height; ++row)
                std::memcpy(luma.data() + static_cast<size_t>(row) * static_cast<size_t>(frame_->width),
                            frame_->data[0] + row * frame_->linesize[0], static_cast<size_t>(frame_->width));
        }
        return luma;
    }

private:
    AVCodecContext* ctx_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    bool ok_ = false;
};

// The mean difference of two lumas over the clock's band at the bottom left of a picture.
double ClockDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const VideoProfile& p)
{
    const int scale = p.height / 144 > 0 ? p.height / 144 : 1;
    const int top = p.height - 13 * scale, bottom = p.height - 5 * scale, right = 4 * scale + 19 * 6 * scale;
    double sum = 0;
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < right && x < p.width; ++x, ++count)
            sum +=
                std::abs(int(a[static_cast<size_t>(y * p.width + x)]) - int(b[static_cast<size_t>(y * p.width + x)]));
    return count > 0 ? sum / count : 0;
}

// The decoded picture shows the clock of `second`, not that of `other`.
void ExpectClock(const std::vector<uint8_t>& decoded, const VideoProfile& p, const std::string& name, int64_t second,
                 int32_t index, int64_t other)
{
    ASSERT_FALSE(decoded.empty());
    const std::vector<uint8_t> shown = DrawPatternAt(p, name, second, index);
    const std::vector<uint8_t> wrong = DrawPatternAt(p, name, other, index);
    EXPECT_LT(ClockDifference(decoded, shown, p), ClockDifference(decoded, wrong, p))
        << "second " << second << " frame " << index;
}

}  // namespace

TEST(PatternClock, ALiveStreamsPicturesShowTheirFramesTime)
{
    const VideoProfile& qcif = *FindVideoProfile("qcif");
    CPatternStream stream;
    for (const int64_t second : {kDay, kDay + 2}) {
        Decoder decoder;
        ASSERT_TRUE(decoder.ok());
        std::vector<uint8_t> last;
        for (int32_t i = 0; i < qcif.frameRate; ++i) {
            const EncodedFrame* f = stream.At(qcif, "ch1_1_1", second * 1000 + i * 40);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->key, i == 0) << i;
            std::vector<uint8_t> luma = decoder.Decode(f->data.data(), f->data.size());
            if (!luma.empty())
                last = std::move(luma);
        }
        ExpectClock(last, qcif, "ch1_1_1", second, qcif.frameRate - 1, second == kDay ? kDay + 2 : kDay);
    }
}
