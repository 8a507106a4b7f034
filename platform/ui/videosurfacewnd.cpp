#include "platform/ui/videosurfacewnd.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/ui/handletable.h"
#include "platform/ui/uiqueue.h"

namespace {

// Repaints asked for by the renderers' threads, handed to the UI thread once per display tick: the
// first request after a quiet tick posts a drain at once; while pictures keep coming, the UI
// thread drains again a tick later and requests meanwhile only join the batch (no post, no wake-up
// of the UI thread of their own). So the UI thread wakes once a tick for all the windows that have
// a new picture, and a window's picture waits at most a tick.
struct SurfaceRepaintBatch {
    std::mutex lock;
    std::vector<HWND> windows;  // guarded by lock
    // The list the last drain went through, its room kept for the requests after the next drain:
    // the publishers' threads fill lists they did not make and make none; guarded by lock.
    std::vector<HWND> spare;
    bool posted = false;  // a drain is queued or a tick is set; guarded by lock
};

SurfaceRepaintBatch& RepaintBatch()
{
    static auto* batch = new SurfaceRepaintBatch;  // outlives every window and queued drain
    return *batch;
}

// The display's refresh period in milliseconds (the primary screen's rate within 30 to 120 a
// second; 60 a second without one).
int DisplayTickMs()
{
    static const int ms = [] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const qreal rate = screen != nullptr ? screen->refreshRate() : 60.0;
        return static_cast<int>(1000.0 / std::clamp(rate, qreal(30), qreal(120)));
    }();
    return ms;
}

// Goes with a queued drain; a drain the queue drops unrun (no UI queue, the program ending)
// lets the next request post again.
struct SurfaceRepaintDrain {
    bool ran = false;
    ~SurfaceRepaintDrain()
    {
        if (ran)
            return;
        SurfaceRepaintBatch& batch = RepaintBatch();
        std::lock_guard<std::mutex> guard(batch.lock);
        batch.posted = false;
    }
};

void DrainSurfaceRepaints(SurfaceRepaintDrain& drain)
{
    SurfaceRepaintBatch& batch = RepaintBatch();
    std::vector<HWND> due;
    {
        std::lock_guard<std::mutex> guard(batch.lock);
        due.swap(batch.windows);
        batch.windows.swap(batch.spare);
        drain.ran = true;
        if (due.empty() || QCoreApplication::instance() == nullptr) {
            batch.posted = false;  // a quiet tick: the next request posts at once
        }
    }
    for (HWND hwnd : due) {
        // The handle is looked up again: the window may be gone.
        auto* wnd = dynamic_cast<CVideoSurfaceWnd*>(CWnd::FromHandle(hwnd));
        if (wnd != nullptr && wnd->GetWidget() != nullptr)
            wnd->OnNewPicture();
    }
    const bool quiet = due.empty();
    due.clear();
    {
        std::lock_guard<std::mutex> guard(batch.lock);
        batch.spare.swap(due);
    }
    if (quiet)
        return;
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // The next tick drains what comes meanwhile (a tick that finds nothing ends the run).
        auto next = std::make_shared<SurfaceRepaintDrain>();
        QTimer::singleShot(DisplayTickMs(), Qt::PreciseTimer, app, [next] { DrainSurfaceRepaints(*next); });
    }
}

void QueueSurfaceRepaint(HWND hwnd)
{
    SurfaceRepaintBatch& batch = RepaintBatch();
    {
        std::lock_guard<std::mutex> guard(batch.lock);
        batch.windows.push_back(hwnd);
        if (batch.posted)
            return;
        batch.posted = true;
    }
    auto drain = std::make_shared<SurfaceRepaintDrain>();
    qel::ui::RunOnUiThread([drain] { DrainSurfaceRepaints(*drain); });
}

}  // namespace

CFrameDC::CFrameDC(VideoFrame& frame)
    : image_(frame.data.data(), frame.width, frame.height, frame.width * 4, QImage::Format_RGB32)
{
    AttachImage(&image_);
}

CFrameDC::~CFrameDC()
{
    End();  // before the image goes
}

QImage ConvertI420(const VideoFrame& frame)
{
    const int w = frame.width, h = frame.height;
    const I420Planes planes = frame.i420Planes();
    // An odd last column or row takes the chroma of the one before it (it has none of its own).
    const int lastChromaColumn = w / 2 - 1, lastChromaRow = h / 2 - 1;
    if (!planes || lastChromaColumn < 0 || lastChromaRow < 0)
        return QImage();
    QRect source(0, 0, w, h);
    if (frame.srcRight > frame.srcLeft && frame.srcBottom > frame.srcTop)
        source = QRect(QPoint(frame.srcLeft, frame.srcTop), QPoint(frame.srcRight - 1, frame.srcBottom - 1))
                     .intersected(source);
    if (source.isEmpty())
        return QImage();
    const uint8_t* y = planes.plane[0];
    const uint8_t* u = planes.plane[1];
    const uint8_t* v = planes.plane[2];
    QImage image(source.width(), source.height(), QImage::Format_RGB32);
    for (int row = 0; row < source.height(); ++row) {
        int sy = source.top() + row;
        auto* out = reinterpret_cast<uint32_t*>(image.scanLine(row));
        for (int col = 0; col < source.width(); ++col) {
            int sx = source.left() + col;
            const size_t cy = static_cast<size_t>(std::min(sy / 2, lastChromaRow));
            const size_t cx = static_cast<size_t>(std::min(sx / 2, lastChromaColumn));
            int c = y[static_cast<size_t>(sy) * planes.stride[0] + sx] - 16;
            int d = u[cy * planes.stride[1] + cx] - 128;
            int e = v[cy * planes.stride[2] + cx] - 128;
            int r = std::clamp((298 * c + 409 * e + 128) >> 8, 0, 255);
            int g = std::clamp((298 * c - 100 * d - 208 * e + 128) >> 8, 0, 255);
            int b = std::clamp((298 * c + 516 * d + 128) >> 8, 0, 255);
            out[col] =
                0xFF000000u | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
        }
    }
    return image;
}

CVideoSurfaceWnd::CVideoSurfaceWnd() : surface_(std::make_shared<VideoSurface>(0, 0)) {}

CVideoSurfaceWnd::~CVideoSurfaceWnd()
{
    surface_->detach();
    if (renderHandle_ != 0)
        VideoSurfaceRegistry::instance().remove(renderHandle_);
}

BOOL CVideoSurfaceWnd::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create("VideoSurface", "", style | WS_CHILD, rect, parent, id);
}

void CVideoSurfaceWnd::OnWidgetAttached()
{
    GetWidget()->setAttribute(Qt::WA_OpaquePaintEvent);
    Register();
    Bind();
}

void CVideoSurfaceWnd::SetSurface(std::shared_ptr<VideoSurface> surface)
{
    surface_->detach();
    surface_ = surface ? std::move(surface) : std::make_shared<VideoSurface>(0, 0);
    Register();
    Bind();
}

void CVideoSurfaceWnd::Register()
{
    if (renderHandle_ != 0)
        VideoSurfaceRegistry::instance().remove(renderHandle_);
    renderHandle_ = VideoSurfaceRegistry::instance().add(surface_);
}

void CVideoSurfaceWnd::Bind()
{
    if (m_hWnd == 0)
        return;
    qel::ui::HandleTable::Instance().SetSurface(m_hWnd, surface_);
    if (GetWidget() != nullptr)
        surface_->setSize(GetWidget()->width(), GetWidget()->height());
    // Called on the renderer's thread: only queue; the handle is looked up again on arrival.
    HWND hwnd = m_hWnd;
    std::shared_ptr<std::atomic<uint64_t>> requests = requests_;
    surface_->setRepaintHook(RepaintHook([hwnd, requests] {
        ++*requests;
        QueueSurfaceRepaint(hwnd);
    }));
    if (GetWidget() != nullptr && surface_->latestFrame())
        GetWidget()->update();
}

void CVideoSurfaceWnd::OnPaint()
{
    ++paints_;
    QWidget* w = GetWidget();
    std::shared_ptr<const VideoFrame> frame = surface_->takeFrame();
    QPainter painter(w);
    QRect target(0, 0, w->width(), w->height());
    QImage image;
    if (frame && frame->format == VideoFrame::kRgb32 && frame->width > 0 && frame->height > 0 &&
        frame->data.size() >= static_cast<size_t>(frame->width) * frame->height * 4) {
        // Wraps the frame's pixels without a copy; the frame stays alive for the paint.
        image = QImage(frame->data.data(), frame->width, frame->height, frame->width * 4, QImage::Format_RGB32);
    } else if (frame && frame->format == VideoFrame::kI420) {
        image = ConvertI420(*frame);
    }
    if (image.isNull()) {
        painter.fillRect(target, Qt::black);
        return;
    }
    if (frame.get() != lastFrame_ || frame->sequence != lastSequence_) {
        ++framesShown_;
        lastFrame_ = frame.get();
        lastSequence_ = frame->sequence;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(target, image);
}

void CVideoSurfaceWnd::OnSize(UINT, int cx, int cy)
{
    surface_->setSize(cx, cy);
}

void CVideoSurfaceWnd::OnDestroy()
{
    surface_->detach();
    Default();
}
