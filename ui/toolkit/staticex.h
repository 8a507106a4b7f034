// CStaticEx: one line of text in its own colour, optionally on its own background colour, in a
// font as high as the label. UI thread only.
#pragma once

#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/gdi.h"

class CStaticEx : public CStatic {
public:
    QEL_DECLARE_RUNTIME_CLASS(CStaticEx)

    void SetText(const std::string& text);
    void SetTextColor(COLORREF color);
    void SetBkColor(COLORREF color);
    void SetBkColorValid(bool valid);
    // The label's font becomes a copy of font's description (no repaint).
    void SetFont(const CFont* font);

    const std::string& GetText() const { return text_; }
    COLORREF GetTextColor() const { return textColor_; }
    COLORREF GetBkColor() const { return bkColor_; }
    bool IsBkColorValid() const { return bkValid_; }
    // The font the text is painted in once one was set.
    const CFont& TextFont() const { return font_; }

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    // The label paints only its text (and its own background colour): what lies behind shows.
    UINT CtlColorKind() const override { return 0; }

private:
    COLORREF textColor_ = RGB(0, 0xFF, 0);
    COLORREF bkColor_ = RGB(0, 0, 0);
    std::string text_;
    CFont font_;
    bool hasFont_ = false;
    bool bkValid_ = false;
};
