// CSchemeProjectPage: the project tab of a scheme's project sheet, one page for both schemes (the
// monitor scheme's, CMonitorProjPage, and the TV-wall scheme's, CMatrixProjPage):
// the scheme's projects by name, the entries (task, start time) of the selected one, and New,
// Modify and Delete through the scheme's project editor. A running project is never deleted. Esc closes the
// sheet as its Exit button does; Enter closes nothing. A scheme's page file makes the page with its
// document (its projects, tasks and editor) and the few rules that differ. UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/monitor/schemeprojecteditor.h"
#include "client/monitor/schemesheetpage.h"

inline constexpr UINT IDC_PROJ_PAGE_TREE = 1092;
inline constexpr UINT IDC_PROJ_PAGE_ENTRIES = IDC_PAGE_LIST;
inline constexpr UINT IDC_PROJ_PAGE_NEW = 1110;
inline constexpr UINT IDC_PROJ_PAGE_MODIFY = 1111;
inline constexpr UINT IDC_PROJ_PAGE_DELETE = 1112;

class CSchemeProjectPage : public CSchemeSheetPage {
public:
    // What tells one scheme's page from the other's.
    struct Rules {
        // The heads of the entry list are widened to stay readable in the header's font.
        bool fitColumnHeads = false;
        // A new or modified project is uploaded at once (a deleted one always is).
        bool uploadAfterEdit = false;
        // A running project is not modified ("Project is now running.Can't be changed!");
        // otherwise only a project the scheme holds is.
        bool keepRunningProject = false;
        // The delete question comes before the running check.
        bool askBeforeRunningCheck = false;
    };
    // One row of the entry list: the task's name (empty when it is gone) and the start "HH:MM".
    struct Entry {
        std::string task;
        std::string start;
    };
    // The scheme's document as the page reads and changes it.
    struct Document {
        std::function<std::vector<std::string>()> projectNames;
        // The entries of a project (entries null: none asked); false when the scheme has no
        // project of that name.
        std::function<bool(const std::string& name, std::vector<Entry>* entries)> projectEntries;
        std::function<bool()> hasTasks;
        std::function<bool(const std::string& name)> projectRunning;
        std::function<bool(const std::string& name)> deleteProject;
        std::function<void()> uploadScheme;
        // The scheme's project editor over the page.
        std::function<std::unique_ptr<CSchemeProjectEditor>(CWnd* page)> makeEditor;
    };

    // className: the page's name in the window table; the page registers its dialog template (the
    // same controls for both schemes).
    // context: the services' (the page's language; null: texts as they are).
    CSchemeProjectPage(const char* className, UINT templateId, const Rules& rules, Document document,
                       const ClientContext* context);
    ~CSchemeProjectPage() override;
    const char* GetRuntimeClassName() const override { return className_; }

    void ReloadProjects() { ReloadItems(); }
    // The entries of the named project; none (or empty): the list is emptied.
    void ShowProjectTasks(const std::string& projectName);
    void OnNewProject();
    void OnModifyProject();
    void OnDeleteProject();
    void OnTreeSelChanged();

    CTreeCtrlEx& ProjectTree() { return tree_; }
    CListCtrlEx& EntryList() { return list_; }

    // How the project editor runs (tests answer it); none: modally. The result is the dialog's.
    using EditorRunner = std::function<int(CSchemeProjectEditor& editor)>;
    void SetEditorRunner(EditorRunner run) { runEditor_ = std::move(run); }

private:
    static constexpr Layout kLayout{IDC_PROJ_PAGE_TREE,   IDC_PROJ_PAGE_NEW, IDC_PROJ_PAGE_MODIFY,
                                    IDC_PROJ_PAGE_DELETE, "ProjectList",     138};

    std::vector<std::string> ItemNames() const override { return document_.projectNames(); }
    void ShowItem(const std::string& name) override { ShowProjectTasks(name); }
    void NewItem() override { OnNewProject(); }
    void ModifyItem() override { OnModifyProject(); }
    void DeleteItem() override { OnDeleteProject(); }
    void SelectionChanged() override { OnTreeSelChanged(); }
    bool ProjectExists(const std::string& name) const { return document_.projectEntries(name, nullptr); }
    // The project editor in add mode (name empty) or for the named project: IDOK with the name
    // of the project it kept.
    int EditProject(const std::string& name, std::string* kept);

    const char* className_;
    Rules rules_;
    Document document_;
    EditorRunner runEditor_;
};
