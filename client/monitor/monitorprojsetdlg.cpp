/*
 * Joins the task page and the project page on one tabbed sheet and moves whole schemes between the
 * document and XML files. Both pages work over the sheet's own copy of the services, and so do
 * import and export. An import goes from file to scratch document to text to the scheme in use;
 * after that the pages are reloaded and the scheme is uploaded. Closing only hides the sheet, so
 * its windows remain until the destructor.
 */
#include "client/monitor/monitorprojsetdlg.h"

#include <filesystem>
#include <vector>

#include "base/log/clogger.h"
#include "client/shell/monitorrunstate.h"
#include "model/documents/xmlmonitorschemeparser.h"
#include "platform/ui/hosts.h"

namespace {

constexpr const char* kImportFilter = "XML Files (*.xml) | *.xml|";
constexpr const char* kExportFilter = "XML Files (*.xml) | *.xml|All Files(*.*)|*.*|";

// The scheme as text; false when it does not fit the document's limit.
bool SchemeText(XMLMonitorSchemeParser& scheme, std::vector<char>* text)
{
    // ToString gets a bare pointer and no size, so the buffer is given the document's full limit
    // beforehand. The zero fill also lets callers pass data() on as a C string.
    text->assign(XMLMonitorSchemeParser::kTextLimit, '\0');
    int length = 0;
    return scheme.ToString(text->data(), &length) >= 0;
}

}  // namespace

// The base class is initialised first, so services.context is read before the parameter is moved
// from. The pages are given the member services_, not the parameter, because the project page's
// callbacks keep a reference to it; services_ must therefore stay declared ahead of the pages.
CMonitorProjSetDlg::CMonitorProjSetDlg(CWnd* parent, MonitorPageServices services)
    : CSchemeSheetDlg("MonitorProject", IDD_MONITOR_PROJ_SET, parent, {"MonitorTask", "MonitorProject"},
                      services.context),
      services_(std::move(services)),
      projectPage_(std::make_unique<CMonitorProjPage>(services_)),
      taskPage_(std::make_unique<CMonitorTaskPage>(services_))
{
    RegisterTemplate();
}

CMonitorProjSetDlg::~CMonitorProjSetDlg()
{
    // The pages go first, while the sheet and the tab control they were created on still exist.
    taskPage_.reset();
    projectPage_.reset();
    if (m_hWnd != 0)
        DestroyWindow();
}

void CMonitorProjSetDlg::MakePages()
{
    // The task page starts visible and the project page hidden, which matches the first tab being
    // selected; OnTabSelChange treats index 1 as the project page.
    if (taskPage_->Create(IDD_MONITOR_TASK_PAGE, &tabs_))
        taskPage_->ShowWindow(SW_SHOW);
    if (projectPage_->Create(IDD_MONITOR_PROJ_PAGE, &tabs_))
        projectPage_->ShowWindow(SW_HIDE);
    projectPage_->SetCloseSheet([this] { CloseFrame(); });
}

void CMonitorProjSetDlg::ReloadPages()
{
    projectPage_->ReloadProjects();
    taskPage_->ReloadTasks();
}

void CMonitorProjSetDlg::OnTabSelChange()
{
    const bool projects = tabs_.GetCurSel() == 1;
    projectPage_->ShowWindow(projects ? SW_SHOW : SW_HIDE);
    taskPage_->ShowWindow(projects ? SW_HIDE : SW_SHOW);
}

void CMonitorProjSetDlg::CloseFrame()
{
    if (CMonitorRunState* run = monitorpages::MonitorRunOf(services_))
        run->RunningItem().settingsWindowOpen = 0;
    ShowWindow(SW_HIDE);
    if (services_.collapseDeviceTree)
        services_.collapseDeviceTree();
}

void CMonitorProjSetDlg::OnImport()
{
    const CMonitorRunState* run = monitorpages::MonitorRunOf(services_);
    if (run != nullptr && !run->RunningItem().name.empty()) {
        Box(this, "Please stop the running project or task first!");
        return;
    }
    std::string path;
    if (!qel::ui::Hosts::FileDialogs().OpenFile(GetSafeHwnd(), Translate()("Import"), kImportFilter, &path) ||
        path.empty())
        return;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        Box(this, "failed to load xml!");
        return;
    }
    // The file is read once into a scratch document; only a document that loaded whole is put in
    // force, under the scheme's lock, and the scheme in force is left as it was otherwise.
    XMLMonitorSchemeParser scratch;
    std::vector<char> text;
    // SchemeText runs only after a successful load. What is installed later is the scratch
    // document written out again, not the raw bytes of the file.
    if (scratch.LoadFile(path.c_str()) < 0 || !SchemeText(scratch, &text)) {
        QEL_LOG(LOG_WARNING, "monitor scheme: \"%s\" is not imported: %s", path.c_str(), scratch.GetLastError());
        Box(this, "failed to load xml!");
        return;
    }
    bool installed = false;
    const bool reached = monitorpages::WithScheme(services_, [&](XMLMonitorSchemeParser& scheme) {
        std::vector<char> before;
        // ParseString works on the scheme in use, so its text is taken beforehand; after a refused
        // parse that text is parsed back in.
        const bool kept = SchemeText(scheme, &before);
        if (scheme.ParseString(text.data()) >= 0) {
            installed = true;
        } else if (kept) {
            scheme.ParseString(before.data());
        }
    });
    if (!reached || !installed) {
        Box(this, "failed to load xml!");
        return;
    }
    QEL_LOG(LOG_INFO, "monitor scheme: imported from \"%s\"", path.c_str());
    ReloadPages();
    if (services_.uploadScheme)
        services_.uploadScheme();
}

void CMonitorProjSetDlg::OnExport()
{
    std::string path;
    if (!qel::ui::Hosts::FileDialogs().SaveFile(GetSafeHwnd(), Translate()("Export"), kExportFilter, "xml", {},
                                                &path) ||
        path.empty())
        return;
    int result = -1;
    monitorpages::WithScheme(services_,
                             [&](XMLMonitorSchemeParser& scheme) { result = scheme.SaveFile(path.c_str()); });
    if (result < 0)
        Box(this, "Failed to export file!", MB_OK);
}
