// A window that shows a video surface. It makes its surface and registers it: its render handle
// (GetRenderHandle, a VideoSurfaceRegistry id) and its own window handle (HandleTable::Surface)
// both lead to the surface from any thread. The renderer publishes frames; the window paints the
// newest one scaled to its client area (I420 converted, with its source rectangle), black when
// there is none. Repaints are queued to the UI thread, at most one at a time (the surface's rule),
// the windows with a new picture handed over together once per display tick.
#pragma once

#include <QImage>
#include <functional>
#include <memory>

#include "platform/surface/videosurface.h"
#include "platform/ui/cdc.h"
#include "platform/ui/cwnd.h"

// A DC on a composed RGB32 video frame (overlays drawn on it before it is published).
class CFrameDC : public CDC {
public:
    explicit CFrameDC(VideoFrame& frame);
    ~CFrameDC() override;

private:
    QImage image_;  // the frame's own pixels, not a copy
};

// I420 to 32-bit RGB with the BT.601 video-range integer formula, cut to the source rectangle when
// the frame has one. A null image for a malformed frame or one under 2 x 2 (no chroma).
QImage ConvertI420(const VideoFrame& frame);

class CVideoSurfaceWnd : public CWnd {
public:
    QEL_DECLARE_RUNTIME_CLASS(CWnd)

    CVideoSurfaceWnd();
    ~CVideoSurfaceWnd() override;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Shows this surface instead (registered under a new render handle).
    void SetSurface(std::shared_ptr<VideoSurface> surface);
    const std::shared_ptr<VideoSurface>& Surface() const { return surface_; }
    uint32_t GetRenderHandle() const { return renderHandle_; }
    uint64_t PaintCount() const { return paints_; }
    uint64_t FramesShown() const { return framesShown_; }
    // Repaints asked for by the surface (on publishing threads).
    uint64_t RepaintRequests() const { return requests_->load(); }
    // The surface has a new picture (UI thread, the repaint the surface asked for): the window
    // repaints. A window that shows its pictures another way takes them from the surface itself.
    virtual void OnNewPicture() { GetWidget()->update(); }

protected:
    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnDestroy() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnWidgetAttached() override;
    // What the surface calls when it has a new picture (on the publisher's thread), given the
    // request that hands this window to the UI thread's next batch of repaints: that request, or a
    // step of the window's own that makes it later.
    virtual std::function<void()> RepaintHook(std::function<void()> request) { return request; }

private:
    void Bind();
    void Register();

    std::shared_ptr<VideoSurface> surface_;
    uint32_t renderHandle_ = 0;
    std::shared_ptr<std::atomic<uint64_t>> requests_ = std::make_shared<std::atomic<uint64_t>>(0);
    uint64_t paints_ = 0;
    uint64_t framesShown_ = 0;
    const VideoFrame* lastFrame_ = nullptr;
    uint64_t lastSequence_ = 0;
};
