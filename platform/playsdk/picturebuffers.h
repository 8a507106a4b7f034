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
// mapping by a count of its own (beside libavcodec's buffer) in a block of the pool's block pool
// (base/utils/blockpool.h), which its release gives back: a kept picture costs no heap allocation
// once the stream's pictures in flight have each been kept once, and nothing of the decoding
// thread's heap is freed on the threads that let go of the pictures.
//
// Threads: made and laid out on the decoder's thread; buffers and kept pictures come back on any.
// The decoder holds the pool by a count (close lets go of it), as does each buffer made.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "base/utils/blockpool.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

struct AVCodecContext;
struct AVFrame;

class PictureBuffers {
public:
    PictureBuffers() = default;
    PictureBuffers(const PictureBuffers&) = delete;
    PictureBuffers& operator=(const PictureBuffers&) = delete;

    // AVCodecContext::get_buffer2, on the decoding thread; the context's opaque is the pool.
    static int getBuffer(AVCodecContext* context, AVFrame* frame, int flags);

    // The decoder is done: the spares go, and the decoder's count on the pool.
    void close();

    size_t buffers() const { return mapped_.load(); }

    // The mapping a frame's planes lie in when its buffer is one of this pool's, else null.
    uint8_t* mappingOf(const AVFrame* frame) const;
    static size_t mappingBytes(const uint8_t* base);
    // A kept picture's hold on a mapping libavcodec's buffer still holds (the decoding thread).
    static void keepMapping(uint8_t* base) { users(base).fetch_add(1); }
    // Lets go of a hold on a mapping (any thread): the last one gives it back.
    static void releaseMapping(PictureBuffers* pool, uint8_t* base)
    {
        if (users(base).fetch_sub(1) == 1) {
            returned(pool, base);
        }
    }

    // The blocks kept pictures are made in (the count and the picture in one block); each block
    // holds the block pool until it is given back.
    const std::shared_ptr<BlockPool>& blocks() const { return blocks_; }

    void setHold(std::chrono::milliseconds hold);
    void setKept(size_t pictures);
    bool room() const;
    void setRoomCallback(void (*callback)(void*), void* user);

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
    // Kept pictures' spare blocks (more than a decoder's pictures in flight).
    static constexpr size_t kMaxSpareBlocks = 64;
    // Planes start on this boundary and carry as much padding as libavcodec's allocator gives them
    // (16 bytes and the widest SIMD alignment).
    static constexpr size_t kAlign = 64;
    static constexpr size_t kMaxBytes = size_t{1} << 30;

    bool layOut(AVCodecContext* context, const AVFrame* frame);
    // Maps one picture's buffer (its pages made at once when populate); null without memory.
    uint8_t* map(size_t bytes, bool populate);
    // With a hold: the set is made up to its bound, and spares over it (a smaller hold) go.
    void keepSet(AVCodecContext* context);
    int get(AVCodecContext* context, AVFrame* frame);
    // libavcodec's last reference to a picture's buffer went (on any thread).
    static void giveBack(void* opaque, uint8_t* data);
    // The last holder of a picture's mapping let go of it.
    static void returned(PictureBuffers* pool, uint8_t* base);
    void unmap(uint8_t* base);
    void unref();

    std::atomic<int> refs_{1};  // the decoder's and one per buffer made
    std::atomic<size_t> mapped_{0};
    mutable std::mutex lock_;
    std::vector<Mapping> spares_;  // guarded by lock_
    std::shared_ptr<BlockPool> blocks_ = std::make_shared<BlockPool>(kMaxSpareBlocks);
    size_t bytes_ = 0;     // guarded by lock_ (written on the decoding thread only)
    bool closed_ = false;  // guarded by lock_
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
