#include "client/tvwall/matrixprojsinglesetdlg.h"

#include <cstdio>
#include <ctime>
#include <new>
#include <vector>

#include "base/log/clogger.h"
#include "client/monitor/monitorpageservices.h"
#include "client/shell/initlanguage.h"
#include "model/documents/xmltvwallschemeparser.h"

using monitorpages::Box;
using monitorpages::Tr;

namespace {

constexpr UINT IDC_GROUP_PROJECT = 1099;
constexpr UINT IDC_GROUP_ENTRY = 1100;
constexpr UINT IDC_GROUP_ROWS = 1101;
constexpr int kNameChars = 63;
constexpr int kColumnTask = 1;
constexpr int kColumnStart = 2;
constexpr int kColumnEnd = 3;

struct PeriodRow {
    std::string task;
    std::string start;
    std::string end;
};

std::string PickerText(const CDateTimeCtrl& picker)
{
    SYSTEMTIME time{};
    if (picker.GetTime(&time) != GDT_VALID)
        return {};
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", time.wHour, time.wMinute);
    return text;
}

void SetPicker(CDateTimeCtrl& picker, int hour, int minute)
{
    SYSTEMTIME time{};
    picker.GetTime(&time);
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
    picker.SetTime(&time);
}

}  // namespace

CMatrixProjSingleSetDlg::CMatrixProjSingleSetDlg(const TvWallPageServices& services, CWnd* parent)
    : CPopDlgFrame("", IDD_MATRIX_PROJ_SINGLE_SET, parent, kFrameCloseButton, true), services_(services)
{
    RegisterTemplate();
}

void CMatrixProjSingleSetDlg::RegisterTemplate()
{
    if (FindDialogTemplate(IDD_MATRIX_PROJ_SINGLE_SET) != nullptr)
        return;
    DialogTemplate t;
    t.id = IDD_MATRIX_PROJ_SINGLE_SET;
    t.cx = 330;
    t.cy = 262;
    t.style = WS_POPUP | DS_SETFONT;
    const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    const DWORD label = WS_CHILD | WS_VISIBLE;
    const DWORD group = WS_CHILD | WS_VISIBLE | BS_GROUPBOX;
    const DWORD picker = WS_CHILD | WS_VISIBLE | WS_TABSTOP | DTS_TIMEFORMAT | DTS_UPDOWN;
    t.items = {
        {"Button", "MatrixProject", IDC_GROUP_PROJECT, 8, 22, 314, 32, group},
        {"Static", "Name", 0xFFFF, 16, 36, 40, 10, label},
        {"Edit", "", IDC_MATRIX_PROJ_NAME, 60, 34, 170, 13,
         WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL},
        {"Button", "SubItem", IDC_GROUP_ENTRY, 8, 58, 314, 64, group},
        {"Static", "MissionName", 0xFFFF, 16, 72, 52, 10, label},
        {"ComboBox", "", IDC_MATRIX_PROJ_TASK, 70, 70, 84, 120,
         WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL},
        {"Static", "StartTime", 0xFFFF, 160, 72, 40, 10, label},
        {"SysDateTimePick32", "", IDC_MATRIX_PROJ_START, 204, 70, 50, 13, picker},
        {"Static", "EndTime", 0xFFFF, 160, 88, 40, 10, label},
        {"SysDateTimePick32", "", IDC_MATRIX_PROJ_END, 204, 86, 50, 13, picker},
        {"Button", "Cancel", IDC_MATRIX_PROJ_CLEAR, 62, 104, 44, 14, button},
        {"Button", "Add", IDC_MATRIX_PROJ_ADD, 112, 104, 44, 14, button},
        {"Button", "Delete", IDC_MATRIX_PROJ_DELETE, 162, 104, 44, 14, button},
        {"Button", "Update", IDC_MATRIX_PROJ_UPDATE, 212, 104, 44, 14, button | WS_DISABLED},
        {"Button", "Include SubItem", IDC_GROUP_ROWS, 8, 126, 314, 108, group},
        {"SysListView32", "", IDC_MATRIX_PROJ_ROWS, 16, 138, 298, 90,
         WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS},
        {"Button", "Save", IDOK, 80, 240, 50, 14, button},
        {"Button", "Save and Send", IDC_MATRIX_PROJ_SAVE_SEND, 136, 240, 60, 14, button},
        {"Button", "Exit", IDCANCEL, 202, 240, 50, 14, button},
    };
    RegisterDialogTemplate(t);
}

void CMatrixProjSingleSetDlg::DoDataExchange(CDataExchange* dx)
{
    CPopDlgFrame::DoDataExchange(dx);
    DDX_Control(dx, IDC_MATRIX_PROJ_CLEAR, clearButton_);
    DDX_Control(dx, IDC_MATRIX_PROJ_ADD, addButton_);
    DDX_Control(dx, IDC_MATRIX_PROJ_DELETE, deleteButton_);
    DDX_Control(dx, IDC_MATRIX_PROJ_UPDATE, updateButton_);
    DDX_Control(dx, IDOK, saveButton_);
    DDX_Control(dx, IDCANCEL, exitButton_);
    DDX_Control(dx, IDC_MATRIX_PROJ_SAVE_SEND, sendButton_);
    DDX_Control(dx, IDC_MATRIX_PROJ_TASK, taskCombo_);
    DDX_Control(dx, IDC_MATRIX_PROJ_ROWS, rows_);
    DDX_Control(dx, IDC_MATRIX_PROJ_START, startPicker_);
    DDX_Control(dx, IDC_MATRIX_PROJ_END, endPicker_);
    DDX_Control(dx, IDC_MATRIX_PROJ_NAME, nameEdit_);
}

void CMatrixProjSingleSetDlg::SetProject(int mode, const std::string& projectName)
{
    mode_ = mode;
    projectName_ = projectName;
}

BOOL CMatrixProjSingleSetDlg::OnInitDialog()
{
    CPopDlgFrame::OnInitDialog();
    CInitLanguage::GetInstance()->TranslateDialog(this);
    nameEdit_.SetLimitText(kNameChars);
    for (CWinXPButtonST* b :
         {&clearButton_, &addButton_, &deleteButton_, &updateButton_, &saveButton_, &exitButton_, &sendButton_})
        b->SetSkinColors();
    startPicker_.SetFormat("HH:mm");
    endPicker_.SetFormat("HH:mm");
    rows_.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    rows_.InsertColumn(0, Tr("SerialNum"), LVCFMT_CENTER, 50);
    rows_.InsertColumn(kColumnTask, Tr("MissionName"), LVCFMT_CENTER, 80);
    rows_.InsertColumn(kColumnStart, Tr("StartTime"), LVCFMT_CENTER, 80);
    rows_.InsertColumn(kColumnEnd, Tr("EndTime"), LVCFMT_CENTER, 80);
    if (XMLTVWallSchemeParser* scheme = services_.scheme ? services_.scheme() : nullptr)
        for (TVWallTask* task = scheme->GetFirstTask(); task != nullptr; task = scheme->GetNextTask())
            taskCombo_.AddString(task->name);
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
    endPicker_.SetTime(std::time(nullptr));
    return TRUE;
}

void CMatrixProjSingleSetDlg::FillItemList(const std::string& projectName)
{
    rows_.DeleteAllItems();
    XMLTVWallSchemeParser* scheme = services_.scheme ? services_.scheme() : nullptr;
    MonitorProject* project = scheme != nullptr ? scheme->FindProject(projectName.c_str()) : nullptr;
    if (project == nullptr)
        return;
    std::vector<PeriodRow> periods;
    for (MonitorProjectTask* entry = project->GetFirstTask(); entry != nullptr; entry = project->GetNextTask()) {
        TVWallTask* task = scheme->FindTaskById(entry->taskId);
        periods.push_back({task != nullptr ? std::string(task->name) : std::string(),
                           tvwallpages::TimeText(entry->beginTime), tvwallpages::TimeText(entry->endTime)});
    }
    for (size_t i = 0; i < periods.size(); ++i) {
        const int row = rows_.InsertItem(static_cast<int>(i), std::to_string(i + 1));
        rows_.SetItemText(row, kColumnTask, periods[i].task);
        rows_.SetItemText(row, kColumnStart, periods[i].start);
        rows_.SetItemText(row, kColumnEnd, periods[i].end);
    }
}

std::string CMatrixProjSingleSetDlg::StartText() const
{
    return PickerText(startPicker_);
}

std::string CMatrixProjSingleSetDlg::EndText() const
{
    return PickerText(endPicker_);
}

void CMatrixProjSingleSetDlg::SetStart(int hour, int minute)
{
    SetPicker(startPicker_, hour, minute);
}

void CMatrixProjSingleSetDlg::SetEnd(int hour, int minute)
{
    SetPicker(endPicker_, hour, minute);
}

int CMatrixProjSingleSetDlg::SelectedRow() const
{
    return rows_.GetNextItem(-1, LVNI_SELECTED);
}

std::string CMatrixProjSingleSetDlg::SelectedTask() const
{
    std::string text;
    if (taskCombo_.GetCurSel() >= 0)
        taskCombo_.GetLBText(taskCombo_.GetCurSel(), text);
    return text;
}

void CMatrixProjSingleSetDlg::Renumber()
{
    for (int row = 0; row < rows_.GetItemCount(); ++row)
        rows_.SetItemText(row, 0, std::to_string(row + 1));
}

bool CMatrixProjSingleSetDlg::PeriodAccepted(const std::string& start, const std::string& end, int except)
{
    std::vector<projectentryrules::Period> rows;
    for (int row = 0; row < rows_.GetItemCount(); ++row)
        rows.push_back({tvwallpages::Minutes(rows_.GetItemText(row, kColumnStart)),
                        tvwallpages::Minutes(rows_.GetItemText(row, kColumnEnd))});
    const projectentryrules::PeriodCheck check =
        projectentryrules::CheckPeriod({tvwallpages::Minutes(start), tvwallpages::Minutes(end)}, rows, except);
    if (check.message.empty())
        return true;
    if (check.period == 0) {
        Box(this, check.message);
        return false;
    }
    char text[256];
    std::snprintf(text, sizeof text, Tr(check.message).c_str(), check.period);
    monitorpages::Box(this, text);
    return false;
}

std::vector<std::string> CMatrixProjSingleSetDlg::Starts() const
{
    std::vector<std::string> starts;
    for (int row = 0; row < rows_.GetItemCount(); ++row)
        starts.push_back(rows_.GetItemText(row, kColumnStart));
    return starts;
}

void CMatrixProjSingleSetDlg::ShowButtons(projectentryrules::EntryButtons buttons)
{
    addButton_.EnableWindow(buttons.add ? TRUE : FALSE);
    updateButton_.EnableWindow(buttons.update ? TRUE : FALSE);
}

void CMatrixProjSingleSetDlg::OnClearEntry()
{
    taskCombo_.SetCurSel(taskCombo_.GetCount() > 0 ? 0 : -1);
    startPicker_.SetTime(std::time(nullptr));
    endPicker_.SetTime(std::time(nullptr));
    ShowButtons(projectentryrules::ForNewEntry());
}

void CMatrixProjSingleSetDlg::LoadSelectedItem()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    taskCombo_.SetCurSel(taskCombo_.FindStringExact(-1, rows_.GetItemText(row, kColumnTask)));
    int hour = 0;
    int minute = 0;
    monitorpages::SplitStartText(rows_.GetItemText(row, kColumnStart), &hour, &minute);
    SetStart(hour, minute);
    // The end is loaded too, since Update takes both.
    monitorpages::SplitStartText(rows_.GetItemText(row, kColumnEnd), &hour, &minute);
    SetEnd(hour, minute);
}

void CMatrixProjSingleSetDlg::OnItemDblClk()
{
    LoadSelectedItem();
    ShowButtons(projectentryrules::AfterDoubleClick(
        SelectedRow() >= 0, {addButton_.IsWindowEnabled() != FALSE, updateButton_.IsWindowEnabled() != FALSE}));
}

void CMatrixProjSingleSetDlg::OnItemChanged()
{
    LoadSelectedItem();
    ShowButtons(projectentryrules::ForNewEntry());
}

void CMatrixProjSingleSetDlg::OnAddItem()
{
    if (const std::string message = projectentryrules::CheckEntry(-1, false, taskCombo_.GetCurSel() >= 0, "", {});
        !message.empty()) {
        Box(this, message);
        return;
    }
    const std::string start = StartText();
    const std::string end = EndText();
    if (!PeriodAccepted(start, end, -1))
        return;
    const int row = rows_.InsertItem(rows_.GetItemCount(), std::to_string(rows_.GetItemCount() + 1));
    rows_.SetItemText(row, kColumnTask, SelectedTask());
    rows_.SetItemText(row, kColumnStart, start);
    rows_.SetItemText(row, kColumnEnd, end);
}

void CMatrixProjSingleSetDlg::OnDeleteItem()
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

void CMatrixProjSingleSetDlg::OnUpdateItem()
{
    const int row = SelectedRow();
    const std::string start = StartText();
    const std::string end = EndText();
    if (const std::string message =
            projectentryrules::CheckEntry(row, true, taskCombo_.GetCurSel() >= 0, start, Starts());
        !message.empty()) {
        Box(this, message);
        return;
    }
    if (!PeriodAccepted(start, end, row))
        return;
    rows_.SetItemText(row, kColumnTask, SelectedTask());
    rows_.SetItemText(row, kColumnStart, start);
    rows_.SetItemText(row, kColumnEnd, end);
}

bool CMatrixProjSingleSetDlg::Save()
{
    const std::string typed = nameEdit_.GetWindowText();
    if (const std::string message = projectentryrules::CheckName(typed, false); !message.empty()) {
        Box(this, message);
        nameEdit_.SetFocus();
        return false;
    }
    XMLTVWallSchemeParser* scheme = services_.scheme ? services_.scheme() : nullptr;
    if (scheme == nullptr)
        return false;
    MonitorProject* project = nullptr;
    if (mode_ == kModeAdd) {
        if (const std::string message =
                projectentryrules::CheckNewProject(scheme->FindProject(typed.c_str()) != nullptr);
            !message.empty()) {
            Box(this, message);
            nameEdit_.SetWindowText("");
            nameEdit_.SetFocus();
            return false;
        }
        project = scheme->AddProject(typed.c_str());
    } else {
        project = scheme->FindProject(projectName_.c_str());
        if (project != nullptr)
            project->ClearTasks();
    }
    if (project == nullptr)
        return false;
    for (int row = 0; row < rows_.GetItemCount(); ++row) {
        TVWallTask* task = scheme->FindTask(rows_.GetItemText(row, kColumnTask).c_str());
        if (task == nullptr)
            continue;  // the task has gone since the row was made
        int startHour = 0;
        int startMinute = 0;
        int endHour = 0;
        int endMinute = 0;
        monitorpages::SplitStartText(rows_.GetItemText(row, kColumnStart), &startHour, &startMinute);
        monitorpages::SplitStartText(rows_.GetItemText(row, kColumnEnd), &endHour, &endMinute);
        project->AddTask(task->id, monitorpages::TodayAt(startHour, startMinute),
                         monitorpages::TodayAt(endHour, endMinute));
    }
    if (services_.uploadScheme)
        services_.uploadScheme();
    name_ = typed;
    return true;
}

void CMatrixProjSingleSetDlg::OnOK()
{
    if (Save())
        EndDialog(IDOK);
}

void CMatrixProjSingleSetDlg::OnSaveAndSend()
{
    // A refused save sends nothing: the decoders get only what the scheme holds after a save.
    if (!Save())
        return;
    SendToDecoders();
    EndDialog(IDOK);
}

void CMatrixProjSingleSetDlg::SendToDecoders()
{
    XMLTVWallSchemeParser* scheme = services_.scheme ? services_.scheme() : nullptr;
    if (scheme == nullptr || !services_.sendMatrixTask)
        return;
    const std::string name = nameEdit_.GetWindowText();
    XMLTVWallSchemeParser scratch;
    scheme->ExportProject(name.c_str(), &scratch);
    std::vector<std::string> decoders;
    for (const char* id = scratch.GetFirstDecoder(); id != nullptr; id = scratch.GetNextDecoder())
        decoders.emplace_back(id);
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kSendBufferSize]);
    if (buffer == nullptr)
        return;
    for (const std::string& decoder : decoders) {
        int length = 0;
        if (scratch.ToStringForDecoder(buffer.get(), kSendBufferSize, &length, decoder.c_str()) < 0 || length <= 0) {
            QEL_LOG(LOG_WARNING, "TV-wall project \"%s\": its part for decoder %s is not printed: %s", name.c_str(),
                    decoder.c_str(), scratch.GetLastError());
            continue;
        }
        services_.sendMatrixTask(decoder, 0, buffer.get(), length, -1, -1);
    }
}

BOOL CMatrixProjSingleSetDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
            case IDC_MATRIX_PROJ_ADD:
                OnAddItem();
                return TRUE;
            case IDC_MATRIX_PROJ_DELETE:
                OnDeleteItem();
                return TRUE;
            case IDC_MATRIX_PROJ_UPDATE:
                OnUpdateItem();
                return TRUE;
            case IDC_MATRIX_PROJ_CLEAR:
                OnClearEntry();
                return TRUE;
            case IDC_MATRIX_PROJ_SAVE_SEND:
                OnSaveAndSend();
                return TRUE;
            default:
                break;
        }
    }
    return CPopDlgFrame::OnCommand(wParam, lParam);
}

BOOL CMatrixProjSingleSetDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header != nullptr && header->idFrom == IDC_MATRIX_PROJ_ROWS) {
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
