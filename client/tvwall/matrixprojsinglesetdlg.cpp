/*
 * Edits one TV-wall project as a list of timed tasks and can pass the result to the decoders. The
 * shared editor base drives the dialog and calls back here for the task names, for the rows of a
 * stored project and to write the edited rows. Sending works from the scheme as it stands after
 * the write, so the save has to come first. The scheme is fetched anew in each method and may be
 * null, in which case lists come back empty and writes are refused.
 */
#include "client/tvwall/matrixprojsinglesetdlg.h"

#include <memory>
#include <new>

#include "base/log/clogger.h"
#include "client/monitor/monitorpageservices.h"
#include "model/documents/xmltvwallschemeparser.h"
#include "platform/ui/dialogitems.h"
#include "platform/ui/dialogtemplates.h"

// The services are kept by reference and must outlive the dialog. The list has one column more
// than a Row has fields: the serial number in front of task, start and end.
CMatrixProjSingleSetDlg::CMatrixProjSingleSetDlg(const TvWallPageServices& services, CWnd* parent)
    : CSchemeProjectEditor("", IDD_MATRIX_PROJ_SINGLE_SET, parent,
                           {.periods = true,
                            .columns = {{"SerialNum", 50}, {"MissionName", 80}, {"StartTime", 80}, {"EndTime", 80}},
                            .resetRefusedName = true},
                           services.context),
      services_(services)
{
    RegisterTemplate();
}

void CMatrixProjSingleSetDlg::RegisterTemplate()
{
    // The footer buttons run from x 80 to 130, 136 to 196 and 202 to 252, with gaps of 6, close to
    // centred in the width of 330. Save and Exit use the standard ids and are left to the base;
    // the middle one is handled in OnCommand.
    RegisterEditorTemplate(
        IDD_MATRIX_PROJ_SINGLE_SET,
        {.width = 330,
         .projectCaption = "MatrixProject",
         .nameWidth = 170,
         .taskLabelWidth = 52,
         .taskX = 70,
         .taskWidth = 84,
         .pickerWidth = 50,
         .buttonsX = 62,
         .footer = {{"Button", "Save", IDOK, 80, 0, 50, 14, dlgitem::kTabStop},
                    {"Button", "Save and Send", IDC_MATRIX_PROJ_SAVE_SEND, 136, 0, 60, 14, dlgitem::kTabStop},
                    {"Button", "Exit", IDCANCEL, 202, 0, 50, 14, dlgitem::kTabStop}}},
        true);
}

void CMatrixProjSingleSetDlg::DoDataExchange(CDataExchange* dx)
{
    CSchemeProjectEditor::DoDataExchange(dx);
    DDX_Control(dx, IDC_MATRIX_PROJ_SAVE_SEND, sendButton_);
}

// The base goes first: in the MFC pattern used here it runs DoDataExchange, which ties sendButton_
// to its control, and only then can the button take its colours.
BOOL CMatrixProjSingleSetDlg::OnInitDialog()
{
    CSchemeProjectEditor::OnInitDialog();
    sendButton_.SetSkinColors();
    return TRUE;
}

std::vector<std::string> CMatrixProjSingleSetDlg::TaskNames() const
{
    std::vector<std::string> tasks;
    // The scheme itself keeps the position of this walk, so the loop body must not start another
    // walk over its tasks.
    if (XMLTVWallSchemeParser* scheme = services_.scheme ? services_.scheme() : nullptr)
        for (TVWallTask* task = scheme->GetFirstTask(); task != nullptr; task = scheme->GetNextTask())
            tasks.emplace_back(task->name);
    return tasks;
}

std::vector<CSchemeProjectEditor::Row> CMatrixProjSingleSetDlg::ProjectRows(const std::string& name) const
{
    std::vector<Row> rows;
    XMLTVWallSchemeParser* scheme = services_.scheme ? services_.scheme() : nullptr;
    MonitorProject* project = scheme != nullptr ? scheme->FindProject(name.c_str()) : nullptr;
    if (project == nullptr)
        return rows;
    for (MonitorProjectTask* entry = project->GetFirstTask(); entry != nullptr; entry = project->GetNextTask()) {
        TVWallTask* task = scheme->FindTaskById(entry->taskId);
        // A period whose task is no longer in the scheme keeps its row and its times, with an
        // empty task name.
        rows.push_back({task != nullptr ? std::string(task->name) : std::string(),
                        tvwallpages::TimeText(entry->beginTime), tvwallpages::TimeText(entry->endTime)});
    }
    return rows;
}

// Adding needs an unused name; any other mode finds the project by projectName, the name it was
// opened under, and does not use name. Refusals return before the scheme is changed.
CSchemeProjectEditor::Written CMatrixProjSingleSetDlg::WriteProject(int mode, const std::string& name,
                                                                    const std::string& projectName,
                                                                    const std::vector<Row>& rows)
{
    XMLTVWallSchemeParser* scheme = services_.scheme ? services_.scheme() : nullptr;
    if (scheme == nullptr)
        return Written::kNoDocument;
    MonitorProject* project = nullptr;
    if (mode == kModeAdd) {
        if (scheme->FindProject(name.c_str()) != nullptr)
            return Written::kNameTaken;
        project = scheme->AddProject(name.c_str());
    } else {
        project = scheme->FindProject(projectName.c_str());
        // Emptied first, so the rows replace the old periods instead of being added to them.
        if (project != nullptr)
            project->ClearTasks();
    }
    if (project == nullptr)
        return Written::kNoDocument;
    for (const Row& row : rows) {
        TVWallTask* task = scheme->FindTask(row.task.c_str());
        if (task == nullptr)
            continue;  // the task has gone since the row was made
        int startHour = 0;
        int startMinute = 0;
        int endHour = 0;
        int endMinute = 0;
        // The row's text becomes a time of today: "08:30" splits into 8 and 30, which TodayAt
        // turns into the stored value. ProjectRows makes the trip back through TimeText.
        monitorpages::SplitStartText(row.start, &startHour, &startMinute);
        monitorpages::SplitStartText(row.end, &endHour, &endMinute);
        project->AddTask(task->id, monitorpages::TodayAt(startHour, startMinute),
                         monitorpages::TodayAt(endHour, endMinute));
    }
    // Uploaded once, after the last row, so that no half-filled project goes out.
    if (services_.uploadScheme)
        services_.uploadScheme();
    return Written::kDone;
}

void CMatrixProjSingleSetDlg::OnSaveAndSend()
{
    // A refused save sends nothing: the decoders get only what the scheme holds after a save.
    if (!Save())
        return;
    // Sent before the dialog ends, because the project's name is read from the name edit.
    SendToDecoders();
    EndDialog(IDOK);
}

void CMatrixProjSingleSetDlg::SendToDecoders()
{
    XMLTVWallSchemeParser* scheme = services_.scheme ? services_.scheme() : nullptr;
    if (scheme == nullptr || !services_.sendMatrixTask)
        return;
    const std::string name = NameEdit().GetWindowText();
    // The project is exported into a scratch scheme, so the decoders listed and the text printed
    // below come from this project alone.
    XMLTVWallSchemeParser scratch;
    scheme->ExportProject(name.c_str(), &scratch);
    // The ids are copied out first, so the walk over the scratch scheme is finished before
    // printing starts on that same scheme.
    std::vector<std::string> decoders;
    for (const char* id = scratch.GetFirstDecoder(); id != nullptr; id = scratch.GetNextDecoder())
        decoders.emplace_back(id);
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kSendBufferSize]);
    if (buffer == nullptr)
        return;
    for (const std::string& decoder : decoders) {
        int length = 0;
        // A decoder whose part fails or comes out empty is logged and skipped; the others still
        // get theirs.
        if (scratch.ToStringForDecoder(buffer.get(), kSendBufferSize, &length, decoder.c_str()) < 0 || length <= 0) {
            QEL_LOG(LOG_WARNING, "TV-wall project \"%s\": its part for decoder %s is not printed: %s", name.c_str(),
                    decoder.c_str(), scratch.GetLastError());
            continue;
        }
        // One buffer serves all decoders: the next round overwrites it and the return frees it, so
        // the receiver must have taken the text by the time this call returns.
        services_.sendMatrixTask(decoder, 0, buffer.get(), length, -1, -1);
    }
}

BOOL CMatrixProjSingleSetDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The high word is the notification and the low word the control id, so only a click on this
    // button is taken; the rest goes to the base.
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_MATRIX_PROJ_SAVE_SEND) {
        OnSaveAndSend();
        return TRUE;
    }
    return CSchemeProjectEditor::OnCommand(wParam, lParam);
}
