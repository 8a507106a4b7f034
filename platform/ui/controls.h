// The standard controls the system's windows use, as CWnds over Qt widgets. Each sends its
// parent the notifications the windows handle (WM_COMMAND with BN_/EN_/CBN_/LBN_ codes, WM_NOTIFY
// with NM_/LVN_/TVN_/TCN_ codes), after its own OnChildNotify had the first chance. As on the
// system, setting a selection from code sends no notification, except SelectItem of a tree.
// UI thread only.
#pragma once

#include <QPoint>
#include <memory>
#include <string>

#include "platform/ui/cwnd.h"

class CImageList;
class QTreeWidgetItem;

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

class CEdit : public CWnd {
public:
    QEL_DECLARE_RUNTIME_CLASS(CEdit)
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void LimitText(int maxChars);
    void SetLimitText(int maxChars) { LimitText(maxChars); }
    void SetPasswordChar(char ch);
    void SetReadOnly(BOOL readOnly = TRUE);
    void SetSel(int start, int end);
    void GetSel(int& start, int& end) const;
    void ReplaceSel(const std::string& text);
    // The formatting rectangle (client area less the margins).
    void GetRect(RECT* rect) const;

protected:
    QWidget* CreateWidget(QWidget* parent, DWORD style) override;
    void OnWidgetAttached() override;
    // A read-only edit asks as a static, as the system's does.
    UINT CtlColorKind() const override { return (style_ & ES_READONLY) ? CTLCOLOR_STATIC : CTLCOLOR_EDIT; }
    void SetTextOfWidget(const QString& text) override;
    QString TextOfWidget() const override;
};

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
    bool quiet_ = false;
};

// A report-view list (columns with a header).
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

class CTreeCtrl : public CWnd {
public:
    QEL_DECLARE_RUNTIME_CLASS(CTreeCtrl)
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    HTREEITEM InsertItem(const std::string& text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    HTREEITEM InsertItem(const std::string& text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                         HTREEITEM after = TVI_LAST);
    BOOL DeleteItem(HTREEITEM item);
    BOOL DeleteAllItems();
    HTREEITEM GetRootItem() const;
    HTREEITEM GetChildItem(HTREEITEM item) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const;
    HTREEITEM GetParentItem(HTREEITEM item) const;
    HTREEITEM GetSelectedItem() const;
    // Selects the item (null clears); sends TVN_SELCHANGED when the selection changes.
    BOOL SelectItem(HTREEITEM item);
    std::string GetItemText(HTREEITEM item) const;
    BOOL SetItemText(HTREEITEM item, const std::string& text);
    BOOL SetItemData(HTREEITEM item, uintptr_t data);
    uintptr_t GetItemData(HTREEITEM item) const;
    BOOL SetItemState(HTREEITEM item, UINT state, UINT mask);
    UINT GetItemState(HTREEITEM item, UINT mask) const;
    BOOL ItemHasChildren(HTREEITEM item) const;
    BOOL Expand(HTREEITEM item, UINT code);
    UINT GetCount() const;
    HTREEITEM HitTest(POINT point, UINT* flags = nullptr) const;
    BOOL GetItemRect(HTREEITEM item, RECT* rect, BOOL textOnly) const;
    BOOL SetItemColor(HTREEITEM item, COLORREF color);

    // Item pictures: indices into the tree's image list (TVSIL_NORMAL; the caller keeps the list).
    // An item shows its image, or its selected image while selected; without a list, none.
    CImageList* SetImageList(CImageList* list, int kind);
    CImageList* GetImageList(int kind) const;
    BOOL SetItemImage(HTREEITEM item, int image, int selectedImage);
    BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
    BOOL EnsureVisible(HTREEITEM item);
    // The drop highlight (null clears it).
    BOOL SelectDropTarget(HTREEITEM item);
    HTREEITEM GetDropHilightItem() const { return dropHilight_; }
    // A one-picture list holding the item's picture and text as the tree shows them, for a drag.
    std::unique_ptr<CImageList> CreateDragImage(HTREEITEM item);

    // Check boxes (style TVS_CHECKBOXES; the state image 1 unchecked, 2 checked). A click on an
    // item's box turns it over before the tree sends NM_CLICK; SetCheck from code sends nothing.
    BOOL SetCheck(HTREEITEM item, BOOL check = TRUE);
    BOOL GetCheck(HTREEITEM item) const;
    // Where the last left button press landed, in the tree's client coordinates: what a click
    // handler hit-tests (TVHT_ONITEMSTATEICON on an item's check box).
    POINT GetLastClickPoint() const { return lastClick_; }

    // Label edits (style TVS_EDITLABELS; a click on the selected item or F2 starts one too).
    // TVN_BEGINLABELEDIT may refuse the edit (nonzero); TVN_ENDLABELEDIT carries the edited text,
    // or null when the edit was cancelled, and keeps the text when it returns nonzero.
    BOOL EditLabel(HTREEITEM item);
    // Ends the open edit: keeping its text (as Enter does) or cancelling it (as Escape does).
    BOOL EndEditLabelNow(BOOL cancel);
    // The characters the open edit takes (0 no limit); the begin notification sets it for its edit.
    void LimitEditText(int chars);
    BOOL IsEditingLabel() const;

protected:
    QWidget* CreateWidget(QWidget* parent, DWORD style) override;
    void OnWidgetAttached() override;

private:
    friend class TreeCtrlAccess;
    LRESULT NotifyTree(UINT code, QTreeWidgetItem* oldItem, QTreeWidgetItem* newItem, UINT action = 0,
                       POINT drag = POINT{});
    LRESULT NotifyLabelEdit(UINT code, QTreeWidgetItem* item, const std::string* text);
    void ShowItemImage(QTreeWidgetItem* item, bool selected);
    bool quiet_ = false;
    CImageList* imageList_ = nullptr;
    HTREEITEM dropHilight_ = nullptr;
    POINT lastClick_{-1, -1};
    QTreeWidgetItem* dragItem_ = nullptr;  // pressed item until the drag starts or the button is up
    QPoint dragStart_;
};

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

class CProgressCtrl : public CWnd {
public:
    QEL_DECLARE_RUNTIME_CLASS(CProgressCtrl)
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetRange32(int lower, int upper);
    void SetRange(short lower, short upper) { SetRange32(lower, upper); }
    int SetPos(int pos);
    int GetPos() const;
    int SetStep(int step);
    int StepIt();

protected:
    QWidget* CreateWidget(QWidget* parent, DWORD style) override;

private:
    int step_ = 10;
};

// Tool tips: text shown when the mouse rests on a window.
class CToolTipCtrl {
public:
    BOOL Create(CWnd* parent) { return parent != nullptr ? TRUE : FALSE; }
    BOOL AddTool(CWnd* wnd, const std::string& text);
    void UpdateTipText(const std::string& text, CWnd* wnd) { AddTool(wnd, text); }
    void DelTool(CWnd* wnd);
    void Activate(BOOL active) { active_ = active != FALSE; }
    void SetDelayTime(UINT) {}

private:
    bool active_ = true;
};
