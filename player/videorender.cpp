/*
 * Puts I420 pictures on a window's VideoSurface by one of two routes. GDIRender converts and
 * stretches them on the CPU into a window-sized RGB frame. DDOffscreenRender, whose set-up
 * CardRender extends with checks of its own, publishes the picture unscaled; overlays either ride
 * on it as a draw list or are drawn into a scaled RGB frame. init() has to bind a surface before
 * pictures come. A result of 0 means that the picture was published or there was nothing to show,
 * a negative one that the renderer or its scaler could not be set up.
 */
#include "player/videorender.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/playsdk/cdrawcontext.h"
#include "platform/playsdk/yuvpixels.h"
#include "platform/surface/framesequence.h"
#include "platform/surface/videosurface.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace {
// Read by each DDOffscreenRender::init(). Switching it off leaves a renderer that is set up as it
// is, until a new picture size makes it run init() again.
std::atomic<bool> fastPathAvailable{true};
}

int VideoRender::render(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width, int height,
                        const OVELA_RECT* source, PLAY_WND_INFO* entry)
{
    if (y == nullptr || u == nullptr || v == nullptr || width <= 0 || height <= 0) {
        return 0;
    }
    I420Planes planes;
    planes.plane[0] = y;
    planes.plane[1] = u;
    planes.plane[2] = v;
    // The planes are taken as tightly packed: a width of 352 gives strides of 352, 176 and 176.
    planes.stride[0] = width;
    planes.stride[1] = planes.stride[2] = width / 2;
    return renderPlanes(planes, width, height, source, entry);
}

int VideoRender::renderFrame(const std::shared_ptr<VideoFrame>& frame, const OVELA_RECT* source, PLAY_WND_INFO* entry)
{
    const I420Planes planes = frame ? frame->i420Planes() : I420Planes();
    if (!planes) {
        return 0;
    }
    return renderPlanes(planes, frame->width, frame->height, source, entry);
}

// Stores the part of the picture to show, cut to the picture and to even edges, as a chroma sample
// covers two pixels each way. Without a source all four edges stay 0.
void SetFrameSource(VideoFrame& frame, const OVELA_RECT* source)
{
    frame.srcLeft = frame.srcTop = frame.srcRight = frame.srcBottom = 0;
    if (source == nullptr) {
        return;
    }
    const int width = frame.width;
    const int height = frame.height;
    // On a 352 by 288 picture, left 101 and right 400 become 100 and 352. Right is clamped from
    // left upwards, so a reversed rectangle comes out empty, not negative, and std::clamp gets a
    // valid range.
    int left = std::clamp(source->left, 0, width) & ~1;
    int top = std::clamp(source->top, 0, height) & ~1;
    int right = std::clamp(source->right, left, width) & ~1;
    int bottom = std::clamp(source->bottom, top, height) & ~1;
    // Narrower or lower than one chroma sample, the region gives way to the whole picture: edges
    // 100 and 101 both become 100, which leaves nothing to show.
    if (right - left < 2 || bottom - top < 2) {
        left = 0, top = 0, right = width, bottom = height;
    }
    frame.srcLeft = left;
    frame.srcTop = top;
    frame.srcRight = right;
    frame.srcBottom = bottom;
}

int SurfaceRender::setDrawFun(OvelaDrawHook hook, long user)
{
    // Hook and user value change together under the lock. callDrawHook() holds it during the call,
    // so the former hook is no longer running once this returns.
    std::lock_guard<std::mutex> guard(hookLock_);
    hook_ = hook;
    hookUser_ = user;
    return 1;
}

SurfaceRender::~SurfaceRender()
{
    // The surface is shared and can outlive this renderer, so the watch has to end here.
    unwatchSurface();
}

bool SurfaceRender::bindSurface(long port, OvelaHwnd wnd, OsdRoutine osd, void* user)
{
    // Stored even when the window has no surface, because prepare() passes the same values to
    // init() again.
    port_ = port;
    wnd_ = wnd;
    osd_ = osd;
    osdUser_ = user;
    surface_ = VideoSurfaceRegistry::instance().find(wnd);
    // init() can run again for the same window, at a new picture size for instance; the watch is
    // then left alone. It moves only when the surface is another one.
    if (shownHook_ && surface_ != watched_) {
        watchSurface();
    }
    return surface_ != nullptr;
}

void SurfaceRender::setShownHook(std::function<void()> hook)
{
    shownHook_ = std::move(hook);
    // Registers anew even on the same surface, which was given the former hook. An empty hook just
    // ends the watch.
    watchSurface();
}

void SurfaceRender::watchSurface()
{
    unwatchSurface();
    if (shownHook_ && surface_) {
        watched_ = surface_;
        watchId_ = watched_->watchShown(shownHook_);
    }
}

void SurfaceRender::unwatchSurface()
{
    // watched_ is held apart from surface_: when bindSurface() gets here, surface_ is already the
    // new one, while watchId_ belongs to the old.
    if (watched_) {
        watched_->unwatchShown(watchId_);
        watched_.reset();
        watchId_ = 0;
    }
}

bool SurfaceRender::hasDrawHook()
{
    // The answer may be out of date once the lock is released, so callDrawHook() checks the hook
    // again.
    std::lock_guard<std::mutex> guard(hookLock_);
    return hook_ != nullptr;
}

void SurfaceRender::callDrawHook(CDrawContext& dc)
{
    // The hook runs with hookLock_ held, so it must not call setDrawFun() or hasDrawHook() on this
    // renderer.
    std::lock_guard<std::mutex> guard(hookLock_);
    if (hook_ != nullptr) {
        hook_(&dc, hookUser_);
    }
}

void SurfaceRender::callOsd(CDrawContext& dc, int width, int height, PLAY_WND_INFO* entry)
{
    if (osd_ != nullptr && entry != nullptr) {
        osd_(&dc, width, height, osdUser_, entry);
    }
}

int GDIRender::init(long port, OvelaHwnd wnd, int, int, OsdRoutine osd, void* user)
{
    // The picture size is not needed here: renderPlanes() sizes its buffer by the picture it gets.
    return bindSurface(port, wnd, osd, user) ? 0 : -1;
}

// Works in two passes: the whole picture is converted to RGB at its own size, then stretched to
// the window. The source rectangle has no effect on this route.
int GDIRender::renderPlanes(const I420Planes& planes, int width, int height, const OVELA_RECT*, PLAY_WND_INFO* entry)
{
    // The converter takes a single chroma stride, so planes whose two chroma strides differ are
    // passed over.
    if (!planes || planes.plane[1] == nullptr || planes.plane[2] == nullptr || width <= 0 || height <= 0 || !surface_ ||
        planes.stride[1] != planes.stride[2]) {
        return 0;
    }
    int cw = surface_->width();
    int ch = surface_->height();
    if (cw <= 0 || ch <= 0) {
        return 0;  // a hidden window: nothing to convert for
    }
    // The buffer is kept from picture to picture and made anew only when the size changes.
    if (rgbWidth_ != width || rgbHeight_ != height) {
        rgb_.assign(static_cast<size_t>(width) * height, 0);
        rgbWidth_ = width;
        rgbHeight_ = height;
    }
    ConvertI420ToRgb32(planes.plane[0], planes.stride[0], planes.plane[1], planes.plane[2], planes.stride[1], width,
                       height, rgb_.data(), static_cast<size_t>(width));
    auto frame = surface_->acquireFrame();
    frame->format = VideoFrame::kRgb32;
    frame->width = cw;
    frame->height = ch;
    frame->srcLeft = frame->srcTop = frame->srcRight = frame->srcBottom = 0;
    frame->data.resize(static_cast<size_t>(cw) * ch * 4);
    uint32_t* out = frame->pixels();
    // Colour-on-colour stretch: every target pixel takes the nearest source pixel.
    std::vector<int> columns(static_cast<size_t>(cw));
    // The source column of each target column is worked out once for all rows: from 352 to 176
    // pixels, column 10 takes source column 20. The 64-bit product can't overflow.
    for (int x = 0; x < cw; ++x) {
        columns[static_cast<size_t>(x)] = static_cast<int>(static_cast<int64_t>(x) * width / cw);
    }
    for (int row = 0; row < ch; ++row) {
        const uint32_t* src = rgb_.data() + static_cast<size_t>(static_cast<int64_t>(row) * height / ch) * width;
        uint32_t* dst = out + static_cast<size_t>(row) * cw;
        // At equal widths each column maps to itself, so the row can be copied whole.
        if (cw == width) {
            memcpy(dst, src, static_cast<size_t>(cw) * 4);
        } else {
            for (int x = 0; x < cw; ++x) {
                dst[x] = src[columns[static_cast<size_t>(x)]];
            }
        }
    }
    CDrawContext dc(out, cw, ch, cw);
    // The hook draws first and the overlays go on top of it; DDOffscreenRender draws them the
    // other way round.
    callDrawHook(dc);
    callOsd(dc, cw, ch, entry);
    frame->sequence = NextFrameSequence();
    surface_->publish(std::move(frame));
    return 0;
}

struct DDOffscreenRender::Scaler {
    SwsContext* context = nullptr;
    // sws_freeContext() accepts null, so a renderer that never scaled anything needs no check.
    ~Scaler() { sws_freeContext(context); }
};

namespace {
// Overlay lists and frames a renderer keeps for its next pictures: a window may hold the one it
// shows and the one it paints, and the scaler one more.
constexpr size_t kKeptOverlays = 4;
constexpr size_t kKeptFrames = 6;
}  // namespace

DDOffscreenRender::DDOffscreenRender()
    : scaler_(std::make_unique<Scaler>()), frames_(std::make_shared<BlockPool>(kKeptFrames))
{
}

// Hands out a list that only overlays_ still refers to, since no window can be reading that one.
// When all the kept lists are in use, a further one is made that is not kept and goes with its
// last frame.
std::shared_ptr<CDrawList> DDOffscreenRender::takeOverlay()
{
    for (auto& overlay : overlays_) {
        if (overlay.use_count() == 1) {
            // The windows' reads of it happened before their last let go of it.
            std::atomic_thread_fence(std::memory_order_acquire);
            overlay->clear();
            return overlay;
        }
    }
    auto overlay = std::make_shared<CDrawList>();
    if (overlays_.size() < kKeptOverlays) {
        overlays_.push_back(overlay);
    }
    return overlay;
}

DDOffscreenRender::~DDOffscreenRender()
{
    uninit();
}

void DDOffscreenRender::setAvailable(bool available)
{
    fastPathAvailable.store(available);
}

int DDOffscreenRender::init(long port, OvelaHwnd wnd, int width, int height, OsdRoutine osd, void* user)
{
    uninit();
    if (!bindSurface(port, wnd, osd, user)) {
        return -1;
    }
    // The surface is bound by now but ready_ stays false, so the next picture tries init() again
    // through prepare().
    if (!fastPathAvailable.load()) {
        return -5;
    }
    width_ = width;
    height_ = height;
    ready_ = true;
    return 0;
}

// Asks the surface whether it can take this path before the base class is set up. failure_ holds
// the reason of the latest attempt in words and is empty after a success.
int CardRender::init(long port, OvelaHwnd wnd, int width, int height, OsdRoutine osd, void* user)
{
    std::shared_ptr<VideoSurface> surface = VideoSurfaceRegistry::instance().find(wnd);
    if (!surface) {
        failure_ = "the window has no video surface";
        return -1;
    }
    if (!surface->cardPath()) {
        failure_ = surface->cardPathReason();
        return -1;
    }
    const int result = DDOffscreenRender::init(port, wnd, width, height, osd, user);
    failure_ = result == 0 ? std::string() : "the window's surface refused the renderer";
    return result;
}

int DDOffscreenRender::uninit()
{
    // Only the ready mark goes; the surface, its watch, the scaler and the kept lists stay for the
    // next init().
    ready_ = false;
    return 0;
}

bool DDOffscreenRender::prepare(int width, int height)
{
    // While the size stays the same this costs only the comparison. A change from 352 by 288 to
    // 704 by 576 runs init() again with the stored window and overlay routine.
    return (ready_ && width == width_ && height == height_) || init(port_, wnd_, width, height, osd_, osdUser_) == 0;
}

int DDOffscreenRender::renderFrame(const std::shared_ptr<VideoFrame>& frame, const OVELA_RECT* source,
                                   PLAY_WND_INFO* entry)
{
    if (!frame || !frame->i420Planes()) {
        return 0;
    }
    const bool compose = (osd_ != nullptr && entry != nullptr) || hasDrawHook();
    if (compose && !surface_->paintsOverlays()) {
        return VideoRender::renderFrame(frame, source, entry);  // composed at the window's size
    }
    if (!prepare(frame->width, frame->height)) {
        return -1;
    }
    const int cw = surface_->width();
    const int ch = surface_->height();
    if (cw <= 0 || ch <= 0) {
        return 0;
    }
    if (!compose) {
        // The caller's own frame is published without a copy of its planes. The source argument is
        // not read here: the region is the one already set in the frame's edges.
        surface_->publish(frame);
        return 0;
    }
    // The overlays and the draw hook, in their order, are recorded at the window's size and ride
    // on the picture; the window draws them over its own scaled picture when it paints, so the
    // picture costs no more than without them.
    std::shared_ptr<CDrawList> overlay = takeOverlay();
    // Makes room for as many steps as the last picture recorded, so a steady overlay doesn't
    // regrow the list.
    overlay->reserve(overlaySteps_);
    CDrawContext dc(overlay.get(), cw, ch);
    callOsd(dc, cw, ch, entry);
    callDrawHook(dc);
    overlaySteps_ = overlay->size();
    // The routine and the hook may have drawn nothing, or the hook may have been removed since the
    // check; the shared frame then does as it is.
    if (overlay->empty()) {
        surface_->publish(frame);
        return 0;
    }
    // The frame may go to other windows too: this window's overlays go on a frame of its own that
    // refers to the same planes.
    auto shown = std::allocate_shared<VideoFrame>(PoolAllocator<VideoFrame>(frames_));
    shown->referTo(frame, frame->i420Planes(), frame->width, frame->height);
    shown->srcLeft = frame->srcLeft;
    shown->srcTop = frame->srcTop;
    shown->srcRight = frame->srcRight;
    shown->srcBottom = frame->srcBottom;
    shown->overlay = std::move(overlay);
    // The recording size travels with the steps, since the window may have another size by the
    // time it paints.
    shown->overlayWidth = cw;
    shown->overlayHeight = ch;
    shown->sequence = NextFrameSequence();
    surface_->publish(std::move(shown));
    return 0;
}

// Takes bare planes, or frames whose overlays the surface can't paint itself. Without overlays it
// publishes a copy of the whole picture with its region; otherwise it scales the region to the
// window and draws over it.
int DDOffscreenRender::renderPlanes(const I420Planes& source420, int width, int height, const OVELA_RECT* source,
                                    PLAY_WND_INFO* entry)
{
    if (!source420 || source420.plane[1] == nullptr || source420.plane[2] == nullptr || width <= 0 || height <= 0) {
        return 0;
    }
    if (!prepare(width, height)) {
        return -1;
    }
    int cw = surface_->width();
    int ch = surface_->height();
    if (cw <= 0 || ch <= 0) {
        return 0;
    }
    // The source rectangle, cut to the picture and to even edges (a chroma sample covers two).
    int left = 0, top = 0, right = width, bottom = height;
    if (source != nullptr) {
        // The same cut as in SetFrameSource(), kept in locals because the composing path needs the
        // edges as offsets.
        left = std::clamp(source->left, 0, width) & ~1;
        top = std::clamp(source->top, 0, height) & ~1;
        right = std::clamp(source->right, left, width) & ~1;
        bottom = std::clamp(source->bottom, top, height) & ~1;
        if (right - left < 2 || bottom - top < 2) {
            left = 0, top = 0, right = width, bottom = height;
        }
    }
    auto frame = surface_->acquireFrame();
    bool compose = (osd_ != nullptr && entry != nullptr) || hasDrawHook();
    if (!compose) {
        // The plain path: the picture as it is, the painter converts and scales.
        frame->format = VideoFrame::kI420;
        frame->width = width;
        frame->height = height;
        // With no rectangle the frame gets zeros, as from SetFrameSource(), although the locals
        // hold the full picture.
        frame->srcLeft = source != nullptr ? left : 0;
        frame->srcTop = source != nullptr ? top : 0;
        frame->srcRight = source != nullptr ? right : 0;
        frame->srcBottom = source != nullptr ? bottom : 0;
        // One full plane and two quarter planes: 352 by 288 takes 101376 + 2 * 25344 = 152064
        // bytes.
        frame->data.resize(static_cast<size_t>(width) * height * 3 / 2);
        source420.CopyContiguous(width, height, frame->data.data());
        frame->sequence = NextFrameSequence();
        surface_->publish(std::move(frame));
        return 0;
    }
    int sw = right - left;
    int sh = bottom - top;
    // Returns the same context while the sizes are unchanged; otherwise it frees the old one, so
    // the result must replace the stored pointer even when it is null.
    scaler_->context = sws_getCachedContext(scaler_->context, sw, sh, AV_PIX_FMT_YUV420P, cw, ch, AV_PIX_FMT_BGRA,
                                            SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (scaler_->context == nullptr) {
        return -1;
    }
    frame->format = VideoFrame::kRgb32;
    frame->width = cw;
    frame->height = ch;
    frame->srcLeft = frame->srcTop = frame->srcRight = frame->srcBottom = 0;
    frame->data.resize(static_cast<size_t>(cw) * ch * 4);
    // Each plane starts at the region's corner. With left 100, top 50 and strides 352 and 176,
    // luma starts at 50 * 352 + 100 = 17700 and chroma at 25 * 176 + 50 = 4450; even edges keep
    // the two aligned.
    const uint8_t* planes[3] = {
        source420.plane[0] + static_cast<size_t>(top) * source420.stride[0] + left,
        source420.plane[1] + static_cast<size_t>(top / 2) * source420.stride[1] + left / 2,
        source420.plane[2] + static_cast<size_t>(top / 2) * source420.stride[2] + left / 2,
    };
    int strides[3] = {source420.stride[0], source420.stride[1], source420.stride[2]};
    uint8_t* dst[1] = {frame->data.data()};
    int dstStride[1] = {cw * 4};
    // The slice starts at row 0 because the plane pointers already include the region's top.
    sws_scale(scaler_->context, planes, strides, 0, sh, dst, dstStride);
    CDrawContext dc(frame->pixels(), cw, ch, cw);
    // Drawn after the scaling, so overlays keep their size in window pixels whatever the picture's
    // size.
    callOsd(dc, cw, ch, entry);
    callDrawHook(dc);
    frame->sequence = NextFrameSequence();
    surface_->publish(std::move(frame));
    return 0;
}
