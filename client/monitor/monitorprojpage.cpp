/*
 * Binds the shared project page to the monitor scheme by filling a table of callbacks, so the page
 * reaches the scheme's projects only through them. Those that touch the scheme go through
 * WithScheme on every call and copy out strings or flags, so no parser pointer is kept once the
 * call ends. Whether a project runs is read from the shell's run state instead.
 */
#include "client/monitor/monitorprojpage.h"

#include "client/monitor/monitorprojsinglesetdlg.h"
#include "client/shell/monitorrunstate.h"
#include "model/documents/xmlmonitorschemeparser.h"

namespace {

// Every callback captures the services by reference, which is why they have to outlive the page
// that holds this document.
CSchemeProjectPage::Document SchemeDocument(const MonitorPageServices& services)
{
    CSchemeProjectPage::Document document;
    document.projectNames = [&services] {
        std::vector<std::string> names;
        monitorpages::WithScheme(services, [&](XMLMonitorSchemeParser& scheme) {
            for (MonitorProject* project = scheme.GetFirstProject(); project != nullptr;
                 project = scheme.GetNextProject())
                names.emplace_back(project->name);
        });
        return names;
    };
    // Answers whether the project exists; with a null entries pointer that is all it does.
    // Otherwise the entries are appended to the vector, which is not cleared here.
    document.projectEntries = [&services](const std::string& name, std::vector<CSchemeProjectPage::Entry>* entries) {
        bool found = false;
        monitorpages::WithScheme(services, [&](XMLMonitorSchemeParser& scheme) {
            MonitorProject* project = scheme.FindProject(name.c_str());
            found = project != nullptr;
            if (project == nullptr || entries == nullptr)
                return;
            for (MonitorProjectTask* entry = project->GetFirstTask(); entry != nullptr;
                 entry = project->GetNextTask()) {
                MonitorTask* task = scheme.FindTaskById(entry->taskId);
                // An entry whose task id no longer resolves still gives a row, with an empty name,
                // so the rows match the project's entries one for one.
                entries->push_back({task != nullptr ? std::string(task->name) : std::string(),
                                    monitorpages::StartText(entry->beginTime)});
            }
        });
        return found;
    };
    document.hasTasks = [&services] {
        bool hasTask = false;
        monitorpages::WithScheme(services,
                                 [&](XMLMonitorSchemeParser& scheme) { hasTask = scheme.GetFirstTask() != nullptr; });
        return hasTask;
    };
    document.projectRunning = [&services](const std::string& name) {
        const CMonitorRunState* run = monitorpages::MonitorRunOf(services);
        return run != nullptr && run->IsProjectRunning(name);
    };
    document.deleteProject = [&services](const std::string& name) {
        // Stays at -1 when WithScheme does not run the callback, so an unreachable scheme reads as
        // a failed deletion.
        int result = -1;
        monitorpages::WithScheme(services,
                                 [&](XMLMonitorSchemeParser& scheme) { result = scheme.DeleteProject(name.c_str()); });
        return result >= 0;
    };
    document.uploadScheme = [&services] {
        if (services.uploadScheme)
            services.uploadScheme();
    };
    document.makeEditor = [&services](CWnd* page) -> std::unique_ptr<CSchemeProjectEditor> {
        return std::make_unique<CMonitorProjSingleSetDlg>(services, page);
    };
    return document;
}

}  // namespace

CMonitorProjPage::CMonitorProjPage(const MonitorPageServices& services)
    : CSchemeProjectPage("CMonitorProjPage", IDD_MONITOR_PROJ_PAGE,
                         Rules{.fitColumnHeads = true, .uploadAfterEdit = true, .keepRunningProject = true},
                         SchemeDocument(services), services.context)
{
}
