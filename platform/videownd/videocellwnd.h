// The video of one window of the video-window control: a video surface window that scales the
// newest picture to its own size while converting it (one libswscale pass), so a grid of many
// small windows does not convert full-size pictures on the UI thread. A picture is scaled once:
// a paint that finds the picture it already painted (the window was uncovered, its text changed)
// shows it again from what its painter kept (the picture at the window's size, its colours
// converted again, or the card's pixels). Pictures that arrive while the window is hidden or covered
// are not painted, so they are never converted. Overlays (texts, analytics rules) come beside the
// picture, recorded at the window's size, and are drawn over the scaled picture. Where the process
// has an OpenGL context (CardPainter), the window converts and scales on the video card and its
// surface says so to the players; elsewhere its surface says why not and it paints in software.
// A window that is hidden, or lies in one that is (a hidden page, a minimised main window), tells
// its surface so: its players rest until it shows again. A window in a grid hands its new pictures
// to the grid, which paints every window with a new picture at once (PaintPicture) straight into
// the screen's buffer instead of one repaint each. While the grid finds a window whole on the
// screen, its pictures are scaled to its size ahead of the paint on the scaler's thread
// (CellScaler) and the paint only converts them and draws their overlays; the paint that finds it
// hidden or covered stops that (a picture scaled ahead meanwhile is not shown: the next paint
// paints the newest itself). What the window's painters keep (the picture at the window's size, the
// card's pixels) is made for one size: a paint at another size makes them again, and the room a
// picture whose overlays were made for another size took goes once it is painted; so a window that
// was large once keeps no room of that size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/playsdk/framepaint.h"
#include "platform/ui/videosurfacewnd.h"
#include "platform/videownd/cardpainter.h"
#include "platform/videownd/cellscaler.h"

namespace qel::videownd {

class CVideoCellWnd : public CVideoSurfaceWnd {
public:
    // Its painter draws the overlays that ride on a picture over the picture it scaled.
    CVideoCellWnd();
    // Pictures painted that had not been painted before.
    uint64_t PicturesShown() const { return shown_; }
    // Paints of this window, and the pictures converted for them (here or ahead, on the scaler's
    // thread).
    uint64_t Paints() const { return paints_; }
    uint64_t Conversions() const { return conversions_; }
    // Pictures the scaler's thread scaled (or painted) ahead for this window (shown or not).
    uint64_t PaintedAhead() const { return scaler_ ? scaler_->Painted() : 0; }
    // Whether this window's pictures are scaled ahead (its paint showed it whole on the screen);
    // false also lets go of every picture the scaler holds, as hiding the window does. UI thread.
    void SetPaintAhead(bool ahead);
    // The pictures its scaler holds (none while its pictures are not scaled ahead).
    size_t PicturesHeldAhead() const { return scaler_ ? scaler_->HeldPictures() : 0; }

    // Where its new pictures go instead of a repaint of its own (none: it repaints itself).
    void SetPictureHandler(std::function<void()> handler) { pictureHandler_ = std::move(handler); }
    void OnNewPicture() override;
    // Paints the newest picture (black without one) at the window's size into 32-bit xRGB pixels,
    // rows of stride bytes (a multiple of 4) from target: what a paint of the window shows. UI
    // thread.
    void PaintPicture(uint8_t* target, size_t stride);

protected:
    void OnPaint() override;
    void OnShowWindow(BOOL show, UINT status) override;
    std::function<void()> RepaintHook(std::function<void()> request) override;

private:
    // Tells the surface whether this window paints on the card; true when it does.
    bool OfferCardPath();
    // The newest picture at width x height into target (rows of stride bytes; from what was kept
    // when it is the one converted last, at that size), counted as shown; false when there is
    // none to show.
    bool PaintNewest(int width, int height, uint8_t* target, size_t stride);
    // The picture painted ahead for frame (the newest) at width x height into target, counted as
    // shown; false when there is none at that size (then it is dropped: this paint paints the
    // newest). A newer frame than the one painted ahead is painted ahead next. painted: whether it
    // shows a picture (not black).
    bool CopyAhead(const VideoFrame& frame, int width, int height, uint8_t* target, size_t stride, bool* painted);
    void CountShown(const VideoFrame* frame, uint64_t sequence);
    // The software painter for pictures of width x height: made again, with the card's, when the
    // size changed.
    FramePainter& PainterFor(int width, int height);
    // Lets go of what the painters keep (made again by the next paint).
    void LetGoOfPainters();

    std::function<void()> pictureHandler_;
    std::shared_ptr<CellScaler> scaler_;  // made with the surface's repaint hook; the hook holds it too
    // The picture painted ahead that was copied last (its frame and sequence).
    const VideoFrame* aheadFrame_ = nullptr;
    uint64_t aheadSequence_ = 0;

    std::optional<FramePainter> painter_;  // made by the first paint at the window's size
    std::unique_ptr<CardPainter> card_;    // made by the first paint on the card at the window's size
    int paintersWidth_ = 0;                // the size the painters paint at
    int paintersHeight_ = 0;
    const uint32_t* cardPixels_ = nullptr;  // the card's pixels of the last conversion, if on the card
    std::vector<uint32_t> painted_;         // a paint event's pixels
    // The picture converted last: the frame, its sequence and the size it was converted to.
    const VideoFrame* converted_ = nullptr;
    uint64_t convertedSequence_ = 0;
    int convertedWidth_ = 0;
    int convertedHeight_ = 0;
    const VideoFrame* last_ = nullptr;
    uint64_t lastSequence_ = 0;
    uint64_t shown_ = 0;
    uint64_t paints_ = 0;
    uint64_t conversions_ = 0;
};

}  // namespace qel::videownd
