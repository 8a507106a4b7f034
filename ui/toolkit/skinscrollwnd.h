// CSkinScrollWnd: a frame around a scrolling control (a tree or a list) that hides the control's
// own scroll bars and draws skinned ones in their place. The frame takes the control's place in
// its parent: the control keeps its parent (its notifications go where they went) and is laid
// inside the frame, the bars in the strips along the right and the bottom edge. The bars follow
// the control's scroll range and position and are shown only while the content does not fit;
// clicks on the arrows and the page areas, a dragged thumb and the wheel scroll the control. The
// frame and the control are shown and hidden together, whichever of them is asked.
//
// The scroll-bar image is a grid of square cells, four columns wide (normal, hover, pressed,
// disabled; the cell size is the image width / 4 and is the bars' thickness), nine rows high:
// up arrow, down arrow, left arrow, right arrow, vertical thumb, horizontal thumb, vertical track,
// horizontal track, and the corner between two bars (first column). Thumbs stretch between caps of
// a quarter cell, tracks stretch whole. Without an image of that shape the bars are drawn in the
// shared skin's colours. UI thread only.
#pragma once

#include <QImage>
#include <memory>

#include "platform/ui/cwnd.h"
#include "platform/ui/gdi.h"

class QObject;

class CSkinScrollWnd : public CWnd {
public:
    QEL_DECLARE_RUNTIME_CLASS(CSkinScrollWnd)
    enum Bar { kVertical = 0, kHorizontal = 1 };
    // The parts of a bar from its start (top or left) to its end.
    enum Part { kNone = 0, kArrowStart, kPageStart, kThumb, kPageEnd, kArrowEnd };

    CSkinScrollWnd();
    ~CSkinScrollWnd() override;

    // Puts the frame around child, which must exist, have a parent and scroll its content; the
    // frame takes child's rectangle and visibility. The image is copied (0: the skin's colours).
    // FALSE when child cannot be wrapped or this frame already wraps one.
    BOOL Wrap(CWnd* child, HBITMAP scrollbarImage);
    CWnd* GetChild() const { return child_; }

    // The bars' thickness in pixels.
    int Thickness() const;
    bool IsBarShown(Bar bar) const { return shown_[bar]; }
    // A part's rectangle in the frame's client coordinates (empty when the bar is hidden).
    RECT PartRect(Bar bar, Part part) const;
    Part HitTest(POINT point, Bar* bar) const;

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnSize(UINT type, int cx, int cy) override;
    void OnMove(int x, int y) override;
    void OnDestroy() override;
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnLButtonDblClk(UINT flags, POINT point) override { OnLButtonDown(flags, point); }
    void OnLButtonUp(UINT flags, POINT point) override;
    void OnMouseMove(UINT flags, POINT point) override;
    void OnMouseLeave() override;
    BOOL OnMouseWheel(UINT flags, short delta, POINT point) override;
    void OnTimer(UINT_PTR id) override;

private:
    class Watcher;
    struct Track {
        int start = 0;   // first pixel of the track between the arrows
        int length = 0;  // track pixels
        int thumbStart = 0;
        int thumbLength = 0;
    };
    class QScrollBar* ScrollBarOf(Bar bar) const;
    Track TrackOf(Bar bar) const;
    // Shows the bars the content needs and lays the child inside the frame.
    void Layout();
    // One step of the pressed part (arrow or page).
    void Step();
    void DrawBar(class QPainter& painter, Bar bar) const;
    void DrawCell(class QPainter& painter, int row, int column, const QRect& target, bool stretchEnds,
                  bool vertical) const;
    int StateOf(Bar bar, Part part) const;

    CWnd* child_ = nullptr;
    std::unique_ptr<Watcher> watcher_;
    QImage image_;
    bool shown_[2] = {false, false};
    bool laying_ = false;
    Bar hotBar_ = kVertical;
    Part hot_ = kNone;
    Bar pressedBar_ = kVertical;
    Part pressed_ = kNone;
    int grabOffset_ = 0;  // pixels from the thumb's start to the pointer while it is dragged
    bool repeating_ = false;
    int wheelRest_ = 0;  // wheel delta short of a notch
};

namespace qel::toolkit {

// The shared skin's scroll-bar picture ("ScrollbarImage" of the interface set, loaded with the
// toolkit's skin), 0 until one was loaded. The frame copies what it is given.
HBITMAP SharedScrollbarImage();
void SetSharedScrollbarImage(const CBitmap& image);

}  // namespace qel::toolkit
