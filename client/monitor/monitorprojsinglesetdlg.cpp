/*
 * Edits one project of the monitor scheme: the shared editor runs the dialog, and this class
 * supplies the task names, the project's rows and the write on OK. Each of the three enters the
 * scheme separately through WithScheme, so tasks or projects may change between the reading and
 * the writing. Rows carry task names and start texts, while the scheme stores task ids and times,
 * so both are converted on the way in and out.
 */
#include "client/monitor/monitorprojsinglesetdlg.h"

#include "model/documents/xmlmonitorschemeparser.h"
#include "platform/ui/dialogitems.h"
#include "platform/ui/dialogtemplates.h"

CMonitorProjSingleSetDlg::CMonitorProjSingleSetDlg(const MonitorPageServices& services, CWnd* parent)
    : CSchemeProjectEditor("", IDD_MONITOR_PROJ_SINGLE_SET, parent,
                           {.columns = {{"SerialNum", 80}, {"MissionName", 100}, {"StartTime", 100}},
                            .fitColumnHeads = true,
                            .skinnedFields = true,
                            .taskByPrefix = true,
                            .blankNameRefused = true},
                           services.context),
      services_(services)
{
    RegisterTemplate();
}

void CMonitorProjSingleSetDlg::RegisterTemplate()
{
    RegisterEditorTemplate(IDD_MONITOR_PROJ_SINGLE_SET,
                           {.width = 300,
                            .projectCaption = "MonitorProject",
                            .footer = {{"Button", "OK", IDOK, 96, 0, 50, 14, dlgitem::kTabStop},
                                       {"Button", "Exit", IDCANCEL, 154, 0, 50, 14, dlgitem::kTabStop}}},
                           false);
}

std::vector<std::string> CMonitorProjSingleSetDlg::TaskNames() const
{
    std::vector<std::string> tasks;
    monitorpages::WithScheme(services_, [&](XMLMonitorSchemeParser& scheme) {
        for (MonitorTask* task = scheme.GetFirstTask(); task != nullptr; task = scheme.GetNextTask())
            tasks.emplace_back(task->name);
    });
    return tasks;
}

std::vector<CSchemeProjectEditor::Row> CMonitorProjSingleSetDlg::ProjectRows(const std::string& name) const
{
    // An unknown project, like a scheme that cannot be reached, gives an empty list and no error.
    std::vector<Row> rows;
    monitorpages::WithScheme(services_, [&](XMLMonitorSchemeParser& scheme) {
        MonitorProject* project = scheme.FindProject(name.c_str());
        if (project == nullptr)
            return;
        for (MonitorProjectTask* entry = project->GetFirstTask(); entry != nullptr; entry = project->GetNextTask()) {
            MonitorTask* task = scheme.FindTaskById(entry->taskId);
            rows.push_back({task != nullptr ? std::string(task->name) : std::string(),
                            monitorpages::StartText(entry->beginTime),
                            {}});
        }
    });
    return rows;
}

CSchemeProjectEditor::Written CMonitorProjSingleSetDlg::WriteProject(int mode, const std::string& name,
                                                                     const std::string& projectName,
                                                                     const std::vector<Row>& rows)
{
    // This result stands unless the callback gets further: it is what the caller sees when the
    // scheme is not reached, when the project to edit is not found or when AddProject returns
    // null.
    Written written = Written::kNoDocument;
    monitorpages::WithScheme(services_, [&](XMLMonitorSchemeParser& scheme) {
        MonitorProject* project = nullptr;
        if (mode == kModeAdd) {
            // The name is looked up before adding, so a taken name leaves the scheme untouched.
            if (scheme.FindProject(name.c_str()) != nullptr) {
                written = Written::kNameTaken;
                return;
            }
            project = scheme.AddProject(name.c_str());
        } else {
            // Outside add mode the project is found by projectName, and its entries are cleared so
            // that the rows replace the old list as a whole. Without the clearing, each save would
            // append the rows to the entries already there.
            project = scheme.FindProject(projectName.c_str());
            if (project != nullptr)
                project->ClearTasks();
        }
        if (project == nullptr)
            return;
        for (const Row& row : rows) {
            // Rows know their task by name only, so the id to store is looked up again at the time
            // of writing.
            MonitorTask* task = scheme.FindTask(row.task.c_str());
            if (task == nullptr)
                continue;  // the task has gone since the row was made
            int hour = 0;
            int minute = 0;
            monitorpages::SplitStartText(row.start, &hour, &minute);
            // The start is stored as a time of the current day: a row with "08:30" splits into
            // hour 8 and minute 30 and goes in as TodayAt(8, 30).
            project->AddTask(task->id, monitorpages::TodayAt(hour, minute), 0);
        }
        written = Written::kDone;
    });
    return written;
}
