// CMonitorTaskPage: the task tab of the monitor project sheet (dialog 165): the monitor scheme's
// tasks by name, the camera items of the selected one, and New, Modify and Delete. New and Modify
// open the task editor, which this page owns (hiding the sheet while it is open and putting the
// device tree beside it); Delete removes the task (and its entries in every project) and uploads
// the scheme. A task that runs, alone or in the running project, is neither changed nor deleted.
// UI thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/monitor/monitorpageservices.h"
#include "client/monitor/monitortasksetdlg.h"
#include "client/monitor/schemetaskpage.h"

inline constexpr UINT IDD_MONITOR_TASK_PAGE = 165;

class CMonitorTaskPage : public CSchemeTaskPage {
public:
    QEL_DECLARE_RUNTIME_CLASS(CMonitorTaskPage)

    explicit CMonitorTaskPage(const MonitorPageServices& services);
    ~CMonitorTaskPage() override;
    static void RegisterTemplate() { RegisterPageTemplate(IDD_MONITOR_TASK_PAGE); }

    void OnNewTask() override;
    void OnModifyTask() override;
    // The task editor closed; saved: it wrote the task into the scheme.
    void OnTaskEditorClosed(bool saved);
    // Shows the items of the named task (none: the list is emptied).
    void ShowTaskItems(const std::string& name);

    CMonitorTaskSetDlg* Editor() const { return editor_.get(); }

protected:
    std::vector<std::string> TaskNames() const override;
    void ShowTask(const std::string& name) override { ShowTaskItems(name); }
    bool MayDelete(const std::string& name) override;
    bool DeleteTask(const std::string& name) override;
    void UploadScheme() override;
    void CreateEditor() override;

private:
    // The configuration holds a schedule of the task (a running project's); false without a context.
    bool TaskScheduled(const std::string& name) const;
    // Shows the editor with the device tree beside it.
    void ShowEditor();

    const MonitorPageServices& services_;
    std::unique_ptr<CMonitorTaskSetDlg> editor_;
};
