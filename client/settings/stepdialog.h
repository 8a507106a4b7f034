// CStepDialog: a modal sheet of pages chosen from a list of titles on the left, with Last, Next,
// Save, Cancel and Resume (restore the defaults). CSelectListBox is its list of page titles and
// CMyDlgFrame the base of its pages: each reads its values when it is created, writes them when
// the sheet is saved and takes the defaults of "Default_Config.ini" on Resume. UI thread only.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "client/shell/clientcontext.h"
#include "client/skin/xpbutton.h"
#include "platform/ui/controls.h"
#include "platform/ui/gdi.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/staticex.h"

inline constexpr UINT IDC_STEP_LIST = 1005;
inline constexpr UINT IDC_STEP_LAST = 1006;
inline constexpr UINT IDC_STEP_NEXT = 1007;
inline constexpr UINT IDC_STEP_SAVE = 1008;
inline constexpr UINT IDC_STEP_CANCEL = 1009;
inline constexpr UINT IDC_STEP_TITLE = 1011;
inline constexpr UINT IDC_STEP_AREA = 1012;
inline constexpr UINT IDC_STEP_RESUME = 1580;

class CSelectListBox : public CListBox {
public:
    QEL_DECLARE_RUNTIME_CLASS(CSelectListBox)
    static constexpr int kItemHeight = 30;
    // Every title starts this far from its item's left edge, the room of an item's image.
    static constexpr int kTextLeft = 30;
    static constexpr COLORREF kBackColor = RGB(129, 188, 235);
    // The titles' colour: the skin's font colour where it reads on kBackColor (a contrast of at
    // least 4.5), else that colour darkened until it does (a skin made for dark fields).
    static COLORREF TextColor(COLORREF fontColor);

    // Appends an item; the first one is selected at once.
    void AddItem(const std::string& text, int image);
    // Selects the item and tells the parent as a click would (LBN_SELCHANGE, posted).
    void SelectItem(int index);
    // The item under a client point, -1 for none.
    int ItemFromPoint(POINT point) const;
    // The width in pixels that shows every title whole in the bold font of the selected item.
    int WidthForTitles() const;

protected:
    void OnWidgetAttached() override;

private:
    struct Item {
        std::string text;
        int image = -1;
    };
    std::vector<Item> items_;
};

class CMyDlgFrame : public CDialog {
public:
    QEL_DECLARE_RUNTIME_CLASS(CMyDlgFrame)
    // translate: the page's texts when it opens.
    CMyDlgFrame(UINT templateId, Translator translate) : templateId_(templateId), translate_(std::move(translate)) {}
    UINT TemplateId() const { return templateId_; }

    BOOL OnInitDialog() override;
    // Writes the page's values.
    virtual void SaveSettings() = 0;
    // Puts the values of "Default_Config.ini" into the page.
    virtual void LoadDefaults() = 0;
    // The tip of a control ("" for none).
    std::string TipOf(UINT id) const;

protected:
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    void OnOK() override {}
    void OnCancel() override {}
    void AddTip(UINT id, const std::string& text);

private:
    UINT templateId_;
    Translator translate_;
    std::vector<std::pair<UINT, std::string>> tips_;
    CToolTipCtrl toolTip_;
    CBrush dialogBrush_, editBrush_;
};

class CStepDialog : public CPopDlgFrame {
public:
    QEL_DECLARE_RUNTIME_CLASS(CStepDialog)
    static constexpr UINT kTemplateId = 129;

    // context: the language of the dialog's texts and the program folder whose
    // "Default_Config.ini" Resume reads; it outlives the dialog.
    CStepDialog(const std::string& title, const ClientContext& context, CWnd* parent);
    static void RegisterTemplate();

    BOOL OnInitDialog() override;
    // Creates the page in the page area, hidden, and lists its title.
    void AddPage(const std::string& title, const std::string& caption, CMyDlgFrame* page, int image);

    int CurrentPage() const { return current_; }
    const std::vector<CMyDlgFrame*>& Pages() const { return pages_; }
    CSelectListBox& PageList() { return list_; }
    void ShowPage(int index);
    void OnSave();
    void OnResume();

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    // Widens the list to its titles' width, moving what lies right of it and the sheet's edge.
    void FitListToTitles();

    const ClientContext& context_;
    Translator translate_;
    CSelectListBox list_;
    CStatic title_;
    CWinXPButtonST buttons_[5];
    int current_ = -1;
    std::vector<CMyDlgFrame*> pages_;
};
