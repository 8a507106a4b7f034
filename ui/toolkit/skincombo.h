// CSkinCbx: a combo box drawn from four state images (normal, pressed, hover, disabled) in three
// slices (18-pixel ends, stretched middle) with the selected item's text in its own font and
// colour; CAutoSelectCmb: an editable CSkinCbx that highlights, in its open list, the item
// containing the typed text at the lowest position (case-sensitive). UI thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/gdi.h"

class QListView;

class CSkinCbx : public CComboBox {
public:
    QEL_DECLARE_RUNTIME_CLASS(CSkinCbx)

    static constexpr int kEndWidth = 18;

    void SetBitmaps(HBITMAP normal, HBITMAP pressed, HBITMAP hover, HBITMAP disabled);
    void SetTextFont(const CFont* font);
    void SetTextColor(COLORREF color);
    void SetScrollbarImage(HBITMAP image) { scrollbarImage_ = image; }
    int GetState() const { return state_; }
    // The look painted now: 3 (disabled) while the control is disabled, else the state.
    int PaintedState() const { return IsWindowEnabled() ? state_ : 3; }
    COLORREF GetTextColor() const { return textColor_; }

protected:
    int OnCreate(void* createStruct) override;
    void OnPaint() override;
    void OnMouseMove(UINT flags, POINT point) override;
    void OnMouseLeave() override;
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnWidgetAttached() override;

    // The two drawing steps shared by the paint and the item drawing.
    void DrawSkin(CDC* dc, const RECT& client);
    // The width of the open list: the widest item, a scroll bar and one "0".
    int DropListWidth() const;

private:
    CBitmap states_[4];
    CFont font_;
    bool hasFont_ = false;
    COLORREF textColor_ = RGB(0xFF, 0xFF, 0xFF);
    int state_ = 0;
    bool hover_ = false;
    HBITMAP scrollbarImage_ = 0;
};

class CAutoSelectCmb : public CSkinCbx {
public:
    QEL_DECLARE_RUNTIME_CLASS(CAutoSelectCmb)
    // Highlights the item containing the edit field's text at the lowest position.
    void AutoSelect();
    // The item AutoSelect would choose for text: lowest position of text, first item on ties; -1.
    int FindBestItem(const std::string& text) const;
    // The open drop-down list of the search (a window that never takes the keyboard focus, so
    // the operator keeps typing in the edit field); null without an edit field.
    QListView* DropList() const { return list_; }
    bool IsDropListOpen() const;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnWidgetAttached() override;

private:
    void OpenDropList(int item);

    QListView* list_ = nullptr;  // owned by the combo box's widget
};
