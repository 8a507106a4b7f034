// CMonitorProjPage: the project tab of the monitor project sheet (dialog 163), the shared project
// page over the monitor scheme: its projects, their entries and the project editor, each change
// uploaded. The running project is neither changed nor deleted. UI thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "client/monitor/monitorpageservices.h"
#include "client/monitor/schemeprojectpage.h"

inline constexpr UINT IDD_MONITOR_PROJ_PAGE = 163;

class CMonitorProjSingleSetDlg;

class CMonitorProjPage : public CSchemeProjectPage {
public:
    QEL_DECLARE_RUNTIME_CLASS(CMonitorProjPage)

    explicit CMonitorProjPage(const MonitorPageServices& services);
    ~CMonitorProjPage() override;
    static void RegisterTemplate() { RegisterPageTemplate(IDD_MONITOR_PROJ_PAGE); }

    // How the project editor runs (tests answer it); none: modally. The result is the dialog's.
    using EditorRunner = std::function<int(CMonitorProjSingleSetDlg& editor)>;
    void SetEditorRunner(EditorRunner run) { runEditor_ = std::move(run); }

protected:
    std::vector<std::string> ProjectNames() const override;
    bool ProjectEntries(const std::string& name, std::vector<Entry>* entries) const override;
    bool HasTasks() const override;
    bool ProjectRunning(const std::string& name) const override;
    bool DeleteProject(const std::string& name) override;
    void UploadScheme() override;
    int EditProject(const std::string& name, std::string* kept) override;

private:
    const MonitorPageServices& services_;
    EditorRunner runEditor_;
};
