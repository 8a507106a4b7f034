/*
 * Gives every paint the newest picture at the window's size from the cheapest source: one the
 * scaler prepared, the last conversion the painters kept, or a new conversion on the card or in
 * software. OnPaint and PaintPicture differ in where the pixels go and both rely on PaintNewest
 * for the choice. A window that paints on the card skips the scaler's pictures. Kept pictures are
 * known by frame address, sequence and size, so whatever drops a painter has to clear that record
 * as well.
 */
#include "platform/videownd/videocellwnd.h"

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace qel::videownd {

namespace {
// The source rows are packed and the target's may be longer, so each row is copied by itself: at
// width 100 and stride 512, 400 bytes are written and the other 112 left alone.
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

// Runs again at every paint, so a surface set after the constructor is told too.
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
    // Showing the window again does not resume scaling ahead; that takes a new
    // SetPaintAhead(true).
    if (show == FALSE && scaler_) {
        scaler_->Release();
    }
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

std::function<void()> CVideoCellWnd::RepaintHook(std::function<void()> request)
{
    // A new surface: what was painted ahead was the last one's.
    scaler_ = std::make_shared<CellScaler>(Surface(), std::move(request));
    aheadFrame_ = nullptr;
    aheadSequence_ = 0;
    // The hook shares ownership, so a scaler replaced here lives on while an older surface still
    // holds its hook.
    return [scaler = scaler_] { scaler->Request(); };
}

void CVideoCellWnd::SetPaintAhead(bool ahead)
{
    if (!scaler_) {
        return;
    }
    if (ahead) {
        scaler_->SetAhead(true);
    } else {
        scaler_->Release();
    }
}

void CVideoCellWnd::CountShown(const VideoFrame* frame, uint64_t sequence)
{
    // The address alone would not do, since a frame's memory can be used again for another
    // picture; the pointers are compared, never read.
    if (frame != last_ || sequence != lastSequence_) {
        ++shown_;
        last_ = frame;
        lastSequence_ = sequence;
    }
}

bool CVideoCellWnd::CopyAhead(const VideoFrame& frame, int width, int height, uint8_t* target, size_t stride,
                              bool* painted)
{
    const std::shared_ptr<const ScaledPicture> ahead = scaler_ ? scaler_->Latest() : nullptr;
    // A newer frame came after its scaling began: shown next, once scaled too, or now by this paint
    // where it will not be scaled ahead.
    const bool newer = ahead && (ahead->frame != &frame || ahead->sequence != frame.sequence);
    // With 7 scaled and 8 the newest, 8 is queued and 7 shown now; if 8 cannot be queued, or the
    // size differs, this paint converts 8 itself. QueueAhead comes last so that nothing is queued
    // when the size is already wrong.
    if (!ahead || ahead->width != width || ahead->height != height || (newer && !scaler_->QueueAhead())) {
        if (scaler_) {
            scaler_->Forget();
        }
        return false;
    }
    *painted = ahead->painted;
    if (!ahead->painted) {
        return true;
    }
    if (!ahead->scaledOnly) {
        CopyPixels(ahead->pixels.data(), width, height, target, stride);
    } else if (!FramePainter::ConvertScaled(ahead->planes, width, height, ahead->overlay.get(), target, stride)) {
        *painted = false;
        return true;
    }
    // Painting the same scaled picture again converts its colours again but counts as one
    // conversion.
    if (ahead->frame != aheadFrame_ || ahead->sequence != aheadSequence_) {
        ++conversions_;
        aheadFrame_ = ahead->frame;
        aheadSequence_ = ahead->sequence;
    }
    CountShown(ahead->frame, ahead->sequence);
    return true;
}

FramePainter& CVideoCellWnd::PainterFor(int width, int height)
{
    if (width != paintersWidth_ || height != paintersHeight_) {
        // Has to come before the new size is stored, because it sets the size to 0.
        LetGoOfPainters();
        paintersWidth_ = width;
        paintersHeight_ = height;
    }
    if (!painter_) {
        painter_.emplace();
    }
    return *painter_;
}

void CVideoCellWnd::LetGoOfPainters()
{
    painter_.reset();
    card_.reset();
    // These pixels belong to the card painter just destroyed.
    cardPixels_ = nullptr;
    converted_ = nullptr;  // nothing kept of it to paint again
    paintersWidth_ = 0;
    paintersHeight_ = 0;
}

bool CVideoCellWnd::PaintNewest(int width, int height, uint8_t* target, size_t stride)
{
    Surface()->setPaintsOverlays(true);  // a surface set since
    const bool onCard = OfferCardPath();
    std::shared_ptr<const VideoFrame> frame = Surface()->takeFrame();
    if (!frame || width <= 0 || height <= 0) {
        return false;
    }
    bool painted = false;
    if (!onCard && CopyAhead(*frame, width, height, target, stride, &painted)) {
        return painted;
    }
    FramePainter& painter = PainterFor(width, height);
    // A frame with sequence 0 is never taken as kept, as a reused frame could not be told from the
    // old one.
    const bool kept = frame.get() == converted_ && frame->sequence == convertedSequence_ && frame->sequence != 0 &&
                      width == convertedWidth_ && height == convertedHeight_;
    if (kept) {
        if (cardPixels_ != nullptr) {
            CopyPixels(cardPixels_, width, height, target, stride);
            painted = true;
        } else {
            // A failed repaint leaves painted false, and the full conversion below follows.
            painted = painter.repaint(*frame, width, height, target, stride);
        }
    }
    if (!painted) {
        // Cleared first, so a conversion that fails leaves no record of a kept picture.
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
        if (cardPixels_ == nullptr && !painter.paint(*frame, width, height, target, stride)) {
            return false;
        }
        ++conversions_;
        converted_ = frame.get();
        convertedSequence_ = frame->sequence;
        convertedWidth_ = width;
        convertedHeight_ = height;
        if (OverlaysOfAnotherSize(*frame, width, height)) {
            // Also ends the life of what the painter reference above names, and clears converted_:
            // the same picture is converted afresh next time.
            LetGoOfPainters();  // their room of the overlays' size
        }
    }
    CountShown(frame.get(), frame->sequence);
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
    // The image wraps painted_ without copying it, so the buffer must stay unchanged until the
    // picture is drawn.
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
        // Swapping with an empty vector gives the memory back, which clear() need not do.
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
