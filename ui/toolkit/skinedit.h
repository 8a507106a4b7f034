// CEditEx: an edit box whose frame is drawn from a bitmap and whose text it paints itself (one
// "*" per character with ES_PASSWORD); CMyCharLimitEdit and CharLimitEdit refuse the characters
// " & ' / < > \, pasting and the context menu. UI thread only.
#pragma once

#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/gdi.h"

class CEditEx : public CEdit {
public:
    QEL_DECLARE_RUNTIME_CLASS(CEditEx)
    CEditEx();

    void SetBkBitmap(HBITMAP bitmap);
    void SetTextFont(const CFont* font);
    void SetTextColor(COLORREF color);
    // The text as painted: the window text, or one "*" per character for a password edit.
    std::string PaintedText() const;

protected:
    void OnPaint() override;
    void OnWidgetAttached() override;

private:
    void ApplyColors();

    CBitmap background_;
    CFont font_;
    COLORREF textColor_ = RGB(0, 0, 0);
};

// True for the characters the limited edits refuse.
bool IsRefusedNameChar(UINT ch);

class CMyCharLimitEdit : public CEditEx {
public:
    QEL_DECLARE_RUNTIME_CLASS(CMyCharLimitEdit)

protected:
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnRButtonUp(UINT, POINT) override {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnWidgetAttached() override;
};

class CharLimitEdit : public CEdit {
public:
    QEL_DECLARE_RUNTIME_CLASS(CharLimitEdit)

protected:
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnRButtonUp(UINT, POINT) override {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnWidgetAttached() override;
};
