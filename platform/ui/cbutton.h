// CButton: a standard control of the system's windows over a Qt widget (see controls.h).
#pragma once

#include "platform/ui/cwnd.h"

class CButton : public CWnd {
public:
    QEL_DECLARE_RUNTIME_CLASS(CButton)
    BOOL Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int GetCheck() const;
    void SetCheck(int check);
    UINT GetButtonStyle() const { return style_ & BS_TYPEMASK; }
    void SetButtonStyle(UINT style, BOOL redraw = TRUE);
    // Owner-drawn buttons (BS_OWNERDRAW) draw themselves here.
    virtual void DrawItem(LPDRAWITEMSTRUCT drawItem);

protected:
    QWidget* CreateWidget(QWidget* parent, DWORD style) override;
    void OnWidgetAttached() override;
    void OnPaint() override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void SetTextOfWidget(const QString& text) override;
    QString TextOfWidget() const override;
    // Push buttons ask with CTLCOLOR_BTN; check boxes, radio buttons and group boxes as statics.
    UINT CtlColorKind() const override
    {
        UINT type = style_ & BS_TYPEMASK;
        return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW ? CTLCOLOR_BTN
                                                                                         : CTLCOLOR_STATIC;
    }
};
