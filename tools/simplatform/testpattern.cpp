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
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "tools/simplatform/h264copy.h"

namespace {

const VideoProfile kProfiles[] = {
    {"d1", 704, 576, 25, 1000000},
    {"1080p", 1920, 1080, 25, 4000000},
    {"cif", 352, 288, 25, 384000},
    {"qcif", 176, 144, 25, 128000},
};

// Motion restarts every ten minutes, so a frame's index stays small whatever the time.
constexpr int64_t kMotionCycleSeconds = 600;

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

int64_t FloorSecond(int64_t timeMs)
{
    return timeMs >= 0 ? timeMs / 1000 : -((-timeMs + 999) / 1000);
}

// The frame of timeMs in its second at `rate` pictures a second.
int32_t FrameInSecond(int64_t timeMs, int32_t rate)
{
    return static_cast<int32_t>((timeMs - FloorSecond(timeMs) * 1000) * rate / 1000);
}

// The motion index of frame `index` of second `seconds`.
int64_t MotionIndex(int64_t seconds, int32_t index, int32_t rate)
{
    const int64_t cycle = ((seconds % kMotionCycleSeconds) + kMotionCycleSeconds) % kMotionCycleSeconds;
    return cycle * rate + index;
}

// The time of frame `index` of a clip from startSeconds, on the first millisecond of its place.
int64_t ClipFrameMs(int64_t startSeconds, int32_t index, int32_t rate)
{
    return (startSeconds + index / rate) * 1000 + ((index % rate) * 1000 + rate - 1) / rate;
}

std::string StreamName(const VideoProfile& profile, const std::string& name)
{
    return std::string(profile.name) + '/' + std::to_string(profile.frameRate) + '/' + name;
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

const VideoProfile* FindVideoProfileBySize(int32_t width, int32_t height)
{
    for (const VideoProfile& p : kProfiles) {
        if (p.width == width && p.height == height) {
            return &p;
        }
    }
    return nullptr;
}

std::vector<uint8_t> DrawTestPattern(int32_t width, int32_t height, int32_t index, int32_t frameRate,
                                     const std::string& name, int64_t startSeconds)
{
    const int32_t rate = frameRate > 0 ? frameRate : 25;
    return DrawPattern(LayoutPattern(width, height, name), name, index, startSeconds + index / rate,
                       ClipFrameMs(startSeconds, index, rate));
}

std::vector<uint8_t> DrawPatternAt(const VideoProfile& profile, const std::string& name, int64_t seconds, int32_t index)
{
    return DrawPatternAtTime(profile, name, ClipFrameMs(seconds, index, profile.frameRate));
}

std::vector<uint8_t> DrawPatternAtTime(const VideoProfile& profile, const std::string& name, int64_t timeMs)
{
    const int64_t second = FloorSecond(timeMs);
    const int32_t index = FrameInSecond(timeMs, profile.frameRate);
    return DrawPattern(LayoutPattern(profile.width, profile.height, name), name,
                       MotionIndex(second, index, profile.frameRate), second, timeMs);
}

// A key frame of a stream and what the pictures after it need of its SPS and PPS.
struct KeyPicture {
    EncodedFrame frame;
    H264Params params;
};

namespace {

// One H.264 encoder a profile and thread, kept open: each picture it is given comes out at once as a
// key frame (an IDR with SPS and PPS in front), libx264 at its fastest, at a quality (not a rate) of
// its own, as the pictures after it cost next to nothing.
// A key frame's bytes depend only on its picture, whichever thread made it and whatever it made
// before (the media server's recordings are sent again byte for byte, and a download is checked
// against them): the quantiser is constant (a rate factor would carry over from the pictures
// before), the encoder's own first picture (with its version note) is a flat one thrown away, and
// as the encoder alternates the id of its key frames, a flat picture is thrown away between two
// real ones so that each real one carries the same id.
class KeyEncoder {
public:
    bool Open(const VideoProfile& profile, std::string* error)
    {
        av_log_set_level(AV_LOG_ERROR);  // the encoder's statistics are not ours to print
        const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
        if (codec == nullptr) {
            *error = "no libx264 encoder in libavcodec";
            return false;
        }
        ctx_.reset(avcodec_alloc_context3(codec));
        frame_.reset(av_frame_alloc());
        packet_.reset(av_packet_alloc());
        if (!ctx_ || !frame_ || !packet_) {
            *error = "out of memory";
            return false;
        }
        ctx_->width = profile.width;
        ctx_->height = profile.height;
        ctx_->time_base = AVRational{1, profile.frameRate};
        ctx_->framerate = AVRational{profile.frameRate, 1};
        ctx_->gop_size = profile.frameRate;
        ctx_->max_b_frames = 0;
        ctx_->pix_fmt = AV_PIX_FMT_YUV420P;
        ctx_->thread_count = 1;
        av_opt_set(ctx_->priv_data, "preset", "ultrafast", 0);
        av_opt_set(ctx_->priv_data, "tune", "zerolatency", 0);
        av_opt_set(ctx_->priv_data, "qp", "20", 0);
        if (avcodec_open2(ctx_.get(), codec, nullptr) < 0) {
            *error = std::string("cannot open the encoder ") + codec->name;
            return false;
        }
        frame_->format = AV_PIX_FMT_YUV420P;
        frame_->width = profile.width;
        frame_->height = profile.height;
        if (av_frame_get_buffer(frame_.get(), 0) < 0) {
            *error = "out of memory";
            return false;
        }
        return Throwaway(error);
    }

    bool Encode(const std::vector<uint8_t>& picture, KeyPicture* out, std::string* error)
    {
        if (!Throwaway(error)) {
            return false;
        }
        if (av_frame_make_writable(frame_.get()) < 0) {
            *error = "frame not writable";
            return false;
        }
        const int32_t width = frame_->width;
        const int32_t height = frame_->height;
        const uint8_t* planes[3] = {picture.data(), picture.data() + width * height,
                                    picture.data() + width * height + (width / 2) * (height / 2)};
        const int32_t widths[3] = {width, width / 2, width / 2};
        const int32_t heights[3] = {height, height / 2, height / 2};
        for (int p = 0; p < 3; ++p) {
            for (int32_t row = 0; row < heights[p]; ++row) {
                std::memcpy(frame_->data[p] + row * frame_->linesize[p], planes[p] + row * widths[p],
                            static_cast<size_t>(widths[p]));
            }
        }
        EncodedFrame frame;
        if (!EncodeFrame(&frame, error)) {
            return false;
        }
        out->frame = std::move(frame);
        return ReadH264Params(out->frame.data.data(), out->frame.data.size(), &out->params, error);
    }

private:
    // The frame in frame_ as one key frame.
    bool EncodeFrame(EncodedFrame* out, std::string* error)
    {
        frame_->pts = pts_++;
        frame_->pict_type = AV_PICTURE_TYPE_I;
        std::vector<EncodedFrame> got;
        if (avcodec_send_frame(ctx_.get(), frame_.get()) < 0 || !Drain(ctx_.get(), packet_.get(), &got)) {
            *error = "encoding failed";
            return false;
        }
        if (got.size() != 1 || !got.front().key) {
            *error = "the encoder gave no key frame at once";
            return false;
        }
        *out = std::move(got.front());
        return true;
    }

    // A flat grey picture encoded and thrown away, so that the next one comes out as every real one
    // does (see above).
    bool Throwaway(std::string* error)
    {
        if (av_frame_make_writable(frame_.get()) < 0) {
            *error = "frame not writable";
            return false;
        }
        for (int p = 0; p < 3; ++p) {
            const int32_t rows = p == 0 ? frame_->height : frame_->height / 2;
            std::memset(frame_->data[p], 0x80, static_cast<size_t>(frame_->linesize[p]) * rows);
        }
        EncodedFrame thrown;
        return EncodeFrame(&thrown, error);
    }

    std::unique_ptr<AVCodecContext, CodecContextFree> ctx_;
    std::unique_ptr<AVFrame, FrameFree> frame_;
    std::unique_ptr<AVPacket, PacketFree> packet_;
    int64_t pts_ = 0;
};

std::shared_ptr<const KeyPicture> EncodeKeyPicture(const VideoProfile& profile, const std::string& name, int64_t timeMs,
                                                   std::string* error)
{
    thread_local std::map<std::string, std::unique_ptr<KeyEncoder>> encoders;
    const std::string which = std::string(profile.name) + '/' + std::to_string(profile.frameRate);
    std::unique_ptr<KeyEncoder>& encoder = encoders[which];
    if (!encoder) {
        auto opened = std::make_unique<KeyEncoder>();
        if (!opened->Open(profile, error)) {
            return nullptr;
        }
        encoder = std::move(opened);
    }
    auto key = std::make_shared<KeyPicture>();
    if (!encoder->Encode(DrawPatternAtTime(profile, name, timeMs), key.get(), error)) {
        encoder.reset();  // opened afresh next time
        return nullptr;
    }
    return key;
}

// The key frames made lately, a few seconds of every camera that streams; a key frame being made is
// waited for rather than made twice (the prefetch thread's and the stream's). Thread-safe.
class KeyStore {
public:
    std::shared_ptr<const KeyPicture> Get(const VideoProfile& profile, const std::string& name, int64_t timeMs,
                                          std::string* error)
    {
        const std::string key = StreamName(profile, name) + '/' + std::to_string(timeMs);
        std::unique_lock<std::mutex> guard(lock_);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        for (;;) {
            for (const auto& [k, picture] : kept_) {
                if (k == key) {
                    return picture;
                }
            }
            if (busy_.count(key) == 0 || changed_.wait_until(guard, until) == std::cv_status::timeout) {
                break;
            }
        }
        const bool mine = busy_.insert(key).second;
        guard.unlock();
        std::shared_ptr<const KeyPicture> made = EncodeKeyPicture(profile, name, timeMs, error);
        guard.lock();
        if (mine) {
            busy_.erase(key);
        }
        if (made) {
            kept_.emplace_back(key, made);
            keptBytes_ += made->frame.data.size();
            while (kept_.size() > kKept || keptBytes_ > kKeptBytes) {
                keptBytes_ -= kept_.front().second->frame.data.size();
                kept_.pop_front();
            }
        }
        changed_.notify_all();
        return made;
    }

    bool Has(const std::string& key)
    {
        std::lock_guard<std::mutex> guard(lock_);
        return busy_.count(key) != 0 ||
               std::any_of(kept_.begin(), kept_.end(), [&](const auto& k) { return k.first == key; });
    }

private:
    static constexpr size_t kKept = 256;
    static constexpr size_t kKeptBytes = 64u << 20;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::pair<std::string, std::shared_ptr<const KeyPicture>>> kept_;  // oldest first
    size_t keptBytes_ = 0;
    std::set<std::string> busy_;  // being made
};

KeyStore& Keys()
{
    static KeyStore& keys = *new KeyStore;  // never destroyed: the prefetch threads may still ask
    return keys;
}

// Key frames asked for ahead of their second, made on threads of their own ("pattern"), so that a
// stream does not wait for the encoder when its clock turns to the next second. As many threads as
// the process may run on (at most four).
class PatternPrefetch {
public:
    void Ask(const VideoProfile& profile, const std::string& name, int64_t timeMs)
    {
        const std::string key = StreamName(profile, name) + '/' + std::to_string(timeMs);
        if (Keys().Has(key)) {
            return;
        }
        std::lock_guard<std::mutex> guard(lock_);
        if (queue_.size() >= kMaxQueued) {
            return;  // behind: each stream makes what it needs itself
        }
        if (std::any_of(queue_.begin(), queue_.end(), [&](const Request& r) { return r.key == key; })) {
            return;
        }
        queue_.push_back({profile, name, timeMs, key});
        if (workers_ == 0) {
            workers_ = Workers();
            for (int i = 0; i < workers_; ++i) {
                std::thread(&PatternPrefetch::Run, this).detach();
            }
        }
        wake_.notify_one();
    }

private:
    static constexpr size_t kMaxQueued = 256;
    struct Request {
        VideoProfile profile;
        std::string name;
        int64_t timeMs;
        std::string key;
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
            Request mine;
            {
                std::unique_lock<std::mutex> guard(lock_);
                wake_.wait(guard, [this] { return !queue_.empty(); });
                mine = std::move(queue_.front());
                queue_.pop_front();
            }
            std::string error;  // a stream that finds no key frame makes it itself and says why
            Keys().Get(mine.profile, mine.name, mine.timeMs, &error);
        }
    }
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Request> queue_;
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
    const int32_t rate = profile.frameRate > 0 ? profile.frameRate : 25;
    const int64_t second = FloorSecond(timeMs);
    const int32_t index = FrameInSecond(timeMs, rate);
    const std::string stream = StreamName(profile, name);
    if (stream != stream_) {
        stream_ = stream;
        layout_ = LayoutPattern(profile.width, profile.height, name);
        key_.reset();
        stepMs_ = 0;
    } else if (timeMs > lastMs_ && timeMs - lastMs_ < 1000) {
        stepMs_ = timeMs - lastMs_;
    }
    lastMs_ = timeMs;
    // The frame after the last, or the same frame again (a rate that does not divide a second can
    // stamp two pictures in one frame's place).
    if (key_ && second == second_ && (index == index_ + 1 || index == index_)) {
        std::vector<BlockMove> moves;
        if (PatternMoves(layout_, MotionIndex(second, index_, rate), MotionIndex(second, index, rate), timeMs,
                         &moves)) {
            std::vector<uint8_t> data = WriteCopyPicture(key_->params, sinceKey_ + 1, moves);
            if (!data.empty()) {
                // Padded so that the second comes to the profile's bit rate, as a camera's would.
                const int64_t share =
                    (static_cast<int64_t>(profile.bitRate) / 8 - static_cast<int64_t>(key_->frame.data.size())) /
                    std::max(1, rate - 1);
                if (share > static_cast<int64_t>(data.size())) {
                    AppendH264Filler(&data, static_cast<size_t>(share) - data.size());
                }
                ++sinceKey_;
                index_ = index;
                picture_.data = std::move(data);
                picture_.key = false;
                return &picture_;
            }
        }
    }
    key_ = Keys().Get(profile, name, timeMs, &error_);
    if (!key_) {
        return nullptr;
    }
    second_ = second;
    index_ = index;
    sinceKey_ = 0;
    // The next second's first frame, on this stream's step.
    const int64_t step = stepMs_ > 0 ? stepMs_ : 1000 / rate;
    Prefetch().Ask(profile, name, timeMs + ((second + 1) * 1000 - timeMs + step - 1) / step * step);
    return &key_->frame;
}

std::vector<EncodedFrame> EncodeTestClip(const VideoProfile& profile, int32_t seconds, const std::string& name,
                                         int64_t startSeconds, std::string* error)
{
    std::vector<EncodedFrame> out;
    CPatternStream stream;
    for (int32_t i = 0; i < seconds * profile.frameRate; ++i) {
        const EncodedFrame* f = stream.At(profile, name, ClipFrameMs(startSeconds, i, profile.frameRate));
        if (f == nullptr) {
            *error = stream.Error();
            return {};
        }
        out.push_back(*f);
    }
    return out;
}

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
    return EncodeI420Jpeg(width, height, DrawFloorPlan(width, height, name));
}

std::vector<uint8_t> DrawFloorPlan(int32_t width, int32_t height, const std::string& name)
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
    // The name in the top left corner, above the top row of the rooms: the maps place their
    // cameras, doors and links, labels under them, further down.
    const int32_t scale = std::max(1, width / 160);
    if (!name.empty())
        DrawPatternText(picture.data(), width, height, 2 * t, 2 * t, scale, name);
    return picture;
}
