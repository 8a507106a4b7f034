// CBitmapSlider: a slider drawn entirely from bitmaps, a channel and a thumb, each with its
// top-left pixel's colour drawn transparent; the map control's zoom slider. Its arithmetic, mouse
// and keys are CBitmapSliderModel's; it posts 10449 (kSliderMsgMoving) to its parent while the
// thumb is dragged to a new position and 10450 (kSliderMsgFinal) when the drag ends and after a
// key, with the control id as wParam and the position as lParam. UI thread only.
#pragma once

#include "mapctrl/bitmapslidermodel.h"
#include "platform/ui/controls.h"
#include "platform/ui/gdi.h"

class CBitmapSlider : public CStatic {
public:
    QEL_DECLARE_RUNTIME_CLASS(CBitmapSlider)

    CBitmapSlider();

    void SetRange(int minimum, int maximum, BOOL redraw = FALSE);
    int GetRangeMin() const { return model_.min; }
    int GetRangeMax() const { return model_.max; }
    // Limits to the range and repaints.
    void SetPos(int position);
    int GetPos() const { return model_.Pos(); }
    int Pos() const { return model_.Pos(); }
    // TRUE: the track runs from the top (minimum) to the bottom (maximum).
    void SetVertical(BOOL vertical = TRUE) { model_.vertical = vertical != FALSE; }
    // A disabled slider ignores the mouse and the keys and draws no thumb; disabling it while its
    // thumb is dragged ends the drag and lets the mouse go.
    void Enable(BOOL enable = TRUE);
    BOOL IsEnabled() const { return model_.enabled; }

    // The channel (the control takes its size, keeping its place) and the thumb, from the map
    // control's bitmap resources; the top-left colour of each is drawn transparent. FALSE when the
    // bitmap is missing.
    BOOL SetBitmapChannel(int id);
    BOOL SetBitmapThumb(int id);

    BOOL IsDragging() const { return model_.Dragging(); }
    // The thumb centre along the track for a position, and back.
    int PosToPixel(int position) const { return model_.PosToPixel(position); }
    int PixelToPos(int pixel) const { return model_.PixelToPos(pixel); }

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }  // transparent: the parent shows through
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnMouseMove(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnSetFocus(CWnd* oldWnd) override;
    void OnKillFocus(CWnd* newWnd) override;
    void OnDestroy() override;
    void OnWidgetAttached() override;

private:
    void Post(uint32_t message, int controlId, int position);
    void DrawThrough(CDC* dc, CBitmap& bitmap, int x, int y, bool transparent) const;
    void DrawFocus(CDC* dc, const RECT& client) const;

    CBitmapSliderModel model_;
    CBitmap channel_, thumb_;
    bool channelLoaded_ = false, thumbLoaded_ = false;
    bool transparentChannel_ = false, transparentThumb_ = false;
    bool hasFocus_ = false, focusDrawn_ = false;
};
