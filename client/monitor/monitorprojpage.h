// CMonitorProjPage: the project tab of the monitor project sheet (dialog 163): the scheme's
// projects by name, the entries (task, start time) of the selected one, and New, Modify and
// Delete through the project editor, each change uploaded. The running project is neither
// changed nor deleted. Esc closes the sheet as its Exit button does; Enter closes nothing. UI
// thread only.
#pragma once

#include <functional>
#include <string>

#include "client/monitor/monitorpageservices.h"
#include "client/skin/xpbutton.h"
#include "platform/ui/cdialog.h"
#include "platform/ui/gdi.h"
#include "ui/toolkit/devicetree.h"
#include "ui/toolkit/listctrlex.h"

inline constexpr UINT IDD_MONITOR_PROJ_PAGE = 163;
inline constexpr UINT IDC_PROJ_PAGE_TREE = 1092;
inline constexpr UINT IDC_PROJ_PAGE_ENTRIES = 1122;
inline constexpr UINT IDC_PROJ_PAGE_NEW = 1110;
inline constexpr UINT IDC_PROJ_PAGE_MODIFY = 1111;
inline constexpr UINT IDC_PROJ_PAGE_DELETE = 1112;

class CMonitorProjSingleSetDlg;

class CMonitorProjPage : public CDialog {
public:
    QEL_DECLARE_RUNTIME_CLASS(CMonitorProjPage)

    explicit CMonitorProjPage(const MonitorPageServices& services);
    ~CMonitorProjPage() override;
    static void RegisterTemplate();

    void ReloadProjects();
    // The entries of the named project; none (or empty): the list is emptied.
    void ShowProjectTasks(const std::string& projectName);
    void OnNewProject();
    void OnModifyProject();
    void OnDeleteProject();
    void OnTreeSelChanged();

    // How the sheet is closed (Esc); none: the window two levels up is hidden.
    void SetCloseSheet(std::function<void()> close) { closeSheet_ = std::move(close); }
    // How the project editor runs (tests answer it); none: modally. The result is the dialog's.
    using EditorRunner = std::function<int(CMonitorProjSingleSetDlg& editor)>;
    void SetEditorRunner(EditorRunner run) { runEditor_ = std::move(run); }

    // Esc closes the sheet; Enter is swallowed.
    BOOL PreTranslateMessage(MSG* msg) override;

    CTreeCtrlEx& ProjectTree() { return projectTree_; }
    CListCtrlEx& EntryList() { return entryList_; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

private:
    std::string SelectedName() const;
    int RunEditor(CMonitorProjSingleSetDlg& editor);

    const MonitorPageServices& services_;
    CWinXPButtonST newButton_, deleteButton_, modifyButton_;
    CTreeCtrlEx projectTree_;
    CListCtrlEx entryList_;
    std::function<void()> closeSheet_;
    EditorRunner runEditor_;
    CBrush background_, editBrush_;
};
