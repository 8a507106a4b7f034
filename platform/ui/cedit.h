// CEdit: a standard control of the system's windows over a Qt widget (see controls.h).
#pragma once

#include <string>

#include "platform/ui/cwnd.h"

class CEdit : public CWnd {
public:
    QEL_DECLARE_RUNTIME_CLASS(CEdit)
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void LimitText(int maxChars);
    void SetLimitText(int maxChars) { LimitText(maxChars); }
    void SetReadOnly(BOOL readOnly = TRUE);
    void SetSel(int start, int end);
    void GetSel(int& start, int& end) const;

protected:
    QWidget* CreateWidget(QWidget* parent, DWORD style) override;
    void OnWidgetAttached() override;
    // A read-only edit asks as a static, as the system's does.
    UINT CtlColorKind() const override { return (style_ & ES_READONLY) ? CTLCOLOR_STATIC : CTLCOLOR_EDIT; }
    void SetTextOfWidget(const QString& text) override;
    QString TextOfWidget() const override;
};
