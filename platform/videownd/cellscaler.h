// A video window's pictures scaled to the window's size ahead of its paint, on a thread of the
// process's own ("cell-scaler"), so that the UI thread only converts the window's pixels (or
// copies them) and draws the overlays: a new picture of the surface queues the window's scaler,
// the thread scales the surface's newest picture to the window's size (FramePainter::scale; the
// window's paint converts it and draws the overlays that ride on it: the same pixels the window's
// own painter makes) and then asks the UI thread for the window's repaint. The thread's scratch
// serves every window in turn, as the UI thread's did.
//
// A picture is scaled ahead only while the window says so (its last paint showed it whole on the
// screen), its surface is shown and does not paint on the video card; otherwise the repaint goes
// to the UI thread at once and the window paints as before.
//
// What a scaler keeps for a window's pictures (its painter's room, the room of three pictures) is
// made for one size of the window: a picture scaled at another size lets go of it first, on the
// scaler's thread that made it, so a window that was large once keeps no room of that size. The
// room a picture whose overlays were made for another size took (painted at that size and
// stretched: the pictures a renderer sends until it sees the window's new size) goes once it is
// painted.
//
// The scaler's thread runs while any CellScaler lives, and has ended once the last is gone.
//
// Threads: Request() from any thread (the publishers'); Latest(), Forget(), Release() and SetAhead()
// from the UI thread, HeldPictures() from any; the scaling on the scaler's thread. The surface is
// held weakly: the surface holds the scaler through its repaint hook.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/playsdk/framepaint.h"
#include "platform/surface/videosurface.h"

namespace qel::videownd {

// Whether a picture's overlays were made for another size than width x height (painted at their
// size and stretched: room of that size too).
inline bool OverlaysOfAnotherSize(const VideoFrame& frame, int width, int height)
{
    return frame.overlay && frame.overlayWidth > 0 && frame.overlayHeight > 0 &&
           (frame.overlayWidth != width || frame.overlayHeight != height);
}

// A window's picture painted ahead: which frame, at what size, and the picture scaled to that
// size (I420 planes, FramePainter::scale) with the overlays to draw over it once converted, or,
// for a picture that cannot be scaled alone (composed, or its overlays made at another size), its
// pixels (rows of width); a frame that could not be painted leaves neither (the window shows
// black, as its own paint of it would).
struct ScaledPicture {
    const VideoFrame* frame = nullptr;  // for identity only; never read
    uint64_t sequence = 0;
    int width = 0, height = 0;
    bool painted = false;
    bool scaledOnly = false;  // planes (and overlay), not pixels
    std::vector<uint8_t> planes;
    std::shared_ptr<const FrameOverlay> overlay;
    std::vector<uint32_t> pixels;
};

class CellScaler : public std::enable_shared_from_this<CellScaler> {
public:
    // ready is the window's repaint request to the UI thread (any thread may call it).
    CellScaler(std::weak_ptr<VideoSurface> surface, std::function<void()> ready);
    CellScaler(const CellScaler&) = delete;
    CellScaler& operator=(const CellScaler&) = delete;
    ~CellScaler();

    // The surface has a new picture: scaled ahead and then handed to the UI, or handed at once.
    void Request();
    // Queues the newest picture's scaling without a repaint request of its own; false (nothing
    // queued) when pictures are not scaled ahead now.
    bool QueueAhead();
    // Whether pictures are scaled ahead (the window's paint showed it whole); starts off.
    void SetAhead(bool ahead) { ahead_.store(ahead); }
    // The newest picture scaled ahead since the last Forget(), or none.
    std::shared_ptr<const ScaledPicture> Latest() const;
    // Drops what was scaled ahead and what a scaling under way makes: the window painted a newer
    // picture itself (or another size), which nothing painted before may replace.
    void Forget();
    // Stops scaling ahead and lets go of every picture, the room kept for the next ones too: the
    // window is hidden, covered or closed. Pictures are held only while a window's are scaled ahead.
    void Release();
    // The pictures the scaler holds (scaled ahead, or kept as room for the next ones).
    size_t HeldPictures() const;
    // Pictures scaled (or painted) ahead (shown or not).
    uint64_t Painted() const { return painted_.load(); }

private:
    class Thread;  // the one thread every scaler's scalings run on
    void Run();    // on the scaler's thread
    std::shared_ptr<ScaledPicture> Acquire();
    // The painter for pictures of width x height: made again, and the pictures kept as room for
    // another size let go of, when the size changed. On the scaler's thread.
    FramePainter& PainterFor(int width, int height);

    std::weak_ptr<VideoSurface> surface_;
    std::function<void()> ready_;
    std::atomic<bool> ahead_{false};
    std::atomic<bool> queued_{false};
    std::atomic<uint64_t> painted_{0};
    std::optional<FramePainter> painter_;  // the scaler's thread only
    int painterWidth_ = 0;                 // the size painter_ paints at; the scaler's thread only
    int painterHeight_ = 0;
    mutable std::mutex lock_;
    std::shared_ptr<ScaledPicture> latest_;             // guarded by lock_
    std::vector<std::shared_ptr<ScaledPicture>> pool_;  // guarded by lock_
    uint64_t epoch_ = 0;                                // Forget()s and Release()s; guarded by lock_
};

}  // namespace qel::videownd
