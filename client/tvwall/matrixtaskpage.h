// CMatrixTaskPage: the "MatrixTask" page of the TV-wall configuration sheet (dialog 333): the
// TV-wall scheme's tasks by name, the cameras of the selected one, and New, Modify and Delete. New
// and Modify open the task editor, which this page owns and creates hidden (the sheet is hidden
// while the editor is open); Delete removes the task (and its entries in every TV-wall project) and
// uploads the scheme. A plain child page: the sheet puts it into its tab. UI thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/monitor/schemetaskpage.h"
#include "client/tvwall/matrixtaskpageservices.h"
#include "client/tvwall/matrixtasksetdlg.h"

class TVWallTask;

inline constexpr UINT IDD_MATRIX_TASK_PAGE = 333;

class CMatrixTaskPage : public CSchemeTaskPage {
public:
    QEL_DECLARE_RUNTIME_CLASS(CMatrixTaskPage)

    explicit CMatrixTaskPage(const MatrixTaskPageServices& services);
    ~CMatrixTaskPage() override;
    static void RegisterTemplate() { RegisterPageTemplate(IDD_MATRIX_TASK_PAGE); }

    void OnNewTask() override;
    void OnModifyTask() override;
    // The editor closed; saved: it stored the task in the scheme.
    void OnTaskEditorClosed(int saved);
    void ShowTaskItems(TVWallTask* task);

    CMatrixTaskSetDlg* Editor() const { return editor_.get(); }

protected:
    std::vector<std::string> TaskNames() const override;
    // A name the scheme does not hold leaves the list as it is.
    void ShowTask(const std::string& name) override;
    bool MayDelete(const std::string&) override { return true; }
    bool DeleteTask(const std::string& name) override;
    void UploadScheme() override;
    void CreateEditor() override;

private:
    XMLTVWallSchemeParser* Scheme() const;
    void ShowEditor();

    const MatrixTaskPageServices services_;  // a copy: the page is often made from a temporary
    std::unique_ptr<CMatrixTaskSetDlg> editor_;
};
