/*
 * Adds the task rules to the shared page: the editor is made once the controls exist, and a delete
 * passes its checks and the question before DeleteSelected changes the document, the tree and then
 * the uploaded scheme.
 */
#include "client/monitor/schemetaskpage.h"

#include <utility>

// Only the columns are moved out of rules, so its flags can still be read afterwards.
CSchemeTaskPage::CSchemeTaskPage(UINT templateId, Rules rules, const ClientContext* context)
    : CSchemeSheetPage(templateId, kLayout, {std::move(rules.columns), true, rules.escHidesSheet}, context),
      quietDeleteWhenEmpty_(rules.quietDeleteWhenEmpty)
{
}

CSchemeTaskPage::~CSchemeTaskPage() = default;

BOOL CSchemeTaskPage::OnInitDialog()
{
    CSchemeSheetPage::OnInitDialog();
    CreateEditor();
    return TRUE;
}

void CSchemeTaskPage::SelectionChanged()
{
    if (tree_.GetSelectedItem() != nullptr)
        ShowTask(SelectedName());
}

bool CSchemeTaskPage::DeleteSelected()
{
    HTREEITEM selected = tree_.GetSelectedItem();
    // The document is asked first; if it refuses, the row stays and nothing is uploaded.
    if (selected == nullptr || !DeleteTask(SelectedName())) {
        Box(this, "Failed to delete!");
        return false;
    }
    monitorpages::RemoveTreeRow(tree_, selected, list_, [this](const std::string& next) { ShowTask(next); });
    UploadScheme();
    return true;
}

void CSchemeTaskPage::OnDeleteTask()
{
    if (quietDeleteWhenEmpty_ && tree_.GetRootItem() == nullptr)
        return;
    if (tree_.GetSelectedItem() == nullptr) {
        Box(this, "You must selcet a task item first!");
        return;
    }
    // MayDelete has told the operator the reason itself, so no message follows here.
    if (!MayDelete(SelectedName()))
        return;
    if (Box(this, "Are you sure to delete this mission?", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    DeleteSelected();
}
