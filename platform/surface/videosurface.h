// A video surface: where a renderer leaves the newest picture of one output window, and where
// the window (bound later by the UI) takes it when it paints. Renderers run on the player's
// frame-timer threads and never touch a widget; the surface outlives its widget.
//
// Render handles (the HWND of the player interfaces) are 32-bit ids from one process-wide
// registry; this library is shared so the player library and the program see one registry.
//
// Threads: every method may be called from any thread. publish() swaps the newest frame under a
// small lock and calls the repaint hook only when no repaint is pending; the painter takes the
// frame with takeFrame(), which clears the pending flag. A published frame is never written again:
// acquireFrame() hands out only pooled frames that nobody else holds, so a frame being painted is
// never torn. The hook runs on the publishing thread, outside the lock; it must only queue work.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// The Y, U and V planes of an I420 picture: where each starts, the bytes from one of its rows to
// the next, and the end of the bytes that may be read behind it (its last row and any padding the
// holder of the picture guarantees). A plane holds width x height samples (Y) or (width / 2) x
// (height / 2) (U, V). All null: no picture.
struct I420Planes {
    const uint8_t* plane[3] = {nullptr, nullptr, nullptr};
    int stride[3] = {0, 0, 0};
    const uint8_t* end[3] = {nullptr, nullptr, nullptr};
    explicit operator bool() const { return plane[0] != nullptr; }

    // The planes of a contiguous picture of width x height (Y, then U and V of (width / 2) x
    // (height / 2) at luma and luma * 5 / 4); none when size is too small for it.
    static I420Planes Contiguous(const uint8_t* data, size_t size, int width, int height)
    {
        I420Planes p;
        const size_t luma = static_cast<size_t>(width > 0 ? width : 0) * static_cast<size_t>(height > 0 ? height : 0);
        if (data == nullptr || luma == 0 || size < luma * 3 / 2) {
            return p;
        }
        p.plane[0] = data;
        p.plane[1] = data + luma;
        p.plane[2] = data + luma * 5 / 4;
        p.stride[0] = width;
        p.stride[1] = p.stride[2] = width / 2;
        p.end[0] = p.end[1] = p.end[2] = data + size;
        return p;
    }

    // Whether each plane holds its part of a width x height picture: rows of at least its width
    // that end within the bytes that may be read behind the plane.
    bool holds(int width, int height) const
    {
        if (width <= 0 || height <= 0) {
            return false;
        }
        const int widths[3] = {width, width / 2, width / 2};
        const int rows[3] = {height, height / 2, height / 2};
        for (int i = 0; i < 3; ++i) {
            const size_t needed = rows[i] > 0 ? static_cast<size_t>(rows[i] - 1) * static_cast<size_t>(stride[i]) +
                                                    static_cast<size_t>(widths[i])
                                              : 0;
            if (plane[i] == nullptr || end[i] == nullptr || stride[i] < widths[i] || end[i] < plane[i] ||
                static_cast<size_t>(end[i] - plane[i]) < needed) {
                return false;
            }
        }
        return true;
    }

    // Copies the width x height picture these planes hold into out in the contiguous form (Y rows
    // of width bytes, then U and V rows of width / 2), width x height x 3 / 2 bytes.
    void CopyContiguous(int width, int height, uint8_t* out) const
    {
        const size_t luma = static_cast<size_t>(width) * static_cast<size_t>(height);
        uint8_t* const to[3] = {out, out + luma, out + luma * 5 / 4};
        for (int i = 0; i < 3; ++i) {
            const size_t rowBytes = static_cast<size_t>(i == 0 ? width : width / 2);
            const int rows = i == 0 ? height : height / 2;
            for (int row = 0; row < rows; ++row) {
                std::copy_n(plane[i] + static_cast<ptrdiff_t>(row) * stride[i], rowBytes,
                            to[i] + rowBytes * static_cast<size_t>(row));
            }
        }
    }
};

// Overlays that ride on an I420 frame instead of being composed into it: whoever paints the frame
// draws them over the picture scaled to the size they were made for (the window's size when the
// renderer made them), so the picture under them costs what it costs without them.
class FrameOverlay {
public:
    virtual ~FrameOverlay() = default;
    // Draws onto width x height xRGB pixels 0xFFRRGGBB (rows of stride words).
    virtual void draw(uint32_t* pixels, int width, int height, int stride) const = 0;
};

// One published picture: planar I420 (the plain path, the painter converts and scales) or
// 32-bit xRGB pixels 0xFFRRGGBB (a composed picture at the surface's size). An I420 picture is
// either contiguous in data or held elsewhere by reference (owner set, data empty): the decoder's
// own picture, whose planes the owner keeps alive and unchanged while the frame holds it. Readers
// take the planes of either form through i420Planes().
struct VideoFrame {
    enum Format { kI420 = 1, kRgb32 = 2 };
    int format = kRgb32;
    int width = 0;
    int height = 0;
    // I420 contiguous: Y, U, V planes at 0, width x height and width x height x 5 / 4, rows of
    // width and width / 2 bytes; RGB32: width x height uint32 words.
    std::vector<uint8_t> data;
    // Source rectangle of an I420 frame (display region); empty = the whole picture.
    int srcLeft = 0, srcTop = 0, srcRight = 0, srcBottom = 0;
    uint64_t sequence = 0;  // the publisher's count, for checks
    // An I420 picture held by reference: what keeps its planes alive, and the planes.
    std::shared_ptr<const void> owner;
    I420Planes held;
    // Overlays to draw over an I420 picture painted at overlayWidth x overlayHeight; none: none.
    std::shared_ptr<const FrameOverlay> overlay;
    int overlayWidth = 0, overlayHeight = 0;

    // The planes of an I420 frame of either form; none for another format, a size under 1 x 1,
    // a contiguous frame short of width x height x 3 / 2 bytes or a reference without planes.
    I420Planes i420Planes() const
    {
        I420Planes p;
        if (format != kI420 || width <= 0 || height <= 0) {
            return p;
        }
        if (owner) {
            return held.plane[0] != nullptr && held.plane[1] != nullptr && held.plane[2] != nullptr ? held : p;
        }
        return I420Planes::Contiguous(data.data(), data.size(), width, height);
    }
    // The I420 picture's Y, U and V planes one after the other without gaps (the contiguous
    // form); empty when the frame has none.
    std::vector<uint8_t> i420Bytes() const
    {
        const I420Planes p = i420Planes();
        std::vector<uint8_t> out;
        if (!p) {
            return out;
        }
        out.resize(static_cast<size_t>(width) * height * 3 / 2);
        p.CopyContiguous(width, height, out.data());
        return out;
    }
    // Makes the frame an I420 picture held by reference (its bytes released).
    void referTo(std::shared_ptr<const void> holder, const I420Planes& planes, int w, int h)
    {
        format = kI420;
        width = w;
        height = h;
        data.clear();
        data.shrink_to_fit();
        owner = std::move(holder);
        held = planes;
    }

    const uint32_t* pixels() const { return reinterpret_cast<const uint32_t*>(data.data()); }
    uint32_t* pixels() { return reinterpret_cast<uint32_t*>(data.data()); }
    uint32_t pixel(int x, int y) const { return pixels()[static_cast<size_t>(y) * width + x]; }
    // Sizes an RGB32 frame (contents undefined).
    void resizeRgb32(int w, int h)
    {
        overlay.reset();
        owner.reset();
        held = I420Planes();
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

    // Size the window shows (client area); composed pictures are made at this size. A surface of
    // no size is hidden.
    void setSize(int width, int height);
    int width() const { return width_.load(); }
    int height() const { return height_.load(); }
    // Whether the window is on screen (it and the windows it lies in are shown); a surface starts
    // shown. One that is not is hidden whatever its size.
    void setShown(bool shown);
    bool visible() const { return width() > 0 && height() > 0 && shown_.load(); }
    // Calls hook each time the surface becomes visible again (its window was hidden or of no
    // size), on the thread that showed it, after the change and outside the surface's lock: it
    // must only wake a thread or queue work. Its number for unwatchShown (never 0).
    uint64_t watchShown(std::function<void()> hook);
    // The hook is called no more (one already on its way may still run).
    void unwatchShown(uint64_t id);
    // Whether the window's painter draws a frame's overlays itself (FrameOverlay); renderers of
    // other windows compose overlays into the picture.
    void setPaintsOverlays(bool paints) { paintsOverlays_.store(paints); }
    bool paintsOverlays() const { return paintsOverlays_.load(); }
    // Whether the window paints I420 frames on the video card (an OpenGL context of its own: the
    // planes uploaded as textures once per new picture, converted and scaled by a shader when it
    // paints), and when it does not, why; the player's card renderer initialises only on such a
    // window. A surface starts without it.
    void setCardPath(bool available, std::string reason);
    bool cardPath() const;
    std::string cardPathReason() const;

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
    // Calls the shown hooks when change (under lock_) makes a hidden surface visible.
    template <typename Change>
    void changeVisibility(const Change& change);

    std::atomic<int> width_;
    std::atomic<int> height_;
    std::atomic<bool> shown_{true};
    mutable std::mutex lock_;
    std::shared_ptr<VideoFrame> latest_;             // guarded by lock_
    std::vector<std::shared_ptr<VideoFrame>> pool_;  // guarded by lock_
    // Shared, so that a publish takes the hook without copying it (a copy may allocate).
    std::shared_ptr<const std::function<void()>> repaint_;  // guarded by lock_
    std::atomic<bool> repaintPending_{false};
    std::atomic<uint64_t> published_{0};
    std::atomic<bool> paintsOverlays_{false};
    std::vector<std::pair<uint64_t, std::function<void()>>> shownHooks_;  // guarded by lock_
    uint64_t lastShownHook_ = 0;                                          // guarded by lock_
    bool cardPath_ = false;                                               // guarded by lock_
    std::string cardPathReason_ = "the window has no OpenGL context";     // guarded by lock_
};

// A table of shared objects under 32-bit handles (never 0), with one lock.
template <class T>
class ObjectHandleTable {
public:
    explicit ObjectHandleTable(uint32_t first) : last_(first) {}
    uint32_t add(std::shared_ptr<T> object)
    {
        if (!object) {
            return 0;
        }
        std::lock_guard<std::mutex> guard(lock_);
        uint32_t handle = ++last_;
        objects_.emplace_back(handle, std::move(object));
        return handle;
    }
    std::shared_ptr<T> find(uint32_t handle) const
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (const auto& [h, object] : objects_) {
            if (h == handle) {
                return object;
            }
        }
        return nullptr;
    }
    int remove(uint32_t handle)
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (auto it = objects_.begin(); it != objects_.end(); ++it) {
            if (it->first == handle) {
                objects_.erase(it);
                return 0;
            }
        }
        return -1;
    }
    size_t count() const
    {
        std::lock_guard<std::mutex> guard(lock_);
        return objects_.size();
    }

private:
    mutable std::mutex lock_;
    std::vector<std::pair<uint32_t, std::shared_ptr<T>>> objects_;  // guarded by lock_
    uint32_t last_;                                                 // guarded by lock_
};

// Process-wide table of render handles.
class VideoSurfaceRegistry {
public:
    static VideoSurfaceRegistry& instance();
    // A new surface of that size and its handle (never 0).
    uint32_t create(int width, int height) { return add(std::make_shared<VideoSurface>(width, height)); }
    // Registers an existing surface; returns its handle.
    uint32_t add(std::shared_ptr<VideoSurface> surface) { return table_.add(std::move(surface)); }
    std::shared_ptr<VideoSurface> find(uint32_t handle) const { return table_.find(handle); }
    // Forgets the handle; holders of the surface keep it alive. 0, or -1 for an unknown handle.
    int remove(uint32_t handle) { return table_.remove(handle); }
    bool isWindow(uint32_t handle) const { return find(handle) != nullptr; }

private:
    ObjectHandleTable<VideoSurface> table_{0x10000};
};

// A plain bitmap: 32-bit xRGB pixels 0x00RRGGBB, top-down.
struct PlainBitmap {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// Process-wide table of bitmap handles (the HBITMAP of the player interfaces): whoever holds a
// handle owns it until it deletes it.
class BitmapRegistry {
public:
    static BitmapRegistry& instance();
    uint32_t add(std::shared_ptr<const PlainBitmap> bitmap) { return table_.add(std::move(bitmap)); }
    std::shared_ptr<const PlainBitmap> find(uint32_t handle) const { return table_.find(handle); }
    // 0, or -1 for an unknown handle.
    int remove(uint32_t handle) { return table_.remove(handle); }
    size_t count() const { return table_.count(); }

private:
    ObjectHandleTable<const PlainBitmap> table_{0x20000};
};
