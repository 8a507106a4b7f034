#include "tools/simplatform/testpattern.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace {

const VideoProfile kProfiles[] = {
    {"d1", 704, 576, 25, 1000000},
    {"1080p", 1920, 1080, 25, 4000000},
    {"cif", 352, 288, 25, 384000},
    {"qcif", 176, 144, 25, 128000},
};

// 5x7 glyphs, one row a byte (bit 4 is the leftmost column).
struct Glyph {
    char c;
    uint8_t rows[7];
};

const Glyph kFont[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'A', {0x0E, 0x11, 0x11, 0x11, 0x1F, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}}, {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {'_', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F}},
    {'/', {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}}, {'$', {0x04, 0x0F, 0x14, 0x0E, 0x05, 0x1E, 0x04}},
};

const uint8_t* GlyphOf(char c)
{
    if (c >= 'a' && c <= 'z') {
        c = static_cast<char>(c - 'a' + 'A');
    }
    for (const Glyph& g : kFont) {
        if (g.c == c) {
            return g.rows;
        }
    }
    return nullptr;  // drawn as a blank
}

// Text in white on a black band (grey in the chroma planes, so the bars do not tint it).
void DrawText(uint8_t* y, uint8_t* u, uint8_t* v, int32_t width, int32_t height, int32_t x0, int32_t y0, int32_t scale,
              const std::string& text)
{
    const int32_t cellW = 6 * scale;
    const int32_t cellH = 9 * scale;
    const int32_t boxW = static_cast<int32_t>(text.size()) * cellW + 2 * scale;
    for (int32_t row = y0; row < y0 + cellH && row < height; ++row) {
        for (int32_t col = x0; col < x0 + boxW && col < width; ++col) {
            y[row * width + col] = 16;
            u[(row / 2) * (width / 2) + col / 2] = 128;
            v[(row / 2) * (width / 2) + col / 2] = 128;
        }
    }
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t* rows = GlyphOf(text[i]);
        if (rows == nullptr) {
            continue;
        }
        const int32_t left = x0 + scale + static_cast<int32_t>(i) * cellW;
        for (int32_t r = 0; r < 7; ++r) {
            for (int32_t c = 0; c < 5; ++c) {
                if ((rows[r] & (0x10 >> c)) == 0) {
                    continue;
                }
                for (int32_t dy = 0; dy < scale; ++dy) {
                    for (int32_t dx = 0; dx < scale; ++dx) {
                        const int32_t px = left + c * scale + dx;
                        const int32_t py = y0 + scale + r * scale + dy;
                        if (px < width && py < height) {
                            y[py * width + px] = 235;
                        }
                    }
                }
            }
        }
    }
}

struct CodecContextFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

bool Drain(AVCodecContext* ctx, AVPacket* packet, std::vector<EncodedFrame>* out)
{
    for (;;) {
        const int r = avcodec_receive_packet(ctx, packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) {
            return true;
        }
        if (r < 0) {
            return false;
        }
        EncodedFrame frame;
        frame.data.assign(packet->data, packet->data + packet->size);
        frame.key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
        out->push_back(std::move(frame));
        av_packet_unref(packet);
    }
}

}  // namespace

const VideoProfile* FindVideoProfile(const std::string& name)
{
    for (const VideoProfile& p : kProfiles) {
        if (name == p.name) {
            return &p;
        }
    }
    return nullptr;
}

std::vector<uint8_t> DrawTestPattern(int32_t width, int32_t height, int32_t index, int32_t frameRate,
                                     const std::string& name, int64_t startSeconds)
{
    const size_t lumaSize = static_cast<size_t>(width) * static_cast<size_t>(height);
    const int32_t cw = width / 2;
    const int32_t ch = height / 2;
    std::vector<uint8_t> picture(lumaSize + 2 * static_cast<size_t>(cw) * static_cast<size_t>(ch));
    uint8_t* y = picture.data();
    uint8_t* u = y + lumaSize;
    uint8_t* v = u + static_cast<size_t>(cw) * static_cast<size_t>(ch);
    // A gradient that moves diagonally, eight colour bars in the chroma, and a bouncing square.
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t col = 0; col < width; ++col) {
            y[row * width + col] = static_cast<uint8_t>(32 + ((col + row + 4 * index) & 0x7F));
        }
    }
    static const uint8_t barsU[8] = {128, 16, 166, 54, 202, 90, 240, 128};
    static const uint8_t barsV[8] = {128, 146, 16, 34, 222, 240, 110, 128};
    for (int32_t row = 0; row < ch; ++row) {
        for (int32_t col = 0; col < cw; ++col) {
            const int32_t bar = col * 8 / cw;
            u[row * cw + col] = barsU[bar];
            v[row * cw + col] = barsV[bar];
        }
    }
    const int32_t side = height / 6;
    const int32_t travelX = width - side;
    const int32_t travelY = height - side;
    const int32_t step = index * (width / 50 + 1);
    const int32_t bx = travelX > 0 ? (step / travelX % 2 == 0 ? step % travelX : travelX - step % travelX) : 0;
    const int32_t by = travelY > 0 ? (height / 3 + index * 2) % travelY : 0;
    for (int32_t row = by; row < by + side && row < height; ++row) {
        for (int32_t col = bx; col < bx + side && col < width; ++col) {
            y[row * width + col] = 235;
        }
    }
    const int32_t scale = height / 144 > 0 ? height / 144 : 1;
    DrawText(y, u, v, width, height, 4 * scale, 4 * scale, scale, name);
    const time_t shown = static_cast<time_t>(startSeconds + index / (frameRate > 0 ? frameRate : 25));
    struct tm t {};
    localtime_r(&shown, &t);
    char clock[32];
    std::strftime(clock, sizeof(clock), "%Y-%m-%d %H:%M:%S", &t);
    DrawText(y, u, v, width, height, 4 * scale, height - 13 * scale, scale, clock);
    return picture;
}

namespace {

// Motion restarts every ten minutes, so a frame's index stays small whatever the time.
constexpr int64_t kMotionCycleSeconds = 600;

// `frames` pictures of the pattern from frame `firstIndex` of a clip whose first frame shows
// `startSeconds`, a key frame every second counted from the first.
std::vector<EncodedFrame> EncodeFrames(const VideoProfile& profile, int32_t frames, const std::string& name,
                                       int32_t firstIndex, int64_t startSeconds, std::string* error);

}  // namespace

std::vector<EncodedFrame> EncodeTestClip(const VideoProfile& profile, int32_t seconds, const std::string& name,
                                         int64_t startSeconds, std::string* error)
{
    return EncodeFrames(profile, seconds * profile.frameRate, name, 0, startSeconds, error);
}

std::vector<uint8_t> DrawPatternAt(const VideoProfile& profile, const std::string& name, int64_t seconds, int32_t index)
{
    const int64_t cycle = ((seconds % kMotionCycleSeconds) + kMotionCycleSeconds) % kMotionCycleSeconds;
    return DrawTestPattern(profile.width, profile.height, static_cast<int32_t>(cycle * profile.frameRate) + index,
                           profile.frameRate, name, seconds - cycle);
}

std::shared_ptr<const std::vector<EncodedFrame>> PatternSecond(const VideoProfile& profile, const std::string& name,
                                                               int64_t seconds, std::string* error)
{
    // The latest groups, oldest first; a few seconds of every camera that streams.
    constexpr size_t kKept = 512;
    struct Group {
        std::string key;
        std::shared_ptr<const std::vector<EncodedFrame>> frames;
    };
    // Never destroyed: the prefetch thread may still ask while the process ends.
    static std::mutex& lock = *new std::mutex;
    static std::deque<Group>& kept = *new std::deque<Group>;
    const std::string key = std::string(profile.name) + '/' + std::to_string(profile.frameRate) + '/' + name + '/' +
                            std::to_string(seconds);
    {
        std::lock_guard<std::mutex> guard(lock);
        for (const Group& g : kept)
            if (g.key == key)
                return g.frames;
    }
    const int64_t cycle = ((seconds % kMotionCycleSeconds) + kMotionCycleSeconds) % kMotionCycleSeconds;
    std::vector<EncodedFrame> frames = EncodeFrames(
        profile, profile.frameRate, name, static_cast<int32_t>(cycle * profile.frameRate), seconds - cycle, error);
    if (frames.empty())
        return nullptr;
    auto shared = std::make_shared<const std::vector<EncodedFrame>>(std::move(frames));
    std::lock_guard<std::mutex> guard(lock);
    kept.push_back({key, shared});
    if (kept.size() > kKept)
        kept.pop_front();
    return shared;
}

namespace {

// Groups asked for ahead of their second, encoded on threads of their own ("pattern"), so that a
// stream does not wait for the encoder when its clock turns to the next second. Every camera turns
// its second at about the same time, so the groups are encoded by as many threads as the process
// may run on (at most four): one thread alone falls behind 36 cameras of D1.
class PatternPrefetch {
public:
    void Ask(const VideoProfile& profile, const std::string& name, int64_t seconds)
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (queue_.size() >= kMaxQueued)
            return;  // behind: each stream encodes what it needs itself
        const auto same = [&](const Request& r) {
            return r.seconds == seconds && r.name == name && std::string(r.profile.name) == profile.name &&
                   r.profile.frameRate == profile.frameRate;
        };
        if (std::any_of(queue_.begin(), queue_.end(), same) || std::any_of(busy_.begin(), busy_.end(), same))
            return;
        queue_.push_back({profile, name, seconds});
        if (workers_ == 0) {
            workers_ = Workers();
            for (int i = 0; i < workers_; ++i)
                std::thread(&PatternPrefetch::Run, this).detach();
        }
        wake_.notify_one();
    }

private:
    static constexpr size_t kMaxQueued = 64;
    struct Request {
        VideoProfile profile;
        std::string name;
        int64_t seconds;
    };
    static int Workers()
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        const int cpus = sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 1;
        return std::clamp(cpus, 1, 4);
    }
    void Run()
    {
        pthread_setname_np(pthread_self(), "pattern");
        for (;;) {
            std::list<Request>::iterator mine;
            {
                std::unique_lock<std::mutex> guard(lock_);
                wake_.wait(guard, [this] { return !queue_.empty(); });
                mine = busy_.insert(busy_.end(), queue_.front());
                queue_.pop_front();
            }
            std::string error;  // a stream that finds no group encodes it itself and says why
            PatternSecond(mine->profile, mine->name, mine->seconds, &error);
            std::lock_guard<std::mutex> guard(lock_);
            busy_.erase(mine);
        }
    }
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Request> queue_;
    std::list<Request> busy_;  // being encoded now: not asked for twice
    int workers_ = 0;
};

PatternPrefetch& Prefetch()
{
    static PatternPrefetch& prefetch = *new PatternPrefetch;  // its threads run to the process's end
    return prefetch;
}

}  // namespace

const EncodedFrame* CPatternStream::At(const VideoProfile& profile, const std::string& name, int64_t timeMs)
{
    const int64_t second = timeMs >= 0 ? timeMs / 1000 : -((-timeMs + 999) / 1000);
    const std::string key =
        std::string(profile.name) + '/' + std::to_string(profile.frameRate) + '/' + name + '/' + std::to_string(second);
    if (!group_ || key != key_) {
        std::string error;
        group_ = PatternSecond(profile, name, second, &error);
        key_ = key;
        Prefetch().Ask(profile, name, second + 1);
    }
    if (!group_ || group_->empty())
        return nullptr;
    const size_t index = static_cast<size_t>((timeMs - second * 1000) * profile.frameRate / 1000);
    return &(*group_)[std::min(index, group_->size() - 1)];
}

const VideoProfile* FindVideoProfileBySize(int32_t width, int32_t height)
{
    for (const VideoProfile& p : kProfiles) {
        if (p.width == width && p.height == height) {
            return &p;
        }
    }
    return nullptr;
}

namespace {

std::vector<EncodedFrame> EncodeFrames(const VideoProfile& profile, int32_t frames, const std::string& name,
                                       int32_t firstIndex, int64_t startSeconds, std::string* error)
{
    std::vector<EncodedFrame> out;
    av_log_set_level(AV_LOG_ERROR);  // the encoder's statistics are not ours to print
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (codec == nullptr) {
        codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    }
    if (codec == nullptr) {
        *error = "no H.264 encoder in libavcodec";
        return out;
    }
    std::unique_ptr<AVCodecContext, CodecContextFree> ctx(avcodec_alloc_context3(codec));
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    if (!ctx || !frame || !packet) {
        *error = "out of memory";
        return out;
    }
    ctx->width = profile.width;
    ctx->height = profile.height;
    ctx->time_base = AVRational{1, profile.frameRate};
    ctx->framerate = AVRational{profile.frameRate, 1};
    ctx->gop_size = profile.frameRate;
    ctx->max_b_frames = 0;
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    ctx->bit_rate = profile.bitRate;
    ctx->thread_count = 1;
    av_opt_set(ctx->priv_data, "preset", "ultrafast", 0);
    av_opt_set(ctx->priv_data, "tune", "zerolatency", 0);
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0) {
        *error = std::string("cannot open the encoder ") + codec->name;
        return out;
    }
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = profile.width;
    frame->height = profile.height;
    if (av_frame_get_buffer(frame.get(), 0) < 0) {
        *error = "out of memory";
        return out;
    }
    const int32_t cw = profile.width / 2;
    const int32_t ch = profile.height / 2;
    for (int32_t i = 0; i < frames; ++i) {
        if (av_frame_make_writable(frame.get()) < 0) {
            *error = "frame not writable";
            return {};
        }
        const std::vector<uint8_t> picture =
            DrawTestPattern(profile.width, profile.height, firstIndex + i, profile.frameRate, name, startSeconds);
        const uint8_t* planes[3] = {picture.data(), picture.data() + profile.width * profile.height,
                                    picture.data() + profile.width * profile.height + cw * ch};
        const int32_t widths[3] = {profile.width, cw, cw};
        const int32_t heights[3] = {profile.height, ch, ch};
        for (int p = 0; p < 3; ++p) {
            for (int32_t row = 0; row < heights[p]; ++row) {
                std::memcpy(frame->data[p] + row * frame->linesize[p], planes[p] + row * widths[p],
                            static_cast<size_t>(widths[p]));
            }
        }
        frame->pts = i;
        frame->pict_type = i % profile.frameRate == 0 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        if (avcodec_send_frame(ctx.get(), frame.get()) < 0 || !Drain(ctx.get(), packet.get(), &out)) {
            *error = "encoding failed";
            return {};
        }
    }
    if (avcodec_send_frame(ctx.get(), nullptr) < 0 || !Drain(ctx.get(), packet.get(), &out)) {
        *error = "encoding failed";
        return {};
    }
    if (out.empty() || !out.front().key) {
        *error = "the encoder gave no key frame first";
        return {};
    }
    return out;
}

}  // namespace

uint8_t LinearToAlaw(int16_t sample)
{
    int32_t pcm = sample >> 3;  // 13-bit magnitude
    uint8_t mask;
    if (pcm >= 0) {
        mask = 0xD5;
    } else {
        mask = 0x55;
        pcm = -pcm - 1;
    }
    static const int32_t segmentEnd[8] = {0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};
    int32_t segment = 0;
    while (segment < 8 && pcm > segmentEnd[segment]) {
        ++segment;
    }
    if (segment >= 8) {
        return static_cast<uint8_t>(0x7F ^ mask);
    }
    uint8_t value = static_cast<uint8_t>(segment << 4);
    value |= segment < 2 ? static_cast<uint8_t>((pcm >> 1) & 0x0F) : static_cast<uint8_t>((pcm >> segment) & 0x0F);
    return static_cast<uint8_t>(value ^ mask);
}

std::vector<uint8_t> ToneAlaw40ms()
{
    std::vector<uint8_t> out(320);
    for (size_t i = 0; i < out.size(); ++i) {
        const double s = std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(i) / 8000.0) * 8000.0;
        out[i] = LinearToAlaw(static_cast<int16_t>(s));
    }
    return out;
}

namespace {

// One I420 picture as a JPEG file's bytes; empty when no encoder could be had.
std::vector<uint8_t> EncodeI420Jpeg(int32_t width, int32_t height, const std::vector<uint8_t>& picture)
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    std::unique_ptr<AVCodecContext, CodecContextFree> ctx(codec != nullptr ? avcodec_alloc_context3(codec) : nullptr);
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    if (!ctx || !frame || !packet || width < 2 || height < 2 ||
        picture.size() < static_cast<size_t>(width) * height * 3 / 2) {
        return {};
    }
    ctx->width = width;
    ctx->height = height;
    ctx->time_base = AVRational{1, 25};
    ctx->pix_fmt = AV_PIX_FMT_YUVJ420P;
    ctx->thread_count = 1;
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0) {
        return {};
    }
    frame->format = AV_PIX_FMT_YUVJ420P;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), 0) < 0) {
        return {};
    }
    const int32_t cw = width / 2;
    const int32_t ch = height / 2;
    const uint8_t* planes[3] = {picture.data(), picture.data() + width * height,
                                picture.data() + width * height + cw * ch};
    const int32_t widths[3] = {width, cw, cw};
    const int32_t heights[3] = {height, ch, ch};
    for (int p = 0; p < 3; ++p) {
        for (int32_t row = 0; row < heights[p]; ++row) {
            std::memcpy(frame->data[p] + row * frame->linesize[p], planes[p] + row * widths[p],
                        static_cast<size_t>(widths[p]));
        }
    }
    frame->pts = 0;
    std::vector<EncodedFrame> out;
    if (avcodec_send_frame(ctx.get(), frame.get()) < 0 || avcodec_send_frame(ctx.get(), nullptr) < 0 ||
        !Drain(ctx.get(), packet.get(), &out) || out.empty()) {
        return {};
    }
    return out.front().data;
}

}  // namespace

std::vector<uint8_t> EncodeTestJpeg(int32_t width, int32_t height, const std::string& name, int64_t seconds)
{
    if (width < 2 || height < 2) {
        return {};
    }
    return EncodeI420Jpeg(width, height, DrawTestPattern(width, height, 0, 25, name, seconds));
}

std::vector<uint8_t> EncodeFloorPlanJpeg(int32_t width, int32_t height, const std::string& name)
{
    if (width < 64 || height < 64) {
        return {};
    }
    const int32_t cw = width / 2;
    const int32_t ch = height / 2;
    std::vector<uint8_t> picture(static_cast<size_t>(width) * height + 2 * static_cast<size_t>(cw) * ch, 128);
    uint8_t* y = picture.data();
    std::fill(y, y + static_cast<size_t>(width) * height, 225);  // light paper
    // Outer walls and a grid of rooms, four across and three down, with door gaps.
    auto wall = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        for (int32_t row = std::max(0, y0); row <= std::min(height - 1, y1); ++row) {
            for (int32_t col = std::max(0, x0); col <= std::min(width - 1, x1); ++col) {
                y[row * width + col] = 40;
            }
        }
    };
    const int32_t t = std::max(2, width / 160);
    wall(0, 0, width - 1, t);
    wall(0, height - 1 - t, width - 1, height - 1);
    wall(0, 0, t, height - 1);
    wall(width - 1 - t, 0, width - 1, height - 1);
    for (int32_t i = 1; i < 4; ++i) {
        const int32_t x = width * i / 4;
        wall(x, 0, x + t, height / 3 - height / 20);
        wall(x, height / 3 + height / 20, x + t, height - 1);
    }
    for (int32_t j = 1; j < 3; ++j) {
        const int32_t row = height * j / 3;
        for (int32_t i = 0; i < 4; ++i) {
            const int32_t x0 = width * i / 4;
            wall(x0, row, x0 + width / 8 - width / 40, row + t);
            wall(x0 + width / 8 + width / 40, row, x0 + width / 4, row + t);
        }
    }
    const int32_t scale = std::max(1, width / 160);
    DrawText(y, picture.data() + static_cast<size_t>(width) * height,
             picture.data() + static_cast<size_t>(width) * height + static_cast<size_t>(cw) * ch, width, height,
             width / 4 + 2 * t, height / 3 + 2 * t, scale, name);
    return EncodeI420Jpeg(width, height, picture);
}
