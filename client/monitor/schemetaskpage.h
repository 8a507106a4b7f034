// CSchemeTaskPage: the task tab of a scheme's sheet, one page for both schemes (the monitor
// scheme's CMonitorTaskPage and the TV-wall scheme's CMatrixTaskPage): the scheme's tasks by name,
// the camera items of the selected one, and New, Modify and Delete. New and Modify open the
// scheme's task editor, which the scheme's page owns; Delete asks, removes the task (and its entries
// in every project) and uploads the scheme. A scheme's page supplies the document, the editor and
// the item rows. UI thread only.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "client/monitor/schemesheetpage.h"

inline constexpr UINT IDC_TASK_PAGE_TREE = 1091;
inline constexpr UINT IDC_TASK_PAGE_ITEMS = IDC_PAGE_LIST;
inline constexpr UINT IDC_TASK_PAGE_NEW = 1113;
inline constexpr UINT IDC_TASK_PAGE_MODIFY = 1114;
inline constexpr UINT IDC_TASK_PAGE_DELETE = 1115;

class CSchemeTaskPage : public CSchemeSheetPage {
public:
    ~CSchemeTaskPage() override;

    void ReloadTasks() { ReloadItems(); }
    virtual void OnNewTask() = 0;
    virtual void OnModifyTask() = 0;
    void OnDeleteTask();

    CTreeCtrlEx& TaskTree() { return tree_; }
    CListCtrlEx& ItemList() { return list_; }

protected:
    // What tells one scheme's page from the other's.
    struct Rules {
        // The item list's heads and widths; a column without a head keeps its width (hidden at 0),
        // the others widen where their head would be cut.
        std::vector<std::pair<const char*, int>> columns;
        // Delete says nothing while there is no task at all (else it asks for a selection).
        bool quietDeleteWhenEmpty = false;
        // Esc hides the sheet and Enter is swallowed.
        bool escHidesSheet = false;
    };

    CSchemeTaskPage(UINT templateId, Rules rules, const ClientContext* context);
    static void RegisterPageTemplate(UINT templateId) { CSchemeSheetPage::RegisterPageTemplate(templateId, kLayout); }

    // ---- The scheme's document and editor ----
    virtual std::vector<std::string> TaskNames() const = 0;
    // The item list shows the named task (none or empty: the list is emptied).
    virtual void ShowTask(const std::string& name) = 0;
    // false (the operator told why) when the task may not be deleted now.
    virtual bool MayDelete(const std::string& name) = 0;
    virtual bool DeleteTask(const std::string& name) = 0;
    virtual void UploadScheme() = 0;
    // The editor made (hidden), once the page is.
    virtual void CreateEditor() = 0;

    // Deletes the selected task without asking; false (with the text) when the scheme refused.
    bool DeleteSelected();

    BOOL OnInitDialog() override;

private:
    static constexpr Layout kLayout{IDC_TASK_PAGE_TREE,   IDC_TASK_PAGE_NEW, IDC_TASK_PAGE_MODIFY,
                                    IDC_TASK_PAGE_DELETE, "Mission",         98};

    std::vector<std::string> ItemNames() const override { return TaskNames(); }
    void ShowItem(const std::string& name) override { ShowTask(name); }
    void NewItem() override { OnNewTask(); }
    void ModifyItem() override { OnModifyTask(); }
    void DeleteItem() override { OnDeleteTask(); }
    void SelectionChanged() override;

    bool quietDeleteWhenEmpty_;
};
