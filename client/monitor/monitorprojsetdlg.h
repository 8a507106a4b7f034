// CMonitorProjSetDlg: the monitor project sheet (dialog 142), the shared scheme sheet of the bottom
// tool bar's monitor settings: the task page and the project page on two tabs, the import of a
// whole monitor scheme from an XML file and its export. Made once and then only shown and hidden;
// closing clears the shell's sheet-open flag and collapses the device tree. An import is refused
// while a project or task runs; a file that does not load as a monitor scheme changes nothing,
// and one that does is installed under the scheme's lock as it was loaded. UI thread only.
#pragma once

#include <memory>

#include "client/monitor/monitorpageservices.h"
#include "client/monitor/monitorprojpage.h"
#include "client/monitor/monitortaskpage.h"
#include "client/monitor/schemesheetdlg.h"

inline constexpr UINT IDD_MONITOR_PROJ_SET = 142;

class CMonitorProjSetDlg : public CSchemeSheetDlg {
public:
    QEL_DECLARE_RUNTIME_CLASS(CMonitorProjSetDlg)

    explicit CMonitorProjSetDlg(CWnd* parent, MonitorPageServices services);
    ~CMonitorProjSetDlg() override;
    static void RegisterTemplate() { RegisterSheetTemplate(IDD_MONITOR_PROJ_SET); }

    void ReloadPages();
    void OnTabSelChange() override;
    void OnImport() override;
    void OnExport() override;
    void CloseFrame() override;

    CMonitorTaskPage& TaskPage() { return *taskPage_; }
    CSchemeProjectPage& ProjectPage() { return *projectPage_; }
    MonitorPageServices& Services() { return services_; }

protected:
    void MakePages() override;

private:
    MonitorPageServices services_;
    std::unique_ptr<CSchemeProjectPage> projectPage_;
    std::unique_ptr<CMonitorTaskPage> taskPage_;
};
