// A video surface: where a renderer leaves the newest picture of one output window, and where the
// window takes it when it paints. Renderers run on the player's threads and never touch a widget;
// the surface is shared (std::shared_ptr) and outlives its window. No Qt here.
//
// The interface is the one the player's render path uses (platform/README.md): the renderer takes
// a frame from acquireFrame(), fills it and publish()es it; publish swaps the newest frame under a
// small lock and calls the repaint hook only when no repaint is pending; the painter takes the
// frame with takeFrame(), which clears the pending flag. A published frame is never written again:
// acquireFrame() hands out only pooled frames that nobody else holds, so a frame being painted is
// never torn.
//
// Render handles are 32-bit ids of surfaces in one process-wide registry (VideoSurfaceRegistry).
//
// Threads: every method may be called from any thread. The hook runs on the publishing thread,
// outside the lock; it must only queue work.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// One published picture: planar I420 (the painter converts and scales it) or 32-bit xRGB pixels
// 0xFFRRGGBB, top row first (a composed picture, usually at the surface's size).
struct VideoFrame {
    enum Format { kI420 = 1, kRgb32 = 2 };
    int format = kRgb32;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> data;  // I420: Y, U, V planes; RGB32: width x height uint32 words
    // Source rectangle of an I420 frame (display region); empty = the whole picture.
    int srcLeft = 0, srcTop = 0, srcRight = 0, srcBottom = 0;
    uint64_t sequence = 0;  // the publisher's count, for checks

    const uint32_t* pixels() const { return reinterpret_cast<const uint32_t*>(data.data()); }
    uint32_t* pixels() { return reinterpret_cast<uint32_t*>(data.data()); }
    uint32_t pixel(int x, int y) const { return pixels()[static_cast<size_t>(y) * width + x]; }
    // Sizes an RGB32 frame (contents undefined).
    void resizeRgb32(int w, int h)
    {
        format = kRgb32;
        width = w > 0 ? w : 0;
        height = h > 0 ? h : 0;
        data.resize(static_cast<size_t>(width) * height * 4);
    }
};

class VideoSurface {
public:
    VideoSurface(int width, int height);
    VideoSurface(const VideoSurface&) = delete;
    VideoSurface& operator=(const VideoSurface&) = delete;

    // Size the window shows (client area); composed pictures are made at this size.
    void setSize(int width, int height);
    int width() const { return width_.load(); }
    int height() const { return height_.load(); }
    bool visible() const { return width() > 0 && height() > 0; }

    // A frame buffer for the next publish, taken from a small pool (no allocation when sizes hold).
    std::shared_ptr<VideoFrame> acquireFrame();
    // Makes the frame the newest one; asks for one repaint when none is pending.
    void publish(std::shared_ptr<VideoFrame> frame);
    // The newest frame (none before the first publish); clears the pending repaint.
    std::shared_ptr<const VideoFrame> takeFrame();
    std::shared_ptr<const VideoFrame> latestFrame() const;
    uint64_t publishedCount() const { return published_.load(); }
    bool repaintPending() const { return repaintPending_.load(); }

    // The UI's repaint request; called on the publishing thread, at most once per takeFrame().
    void setRepaintHook(std::function<void()> hook);
    // The widget is gone: later publishes keep the frame but call no hook.
    void detach();

private:
    std::atomic<int> width_;
    std::atomic<int> height_;
    mutable std::mutex lock_;
    std::shared_ptr<VideoFrame> latest_;             // guarded by lock_
    std::vector<std::shared_ptr<VideoFrame>> pool_;  // guarded by lock_
    std::function<void()> repaint_;                  // guarded by lock_
    std::atomic<bool> repaintPending_{false};
    std::atomic<uint64_t> published_{0};
};

// Process-wide table of render handles: 32-bit ids (never 0) of surfaces.
class VideoSurfaceRegistry {
public:
    static VideoSurfaceRegistry& instance();
    // A new surface of that size and its handle.
    uint32_t create(int width, int height) { return add(std::make_shared<VideoSurface>(width, height)); }
    // Registers an existing surface; returns its handle (0 for none).
    uint32_t add(std::shared_ptr<VideoSurface> surface);
    std::shared_ptr<VideoSurface> find(uint32_t handle) const;
    // Forgets the handle; holders of the surface keep it alive. 0, or -1 for an unknown handle.
    int remove(uint32_t handle);
    bool isWindow(uint32_t handle) const { return find(handle) != nullptr; }

private:
    mutable std::mutex lock_;
    std::vector<std::pair<uint32_t, std::shared_ptr<VideoSurface>>> surfaces_;  // guarded by lock_
    uint32_t last_ = 0x10000;                                                   // guarded by lock_
};
