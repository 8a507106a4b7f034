/*
 * Asks for a task name in a modal dialog, then turns the grid's shown windows into a monitor task
 * of that name. RunSaveAsTask joins the two steps: the dialog checks the name against the store's
 * monitor scheme, and SaveShownWindowsAsTask reads the grid only after OK. The windows saved are
 * therefore those shown when the dialog closes. The upload callback runs after the task is in the
 * scheme.
 */
#include "client/video/saveastask.h"

#include <memory>

#include "base/log/clogger.h"
#include "client/video/monitorhandler.h"
#include "client/video/videodisplaydlg.h"
#include "model/datastore/datacenter.h"
#include "ui/toolkit/editimage.h"
#include "ui/toolkit/messagedlg.h"

const char* const kTextEmptyTaskName = "The empty name is not allowed!";
const char* const kTextTaskNameTooLong = "The name should be less than 64!";
const char* const kTextTaskExists = "This task has exited!";

namespace {

// Names are kept in 64 bytes with their terminator.
constexpr size_t kNameBytes = 64;
// Written into each saved item in place of the stayTime that the grid's item carries.
constexpr int32_t kStaySeconds = 10;

// Text of nothing but white space gives an empty string. For "  Lobby  " first is 2 and the last
// other character is at 6, so 6 - 2 + 1 = 5 characters are kept.
std::string Trimmed(const std::string& text)
{
    const char* space = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

}  // namespace

CSaveAsTaskDlg::CSaveAsTaskDlg(CDataCenter* store, CWnd* parent, Translator translate)
    : CDialog(IDD_SAVE_AS_TASK, parent), store_(store), translate_(std::move(translate))
{
    RegisterTemplate();
}

void CSaveAsTaskDlg::RegisterTemplate()
{
    // The template is registered by id, so a second dialog finds the first one's and leaves it
    // alone.
    if (FindDialogTemplate(IDD_SAVE_AS_TASK) != nullptr)
        return;
    DialogTemplate t;
    t.id = IDD_SAVE_AS_TASK;
    t.caption = "SaveAsTask";
    t.cx = 190;
    t.cy = 62;
    t.items = {
        {"Static", "TaskName", 0, 8, 12, 44, 10, WS_CHILD | WS_VISIBLE},
        {"Edit", "", IDC_SAVE_AS_TASK_NAME, 54, 10, 128, 13, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
        {"Button", "OK", IDOK, 76, 40, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
        {"Button", "Cancel", IDCANCEL, 132, 40, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
    };
    RegisterDialogTemplate(t);
}

void CSaveAsTaskDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_SAVE_AS_TASK_NAME, nameEdit_);
}

BOOL CSaveAsTaskDlg::OnInitDialog()
{
    // The base call comes first: nameEdit_ has to be bound through DoDataExchange before it is
    // skinned and given the focus.
    CDialog::OnInitDialog();
    translate_.Dialog(this);
    qel::toolkit::ApplySharedEditSkin(nameEdit_);
    nameEdit_.SetFocus();
    return FALSE;  // the focus is set
}

// m_strName is overwritten before the checks, so after a refusal it holds the refused name. The
// length is counted in bytes: 63 leave room for the terminator, 64 do not.
void CSaveAsTaskDlg::OnOK()
{
    m_strName = Trimmed(nameEdit_.GetWindowText());
    const char* refusal = nullptr;
    if (m_strName.empty()) {
        refusal = kTextEmptyTaskName;
    } else if (m_strName.size() >= kNameBytes) {
        refusal = kTextTaskNameTooLong;
    } else if (store_ != nullptr) {
        bool exists = false;
        store_->WithMonitorScheme([&](XMLMonitorSchemeParser& scheme) { exists = scheme.HasTask(m_strName.c_str()); });
        if (exists)
            refusal = kTextTaskExists;
    }
    // Returning without EndDialog keeps the dialog open and the typed text in the field.
    if (refusal != nullptr) {
        ShowMessageBoxEx(this, translate_(refusal), translate_("System Prompt"), MB_ICONEXCLAMATION);
        return;
    }
    EndDialog(IDOK);
}

int SaveShownWindowsAsTask(const std::string& name, CVideoDisplayDlg& grid, CDataCenter& store,
                           const std::function<void()>& upload)
{
    MonitorWindowsTask shown;
    if (grid.FillTaskFromWindows(&shown) == 0) {
        QEL_LOG(LOG_INFO, "save as task: no window shows video, \"%s\" is not saved", name.c_str());
        return 0;
    }
    // The id is given as 0 here; once appended, the task carries the scheme's next id.
    auto task = std::make_unique<MonitorTask>(0, name.c_str(), shown.windowCount);
    task->CreateWindows(shown.windowCount);
    for (size_t k = 0; k < shown.items.size(); ++k) {
        const MonitorWindowsTask::Item& item = shown.items[k];
        // Item k goes to task window k, and a window without a camera stays in the task with no
        // item, so the layout keeps its gaps.
        MonitorTaskWindow* window = task->GetWindow(static_cast<int>(k));
        if (window != nullptr && !item.cameraId.empty())
            window->AddItem(item.cameraId.c_str(), item.streamType, kStaySeconds, -1);
    }
    // The scheme takes ownership, so task is null from here on and must not be used.
    store.WithMonitorScheme([&](XMLMonitorSchemeParser& scheme) { scheme.AppendTask(std::move(task)); });
    QEL_LOG(LOG_INFO, "save as task: \"%s\" of %d windows appended to the monitor scheme", name.c_str(),
            shown.windowCount);
    // The upload has to follow the append, or the scheme would be sent without the new task. An
    // empty callback skips it.
    if (upload)
        upload();
    return 1;
}

int RunSaveAsTask(CWnd* parent, CVideoDisplayDlg& grid, CDataCenter& store, const std::function<void()>& upload,
                  const Translator& translate)
{
    CSaveAsTaskDlg dialog(&store, parent, translate);
    if (dialog.DoModal() != IDOK)
        return 0;
    return SaveShownWindowsAsTask(dialog.m_strName, grid, store, upload);
}
