/*
 * Makes synthetic I420 pictures, encodes them with libx264 through libavcodec and can wrap the
 * result as a recorded stream. The picture makers build on each other: flat colour, then bars and
 * a square, then grain. EncodeH264 feeds pictures one by one to an H264ClipEncoder and then calls
 * finish, which must come last because it ends the encoder's input. MakeRecordClip puts a stream
 * head before those units and gives each its own frame header, relying on units arriving in
 * picture order.
 */
#include "platform/playsdk/testclip.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "platform/stream/streamframe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

TestPicture MakeFlatPicture(int width, int height, uint8_t y, uint8_t u, uint8_t v)
{
    TestPicture p;
    p.width = width;
    p.height = height;
    size_t luma = static_cast<size_t>(width) * height;
    p.i420.assign(luma, y);
    // resize fills only the added bytes, so each step appends one plane: 16x16 grows from 256 to
    // 320 to 384 bytes. Width and height should be even, or the quarter planes don't come out
    // exact.
    p.i420.resize(luma * 5 / 4, u);
    p.i420.resize(luma * 3 / 2, v);
    return p;
}

TestPicture MakePatternPicture(int width, int height, int index)
{
    TestPicture p = MakeFlatPicture(width, height, 16, 128, 128);
    uint8_t* y = p.i420.data();
    size_t luma = static_cast<size_t>(width) * height;
    uint8_t* u = y + luma;
    uint8_t* v = u + luma / 4;
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            // Bars are 16 pixels wide in eight levels from 16 to 205 (16 + 7 * 27). Each index
            // shifts them left by 4 pixels, so column 0 of picture 4 has the level column 16 had
            // in picture 0, 43.
            y[static_cast<size_t>(row) * width + col] = static_cast<uint8_t>(16 + ((col + index * 4) / 16 % 8) * 27);
        }
    }
    int side = height / 4;
    // The square moves right 8 pixels a picture and wraps before the right edge: at 320x240 its
    // side is 60, and picture 33 gives 264 % 260 = 4. max keeps the divisor from being zero.
    int left = (index * 8) % std::max(width - side, 1);
    for (int row = height / 3; row < height / 3 + side; ++row) {
        for (int col = left; col < left + side; ++col) {
            y[static_cast<size_t>(row) * width + col] = 235;
            // Chroma has half the resolution both ways, so the four luma pixels of a 2x2 block
            // write the same U and V sample.
            u[static_cast<size_t>(row / 2) * (width / 2) + col / 2] = 90;
            v[static_cast<size_t>(row / 2) * (width / 2) + col / 2] = 240;
        }
    }
    return p;
}

TestPicture MakeCameraPicture(int width, int height, int index)
{
    TestPicture p = MakePatternPicture(width, height, index);
    // The seed depends on the index alone: the same index repeats the same grain, so clips are
    // reproducible, while neighbouring pictures differ.
    uint32_t state = 2654435761u * static_cast<uint32_t>(index + 1);
    size_t luma = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < luma; ++i) {
        state = state * 1664525u + 1013904223u;
        // The top byte is used because the low bits of such a generator repeat after short
        // periods. The remainder 0 to 12 becomes a grain of -6 to 6.
        int grain = static_cast<int>((state >> 24) % 13) - 6;
        // The sum is held to the video luma range, so 16 - 6 stays 16 and the square's 235 + 6
        // stays 235. Chroma gets no grain.
        p.i420[i] = static_cast<uint8_t>(std::clamp(p.i420[i] + grain, 16, 235));
    }
    return p;
}

// Keeps the libavcodec types out of the header. The deleters exist because libavcodec's free
// functions take the address of a pointer; they also release everything when the constructor
// throws.
struct H264ClipEncoder::State {
    struct ContextFree {
        void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
    };
    struct FrameFree {
        void operator()(AVFrame* f) const { av_frame_free(&f); }
    };
    struct PacketFree {
        void operator()(AVPacket* p) const { av_packet_free(&p); }
    };
    std::unique_ptr<AVCodecContext, ContextFree> ctx;
    std::unique_ptr<AVFrame, FrameFree> frame{av_frame_alloc()};
    std::unique_ptr<AVPacket, PacketFree> packet{av_packet_alloc()};
    int64_t pts = 0;

    // Collects packets until the encoder returns nonzero, which is how it says that it wants more
    // input or has ended. The bytes are copied because av_packet_unref gives up the packet's data.
    std::vector<std::vector<uint8_t>> drain()
    {
        std::vector<std::vector<uint8_t>> units;
        while (avcodec_receive_packet(ctx.get(), packet.get()) == 0) {
            units.emplace_back(packet->data, packet->data + packet->size);
            av_packet_unref(packet.get());
        }
        return units;
    }
};

H264ClipEncoder::H264ClipEncoder(int width, int height, int fps, bool lossless, int gop) : state_(new State)
{
    // This level is global to libavutil, so creating an encoder quiets FFmpeg's logging for the
    // whole process.
    av_log_set_level(AV_LOG_ERROR);
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (codec == nullptr) {
        throw std::runtime_error("libx264 is not available");
    }
    state_->ctx.reset(avcodec_alloc_context3(codec));
    if (!state_->ctx || !state_->frame || !state_->packet) {
        throw std::runtime_error("out of memory");
    }
    AVCodecContext* ctx = state_->ctx.get();
    ctx->width = width;
    ctx->height = height;
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one picture, which is why encode can simply count pts up by one.
    ctx->time_base = AVRational{1, fps};
    ctx->framerate = AVRational{fps, 1};
    ctx->gop_size = gop;
    // Without B-frames units leave in picture order; MakeRecordClip derives times and key flags
    // from that order.
    ctx->max_b_frames = 0;
    ctx->thread_count = 1;
    // Private options must be set before avcodec_open2, which reads them.
    av_opt_set(ctx->priv_data, "preset", "ultrafast", 0);
    av_opt_set(ctx->priv_data, "tune", "zerolatency", 0);
    if (lossless) {
        // A qp of 0 makes x264 lossless for 8-bit pictures.
        av_opt_set(ctx->priv_data, "qp", "0", 0);
    } else {
        av_opt_set(ctx->priv_data, "crf", "23", 0);
    }
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        throw std::runtime_error("cannot open libx264");
    }
}

// Defined here because unique_ptr can delete State only where the type is complete.
H264ClipEncoder::~H264ClipEncoder() = default;

std::vector<std::vector<uint8_t>> H264ClipEncoder::encode(const TestPicture& p)
{
    size_t luma = static_cast<size_t>(p.width) * p.height;
    AVFrame* frame = state_->frame.get();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = p.width;
    frame->height = p.height;
    // AVFrame wants non-const pointers, though the encoder only reads the pixels. The frame
    // borrows them without a buffer reference, so libavcodec copies what it keeps and p need only
    // live through this call.
    frame->data[0] = const_cast<uint8_t*>(p.i420.data());
    frame->data[1] = const_cast<uint8_t*>(p.i420.data() + luma);
    frame->data[2] = const_cast<uint8_t*>(p.i420.data() + luma * 5 / 4);
    frame->linesize[0] = p.width;
    frame->linesize[1] = frame->linesize[2] = p.width / 2;
    frame->pts = state_->pts++;
    if (avcodec_send_frame(state_->ctx.get(), frame) < 0) {
        throw std::runtime_error("encoding failed");
    }
    return state_->drain();
}

std::vector<std::vector<uint8_t>> H264ClipEncoder::finish()
{
    // A null frame tells the encoder that input is over; a later encode call would throw.
    avcodec_send_frame(state_->ctx.get(), nullptr);
    return state_->drain();
}

std::vector<std::vector<uint8_t>> EncodeH264(const std::vector<TestPicture>& pictures, int fps, bool lossless, int gop)
{
    std::vector<std::vector<uint8_t>> units;
    if (pictures.empty()) {
        return units;
    }
    // The first picture sets the size for the whole clip, so the others must match it.
    H264ClipEncoder encoder(pictures[0].width, pictures[0].height, fps, lossless, gop);
    for (const TestPicture& p : pictures) {
        for (auto& unit : encoder.encode(p)) {
            units.push_back(std::move(unit));
        }
    }
    for (auto& unit : encoder.finish()) {
        units.push_back(std::move(unit));
    }
    return units;
}

std::vector<uint8_t> MakeRecordClip(const std::vector<TestPicture>& pictures, int fps, int64_t startMs, int gop)
{
    // fps divides in the frame times below, so zero must be refused here. gop is a divisor too and
    // must not be 0.
    if (pictures.empty() || fps <= 0) {
        return {};
    }
    qelstream::StreamHead head;
    head.videoCodec = qelstream::Codec::H264;
    head.width = static_cast<uint16_t>(pictures[0].width);
    head.height = static_cast<uint16_t>(pictures[0].height);
    head.frameRate = static_cast<uint16_t>(fps);
    head.startTimeMs = startMs;
    std::vector<uint8_t> bytes = qelstream::EncodeStreamHead(head);
    const std::vector<std::vector<uint8_t>> units = EncodeH264(pictures, fps, true, gop);
    for (size_t i = 0; i < units.size(); ++i) {
        qelstream::FrameHeader v;
        v.kind = qelstream::FrameKind::Video;
        v.codec = qelstream::Codec::H264;
        // The flag comes from the position, not from the unit's content: with gop 25, units 0, 25
        // and 50 are marked. This matches as long as each picture gives one unit.
        v.flags = i % static_cast<size_t>(gop) == 0 ? qelstream::kFlagKeyFrame : 0;
        v.sequence = static_cast<uint32_t>(i);
        // Multiplying before dividing keeps rounding from adding up: at 30 fps the offsets are 0,
        // 33, 66 and 100 ms.
        v.timeMs = startMs + static_cast<int64_t>(i) * 1000 / fps;
        v.format1 = head.width;
        v.format2 = head.height;
        qelstream::AppendFrame(bytes, v, units[i].data(), static_cast<uint32_t>(units[i].size()));
    }
    return bytes;
}
