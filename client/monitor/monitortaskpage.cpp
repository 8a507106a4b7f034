#include "client/monitor/monitortaskpage.h"

#include <vector>

#include "client/shell/clientconfig.h"
#include "client/shell/initlanguage.h"
#include "model/documents/xmlmonitorschemeparser.h"
#include "ui/toolkit/columnfit.h"
#include "ui/toolkit/popdlgframe.h"

using monitorpages::Box;
using monitorpages::Tr;

namespace {

struct ItemRow {
    int window;
    std::string id;
    int32_t stay, preset, stream;
};

}  // namespace

CMonitorTaskPage::CMonitorTaskPage(const MonitorPageServices& services)
    : CDialog(IDD_MONITOR_TASK_PAGE, nullptr), services_(services)
{
    RegisterTemplate();
}

CMonitorTaskPage::~CMonitorTaskPage()
{
    editor_.reset();
    if (m_hWnd != 0)
        DestroyWindow();
}

void CMonitorTaskPage::RegisterTemplate()
{
    if (FindDialogTemplate(IDD_MONITOR_TASK_PAGE) != nullptr)
        return;
    DialogTemplate t;
    t.id = IDD_MONITOR_TASK_PAGE;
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

void CMonitorTaskPage::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_TASK_PAGE_TREE, taskTree_);
    DDX_Control(dx, IDC_TASK_PAGE_ITEMS, itemList_);
    DDX_Control(dx, IDC_TASK_PAGE_NEW, newButton_);
    DDX_Control(dx, IDC_TASK_PAGE_MODIFY, modifyButton_);
    DDX_Control(dx, IDC_TASK_PAGE_DELETE, deleteButton_);
}

BOOL CMonitorTaskPage::OnInitDialog()
{
    CDialog::OnInitDialog();
    CInitLanguage::GetInstance()->TranslateDialog(this);
    monitorpages::FitToTabArea(*this);
    itemList_.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    const std::pair<const char*, int> columns[] = {{"SerialNum", 40}, {"Window", 60},      {"CameraName", 115},
                                                   {"CameraID", 90},  {"StayTime(s)", 80}, {"Preset", 60},
                                                   {"StreamType", 80}};
    for (int i = 0; i < 7; ++i)
        itemList_.InsertColumn(i, Tr(columns[i].first), LVCFMT_CENTER,
                               qel::toolkit::ColumnWidthForHead(itemList_, Tr(columns[i].first), columns[i].second));
    for (CWinXPButtonST* b : {&newButton_, &modifyButton_, &deleteButton_})
        b->SetSkinColors();
    editor_ = std::make_unique<CMonitorTaskSetDlg>(this, services_, this);
    if (!editor_->Create(IDD_MONITOR_TASK_SET, this))
        editor_.reset();
    else
        editor_->ShowWindow(SW_HIDE);
    return TRUE;
}

HBRUSH CMonitorTaskPage::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    return FrameCtlColor(dc, wnd, ctlColor, &background_, &editBrush_);
}

CWnd* CMonitorTaskPage::Sheet()
{
    CWnd* tabs = GetParent();
    return tabs != nullptr ? tabs->GetParent() : nullptr;
}

std::string CMonitorTaskPage::SelectedName() const
{
    HTREEITEM item = taskTree_.GetSelectedItem();
    return item != nullptr ? taskTree_.GetItemText(item) : std::string();
}

void CMonitorTaskPage::ShowTaskItems(const std::string& name)
{
    itemList_.DeleteAllItems();
    // The items are copied under the scheme's lock; names are looked up after it.
    std::vector<ItemRow> rows;
    monitorpages::WithScheme(services_, [&](XMLMonitorSchemeParser& scheme) {
        MonitorTask* task = scheme.FindTask(name.c_str());
        if (task == nullptr)
            return;
        for (int w = 0; w < task->windowCount; ++w) {
            MonitorTaskWindow* window = task->GetWindow(w);
            if (window == nullptr)
                continue;
            for (MonitorTaskItem* item = window->GetFirstItem(); item != nullptr; item = window->GetNextItem())
                rows.push_back({w + 1, item->channelId, item->stayTime, item->preset, item->streamType});
        }
    });
    for (size_t i = 0; i < rows.size(); ++i) {
        const ItemRow& r = rows[i];
        const int row = itemList_.InsertItem(static_cast<int>(i), std::to_string(i + 1));
        itemList_.SetItemText(row, 1, std::to_string(r.window));
        itemList_.SetItemText(row, 2, monitorpages::CameraName(services_, r.id));
        itemList_.SetItemText(row, 3, r.id);
        itemList_.SetItemText(row, 4, std::to_string(r.stay));
        itemList_.SetItemText(row, 5, r.preset == -1 ? std::string() : std::to_string(r.preset));
        itemList_.SetItemText(row, 6, monitorpages::StreamText(r.stream));
    }
}

void CMonitorTaskPage::ReloadTasks()
{
    taskTree_.DeleteAllItems();
    std::vector<std::string> names;
    monitorpages::WithScheme(services_, [&](XMLMonitorSchemeParser& scheme) {
        for (MonitorTask* task = scheme.GetFirstTask(); task != nullptr; task = scheme.GetNextTask())
            names.emplace_back(task->name);
    });
    ShowTaskItems(names.empty() ? std::string() : names.front());
    for (const std::string& name : names)
        taskTree_.InsertItem(name);
    if (HTREEITEM first = taskTree_.GetRootItem())
        taskTree_.SelectItem(first);
}

void CMonitorTaskPage::ShowEditor()
{
    if (CWnd* sheet = Sheet())
        sheet->ShowWindow(SW_HIDE);
    editor_->CenterWindow();
    RECT rect{};
    editor_->GetWindowRect(&rect);
    if (services_.showDeviceTreeAt)
        services_.showDeviceTreeAt(POINT{rect.right, rect.top});
    editor_->ShowWindow(SW_SHOW);
    if (services_.clearDeviceTreeSearch)
        services_.clearDeviceTreeSearch();
}

void CMonitorTaskPage::OnNewTask()
{
    if (!editor_)
        return;
    editor_->OpenTask(1, nullptr);
    ShowEditor();
}

void CMonitorTaskPage::OnModifyTask()
{
    if (taskTree_.GetRootItem() == nullptr || !editor_)
        return;
    if (taskTree_.GetSelectedItem() == nullptr) {
        Box(this, "You must selcet a task item first!");
        return;
    }
    const std::string name = SelectedName();
    if (CClientConfig::GetInstance()->IsTaskScheduled(name)) {
        Box(this, "This task is now running!Can't be changed!");
        return;
    }
    std::unique_ptr<MonitorTask> copy;
    monitorpages::WithScheme(services_, [&](XMLMonitorSchemeParser& scheme) {
        if (MonitorTask* task = scheme.FindTask(name.c_str()))
            copy = task->Clone();
    });
    if (!copy)
        return;
    editor_->OpenTask(0, copy.get());
    CClientConfig::GetInstance()->m_nTaskEditorOpen = 1;
    ShowEditor();
}

void CMonitorTaskPage::OnDeleteTask()
{
    if (taskTree_.GetRootItem() == nullptr)
        return;
    HTREEITEM selected = taskTree_.GetSelectedItem();
    if (selected == nullptr) {
        Box(this, "You must selcet a task item first!");
        return;
    }
    const std::string name = SelectedName();
    if (CClientConfig::GetInstance()->IsTaskScheduled(name)) {
        Box(this, "This task is now running!Can't be deleted!");
        return;
    }
    if (Box(this, "Are you sure to delete this mission?", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    int result = -1;
    monitorpages::WithScheme(services_,
                             [&](XMLMonitorSchemeParser& scheme) { result = scheme.DeleteTask(name.c_str()); });
    if (result < 0) {
        Box(this, "Failed to delete!");
        return;
    }
    monitorpages::RemoveTreeRow(taskTree_, selected, itemList_,
                                [this](const std::string& next) { ShowTaskItems(next); });
    if (services_.uploadScheme)
        services_.uploadScheme();
}

void CMonitorTaskPage::OnTaskEditorClosed(bool saved)
{
    if (CWnd* sheet = Sheet())
        sheet->ShowWindow(SW_SHOW);
    if (!saved || !editor_)
        return;
    const std::string name = editor_->TaskName();
    if (editor_->IsNew()) {
        HTREEITEM item = taskTree_.InsertItem(name);
        taskTree_.SelectItem(item);
    }
    ShowTaskItems(name);
}

BOOL CMonitorTaskPage::OnCommand(WPARAM wParam, LPARAM lParam)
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

BOOL CMonitorTaskPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header != nullptr && header->idFrom == IDC_TASK_PAGE_TREE) {
        if (header->code == TVN_SELCHANGED) {
            if (taskTree_.GetSelectedItem() != nullptr)
                ShowTaskItems(SelectedName());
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
