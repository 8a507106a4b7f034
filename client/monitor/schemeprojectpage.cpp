#include "client/monitor/schemeprojectpage.h"

#include "client/monitor/monitorpageservices.h"

using monitorpages::Box;

CSchemeProjectPage::CSchemeProjectPage(UINT templateId, const Rules& rules)
    : CSchemeSheetPage(templateId, kLayout,
                       {{{"SerialNum", 80}, {"MissionName", 100}, {"StartTime", 100}}, rules.fitColumnHeads, true}),
      rules_(rules)
{
}

CSchemeProjectPage::~CSchemeProjectPage() = default;

void CSchemeProjectPage::ShowProjectTasks(const std::string& projectName)
{
    list_.DeleteAllItems();
    std::vector<Entry> entries;
    if (projectName.empty() || !ProjectEntries(projectName, &entries))
        return;
    for (size_t i = 0; i < entries.size(); ++i) {
        const int row = list_.InsertItem(static_cast<int>(i), std::to_string(i + 1));
        list_.SetItemText(row, 1, entries[i].task);
        list_.SetItemText(row, 2, entries[i].start);
    }
}

int CSchemeProjectPage::EditProject(const std::string& name, std::string* kept)
{
    std::unique_ptr<CSchemeProjectEditor> editor = MakeEditor();
    editor->SetProject(name.empty() ? CSchemeProjectEditor::kModeAdd : CSchemeProjectEditor::kModeModify, name);
    const int result = runEditor_ ? runEditor_(*editor) : static_cast<int>(editor->DoModal());
    *kept = editor->Name();
    return result;
}

void CSchemeProjectPage::OnNewProject()
{
    if (!HasTasks()) {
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
        UploadScheme();
}

void CSchemeProjectPage::OnModifyProject()
{
    if (tree_.GetRootItem() == nullptr || tree_.GetSelectedItem() == nullptr)
        return;
    const std::string name = SelectedName();
    if (rules_.keepRunningProject && ProjectRunning(name)) {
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
        UploadScheme();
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
    auto confirmed = [this] {
        return Box(this, "Are you sure to delete this project?", MB_YESNO | MB_ICONQUESTION) == IDYES;
    };
    if (rules_.askBeforeRunningCheck && !confirmed())
        return;
    const std::string name = SelectedName();
    if (ProjectRunning(name)) {
        Box(this, "Project is now running.Can't be deleted!");
        return;
    }
    if (!rules_.askBeforeRunningCheck && !confirmed())
        return;
    if (!DeleteProject(name)) {
        Box(this, "Failed to delete project!");
        return;
    }
    monitorpages::RemoveTreeRow(tree_, selected, list_, [this](const std::string& next) { ShowProjectTasks(next); });
    UploadScheme();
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
