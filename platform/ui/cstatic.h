// CStatic: a standard control of the system's windows over a Qt widget (see controls.h).
#pragma once

#include "platform/ui/cwnd.h"

class CStatic : public CWnd {
public:
    QEL_DECLARE_RUNTIME_CLASS(CStatic)
    BOOL Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
    virtual void DrawItem(LPDRAWITEMSTRUCT drawItem);

protected:
    QWidget* CreateWidget(QWidget* parent, DWORD style) override;
    void OnPaint() override;
    void OnLButtonDown(UINT flags, POINT point) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void SetTextOfWidget(const QString& text) override;
    QString TextOfWidget() const override;
    UINT CtlColorKind() const override { return CTLCOLOR_STATIC; }
};
