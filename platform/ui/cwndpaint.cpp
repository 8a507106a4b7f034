// What a window shows: its client canvas and drawing contexts, invalidation, the window region,
// the colours its parent gives a control, and the window saved as a picture.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QRegion>
#include <string>

#include "base/ov_api/ov_file.h"
#include "platform/ui/cdc.h"
#include "platform/ui/cwnd.h"
#include "platform/ui/gdi.h"
#include "platform/ui/uithreadcheck.h"

namespace qel::ui {

bool SaveWindowImage(CWnd* wnd, const std::string& path)
{
    if (wnd == nullptr || wnd->GetWidget() == nullptr)
        return false;
    QWidget* widget = wnd->GetWidget();
    const QPixmap shot = widget->grab();
    QImage image = shot.toImage();
    // A shaped window (SetWindowRgn) is seen only inside its region: outside it the picture is
    // transparent, as the screen shows what lies behind the window there.
    if (!widget->mask().isEmpty()) {
        QImage shaped(image.size(), QImage::Format_ARGB32);
        shaped.setDevicePixelRatio(image.devicePixelRatio());
        shaped.fill(Qt::transparent);
        QPainter painter(&shaped);
        painter.setClipRegion(widget->mask());
        painter.drawImage(QPointF(0, 0), image);
        painter.end();
        image = shaped;
    }
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return false;
    // A reader never sees half a picture.
    return OV_WriteFile(path, png.constData(), static_cast<size_t>(png.size())) == 0;
}

}  // namespace qel::ui

void CWnd::ApplyControlColours()
{
    UINT kind = CtlColorKind();
    CWnd* asked = kind == CTLCOLOR_DLG ? this : GetParent();
    if (kind == 0 || asked == nullptr || !widget_)
        return;
    CDC dc;
    auto brush = reinterpret_cast<HBRUSH>(asked->SendMessage(
        WM_CTLCOLOREDIT - CTLCOLOR_EDIT + kind, reinterpret_cast<WPARAM>(&dc), static_cast<LPARAM>(m_hWnd)));
    if (brush == nullptr)
        return;
    QPalette palette = widget_->palette();
    QColor text = qel::ui::ToQColor(dc.GetTextColor());
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, text);
    bool fill = brush->Brush().style() != Qt::NoBrush;
    if (fill)
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
            palette.setBrush(role, brush->Brush());
    // Only a change repaints: setting the same palette again must not loop.
    if (palette != widget_->palette())
        widget_->setPalette(palette);
    if (widget_->autoFillBackground() != fill)
        widget_->setAutoFillBackground(fill);
}

void CWnd::PaintCanvas(QPainter& painter)
{
    if (canvas_)
        painter.drawImage(0, 0, *canvas_);
}

QImage* CWnd::ClientCanvas()
{
    if (!widget_)
        return nullptr;
    if (!canvas_ || canvas_->size() != widget_->size()) {
        canvas_ =
            std::make_unique<QImage>(widget_->size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        canvas_->fill(Qt::transparent);
    }
    return canvas_.get();
}

void CWnd::CanvasChanged()
{
    if (widget_)
        widget_->update();
}

CDC* CWnd::GetDC()
{
    clientDcs_.push_back(std::make_unique<CClientDC>(this));
    return clientDcs_.back().get();
}

int CWnd::ReleaseDC(CDC* dc)
{
    for (auto it = clientDcs_.begin(); it != clientDcs_.end(); ++it) {
        if (it->get() == dc) {
            clientDcs_.erase(it);
            return 1;
        }
    }
    return 0;
}

void CWnd::Invalidate(BOOL)
{
    QEL_ASSERT_UI_THREAD();
    canvas_.reset();
    if (widget_)
        widget_->update();
}

void CWnd::InvalidateRect(const RECT* rect, BOOL erase)
{
    if (rect == nullptr) {
        Invalidate(erase);
        return;
    }
    canvas_.reset();
    if (widget_)
        widget_->update(qel::ui::ToQRect(*rect));
}

void CWnd::UpdateWindow()
{
    if (widget_)
        widget_->repaint();
}

int CWnd::SetWindowRgn(const CRgn* region, BOOL redraw)
{
    if (!widget_)
        return 0;
    if (region == nullptr)
        windowRegion_.reset();
    else
        windowRegion_ = std::make_unique<QRegion>(region->Region());
    ApplyWindowRegion();
    if (redraw)
        widget_->update();
    return 1;
}

void CWnd::ApplyWindowRegion()
{
    if (!widget_)
        return;
    if (!windowRegion_) {
        widget_->clearMask();
        return;
    }
    // A region reaching past the window would leave that part unpainted wherever the window is
    // drawn into its parent. (A region wholly outside the window is kept as given: an empty mask
    // would show the whole rectangle.)
    const QRegion shown = *windowRegion_ & QRect(0, 0, widget_->width(), widget_->height());
    widget_->setMask(shown.isEmpty() ? *windowRegion_ : shown);
}
