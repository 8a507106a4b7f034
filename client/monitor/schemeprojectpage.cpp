/*
 * Carries out the project tab's commands through the callbacks in document_, so the page holds no
 * projects of its own. The base class turns button clicks, double clicks and selection changes
 * into overrides that land in the On... methods here. A command checks what must hold, runs the
 * editor or asks, and then brings the tree and the entry list into line. The upload comes last,
 * after the change has been made.
 */
#include "client/monitor/schemeprojectpage.h"

CSchemeProjectPage::CSchemeProjectPage(const char* className, UINT templateId, const Rules& rules, Document document,
                                       const ClientContext* context)
    : CSchemeSheetPage(templateId, kLayout,
                       {{{"SerialNum", 80}, {"MissionName", 100}, {"StartTime", 100}}, rules.fitColumnHeads, true},
                       context),
      className_(className),
      rules_(rules),
      document_(std::move(document))
{
}

CSchemeProjectPage::~CSchemeProjectPage()
{
    // The window goes while this object is still whole. Messages sent during the destruction can
    // reach the overrides and document_, which no longer exist once a base destructor runs.
    if (m_hWnd != 0)
        DestroyWindow();
}

void CSchemeProjectPage::ShowProjectTasks(const std::string& projectName)
{
    // Emptied before the lookup, so an empty or unknown name leaves no rows of the project shown
    // before.
    list_.DeleteAllItems();
    std::vector<Entry> entries;
    if (projectName.empty() || !document_.projectEntries(projectName, &entries))
        return;
    for (size_t i = 0; i < entries.size(); ++i) {
        // The serial number is the position plus one: entry 0 is shown as "1".
        const int row = list_.InsertItem(static_cast<int>(i), std::to_string(i + 1));
        list_.SetItemText(row, 1, entries[i].task);
        list_.SetItemText(row, 2, entries[i].start);
    }
}

int CSchemeProjectPage::EditProject(const std::string& name, std::string* kept)
{
    // The editor lives for this call alone, so its name is copied out before it is destroyed. That
    // happens on a cancel too: callers test the result before they use the name.
    std::unique_ptr<CSchemeProjectEditor> editor = document_.makeEditor(this);
    editor->SetProject(name.empty() ? CSchemeProjectEditor::kModeAdd : CSchemeProjectEditor::kModeModify, name);
    const int result = runEditor_ ? runEditor_(*editor) : static_cast<int>(editor->DoModal());
    *kept = editor->Name();
    return result;
}

void CSchemeProjectPage::OnNewProject()
{
    if (!document_.hasTasks()) {
        Box(this, "Please add some tasks firstly!");
        return;
    }
    std::string name;
    if (EditProject({}, &name) != IDOK)
        return;
    HTREEITEM item = tree_.InsertItem(name);
    tree_.SelectItem(item);
    ShowProjectTasks(name);
    if (rules_.uploadAfterEdit)
        document_.uploadScheme();
}

void CSchemeProjectPage::OnModifyProject()
{
    if (tree_.GetRootItem() == nullptr || tree_.GetSelectedItem() == nullptr)
        return;
    const std::string name = SelectedName();
    // With keepRunningProject the running check is the one gate; without it, a name the scheme no
    // longer holds ends the command without a message.
    if (rules_.keepRunningProject && document_.projectRunning(name)) {
        Box(this, "Project is now running.Can't be changed!");
        return;
    }
    if (!rules_.keepRunningProject && !ProjectExists(name))
        return;
    std::string kept;
    if (EditProject(name, &kept) != IDOK)
        return;
    ShowProjectTasks(name);
    if (rules_.uploadAfterEdit)
        document_.uploadScheme();
}

void CSchemeProjectPage::OnDeleteProject()
{
    if (tree_.GetRootItem() == nullptr)
        return;
    HTREEITEM selected = tree_.GetSelectedItem();
    if (selected == nullptr) {
        Box(this, "You must selcet a project item first!");
        return;
    }
    // Asked at one of two places, never both: before the running check when askBeforeRunningCheck
    // is set, otherwise after it, so that a running project is refused without a question.
    auto confirmed = [this] {
        return Box(this, "Are you sure to delete this project?", MB_YESNO | MB_ICONQUESTION) == IDYES;
    };
    if (rules_.askBeforeRunningCheck && !confirmed())
        return;
    const std::string name = SelectedName();
    if (document_.projectRunning(name)) {
        Box(this, "Project is now running.Can't be deleted!");
        return;
    }
    if (!rules_.askBeforeRunningCheck && !confirmed())
        return;
    if (!document_.deleteProject(name)) {
        Box(this, "Failed to delete project!");
        return;
    }
    // The row leaves the tree after the document has let the project go; a failed delete leaves
    // the tree as it was.
    monitorpages::RemoveTreeRow(tree_, selected, list_, [this](const std::string& next) { ShowProjectTasks(next); });
    document_.uploadScheme();
}

void CSchemeProjectPage::OnTreeSelChanged()
{
    if (tree_.GetSelectedItem() == nullptr)
        return;
    const std::string name = SelectedName();
    if (!ProjectExists(name)) {
        Box(this, "Can't find the project!");
        return;
    }
    ShowProjectTasks(name);
}
