/*
 * Connects the TV-wall scheme to the shared project page by filling in the callbacks through which
 * that page lists, checks, deletes, uploads and edits projects. The callbacks ask the services for
 * the scheme on each call instead of keeping a pointer, and a missing scheme gives an empty list
 * or false. They hold the services by reference, so the services must outlive the page.
 */
#include "client/tvwall/matrixprojpage.h"

#include "client/tvwall/matrixprojsinglesetdlg.h"
#include "model/documents/xmltvwallschemeparser.h"

namespace {

CSchemeProjectPage::Document SchemeDocument(const TvWallPageServices& services)
{
    CSchemeProjectPage::Document document;
    // Captured by value below, because this local ends when the function returns.
    auto scheme = [&services]() -> XMLTVWallSchemeParser* { return services.scheme ? services.scheme() : nullptr; };
    document.projectNames = [scheme] {
        std::vector<std::string> names;
        if (XMLTVWallSchemeParser* tvwall = scheme())
            for (MonitorProject* project = tvwall->GetFirstProject(); project != nullptr;
                 project = tvwall->GetNextProject())
                names.emplace_back(project->name);
        return names;
    };
    document.projectEntries = [scheme](const std::string& name, std::vector<CSchemeProjectPage::Entry>* entries) {
        XMLTVWallSchemeParser* tvwall = scheme();
        MonitorProject* project = tvwall != nullptr ? tvwall->FindProject(name.c_str()) : nullptr;
        if (project == nullptr)
            return false;
        // With null entries the loop is skipped, and the result only tells whether the project
        // exists.
        for (MonitorProjectTask* entry = entries != nullptr ? project->GetFirstTask() : nullptr; entry != nullptr;
             entry = project->GetNextTask()) {
            // A period whose task was deleted keeps its row, with an empty name.
            TVWallTask* task = tvwall->FindTaskById(entry->taskId);
            entries->push_back(
                {task != nullptr ? std::string(task->name) : std::string(), tvwallpages::TimeText(entry->beginTime)});
        }
        return true;
    };
    document.hasTasks = [scheme] {
        XMLTVWallSchemeParser* tvwall = scheme();
        return tvwall != nullptr && tvwall->GetFirstTask() != nullptr;
    };
    document.projectRunning = [&services](const std::string& name) {
        return services.monitorProjectRunning && services.monitorProjectRunning(name);
    };
    document.deleteProject = [scheme](const std::string& name) {
        XMLTVWallSchemeParser* tvwall = scheme();
        return tvwall != nullptr && tvwall->DeleteProject(name.c_str()) >= 0;
    };
    document.uploadScheme = [&services] {
        if (services.uploadScheme)
            services.uploadScheme();
    };
    document.makeEditor = [&services](CWnd* page) -> std::unique_ptr<CSchemeProjectEditor> {
        return std::make_unique<CMatrixProjSingleSetDlg>(services, page);
    };
    return document;
}

}  // namespace

// The rule makes a delete ask for confirmation before it checks whether the project is running.
CMatrixProjPage::CMatrixProjPage(const TvWallPageServices& services)
    : CSchemeProjectPage("CMatrixProjPage", IDD_MATRIX_PROJ_PAGE, Rules{.askBeforeRunningCheck = true},
                         SchemeDocument(services), services.context)
{
}
