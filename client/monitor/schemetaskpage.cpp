#include "client/monitor/schemetaskpage.h"

#include "client/monitor/monitorpageservices.h"
#include "client/shell/initlanguage.h"
#include "ui/toolkit/columnfit.h"
#include "ui/toolkit/popdlgframe.h"

using monitorpages::Box;
using monitorpages::Tr;

CSchemeTaskPage::CSchemeTaskPage(UINT templateId, Rules rules) : CDialog(templateId, nullptr), rules_(std::move(rules))
{
    RegisterPageTemplate(templateId);
}

CSchemeTaskPage::~CSchemeTaskPage() = default;

void CSchemeTaskPage::RegisterPageTemplate(UINT templateId)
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
    t.items = {
        {"Button", "Mission", IDC_PAGE_GROUP_LIST, 4, 4, 110, 220, group},
        {"SysTreeView32", "", IDC_TASK_PAGE_TREE, 10, 16, 98, 202, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP},
        {"Button", "Include subItem", IDC_PAGE_GROUP_ITEMS, 118, 4, 298, 220, group},
        {"SysListView32", "", IDC_TASK_PAGE_ITEMS, 124, 16, 286, 202,
         WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS},
        {"Button", "New", IDC_TASK_PAGE_NEW, 236, 230, 50, 14, button},
        {"Button", "Modify", IDC_TASK_PAGE_MODIFY, 292, 230, 50, 14, button},
        {"Button", "Delete", IDC_TASK_PAGE_DELETE, 348, 230, 50, 14, button},
    };
    RegisterDialogTemplate(t);
}

void CSchemeTaskPage::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_TASK_PAGE_TREE, taskTree_);
    DDX_Control(dx, IDC_TASK_PAGE_ITEMS, itemList_);
    DDX_Control(dx, IDC_TASK_PAGE_NEW, newButton_);
    DDX_Control(dx, IDC_TASK_PAGE_MODIFY, modifyButton_);
    DDX_Control(dx, IDC_TASK_PAGE_DELETE, deleteButton_);
}

BOOL CSchemeTaskPage::OnInitDialog()
{
    CDialog::OnInitDialog();
    CInitLanguage::GetInstance()->TranslateDialog(this);
    monitorpages::FitToTabArea(*this);
    itemList_.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    int column = 0;
    for (const auto& [text, width] : rules_.columns) {
        const std::string head = text[0] != '\0' ? Tr(text) : std::string();
        itemList_.InsertColumn(column++, head, LVCFMT_CENTER,
                               head.empty() ? width : qel::toolkit::ColumnWidthForHead(itemList_, head, width));
    }
    for (CWinXPButtonST* b : {&newButton_, &modifyButton_, &deleteButton_})
        b->SetSkinColors();
    CreateEditor();
    return TRUE;
}

HBRUSH CSchemeTaskPage::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    return FrameCtlColor(dc, wnd, ctlColor, &background_, &editBrush_);
}

CWnd* CSchemeTaskPage::Sheet()
{
    CWnd* tabs = GetParent();
    return tabs != nullptr ? tabs->GetParent() : nullptr;
}

std::string CSchemeTaskPage::SelectedName() const
{
    HTREEITEM item = taskTree_.GetSelectedItem();
    return item != nullptr ? taskTree_.GetItemText(item) : std::string();
}

void CSchemeTaskPage::ReloadTasks()
{
    taskTree_.DeleteAllItems();
    const std::vector<std::string> names = TaskNames();
    ShowTask(names.empty() ? std::string() : names.front());
    for (const std::string& name : names)
        taskTree_.InsertItem(name);
    if (HTREEITEM first = taskTree_.GetRootItem())
        taskTree_.SelectItem(first);
}

bool CSchemeTaskPage::DeleteSelected()
{
    HTREEITEM selected = taskTree_.GetSelectedItem();
    if (selected == nullptr || !DeleteTask(SelectedName())) {
        Box(this, "Failed to delete!");
        return false;
    }
    monitorpages::RemoveTreeRow(taskTree_, selected, itemList_, [this](const std::string& next) { ShowTask(next); });
    UploadScheme();
    return true;
}

void CSchemeTaskPage::OnDeleteTask()
{
    if (rules_.quietDeleteWhenEmpty && taskTree_.GetRootItem() == nullptr)
        return;
    if (taskTree_.GetSelectedItem() == nullptr) {
        Box(this, "You must selcet a task item first!");
        return;
    }
    if (!MayDelete(SelectedName()))
        return;
    if (Box(this, "Are you sure to delete this mission?", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    DeleteSelected();
}

BOOL CSchemeTaskPage::PreTranslateMessage(MSG* msg)
{
    if (rules_.escHidesSheet && msg != nullptr && msg->message == WM_KEYDOWN) {
        if (msg->wParam == VK_ESCAPE) {
            if (CWnd* sheet = Sheet())
                sheet->ShowWindow(SW_HIDE);
            return TRUE;
        }
        if (msg->wParam == VK_RETURN)
            return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

BOOL CSchemeTaskPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
            case IDC_TASK_PAGE_NEW:
                OnNewTask();
                return TRUE;
            case IDC_TASK_PAGE_MODIFY:
                OnModifyTask();
                return TRUE;
            case IDC_TASK_PAGE_DELETE:
                OnDeleteTask();
                return TRUE;
            case IDOK:
            case IDCANCEL:
                return TRUE;  // a page does not close
            default:
                break;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CSchemeTaskPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header != nullptr && header->idFrom == IDC_TASK_PAGE_TREE) {
        if (header->code == TVN_SELCHANGED) {
            if (taskTree_.GetSelectedItem() != nullptr)
                ShowTask(SelectedName());
            if (result != nullptr)
                *result = 0;
            return TRUE;
        }
        if (header->code == NM_DBLCLK) {
            OnModifyTask();
            return TRUE;
        }
    }
    return CDialog::OnNotify(wParam, lParam, result);
}
