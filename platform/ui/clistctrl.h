// A report-view list (columns with a header).
#pragma once

#include <string>

#include "platform/ui/cwnd.h"

class QTreeWidgetItem;

class CListCtrl : public CWnd {
public:
    QEL_DECLARE_RUNTIME_CLASS(CListCtrl)
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    DWORD SetExtendedStyle(DWORD exStyle);
    DWORD GetExtendedStyle() const { return listExStyle_; }
    int InsertColumn(int column, const std::string& heading, int format = LVCFMT_LEFT, int width = -1);
    int GetColumnCount() const;
    BOOL SetColumnWidth(int column, int width);
    int GetColumnWidth(int column) const;
    int InsertItem(int index, const std::string& text);
    BOOL SetItemText(int index, int subItem, const std::string& text);
    std::string GetItemText(int index, int subItem) const;
    BOOL DeleteItem(int index);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    BOOL SetItemData(int index, uintptr_t data);
    uintptr_t GetItemData(int index) const;
    // The next item after start (-1: from the first) with the state (LVNI_SELECTED), or -1.
    int GetNextItem(int start, UINT flags) const;
    int GetSelectionMark() const;
    // Moves the selection mark (the current item) to the index, or clears it for -1; returns
    // the mark it had.
    int SetSelectionMark(int index);
    BOOL SetItemSelected(int index, BOOL selected);
    BOOL SetCheck(int index, BOOL check = TRUE);
    BOOL GetCheck(int index) const;
    // The item and sub-item at a client point; -1 when none.
    int SubItemHitTest(POINT point, int* subItem) const;
    BOOL GetItemRect(int index, RECT* rect) const;
    BOOL EnsureVisible(int index, BOOL partialOk);
    BOOL SetItemTextColor(int index, COLORREF color);

protected:
    QWidget* CreateWidget(QWidget* parent, DWORD style) override;
    void OnWidgetAttached() override;

private:
    void Notify(UINT code, QTreeWidgetItem* item, int column);
    DWORD listExStyle_ = 0;
    bool quiet_ = false;
};
