/*
 * Lists the tasks of the monitor scheme with the items of the chosen one, and hands a task to the
 * editor to be created or changed. Reads of the scheme go through WithScheme and copy out what the
 * page needs, so rows, message boxes and the editor work on copies. OnNewTask and OnModifyTask
 * open the editor, which reports back through OnTaskEditorClosed; that brings the sheet back and,
 * after a save, refreshes the tree and the list.
 */
#include "client/monitor/monitortaskpage.h"

#include <vector>

#include "client/shell/monitorrunstate.h"
#include "model/documents/xmlmonitorschemeparser.h"

namespace {

// Snapshot of one item, with its own copy of the id so that it outlives the lock; window counts
// from 1.
struct ItemRow {
    int window;
    std::string id;
    int32_t stay, preset, stream;
};

}  // namespace

// The column order fixes the indexes ShowTaskItems writes to, 0 for SerialNum up to 6 for
// StreamType. services is kept by reference and must outlive the page.
CMonitorTaskPage::CMonitorTaskPage(const MonitorPageServices& services)
    : CSchemeTaskPage(IDD_MONITOR_TASK_PAGE,
                      {{{"SerialNum", 40},
                        {"Window", 60},
                        {"CameraName", 115},
                        {"CameraID", 90},
                        {"StayTime(s)", 80},
                        {"Preset", 60},
                        {"StreamType", 80}},
                       true,
                       false},
                      services.context),
      services_(services)
{
}

CMonitorTaskPage::~CMonitorTaskPage()
{
    // The editor has this page as its parent, so it goes first, while the page's window still
    // exists.
    editor_.reset();
    if (m_hWnd != 0)
        DestroyWindow();
}

void CMonitorTaskPage::CreateEditor()
{
    editor_ = std::make_unique<CMonitorTaskSetDlg>([this](bool saved) { OnTaskEditorClosed(saved); }, services_, this);
    // A failed Create leaves editor_ null, the state OnNewTask and OnModifyTask test before they
    // use it.
    if (!editor_->Create(IDD_MONITOR_TASK_SET, this))
        editor_.reset();
    else
        editor_->ShowWindow(SW_HIDE);
}

void CMonitorTaskPage::ShowTaskItems(const std::string& name)
{
    list_.DeleteAllItems();
    // The items are copied under the scheme's lock; names are looked up after it.
    std::vector<ItemRow> rows;
    monitorpages::WithScheme(services_, [&](XMLMonitorSchemeParser& scheme) {
        MonitorTask* task = scheme.FindTask(name.c_str());
        if (task == nullptr)
            return;
        for (int w = 0; w < task->windowCount; ++w) {
            MonitorTaskWindow* window = task->GetWindow(w);
            if (window == nullptr)
                continue;
            for (MonitorTaskItem* item = window->GetFirstItem(); item != nullptr; item = window->GetNextItem())
                rows.push_back({w + 1, item->channelId, item->stayTime, item->preset, item->streamType});
        }
    });
    for (size_t i = 0; i < rows.size(); ++i) {
        const ItemRow& r = rows[i];
        const int row = list_.InsertItem(static_cast<int>(i), std::to_string(i + 1));
        list_.SetItemText(row, 1, std::to_string(r.window));
        list_.SetItemText(row, 2, monitorpages::CameraName(services_, r.id));
        list_.SetItemText(row, 3, r.id);
        list_.SetItemText(row, 4, std::to_string(r.stay));
        // A preset of -1 means none and shows as an empty cell.
        list_.SetItemText(row, 5, r.preset == -1 ? std::string() : std::to_string(r.preset));
        list_.SetItemText(row, 6, StreamText(r.stream));
    }
}

std::vector<std::string> CMonitorTaskPage::TaskNames() const
{
    std::vector<std::string> names;
    monitorpages::WithScheme(services_, [&](XMLMonitorSchemeParser& scheme) {
        // The walk's position lives in the scheme, so the first and next calls stay within one
        // WithScheme call.
        for (MonitorTask* task = scheme.GetFirstTask(); task != nullptr; task = scheme.GetNextTask())
            names.emplace_back(task->name);
    });
    return names;
}

void CMonitorTaskPage::ShowEditor()
{
    if (CWnd* sheet = Sheet())
        sheet->ShowWindow(SW_HIDE);
    // Centred before its rectangle is read, so that the device tree lands at the editor's final
    // right edge.
    editor_->CenterWindow();
    RECT rect{};
    editor_->GetWindowRect(&rect);
    if (services_.showDeviceTreeAt)
        services_.showDeviceTreeAt(POINT{rect.right, rect.top});
    editor_->ShowWindow(SW_SHOW);
    if (services_.clearDeviceTreeSearch)
        services_.clearDeviceTreeSearch();
}

void CMonitorTaskPage::OnNewTask()
{
    if (!editor_)
        return;
    editor_->OpenTask(1, nullptr);
    ShowEditor();
}

void CMonitorTaskPage::OnModifyTask()
{
    if (tree_.GetRootItem() == nullptr || !editor_)
        return;
    if (tree_.GetSelectedItem() == nullptr) {
        Box(this, "You must selcet a task item first!");
        return;
    }
    const std::string name = SelectedName();
    if (TaskScheduled(name)) {
        Box(this, "This task is now running!Can't be changed!");
        return;
    }
    // The editor works from a clone, so the scheme's own task stays unchanged until a save. The
    // clone stays null if the scheme can't be reached or no longer has the name.
    std::unique_ptr<MonitorTask> copy;
    monitorpages::WithScheme(services_, [&](XMLMonitorSchemeParser& scheme) {
        if (MonitorTask* task = scheme.FindTask(name.c_str()))
            copy = task->Clone();
    });
    if (!copy)
        return;
    editor_->OpenTask(0, copy.get());
    // Stays set until the editor's Close sets it back to 0.
    if (CMonitorRunState* run = monitorpages::MonitorRunOf(services_))
        run->SetTaskEditorOpen(1);
    ShowEditor();
}

bool CMonitorTaskPage::TaskScheduled(const std::string& name) const
{
    const CMonitorRunState* run = monitorpages::MonitorRunOf(services_);
    return run != nullptr && run->IsTaskScheduled(name, services_.dataStore ? services_.dataStore() : nullptr);
}

bool CMonitorTaskPage::MayDelete(const std::string& name)
{
    if (!TaskScheduled(name))
        return true;
    Box(this, "This task is now running!Can't be deleted!");
    return false;
}

bool CMonitorTaskPage::DeleteTask(const std::string& name)
{
    // The -1 stands if the scheme can't be reached, which then counts as a failed delete.
    int result = -1;
    monitorpages::WithScheme(services_,
                             [&](XMLMonitorSchemeParser& scheme) { result = scheme.DeleteTask(name.c_str()); });
    return result >= 0;
}

void CMonitorTaskPage::UploadScheme()
{
    if (services_.uploadScheme)
        services_.uploadScheme();
}

void CMonitorTaskPage::OnTaskEditorClosed(bool saved)
{
    if (CWnd* sheet = Sheet())
        sheet->ShowWindow(SW_SHOW);
    if (!saved || !editor_)
        return;
    const std::string name = editor_->TaskName();
    // A new task needs a tree entry; a changed one keeps its own, because the editor locks the
    // name field for it.
    if (editor_->IsNew()) {
        HTREEITEM item = tree_.InsertItem(name);
        tree_.SelectItem(item);
    }
    ShowTaskItems(name);
}
