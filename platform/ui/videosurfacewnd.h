// A window that shows a video surface: its handle is a render handle (HandleTable::Surface finds
// the surface from it on any thread), the renderer publishes frames to the surface and the window
// paints the newest one, scaled to its client area, black when there is none. Repaints are queued
// to the UI thread, at most one at a time (the surface's rule).
#pragma once

#include <memory>

#include "platform/surface/videosurface.h"
#include "platform/ui/cdc.h"
#include "platform/ui/cwnd.h"

// A DC on a composed video frame (overlays drawn on it before it is published).
class CFrameDC : public CDC {
public:
    explicit CFrameDC(qel::VideoFrame& frame);
    ~CFrameDC() override;

private:
    QImage image_;  // the frame's own pixels, not a copy
};

class CVideoSurfaceWnd : public CWnd {
public:
    QEL_DECLARE_RUNTIME_CLASS(CWnd)

    CVideoSurfaceWnd();
    ~CVideoSurfaceWnd() override;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Shows this surface instead (renderers keep theirs alive as long as they hold it).
    void SetSurface(std::shared_ptr<qel::VideoSurface> surface);
    const std::shared_ptr<qel::VideoSurface>& Surface() const { return surface_; }
    uint64_t PaintCount() const { return paints_; }
    uint64_t FramesShown() const { return framesShown_; }

protected:
    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnDestroy() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnWidgetAttached() override;

private:
    void Bind();

    std::shared_ptr<qel::VideoSurface> surface_;
    uint64_t paints_ = 0;
    uint64_t framesShown_ = 0;
    uint64_t lastSequence_ = 0;
    const void* lastFrame_ = nullptr;
};
