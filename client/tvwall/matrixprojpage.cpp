#include "client/tvwall/matrixprojpage.h"

#include "client/tvwall/matrixprojsinglesetdlg.h"
#include "model/documents/xmltvwallschemeparser.h"

CMatrixProjPage::CMatrixProjPage(const TvWallPageServices& services)
    : CSchemeProjectPage(IDD_MATRIX_PROJ_PAGE, {.askBeforeRunningCheck = true}), services_(services)
{
}

CMatrixProjPage::~CMatrixProjPage()
{
    if (m_hWnd != 0)
        DestroyWindow();
}

XMLTVWallSchemeParser* CMatrixProjPage::Scheme() const
{
    return services_.scheme ? services_.scheme() : nullptr;
}

std::vector<std::string> CMatrixProjPage::ProjectNames() const
{
    std::vector<std::string> names;
    if (XMLTVWallSchemeParser* scheme = Scheme())
        for (MonitorProject* project = scheme->GetFirstProject(); project != nullptr;
             project = scheme->GetNextProject())
            names.emplace_back(project->name);
    return names;
}

bool CMatrixProjPage::ProjectEntries(const std::string& name, std::vector<Entry>* entries) const
{
    XMLTVWallSchemeParser* scheme = Scheme();
    MonitorProject* project = scheme != nullptr ? scheme->FindProject(name.c_str()) : nullptr;
    if (project == nullptr)
        return false;
    for (MonitorProjectTask* entry = entries != nullptr ? project->GetFirstTask() : nullptr; entry != nullptr;
         entry = project->GetNextTask()) {
        TVWallTask* task = scheme->FindTaskById(entry->taskId);
        entries->push_back(
            {task != nullptr ? std::string(task->name) : std::string(), tvwallpages::TimeText(entry->beginTime)});
    }
    return true;
}

bool CMatrixProjPage::HasTasks() const
{
    XMLTVWallSchemeParser* scheme = Scheme();
    return scheme != nullptr && scheme->GetFirstTask() != nullptr;
}

bool CMatrixProjPage::ProjectRunning(const std::string& name) const
{
    return services_.monitorProjectRunning && services_.monitorProjectRunning(name);
}

bool CMatrixProjPage::DeleteProject(const std::string& name)
{
    XMLTVWallSchemeParser* scheme = Scheme();
    return scheme != nullptr && scheme->DeleteProject(name.c_str()) >= 0;
}

void CMatrixProjPage::UploadScheme()
{
    if (services_.uploadScheme)
        services_.uploadScheme();
}

std::unique_ptr<CSchemeProjectEditor> CMatrixProjPage::MakeEditor()
{
    return std::make_unique<CMatrixProjSingleSetDlg>(services_, this);
}
