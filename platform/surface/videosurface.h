// The meeting point of a renderer and the window that shows its pictures. It is a plain object
// (no Qt, no widget): renderers run on the player's threads and never touch a window.
//
// The renderer publishes its newest frame; the surface keeps only the newest one and asks for one
// repaint when none is pending, so a slow window sees fewer frames but never a queue of repaints.
// The window takes the newest frame when it paints. Published frames are never written again: the
// renderer fills frames taken from the surface's small pool, which hands out only frames that no
// one else holds, so a frame being painted is never torn.
//
// Threads: every method may be called from any thread. The repaint request is called on the
// publishing thread, outside the surface's lock; it must only queue work (never paint).
// Ownership: shared (std::shared_ptr); it outlives the window bound to it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace qel {

// 32-bit pixels, bytes B, G, R, X in memory (0xXXRRGGBB read as a little-endian word), top row first.
struct VideoFrame {
    int width = 0;
    int height = 0;
    int stride = 0;  // bytes per row
    uint64_t sequence = 0;
    std::vector<uint8_t> pixels;

    uint32_t* Row(int y) { return reinterpret_cast<uint32_t*>(pixels.data() + static_cast<size_t>(y) * stride); }
    const uint32_t* Row(int y) const
    {
        return reinterpret_cast<const uint32_t*>(pixels.data() + static_cast<size_t>(y) * stride);
    }
};

class VideoSurface {
public:
    using RepaintRequest = std::function<void()>;
    static constexpr size_t kPoolSize = 3;

    VideoSurface() = default;
    VideoSurface(const VideoSurface&) = delete;
    VideoSurface& operator=(const VideoSurface&) = delete;

    // A frame of the size for the renderer to fill: one from the pool that nobody else holds, or a
    // new one. Its contents are undefined.
    std::shared_ptr<VideoFrame> AcquireFrame(int width, int height);
    // Makes frame the newest (it must not be written afterwards) and asks for a repaint unless one
    // is pending. A null frame clears the picture.
    void Publish(std::shared_ptr<const VideoFrame> frame);
    // Called by the window when it paints: the newest frame (null when none); the pending repaint
    // is over, so the next Publish asks again.
    std::shared_ptr<const VideoFrame> TakeFrame();
    // The newest frame without ending the pending repaint.
    std::shared_ptr<const VideoFrame> PeekFrame() const;

    // Binds the window's repaint request (null unbinds; publishing then only keeps the frame).
    // Binding asks for a repaint at once when there is a frame.
    void SetRepaintRequest(RepaintRequest request);

    // Size of the window showing the surface, for renderers that compose at the shown size.
    void SetTargetSize(int width, int height);
    void GetTargetSize(int* width, int* height) const;

    bool RepaintPending() const { return pending_.load(); }
    uint64_t PublishCount() const { return published_.load(); }
    uint64_t RepaintRequestCount() const { return requested_.load(); }

private:
    mutable std::mutex lock_;
    std::shared_ptr<const VideoFrame> newest_;       // guarded by lock_
    std::vector<std::shared_ptr<VideoFrame>> pool_;  // guarded by lock_
    std::shared_ptr<const RepaintRequest> request_;  // guarded by lock_
    std::atomic<bool> pending_{false};
    std::atomic<uint64_t> targetSize_{0};  // width in the high half, height in the low half
    std::atomic<uint64_t> published_{0};
    std::atomic<uint64_t> requested_{0};
};

}  // namespace qel
