#include "platform/ui/videosurfacewnd.h"

#include <QPainter>
#include <QWidget>

#include "platform/ui/handletable.h"

CFrameDC::CFrameDC(qel::VideoFrame& frame)
    : image_(frame.pixels.data(), frame.width, frame.height, frame.stride, QImage::Format_RGB32)
{
    AttachImage(&image_);
}

CFrameDC::~CFrameDC()
{
    End();  // before the image goes
}

CVideoSurfaceWnd::CVideoSurfaceWnd() : surface_(std::make_shared<qel::VideoSurface>()) {}

CVideoSurfaceWnd::~CVideoSurfaceWnd()
{
    if (surface_)
        surface_->SetRepaintRequest(nullptr);
}

BOOL CVideoSurfaceWnd::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create("VideoSurface", "", style | WS_CHILD, rect, parent, id);
}

void CVideoSurfaceWnd::OnWidgetAttached()
{
    GetWidget()->setAttribute(Qt::WA_OpaquePaintEvent);
    Bind();
}

void CVideoSurfaceWnd::SetSurface(std::shared_ptr<qel::VideoSurface> surface)
{
    if (surface_)
        surface_->SetRepaintRequest(nullptr);
    surface_ = surface ? std::move(surface) : std::make_shared<qel::VideoSurface>();
    Bind();
}

void CVideoSurfaceWnd::Bind()
{
    if (m_hWnd == 0)
        return;
    qel::ui::HandleTable::Instance().SetSurface(m_hWnd, surface_);
    if (GetWidget() != nullptr)
        surface_->SetTargetSize(GetWidget()->width(), GetWidget()->height());
    // Called on the renderer's thread: only queue; the handle is looked up again on arrival.
    HWND hwnd = m_hWnd;
    surface_->SetRepaintRequest([hwnd] {
        qel::ui::RunOnUiThread([hwnd] {
            CWnd* wnd = CWnd::FromHandle(hwnd);
            if (wnd != nullptr && wnd->GetWidget() != nullptr)
                wnd->GetWidget()->update();
        });
    });
}

void CVideoSurfaceWnd::OnPaint()
{
    ++paints_;
    QWidget* w = GetWidget();
    std::shared_ptr<const qel::VideoFrame> frame = surface_->TakeFrame();
    QPainter painter(w);
    QRect target(0, 0, w->width(), w->height());
    if (!frame || frame->width <= 0 || frame->height <= 0) {
        painter.fillRect(target, Qt::black);
        return;
    }
    if (frame.get() != lastFrame_ || frame->sequence != lastSequence_) {
        ++framesShown_;
        lastFrame_ = frame.get();
        lastSequence_ = frame->sequence;
    }
    // Wraps the frame's pixels without a copy; the frame stays alive for the paint.
    QImage image(frame->pixels.data(), frame->width, frame->height, frame->stride, QImage::Format_RGB32);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(target, image);
}

void CVideoSurfaceWnd::OnSize(UINT, int cx, int cy)
{
    surface_->SetTargetSize(cx, cy);
}

void CVideoSurfaceWnd::OnDestroy()
{
    surface_->SetRepaintRequest(nullptr);
    Default();
}
