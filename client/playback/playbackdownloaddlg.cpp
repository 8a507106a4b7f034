/*
 * Drives a list of video downloads from request to finished file. A task enters through AddTask,
 * new or reloaded from the database, and is started through requests_ under a fresh download id;
 * answers and notices carrying that id then change its state, progress and stored row. The timer
 * pass in CheckTasks restarts tasks that wait or failed, but looks only at those whose attention
 * flag is set. The vector tasks_ and the rows of list_ share their indexes, so both have to change
 * together. One recursive lock covers both, because the methods that take it call one another.
 */
#include "client/playback/playbackdownloaddlg.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "client/playback/downloadlistrules.h"
#include "logic/core/records/playbackrecords.h"
#include "model/datastore/datacenter.h"
#include "model/organization/rightcodes.h"
#include "model/organization/ruddepartment.h"
#include "model/organization/ruddevice.h"
#include "platform/ui/cmenu.h"
#include "platform/ui/dialogtemplates.h"
#include "platform/ui/sysinfo.h"
#include "ui/toolkit/messagedlg.h"

namespace {

// The menu command of a download list's command.
UINT CommandId(downloadlistrules::Command command)
{
    switch (command) {
        case downloadlistrules::Command::kContinue:
            return ID_DOWNLOAD_CONTINUE;
        case downloadlistrules::Command::kStop:
            return ID_DOWNLOAD_STOP;
        case downloadlistrules::Command::kDelete:
            return ID_DOWNLOAD_DELETE;
        case downloadlistrules::Command::kCancelAll:
            return ID_DOWNLOAD_CANCEL_ALL;
    }
    // A command without a case above gets 0, which is none of the ids that OnCommand handles
    // itself.
    return 0;
}

constexpr UINT_PTR kCheckTimer = 1;
constexpr UINT kVkF12 = 0x7B;
constexpr int32_t kPieceEnded = 15;  // notification 18: the download's file ended
// Positions of the headers that OnInitDialog inserts; the two orders have to agree. StatusText in
// the class reads the status column by its number, 5.
constexpr int kColumnName = 0, kColumnCamera = 1, kColumnBegin = 2, kColumnEnd = 3, kColumnProgress = 4,
              kColumnStatus = 5;

// Keeps at most size bytes. With size 4, ".mp4" stays whole and ".mpeg" becomes ".mpe".
std::string Cut(const std::string& text, size_t size)
{
    return text.size() > size ? text.substr(0, size) : text;
}

// Reads a fixed-size database field up to its first NUL or its end, so a field filled to the last
// byte without a terminator is not read past.
std::string FieldText(const char* field, size_t size)
{
    size_t n = 0;
    while (n < size && field[n] != '\0')
        ++n;
    return std::string(field, n);
}

// N is deduced from the array, so the limit follows the field. At most N - 1 bytes are copied and
// the terminator always fits: with N = 4, "abcdef" is stored as "abc".
template <size_t N>
void CopyField(char (&dest)[N], const std::string& text)
{
    const size_t n = text.size() < N - 1 ? text.size() : N - 1;
    text.copy(dest, n);
    dest[n] = '\0';
}

}  // namespace

// Sets only the hooks the data store can answer; the others, such as translate, database and
// nextId, are left as they were. The lambdas keep the bare store pointer, so the store must
// outlive the host and every copy of it, including the one the dialog holds.
void UseDataCenter(DownloadListHost* host, CDataCenter* store)
{
    host->requests = store;
    host->deviceInfoOf = [store](const char* id, bool isDevice, DEVICE_INFO* out) {
        return store->GetDeviceInfoOf(id, isDevice, out);
    };
    host->resolveDeviceOrChannel = [store](const char* id, DEVICE_INFO* out, int32_t* number) {
        return store->ResolveDeviceOrChannel(id, out, number);
    };
    host->channelInfo = [store](const char* id, CHANNEL_INFO* out) { return store->GetChannelInfo(id, out); };
    host->checkRight = [store](const std::string& id, bool isDevice, bool visitor) {
        return store->CheckRight(id.c_str(), isDevice, visitor, RIGHT_DOWNLOAD);
    };
    host->title = [store](const std::string& id, bool isDevice) {
        char text[256] = {};
        // A result other than 0 gives an empty title, whatever the buffer holds.
        return store->GetTitle(id.c_str(), isDevice, text, sizeof(text)) == 0 ? std::string(text) : std::string();
    };
    host->departmentOf = [store](const std::string& deviceId) {
        // The node's parents are walked under the index lock: a rebuild frees the tree.
        std::string department;
        store->WithDevice(deviceId.c_str(), [&](const DEVICE_INFO& device) {
            // The search starts at the device's parent and the nearest department wins. The id is
            // copied into a string inside the callback, so nothing points into the tree
            // afterwards; without a node or a department above it the result stays empty.
            for (const RUDXmlNode* up = device.node != nullptr ? device.node->parent : nullptr; up != nullptr;
                 up = up->parent) {
                if (up->nodeType == RUD_NODE_DEPARTMENT) {
                    department = std::to_string(static_cast<const RUDDepartment*>(up)->id);
                    return;
                }
            }
        });
        return department;
    };
}

// host_ is declared before files_ and requests_ and so is filled first. Those two must be built
// from host_, since the parameter has already been moved from.
CPlaybackDownloadDlg::CPlaybackDownloadDlg(DownloadListHost host, CWnd* parent)
    : CDialog(IDD_PLAYBACK_DOWNLOAD, parent), host_(std::move(host)), files_(host_), requests_(host_)
{
    RegisterTemplate();
}

// Destroying the window here, while the object is still of this class, lets the OnDestroy override
// run with list_ and tasks_ alive; in the base destructor it would be too late for both.
CPlaybackDownloadDlg::~CPlaybackDownloadDlg()
{
    if (GetSafeHwnd() != 0)
        DestroyWindow();
}

void CPlaybackDownloadDlg::RegisterTemplate()
{
    RegisterDialogTemplate(IDD_PLAYBACK_DOWNLOAD, 460, 200, WS_CHILD | DS_SETFONT, {});
}

BOOL CPlaybackDownloadDlg::Create(CWnd* parent)
{
    return CDialog::Create(IDD_PLAYBACK_DOWNLOAD, parent);
}

BOOL CPlaybackDownloadDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    RECT client{};
    GetClientRect(&client);
    list_.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT, client, this, IDC_DOWNLOAD_LIST);
    list_.SetExtendedStyle(list_.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    const char* const headers[] = {"FileName", "CameraName", "begintime", "endtime", "Progress", "Status"};
    const int widths[] = {100, 100, 100, 100, 180, 100};
    for (int i = 0; i < 6; ++i)
        list_.InsertColumn(i, host_.translate(headers[i]), LVCFMT_CENTER, widths[i]);
    // With a period of 0 or less no timer runs, and CheckTasks then happens only when somebody
    // calls it.
    if (host_.checkPeriodMs > 0)
        SetTimer(kCheckTimer, host_.checkPeriodMs);
    // Comes after the columns, because AddTask inserts rows and writes their cells. The result is
    // not needed: without a database the list just starts empty.
    LoadTasks();
    if (list_.GetItemCount() > 0 && host_.showList)
        host_.showList();
    return TRUE;
}

void CPlaybackDownloadDlg::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    // A size message can arrive before OnInitDialog has created the list.
    if (list_.GetSafeHwnd() != 0)
        list_.MoveWindow(0, 0, cx, cy);
}

void CPlaybackDownloadDlg::OnTimer(UINT_PTR id)
{
    if (id == kCheckTimer)
        CheckTasks();
    else
        CDialog::OnTimer(id);
}

// Rows go before tasks because each row's item data points at its task. Nothing here stops a
// transfer or stores progress; that is the work of StopAllDownloads, which needs the tasks and so
// has to run earlier.
void CPlaybackDownloadDlg::OnDestroy()
{
    {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        if (list_.GetSafeHwnd() != 0)
            list_.DeleteAllItems();
        tasks_.clear();
    }
    CDialog::OnDestroy();
}

BOOL CPlaybackDownloadDlg::PreTranslateMessage(MSG* msg)
{
    // Returning TRUE swallows the key, so Enter and Escape do not reach the dialog's default
    // handling and F12 goes no further either.
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE || msg->wParam == kVkF12))
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

BOOL CPlaybackDownloadDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
        case ID_DOWNLOAD_DELETE:
            OnDelete();
            return TRUE;
        case ID_DOWNLOAD_CONTINUE:
            OnContinue();
            return TRUE;
        case ID_DOWNLOAD_CANCEL_ALL:
            OnCancelAll();
            return TRUE;
        case ID_DOWNLOAD_STOP:
            OnStop();
            return TRUE;
        default:
            return CDialog::OnCommand(wParam, lParam);
    }
}

BOOL CPlaybackDownloadDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header != nullptr && header->idFrom == IDC_DOWNLOAD_LIST) {
        // iItem is read only for the two click codes of the list. A click beside the rows gives
        // -1, which TaskAt turns into a null task.
        const auto* item = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
        if (header->code == NM_DBLCLK) {
            OnDoubleClick(item->iItem);
            return TRUE;
        }
        if (header->code == NM_RCLICK) {
            POINT point{};
            // TrackPopupMenu takes screen coordinates, so the cursor position is passed on
            // unconverted.
            GetCursorPos(&point);
            OnRightClick(item->iItem, point);
            return TRUE;
        }
    }
    return CDialog::OnNotify(wParam, lParam, result);
}

// ---- look-ups --------------------------------------------------------------------------------

int CPlaybackDownloadDlg::Right(const DOWNLOAD_TASK& task) const
{
    // The callers read 1 as no right and 2 as a deleted device, and let other values pass. A host
    // without the hook counts as 2, so nothing is started on an unchecked right.
    return host_.checkRight ? host_.checkRight(task.cameraId, task.idIsDevice != 0, task.visitor != 0) : 2;
}

// The task stays owned by tasks_, and the pointer is good only until its row is removed. Neither
// this nor RowOf takes the lock, so code that keeps using the result has to hold it.
DOWNLOAD_TASK* CPlaybackDownloadDlg::FindTask(int32_t downloadId)
{
    const int row = RowOf(downloadId);
    return row >= 0 ? tasks_[size_t(row)].get() : nullptr;
}

int CPlaybackDownloadDlg::RowOf(int32_t downloadId) const
{
    for (size_t i = 0; i < tasks_.size(); ++i) {
        if (tasks_[i]->downloadId == downloadId)
            return static_cast<int>(i);
    }
    return -1;
}

// -1 means that the row has no progress bar, as distinct from a bar at 0.
int CPlaybackDownloadDlg::ProgressOf(int row) const
{
    const auto bars = list_.ProgressAt(row, kColumnProgress);
    return bars.empty() ? -1 : bars.front()->GetPos();
}

// Compares with the whole cell, which AddTask fills with name plus extension. PrepareTask asks
// this before the new row is inserted, so a task does not collide with itself.
bool CPlaybackDownloadDlg::IsFileNameInList(const std::string& name) const
{
    for (int row = 0; row < list_.GetItemCount(); ++row) {
        if (list_.GetItemText(row, kColumnName) == name)
            return true;
    }
    return false;
}

std::string CPlaybackDownloadDlg::WrittenFileOf(int32_t downloadId) const
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    const int row = RowOf(downloadId);
    if (row < 0)
        return "";
    return files_.WrittenFile(*tasks_[size_t(row)]);
}

// Changes only the cell, not task.state. A task still being added has no row yet, and then nothing
// is written.
void CPlaybackDownloadDlg::SetStatus(DOWNLOAD_TASK& task, const std::string& text)
{
    const int row = RowOf(task.downloadId);
    if (row >= 0)
        list_.SetItemText(row, kColumnStatus, text);
}

void CPlaybackDownloadDlg::SetProgressCell(DOWNLOAD_TASK& task, int32_t percent)
{
    const int row = RowOf(task.downloadId);
    // Kept even without a row, because this is the figure UpdateStored writes to the database.
    task.progress = percent;
    if (row >= 0)
        list_.SetProgress(row, kColumnProgress, percent);
}

// ---- adding and the database -----------------------------------------------------------------

bool CPlaybackDownloadDlg::AddTask(std::unique_ptr<DOWNLOAD_TASK> task)
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (task == nullptr)
        return false;
    auto device = std::make_unique<DEVICE_INFO>();
    // The device record serves only as proof that the camera is known and is dropped at the end. A
    // host without the hook refuses every task.
    if (!host_.deviceInfoOf || host_.deviceInfoOf(task->cameraId.c_str(), task->idIsDevice != 0, device.get()) != 0)
        return false;
    // Duplicates are refused before anything is started, so no second request goes out for the
    // same video.
    for (const auto& listed : tasks_) {
        if (SameDownload(*listed, *task)) {
            if (host_.notice)
                host_.notice(host_.translate("the same record is existed in the list"));
            return false;
        }
    }
    // A reloaded task already has its name and may have a file to go on in, so it is only started;
    // a new one must be named first. Either way the request leaves before the task is in tasks_,
    // and the held lock keeps an answer from another thread waiting until the row exists.
    const bool reloaded = task->reloaded != 0;
    if (reloaded)
        StartTask(*task);
    else
        PrepareTask(*task);
    // A task that could not be named still needs an id of its own to be found by.
    if (task->downloadId == 0 && host_.nextId)
        task->downloadId = host_.nextId();
    // Only an unset state becomes waiting; a state the task already carries is kept.
    if (task->state == kDownloadNone)
        task->state = kDownloadWaiting;

    // The reference outlives the move below, since only the owning pointer moves and the task
    // stays where it is, even when the vector grows.
    DOWNLOAD_TASK& added = *task;
    tasks_.push_back(std::move(task));
    const int row = list_.GetItemCount();
    list_.InsertItem(row, added.fileName + added.extension);
    list_.SetItemText(row, kColumnCamera, added.cameraTitle);
    int64_t begin = added.startTime, end = added.endTime;
    // For a download of record files the row shows the times of the first file instead of the
    // task's own span. Going through uint32_t keeps a 32-bit time with its top bit set from
    // widening to a negative number.
    if (added.byTime == 0 && !added.recordFiles.empty()) {
        begin = static_cast<uint32_t>(added.recordFiles.front().startTime);
        end = static_cast<uint32_t>(added.recordFiles.front().endTime);
    }
    list_.SetItemText(row, kColumnBegin, DownloadTimeText(begin));
    list_.SetItemText(row, kColumnEnd, DownloadTimeText(end));
    list_.SetItemText(row, kColumnStatus, host_.translate(DownloadStateText(kDownloadWaiting)));
    // A plain pointer without ownership, so the row must not outlive the task.
    list_.SetItemData(row, reinterpret_cast<uintptr_t>(&added));
    list_.AddProgress(row, kColumnProgress);
    // The stored percentage is shown only while the file it describes is still on disk;
    // task.progress keeps it in both cases.
    if (reloaded && DownloadFiles::Exists(added.TempFilePath()))
        list_.SetProgress(row, kColumnProgress, added.progress);
    // A reloaded task came from the database and has its rows there already.
    if (!reloaded)
        StoreTask(added);
    return true;
}

// Writes one task row and one row for each record file, joined by fileIndex. LoadTasks reads them
// back through the same index, so the fields here and there have to match.
void CPlaybackDownloadDlg::StoreTask(const DOWNLOAD_TASK& task)
{
    if (host_.database == nullptr)
        return;
    DOWNLOAD_TASK_INFO info;
    info.nFileIndex = task.fileIndex;
    CopyField(info.szCameraId, task.cameraId);
    info.nStartTime = static_cast<int32_t>(task.startTime);
    info.nEndTime = static_cast<int32_t>(task.endTime);
    info.nDownloadNum = task.partCount;
    info.nDownloadType = task.byTime != 0 ? 1 : 0;
    CopyField(info.szFilePath, task.folder);
    CopyField(info.szFileName, task.fileName);
    // At first the temporary name is the final one; UpdateStored replaces it when the engine
    // reports another.
    CopyField(info.szTempFileName, task.fileName + task.extension);
    info.nFileLength = task.totalSize;
    info.nProgress = task.progress;
    info.nIPC = task.idIsDevice;
    info.nDevVisit = task.visitor;
    info.nSource = task.source;
    CopyField(info.szFileNameExt, task.extension);
    info.nCurrentIndex = task.currentFile;
    host_.database->InsertDownloadTask(info);
    for (const RECORD_FILE_INFO& file : task.recordFiles)
        host_.database->InsertRecordFileInfo(file, task.fileIndex);
}

// Rewrites only what changes during a transfer: temporary name, progress, current file and number
// of parts.
void CPlaybackDownloadDlg::UpdateStored(const DOWNLOAD_TASK& task)
{
    if (host_.database != nullptr)
        host_.database->UpdateDownloadTask(task.fileIndex, task.tempName, task.progress, task.currentFile,
                                           task.partCount);
}

// Returns -1 without a database or when the rows cannot be read, else 0, even if some rows were
// passed over.
int CPlaybackDownloadDlg::LoadTasks()
{
    if (host_.database == nullptr)
        return -1;
    std::list<DOWNLOAD_TASK_INFO> rows;
    if (host_.database->LoadDownloadTasks(rows) < 0) {
        ShowMessageBoxEx(this, host_.translate("the record file to upload is faild to get"),
                         host_.translate("System Prompt"), MB_OK);
        return -1;
    }
    for (const DOWNLOAD_TASK_INFO& row : rows) {
        const std::string cameraId = FieldText(row.szCameraId, sizeof(row.szCameraId));
        // Rows of cameras without the right stay in the database untouched.
        if (!host_.checkRight || host_.checkRight(cameraId, row.nIPC != 0, row.nDevVisit != 0) != 0)
            continue;
        auto task = std::make_unique<DOWNLOAD_TASK>();
        task->fileIndex = row.nFileIndex;
        // A task row without record files is passed over too, by-time downloads included, and
        // stays in the database.
        if (host_.database->LoadRecordFileInfos(task->recordFiles, row.nFileIndex) != 0 || task->recordFiles.empty())
            continue;
        task->tempName = FieldText(row.szTempFileName, sizeof(row.szTempFileName));
        task->folder = FieldText(row.szFilePath, sizeof(row.szFilePath));
        task->fileName = FieldText(row.szFileName, sizeof(row.szFileName));
        task->cameraId = Cut(cameraId, 31);
        task->extension = Cut(FieldText(row.szFileNameExt, sizeof(row.szFileNameExt)), 4);
        // Makes AddTask resume the download instead of naming it anew, and keeps it from storing
        // the rows a second time.
        task->reloaded = 1;
        task->byTime = row.nDownloadType == 1 ? 1 : 0;
        task->visitor = row.nDevVisit;
        task->idIsDevice = row.nIPC;
        // The title is not among the stored fields, so it is looked up afresh on each load.
        task->cameraTitle = host_.title ? host_.title(task->cameraId, task->idIsDevice != 0) : std::string();
        task->currentFile = row.nCurrentIndex;
        task->startTime = row.nStartTime;
        task->endTime = row.nEndTime;
        task->source = row.nSource;
        task->totalSize = row.nFileLength;
        task->progress = row.nProgress;
        task->partCount = row.nDownloadNum;
        AddTask(std::move(task));
    }
    return 0;
}

// ---- states and progress ----------------------------------------------------------------------

void CPlaybackDownloadDlg::SetTaskState(int32_t downloadId, int32_t state, const std::string& text)
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    DOWNLOAD_TASK* task = FindTask(downloadId);
    if (task == nullptr)
        return;
    // Stopped and disk full hold against later answers. If a failure arrives for a stopped task,
    // state turns back to stopped here, so its status text stays and no error text is added.
    // Callers that really want to leave these states set task->state themselves first.
    if (task->state == kDownloadDiskFull || task->state == kDownloadStopped)
        state = task->state;
    std::string status = host_.translate(DownloadStateText(state));
    if (state == kDownloadFailed) {
        // What it wrote stays: the retry, or the operator's "Continue download", goes on in it; only
        // the operator's Delete or Cancel all gives the task up and removes its files.
        status += "," + text;
    } else if (state == kDownloadFinished && task->PlatformSpan() &&
               static_cast<size_t>(task->currentFile) + 1 < task->recordFiles.size()) {
        // A platform span finishes one file at a time. With three files, currentFile 0 gives 1 < 3
        // and the task goes on showing as running, its state untouched; currentFile 2 gives 3 < 3,
        // which is false, and the finish below applies.
        SetStatus(*task, host_.translate(DownloadStateText(kDownloadRunning)));
        task->attention = true;
        return;
    }
    SetStatus(*task, status);
    if (state == kDownloadFinished) {
        SetProgressCell(*task, 100);
        if (task->partCount > 0) {
            char notice[1024];
            // The translated text is the format string, so each translation must keep two %s and
            // one %d in this order. Text beyond the buffer is cut.
            std::snprintf(notice, sizeof(notice),
                          host_.translate("the %s%s file is too big to plot the %d small file").c_str(),
                          task->fileName.c_str(), task->extension.c_str(), task->partCount);
            if (host_.notice)
                host_.notice(notice);
            // Cleared so that a repeated finish report does not show the notice again.
            task->partCount = 0;
        }
    }
    task->state = state;
    task->attention = true;
    // The seek is sent only for the first file of a span, once the download is running.
    if (state == kDownloadRunning && task->PlatformSpan() && task->currentFile == 0) {
        requests_.SendSeek(*task);
    }
}

// The percentage is for the current file, and DownloadPercent turns it into the figure for the
// task. An id that is no longer listed, such as one from before a restart, is ignored, and a
// disk-full task keeps its last figure.
void CPlaybackDownloadDlg::UpdateProgress(int32_t downloadId, int32_t percent)
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    DOWNLOAD_TASK* task = FindTask(downloadId);
    if (task == nullptr || task->state == kDownloadDiskFull)
        return;
    SetProgressCell(*task, DownloadPercent(*task, percent));
}

void CPlaybackDownloadDlg::FailForRight(DOWNLOAD_TASK& task, int right)
{
    // CheckTasks retries while the count is at most the limit, so one above it rules out a retry:
    // with a limit of 3, 4 <= 3 is false.
    task.retryCount = kDownloadRetryLimit + 1;
    SetTaskState(task.downloadId, kDownloadFailed,
                 right == 1 ? host_.translate("No right to download") : host_.translate("device is deleted"));
}

void CPlaybackDownloadDlg::CheckTasks()
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // By id: a step may remove rows or restart tasks under new ids.
    std::vector<DOWNLOAD_TASK*> pass;
    // The loop walks a copy of the pointers, so a change to tasks_ during a step cannot upset it.
    for (const auto& task : tasks_)
        pass.push_back(task.get());
    for (DOWNLOAD_TASK* task : pass) {
        // The pointer is only compared, not followed, until it is known to be in tasks_ still.
        const bool listed =
            std::any_of(tasks_.begin(), tasks_.end(), [task](const auto& t) { return t.get() == task; });
        // StartTask clears the flag and SetTaskState sets it, so a task just started is left in
        // peace until something is heard of it.
        if (!listed || !task->attention)
            continue;
        if (task->folder.size() > 1 && host_.freeSpace && host_.freeSpace(task->folder) <= kDownloadDiskFullBytes) {
            // Disk full is set before the stop is sent, so a later answer finds that state and
            // cannot replace it.
            SetTaskState(task->downloadId, kDownloadDiskFull, "");
            StopDownload(task->downloadId, task->StopsByTime(), true, 0);
            continue;
        }
        // There is no need to skip the switch after a failure for lack of right: it then meets
        // either a failed task whose count is past the limit, or a disk-full one, and starts
        // neither.
        if (task->state != kDownloadStopped && task->state != kDownloadFinished) {
            const int right = Right(*task);
            if (right == 1 || right == 2)
                FailForRight(*task, right);
        }
        switch (task->state) {
            case kDownloadWaiting:
            case kDownloadRefused:
                // Waiting and refused tasks are started again without a limit; only failures use
                // up the count.
                task->retryCount = 0;
                StartTask(*task);
                break;
            case kDownloadFailed:
                // The test includes the limit itself. Counting from 0 with a limit of 3, the
                // values 0, 1, 2 and 3 pass, which makes four retries.
                if (task->retryCount <= kDownloadRetryLimit) {
                    ++task->retryCount;
                    StartTask(*task);
                }
                break;
            default:
                break;
        }
    }
}

// ---- the operator's commands ------------------------------------------------------------------

std::vector<int32_t> CPlaybackDownloadDlg::SelectedIds() const
{
    // Ids are collected instead of rows because removing a row shifts those after it. The callers
    // look up each id again and hold the lock throughout.
    std::vector<int32_t> ids;
    for (int row = list_.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = list_.GetNextItem(row, LVNI_SELECTED)) {
        if (row < static_cast<int>(tasks_.size()))
            ids.push_back(tasks_[size_t(row)]->downloadId);
    }
    return ids;
}

void CPlaybackDownloadDlg::OnContinue()
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    for (int32_t id : SelectedIds()) {
        DOWNLOAD_TASK* task = FindTask(id);
        if (task == nullptr)
            continue;
        if (!downloadlistrules::Continuable(*task))
            continue;
        const int right = Right(*task);
        if (right == 1 || right == 2) {
            FailForRight(*task, right);
            continue;
        }
        StartTask(*task);
        // Set directly because SetTaskState would hold on to stopped or disk full. The call after
        // it shows the status, sets the attention flag and sends the seek for a platform span at
        // its first file. It takes the id from the task, since StartTask has just replaced the old
        // one.
        task->state = kDownloadRunning;
        SetTaskState(task->downloadId, kDownloadRunning, "");
    }
}

void CPlaybackDownloadDlg::StopAndFlag(DOWNLOAD_TASK& task, bool final, int32_t stopFlag)
{
    StopDownload(task.downloadId, task.StopsByTime(), final, stopFlag);
}

void CPlaybackDownloadDlg::OnStop()
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    for (int32_t id : SelectedIds()) {
        DOWNLOAD_TASK* task = FindTask(id);
        if (task == nullptr || task->state == kDownloadFinished)
            continue;
        StopAndFlag(*task, true, 0);
        // Set directly so that a disk-full task becomes stopped as well. The files and the
        // database row stay, which leaves something to continue from.
        task->state = kDownloadStopped;
        SetTaskState(task->downloadId, kDownloadStopped, "");
    }
}

void CPlaybackDownloadDlg::OnDelete()
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    for (int32_t id : SelectedIds()) {
        DOWNLOAD_TASK* task = FindTask(id);
        if (task == nullptr)
            continue;
        // A finished download loses only its row here and keeps its files. For the others the stop
        // goes out before the files are deleted.
        if (task->state != kDownloadFinished) {
            StopAndFlag(*task, true, 1);
            files_.DeleteTaskFiles(*task);
        }
        RemoveTask(id);
    }
}

void CPlaybackDownloadDlg::OnCancelAll()
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // RemoveTask is not used here, as it would erase from tasks_ during the loop. The database
    // rows are deleted one by one and the list and vector are emptied together afterwards.
    for (const auto& task : tasks_) {
        StopAndFlag(*task, true, 1);
        if (task->state != kDownloadFinished) {
            files_.DeleteTaskFiles(*task);
            if (host_.database != nullptr)
                host_.database->DeleteDownloadTask(task->fileIndex);
        }
    }
    list_.DeleteAllItems();
    tasks_.clear();
}

void CPlaybackDownloadDlg::OnDoubleClick(int row)
{
    // Only the id and state leave this block. The lock is not held during the question, so timer
    // passes and answers can change the list meanwhile.
    int32_t id = 0;
    int32_t state = 0;
    {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        DOWNLOAD_TASK* task = TaskAt(row);
        if (task == nullptr)
            return;
        id = task->downloadId;
        state = task->state;
    }
    if (ShowMessageBoxEx(this, host_.translate(downloadlistrules::RemoveQuestion(state)),
                         host_.translate("System Prompt"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // The row may have gone while the question was open.
    DOWNLOAD_TASK* task = FindTask(id);
    if (task == nullptr)
        return;
    StopAndFlag(*task, true, 0);
    // Unlike OnDelete, this leaves the files of an unfinished download on disk; its row in the
    // list and in the database go.
    RemoveTask(id);
}

void CPlaybackDownloadDlg::OnRightClick(int row, POINT screenPoint)
{
    CMenu menu;
    menu.CreatePopupMenu();
    {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        const int selected = static_cast<int>(SelectedIds().size());
        const DOWNLOAD_TASK* task = TaskAt(row);
        // The right is looked up only when the task could be continued; otherwise 0 is passed to
        // RowMenu.
        const int right = task != nullptr && downloadlistrules::Continuable(*task) ? Right(*task) : 0;
        for (const downloadlistrules::MenuItem& item :
             downloadlistrules::RowMenu(selected, task, right, list_.GetItemCount()))
            menu.AppendMenu(MF_STRING, CommandId(item.command), host_.translate(item.text).c_str());
    }
    // The menu runs its own message loop, so it opens after the lock is released. The chosen
    // command comes back through OnCommand and works on the selection, not on the row clicked.
    if (menu.GetMenuItemCount() > 0)
        menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screenPoint.x, screenPoint.y, this);
}

// Removes the same index from both sides, the row first because its item data points at the task.
// References to the task are dead afterwards.
void CPlaybackDownloadDlg::RemoveRow(int row)
{
    list_.DeleteItem(row);
    tasks_.erase(tasks_.begin() + row);
}

bool CPlaybackDownloadDlg::RemoveTask(int32_t downloadId)
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    const int row = RowOf(downloadId);
    if (row < 0)
        return false;
    const DOWNLOAD_TASK& task = *tasks_[size_t(row)];
    // The database row of a finished task is not touched here; OnPartClosed deletes it when the
    // download ended in one piece.
    if (task.state != kDownloadFinished && host_.database != nullptr)
        host_.database->DeleteDownloadTask(task.fileIndex);
    RemoveRow(row);
    return true;
}

void CPlaybackDownloadDlg::StopAllDownloads()
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // Comes first, so that no timer pass restarts what the loop stops.
    if (GetSafeHwnd() != 0)
        KillTimer(kCheckTimer);
    for (const auto& owned : tasks_) {
        DOWNLOAD_TASK& task = *owned;
        if (task.state == kDownloadStopped || task.state == kDownloadFinished)
            continue;
        StopAndFlag(task, true, 0);
        // Without the flag CheckTasks would pass these tasks over once GoOn has set the timer
        // again.
        task.attention = true;
        if (closing_ != 0)
            UpdateStored(task);
        // A failed task stays failed but gets its retries back. The rest wait, disk-full ones
        // included, as the state is set directly; the next pass measures the free space again.
        if (task.state == kDownloadFailed) {
            task.retryCount = 0;
        } else {
            task.state = kDownloadWaiting;
            SetStatus(task, host_.translate("Waiting"));
        }
    }
}

void CPlaybackDownloadDlg::GoOn()
{
    // StopAllDownloads killed the check at the loss of the server, so that no retry was spent on a
    // server that is not there; logged in again, the tasks it left waiting start and the failed
    // ones are tried again, each going on in what it wrote. Not during log-out or exit.
    if (closing_ == 0 && GetSafeHwnd() != 0 && host_.checkPeriodMs > 0)
        SetTimer(kCheckTimer, host_.checkPeriodMs);
}

// ---- files and requests -----------------------------------------------------------------------

bool CPlaybackDownloadDlg::PrepareTask(DOWNLOAD_TASK& task)
{
    const int64_t now = host_.now ? host_.now() : static_cast<int64_t>(std::time(nullptr));
    // When no name is found, no id is taken and no request is sent; AddTask still lists the task
    // and gives it an id.
    if (!files_.NameTask(
            task, now, [this](const std::string& file) { return IsFileNameInList(file); }, this))
        return false;
    task.downloadId = host_.nextId ? host_.nextId() : 0;
    task.attention = false;
    requests_.Store(task, "", 0);
    requests_.SendStart(task, false);
    // Stands in until OnTempFileChanged reports the name the engine really writes to.
    task.tempName = task.fileName + task.extension;
    return true;
}

void CPlaybackDownloadDlg::StartTask(DOWNLOAD_TASK& task)
{
    // A new id for each start cuts off the previous one: late answers under the old id no longer
    // find the task.
    task.downloadId = host_.nextId ? host_.nextId() : 0;
    task.attention = false;
    int64_t size = 0;
    std::string text = files_.ResumeFile(task, &size);
    // An empty result means there is no file to go on in, and the download starts from its
    // beginning under its own name. The state is not changed here; callers or the answer do that.
    const bool continuing = !text.empty();
    if (!continuing)
        text = task.fileName + task.extension;
    requests_.Store(task, text, size);
    requests_.SendStart(task, continuing);
}

int CPlaybackDownloadDlg::StopDownload(int32_t downloadId, bool byTime, bool final, int32_t stopFlag)
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // A download by time is one stream without a file list, so there is no request to look up and
    // no next file.
    if (byTime) {
        requests_.SendStop(downloadId, true, true, stopFlag);
        return 1;
    }
    auto request = requests_.FileRequest(downloadId);
    if (request == nullptr)
        return 0;
    // Without final, only the last file ends the download. With three files, index 1 gives 2 >= 3,
    // false, and the next file follows; index 2 gives 3 >= 3 and it ends.
    const bool ends = final || request->fileIndex + 1 >= static_cast<int32_t>(request->files.size());
    requests_.SendStop(downloadId, false, ends, stopFlag);
    if (ends)
        return 1;
    // The request's index and the task's currentFile must step together: FileIndexMatches goes by
    // the first, SetTaskState by the second.
    requests_.NextFile(downloadId);
    DOWNLOAD_TASK* task = FindTask(downloadId);
    if (task != nullptr) {
        ++task->currentFile;
        if (task->state == kDownloadRunning)
            UpdateStored(*task);
        requests_.SendNextFile(*task);
    }
    return 1;
}

bool CPlaybackDownloadDlg::FileIndexMatches(const DOWNLOAD_TASK& task, const LOGIC_COMMAND& notice) const
{
    const records::PlaybackEventNote note = records::PlaybackEventNote::Read(notice);
    // Modes other than 0 and 2 must report file index 0. The two others are compared with the
    // request, so a late notice for file 0 is dropped once the request is at file 1.
    if (note.mode != 0 && note.mode != 2)
        return note.fileIndex == 0;
    auto request = requests_.FileRequest(task.downloadId);
    return request != nullptr && note.fileIndex == request->fileIndex;
}

void CPlaybackDownloadDlg::OnTempFileChanged(const LOGIC_COMMAND& notice)
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    const records::PlaybackEventNote note = records::PlaybackEventNote::Read(notice);
    DOWNLOAD_TASK* task = FindTask(note.playbackId);
    if (task == nullptr || !FileIndexMatches(*task, notice))
        return;
    const std::string& name = note.file;
    // The name comes from outside and is joined to the task's folder, so one that fails either
    // check is ignored and the old temporary name stays.
    if (!DownloadFiles::IsPlainName(name) || !files_.SafePath(task->folder + name))
        return;
    task->tempName = name;
    UpdateStored(*task);
}

void CPlaybackDownloadDlg::OnPartClosed(const LOGIC_COMMAND& notice)
{
    if (closing_ != 0)
        return;
    std::lock_guard<std::recursive_mutex> hold(lock_);
    const records::PlaybackEventNote note = records::PlaybackEventNote::Read(notice);
    DOWNLOAD_TASK* task = FindTask(note.playbackId);
    if (task == nullptr || !FileIndexMatches(*task, notice))
        return;
    const std::string& folder = note.folder;
    const std::string& name = note.file;
    std::string path = folder;
    // The slash is added only where it is missing, and an empty folder leaves the bare name.
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name;
    // The engine names files inside the folder this list gave it; anything else is left alone.
    if (!DownloadFiles::IsPlainName(name) || !files_.SafePath(path))
        return;
    const int64_t start = note.value;
    const int64_t end = note.end;
    // A part ended but the file goes on: the part is counted and recorded, and the new count is
    // stored at once so that a restart knows it.
    if (note.event != kPieceEnded) {
        ++task->partCount;
        files_.StorePartRow(*task, start, end, path);
        UpdateStored(*task);
        return;
    }
    const int32_t mode = note.mode;
    if (mode == 0 || mode == 2) {
        auto request = requests_.FileRequest(task->downloadId);
        // The end of a file is not the end of the download while more files follow. With three
        // files, index 1 gives 2 < 3 and returns.
        if (request == nullptr || request->fileIndex + 1 < static_cast<int32_t>(request->files.size()))
            return;
    }
    // No earlier parts means the whole download is one file, so its task row is no longer needed.
    // Otherwise this last piece counts as well: after two parts the number becomes 3, and the task
    // row is updated instead of deleted.
    if (task->partCount == 0) {
        files_.StorePartRow(*task, start, end, path);
        if (host_.database != nullptr)
            host_.database->DeleteDownloadTask(task->fileIndex);
    } else {
        ++task->partCount;
        files_.StorePartRow(*task, start, end, path);
        UpdateStored(*task);
    }
}
