// CTabCtrl: a standard control of the system's windows over a Qt widget (see controls.h).
#pragma once

#include <string>

#include "platform/ui/cwnd.h"

class CTabCtrl : public CWnd {
public:
    QEL_DECLARE_RUNTIME_CLASS(CTabCtrl)
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int InsertItem(int index, const std::string& text);
    // Rewrites the text of a tab (TCM_SETITEM with the text only).
    BOOL SetItemText(int index, const std::string& text);
    BOOL DeleteItem(int index);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    BOOL GetItemRect(int index, RECT* rect) const;
    int HitTest(POINT point) const;

protected:
    QWidget* CreateWidget(QWidget* parent, DWORD style) override;
    void OnWidgetAttached() override;

private:
    bool quiet_ = false;
    bool vetoed_ = false;
};
