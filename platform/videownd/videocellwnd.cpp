#include "platform/videownd/videocellwnd.h"

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <string>

namespace qel::videownd {

namespace {
void CopyPixels(const uint32_t* pixels, int width, int height, uint8_t* target, size_t stride)
{
    for (int y = 0; y < height; ++y) {
        std::memcpy(target + stride * static_cast<size_t>(y),
                    pixels + static_cast<size_t>(width) * static_cast<size_t>(y), static_cast<size_t>(width) * 4);
    }
}
}  // namespace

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

bool CVideoCellWnd::PaintNewest(int width, int height, uint8_t* target, size_t stride)
{
    Surface()->setPaintsOverlays(true);  // a surface set since
    const bool onCard = OfferCardPath();
    std::shared_ptr<const VideoFrame> frame = Surface()->takeFrame();
    if (!frame || width <= 0 || height <= 0) {
        return false;
    }
    const bool kept = frame.get() == converted_ && frame->sequence == convertedSequence_ && frame->sequence != 0 &&
                      width == convertedWidth_ && height == convertedHeight_;
    bool painted = false;
    if (kept) {
        if (cardPixels_ != nullptr) {
            CopyPixels(cardPixels_, width, height, target, stride);
            painted = true;
        } else {
            painted = painter_.repaint(*frame, width, height, target, stride);
        }
    }
    if (!painted) {
        converted_ = nullptr;
        cardPixels_ = nullptr;
        // The window's one choice of painter: a planar picture goes to the card where the window
        // paints there; a composed one, or one the card could not paint, to the software painter.
        if (onCard && frame->format == VideoFrame::kI420) {
            if (!card_) {
                card_ = std::make_unique<CardPainter>();
            }
            cardPixels_ = card_->paint(*frame, width, height);
            if (cardPixels_ != nullptr) {
                CopyPixels(cardPixels_, width, height, target, stride);
            }
        }
        if (cardPixels_ == nullptr && !painter_.paint(*frame, width, height, target, stride)) {
            return false;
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
    return true;
}

void CVideoCellWnd::OnPaint()
{
    ++paints_;
    QWidget* w = GetWidget();
    const int width = w->width();
    const int height = w->height();
    QPainter painter(w);
    if (width <= 0 || height <= 0) {
        return;
    }
    painted_.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    auto* pixels = reinterpret_cast<uint8_t*>(painted_.data());
    if (!PaintNewest(width, height, pixels, static_cast<size_t>(width) * 4)) {
        painter.fillRect(0, 0, width, height, Qt::black);
        return;
    }
    const QImage image(pixels, width, height, width * 4, QImage::Format_RGB32);
    painter.drawImage(0, 0, image);
}

void CVideoCellWnd::PaintPicture(uint8_t* target, size_t stride)
{
    ++paints_;
    QWidget* w = GetWidget();
    const int width = w->width();
    const int height = w->height();
    if (!painted_.empty()) {
        std::vector<uint32_t>().swap(painted_);  // a paint event's: this window is painted straight
    }
    if (PaintNewest(width, height, target, stride)) {
        return;
    }
    for (int y = 0; y < height; ++y) {
        std::fill_n(reinterpret_cast<uint32_t*>(target + stride * static_cast<size_t>(y)), width, 0xFF000000u);
    }
}

}  // namespace qel::videownd
