// CMonitorTaskPage: the task tab of the monitor project sheet (dialog 165): the monitor scheme's
// tasks by name, the camera items of the selected one, and New, Modify and Delete. New and Modify
// open the task editor, which this page owns (hiding the sheet while it is open and putting the
// device tree beside it); Delete removes the task (and its entries in every project) and uploads
// the scheme. A task that runs, alone or in the running project, is neither changed nor deleted.
// UI thread only.
#pragma once

#include <memory>
#include <string>

#include "client/monitor/monitorpageservices.h"
#include "client/monitor/monitortasksetdlg.h"
#include "client/skin/xpbutton.h"
#include "platform/ui/cdialog.h"
#include "platform/ui/gdi.h"
#include "ui/toolkit/devicetree.h"
#include "ui/toolkit/listctrlex.h"

inline constexpr UINT IDD_MONITOR_TASK_PAGE = 165;
inline constexpr UINT IDC_TASK_PAGE_TREE = 1091;
inline constexpr UINT IDC_TASK_PAGE_ITEMS = 1122;
inline constexpr UINT IDC_TASK_PAGE_NEW = 1113;
inline constexpr UINT IDC_TASK_PAGE_MODIFY = 1114;
inline constexpr UINT IDC_TASK_PAGE_DELETE = 1115;
inline constexpr UINT IDC_PAGE_GROUP_LIST = 1099;
inline constexpr UINT IDC_PAGE_GROUP_ITEMS = 1100;

class CMonitorTaskPage : public CDialog {
public:
    QEL_DECLARE_RUNTIME_CLASS(CMonitorTaskPage)

    explicit CMonitorTaskPage(const MonitorPageServices& services);
    ~CMonitorTaskPage() override;
    static void RegisterTemplate();

    void ReloadTasks();
    void OnNewTask();
    void OnModifyTask();
    void OnDeleteTask();
    // The task editor closed; saved: it wrote the task into the scheme.
    void OnTaskEditorClosed(bool saved);
    // Shows the items of the named task (none: the list is emptied).
    void ShowTaskItems(const std::string& name);

    CTreeCtrlEx& TaskTree() { return taskTree_; }
    CListCtrlEx& ItemList() { return itemList_; }
    CMonitorTaskSetDlg* Editor() const { return editor_.get(); }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

private:
    CWnd* Sheet();
    std::string SelectedName() const;
    // Shows the editor with the device tree beside it.
    void ShowEditor();

    const MonitorPageServices& services_;
    CTreeCtrlEx taskTree_;
    CListCtrlEx itemList_;
    std::unique_ptr<CMonitorTaskSetDlg> editor_;
    CWinXPButtonST newButton_, modifyButton_, deleteButton_;
    CBrush background_, editBrush_;
};
