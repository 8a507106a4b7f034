// CMonitorProjPage: the project tab of the monitor project sheet (dialog 163), the shared project
// page over the monitor scheme: its projects, their entries and the project editor, each change
// uploaded. The running project is neither changed nor deleted. UI thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/monitor/monitorpageservices.h"
#include "client/monitor/schemeprojectpage.h"

inline constexpr UINT IDD_MONITOR_PROJ_PAGE = 163;

class CMonitorProjPage : public CSchemeProjectPage {
public:
    QEL_DECLARE_RUNTIME_CLASS(CMonitorProjPage)

    explicit CMonitorProjPage(const MonitorPageServices& services);
    ~CMonitorProjPage() override;
    static void RegisterTemplate() { RegisterPageTemplate(IDD_MONITOR_PROJ_PAGE); }

protected:
    std::vector<std::string> ProjectNames() const override;
    bool ProjectEntries(const std::string& name, std::vector<Entry>* entries) const override;
    bool HasTasks() const override;
    bool ProjectRunning(const std::string& name) const override;
    bool DeleteProject(const std::string& name) override;
    void UploadScheme() override;
    std::unique_ptr<CSchemeProjectEditor> MakeEditor() override;

private:
    const MonitorPageServices& services_;
};
