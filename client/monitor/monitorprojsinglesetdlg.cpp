#include "client/monitor/monitorprojsinglesetdlg.h"

#include <cctype>
#include <cstdio>
#include <utility>
#include <vector>

#include "client/shell/initlanguage.h"
#include "model/documents/xmlmonitorschemeparser.h"
#include "ui/toolkit/columnfit.h"
#include "ui/toolkit/editimage.h"

using monitorpages::Box;
using monitorpages::Tr;

namespace {

constexpr UINT IDC_PROJ_GROUP_PROJECT = 1099;
constexpr UINT IDC_PROJ_GROUP_ENTRY = 1100;
constexpr UINT IDC_PROJ_GROUP_ROWS = 1101;
constexpr int kNameChars = 63;

bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    if (prefix.size() > text.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

struct EntryRow {
    std::string task;
    std::string start;
};

}  // namespace

CMonitorProjSingleSetDlg::CMonitorProjSingleSetDlg(const MonitorPageServices& services, CWnd* parent)
    : CPopDlgFrame(Tr(""), IDD_MONITOR_PROJ_SINGLE_SET, parent, kFrameCloseButton, true), services_(services)
{
    RegisterTemplate();
}

void CMonitorProjSingleSetDlg::RegisterTemplate()
{
    if (FindDialogTemplate(IDD_MONITOR_PROJ_SINGLE_SET) != nullptr)
        return;
    DialogTemplate t;
    t.id = IDD_MONITOR_PROJ_SINGLE_SET;
    t.cx = 300;
    t.cy = 250;
    t.style = WS_POPUP | DS_SETFONT;
    const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    const DWORD label = WS_CHILD | WS_VISIBLE;
    const DWORD group = WS_CHILD | WS_VISIBLE | BS_GROUPBOX;
    t.items = {
        {"Button", "MonitorProject", IDC_PROJ_GROUP_PROJECT, 8, 22, 284, 32, group},
        {"Static", "Name", 0xFFFF, 16, 36, 40, 10, label},
        {"Edit", "", IDC_PROJ_NAME, 60, 34, 160, 13, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL},
        {"Button", "SubItem", IDC_PROJ_GROUP_ENTRY, 8, 58, 284, 52, group},
        {"Static", "MissionName", 0xFFFF, 16, 72, 54, 10, label},
        {"ComboBox", "", IDC_PROJ_TASK, 72, 70, 82, 120,
         WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL},
        {"Static", "StartTime", 0xFFFF, 160, 72, 40, 10, label},
        {"SysDateTimePick32", "", IDC_PROJ_START, 204, 70, 60, 13,
         WS_CHILD | WS_VISIBLE | WS_TABSTOP | DTS_TIMEFORMAT | DTS_UPDOWN},
        {"Button", "Cancel", IDC_PROJ_CLEAR, 60, 90, 44, 14, button},
        {"Button", "Add", IDC_PROJ_ADD, 110, 90, 44, 14, button},
        {"Button", "Delete", IDC_PROJ_DELETE, 160, 90, 44, 14, button},
        {"Button", "Update", IDC_PROJ_UPDATE, 210, 90, 44, 14, button | WS_DISABLED},
        {"Button", "Include SubItem", IDC_PROJ_GROUP_ROWS, 8, 114, 284, 108, group},
        {"SysListView32", "", IDC_PROJ_ROWS, 16, 126, 268, 90,
         WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS},
        {"Button", "OK", IDOK, 96, 228, 50, 14, button},
        {"Button", "Exit", IDCANCEL, 154, 228, 50, 14, button},
    };
    RegisterDialogTemplate(t);
}

void CMonitorProjSingleSetDlg::DoDataExchange(CDataExchange* dx)
{
    CPopDlgFrame::DoDataExchange(dx);
    DDX_Control(dx, IDC_PROJ_TASK, taskCombo_);
    DDX_Control(dx, IDC_PROJ_ROWS, rows_);
    DDX_Control(dx, IDC_PROJ_START, startPicker_);
    DDX_Control(dx, IDC_PROJ_NAME, nameEdit_);
    DDX_Control(dx, IDC_PROJ_CLEAR, clearButton_);
    DDX_Control(dx, IDC_PROJ_ADD, addButton_);
    DDX_Control(dx, IDC_PROJ_DELETE, deleteButton_);
    DDX_Control(dx, IDC_PROJ_UPDATE, updateButton_);
    DDX_Control(dx, IDOK, okButton_);
    DDX_Control(dx, IDCANCEL, exitButton_);
}

void CMonitorProjSingleSetDlg::SetProject(int mode, const std::string& projectName)
{
    mode_ = mode;
    projectName_ = projectName;
}

BOOL CMonitorProjSingleSetDlg::OnInitDialog()
{
    CPopDlgFrame::OnInitDialog();
    CInitLanguage::GetInstance()->TranslateDialog(this);
    nameEdit_.SetLimitText(kNameChars);
    qel::toolkit::ApplySharedEditSkin(nameEdit_);
    qel::toolkit::ApplySharedComboSkin(taskCombo_);
    for (CWinXPButtonST* b : {&clearButton_, &addButton_, &deleteButton_, &updateButton_, &okButton_, &exitButton_})
        b->SetSkinColors();
    startPicker_.SetFormat("HH:mm");
    rows_.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    // Each head is kept readable in the header's font, widening a column that would cut it.
    int column = 0;
    for (const auto& [head, width] :
         std::vector<std::pair<const char*, int>>{{"SerialNum", 80}, {"MissionName", 100}, {"StartTime", 100}})
        rows_.InsertColumn(column++, Tr(head), LVCFMT_CENTER, qel::toolkit::ColumnWidthForHead(rows_, Tr(head), width));
    std::vector<std::string> tasks;
    monitorpages::WithScheme(services_, [&](XMLMonitorSchemeParser& scheme) {
        for (MonitorTask* task = scheme.GetFirstTask(); task != nullptr; task = scheme.GetNextTask())
            tasks.emplace_back(task->name);
    });
    for (const std::string& task : tasks)
        taskCombo_.AddString(task);
    taskCombo_.SetCurSel(-1);
    updateButton_.EnableWindow(FALSE);
    if (mode_ == kModeModify) {
        title_ = Tr("ModifyMonitorProject");
        TitleLabel().SetText(title_);
        name_ = projectName_;
        nameEdit_.SetWindowText(name_);
        nameEdit_.EnableWindow(FALSE);
        FillItemList(projectName_);
    } else {
        name_.clear();
        nameEdit_.SetWindowText("");
    }
    startPicker_.SetTime(std::time(nullptr));
    tooltip_.Create(this);
    tooltip_.AddTool(&taskCombo_, "");
    tooltip_.Activate(TRUE);
    return TRUE;
}

void CMonitorProjSingleSetDlg::FillItemList(const std::string& projectName)
{
    rows_.DeleteAllItems();
    std::vector<EntryRow> entries;
    monitorpages::WithScheme(services_, [&](XMLMonitorSchemeParser& scheme) {
        MonitorProject* project = scheme.FindProject(projectName.c_str());
        if (project == nullptr)
            return;
        for (MonitorProjectTask* entry = project->GetFirstTask(); entry != nullptr; entry = project->GetNextTask()) {
            MonitorTask* task = scheme.FindTaskById(entry->taskId);
            entries.push_back(
                {task != nullptr ? std::string(task->name) : std::string(), monitorpages::StartText(entry->beginTime)});
        }
    });
    for (size_t i = 0; i < entries.size(); ++i) {
        const int row = rows_.InsertItem(static_cast<int>(i), std::to_string(i + 1));
        rows_.SetItemText(row, 1, entries[i].task);
        rows_.SetItemText(row, 2, entries[i].start);
    }
}

BOOL CMonitorProjSingleSetDlg::PreTranslateMessage(MSG* msg)
{
    const int selected = taskCombo_.GetSafeHwnd() != 0 ? taskCombo_.GetCurSel() : -1;
    if (msg != nullptr && msg->message != WM_LBUTTONDOWN && msg->message != WM_LBUTTONUP && selected >= 0) {
        std::string text;
        taskCombo_.GetLBText(selected, text);
        tooltip_.UpdateTipText(text, &taskCombo_);
    }
    return CPopDlgFrame::PreTranslateMessage(msg);
}

std::string CMonitorProjSingleSetDlg::StartText() const
{
    SYSTEMTIME time{};
    if (startPicker_.GetTime(&time) != GDT_VALID)
        return {};
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", time.wHour, time.wMinute);
    return text;
}

void CMonitorProjSingleSetDlg::SetStart(int hour, int minute)
{
    SYSTEMTIME time{};
    startPicker_.GetTime(&time);
    const time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    time.wYear = static_cast<WORD>(local.tm_year + 1900);
    time.wMonth = static_cast<WORD>(local.tm_mon + 1);
    time.wDay = static_cast<WORD>(local.tm_mday);
    time.wHour = static_cast<WORD>(hour);
    time.wMinute = static_cast<WORD>(minute);
    time.wSecond = 0;
    time.wMilliseconds = 0;
    startPicker_.SetTime(&time);
}

int CMonitorProjSingleSetDlg::SelectedRow() const
{
    return rows_.GetNextItem(-1, LVNI_SELECTED);
}

std::string CMonitorProjSingleSetDlg::SelectedTask() const
{
    std::string text;
    if (taskCombo_.GetCurSel() >= 0)
        taskCombo_.GetLBText(taskCombo_.GetCurSel(), text);
    return text;
}

std::vector<std::string> CMonitorProjSingleSetDlg::Starts() const
{
    std::vector<std::string> starts;
    for (int row = 0; row < rows_.GetItemCount(); ++row)
        starts.push_back(rows_.GetItemText(row, 2));
    return starts;
}

void CMonitorProjSingleSetDlg::ShowButtons(projectentryrules::EntryButtons buttons)
{
    addButton_.EnableWindow(buttons.add ? TRUE : FALSE);
    updateButton_.EnableWindow(buttons.update ? TRUE : FALSE);
}

void CMonitorProjSingleSetDlg::Renumber()
{
    for (int row = 0; row < rows_.GetItemCount(); ++row)
        rows_.SetItemText(row, 0, std::to_string(row + 1));
}

void CMonitorProjSingleSetDlg::OnClearEntry()
{
    taskCombo_.SetCurSel(taskCombo_.GetCount() > 0 ? 0 : -1);
    startPicker_.SetTime(std::time(nullptr));
    ShowButtons(projectentryrules::ForNewEntry());
}

void CMonitorProjSingleSetDlg::LoadSelectedItem()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    // The task of exactly that name; the first one the name begins (any case) only when none has it.
    const std::string task = rows_.GetItemText(row, 1);
    int index = taskCombo_.FindStringExact(-1, task);
    for (int i = 0; index < 0 && i < taskCombo_.GetCount(); ++i) {
        std::string item;
        taskCombo_.GetLBText(i, item);
        if (StartsWithNoCase(item, task))
            index = i;
    }
    taskCombo_.SetCurSel(index);
    int hour = 0;
    int minute = 0;
    monitorpages::SplitStartText(rows_.GetItemText(row, 2), &hour, &minute);
    SetStart(hour, minute);
}

void CMonitorProjSingleSetDlg::OnItemDblClk()
{
    LoadSelectedItem();
    ShowButtons(projectentryrules::AfterDoubleClick(
        SelectedRow() >= 0, {addButton_.IsWindowEnabled() != FALSE, updateButton_.IsWindowEnabled() != FALSE}));
}

void CMonitorProjSingleSetDlg::OnItemChanged()
{
    LoadSelectedItem();
    ShowButtons(projectentryrules::ForNewEntry());
}

void CMonitorProjSingleSetDlg::OnAddItem()
{
    const std::string task = SelectedTask();
    const std::string start = StartText();
    if (const std::string message =
            projectentryrules::CheckEntry(-1, false, taskCombo_.GetCurSel() >= 0, start, Starts());
        !message.empty()) {
        Box(this, message);
        return;
    }
    const int row = rows_.InsertItem(rows_.GetItemCount(), std::to_string(rows_.GetItemCount() + 1));
    rows_.SetItemText(row, 1, task);
    rows_.SetItemText(row, 2, start);
}

void CMonitorProjSingleSetDlg::OnDeleteItem()
{
    const int row = SelectedRow();
    const projectentryrules::Step step = projectentryrules::CheckDelete(row);
    if (!step.question) {
        Box(this, step.message);
        return;
    }
    if (Box(this, step.message, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    rows_.DeleteItem(row);
    Renumber();
}

void CMonitorProjSingleSetDlg::OnUpdateItem()
{
    const int row = SelectedRow();
    const std::string start = StartText();
    if (const std::string message =
            projectentryrules::CheckEntry(row, true, taskCombo_.GetCurSel() >= 0, start, Starts());
        !message.empty()) {
        Box(this, message);
        return;
    }
    rows_.SetItemText(row, 1, SelectedTask());
    rows_.SetItemText(row, 2, start);
}

void CMonitorProjSingleSetDlg::OnOK()
{
    const std::string typed = nameEdit_.GetWindowText();
    if (const std::string message = projectentryrules::CheckName(typed, true); !message.empty()) {
        Box(this, message);
        // Only a blank name takes the focus back (an empty one is plain to see).
        if (!typed.empty() && typed.size() < static_cast<size_t>(projectentryrules::kMaxNameBytes))
            nameEdit_.SetFocus();
        return;
    }
    std::vector<EntryRow> rows;
    for (int row = 0; row < rows_.GetItemCount(); ++row)
        rows.push_back({rows_.GetItemText(row, 1), rows_.GetItemText(row, 2)});
    bool exists = false;
    bool written = false;
    monitorpages::WithScheme(services_, [&](XMLMonitorSchemeParser& scheme) {
        MonitorProject* project = nullptr;
        if (mode_ == kModeAdd) {
            if (scheme.FindProject(typed.c_str()) != nullptr) {
                exists = true;
                return;
            }
            project = scheme.AddProject(typed.c_str());
        } else {
            project = scheme.FindProject(projectName_.c_str());
            if (project != nullptr)
                project->ClearTasks();
        }
        if (project == nullptr)
            return;
        for (const EntryRow& row : rows) {
            MonitorTask* task = scheme.FindTask(row.task.c_str());
            if (task == nullptr)
                continue;  // the task has gone since the row was made
            int hour = 0;
            int minute = 0;
            monitorpages::SplitStartText(row.start, &hour, &minute);
            project->AddTask(task->id, monitorpages::TodayAt(hour, minute), 0);
        }
        written = true;
    });
    if (const std::string message = projectentryrules::CheckNewProject(exists); !message.empty()) {
        Box(this, message);
        return;
    }
    if (!written)
        return;
    name_ = typed;
    EndDialog(IDOK);
}

BOOL CMonitorProjSingleSetDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
            case IDC_PROJ_ADD:
                OnAddItem();
                return TRUE;
            case IDC_PROJ_DELETE:
                OnDeleteItem();
                return TRUE;
            case IDC_PROJ_UPDATE:
                OnUpdateItem();
                return TRUE;
            case IDC_PROJ_CLEAR:
                OnClearEntry();
                return TRUE;
            default:
                break;
        }
    }
    return CPopDlgFrame::OnCommand(wParam, lParam);
}

BOOL CMonitorProjSingleSetDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header != nullptr && header->idFrom == IDC_PROJ_ROWS) {
        if (header->code == NM_DBLCLK) {
            OnItemDblClk();
            return TRUE;
        }
        if (header->code == LVN_ITEMCHANGED) {
            OnItemChanged();
            return TRUE;
        }
    }
    return CPopDlgFrame::OnNotify(wParam, lParam, result);
}
