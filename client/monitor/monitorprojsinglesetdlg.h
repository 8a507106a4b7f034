// CMonitorProjSingleSetDlg: the monitor project editor (dialog 176), the shared project editor over
// the monitor scheme: its rows are entries (task and "HH:mm" start, the start being a row's
// identity); OK writes the name and the rows into the monitor scheme under its lock (rows whose
// task has gone are dropped). Uploading is the caller's. UI thread only.
#pragma once

#include <string>
#include <vector>

#include "client/monitor/monitorpageservices.h"
#include "client/monitor/schemeprojecteditor.h"

inline constexpr UINT IDD_MONITOR_PROJ_SINGLE_SET = 176;

class CMonitorProjSingleSetDlg : public CSchemeProjectEditor {
public:
    QEL_DECLARE_RUNTIME_CLASS(CMonitorProjSingleSetDlg)

    CMonitorProjSingleSetDlg(const MonitorPageServices& services, CWnd* parent = nullptr);
    static void RegisterTemplate();

protected:
    std::vector<std::string> TaskNames() const override;
    std::vector<Row> ProjectRows(const std::string& name) const override;
    Written WriteProject(int mode, const std::string& name, const std::string& projectName,
                         const std::vector<Row>& rows) override;

private:
    const MonitorPageServices& services_;
};
