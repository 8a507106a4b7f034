#include "client/monitor/monitorprojpage.h"

#include <utility>
#include <vector>

#include "client/monitor/monitorprojsinglesetdlg.h"
#include "client/shell/clientconfig.h"
#include "client/shell/initlanguage.h"
#include "model/documents/xmlmonitorschemeparser.h"
#include "ui/toolkit/columnfit.h"
#include "ui/toolkit/popdlgframe.h"

using monitorpages::Box;
using monitorpages::Tr;

CMonitorProjPage::CMonitorProjPage(const MonitorPageServices& services)
    : CDialog(IDD_MONITOR_PROJ_PAGE, nullptr), services_(services)
{
    RegisterTemplate();
}

CMonitorProjPage::~CMonitorProjPage()
{
    if (m_hWnd != 0)
        DestroyWindow();
}

void CMonitorProjPage::RegisterTemplate()
{
    if (FindDialogTemplate(IDD_MONITOR_PROJ_PAGE) != nullptr)
        return;
    DialogTemplate t;
    t.id = IDD_MONITOR_PROJ_PAGE;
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

void CMonitorProjPage::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_PROJ_PAGE_TREE, projectTree_);
    DDX_Control(dx, IDC_PROJ_PAGE_ENTRIES, entryList_);
    DDX_Control(dx, IDC_PROJ_PAGE_NEW, newButton_);
    DDX_Control(dx, IDC_PROJ_PAGE_DELETE, deleteButton_);
    DDX_Control(dx, IDC_PROJ_PAGE_MODIFY, modifyButton_);
}

BOOL CMonitorProjPage::OnInitDialog()
{
    CDialog::OnInitDialog();
    CInitLanguage::GetInstance()->TranslateDialog(this);
    monitorpages::FitToTabArea(*this);
    entryList_.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    // Each head is kept readable in the header's font, widening a column that would cut it.
    int column = 0;
    for (const auto& [head, width] :
         std::vector<std::pair<const char*, int>>{{"SerialNum", 80}, {"MissionName", 100}, {"StartTime", 100}})
        entryList_.InsertColumn(column++, Tr(head), LVCFMT_CENTER,
                                qel::toolkit::ColumnWidthForHead(entryList_, Tr(head), width));
    for (CWinXPButtonST* b : {&newButton_, &deleteButton_, &modifyButton_})
        b->SetSkinColors();
    return TRUE;
}

HBRUSH CMonitorProjPage::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    return FrameCtlColor(dc, wnd, ctlColor, &background_, &editBrush_);
}

std::string CMonitorProjPage::SelectedName() const
{
    HTREEITEM item = projectTree_.GetSelectedItem();
    return item != nullptr ? projectTree_.GetItemText(item) : std::string();
}

void CMonitorProjPage::ShowProjectTasks(const std::string& projectName)
{
    entryList_.DeleteAllItems();
    std::vector<std::pair<std::string, std::string>> rows;
    monitorpages::WithScheme(services_, [&](XMLMonitorSchemeParser& scheme) {
        MonitorProject* project = projectName.empty() ? nullptr : scheme.FindProject(projectName.c_str());
        if (project == nullptr)
            return;
        for (MonitorProjectTask* entry = project->GetFirstTask(); entry != nullptr; entry = project->GetNextTask()) {
            MonitorTask* task = scheme.FindTaskById(entry->taskId);
            rows.emplace_back(task != nullptr ? std::string(task->name) : std::string(),
                              monitorpages::StartText(entry->beginTime));
        }
    });
    for (size_t i = 0; i < rows.size(); ++i) {
        const int row = entryList_.InsertItem(static_cast<int>(i), std::to_string(i + 1));
        entryList_.SetItemText(row, 1, rows[i].first);
        entryList_.SetItemText(row, 2, rows[i].second);
    }
}

void CMonitorProjPage::ReloadProjects()
{
    projectTree_.DeleteAllItems();
    std::vector<std::string> names;
    monitorpages::WithScheme(services_, [&](XMLMonitorSchemeParser& scheme) {
        for (MonitorProject* project = scheme.GetFirstProject(); project != nullptr; project = scheme.GetNextProject())
            names.emplace_back(project->name);
    });
    ShowProjectTasks(names.empty() ? std::string() : names.front());
    for (const std::string& name : names)
        projectTree_.InsertItem(name);
    if (HTREEITEM first = projectTree_.GetRootItem())
        projectTree_.SelectItem(first);
}

int CMonitorProjPage::RunEditor(CMonitorProjSingleSetDlg& editor)
{
    return runEditor_ ? runEditor_(editor) : static_cast<int>(editor.DoModal());
}

void CMonitorProjPage::OnNewProject()
{
    bool hasTask = false;
    monitorpages::WithScheme(services_,
                             [&](XMLMonitorSchemeParser& scheme) { hasTask = scheme.GetFirstTask() != nullptr; });
    if (!hasTask) {
        Box(this, "Please add some tasks firstly!");
        return;
    }
    CMonitorProjSingleSetDlg editor(services_, this);
    editor.SetProject(CMonitorProjSingleSetDlg::kModeAdd, {});
    if (RunEditor(editor) != IDOK)
        return;
    HTREEITEM item = projectTree_.InsertItem(editor.Name());
    projectTree_.SelectItem(item);
    ShowProjectTasks(editor.Name());
    if (services_.uploadScheme)
        services_.uploadScheme();
}

void CMonitorProjPage::OnModifyProject()
{
    if (projectTree_.GetRootItem() == nullptr || projectTree_.GetSelectedItem() == nullptr)
        return;
    const std::string name = SelectedName();
    if (CClientConfig::GetInstance()->IsProjectRunning(name)) {
        Box(this, "Project is now running.Can't be changed!");
        return;
    }
    CMonitorProjSingleSetDlg editor(services_, this);
    editor.SetProject(CMonitorProjSingleSetDlg::kModeModify, name);
    if (RunEditor(editor) != IDOK)
        return;
    ShowProjectTasks(name);
    if (services_.uploadScheme)
        services_.uploadScheme();
}

void CMonitorProjPage::OnDeleteProject()
{
    if (projectTree_.GetRootItem() == nullptr)
        return;
    HTREEITEM selected = projectTree_.GetSelectedItem();
    if (selected == nullptr) {
        Box(this, "You must selcet a project item first!");
        return;
    }
    const std::string name = SelectedName();
    if (CClientConfig::GetInstance()->IsProjectRunning(name)) {
        Box(this, "Project is now running.Can't be deleted!");
        return;
    }
    if (Box(this, "Are you sure to delete this project?", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    int result = -1;
    monitorpages::WithScheme(services_,
                             [&](XMLMonitorSchemeParser& scheme) { result = scheme.DeleteProject(name.c_str()); });
    if (result < 0) {
        Box(this, "Failed to delete project!");
        return;
    }
    monitorpages::RemoveTreeRow(projectTree_, selected, entryList_,
                                [this](const std::string& next) { ShowProjectTasks(next); });
    if (services_.uploadScheme)
        services_.uploadScheme();
}

void CMonitorProjPage::OnTreeSelChanged()
{
    if (projectTree_.GetSelectedItem() == nullptr)
        return;
    const std::string name = SelectedName();
    bool found = false;
    monitorpages::WithScheme(
        services_, [&](XMLMonitorSchemeParser& scheme) { found = scheme.FindProject(name.c_str()) != nullptr; });
    if (!found) {
        Box(this, "Can't find the project!");
        return;
    }
    ShowProjectTasks(name);
}

BOOL CMonitorProjPage::PreTranslateMessage(MSG* msg)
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

BOOL CMonitorProjPage::OnCommand(WPARAM wParam, LPARAM lParam)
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

BOOL CMonitorProjPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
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
