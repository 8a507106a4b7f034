// CListBox: a standard control of the system's windows over a Qt widget (see controls.h).
#pragma once

#include <string>

#include "platform/ui/cwnd.h"

// The rows and their data live in the Qt widget alone, so without one GetCount gives 0 and the
// calls on a row give LB_ERR.
class CListBox : public CWnd {
public:
    QEL_DECLARE_RUNTIME_CLASS(CListBox)
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int AddString(const std::string& text);
    int InsertString(int index, const std::string& text);
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    int GetText(int index, std::string& text) const;
    int SetItemData(int index, uintptr_t data);
    uintptr_t GetItemData(int index) const;
    int FindStringExact(int startAfter, const std::string& text) const;

protected:
    QWidget* CreateWidget(QWidget* parent, DWORD style) override;
    void OnWidgetAttached() override;
    UINT CtlColorKind() const override { return CTLCOLOR_LISTBOX; }

private:
    // True while DeleteString, ResetContent or SetCurSel changes the widget, so that no
    // LBN_SELCHANGE goes out for it.
    bool quiet_ = false;
};
