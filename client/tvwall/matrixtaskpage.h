// CMatrixTaskPage: the "MatrixTask" page of the TV-wall configuration sheet (dialog 333): the
// TV-wall scheme's tasks by name, the cameras of the selected one, and New, Modify and Delete. New
// and Modify open the task editor, which this page owns and creates hidden (the sheet is hidden
// while the editor is open); Delete removes the task (and its entries in every TV-wall project) and
// uploads the scheme. A plain child page: the sheet puts it into its tab. UI thread only.
#pragma once

#include <memory>
#include <string>

#include "client/skin/xpbutton.h"
#include "client/tvwall/matrixtaskpageservices.h"
#include "client/tvwall/matrixtasksetdlg.h"
#include "platform/ui/cdialog.h"
#include "platform/ui/gdi.h"
#include "ui/toolkit/devicetree.h"
#include "ui/toolkit/listctrlex.h"

class TVWallTask;

inline constexpr UINT IDD_MATRIX_TASK_PAGE = 333;
inline constexpr UINT IDC_MTASK_PAGE_TREE = 1091;
inline constexpr UINT IDC_MTASK_PAGE_ITEMS = 1122;
inline constexpr UINT IDC_MTASK_PAGE_NEW = 1113;
inline constexpr UINT IDC_MTASK_PAGE_MODIFY = 1114;
inline constexpr UINT IDC_MTASK_PAGE_DELETE = 1115;
inline constexpr UINT IDC_MTASK_PAGE_GROUP_TREE = 1099;
inline constexpr UINT IDC_MTASK_PAGE_GROUP_ITEMS = 1100;

class CMatrixTaskPage : public CDialog {
public:
    QEL_DECLARE_RUNTIME_CLASS(CMatrixTaskPage)

    explicit CMatrixTaskPage(const MatrixTaskPageServices& services);
    ~CMatrixTaskPage() override;
    static void RegisterTemplate();

    void ReloadTasks();
    void OnNewTask();
    void OnModifyTask();
    void OnDeleteTask();
    // The editor closed; saved: it stored the task in the scheme.
    void OnTaskEditorClosed(int saved);
    void ShowTaskItems(TVWallTask* task);

    CTreeCtrlEx& TaskTree() { return taskTree_; }
    CListCtrlEx& ItemList() { return itemList_; }
    CMatrixTaskSetDlg* Editor() const { return editor_.get(); }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

private:
    CWnd* Sheet();
    XMLTVWallSchemeParser* Scheme() const;
    std::string SelectedName() const;
    void ShowEditor();
    // Deletes the selected task without asking; false when the scheme refused.
    bool DeleteSelected();

    const MatrixTaskPageServices services_;  // a copy: the page is often made from a temporary
    CTreeCtrlEx taskTree_;
    CListCtrlEx itemList_;
    std::unique_ptr<CMatrixTaskSetDlg> editor_;
    CWinXPButtonST newButton_, modifyButton_, deleteButton_;
    CBrush background_, editBrush_;
};
