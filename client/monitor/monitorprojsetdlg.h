// CMonitorProjSetDlg: the monitor project sheet (dialog 142), the modeless popup of the bottom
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
#include "client/skin/xpbutton.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/tabctrl.h"

inline constexpr UINT IDD_MONITOR_PROJ_SET = 142;
inline constexpr UINT IDC_SHEET_TABS = 1006;
inline constexpr UINT IDC_SHEET_EXIT = 1146;
inline constexpr UINT IDC_SHEET_EXPORT = 1125;
inline constexpr UINT IDC_SHEET_IMPORT = 1124;

class CMonitorProjSetDlg : public CPopDlgFrame {
public:
    QEL_DECLARE_RUNTIME_CLASS(CMonitorProjSetDlg)

    explicit CMonitorProjSetDlg(CWnd* parent, MonitorPageServices services);
    ~CMonitorProjSetDlg() override;
    static void RegisterTemplate();

    void ReloadPages();
    void OnTabSelChange();
    void OnImport();
    void OnExport();
    void CloseFrame() override;

    CMonitorTaskPage& TaskPage() { return *taskPage_; }
    CMonitorProjPage& ProjectPage() { return *projectPage_; }
    CTabCtrlEx& Tabs() { return tabs_; }
    MonitorPageServices& Services() { return services_; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    MonitorPageServices services_;
    std::unique_ptr<CMonitorProjPage> projectPage_;
    std::unique_ptr<CMonitorTaskPage> taskPage_;
    CWinXPButtonST exitButton_, exportButton_, importButton_;
    CTabCtrlEx tabs_;
};
