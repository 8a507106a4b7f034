// CPictureStatic: the picture area of the picture windows: a bitmap scaled to the area, or a
// text in its middle ("Picture too big!"), on the dialog's own colour. The area keeps its own
// scaled copy; the caller's bitmap is not kept. UI thread only.
#pragma once

#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/gdi.h"

class CPictureStatic : public CStatic {
public:
    QEL_DECLARE_RUNTIME_CLASS(CPictureStatic)

    // The picture scaled to the client size; false (the area emptied) when it can't be made.
    bool ShowPicture(HBITMAP picture);
    // A text instead of a picture; an empty text leaves the area empty.
    void ShowText(const std::string& text);
    void Clear() { ShowText(""); }
    void SetColors(COLORREF background, COLORREF text);

    bool HasPicture() const { return scaled_.m_hObject != 0; }
    const std::string& Text() const { return text_; }

protected:
    void OnPaint() override;

private:
    CBitmap scaled_;
    std::string text_;
    COLORREF background_ = RGB(0x1E, 0x23, 0x2B);
    COLORREF textColor_ = RGB(0xE6, 0xEA, 0xF0);
};
