/*
 * Builds and runs the tree-and-list page that the project and task tabs share. The layout gives
 * the control ids and the tree's width, and the rules give the columns and the key handling, so
 * one template builder and one set of handlers serve both kinds of page. Input from the buttons
 * and the tree ends in virtual methods of the derived page, which supplies the names and fills the
 * list. ReloadItems brings the tree back in step with those names.
 */
#include "client/monitor/schemesheetpage.h"

#include "ui/toolkit/columnfit.h"
#include "ui/toolkit/popdlgframe.h"

// The layout and rules are kept because the handlers need them long after construction. The column
// heads stay plain pointers that are read in OnInitDialog, so their texts must live at least until
// then, as string literals do.
CSchemeSheetPage::CSchemeSheetPage(UINT templateId, const Layout& layout, Rules rules, const ClientContext* context)
    : CDialog(templateId, nullptr), monitorpages::Texts(context), layout_(layout), rules_(std::move(rules))
{
    RegisterPageTemplate(templateId, layout);
}

CSchemeSheetPage::~CSchemeSheetPage() = default;

void CSchemeSheetPage::RegisterPageTemplate(UINT templateId, const Layout& layout)
{
    if (FindDialogTemplate(templateId) != nullptr)
        return;
    DialogTemplate t;
    t.id = templateId;
    t.cx = 420;
    t.cy = 250;
    t.style = WS_CHILD | DS_SETFONT;
    const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    const DWORD group = WS_CHILD | WS_VISIBLE | BS_GROUPBOX;
    // Both right edges are independent of the tree's width: the list's group ends at 416 and the
    // list at 410. With a tree of 138 the group starts at 158 and is 258 wide; with 98 it starts
    // at 118 and is 298 wide.
    const int tree = layout.treeWidth;
    t.items = {
        {"Button", layout.treeCaption, IDC_PAGE_GROUP_LIST, 4, 4, tree + 12, 220, group},
        {"SysTreeView32", "", layout.tree, 10, 16, tree, 202, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP},
        {"Button", "Include subItem", IDC_PAGE_GROUP_ITEMS, tree + 20, 4, 396 - tree, 220, group},
        {"SysListView32", "", IDC_PAGE_LIST, tree + 26, 16, 384 - tree, 202,
         WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS},
        {"Button", "New", layout.newButton, 236, 230, 50, 14, button},
        {"Button", "Modify", layout.modifyButton, 292, 230, 50, 14, button},
        {"Button", "Delete", layout.deleteButton, 348, 230, 50, 14, button},
    };
    RegisterDialogTemplate(t);
}

void CSchemeSheetPage::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, layout_.tree, tree_);
    DDX_Control(dx, IDC_PAGE_LIST, list_);
    DDX_Control(dx, layout_.newButton, newButton_);
    DDX_Control(dx, layout_.modifyButton, modifyButton_);
    DDX_Control(dx, layout_.deleteButton, deleteButton_);
}

BOOL CSchemeSheetPage::OnInitDialog()
{
    CDialog::OnInitDialog();
    TranslateDialog(this);
    monitorpages::FitToTabArea(*this);
    list_.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    int column = 0;
    for (const auto& [text, width] : rules_.columns) {
        // An empty head skips both the translation and the fitting, so a column given width 0
        // stays hidden.
        const std::string head = text[0] != '\0' ? Translate()(text) : std::string();
        // Each head kept readable in the header's font widens a column that would cut it.
        const bool fit = rules_.fitColumnHeads && !head.empty();
        list_.InsertColumn(column++, head, LVCFMT_CENTER,
                           fit ? qel::toolkit::ColumnWidthForHead(list_, head, width) : width);
    }
    // Nor is a head cut at the list's edge: the columns with room to spare give it up.
    if (rules_.fitColumnHeads)
        qel::toolkit::FitColumnsToList(list_);
    for (CWinXPButtonST* b : {&newButton_, &modifyButton_, &deleteButton_})
        b->SetSkinColors();
    return TRUE;
}

HBRUSH CSchemeSheetPage::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    // The brushes are members because Windows goes on painting with the returned handle after this
    // call; a local brush would be gone by then.
    return FrameCtlColor(dc, wnd, ctlColor, &background_, &editBrush_);
}

CWnd* CSchemeSheetPage::Sheet()
{
    // The parent is the tab control and its parent the sheet; null when either is missing.
    CWnd* tabs = GetParent();
    return tabs != nullptr ? tabs->GetParent() : nullptr;
}

std::string CSchemeSheetPage::SelectedName() const
{
    // No selection gives an empty name, so a caller that must tell the two apart looks at the
    // selected item itself.
    HTREEITEM item = tree_.GetSelectedItem();
    return item != nullptr ? tree_.GetItemText(item) : std::string();
}

void CSchemeSheetPage::ReloadItems()
{
    tree_.DeleteAllItems();
    const std::vector<std::string> names = ItemNames();
    // With no names the empty string goes to ShowItem, which empties the list, so rows of a
    // removed item do not linger.
    ShowItem(names.empty() ? std::string() : names.front());
    for (const std::string& name : names)
        tree_.InsertItem(name);
    if (HTREEITEM first = tree_.GetRootItem())
        tree_.SelectItem(first);
}

BOOL CSchemeSheetPage::PreTranslateMessage(MSG* msg)
{
    // The keys are caught before the dialog handling turns them into IDCANCEL and IDOK. OnCommand
    // swallows both without closing anything, so Esc would have no effect on the sheet if left to
    // it.
    if (rules_.escClosesSheet && msg != nullptr && msg->message == WM_KEYDOWN) {
        if (msg->wParam == VK_ESCAPE) {
            if (closeSheet_) {
                closeSheet_();
            } else if (CWnd* sheet = Sheet()) {
                // Hidden rather than destroyed, so the sheet and its pages can be shown again.
                sheet->ShowWindow(SW_HIDE);
            }
            return TRUE;
        }
        if (msg->wParam == VK_RETURN)
            return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

BOOL CSchemeSheetPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        const UINT id = LOWORD(wParam);
        if (id == layout_.newButton) {
            NewItem();
            return TRUE;
        }
        if (id == layout_.modifyButton) {
            ModifyItem();
            return TRUE;
        }
        if (id == layout_.deleteButton) {
            DeleteItem();
            return TRUE;
        }
        if (id == IDOK || id == IDCANCEL)
            return TRUE;  // a page does not close
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CSchemeSheetPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header != nullptr && header->idFrom == layout_.tree) {
        if (header->code == TVN_SELCHANGED) {
            if (result != nullptr)
                *result = 0;
            SelectionChanged();
            return TRUE;
        }
        // A double click on the tree's empty area is reported as well, so ModifyItem must cope
        // with nothing being selected.
        if (header->code == NM_DBLCLK) {
            ModifyItem();
            return TRUE;
        }
    }
    return CDialog::OnNotify(wParam, lParam, result);
}
