#include "platform/videownd/videocellwnd.h"

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <string>

namespace qel::videownd {

CVideoCellWnd::CVideoCellWnd()
{
    Surface()->setPaintsOverlays(true);
    OfferCardPath();
}

bool CVideoCellWnd::OfferCardPath()
{
    std::string reason;
    const bool card = CardPainter::Available(&reason);
    Surface()->setCardPath(card, reason);
    return card;
}

void CVideoCellWnd::OnShowWindow(BOOL show, UINT status)
{
    // Sent when the window itself or a window it lies in is hidden or shown again.
    Surface()->setShown(show != FALSE);
    CVideoSurfaceWnd::OnShowWindow(show, status);
}

void CVideoCellWnd::OnPaint()
{
    ++paints_;
    QWidget* w = GetWidget();
    Surface()->setPaintsOverlays(true);  // a surface set since
    const bool onCard = OfferCardPath();
    std::shared_ptr<const VideoFrame> frame = Surface()->takeFrame();
    QPainter painter(w);
    const int width = w->width();
    const int height = w->height();
    if (!frame || width <= 0 || height <= 0) {
        painter.fillRect(0, 0, width, height, Qt::black);
        return;
    }
    const bool kept = frame.get() == converted_ && frame->sequence == convertedSequence_ && frame->sequence != 0 &&
                      width == convertedWidth_ && height == convertedHeight_;
    if (!kept) {
        converted_ = nullptr;
        pixels_ = nullptr;
        // The window's one choice of painter: a planar picture goes to the card where the window
        // paints there; a composed one, or one the card could not paint, to the software painter.
        if (onCard && frame->format == VideoFrame::kI420) {
            if (!card_) {
                card_ = std::make_unique<CardPainter>();
            }
            pixels_ = card_->paint(*frame, width, height);
        }
        if (pixels_ == nullptr) {
            pixels_ = painter_.paint(*frame, width, height);
        }
        if (pixels_ == nullptr) {
            painter.fillRect(0, 0, width, height, Qt::black);
            return;
        }
        ++conversions_;
        converted_ = frame.get();
        convertedSequence_ = frame->sequence;
        convertedWidth_ = width;
        convertedHeight_ = height;
    }
    if (frame.get() != last_ || frame->sequence != lastSequence_) {
        ++shown_;
        last_ = frame.get();
        lastSequence_ = frame->sequence;
    }
    const QImage image(reinterpret_cast<const uchar*>(pixels_), width, height, width * 4, QImage::Format_RGB32);
    painter.drawImage(0, 0, image);
}

}  // namespace qel::videownd
