// CSchemeSheetPage: what a tab of a scheme's sheet is made of, for the project and the task pages
// of both schemes: a group with a tree of the scheme's names, a group with a list of the selected
// name's rows, and New, Modify and Delete under them. The page fills the tree (the first name
// selected and shown), passes the buttons, a double click (Modify) and a change of selection on to
// the page that derives from it, keeps Enter from closing anything and lets Esc close the sheet
// where the page asks for it. UI thread only.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "client/monitor/monitorpageservices.h"
#include "client/skin/xpbutton.h"
#include "platform/ui/cdialog.h"
#include "platform/ui/gdi.h"
#include "ui/toolkit/devicetree.h"
#include "ui/toolkit/listctrlex.h"

inline constexpr UINT IDC_PAGE_GROUP_LIST = 1099;
inline constexpr UINT IDC_PAGE_GROUP_ITEMS = 1100;
inline constexpr UINT IDC_PAGE_LIST = 1122;

class CSchemeSheetPage : public CDialog, public monitorpages::Texts {
public:
    ~CSchemeSheetPage() override;

    // How the sheet is closed (Esc); none: the window two levels up is hidden.
    void SetCloseSheet(std::function<void()> close) { closeSheet_ = std::move(close); }

    // Esc closes the sheet where the page asks for it; Enter is swallowed there.
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    // The controls of one kind of page: their ids, the caption of the tree's group and the width
    // of the tree (the list takes the rest of the page).
    struct Layout {
        UINT tree = 0;
        UINT newButton = 0;
        UINT modifyButton = 0;
        UINT deleteButton = 0;
        const char* treeCaption = "";
        int treeWidth = 0;
    };
    // What tells one page from another.
    struct Rules {
        // The list's heads and widths; a column without a head keeps its width (hidden at 0).
        std::vector<std::pair<const char*, int>> columns;
        // The heads are widened to stay readable in the header's font.
        bool fitColumnHeads = false;
        // Esc closes the sheet and Enter is swallowed.
        bool escClosesSheet = false;
    };

    // context: the services' (the page's language; null: texts as they are).
    CSchemeSheetPage(UINT templateId, const Layout& layout, Rules rules, const ClientContext* context);
    // The page's dialog template.
    static void RegisterPageTemplate(UINT templateId, const Layout& layout);

    // ---- The page's content and commands ----
    virtual std::vector<std::string> ItemNames() const = 0;
    // The list shows the rows of the named item (none or empty: the list is emptied).
    virtual void ShowItem(const std::string& name) = 0;
    virtual void NewItem() = 0;
    virtual void ModifyItem() = 0;
    virtual void DeleteItem() = 0;
    // The tree's selection changed.
    virtual void SelectionChanged() = 0;

    // The tree filled anew, its first name selected and shown.
    void ReloadItems();
    std::string SelectedName() const;
    // The sheet: the window two levels up (the page sits in the sheet's tab).
    CWnd* Sheet();

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

    CTreeCtrlEx tree_;
    CListCtrlEx list_;

private:
    Layout layout_;
    Rules rules_;
    CWinXPButtonST newButton_, modifyButton_, deleteButton_;
    std::function<void()> closeSheet_;
    CBrush background_, editBrush_;
};
