// CEdit: a standard control of the system's windows over a Qt widget (see controls.h); a
// multi-line edit (ES_MULTILINE) wraps its text at its width.
#pragma once

#include <string>

#include "platform/ui/cwnd.h"

class CEdit : public CWnd {
public:
    QEL_DECLARE_RUNTIME_CLASS(CEdit)
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Limits what the operator types or pastes to maxChars characters (0: the default, 32767), as
    // the system's edit does: a text the program sets is kept whole, and a limit below the text
    // already there leaves that text as it is (typing is then refused until it is short enough).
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

private:
    // Qt's maximum length also cuts a text that is set: it is kept at the limit or the present
    // length, whichever is larger, so typing past the limit is refused and nothing set is cut.
    void ApplyLimit();

    int limit_ = 0;       // 0: the default
    int limitKeeps_ = 0;  // a multi-line edit: the length of the text the program set last
};
