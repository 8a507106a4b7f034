// CMatrixProjPage: the "MatrixProject" tab of the TV-wall sheet (dialog 334): the TV-wall scheme's
// projects by name, the periods (task, start) of the selected one, and New, Modify and Delete
// through the TV-wall project editor. The editor uploads what it saves; Delete uploads the scheme
// itself. Esc hides the sheet; Enter is swallowed. UI thread only.
#pragma once

#include <functional>
#include <string>

#include "client/skin/xpbutton.h"
#include "client/tvwall/tvwallpageservices.h"
#include "platform/ui/cdialog.h"
#include "platform/ui/gdi.h"
#include "ui/toolkit/devicetree.h"
#include "ui/toolkit/listctrlex.h"

inline constexpr UINT IDD_MATRIX_PROJ_PAGE = 334;
inline constexpr UINT IDC_MATRIX_PAGE_TREE = 1092;
inline constexpr UINT IDC_MATRIX_PAGE_ENTRIES = 1122;
inline constexpr UINT IDC_MATRIX_PAGE_NEW = 1110;
inline constexpr UINT IDC_MATRIX_PAGE_MODIFY = 1111;
inline constexpr UINT IDC_MATRIX_PAGE_DELETE = 1112;

class CMatrixProjSingleSetDlg;

class CMatrixProjPage : public CDialog {
public:
    QEL_DECLARE_RUNTIME_CLASS(CMatrixProjPage)

    explicit CMatrixProjPage(const TvWallPageServices& services);
    ~CMatrixProjPage() override;
    static void RegisterTemplate();

    void ReloadProjects();
    // The periods of the named project; none (or empty): the list is emptied.
    void ShowProjectTasks(const std::string& projectName);
    void OnNewProject();
    void OnModifyProject();
    void OnDeleteProject();
    void OnTreeSelChanged();

    // How the sheet is hidden (Esc); none: the window two levels up is hidden.
    void SetCloseSheet(std::function<void()> close) { closeSheet_ = std::move(close); }
    // How the project editor runs (tests answer it); none: modally. The result is the dialog's.
    using EditorRunner = std::function<int(CMatrixProjSingleSetDlg& editor)>;
    void SetEditorRunner(EditorRunner run) { runEditor_ = std::move(run); }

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
    int RunEditor(CMatrixProjSingleSetDlg& editor);
    XMLTVWallSchemeParser* Scheme() const;

    const TvWallPageServices& services_;
    CWinXPButtonST newButton_, deleteButton_, modifyButton_;
    CTreeCtrlEx projectTree_;
    CListCtrlEx entryList_;
    std::function<void()> closeSheet_;
    EditorRunner runEditor_;
    CBrush background_, editBrush_;
};
