// CProgressCtrl: a standard control of the system's windows over a Qt widget (see controls.h).
#pragma once

#include "platform/ui/cwnd.h"

class CProgressCtrl : public CWnd {
public:
    QEL_DECLARE_RUNTIME_CLASS(CProgressCtrl)
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetRange32(int lower, int upper);
    void SetRange(short lower, short upper) { SetRange32(lower, upper); }
    int SetPos(int pos);
    int GetPos() const;

protected:
    QWidget* CreateWidget(QWidget* parent, DWORD style) override;
};
