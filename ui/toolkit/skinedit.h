// CEditEx: an edit box whose frame is drawn from a bitmap and whose text it paints itself (one
// "*" per character with ES_PASSWORD); CMyCharLimitEdit and CharLimitEdit refuse the characters
// " & ' / < > \, pasting and the context menu. UI thread only.
#pragma once

#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/gdi.h"

class QWidget;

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
// Paste by key (Ctrl+V, Shift+Insert), refused like WM_PASTE.
bool IsPasteKey(UINT key);
// The edit opens no context menu.
void RefuseContextMenu(QWidget* widget);

// The refusals of the limited edits, over either edit class.
template <typename Edit>
class CharLimited : public Edit {
protected:
    void OnChar(UINT ch, UINT repeat, UINT flags) override
    {
        if (!IsRefusedNameChar(ch))
            Edit::OnChar(ch, repeat, flags);
    }
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override
    {
        if (!IsPasteKey(key))
            Edit::OnKeyDown(key, repeat, flags);
    }
    void OnRButtonUp(UINT, POINT) override {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        return message == WM_PASTE ? 0 : Edit::WindowProc(message, wParam, lParam);
    }
    void OnWidgetAttached() override
    {
        Edit::OnWidgetAttached();
        RefuseContextMenu(this->GetWidget());
    }
};

class CMyCharLimitEdit : public CharLimited<CEditEx> {
public:
    QEL_DECLARE_RUNTIME_CLASS(CMyCharLimitEdit)
};

class CharLimitEdit : public CharLimited<CEdit> {
public:
    QEL_DECLARE_RUNTIME_CLASS(CharLimitEdit)
};
