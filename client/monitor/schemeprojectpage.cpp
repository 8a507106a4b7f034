#include "client/monitor/schemeprojectpage.h"

#include <utility>

#include "client/monitor/monitorpageservices.h"
#include "client/shell/initlanguage.h"
#include "ui/toolkit/columnfit.h"
#include "ui/toolkit/popdlgframe.h"

using monitorpages::Box;
using monitorpages::Tr;

CSchemeProjectPage::CSchemeProjectPage(UINT templateId, const Rules& rules)
    : CDialog(templateId, nullptr), rules_(rules)
{
    RegisterPageTemplate(templateId);
}

CSchemeProjectPage::~CSchemeProjectPage() = default;

void CSchemeProjectPage::RegisterPageTemplate(UINT templateId)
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
        {"Button", "ProjectList", 1099, 4, 4, 150, 220, group},
        {"SysTreeView32", "", IDC_PROJ_PAGE_TREE, 10, 16, 138, 202, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP},
        {"Button", "Include subItem", 1100, 158, 4, 258, 220, group},
        {"SysListView32", "", IDC_PROJ_PAGE_ENTRIES, 164, 16, 246, 202,
         WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS},
        {"Button", "New", IDC_PROJ_PAGE_NEW, 236, 230, 50, 14, button},
        {"Button", "Modify", IDC_PROJ_PAGE_MODIFY, 292, 230, 50, 14, button},
        {"Button", "Delete", IDC_PROJ_PAGE_DELETE, 348, 230, 50, 14, button},
    };
    RegisterDialogTemplate(t);
}

void CSchemeProjectPage::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_PROJ_PAGE_TREE, projectTree_);
    DDX_Control(dx, IDC_PROJ_PAGE_ENTRIES, entryList_);
    DDX_Control(dx, IDC_PROJ_PAGE_NEW, newButton_);
    DDX_Control(dx, IDC_PROJ_PAGE_DELETE, deleteButton_);
    DDX_Control(dx, IDC_PROJ_PAGE_MODIFY, modifyButton_);
}

BOOL CSchemeProjectPage::OnInitDialog()
{
    CDialog::OnInitDialog();
    CInitLanguage::GetInstance()->TranslateDialog(this);
    monitorpages::FitToTabArea(*this);
    entryList_.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    const std::pair<const char*, int> heads[] = {{"SerialNum", 80}, {"MissionName", 100}, {"StartTime", 100}};
    int column = 0;
    for (const auto& [head, width] : heads) {
        // Each head kept readable in the header's font widens a column that would cut it.
        const int fitted =
            rules_.fitColumnHeads ? qel::toolkit::ColumnWidthForHead(entryList_, Tr(head), width) : width;
        entryList_.InsertColumn(column++, Tr(head), LVCFMT_CENTER, fitted);
    }
    for (CWinXPButtonST* b : {&newButton_, &deleteButton_, &modifyButton_})
        b->SetSkinColors();
    return TRUE;
}

HBRUSH CSchemeProjectPage::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    return FrameCtlColor(dc, wnd, ctlColor, &background_, &editBrush_);
}

std::string CSchemeProjectPage::SelectedName() const
{
    HTREEITEM item = projectTree_.GetSelectedItem();
    return item != nullptr ? projectTree_.GetItemText(item) : std::string();
}

void CSchemeProjectPage::ShowProjectTasks(const std::string& projectName)
{
    entryList_.DeleteAllItems();
    std::vector<Entry> entries;
    if (projectName.empty() || !ProjectEntries(projectName, &entries))
        return;
    for (size_t i = 0; i < entries.size(); ++i) {
        const int row = entryList_.InsertItem(static_cast<int>(i), std::to_string(i + 1));
        entryList_.SetItemText(row, 1, entries[i].task);
        entryList_.SetItemText(row, 2, entries[i].start);
    }
}

void CSchemeProjectPage::ReloadProjects()
{
    projectTree_.DeleteAllItems();
    const std::vector<std::string> names = ProjectNames();
    ShowProjectTasks(names.empty() ? std::string() : names.front());
    for (const std::string& name : names)
        projectTree_.InsertItem(name);
    if (HTREEITEM first = projectTree_.GetRootItem())
        projectTree_.SelectItem(first);
}

void CSchemeProjectPage::OnNewProject()
{
    if (!HasTasks()) {
        Box(this, "Please add some tasks firstly!");
        return;
    }
    std::string name;
    if (EditProject({}, &name) != IDOK)
        return;
    HTREEITEM item = projectTree_.InsertItem(name);
    projectTree_.SelectItem(item);
    ShowProjectTasks(name);
    if (rules_.uploadAfterEdit)
        UploadScheme();
}

void CSchemeProjectPage::OnModifyProject()
{
    if (projectTree_.GetRootItem() == nullptr || projectTree_.GetSelectedItem() == nullptr)
        return;
    const std::string name = SelectedName();
    if (rules_.keepRunningProject && ProjectRunning(name)) {
        Box(this, "Project is now running.Can't be changed!");
        return;
    }
    if (!rules_.keepRunningProject && !ProjectExists(name))
        return;
    std::string kept;
    if (EditProject(name, &kept) != IDOK)
        return;
    ShowProjectTasks(name);
    if (rules_.uploadAfterEdit)
        UploadScheme();
}

void CSchemeProjectPage::OnDeleteProject()
{
    if (projectTree_.GetRootItem() == nullptr)
        return;
    HTREEITEM selected = projectTree_.GetSelectedItem();
    if (selected == nullptr) {
        Box(this, "You must selcet a project item first!");
        return;
    }
    auto confirmed = [this] {
        return Box(this, "Are you sure to delete this project?", MB_YESNO | MB_ICONQUESTION) == IDYES;
    };
    if (rules_.askBeforeRunningCheck && !confirmed())
        return;
    const std::string name = SelectedName();
    if (ProjectRunning(name)) {
        Box(this, "Project is now running.Can't be deleted!");
        return;
    }
    if (!rules_.askBeforeRunningCheck && !confirmed())
        return;
    if (!DeleteProject(name)) {
        Box(this, "Failed to delete project!");
        return;
    }
    monitorpages::RemoveTreeRow(projectTree_, selected, entryList_,
                                [this](const std::string& next) { ShowProjectTasks(next); });
    UploadScheme();
}

void CSchemeProjectPage::OnTreeSelChanged()
{
    if (projectTree_.GetSelectedItem() == nullptr)
        return;
    const std::string name = SelectedName();
    if (!ProjectExists(name)) {
        Box(this, "Can't find the project!");
        return;
    }
    ShowProjectTasks(name);
}

BOOL CSchemeProjectPage::PreTranslateMessage(MSG* msg)
{
    if (msg != nullptr && msg->message == WM_KEYDOWN) {
        if (msg->wParam == VK_ESCAPE) {
            if (closeSheet_) {
                closeSheet_();
            } else if (CWnd* tabs = GetParent(); tabs != nullptr && tabs->GetParent() != nullptr) {
                tabs->GetParent()->ShowWindow(SW_HIDE);
            }
            return TRUE;
        }
        if (msg->wParam == VK_RETURN)
            return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

BOOL CSchemeProjectPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
            case IDC_PROJ_PAGE_NEW:
                OnNewProject();
                return TRUE;
            case IDC_PROJ_PAGE_MODIFY:
                OnModifyProject();
                return TRUE;
            case IDC_PROJ_PAGE_DELETE:
                OnDeleteProject();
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

BOOL CSchemeProjectPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header != nullptr && header->idFrom == IDC_PROJ_PAGE_TREE) {
        if (header->code == TVN_SELCHANGED) {
            if (result != nullptr)
                *result = 0;
            OnTreeSelChanged();
            return TRUE;
        }
        if (header->code == NM_DBLCLK) {
            OnModifyProject();
            return TRUE;
        }
    }
    return CDialog::OnNotify(wParam, lParam, result);
}
