#include "platform/playsdk/mediadecoder.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "base/log/clogger.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
#include <libswscale/swscale.h>
}

void MediaDecoder::CodecDeleter::operator()(AVCodecContext* c) const
{
    avcodec_free_context(&c);
}
void MediaDecoder::ParserDeleter::operator()(AVCodecParserContext* p) const
{
    av_parser_close(p);
}
void MediaDecoder::FrameDeleter::operator()(AVFrame* f) const
{
    av_frame_free(&f);
}
void MediaDecoder::PacketDeleter::operator()(AVPacket* p) const
{
    av_packet_free(&p);
}
void MediaDecoder::SwsDeleter::operator()(SwsContext* s) const
{
    sws_freeContext(s);
}
void MediaDecoder::PoolDeleter::operator()(AVBufferPool* p) const
{
    // The pool itself goes when its last buffer comes back (a packet libavcodec still holds).
    av_buffer_pool_uninit(&p);
}

namespace {
std::atomic<size_t> heldPictures{0};
constexpr size_t kFirstPacketBuffer = 64 * 1024;
}  // namespace

// The video decoder's picture buffers, one mapping per picture with its planes laid out as
// libavcodec's own allocator lays them out (dimensions aligned for the codec, rows of the alignment
// it asks for, each plane followed by its padding). libavcodec's own pool keeps every buffer it
// ever made for as long as the decoder lives: a moment in which many pictures were held at once (a
// window that fell behind, a burst of input, the decoder's concealment after a gap) kept its memory
// for good. These are spared only as far as the stream needs them: spares that no picture needed
// for a whole hold (two seconds: the jitter of a steady stream keeps its few, a window that caught
// up gives back what it held) are unmapped, all but one, and go back to the system at once. A
// longer hold only kept the memory of every load peak of the past minute (36 live windows on a
// loaded machine: 30 MB more, and no flatter). A caller that says how many pictures it keeps (a
// player's ring) gets a fixed set instead: made at once for those and for what the decoding holds
// itself, and kept; a picture made while all are in use (the caller decoded without room) has a
// mapping of its own, unmapped when it comes back. A picture kept past the sink call holds its
// mapping by a count of its own (beside libavcodec's buffer) in a block taken from the pool's
// spare blocks, which its release gives back: a kept picture costs no heap allocation once the
// stream's pictures in flight have each been kept once, and nothing of the decoding thread's heap
// is freed on the threads that let go of the pictures.
class PictureBuffers {
public:
    PictureBuffers() { blocks_.reserve(kMaxSpareBlocks); }
    ~PictureBuffers()
    {
        for (void* block : blocks_) {
            ::operator delete(block);
        }
    }
    PictureBuffers(const PictureBuffers&) = delete;
    PictureBuffers& operator=(const PictureBuffers&) = delete;

    // AVCodecContext::get_buffer2, on the decoding thread; the context's opaque is the pool.
    static int getBuffer(AVCodecContext* context, AVFrame* frame, int flags)
    {
        auto* pool = static_cast<PictureBuffers*>(context->opaque);
        const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
        if (pool == nullptr || context->codec_type != AVMEDIA_TYPE_VIDEO || desc == nullptr ||
            (context->codec->capabilities & AV_CODEC_CAP_DR1) == 0 ||
            (desc->flags & (AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM)) != 0 ||
            context->hw_frames_ctx != nullptr) {
            return avcodec_default_get_buffer2(context, frame, flags);
        }
        return pool->get(context, frame);
    }

    void close()
    {
        std::vector<Mapping> spares;
        {
            std::lock_guard<std::mutex> guard(lock_);
            closed_ = true;
            spares.swap(spares_);
        }
        for (const Mapping& mapping : spares) {
            unmap(mapping.base);
        }
        unref();
    }

    size_t buffers() const { return mapped_.load(); }

    // The mapping a frame's planes lie in when its buffer is one of this pool's, else null.
    uint8_t* mappingOf(const AVFrame* frame) const
    {
        const AVBufferRef* buffer = frame->buf[0];
        if (buffer == nullptr || frame->buf[1] != nullptr || av_buffer_get_opaque(buffer) != this) {
            return nullptr;
        }
        return buffer->data - kHeader;
    }
    static size_t mappingBytes(const uint8_t* base)
    {
        size_t bytes = 0;
        memcpy(&bytes, base, sizeof bytes);
        return bytes;
    }
    // A kept picture's hold on a mapping libavcodec's buffer still holds (the decoding thread).
    static void keepMapping(uint8_t* base) { users(base).fetch_add(1); }
    // Lets go of a hold on a mapping (any thread): the last one gives it back.
    static void releaseMapping(PictureBuffers* pool, uint8_t* base)
    {
        if (users(base).fetch_sub(1) == 1) {
            returned(pool, base);
        }
    }

    // A block of that many bytes for a kept picture, a spare one when there is one; each holds the
    // pool until it is given back. Throws std::bad_alloc without memory.
    void* takeBlock(size_t bytes)
    {
        void* block = nullptr;
        if (bytes <= kBlockBytes) {
            std::lock_guard<std::mutex> guard(lock_);
            if (!blocks_.empty()) {
                block = blocks_.back();
                blocks_.pop_back();
            }
        }
        if (block == nullptr) {
            block = ::operator new(std::max(bytes, kBlockBytes));
        }
        refs_.fetch_add(1);
        return block;
    }
    void giveBlock(void* block, size_t bytes)
    {
        if (bytes <= kBlockBytes) {
            std::lock_guard<std::mutex> guard(lock_);
            if (blocks_.size() < kMaxSpareBlocks) {
                blocks_.push_back(block);
                block = nullptr;
            }
        }
        ::operator delete(block);
        unref();
    }
    void setHold(std::chrono::milliseconds hold)
    {
        std::lock_guard<std::mutex> guard(lock_);
        hold_ = hold;
    }
    void setKept(size_t pictures)
    {
        std::lock_guard<std::mutex> guard(lock_);
        // A set already made changes by as many (the next picture makes it or lets go of spares).
        bound_ = bound_ > kept_ && pictures > 0 ? bound_ - kept_ + pictures : 0;
        kept_ = pictures;
    }
    bool room() const
    {
        std::lock_guard<std::mutex> guard(lock_);
        return kept_ == 0 || bound_ == 0 || !spares_.empty() || mapped_.load() < bound_;
    }
    void setRoomCallback(void (*callback)(void*), void* user)
    {
        std::lock_guard<std::mutex> guard(lock_);
        roomCallback_ = callback;
        roomUser_ = user;
    }

private:
    struct Mapping {
        uint8_t* base;
    };
    // The mapping's first bytes hold its size, then the count of its holders (libavcodec's buffer
    // and the pictures kept); the planes begin after them.
    static constexpr size_t kHeader = 64;
    static std::atomic<int>& users(uint8_t* base)
    {
        return *std::launder(reinterpret_cast<std::atomic<int>*>(base + sizeof(size_t)));
    }
    // Kept pictures' blocks: the largest a kept picture takes (its count and itself), and the
    // spares kept (more than a decoder's pictures in flight).
    static constexpr size_t kBlockBytes = 256;
    static constexpr size_t kMaxSpareBlocks = 64;
    // Planes start on this boundary and carry as much padding as libavcodec's allocator gives them
    // (16 bytes and the widest SIMD alignment).
    static constexpr size_t kAlign = 64;
    static constexpr size_t kMaxBytes = size_t{1} << 30;

    bool layOut(AVCodecContext* context, const AVFrame* frame)
    {
        const auto format = static_cast<AVPixelFormat>(frame->format);
        if (frame->width == width_ && frame->height == height_ && format == format_ && bytes_ != 0) {
            return true;
        }
        int w = frame->width;
        int h = frame->height;
        int align[AV_NUM_DATA_POINTERS] = {};
        avcodec_align_dimensions2(context, &w, &h, align);
        int linesize[4] = {};
        // Rows of one picture keep their ratio (no plane is aligned on its own): the width grows
        // until every plane's rows are whole multiples of the alignment the codec asks for.
        for (int tries = 0;; ++tries) {
            if (w <= 0 || tries > 16 || av_image_fill_linesizes(linesize, format, w) < 0) {
                return false;
            }
            bool unaligned = false;
            for (int i = 0; i < 4; ++i) {
                unaligned = unaligned || (align[i] > 0 && linesize[i] % align[i] != 0);
            }
            if (!unaligned) {
                break;
            }
            w += w & ~(w - 1);
        }
        ptrdiff_t rows[4] = {linesize[0], linesize[1], linesize[2], linesize[3]};
        size_t sizes[4] = {};
        if (av_image_fill_plane_sizes(sizes, format, h, rows) < 0) {
            return false;
        }
        size_t at = kHeader;
        for (int i = 0; i < 4; ++i) {
            offset_[i] = 0;
            linesize_[i] = linesize[i];
            if (sizes[i] == 0) {
                continue;
            }
            if (sizes[i] > kMaxBytes) {
                return false;
            }
            offset_[i] = at;
            at += (sizes[i] + 16 + kAlign - 1 + kAlign - 1) / kAlign * kAlign;
        }
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        const size_t bytes = (at + page - 1) / page * page;
        if (bytes > kMaxBytes) {
            return false;
        }
        std::vector<Mapping> stale;
        {
            // Spares of the former size fit no picture of this one.
            std::lock_guard<std::mutex> guard(lock_);
            stale.swap(spares_);
            bytes_ = bytes;
        }
        for (const Mapping& mapping : stale) {
            unmap(mapping.base);
        }
        width_ = frame->width;
        height_ = frame->height;
        format_ = format;
        return true;
    }

    // Maps one picture's buffer (its pages made at once when populate); null without memory.
    uint8_t* map(size_t bytes, bool populate)
    {
        void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | (populate ? MAP_POPULATE : 0), -1, 0);
        if (mapped == MAP_FAILED) {
            return nullptr;
        }
        auto* base = static_cast<uint8_t*>(mapped);
        memcpy(base, &bytes, sizeof bytes);
        new (base + sizeof(size_t)) std::atomic<int>(0);
        mapped_.fetch_add(1);
        return base;
    }

    // With a hold: the set is made up to its bound, and spares over it (a smaller hold) go.
    void keepSet(AVCodecContext* context)
    {
        // What the decoding holds itself: its reference pictures, those it delays for reordering
        // and the picture being decoded.
        const size_t own = static_cast<size_t>(std::max(context->refs, 1)) +
                           static_cast<size_t>(std::max(context->has_b_frames, 0)) + 1;
        size_t make = 0;
        size_t bytes = 0;
        std::vector<Mapping> surplus;
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (kept_ == 0) {
                return;
            }
            bound_ = kept_ + own;
            bytes = bytes_;
            const size_t mapped = mapped_.load();
            make = mapped < bound_ ? bound_ - mapped : 0;
            while (mapped - surplus.size() > bound_ && !spares_.empty()) {
                surplus.push_back(spares_.back());
                spares_.pop_back();
            }
        }
        for (const Mapping& mapping : surplus) {
            unmap(mapping.base);
        }
        std::vector<Mapping> made;
        for (size_t i = 0; i < make; ++i) {
            uint8_t* base = map(bytes, true);
            if (base == nullptr) {
                break;
            }
            made.push_back(Mapping{base});
        }
        if (made.empty()) {
            return;
        }
        std::lock_guard<std::mutex> guard(lock_);
        spares_.insert(spares_.end(), made.begin(), made.end());
    }

    int get(AVCodecContext* context, AVFrame* frame)
    {
        if (!layOut(context, frame)) {
            return AVERROR(EINVAL);
        }
        keepSet(context);
        uint8_t* base = nullptr;
        std::vector<Mapping> surplus;
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (!spares_.empty()) {
                base = spares_.back().base;
                spares_.pop_back();
            }
            fewestSpares_ = std::min(fewestSpares_, spares_.size());
            const auto now = std::chrono::steady_clock::now();
            if (kept_ == 0 && now - holdStart_ >= hold_) {
                // Spares that no picture needed all this time: all but one go.
                const size_t extra = fewestSpares_ > 1 ? fewestSpares_ - 1 : 0;
                for (size_t i = 0; i < extra; ++i) {
                    surplus.push_back(spares_.back());
                    spares_.pop_back();
                }
                holdStart_ = now;
                fewestSpares_ = spares_.size();
            }
        }
        for (const Mapping& mapping : surplus) {
            unmap(mapping.base);
        }
        if (base == nullptr) {
            base = map(bytes_, false);
            if (base == nullptr) {
                return AVERROR(ENOMEM);
            }
        }
        refs_.fetch_add(1);
        users(base).store(1);
        frame->buf[0] = av_buffer_create(base + kHeader, bytes_ - kHeader, &PictureBuffers::giveBack, this, 0);
        if (frame->buf[0] == nullptr) {
            giveBack(this, base + kHeader);
            return AVERROR(ENOMEM);
        }
        for (int i = 0; i < AV_NUM_DATA_POINTERS; ++i) {
            frame->data[i] = i < 4 && offset_[i] != 0 ? base + offset_[i] : nullptr;
            frame->linesize[i] = i < 4 && offset_[i] != 0 ? linesize_[i] : 0;
        }
        frame->extended_data = frame->data;
        return 0;
    }

    // libavcodec's last reference to a picture's buffer went (on any thread).
    static void giveBack(void* opaque, uint8_t* data)
    {
        releaseMapping(static_cast<PictureBuffers*>(opaque), data - kHeader);
    }

    // The last holder of a picture's mapping let go of it.
    static void returned(PictureBuffers* pool, uint8_t* base)
    {
        size_t bytes = 0;
        memcpy(&bytes, base, sizeof bytes);
        bool spared = false;
        void (*callback)(void*) = nullptr;
        void* user = nullptr;
        {
            std::lock_guard<std::mutex> guard(pool->lock_);
            // With a hold a buffer over the set's bound goes.
            if (!pool->closed_ && bytes == pool->bytes_ && (pool->kept_ == 0 || pool->mapped_.load() <= pool->bound_)) {
                pool->spares_.push_back(Mapping{base});
                spared = true;
            }
            if (pool->kept_ != 0) {
                callback = pool->roomCallback_;
                user = pool->roomUser_;
            }
        }
        if (!spared) {
            pool->unmap(base);
        }
        if (callback != nullptr) {
            callback(user);
        }
        pool->unref();
    }

    void unmap(uint8_t* base)
    {
        size_t bytes = 0;
        memcpy(&bytes, base, sizeof bytes);
        munmap(base, bytes);
        mapped_.fetch_sub(1);
    }

    void unref()
    {
        if (refs_.fetch_sub(1) == 1) {
            delete this;
        }
    }

    std::atomic<int> refs_{1};  // the decoder's and one per buffer made
    std::atomic<size_t> mapped_{0};
    mutable std::mutex lock_;
    std::vector<Mapping> spares_;  // guarded by lock_
    std::vector<void*> blocks_;    // guarded by lock_: kept pictures' spare blocks
    size_t bytes_ = 0;             // guarded by lock_ (written on the decoding thread only)
    bool closed_ = false;          // guarded by lock_
    // The fewest spares a take left since holdStart_; guarded by lock_.
    size_t fewestSpares_ = 0;
    std::chrono::steady_clock::time_point holdStart_ = std::chrono::steady_clock::now();  // guarded by lock_
    std::chrono::milliseconds hold_{2000};                                                // guarded by lock_
    // With pictures kept by the caller (kept_ > 0): the set's size, and who is told of a buffer
    // come back; guarded by lock_.
    size_t kept_ = 0;
    size_t bound_ = 0;
    void (*roomCallback_)(void*) = nullptr;
    void* roomUser_ = nullptr;
    // The layout of the pictures being made; the decoding thread's own.
    int width_ = 0;
    int height_ = 0;
    AVPixelFormat format_ = AV_PIX_FMT_NONE;
    size_t offset_[4] = {};
    int linesize_[4] = {};
};

namespace {

// Kept pictures' blocks from their decoder's pool (the count and the picture in one block).
template <typename T>
struct BlockAllocator {
    using value_type = T;
    explicit BlockAllocator(PictureBuffers* buffers) : pool(buffers) {}
    template <typename U>
    BlockAllocator(const BlockAllocator<U>& other) : pool(other.pool)
    {
    }
    T* allocate(size_t n) { return static_cast<T*>(pool->takeBlock(n * sizeof(T))); }
    void deallocate(T* block, size_t n) { pool->giveBlock(block, n * sizeof(T)); }
    template <typename U>
    bool operator==(const BlockAllocator<U>& other) const
    {
        return pool == other.pool;
    }
    PictureBuffers* pool;
};

}  // namespace

struct HeldPicture::Made {};

HeldPicture::HeldPicture(const Made&)
{
    heldPictures.fetch_add(1);
}

HeldPicture::~HeldPicture()
{
    if (mapping_ != nullptr) {
        PictureBuffers::releaseMapping(buffers_, mapping_);
    }
    av_frame_free(&frame_);
    heldPictures.fetch_sub(1);
}

std::shared_ptr<const HeldPicture> KeepDecodedPicture(const DecodedPicture& picture)
{
    if (picture.frame == nullptr || picture.width <= 0 || picture.height <= 0) {
        return nullptr;
    }
    uint8_t* mapping = picture.buffers != nullptr ? picture.buffers->mappingOf(picture.frame) : nullptr;
    std::shared_ptr<HeldPicture> held;
    try {
        if (mapping != nullptr) {
            held = std::allocate_shared<HeldPicture>(BlockAllocator<HeldPicture>(picture.buffers), HeldPicture::Made{});
        } else {
            held = std::make_shared<HeldPicture>(HeldPicture::Made{});
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    held->width_ = picture.width;
    held->height_ = picture.height;
    if (mapping != nullptr) {
        PictureBuffers::keepMapping(mapping);
        held->buffers_ = picture.buffers;
        held->mapping_ = mapping;
        const uint8_t* end = mapping + PictureBuffers::mappingBytes(mapping);
        for (int i = 0; i < 3; ++i) {
            held->plane_[i] = picture.frame->data[i];
            held->stride_[i] = picture.frame->linesize[i];
            if (held->plane_[i] < mapping || held->plane_[i] >= end) {
                return nullptr;
            }
            held->end_[i] = end;
        }
        return held;
    }
    held->frame_ = av_frame_alloc();
    if (held->frame_ == nullptr || av_frame_ref(held->frame_, picture.frame) < 0) {
        return nullptr;
    }
    for (int i = 0; i < 3; ++i) {
        held->plane_[i] = held->frame_->data[i];
        held->stride_[i] = held->frame_->linesize[i];
        // The reference-counted buffer the plane lies in bounds what may be read behind it; a
        // picture whose planes lie in no such buffer is not kept.
        const AVBufferRef* buffer = av_frame_get_plane_buffer(held->frame_, i);
        if (buffer == nullptr || held->plane_[i] < buffer->data || held->plane_[i] >= buffer->data + buffer->size) {
            return nullptr;
        }
        held->end_[i] = buffer->data + buffer->size;
    }
    return held;
}

size_t HeldDecodedPictures()
{
    return heldPictures.load();
}

MediaDecoder::MediaDecoder() : frame_(av_frame_alloc()), packet_(av_packet_alloc()) {}

MediaDecoder::~MediaDecoder()
{
    // The decoder lets go of its pictures first; pictures still kept give their buffers back later,
    // telling no one.
    if (pictureBuffers_ != nullptr) {
        pictureBuffers_->setRoomCallback(nullptr, nullptr);
    }
    video_.reset();
    parser_.reset();
    frame_.reset();
    if (pictureBuffers_ != nullptr) {
        pictureBuffers_->close();
    }
}

size_t MediaDecoder::pictureBuffers() const
{
    return pictureBuffers_ != nullptr ? pictureBuffers_->buffers() : 0;
}

void MediaDecoder::setSpareHold(std::chrono::milliseconds hold)
{
    if (pictureBuffers_ == nullptr) {
        pictureBuffers_ = new (std::nothrow) PictureBuffers;
    }
    if (pictureBuffers_ != nullptr) {
        pictureBuffers_->setHold(hold);
    }
}

void MediaDecoder::setPictureHold(size_t pictures)
{
    if (pictureBuffers_ == nullptr) {
        pictureBuffers_ = new (std::nothrow) PictureBuffers;
    }
    if (pictureBuffers_ != nullptr) {
        pictureBuffers_->setKept(pictures);
    }
}

bool MediaDecoder::pictureRoom() const
{
    return pictureBuffers_ == nullptr || pictureBuffers_->room();
}

void MediaDecoder::setRoomCallback(void (*callback)(void*), void* user)
{
    if (pictureBuffers_ == nullptr) {
        pictureBuffers_ = new (std::nothrow) PictureBuffers;
    }
    if (pictureBuffers_ != nullptr) {
        pictureBuffers_->setRoomCallback(callback, user);
    }
}

bool MediaDecoder::openVideo(AVCodecID codec)
{
    if (video_ && videoCodec_ == codec) {
        return true;
    }
    video_.reset();
    parser_.reset();
    const AVCodec* decoder = avcodec_find_decoder(codec);
    if (decoder == nullptr) {
        QEL_LOG(LOG_WARNING, "playsdk: no decoder for codec %d", static_cast<int>(codec));
        return false;
    }
    std::unique_ptr<AVCodecContext, CodecDeleter> context(avcodec_alloc_context3(decoder));
    if (!context) {
        return false;
    }
    // One thread per stream: a grid of many streams spreads over the cores by itself. No frame
    // threads either, so the picture-buffer callback is only ever called on this decoding thread
    // (and the library does not warn, at each opening, that frame threads would call it).
    context->thread_count = 1;
    context->thread_type = 0;
    if (pictureBuffers_ == nullptr) {
        pictureBuffers_ = new (std::nothrow) PictureBuffers;
    }
    if (pictureBuffers_ != nullptr) {
        context->opaque = pictureBuffers_;
        context->get_buffer2 = &PictureBuffers::getBuffer;
    }
    if (avcodec_open2(context.get(), decoder, nullptr) < 0) {
        QEL_LOG(LOG_WARNING, "playsdk: cannot open the decoder of codec %d", static_cast<int>(codec));
        return false;
    }
    video_ = std::move(context);
    parameterSets_.clear();
    videoCodec_ = codec;
    return true;
}

bool MediaDecoder::openAudio(AVCodecID codec, int sampleRate)
{
    if (audio_ && audioCodec_ == codec && audioRate_ == sampleRate) {
        return true;
    }
    audio_.reset();
    const AVCodec* decoder = avcodec_find_decoder(codec);
    if (decoder == nullptr) {
        return false;
    }
    std::unique_ptr<AVCodecContext, CodecDeleter> context(avcodec_alloc_context3(decoder));
    if (!context) {
        return false;
    }
    context->sample_rate = sampleRate > 0 ? sampleRate : 8000;
    av_channel_layout_default(&context->ch_layout, 1);
    if (avcodec_open2(context.get(), decoder, nullptr) < 0) {
        return false;
    }
    audio_ = std::move(context);
    audioCodec_ = codec;
    audioRate_ = sampleRate;
    return true;
}

const uint8_t* MediaDecoder::padded(const std::vector<uint8_t>& data)
{
    // libavcodec reads up to AV_INPUT_BUFFER_PADDING_SIZE bytes past the end of its input.
    padded_.resize(data.size() + AV_INPUT_BUFFER_PADDING_SIZE);
    std::copy(data.begin(), data.end(), padded_.begin());
    std::fill(padded_.begin() + static_cast<ptrdiff_t>(data.size()), padded_.end(), 0);
    return padded_.data();
}

bool MediaDecoder::fillPacket(const uint8_t* data, size_t size, int64_t stamp)
{
    if (size > static_cast<size_t>(INT_MAX) - AV_INPUT_BUFFER_PADDING_SIZE) {
        return false;
    }
    const size_t needed = size + AV_INPUT_BUFFER_PADDING_SIZE;
    if (!pool_ || needed > poolSize_) {
        // Buffers of one size per pool: a larger unit than any before makes a new pool of the
        // next power of two, so a stream settles on one pool after its first large key frame.
        size_t bytes = kFirstPacketBuffer;
        while (bytes < needed) {
            bytes *= 2;
        }
        pool_.reset(av_buffer_pool_init(bytes, nullptr));
        poolSize_ = pool_ ? bytes : 0;
        if (!pool_) {
            return false;
        }
    }
    AVBufferRef* buffer = av_buffer_pool_get(pool_.get());
    if (buffer == nullptr) {
        return false;
    }
    if (size > 0) {
        memcpy(buffer->data, data, size);
    }
    memset(buffer->data + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    av_packet_unref(packet_.get());
    packet_->buf = buffer;
    packet_->data = buffer->data;
    packet_->size = static_cast<int>(size);
    packet_->pts = stamp;
    return true;
}

bool MediaDecoder::decode(const MediaUnit& unit, const PictureSink& pictures, const SoundSink& sounds)
{
    if (unit.kind == MediaUnit::kAnalytics) {
        return true;
    }
    if (unit.kind == MediaUnit::kAudio) {
        if (unit.codec == AV_CODEC_ID_PCM_S16LE) {
            DecodedSound sound;
            sound.sampleRate = unit.sampleRate > 0 ? unit.sampleRate : 8000;
            sound.stampMs = unit.stampMs;
            sound.samples = reinterpret_cast<const int16_t*>(unit.data.data());
            sound.count = unit.data.size() / 2;
            sounds(sound);
            return true;
        }
        if (!openAudio(unit.codec, unit.sampleRate)) {
            ++errors_;
            return false;
        }
        if (!fillPacket(unit.data.data(), unit.data.size(), unit.stampMs)) {
            ++errors_;
            return false;
        }
        int sent = avcodec_send_packet(audio_.get(), packet_.get());
        av_packet_unref(packet_.get());
        if (sent < 0) {
            ++errors_;
            return false;
        }
        while (avcodec_receive_frame(audio_.get(), frame_.get()) == 0) {
            const AVFrame* f = frame_.get();
            pcm_.resize(static_cast<size_t>(f->nb_samples));
            for (int i = 0; i < f->nb_samples; ++i) {
                switch (f->format) {
                    case AV_SAMPLE_FMT_S16:
                    case AV_SAMPLE_FMT_S16P:
                        pcm_[i] = reinterpret_cast<const int16_t*>(f->data[0])[i];
                        break;
                    case AV_SAMPLE_FMT_FLTP:
                    case AV_SAMPLE_FMT_FLT: {
                        float v = reinterpret_cast<const float*>(f->data[0])[i] * 32767.0f;
                        pcm_[i] = static_cast<int16_t>(v > 32767.0f ? 32767 : (v < -32768.0f ? -32768 : v));
                        break;
                    }
                    default:
                        pcm_[i] = 0;
                }
            }
            DecodedSound sound;
            sound.sampleRate = f->sample_rate;
            sound.stampMs = unit.stampMs;
            sound.samples = pcm_.data();
            sound.count = pcm_.size();
            sounds(sound);
            av_frame_unref(frame_.get());
        }
        return true;
    }
    if (!openVideo(unit.codec)) {
        ++errors_;
        return false;
    }
    if (unit.complete) {
        return sendVideo(unit.data.data(), unit.data.size(), unit.stampMs, unit.frameRate, pictures);
    }
    if (!parser_) {
        parser_.reset(av_parser_init(videoCodec_));
        if (!parser_) {
            return sendVideo(unit.data.data(), unit.data.size(), unit.stampMs, unit.frameRate, pictures);
        }
    }
    const uint8_t* data = padded(unit.data);
    int left = static_cast<int>(unit.data.size());
    bool ok = true;
    while (left > 0) {
        uint8_t* out = nullptr;
        int outSize = 0;
        int used = av_parser_parse2(parser_.get(), video_.get(), &out, &outSize, data, left, AV_NOPTS_VALUE,
                                    AV_NOPTS_VALUE, 0);
        if (used < 0) {
            ++errors_;
            return false;
        }
        data += used;
        left -= used;
        if (outSize > 0) {
            ok = sendVideo(out, static_cast<size_t>(outSize), unit.stampMs, unit.frameRate, pictures) && ok;
        }
    }
    return ok;
}

bool MediaDecoder::leaveOutRepeatedSets(const uint8_t** data, size_t* size)
{
    unitSets_.clear();
    if (videoCodec_ != AV_CODEC_ID_H264) {
        return false;
    }
    // The packet's NAL units by their start codes (00 00 01): each runs from its start code to the
    // next one. A packet that does not begin with one (after zero bytes) is left as it is.
    const uint8_t* p = *data;
    const size_t n = *size;
    size_t first = 0;
    while (first < n && p[first] == 0) {
        ++first;
    }
    if (first < 2 || first >= n || p[first] != 1) {
        return false;
    }
    first -= 2;
    auto nextStart = [&](size_t from) {
        for (size_t i = from; i + 2 < n; ++i) {
            if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1) {
                return i;
            }
        }
        return n;
    };
    auto isSet = [&](size_t at) {
        const int type = at + 3 < n ? (p[at + 3] & 0x1F) : 0;
        return type == 7 || type == 8;  // sequence and picture parameter sets
    };
    for (size_t at = first; at < n;) {
        const size_t end = nextStart(at + 3);
        if (isSet(at)) {
            unitSets_.insert(unitSets_.end(), p + at, p + end);
        }
        at = end;
    }
    if (unitSets_.empty() || unitSets_ != parameterSets_) {
        return false;
    }
    withoutSets_.assign(p, p + first);
    bool rest = false;
    for (size_t at = first; at < n;) {
        const size_t end = nextStart(at + 3);
        if (!isSet(at)) {
            withoutSets_.insert(withoutSets_.end(), p + at, p + end);
            rest = true;
        }
        at = end;
    }
    unitSets_.clear();  // nothing new for the decoder
    *data = withoutSets_.data();
    *size = withoutSets_.size();
    return !rest;
}

bool MediaDecoder::sendVideo(const uint8_t* data, size_t size, int64_t stampMs, int frameRate,
                             const PictureSink& pictures)
{
    if (leaveOutRepeatedSets(&data, &size)) {
        return true;  // only the parameter sets the decoder has
    }
    if (!fillPacket(data, size, stampMs)) {
        ++errors_;
        return false;
    }
    int sent = avcodec_send_packet(video_.get(), packet_.get());
    av_packet_unref(packet_.get());
    if (sent < 0 && sent != AVERROR(EAGAIN)) {
        // What the decoder made of the packet's parameter sets is not known: the next ones go in.
        parameterSets_.clear();
        ++errors_;
        receivePictures(frameRate, pictures);
        return false;
    }
    if (!unitSets_.empty()) {
        parameterSets_.swap(unitSets_);
    }
    receivePictures(frameRate, pictures);
    return true;
}

void MediaDecoder::flush(const PictureSink& pictures)
{
    if (!video_) {
        return;
    }
    if (parser_) {
        uint8_t* out = nullptr;
        int outSize = 0;
        av_parser_parse2(parser_.get(), video_.get(), &out, &outSize, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        if (outSize > 0) {
            sendVideo(out, static_cast<size_t>(outSize), 0, 0, pictures);
        }
    }
    avcodec_send_packet(video_.get(), nullptr);
    receivePictures(0, pictures);
    avcodec_flush_buffers(video_.get());
    parameterSets_.clear();
}

void MediaDecoder::receivePictures(int frameRate, const PictureSink& pictures)
{
    while (avcodec_receive_frame(video_.get(), frame_.get()) == 0) {
        emitPicture(frame_.get(), frameRate, pictures);
        av_frame_unref(frame_.get());
    }
}

void MediaDecoder::emitPicture(const AVFrame* frame, int frameRate, const PictureSink& pictures)
{
    DecodedPicture picture;
    // Odd sizes are cut to even ones: a 4:2:0 plane pair covers two by two pixels.
    picture.width = frame->width & ~1;
    picture.height = frame->height & ~1;
    if (picture.width <= 0 || picture.height <= 0) {
        return;
    }
    picture.stampMs = frame->pts == AV_NOPTS_VALUE ? 0 : frame->pts;
    picture.frameRate = frameRate;
    if (picture.frameRate <= 0 && video_->framerate.num > 0 && video_->framerate.den > 0) {
        picture.frameRate = video_->framerate.num / video_->framerate.den;
    }
    if (frame->format == AV_PIX_FMT_YUV420P || frame->format == AV_PIX_FMT_YUVJ420P) {
        for (int i = 0; i < 3; ++i) {
            picture.plane[i] = frame->data[i];
            picture.stride[i] = frame->linesize[i];
        }
        picture.frame = frame;
        picture.buffers = pictureBuffers_;
        pictures(picture);
        return;
    }
    sws_.reset(sws_getCachedContext(sws_.release(), frame->width, frame->height,
                                    static_cast<AVPixelFormat>(frame->format), picture.width, picture.height,
                                    AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!sws_) {
        ++errors_;
        return;
    }
    size_t lumaSize = static_cast<size_t>(picture.width) * picture.height;
    converted_.resize(lumaSize * 3 / 2);
    uint8_t* dst[4] = {converted_.data(), converted_.data() + lumaSize, converted_.data() + lumaSize * 5 / 4, nullptr};
    int dstStride[4] = {picture.width, picture.width / 2, picture.width / 2, 0};
    sws_scale(sws_.get(), frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    for (int i = 0; i < 3; ++i) {
        picture.plane[i] = dst[i];
        picture.stride[i] = dstStride[i];
    }
    pictures(picture);
}
