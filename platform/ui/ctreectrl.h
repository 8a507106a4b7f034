// CTreeCtrl: a standard control of the system's windows over a Qt widget (see controls.h).
#pragma once

#include <QPoint>
#include <memory>
#include <string>

#include "platform/ui/cwnd.h"

class CImageList;
class QTreeWidgetItem;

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
    // Whether an image index was set for the item (by SetItemImage, or by InsertItem with a list).
    bool HasItemImage(HTREEITEM item) const;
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

    // A label wider than the tree scrolls it sideways, as a tree view of the system's windows does,
    // instead of being cut with an ellipsis; while every label fits, the tree looks as before.
    // REQUIRES: the tree's window is made.
    void ScrollSideways();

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
