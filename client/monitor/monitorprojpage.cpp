#include "client/monitor/monitorprojpage.h"

#include "client/monitor/monitorprojsinglesetdlg.h"
#include "client/shell/clientconfig.h"
#include "model/documents/xmlmonitorschemeparser.h"

CMonitorProjPage::CMonitorProjPage(const MonitorPageServices& services)
    : CSchemeProjectPage(IDD_MONITOR_PROJ_PAGE,
                         {.fitColumnHeads = true, .uploadAfterEdit = true, .keepRunningProject = true}),
      services_(services)
{
}

CMonitorProjPage::~CMonitorProjPage()
{
    if (m_hWnd != 0)
        DestroyWindow();
}

std::vector<std::string> CMonitorProjPage::ProjectNames() const
{
    std::vector<std::string> names;
    monitorpages::WithScheme(services_, [&](XMLMonitorSchemeParser& scheme) {
        for (MonitorProject* project = scheme.GetFirstProject(); project != nullptr; project = scheme.GetNextProject())
            names.emplace_back(project->name);
    });
    return names;
}

bool CMonitorProjPage::ProjectEntries(const std::string& name, std::vector<Entry>* entries) const
{
    bool found = false;
    monitorpages::WithScheme(services_, [&](XMLMonitorSchemeParser& scheme) {
        MonitorProject* project = scheme.FindProject(name.c_str());
        found = project != nullptr;
        if (project == nullptr || entries == nullptr)
            return;
        for (MonitorProjectTask* entry = project->GetFirstTask(); entry != nullptr; entry = project->GetNextTask()) {
            MonitorTask* task = scheme.FindTaskById(entry->taskId);
            entries->push_back(
                {task != nullptr ? std::string(task->name) : std::string(), monitorpages::StartText(entry->beginTime)});
        }
    });
    return found;
}

bool CMonitorProjPage::HasTasks() const
{
    bool hasTask = false;
    monitorpages::WithScheme(services_,
                             [&](XMLMonitorSchemeParser& scheme) { hasTask = scheme.GetFirstTask() != nullptr; });
    return hasTask;
}

bool CMonitorProjPage::ProjectRunning(const std::string& name) const
{
    const CClientConfig* config = monitorpages::ConfigOf(services_);
    return config != nullptr && config->IsProjectRunning(name);
}

bool CMonitorProjPage::DeleteProject(const std::string& name)
{
    int result = -1;
    monitorpages::WithScheme(services_,
                             [&](XMLMonitorSchemeParser& scheme) { result = scheme.DeleteProject(name.c_str()); });
    return result >= 0;
}

void CMonitorProjPage::UploadScheme()
{
    if (services_.uploadScheme)
        services_.uploadScheme();
}

std::unique_ptr<CSchemeProjectEditor> CMonitorProjPage::MakeEditor()
{
    return std::make_unique<CMonitorProjSingleSetDlg>(services_, this);
}
