// CSkinSlider: a horizontal slider drawn from a background and four thumb images (normal,
// pressed, hover, disabled). A click beside the thumb moves its left edge there, a drag moves it;
// the parent is sent 0x46C with the position when the button is released, and posted the
// position + 0x10000 when the mouse leaves after hovering. UI thread only.
#pragma once

#include <string>

#include "platform/ui/cwnd.h"
#include "platform/ui/gdi.h"
#include "ui/toolkit/windowcodes.h"

inline constexpr LPARAM kSliderLeaveFlag = 0x10000;

class CSkinSlider : public CWnd {
public:
    QEL_DECLARE_RUNTIME_CLASS(CSkinSlider)

    // Copies the given images (each may be 0); before the window is created.
    void SetBitmaps(HBITMAP normal, HBITMAP pressed, HBITMAP hover, HBITMAP disabled, HBITMAP background);
    void SetRange(int minimum, int maximum, BOOL redraw = FALSE);
    void GetRange(int& minimum, int& maximum) const
    {
        minimum = min_;
        maximum = max_;
    }
    int GetPos() const { return pos_; }
    // Ignored outside the range, when unchanged, while pressed or while holding the capture.
    void SetPos(int value);
    void SetToolTipText(const std::string& text);
    const std::string& GetToolTipText() const { return toolTip_; }

    // Geometry (client pixels): the thumb's top-left for a value, the value at x.
    POINT ThumbPosition(int value) const;
    int ValueAt(int x) const;

protected:
    int OnCreate(void* createStruct) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnMouseMove(UINT flags, POINT point) override;
    void OnMouseLeave() override;
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool InThumb(POINT point) const;
    SIZE ThumbSize() const;

    CBitmap background_;
    CBitmap thumbs_[4];
    int thumb_ = 0;
    int min_ = 0, max_ = 100, pos_ = 0;
    CRgn thumbRegion_;
    bool hover_ = false, pressed_ = false, notified_ = false;
    std::string toolTip_;
    POINT lastMove_{-1, -1};
};
