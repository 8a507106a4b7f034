/*
 * Turns the tasks of the TV-wall scheme into a tree of names and a list with one row per camera,
 * and opens the task editor to change them. The scheme is fetched through a hook at each use, so
 * no pointer to it is kept here. Opening the editor hides the sheet; OnTaskEditorClosed shows it
 * again and takes a saved task over into the tree and the list. CreateEditor has to succeed before
 * the editor can be opened.
 */
#include "client/tvwall/matrixtaskpage.h"

#include <vector>

#include "client/monitor/monitorpageservices.h"
#include "model/documents/tvwalltask.h"
#include "model/documents/xmltvwallschemeparser.h"

CMatrixTaskPage::CMatrixTaskPage(const MatrixTaskPageServices& services)
    : CSchemeTaskPage(IDD_MATRIX_TASK_PAGE,
                      {{{"SerialNum", 40},
                        {"Window", 60},
                        {"CameraName", 130},
                        {"CameraID", 115},
                        {"StayTime(s)", 90},
                        {"", 0},
                        {"StreamType", 90}},
                       true,
                       true},
                      services.context),
      services_(services)
{
}

CMatrixTaskPage::~CMatrixTaskPage()
{
    // The editor has this page as its parent and its close callback captures this, so it goes
    // before the page's window does.
    editor_.reset();
    if (m_hWnd != 0)
        DestroyWindow();
}

void CMatrixTaskPage::CreateEditor()
{
    ReloadTasks();
    editor_ = std::make_unique<CMatrixTaskSetDlg>([this](int saved) { OnTaskEditorClosed(saved); }, services_, this);
    // A failed creation leaves editor_ null, which OnNewTask and OnModifyTask test before they use
    // it.
    if (!editor_->Create(IDD_MATRIX_TASK_SET, this))
        editor_.reset();
    else
        editor_->ShowWindow(SW_HIDE);
}

XMLTVWallSchemeParser* CMatrixTaskPage::Scheme() const
{
    return services_.model.scheme ? services_.model.scheme() : nullptr;
}

void CMatrixTaskPage::ShowTaskItems(TVWallTask* task)
{
    list_.DeleteAllItems();
    if (task == nullptr)
        return;
    // r numbers the rows across all windows, while column 1 names the place: the third sub-TV of
    // the second window gives "2-3".
    int r = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(task->GetSequenceLength()); ++i) {
        TVWallWindow* window = task->GetWindow(i);
        if (window == nullptr)
            continue;
        // Sub-TVs are numbered by position within the window, from 1.
        for (size_t s = 0; s < window->GetSubTvCount(); ++s) {
            TVWallSubTv* subTv = window->GetSubTv(static_cast<int32_t>(s));
            for (TVWallTaskItem* item = subTv->GetFirstItem(); item != nullptr; item = subTv->GetNextItem()) {
                const int row = list_.InsertItem(r, std::to_string(r + 1));
                list_.SetItemText(row, 1, std::to_string(i + 1) + "-" + std::to_string(s + 1));
                list_.SetItemText(row, 2, services_.cameraName ? services_.cameraName(item->channelId) : "");
                list_.SetItemText(row, 3, item->channelId);
                list_.SetItemText(row, 4, std::to_string(item->stayTime));
                // A preset of -1 stands for none and gives an empty cell; the column itself has no
                // heading and a width of 0.
                list_.SetItemText(row, 5, item->preset == -1 ? std::string() : std::to_string(item->preset));
                list_.SetItemText(row, 6, StreamText(item->streamType));
                ++r;
            }
        }
    }
}

std::vector<std::string> CMatrixTaskPage::TaskNames() const
{
    std::vector<std::string> names;
    if (XMLTVWallSchemeParser* scheme = Scheme()) {
        for (TVWallTask* task = scheme->GetFirstTask(); task != nullptr; task = scheme->GetNextTask())
            names.emplace_back(task->name);
    }
    return names;
}

void CMatrixTaskPage::ShowTask(const std::string& name)
{
    XMLTVWallSchemeParser* scheme = Scheme();
    // An empty name passes null on and so clears the list; a name that is not found also gives
    // null, and the test below tells the two apart.
    TVWallTask* task = scheme != nullptr && !name.empty() ? scheme->FindTask(name.c_str()) : nullptr;
    if (task != nullptr || name.empty())
        ShowTaskItems(task);
}

void CMatrixTaskPage::ShowEditor()
{
    // editor_ is used without a test here, so callers have to check it first.
    if (CWnd* sheet = Sheet())
        sheet->ShowWindow(SW_HIDE);
    editor_->CenterWindow();
    editor_->ShowWindow(SW_SHOW);
}

void CMatrixTaskPage::OnNewTask()
{
    if (!editor_)
        return;
    if (CWnd* sheet = Sheet())
        sheet->ShowWindow(SW_HIDE);
    editor_->EditTask(1, nullptr);
    ShowEditor();
}

void CMatrixTaskPage::OnModifyTask()
{
    if (tree_.GetSelectedItem() == nullptr) {
        Box(this, "You must selcet a task item first!");
        return;
    }
    XMLTVWallSchemeParser* scheme = Scheme();
    TVWallTask* task = scheme != nullptr ? scheme->FindTask(SelectedName().c_str()) : nullptr;
    if (task == nullptr || !editor_)
        return;
    bool wallExists = false;
    if (services_.walls) {
        for (const MatrixTaskWall& wall : services_.walls())
            wallExists = wallExists || wall.id == task->tvWallCfgId;
    }
    // A task whose wall is gone is not opened: the user can delete it or leave it as it is.
    if (!wallExists) {
        if (Box(this, "The TvWall Program had been deleted,would you want to delete the mission?",
                MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK)
            DeleteSelected();
        return;
    }
    if (CWnd* sheet = Sheet())
        sheet->ShowWindow(SW_HIDE);
    editor_->EditTask(0, task);
    ShowEditor();
}

bool CMatrixTaskPage::DeleteTask(const std::string& name)
{
    XMLTVWallSchemeParser* scheme = Scheme();
    // A result of 0 or more counts as deleted; without a scheme the deletion counts as failed.
    return scheme != nullptr && scheme->DeleteTask(name.c_str()) >= 0;
}

void CMatrixTaskPage::UploadScheme()
{
    if (services_.model.uploadScheme)
        services_.model.uploadScheme();
}

void CMatrixTaskPage::OnTaskEditorClosed(int saved)
{
    // The sheet comes back before the test of saved, because a cancelled edit leaves at the return
    // below.
    if (CWnd* sheet = Sheet())
        sheet->ShowWindow(SW_SHOW);
    if (saved == 0 || !editor_)
        return;
    TVWallTask* task = editor_->Task();
    if (task == nullptr)
        return;
    // A new task gets its tree entry here; a modified one already has its entry, so its rows alone
    // are refreshed.
    if (editor_->IsNew()) {
        HTREEITEM item = tree_.InsertItem(task->name);
        tree_.SelectItem(item);
    }
    ShowTaskItems(task);
}
