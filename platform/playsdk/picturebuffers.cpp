/*
 * Gives libavcodec picture buffers that are each one anonymous mapping, and takes them back for
 * reuse. A request goes from getBuffer to get, which settles the layout, tops up the fixed set if
 * there is one, takes a spare or maps a new buffer, and wraps it in an AVBufferRef. When the last
 * holder lets go, on whichever thread, returned puts the mapping among the spares or unmaps it.
 * The spare list and its limits are guarded by lock_, while mapping, unmapping and the room
 * callback run outside it. The pool deletes itself when its last count goes.
 */
#include "platform/playsdk/picturebuffers.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

// Falls back to libavcodec's own allocator where plain planes in one mapping do not serve: a codec
// without custom buffer support, hardware frames, palette or bitstream formats.
int PictureBuffers::getBuffer(AVCodecContext* context, AVFrame* frame, int flags)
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

// Setting closed_ and emptying the spares under one lock leaves no gap: a buffer coming back is
// either in the swapped list or sees closed_ and is unmapped. The unref must stay last, since it
// may delete the pool.
void PictureBuffers::close()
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

uint8_t* PictureBuffers::mappingOf(const AVFrame* frame) const
{
    const AVBufferRef* buffer = frame->buf[0];
    // This pool fills buf[0] alone and passes itself as the opaque, so a second buffer or another
    // opaque means a frame from elsewhere.
    if (buffer == nullptr || frame->buf[1] != nullptr || av_buffer_get_opaque(buffer) != this) {
        return nullptr;
    }
    return buffer->data - kHeader;
}

size_t PictureBuffers::mappingBytes(const uint8_t* base)
{
    size_t bytes = 0;
    memcpy(&bytes, base, sizeof bytes);
    return bytes;
}

void PictureBuffers::setHold(std::chrono::milliseconds hold)
{
    std::lock_guard<std::mutex> guard(lock_);
    hold_ = hold;
}

// With kept_ at 4 and a bound of 10, a change to 6 moves the bound to 12. Zero ends the fixed set
// and returns to trimming by the hold.
void PictureBuffers::setKept(size_t pictures)
{
    std::lock_guard<std::mutex> guard(lock_);
    // A set already made changes by as many (the next picture makes it or lets go of spares).
    bound_ = bound_ > kept_ && pictures > 0 ? bound_ - kept_ + pictures : 0;
    kept_ = pictures;
}

// True when the next picture fits without passing the bound: a spare waits or fewer buffers are
// mapped than the set allows. Without a set, or before the first picture has fixed its bound,
// there is always room.
bool PictureBuffers::room() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return kept_ == 0 || bound_ == 0 || !spares_.empty() || mapped_.load() < bound_;
}

void PictureBuffers::setRoomCallback(void (*callback)(void*), void* user)
{
    std::lock_guard<std::mutex> guard(lock_);
    roomCallback_ = callback;
    roomUser_ = user;
}

bool PictureBuffers::layOut(AVCodecContext* context, const AVFrame* frame)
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
        // Adds the lowest set bit, so the width gains a factor of two or more each time. For 4:2:0
        // with rows in multiples of 32, 1928 goes to 1936, 1952 and 1984, whose chroma rows of 992
        // bytes fit.
        w += w & ~(w - 1);
    }
    ptrdiff_t rows[4] = {linesize[0], linesize[1], linesize[2], linesize[3]};
    size_t sizes[4] = {};
    if (av_image_fill_plane_sizes(sizes, format, h, rows) < 0) {
        return false;
    }
    // Planes start after the header, so offset 0 is free to mean that a plane is absent, which get
    // relies on.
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
        // A plane of 1000 bytes takes 1088: 79 bytes of padding, then rounded up to the next
        // multiple of 64.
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
        // Buffers of the former size still in use are not in this list; they fail the size
        // comparison in returned and are unmapped there.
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

uint8_t* PictureBuffers::map(size_t bytes, bool populate)
{
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | (populate ? MAP_POPULATE : 0), -1, 0);
    if (mapped == MAP_FAILED) {
        return nullptr;
    }
    auto* base = static_cast<uint8_t*>(mapped);
    // The size travels with the mapping, because bytes_ may have changed by the time the buffer
    // comes back.
    memcpy(base, &bytes, sizeof bytes);
    new (base + sizeof(size_t)) std::atomic<int>(0);
    mapped_.fetch_add(1);
    return base;
}

void PictureBuffers::keepSet(AVCodecContext* context)
{
    // What the decoding holds itself: its reference pictures, those it delays for reordering
    // and the picture being decoded.
    const size_t own =
        static_cast<size_t>(std::max(context->refs, 1)) + static_cast<size_t>(std::max(context->has_b_frames, 0)) + 1;
    size_t make = 0;
    size_t bytes = 0;
    std::vector<Mapping> surplus;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (kept_ == 0) {
            return;
        }
        // With 4 pictures kept, 3 references and 2 delayed, the bound is 4 + 3 + 2 + 1 = 10; if 7
        // are mapped, 3 more are made.
        bound_ = kept_ + own;
        bytes = bytes_;
        const size_t mapped = mapped_.load();
        make = mapped < bound_ ? bound_ - mapped : 0;
        // The buffers picked here still count in mapped until they are unmapped below, hence the
        // subtraction. Those in use stay, and returned drops them if the set is still over its
        // bound.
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
        // Running out of memory is no error yet: the set stays smaller and get tries a mapping of
        // its own if no spare is left.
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

int PictureBuffers::get(AVCodecContext* context, AVFrame* frame)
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
            // If at least 5 spares lay idle throughout the hold, 4 go. The minimum includes the
            // present size, so the list cannot run empty here.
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
    // Both counts are set before the buffer is created, so that the failure path can undo them
    // through giveBack as for any other picture.
    refs_.fetch_add(1);
    users(base).store(1);
    frame->buf[0] = av_buffer_create(base + kHeader, bytes_ - kHeader, &PictureBuffers::giveBack, this, 0);
    if (frame->buf[0] == nullptr) {
        // On failure av_buffer_create does not call the free callback, so the mapping is given
        // back by hand.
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

void PictureBuffers::giveBack(void* opaque, uint8_t* data)
{
    releaseMapping(static_cast<PictureBuffers*>(opaque), data - kHeader);
}

// Keeps the mapping only if the pool is open, the size is current and the fixed set is not over
// its bound: with 11 mapped and a bound of 10 it is unmapped.
void PictureBuffers::returned(PictureBuffers* pool, uint8_t* base)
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
    // Called without the lock, so the callback may ask room(), and before the unref, so the pool
    // still exists while it runs.
    if (callback != nullptr) {
        callback(user);
    }
    pool->unref();
}

void PictureBuffers::unmap(uint8_t* base)
{
    size_t bytes = 0;
    // Read before munmap, since the size lies in the mapping itself.
    memcpy(&bytes, base, sizeof bytes);
    munmap(base, bytes);
    mapped_.fetch_sub(1);
}

void PictureBuffers::unref()
{
    // fetch_sub returns the old value, so 1 marks the last count. The pool must have been made
    // with new, and no member may be touched after this.
    if (refs_.fetch_sub(1) == 1) {
        delete this;
    }
}
