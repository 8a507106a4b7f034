// The simulated cameras' clock: a live stream's pictures, a device's recording and a replayed recording of the
// simulated day show the time of their own frames (a seek moves the clock), checked by decoding them and comparing the
// clock with the pattern drawn for that time and for another.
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
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/stream/streamframe.h"
#include "tools/simplatform/simdevices.h"
#include "tools/simplatform/simplayback.h"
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

namespace {

// The lumas of the video frames of container stream bytes, decoded in order, by the frame's time.
std::vector<std::pair<int64_t, std::vector<uint8_t>>> DecodeStream(const std::vector<std::vector<uint8_t>>& pieces)
{
    std::vector<std::pair<int64_t, std::vector<uint8_t>>> out;
    Decoder decoder;
    if (!decoder.ok())
        return out;
    for (const std::vector<uint8_t>& piece : pieces) {
        size_t at = 0;
        qelstream::FrameView view;
        size_t used = 0;
        while (at < piece.size() &&
               qelstream::ParseFrame(piece.data() + at, piece.size() - at, &view, &used) ==
                   qelstream::ParseResult::Frame &&
               used > 0) {
            if (view.header.kind == qelstream::FrameKind::Video) {
                std::vector<uint8_t> luma = decoder.Decode(view.payload, view.header.length);
                if (!luma.empty())
                    out.emplace_back(view.header.timeMs, std::move(luma));
            }
            at += used;
        }
    }
    return out;
}

// The decoded picture of the frame at timeMs.
const std::vector<uint8_t>* PictureAt(const std::vector<std::pair<int64_t, std::vector<uint8_t>>>& pictures,
                                      int64_t timeMs)
{
    for (const auto& [time, luma] : pictures)
        if (time == timeMs)
            return &luma;
    return nullptr;
}

}  // namespace

TEST(PatternClock, ADevicesRecordingShowsItsOwnTimeAtEachPoint)
{
    SimDevicesConfig config;
    config.liveProfile = "qcif";
    config.recordHours = 1;
    config.recordEveryMinutes = 30;
    config.recordSeconds = 4;
    config.now = kDay;
    std::vector<SimDeviceShape> shapes(1);
    shapes[0].id = "clock1";
    shapes[0].channels = 1;
    CSimDevices devices(config, shapes);
    std::string error;
    ASSERT_EQ(devices.Start(&error), 0) << error;
    ASSERT_TRUE(devices.WaitReady(60000));
    const std::vector<SimRecordingFile> files = devices.RecordingFiles();
    ASSERT_FALSE(files.empty());
    const SimRecordingFile& rec = files.front();
    std::ifstream in(rec.path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto pictures = DecodeStream({bytes});
    const VideoProfile& qcif = *FindVideoProfile("qcif");
    // The last frame of the first second and of the third: two moments of the recording, two clocks.
    for (const int64_t second : {rec.start, rec.start + 2}) {
        const std::vector<uint8_t>* luma = PictureAt(pictures, second * 1000 + 24 * 40);
        ASSERT_NE(luma, nullptr) << second;
        ExpectClock(*luma, qcif, rec.label, second, qcif.frameRate - 1,
                    second == rec.start ? rec.start + 2 : rec.start);
    }
    devices.Stop();
}

TEST(PatternClock, AReplayedRecordingShowsItsOwnTimeAndASeekMovesTheClock)
{
    // A device recording of 2 s replayed over a simulated day's recordings of 10 s.
    SimDevicesConfig config;
    config.liveProfile = "qcif";
    config.recordHours = 1;
    config.recordEveryMinutes = 30;
    config.recordSeconds = 2;
    config.now = kDay;
    std::vector<SimDeviceShape> shapes(1);
    shapes[0].id = "clock2";
    shapes[0].channels = 1;
    CSimDevices devices(config, shapes);
    std::string error;
    ASSERT_EQ(devices.Start(&error), 0) << error;
    ASSERT_TRUE(devices.WaitReady(60000));
    CSimRecordings recordings;
    recordings.SetDay(kDay - 86400, 600, 10);
    recordings.Set(devices.RecordingFiles());
    std::vector<SimRecordingFile> day;
    for (const SimRecordingFile& f : recordings.Files())
        if (f.shiftMs != 0)
            day.push_back(f);
    ASSERT_FALSE(day.empty());
    const SimRecordingFile& rec = day[day.size() / 2];
    const VideoProfile& qcif = *FindVideoProfile("qcif");
    for (const int64_t from : {rec.start, rec.start + 6}) {
        std::unique_ptr<CSimPlaybackStream> stream = recordings.Open(CSimRecordings::FilePath("clock2$0", rec.name));
        ASSERT_NE(stream, nullptr);
        stream->SetScale(1000);
        // A seek to `from` by the clock ("clock=" in the local time).
        std::time_t at = static_cast<std::time_t>(from);
        std::tm local{};
        localtime_r(&at, &local);
        char range[40];
        std::strftime(range, sizeof(range), "clock=%Y%m%dT%H%M%SZ-", &local);
        stream->Play(from == rec.start ? "" : range, "", 0);
        std::vector<std::vector<uint8_t>> frames;
        for (int64_t now = 0; now < 100000 && !stream->Due(now, &frames, 1000); now += 10) {
        }
        const auto pictures = DecodeStream(frames);
        ASSERT_FALSE(pictures.empty());
        EXPECT_EQ(pictures.front().first, from * 1000);  // the run starts where it was sought
        const std::vector<uint8_t>* luma = PictureAt(pictures, from * 1000 + 24 * 40);
        ASSERT_NE(luma, nullptr) << from;
        ExpectClock(*luma, qcif, rec.label, from, qcif.frameRate - 1, from == rec.start ? rec.start + 6 : rec.start);
    }
    devices.Stop();
}
