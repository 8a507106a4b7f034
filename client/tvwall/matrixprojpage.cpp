#include "client/tvwall/matrixprojpage.h"

#include <vector>

#include "client/monitor/monitorpageservices.h"
#include "client/shell/initlanguage.h"
#include "client/tvwall/matrixprojsinglesetdlg.h"
#include "model/documents/xmltvwallschemeparser.h"
#include "ui/toolkit/popdlgframe.h"

using monitorpages::Box;
using monitorpages::Tr;

CMatrixProjPage::CMatrixProjPage(const TvWallPageServices& services)
    : CDialog(IDD_MATRIX_PROJ_PAGE, nullptr), services_(services)
{
    RegisterTemplate();
}

CMatrixProjPage::~CMatrixProjPage()
{
    if (m_hWnd != 0)
        DestroyWindow();
}

void CMatrixProjPage::RegisterTemplate()
{
    if (FindDialogTemplate(IDD_MATRIX_PROJ_PAGE) != nullptr)
        return;
    DialogTemplate t;
    t.id = IDD_MATRIX_PROJ_PAGE;
    t.cx = 420;
    t.cy = 250;
    t.style = WS_CHILD | DS_SETFONT;
    const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    const DWORD group = WS_CHILD | WS_VISIBLE | BS_GROUPBOX;
    t.items = {
        {"Button", "ProjectList", 1099, 4, 4, 150, 220, group},
        {"SysTreeView32", "", IDC_MATRIX_PAGE_TREE, 10, 16, 138, 202, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP},
        {"Button", "Include subItem", 1100, 158, 4, 258, 220, group},
        {"SysListView32", "", IDC_MATRIX_PAGE_ENTRIES, 164, 16, 246, 202,
         WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS},
        {"Button", "New", IDC_MATRIX_PAGE_NEW, 236, 230, 50, 14, button},
        {"Button", "Modify", IDC_MATRIX_PAGE_MODIFY, 292, 230, 50, 14, button},
        {"Button", "Delete", IDC_MATRIX_PAGE_DELETE, 348, 230, 50, 14, button},
    };
    RegisterDialogTemplate(t);
}

void CMatrixProjPage::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_MATRIX_PAGE_TREE, projectTree_);
    DDX_Control(dx, IDC_MATRIX_PAGE_ENTRIES, entryList_);
    DDX_Control(dx, IDC_MATRIX_PAGE_NEW, newButton_);
    DDX_Control(dx, IDC_MATRIX_PAGE_MODIFY, modifyButton_);
    DDX_Control(dx, IDC_MATRIX_PAGE_DELETE, deleteButton_);
}

BOOL CMatrixProjPage::OnInitDialog()
{
    CDialog::OnInitDialog();
    CInitLanguage::GetInstance()->TranslateDialog(this);
    monitorpages::FitToTabArea(*this);
    entryList_.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    entryList_.InsertColumn(0, Tr("SerialNum"), LVCFMT_CENTER, 80);
    entryList_.InsertColumn(1, Tr("MissionName"), LVCFMT_CENTER, 100);
    entryList_.InsertColumn(2, Tr("StartTime"), LVCFMT_CENTER, 100);
    for (CWinXPButtonST* b : {&newButton_, &deleteButton_, &modifyButton_})
        b->SetSkinColors();
    return TRUE;
}

HBRUSH CMatrixProjPage::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    return FrameCtlColor(dc, wnd, ctlColor, &background_, &editBrush_);
}

XMLTVWallSchemeParser* CMatrixProjPage::Scheme() const
{
    return services_.scheme ? services_.scheme() : nullptr;
}

std::string CMatrixProjPage::SelectedName() const
{
    HTREEITEM item = projectTree_.GetSelectedItem();
    return item != nullptr ? projectTree_.GetItemText(item) : std::string();
}

void CMatrixProjPage::ShowProjectTasks(const std::string& projectName)
{
    entryList_.DeleteAllItems();
    XMLTVWallSchemeParser* scheme = Scheme();
    MonitorProject* project =
        scheme != nullptr && !projectName.empty() ? scheme->FindProject(projectName.c_str()) : nullptr;
    if (project == nullptr)
        return;
    int row = 0;
    for (MonitorProjectTask* entry = project->GetFirstTask(); entry != nullptr; entry = project->GetNextTask()) {
        TVWallTask* task = scheme->FindTaskById(entry->taskId);
        const int item = entryList_.InsertItem(row, std::to_string(row + 1));
        entryList_.SetItemText(item, 1, task != nullptr ? std::string(task->name) : std::string());
        entryList_.SetItemText(item, 2, tvwallpages::TimeText(entry->beginTime));
        ++row;
    }
}

void CMatrixProjPage::ReloadProjects()
{
    projectTree_.DeleteAllItems();
    std::vector<std::string> names;
    if (XMLTVWallSchemeParser* scheme = Scheme())
        for (MonitorProject* project = scheme->GetFirstProject(); project != nullptr;
             project = scheme->GetNextProject())
            names.emplace_back(project->name);
    ShowProjectTasks(names.empty() ? std::string() : names.front());
    for (const std::string& name : names)
        projectTree_.InsertItem(name);
    if (HTREEITEM first = projectTree_.GetRootItem())
        projectTree_.SelectItem(first);
}

int CMatrixProjPage::RunEditor(CMatrixProjSingleSetDlg& editor)
{
    return runEditor_ ? runEditor_(editor) : static_cast<int>(editor.DoModal());
}

void CMatrixProjPage::OnNewProject()
{
    XMLTVWallSchemeParser* scheme = Scheme();
    if (scheme == nullptr || scheme->GetFirstTask() == nullptr) {
        Box(this, "Please add some tasks firstly!");
        return;
    }
    CMatrixProjSingleSetDlg editor(services_, this);
    editor.SetProject(CMatrixProjSingleSetDlg::kModeAdd, {});
    if (RunEditor(editor) != IDOK)
        return;
    HTREEITEM item = projectTree_.InsertItem(editor.Name());
    projectTree_.SelectItem(item);
    ShowProjectTasks(editor.Name());
}

void CMatrixProjPage::OnModifyProject()
{
    if (projectTree_.GetRootItem() == nullptr || projectTree_.GetSelectedItem() == nullptr)
        return;
    const std::string name = SelectedName();
    XMLTVWallSchemeParser* scheme = Scheme();
    if (scheme == nullptr || scheme->FindProject(name.c_str()) == nullptr)
        return;
    CMatrixProjSingleSetDlg editor(services_, this);
    editor.SetProject(CMatrixProjSingleSetDlg::kModeModify, name);
    if (RunEditor(editor) != IDOK)
        return;
    ShowProjectTasks(name);
}

void CMatrixProjPage::OnDeleteProject()
{
    if (projectTree_.GetRootItem() == nullptr)
        return;
    HTREEITEM selected = projectTree_.GetSelectedItem();
    if (selected == nullptr) {
        Box(this, "You must selcet a project item first!");
        return;
    }
    if (Box(this, "Are you sure to delete this project?", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const std::string name = SelectedName();
    if (services_.monitorProjectRunning && services_.monitorProjectRunning(name)) {
        Box(this, "Project is now running.Can't be deleted!");
        return;
    }
    XMLTVWallSchemeParser* scheme = Scheme();
    if (scheme == nullptr || scheme->DeleteProject(name.c_str()) < 0) {
        Box(this, "Failed to delete project!");
        return;
    }
    monitorpages::RemoveTreeRow(projectTree_, selected, entryList_,
                                [this](const std::string& next) { ShowProjectTasks(next); });
    if (services_.uploadScheme)
        services_.uploadScheme();
}

void CMatrixProjPage::OnTreeSelChanged()
{
    if (projectTree_.GetSelectedItem() == nullptr)
        return;
    const std::string name = SelectedName();
    XMLTVWallSchemeParser* scheme = Scheme();
    if (scheme == nullptr || scheme->FindProject(name.c_str()) == nullptr) {
        Box(this, "Can't find the project!");
        return;
    }
    ShowProjectTasks(name);
}

BOOL CMatrixProjPage::PreTranslateMessage(MSG* msg)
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

BOOL CMatrixProjPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
            case IDC_MATRIX_PAGE_NEW:
                OnNewProject();
                return TRUE;
            case IDC_MATRIX_PAGE_MODIFY:
                OnModifyProject();
                return TRUE;
            case IDC_MATRIX_PAGE_DELETE:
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

BOOL CMatrixProjPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header != nullptr && header->idFrom == IDC_MATRIX_PAGE_TREE) {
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
