#include "platform/videownd/videocellwnd.h"

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cstring>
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

void CVideoCellWnd::OnNewPicture()
{
    if (pictureHandler_) {
        pictureHandler_();
    } else {
        CVideoSurfaceWnd::OnNewPicture();
    }
}

const uint32_t* CVideoCellWnd::PicturePixels(int width, int height)
{
    Surface()->setPaintsOverlays(true);  // a surface set since
    const bool onCard = OfferCardPath();
    std::shared_ptr<const VideoFrame> frame = Surface()->takeFrame();
    if (!frame || width <= 0 || height <= 0) {
        return nullptr;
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
            return nullptr;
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
    return pixels_;
}

void CVideoCellWnd::OnPaint()
{
    ++paints_;
    QWidget* w = GetWidget();
    const int width = w->width();
    const int height = w->height();
    const uint32_t* pixels = PicturePixels(width, height);
    QPainter painter(w);
    if (pixels == nullptr) {
        painter.fillRect(0, 0, width, height, Qt::black);
        return;
    }
    const QImage image(reinterpret_cast<const uchar*>(pixels), width, height, width * 4, QImage::Format_RGB32);
    painter.drawImage(0, 0, image);
}

void CVideoCellWnd::PaintPicture(uint8_t* target, size_t stride)
{
    ++paints_;
    QWidget* w = GetWidget();
    const int width = w->width();
    const int height = w->height();
    const uint32_t* pixels = PicturePixels(width, height);
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = target + stride * static_cast<size_t>(y);
        if (pixels == nullptr) {
            std::fill_n(reinterpret_cast<uint32_t*>(row), width, 0xFF000000u);
        } else {
            std::memcpy(row, pixels + static_cast<size_t>(width) * static_cast<size_t>(y), rowBytes);
        }
    }
}

}  // namespace qel::videownd
