// Renderers: each output window of a player has one that turns a planar 4:2:0 picture into the
// window's video surface. DDOffscreenRender is the fast path (the picture goes to the surface
// as it is and the painter scales it; overlays and the draw hook are recorded at the surface's
// size and ride on the picture for a window that paints them over its scaled picture, and are
// composed at that size through libswscale for any other window); GDIRender converts in software with the exact
// integer arithmetic and stretches the result to the surface's size. CardRender is the fast path
// for a window that converts and scales on the video card; its init fails where the window cannot
// (no OpenGL context: the offscreen platform, a display without GL), and the player's addWindow
// then takes the fast path, and the software renderer where that fails too.
//
// Threads: render, init, uninit and updateRect run on a frame-timer worker under the player
// lock; setDrawFun on the caller's thread under the renderer's own lock only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/utils/blockpool.h"
#include "platform/surface/videosurface.h"
#include "player/ovelaplayer.h"

class CDrawContext;
class CDrawList;
struct PLAY_WND_INFO;

// The overlay routine a renderer calls on the composed picture.
using OsdRoutine = void (*)(CDrawContext* dc, int width, int height, void* user, PLAY_WND_INFO* entry);

class VideoRender {
public:
    virtual int init(long port, OvelaHwnd wnd, int width, int height, OsdRoutine osd, void* user) = 0;
    virtual int uninit() = 0;
    // A contiguous picture's planes: rows of width (Y) and width / 2 (U, V) bytes.
    int render(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width, int height, const OVELA_RECT* source,
               PLAY_WND_INFO* entry);
    // A picture by its planes, each with its own stride (rows of at least the plane's width).
    virtual int renderPlanes(const I420Planes& planes, int width, int height, const OVELA_RECT* source,
                             PLAY_WND_INFO* entry) = 0;
    virtual void updateRect() = 0;
    virtual void setVerticalSync(int flag) = 0;
    virtual ~VideoRender() = default;
    virtual int setDrawFun(OvelaDrawHook hook, long user) = 0;
    // The frame tick's way in: a planar frame (contiguous or held by reference, its source
    // rectangle already set by SetFrameSource) that the renderer may hand to its surface as it is.
    // By default the planes go to renderPlanes().
    virtual int renderFrame(const std::shared_ptr<VideoFrame>& frame, const OVELA_RECT* source, PLAY_WND_INFO* entry);
    // False while the renderer would show nothing of a picture (its window is hidden): the
    // player makes no frames of the decoder's pictures while no playing window shows.
    virtual bool showing() const { return true; }
    // Called when the window shows again after it was hidden (on the thread that showed it, with
    // no player lock held); a renderer that is never hidden never calls it.
    virtual void setShownHook(std::function<void()> hook) { (void)hook; }
    // Which renderer it is, for the player's log line.
    virtual const char* kind() const = 0;
};

// Puts the display region, cut to the picture and to even edges (a chroma sample covers two), on a
// planar frame; none, or one too small, is the whole picture.
void SetFrameSource(VideoFrame& frame, const OVELA_RECT* source);

// What both renderers keep: the window's surface, the overlay routine and the draw hook.
class SurfaceRender : public VideoRender {
public:
    SurfaceRender() = default;
    ~SurfaceRender() override;
    SurfaceRender(const SurfaceRender&) = delete;
    SurfaceRender& operator=(const SurfaceRender&) = delete;
    int setDrawFun(OvelaDrawHook hook, long user) override;
    void updateRect() override {}
    void setVerticalSync(int flag) override { verticalSync_ = flag; }
    // A window's surface of no size, or whose window is not on screen, is hidden.
    bool showing() const override { return surface_ && surface_->visible(); }
    // Watches the window's surface (and the surface a new init binds, if another).
    void setShownHook(std::function<void()> hook) override;

protected:
    bool bindSurface(long port, OvelaHwnd wnd, OsdRoutine osd, void* user);
    bool hasDrawHook();
    // Draws the hook and then (or first, per renderer) the overlays on a composed frame.
    void callDrawHook(CDrawContext& dc);
    void callOsd(CDrawContext& dc, int width, int height, PLAY_WND_INFO* entry);

    long port_ = 0;
    OvelaHwnd wnd_ = 0;
    std::shared_ptr<VideoSurface> surface_;
    OsdRoutine osd_ = nullptr;
    void* osdUser_ = nullptr;
    int verticalSync_ = 0;  // kept, never waited on

private:
    void watchSurface();
    void unwatchSurface();

    std::function<void()> shownHook_;
    std::shared_ptr<VideoSurface> watched_;  // the surface shownHook_ watches, under watchId_
    uint64_t watchId_ = 0;
    std::mutex hookLock_;
    OvelaDrawHook hook_ = nullptr;  // guarded by hookLock_
    long hookUser_ = 0;             // guarded by hookLock_
};

class GDIRender : public SurfaceRender {
public:
    // 0, -1 when the window has no surface.
    int init(long port, OvelaHwnd wnd, int width, int height, OsdRoutine osd, void* user) override;
    int uninit() override { return 0; }
    const char* kind() const override { return "the software renderer"; }
    // Ignores the source rectangle, as the software renderer always has. The U and V planes
    // share one stride (as libavcodec lays them out); others are refused.
    int renderPlanes(const I420Planes& planes, int width, int height, const OVELA_RECT* source,
                     PLAY_WND_INFO* entry) override;

private:
    std::vector<uint32_t> rgb_;
    int rgbWidth_ = 0;
    int rgbHeight_ = 0;
};

class DDOffscreenRender : public SurfaceRender {
public:
    DDOffscreenRender();
    ~DDOffscreenRender() override;
    // 0; -1 when the window has no surface; -5 when the fast path is switched off.
    int init(long port, OvelaHwnd wnd, int width, int height, OsdRoutine osd, void* user) override;
    int uninit() override;
    int renderPlanes(const I420Planes& planes, int width, int height, const OVELA_RECT* source,
                     PLAY_WND_INFO* entry) override;
    // Without overlays or a draw hook the frame itself goes to the surface: no copy, and the
    // window converts and scales it at its own size when it paints. With them, a window that
    // paints overlays gets the picture by reference with the overlays recorded beside it.
    int renderFrame(const std::shared_ptr<VideoFrame>& frame, const OVELA_RECT* source, PLAY_WND_INFO* entry) override;

    // Tests switch the fast path off to see the fallback to the software renderer.
    static void setAvailable(bool available);
    const char* kind() const override { return "the fast path"; }

private:
    struct Scaler;
    // Ready for pictures of this size (re-initialised on a new one); false when it cannot be.
    bool prepare(int width, int height);
    int width_ = 352;
    int height_ = 288;
    bool ready_ = false;
    // An overlay list nobody else holds now (cleared), or a new one.
    std::shared_ptr<CDrawList> takeOverlay();
    std::unique_ptr<Scaler> scaler_;
    size_t overlaySteps_ = 0;  // steps the last picture's overlays took (room made for the next)
    // The pictures' overlay lists and the frames that carry them go to the windows' threads and
    // come back here: a list is used again with its room once no window holds it, a frame's block
    // comes back to the pool; neither goes to the heap of the thread that let go of it.
    std::vector<std::shared_ptr<CDrawList>> overlays_;
    std::shared_ptr<BlockPool> frames_;
};

// The card path: the window converts and scales each new picture on the video card (its surface
// says whether it can). Frames go to the surface as on the fast path, by reference, with overlays
// and the draw hook recorded beside the picture for a window that paints them.
class CardRender : public DDOffscreenRender {
public:
    // 0; -1 when the window has no surface or cannot paint on the card (failure() says why).
    int init(long port, OvelaHwnd wnd, int width, int height, OsdRoutine osd, void* user) override;
    const char* kind() const override { return "the card path"; }
    // Why the last init failed; empty after one that succeeded.
    const std::string& failure() const { return failure_; }

private:
    std::string failure_;
};
