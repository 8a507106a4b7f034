// CComboBox: a standard control of the system's windows over a Qt widget (see controls.h).
#pragma once

#include <memory>
#include <string>

#include "platform/ui/cedit.h"
#include "platform/ui/cwnd.h"

class CComboBox : public CWnd {
public:
    QEL_DECLARE_RUNTIME_CLASS(CComboBox)
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int AddString(const std::string& text);
    int InsertString(int index, const std::string& text);
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    void GetLBText(int index, std::string& text) const;
    int SetItemData(int index, uintptr_t data);
    uintptr_t GetItemData(int index) const;
    int FindStringExact(int startAfter, const std::string& text) const;
    int SetDroppedWidth(int width);
    // The edit child of a drop-down combo (id 1001), null for a drop-down list.
    CWnd* GetEditChild();

protected:
    QWidget* CreateWidget(QWidget* parent, DWORD style) override;
    void OnWidgetAttached() override;
    void SetTextOfWidget(const QString& text) override;
    QString TextOfWidget() const override;

private:
    std::unique_ptr<CEdit> edit_;
};
