// CFaceScrollBar: the vertical scroll bar of the face windows' scrolling lists, a child window
// along the right edge of the list that owns it. The list hands it the range, page and position
// (SetScrollInfo, as a window's own bar takes them); a click on an arrow or on the track and a
// dragged thumb reach the list as WM_VSCROLL (line up and down, page up and down, thumb track
// while dragged, thumb position and end when let go; the high word carries the thumb's position).
// The bar shows only while the range holds more than a page. UI thread only.
#pragma once

#include <QImage>

#include "platform/ui/cwnd.h"

class CFaceScrollBar : public CWnd {
public:
    QEL_DECLARE_RUNTIME_CLASS(CFaceScrollBar)

    static constexpr int kWidth = 16;
    // The parts from the top down.
    enum Part { kNone = 0, kArrowUp, kPageUp, kThumb, kPageDown, kArrowDown };

    // A hidden child of list, whose WM_VSCROLL it sends.
    BOOL Create(CWnd* list);
    // The range 0..maximum, the page and the position (clamped to 0..maximum + 1 - page); shows
    // the bar on the list's right edge when the range holds more than a page, else hides it.
    void SetScrollInfo(int maximum, int page, int position);
    bool Needed() const { return page_ > 0 && maximum_ + 1 > page_; }
    int Maximum() const { return maximum_; }
    int Page() const { return page_; }
    int Position() const { return position_; }

    // A part's rectangle in the bar's client coordinates, and the part under a point.
    RECT PartRect(Part part) const;
    Part HitTest(POINT point) const;
    // The bar as it paints itself.
    QImage Render() const;

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnLButtonDblClk(UINT flags, POINT point) override { OnLButtonDown(flags, point); }
    void OnMouseMove(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;

private:
    struct Track {
        int start = 0;   // first pixel between the arrows
        int length = 0;  // pixels between the arrows
        int thumbStart = 0;
        int thumbLength = 0;
    };
    Track TrackOf() const;
    void Send(UINT code, int position);
    // The position of a thumb whose top is at y.
    int PositionAt(int thumbTop) const;

    CWnd* list_ = nullptr;
    int maximum_ = 0;
    int page_ = 0;
    int position_ = 0;
    bool dragging_ = false;
    int grab_ = 0;  // pixels from the thumb's top to the pointer while dragged
    int dragPosition_ = 0;
};
