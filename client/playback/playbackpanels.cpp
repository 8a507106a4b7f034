/*
 * Wraps the controls of the playback window in panels and connects them to the window, the data
 * store, the local database and the main window. The CPlaybackPanels constructor builds the panels
 * with callbacks, Create then makes their windows and lays them out, and Parts hands the window
 * plain pointers to them. Commands travel from a control through its panel to the window interface
 * kept by Create; updates travel back the same way. Most calls made before Create has run are
 * ignored or answered with a neutral value.
 */
#include "client/playback/playbackpanels.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <thread>

#include "base/log/clogger.h"
#include "base/ov_api/ov_path.h"
#include "base/ov_api/ov_string.h"
#include "client/shell/clientconfig.h"
#include "client/shell/loginidentity.h"
#include "client/shell/mainwindowservices.h"
#include "client/shell/userdatabase.h"
#include "logic/playback/decodechannel.h"
#include "model/datastore/datacenter.h"
#include "model/datastore/devicecodes.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddepartment.h"
#include "model/organization/ruddevice.h"
#include "platform/win/process.h"
#include "ui/toolkit/skincommon.h"

namespace {

// Converts a stored record entry to the form a download task carries. Text fields are copied up to
// the shorter of the two sizes and their last byte is set to zero, so the target is terminated
// even when the source fills its field. Times, ids and the handle are cast to 32 bits.
RECORD_FILE_INFO FileInfo(const RECORD_FILE_ENTRY& e)
{
    RECORD_FILE_INFO f{};
    f.source = e.source;
    f.recordType = e.type;
    f.startTime = static_cast<int32_t>(e.beginTime);
    f.endTime = static_cast<int32_t>(e.endTime);
    std::memcpy(f.name, e.fileName, std::min(sizeof(f.name), sizeof(e.fileName)));
    f.name[sizeof(f.name) - 1] = '\0';
    f.length = e.fileLength;
    f.ssId = static_cast<int32_t>(e.ssId);
    std::memcpy(f.diskID, e.diskId, std::min(sizeof(f.diskID), sizeof(e.diskId)));
    f.diskID[sizeof(f.diskID) - 1] = '\0';
    f.fileHandle = static_cast<int32_t>(e.handle);
    std::memcpy(f.devId, e.deviceId, std::min(sizeof(f.devId), sizeof(e.deviceId)));
    f.devId[sizeof(f.devId) - 1] = '\0';
    f.channelNo = static_cast<int32_t>(e.channelNo);
    return f;
}

// One mebibyte: CheckDiskSpace refuses 1048575 free bytes and accepts 1048576.
constexpr uint64_t kLeastFreeBytes = 1024 * 1024;

// Reads a fixed-size field that may lack a terminator: the length search stops at the field's
// size, so nothing behind the field is read.
std::string FieldText(const char* field, size_t size)
{
    return std::string(field, strnlen(field, size));
}

// A path as the file system names it, for comparing paths built with either separator.
std::string Normal(const std::string& path)
{
    // The path is tidied as text only, for example "a/./b//c" becomes "a/b/c". The disk is not
    // asked, so a file that does not exist yet can be compared, and symbolic links are not
    // followed.
    return std::filesystem::path(OV_NativePath(path)).lexically_normal().string();
}

}  // namespace

// When the file system gives no answer the result is the largest number, so a caller comparing it
// with a minimum does not take an unknown amount for a full disk.
uint64_t PlaybackFreeBytes(const std::string& folder)
{
    std::error_code error;
    const std::filesystem::space_info space = std::filesystem::space(OV_NativePath(folder), error);
    return error ? UINT64_MAX : static_cast<uint64_t>(space.available);
}

// ---- the download list ---------------------------------------------------------------------

CPlaybackDownloadPanel::CPlaybackDownloadPanel(DownloadListHost host) : list_(std::move(host)) {}

CPlaybackDownloadPanel::~CPlaybackDownloadPanel() = default;

// The list is made hidden; it comes to the front only through Show. On failure the panel stays
// usable, because Show checks for the window itself.
bool CPlaybackDownloadPanel::Create(CWnd* parent, const RECT& place)
{
    if (!list_.Create(parent))
        return false;
    list_.MoveWindow(place);
    list_.ShowWindow(SW_HIDE);
    return true;
}

// Translates the window's task into the list's own type. The id is cut to 31 characters and the
// title to 255, and the files keep their order, so fileIndex refers to the same file in both.
std::unique_ptr<DOWNLOAD_TASK> CPlaybackDownloadPanel::MakeTask(const PlaybackDownloadTask& task)
{
    auto t = std::make_unique<DOWNLOAD_TASK>();
    t->cameraId = task.cameraId.substr(0, 31);
    t->cameraTitle = task.cameraTitle.substr(0, 255);
    t->idIsDevice = task.isDevice;
    t->visitor = task.visitor;
    t->byTime = task.byTime;
    t->source = task.source;
    t->startTime = task.startTime;
    t->endTime = task.endTime;
    t->channelNumber = task.channel;
    // The size is brought into the 32-bit range before the cast: 3000000000 KB becomes 2147483647,
    // and a negative size becomes 0.
    t->totalSize = static_cast<int32_t>(std::clamp<int64_t>(task.totalSizeKb, 0, INT32_MAX));
    t->fileIndex = task.fileIndex;
    t->recordFiles.reserve(task.files.size());
    for (const RECORD_FILE_ENTRY& e : task.files)
        t->recordFiles.push_back(FileInfo(e));
    return t;
}

// The list receives a new task of its own, so the caller's object is not needed after this call.
bool CPlaybackDownloadPanel::AddTask(const PlaybackDownloadTask& task)
{
    return list_.AddTask(MakeTask(task));
}

void CPlaybackDownloadPanel::SetState(int32_t downloadId, int state, const std::string& text)
{
    list_.SetTaskState(downloadId, state, text);
}

void CPlaybackDownloadPanel::SetProgress(int32_t downloadId, int32_t percent)
{
    list_.UpdateProgress(downloadId, percent);
}

// An id the list no longer knows is ignored. Failure is read from the task's own state, so a
// failed download must have its state set through SetState before this is called; otherwise it is
// treated as a file that ended normally.
void CPlaybackDownloadPanel::EndDownload(int32_t downloadId)
{
    // The window has seen a file's end or failure: the list moves to the next file of the
    // download, or ends it for good after a failure.
    DOWNLOAD_TASK* task = list_.FindTask(downloadId);
    if (task != nullptr)
        list_.StopDownload(downloadId, task->StopsByTime(), task->state == kDownloadFailed, 0);
}

// Splits the path of the file a download has written. With no written file it returns false and
// leaves both outputs as they were.
bool CPlaybackDownloadPanel::DownloadFile(int32_t downloadId, std::string* folder, std::string* fileName)
{
    const std::string written = list_.WrittenFileOf(downloadId);
    if (written.empty())
        return false;
    // Either separator counts, and the folder keeps its last one: "rec/cam/a.mp4" gives "rec/cam/"
    // and "a.mp4". A path without a separator gives an empty folder.
    const size_t slash = written.find_last_of("/\\");
    *folder = slash == std::string::npos ? std::string() : written.substr(0, slash + 1);
    *fileName = slash == std::string::npos ? written : written.substr(slash + 1);
    return true;
}

void CPlaybackDownloadPanel::OnPartClosed(const LOGIC_COMMAND& record)
{
    list_.OnPartClosed(record);
}

void CPlaybackDownloadPanel::OnTempFileChanged(const LOGIC_COMMAND& record)
{
    list_.OnTempFileChanged(record);
}

void CPlaybackDownloadPanel::StopAllUnfinished()
{
    list_.StopAllDownloads();
}

void CPlaybackDownloadPanel::GoOnAfterRelogin()
{
    list_.GoOn();
}

void CPlaybackDownloadPanel::Show(bool show)
{
    // The page switches may call this although the list's window was never made, so the handle is
    // checked first.
    if (list_.GetSafeHwnd() != 0)
        list_.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// ---- the time line -------------------------------------------------------------------------

CPlaybackTimeLinePanel::CPlaybackTimeLinePanel(const ClientContext* context) : graphics_(this, context) {}

CPlaybackTimeLinePanel::~CPlaybackTimeLinePanel() = default;

bool CPlaybackTimeLinePanel::Create(CWnd& parent, IPlaybackTimeLineWindow& window, std::function<bool()> hasQuery,
                                    const RECT& place)
{
    // The window and the query callback are stored before the control is made, so a call back from
    // the control during its creation already finds them. The window must outlive this panel.
    window_ = &window;
    hasQuery_ = std::move(hasQuery);
    if (!graphics_.Create(&parent))
        return false;
    graphics_.MoveWindow(place);
    graphics_.ShowWindow(SW_SHOW);
    return true;
}

void CPlaybackTimeLinePanel::SetData(int32_t sequence, int filter, const RECORD_QUERY_RESULT& result)
{
    // A result without an entry list is passed as null, while one with an empty list is passed as
    // it is.
    graphics_.SetData(sequence, filter, result.entries ? &result : nullptr);
}

void CPlaybackTimeLinePanel::Clear()
{
    graphics_.Clear();
}

// Turns the chosen start and end into seconds of the day, for example 01:02:03 into 3600 + 120 + 3
// = 3723. It reports true in every case.
bool CPlaybackTimeLinePanel::ChosenTimes(int* startSecond, int* endSecond)
{
    int sh = 0, sm = 0, ss = 0, eh = 0, em = 0, es = 0;
    graphics_.GetChosenTimes(&sh, &sm, &ss, &eh, &em, &es);
    *startSecond = sh * 3600 + sm * 60 + ss;
    *endSecond = eh * 3600 + em * 60 + es;
    return true;
}

void CPlaybackTimeLinePanel::ShowStart(int secondOfDay)
{
    // The last second of a day is 86399, 23:59:59; a later value is held there and a negative one
    // at 0.
    const int second = std::clamp(secondOfDay, 0, 86399);
    // For 3723 the parts are 3723 / 3600 = 1, 3723 / 60 = 62 and 62 % 60 = 2, and 3723 % 60 = 3.
    graphics_.SetTime(second / 3600, second / 60 % 60, second % 60);
}

void CPlaybackTimeLinePanel::StopClock()
{
    graphics_.StopPlayedTimeTimer();
}

void CPlaybackTimeLinePanel::Show(bool show)
{
    if (graphics_.GetSafeHwnd() != 0)
        graphics_.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// The segments are kept only once Create has given a window, which is why all three segment
// methods test window_ first.
void CPlaybackTimeLinePanel::ClearSegments()
{
    if (window_ != nullptr)
        segments_.clear();
}

void CPlaybackTimeLinePanel::AddSegment(int64_t start, int64_t end)
{
    if (window_ == nullptr)
        return;
    // The current size is the next key, so keys run 0, 1, 2 in the order of adding. That holds
    // because segments are cleared together; removing a single one would let a later key collide
    // with an existing entry.
    segments_[static_cast<int32_t>(segments_.size())] = {start, end};
}

bool CPlaybackTimeLinePanel::HasSegments()
{
    return window_ != nullptr && !segments_.empty();
}

void CPlaybackTimeLinePanel::SeekPlayByTime(int hour, int minute, int second)
{
    if (window_ != nullptr)
        window_->SeekPlayByTime(hour, minute, second, true);
}

bool CPlaybackTimeLinePanel::StartMultiPlay()
{
    return window_ != nullptr && window_->StartMultiPlay();
}

// Without a callback there is nothing to play; the callback is asked anew on each call, so the
// answer follows the current search.
bool CPlaybackTimeLinePanel::HasQueryToPlay()
{
    return hasQuery_ && hasQuery_();
}

// When no window is set the result is false and the three outputs are not written.
bool CPlaybackTimeLinePanel::GetPlayedTime(int* hour, int* minute, int* second)
{
    return window_ != nullptr && window_->GetPlayedTime(hour, minute, second);
}

// ---- the slider ----------------------------------------------------------------------------

CPlaybackSliderPanel::CPlaybackSliderPanel(std::function<CDecodeChannel*(int window)> channel,
                                           const ClientContext* context)
    : channel_(std::move(channel)), slider_(this, context)
{
}

CPlaybackSliderPanel::~CPlaybackSliderPanel() = default;

bool CPlaybackSliderPanel::Create(CWnd& parent, IPlaybackSliderWindow& window, const RECT& place)
{
    window_ = &window;
    if (!slider_.Create(&parent))
        return false;
    slider_.MoveWindow(place);
    // The first visibility comes from the window's own state, so the slider and the time line that
    // shares its place start as the window expects.
    slider_.ShowWindow(window.SliderShown() ? SW_SHOW : SW_HIDE);
    return true;
}

void CPlaybackSliderPanel::UpdateForWindow(int window, const WND_VIDEO_INFO* record)
{
    (void)record;  // the slider reads the record itself through its host
    if (slider_.GetSafeHwnd() != 0)
        slider_.UpdateForWindow(window);
}

void CPlaybackSliderPanel::Show(bool show)
{
    if (slider_.GetSafeHwnd() != 0)
        slider_.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// -1 stands for no selected window and is also the answer before Create.
int CPlaybackSliderPanel::GetSelectedWindow()
{
    return window_ != nullptr ? window_->Grid().SelectedWindow() : -1;
}

WND_VIDEO_INFO* CPlaybackSliderPanel::GetPlaybackWindowInfo(int window)
{
    return window_ != nullptr ? window_->Record(window) : nullptr;
}

// The channel comes from the callback given at construction and not from the window, so it is
// available even before Create.
CDecodeChannel* CPlaybackSliderPanel::GetDecodeChannel(int window)
{
    return channel_ ? channel_(window) : nullptr;
}

// The command is passed on by reference, so the window works on the caller's object. -1 means
// there was no window to send it.
int CPlaybackSliderPanel::SendCommand(LOGIC_COMMAND& command)
{
    return window_ != nullptr ? window_->SendCommand(command) : -1;
}

// ---- the control bar ----------------------------------------------------------------------

CPlaybackControlPanel::CPlaybackControlPanel(Hooks hooks) : hooks_(std::move(hooks)), bar_(this, hooks_.context) {}

CPlaybackControlPanel::~CPlaybackControlPanel() = default;

bool CPlaybackControlPanel::Create(CWnd& parent, IPlaybackControlWindow& window, const RECT& place)
{
    // Stored before the bar is made, because the bar reads its state through this panel and may
    // ask while it is being created.
    window_ = &window;
    if (!bar_.Create(&parent))
        return false;
    bar_.MoveWindow(place);
    bar_.ShowWindow(SW_SHOW);
    return true;
}

void CPlaybackControlPanel::UpdateForWindow(int window, const WND_VIDEO_INFO* record)
{
    (void)record;  // the bar reads the record itself through its host
    if (bar_.GetSafeHwnd() != 0)
        bar_.UpdateForWindow(window);
}

void CPlaybackControlPanel::StopLocalRecord(int window)
{
    if (bar_.GetSafeHwnd() != 0)
        bar_.StopLocalRecord(window);
}

void CPlaybackControlPanel::SetViewButtonText(const std::string& text)
{
    // The button is a child of the bar with a handle of its own, so that handle is the one to test
    // before its text is set.
    if (bar_.DownloadListButton().GetSafeHwnd() != 0)
        bar_.DownloadListButton().SetWindowText(text);
}

void CPlaybackControlPanel::ShowSpeed(int speed)
{
    (void)speed;  // the selected window's record holds it; the tooltips follow the record
    // The speed is not passed on: it must already be in the window's record when this is called,
    // since the refresh reads it from there.
    if (bar_.GetSafeHwnd() != 0)
        bar_.UpdateForWindow(GetSelectedWindow());
}

int CPlaybackControlPanel::GetSelectedWindow()
{
    return window_ != nullptr ? window_->Grid().SelectedWindow() : -1;
}

WND_VIDEO_INFO* CPlaybackControlPanel::GetPlaybackWindowInfo(int window)
{
    return window_ != nullptr ? window_->Record(window) : nullptr;
}

CDecodeChannel* CPlaybackControlPanel::GetDecodeChannel(int window)
{
    return hooks_.channel ? hooks_.channel(window) : nullptr;
}

// This and the next two methods hand the bar's stop requests to the window with their arguments
// unchanged, and do nothing before Create.
void CPlaybackControlPanel::StopPlayback(int32_t playbackId, bool final, int next)
{
    if (window_ != nullptr)
        window_->StopPlayback(playbackId, final, next);
}

void CPlaybackControlPanel::StopTimePlayback(int32_t playbackId, bool refresh)
{
    if (window_ != nullptr)
        window_->StopTimePlayback(playbackId, refresh);
}

void CPlaybackControlPanel::StopSynchronousPlaybacks()
{
    if (window_ != nullptr)
        window_->StopSynchronousPlaybacks();
}

// The window answers 0 when the file could not be opened. In that case the download list stays in
// front and the caller gets false.
bool CPlaybackControlPanel::OpenLocalFile(int window, const std::string& path)
{
    if (window_ == nullptr || window_->OpenLocalFile(window, path) == 0)
        return false;
    // A recording chosen to play while the download list is in front: the windows come back.
    if (window_->DownloadListShown())
        window_->ToggleDownloadList();
    return true;
}

void CPlaybackControlPanel::CloseLocalFile(int window, bool stopOnly)
{
    if (window_ != nullptr)
        window_->CloseLocalFile(window, stopOnly);
}

void CPlaybackControlPanel::ToggleDownloadList()
{
    if (window_ != nullptr)
        window_->ToggleDownloadList();
}

bool CPlaybackControlPanel::IsFileSwitchPending()
{
    return window_ != nullptr && window_->FileSwitchPending();
}

bool CPlaybackControlPanel::HasNextSelectedLocalRow()
{
    return hooks_.nextLocalRow && hooks_.nextLocalRow();
}

// Looks up how far a playback over several files has come. Both outputs are written only when the
// store knows the id; otherwise they keep their values and the result is false.
bool CPlaybackControlPanel::GetFilePlayback(int32_t playbackId, int* fileIndex, int* fileCount)
{
    if (hooks_.store == nullptr)
        return false;
    auto request = hooks_.store->GetFilePlayback(playbackId);
    if (!request)
        return false;
    *fileIndex = request->fileIndex;
    *fileCount = static_cast<int>(request->files.size());
    return true;
}

bool CPlaybackControlPanel::IsTalkRunning()
{
    return hooks_.talkRunning && hooks_.talkRunning();
}

void CPlaybackControlPanel::StopAllSound()
{
    if (hooks_.stopAllSound)
        hooks_.stopAllSound();
}

void CPlaybackControlPanel::ShowNotice(const std::string& text)
{
    if (hooks_.main != nullptr)
        hooks_.main->ShowNotice(text);
}

// Answers 0 for too little space and 1 for enough. If the free space cannot be read,
// PlaybackFreeBytes gives its largest value and the answer is 1.
int CPlaybackControlPanel::CheckDiskSpace(const std::string& folder)
{
    const uint64_t free = hooks_.freeSpace ? hooks_.freeSpace(folder) : PlaybackFreeBytes(folder);
    return free < kLeastFreeBytes ? 0 : 1;
}

// Finds the names and ids for the camera of a window. It returns 0 when resolved, 1 when there is
// no store or no matching device, and -1 when the device is known but its channel is not. The
// output is filled only for 0, so a caller must test the result first.
int CPlaybackControlPanel::ResolveCamera(const WND_VIDEO_INFO& record, PlaybackCamera* camera)
{
    if (hooks_.store == nullptr)
        return 1;
    // The nodes' titles and departments are read under the index lock: a rebuild frees the tree.
    int result = 1;
    // All reading of nodes stays inside this callback, and the texts are copied into strings
    // there, so nothing in the result refers to the tree once the lock is released.
    hooks_.store->WithResidentTree([&](RUDOrganization&) {
        // The inner function lets each early return set the result code and still leave through
        // the outer callback.
        result = [&]() -> int {
            auto device = std::make_unique<DEVICE_INFO>();
            int32_t number = 0;
            // The number is checked against the table size before it is used to index channelIds
            // below.
            if (hooks_.store->ResolveDeviceOrChannel(record.cameraId.c_str(), device.get(), &number) != 0 ||
                number < 0 || number >= kDeviceTableSlots)
                return 1;
            PlaybackCamera c;
            c.manufacturer = device->manufacturer;
            c.deviceId = FieldText(device->deviceId, sizeof(device->deviceId));
            c.deviceTitle = device->node != nullptr ? std::string(device->node->title.c_str()) : std::string();
            // Climbs from the device to its nearest department and stops there, so a nested
            // department wins over the ones above it. With no node or no department the two
            // department fields stay empty.
            for (const RUDXmlNode* up = device->node != nullptr ? device->node->parent : nullptr; up != nullptr;
                 up = up->parent) {
                // The node type must be tested before the cast, because the cast itself checks
                // nothing.
                if (up->nodeType == RUD_NODE_DEPARTMENT) {
                    const auto* department = static_cast<const RUDDepartment*>(up);
                    c.departmentId = std::to_string(department->id);
                    c.departmentName = department->name.c_str();
                    break;
                }
            }
            auto channel = std::make_unique<CHANNEL_INFO>();
            const std::string channelId = FieldText(device->channelIds[number], sizeof(device->channelIds[number]));
            if (record.isDeviceId != 0) {
                // A device id: its first channel names the picture, else the device.
                const std::string first = FieldText(device->channelIds[0], sizeof(device->channelIds[0]));
                // A missing first channel is no failure here: the picture takes the device's
                // title. In the other branch the record names a channel, so failing to find it
                // ends with -1.
                c.channelTitle = !first.empty() && hooks_.store->GetChannelInfo(first.c_str(), channel.get()) == 0 &&
                                         channel->node != nullptr
                                     ? std::string(channel->node->title.c_str())
                                     : c.deviceTitle;
            } else {
                if (channelId.empty() || hooks_.store->GetChannelInfo(channelId.c_str(), channel.get()) != 0 ||
                    channel->node == nullptr)
                    return -1;
                c.channelId = channelId;
                c.channelTitle = channel->node->title.c_str();
            }
            // For a single camera the row carries the device's title, for other devices the
            // channel's. Channel "Door" of camera "Door IPC" is listed as "Door IPC", but
            // channelTitle stays as found above.
            c.rowChannelTitle = device->deviceType == DEVICE_TYPE_IPC ? c.deviceTitle : c.channelTitle;
            *camera = std::move(c);
            return 0;
        }();
    });
    return result;
}

std::string CPlaybackControlPanel::OperatorName()
{
    return hooks_.operatorName ? hooks_.operatorName() : std::string();
}

int CPlaybackControlPanel::ShowPicture(const PICTURE_ITEM& picture)
{
    // Without a callback no picture is shown and the answer is IDOK, as if it had been confirmed.
    return hooks_.showPicture ? hooks_.showPicture(picture) : IDOK;
}

// The callback takes the place of the database: with both present only the callback gets the row,
// and with neither the row is not stored.
void CPlaybackControlPanel::SaveLocalFileRecord(const LOCAL_FILE_INFO& row)
{
    if (hooks_.saveLocalFileRecord)
        hooks_.saveLocalFileRecord(row);
    else if (hooks_.database != nullptr)
        hooks_.database->InsertLocalFile(row);
}

// Without a database the count is 0, the same answer as for a file that has no row.
int CPlaybackControlPanel::CountLocalFiles(const std::string& folder, const std::string& name)
{
    return hooks_.database != nullptr ? hooks_.database->CountLocalFiles(folder, name) : 0;
}

bool CPlaybackControlPanel::OpenFolder(const std::string& folder)
{
    // A supplied callback has no result to report, so the folder then counts as opened. Only the
    // desktop call can lead to the warning and false.
    if (hooks_.openFolder) {
        hooks_.openFolder(folder);
        return true;
    }
    if (qel::OpenWithDesktop(OV_NativePath(folder)))
        return true;
    QEL_LOG(LOG_WARNING, "playback: the record folder %s could not be opened: no file manager answered",
            OV_NativePath(folder).c_str());
    return false;
}

void CPlaybackControlPanel::TagVideo(const PlaybackTagRequest& request)
{
    if (hooks_.tagVideo)
        hooks_.tagVideo(request);
}

int64_t CPlaybackControlPanel::Now()
{
    // Seconds since the epoch, from the callback if there is one, so the bar's times can be driven
    // from outside.
    return hooks_.now ? hooks_.now() : static_cast<int64_t>(std::time(nullptr));
}

// ---- the record list -----------------------------------------------------------------------

CPlaybackRecordListPanel::CPlaybackRecordListPanel(RecordListHost host) : list_(std::move(host)) {}

CPlaybackRecordListPanel::~CPlaybackRecordListPanel() = default;

bool CPlaybackRecordListPanel::Create(CWnd* parent, const RECT& place)
{
    if (!list_.Create(parent))
        return false;
    // The parent and the place are stored before the first placement, which reads both. The place
    // is in the parent's client coordinates and is converted anew each time.
    parent_ = parent;
    place_ = place;
    PlaceOverParent();
    list_.ShowWindow(SW_HIDE);
    return true;
}

// Moves the list to its place on the screen. It has to run again whenever the parent may have
// moved or the mode has changed.
void CPlaybackRecordListPanel::PlaceOverParent()
{
    // A pane of its own: its place follows the window wherever that is on the screen. Over the
    // lower half of the grid, or over the whole grid in mode 2, where the alarms and the records
    // linked to one share it: half the grid would leave each list two rows.
    RECT screen = place_;
    // The stored place is the lower half, so going up by its own height gives the whole grid. For
    // a grid from 24 to 580 the half starts at 302, and 2 * 302 - 580 = 24. The limit at 0 stops
    // rounding or a small grid from giving a negative top.
    if (list_.GetSafeHwnd() != 0 && list_.Mode() == 2)
        screen.top = std::max(0, 2 * place_.top - place_.bottom);
    // The pane is placed in screen coordinates, so the client rectangle must be converted before
    // the move.
    if (parent_ != nullptr && parent_->GetSafeHwnd() != 0)
        parent_->ClientToScreen(&screen);
    list_.MoveWindow(screen);
}

void CPlaybackRecordListPanel::Fill(const RECORD_QUERY_RESULT& result, int filter)
{
    if (list_.GetSafeHwnd() != 0)
        list_.FillRecords(result, filter);
}

// Counts the rows of the list the current mode works with. In mode 2 these are the records linked
// to an alarm and not the alarms themselves; any mode other than 2 or 3 counts the record search's
// rows.
int CPlaybackRecordListPanel::RowCount()
{
    if (list_.GetSafeHwnd() == 0)
        return 0;
    switch (list_.Mode()) {
        case 2:
            return list_.Linked().GetItemCount();
        case 3:
            return list_.Local().GetItemCount();
        default:
            return list_.Records().GetItemCount();
    }
}

// Empties the rows of every mode, not just the visible one, and drops the check marks that
// belonged to them. A local search uses the narrower callback set in the CPlaybackPanels
// constructor instead.
void CPlaybackRecordListPanel::Clear()
{
    if (list_.GetSafeHwnd() == 0)
        return;
    list_.Records().DeleteAllItems();
    list_.ClearAlarms();
    list_.Linked().DeleteAllItems();
    list_.ClearLocalRows();
    list_.UncheckAll();
}

// Goes on to the next local file when one has ended. -1 means that the list is not made or is in
// another mode.
int CPlaybackRecordListPanel::PlayCurrentRow()
{
    // Only local files end by themselves: the next selected row after the one opened last.
    if (list_.GetSafeHwnd() == 0 || list_.Mode() != 3)
        return -1;
    return list_.OpenSelectedLocalFile(list_.LastOpenedRow());
}

void CPlaybackRecordListPanel::SetMode(int mode)
{
    if (list_.GetSafeHwnd() == 0)
        return;
    // The mode is changed before the list is placed, because the placement asks for the current
    // mode. A hidden list is not moved now; Show places it when it appears.
    list_.ShowListMode(mode);
    if (list_.IsWindowVisible())
        PlaceOverParent();
}

void CPlaybackRecordListPanel::Show(bool show)
{
    if (list_.GetSafeHwnd() == 0)
        return;
    // Placed before it becomes visible, since the parent may have moved while the list was hidden.
    if (show)
        PlaceOverParent();
    list_.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CPlaybackRecordListPanel::KeepOnTop()
{
    // Raises only a list that is already visible, so this call cannot open it.
    if (list_.GetSafeHwnd() != 0 && list_.IsWindowVisible())
        list_.BringWindowToTop();
}

int32_t CPlaybackRecordListPanel::PendingAlarmSequence()
{
    return list_.PendingSequence();
}

void CPlaybackRecordListPanel::EndAlarmWait()
{
    if (list_.GetSafeHwnd() != 0)
        list_.EndAlarmRecordWait();
}

void CPlaybackRecordListPanel::FillAlarmRecords(const RECORD_QUERY_RESULT& result)
{
    if (list_.GetSafeHwnd() != 0)
        list_.FillAlarmRecords(result);
}

void CPlaybackRecordListPanel::SetAlarmStatus(const std::string& text)
{
    // Both the list and the status control inside it are checked, so a text that arrives before
    // either exists is dropped.
    if (CWnd* status = list_.GetSafeHwnd() != 0 ? list_.GetDlgItem(IDC_RECLIST_STATUS) : nullptr)
        status->SetWindowText(text);
}

bool CPlaybackRecordListPanel::HasNextSelectedLocalRow()
{
    // The row opened last is where the search starts. A negative row has to be refused, because a
    // list view takes -1 as a start from the top and would report a selected row although no file
    // has been opened.
    const int current = list_.LastOpenedRow();
    return list_.GetSafeHwnd() != 0 && current >= 0 && list_.Local().GetNextItem(current, LVNI_SELECTED) >= 0;
}

// ---- the panels ----------------------------------------------------------------------------

namespace {

// The local database the extras hand, else the configuration's; none without either.
CLocalDataBase* PanelDatabaseOf(const PlaybackServices& services, const CPlaybackPanels::Extras& extras)
{
    // A database handed in through the extras wins over the one in the configuration, for all
    // hosts that ask here, so the download list, the bar and the record list write to the same
    // one.
    if (extras.database != nullptr)
        return extras.database;
    return services.context != nullptr ? &services.context->UserDataBase().DataBase() : nullptr;
}

}  // namespace

// Builds the panels without any windows. The callbacks made here capture this object and look up
// lists_, play_ and the other panels only when they are called, so a panel may refer to one that
// is made further down, but this object must not be moved or destroyed while they can still run.
CPlaybackPanels::CPlaybackPanels(const PlaybackServices& services, Extras extras)
    : skinFile_(services.skinFile), store_(services.store)
{
    downloads_ = std::make_unique<CPlaybackDownloadPanel>(DownloadHost(services, extras));
    timeLine_ = std::make_unique<CPlaybackTimeLinePanel>(services.context);
    slider_ = std::make_unique<CPlaybackSliderPanel>(services.channel, services.context);
    search_ = std::make_unique<CPlaybackSearchPanel>(services);
    control_ = std::make_unique<CPlaybackControlPanel>(ControlHooks(services, extras));
    recordList_ = std::make_unique<CPlaybackRecordListPanel>(RecordHost(services, extras));
    tagSearch_ = std::make_unique<CPlaybackTagSearchPanel>(services);
    alarm_ = std::make_unique<CPlaybackAlarmSearchPanel>(services);
    localSearch_ = std::make_unique<CPlaybackLocalSearchPanel>(services, extras.database);
    // The local record search's results go to the record list's mode 3, which lists the page's
    // own map.
    LocalRecordSearchHost& local = localSearch_->Page().Host();
    local.listRecords = [this](LocalRecordMap& records) {
        // The rows are filled before the list is shown. They refer to entries of the page's map,
        // so that map must stay in place while they are listed.
        recordList_->List().FillLocalFiles(records);
        if (lists_ != nullptr)
            lists_->ShowRecordList();
    };
    // Before its next search: the list's local rows point into the page's map, so they go first.
    // Only those: the record search's files and the alarms stay for their pages.
    local.clearResults = [this] {
        recordList_->List().ClearLocalRows();
        localSearch_->Page().FreeResults();
    };
    local.emptyStatus = [this] { recordList_->SetAlarmStatus(""); };
    // The default pause blocks the calling thread for 1.2 seconds; OpenLocalRecord uses it after
    // stopping a playback. A replacement from the extras can avoid the wait.
    stopPause_ =
        extras.stopPause ? extras.stopPause : [] { std::this_thread::sleep_for(std::chrono::milliseconds(1200)); };
}

CPlaybackPanels::~CPlaybackPanels() = default;

// Collects what the download list needs from outside. Values from the extras come first and the
// services fill what they leave open; callbacks that depend on the main window are set only if
// there is one.
DownloadListHost CPlaybackPanels::DownloadHost(const PlaybackServices& services, Extras& extras)
{
    DownloadListHost h;
    if (services.store != nullptr)
        UseDataCenter(&h, services.store);
    IMainWindowServices* main = services.main;
    if (main != nullptr) {
        h.sendCommand = [main](const LOGIC_COMMAND& command) {
            // The main window takes a command it may change, while the list offers a constant one,
            // so a copy is sent.
            LOGIC_COMMAND copy = command;
            return main->SendCommand(copy);
        };
        h.notice = [main](const std::string& text) { main->ShowNotice(text); };
    }
    h.database = PanelDatabaseOf(services, extras);
    h.saveLocalFileRecord = extras.saveLocalFileRecord;
    // The database is used only if no callback was supplied, and the pointer is copied so that the
    // lambda does not refer to this local host object.
    if (!h.saveLocalFileRecord && h.database != nullptr) {
        CLocalDataBase* database = h.database;
        h.saveLocalFileRecord = [database](const LOCAL_FILE_INFO& row) { return database->InsertLocalFile(row); };
    }
    // The folder is copied into the callback now, so it stays the one given when the panels were
    // built.
    h.recordFolder = [folder = services.recordFolder] { return folder; };
    h.nextId = services.nextNumber;
    h.freeSpace = extras.freeSpace;
    if (!h.freeSpace) {
        h.freeSpace = PlaybackFreeBytes;
    }
    h.now = extras.now ? extras.now : [] { return static_cast<int64_t>(std::time(nullptr)); };
    h.translate = services.translate;
    h.showList = [this] {
        // Asked while the list is being made (it has loaded the stored downloads): the window
        // brings it to the front once every panel stands, the control bar's button among them.
        if (!made_) {
            showListWhenMade_ = true;
            return;
        }
        if (lists_ != nullptr)
            lists_->ShowDownloadList();
    };
    h.checkPeriodMs = extras.downloadCheckMs;
    return h;
}

// Unlike the download host, this one leaves freeSpace and now empty when the extras have none: the
// control panel falls back to its own defaults in CheckDiskSpace and Now.
CPlaybackControlPanel::Hooks CPlaybackPanels::ControlHooks(const PlaybackServices& services, const Extras& extras)
{
    CPlaybackControlPanel::Hooks h;
    h.main = services.main;
    h.context = services.context;
    h.store = services.store;
    h.database = PanelDatabaseOf(services, extras);
    h.channel = services.channel;
    h.talkRunning = services.talkRunning;
    h.stopAllSound = services.stopAllSound;
    h.saveLocalFileRecord = extras.saveLocalFileRecord;
    h.freeSpace = extras.freeSpace;
    h.now = extras.now;
    h.showPicture = extras.showPicture;
    h.tagVideo = extras.tagVideo;
    // With no callback supplied, tagging goes to the tag search panel. That panel is made after
    // the bar, which works because it is looked up only when a tag is requested.
    if (!h.tagVideo)
        h.tagVideo = [this](const PlaybackTagRequest& request) { tagSearch_->TagVideo(request); };
    h.openFolder = extras.openFolder;
    h.operatorName = extras.operatorName;
    if (!h.operatorName && services.context != nullptr) {
        const ClientContext* context = services.context;
        // The name is read at each call, so it follows the login at that moment and not the one at
        // construction. The context must outlive the bar.
        h.operatorName = [context] { return context->Login().UserName(); };
    }
    // The pointer is tested because the bar is built before the record list, and the callback
    // could be asked in between.
    h.nextLocalRow = [this] { return recordList_ && recordList_->HasNextSelectedLocalRow(); };
    return h;
}

// Gives the record list its way to the store, the database and the window. Everything that reaches
// the window tests lists_, which stays null until Create.
RecordListHost CPlaybackPanels::RecordHost(const PlaybackServices& services, const Extras& extras)
{
    RecordListHost h;
    IMainWindowServices* main = services.main;
    CDataCenter* store = services.store;
    if (main != nullptr) {
        h.sendCommand = [main](const LOGIC_COMMAND& command) {
            LOGIC_COMMAND copy = command;
            return main->SendCommand(copy);
        };
        h.notice = [main](const std::string& text) { main->ShowNotice(text); };
    }
    h.store = store;
    h.database = PanelDatabaseOf(services, extras);
    h.startFilePlayback = [this](const PLAYBACK_FILE_REQUEST& request, int mode, int offset) {
        // The window's yes or no becomes 0 or -1, the convention the list expects.
        return lists_ != nullptr && lists_->StartFilePlayback(request, mode, offset) ? 0 : -1;
    };
    h.addFileDownloads = [this](const std::vector<RECORD_FILE_ENTRY>& files, int mode) {
        if (lists_ == nullptr)
            return;
        // The files are wrapped in a request whose other fields keep their defaults.
        PLAYBACK_FILE_REQUEST request;
        request.files = files;
        lists_->AddFileDownloads(request, mode);
    };
    h.selectedWindow = [this] { return lists_ != nullptr ? lists_->Grid().SelectedWindow() : -1; };
    h.showPlaybackWindows = [this] {
        // The window offers only a toggle, so it must be called just when the download list is in
        // front; otherwise it would bring that list up instead of the playback windows.
        if (lists_ != nullptr && lists_->DownloadListShown())
            lists_->ToggleDownloadList();
    };
    h.openLocalFile = [this](int window, const LOCAL_RECORD_ITEM& record, const std::string& path) {
        return OpenLocalRecord(window, record, path);
    };
    h.fileInUse = [this](const std::string& path) { return FileInUse(path); };
    h.copyFiles = extras.copyFiles;
    if (!h.copyFiles) {
        // Copies each file under its own name and goes on after a failure. If the second of three
        // fails, the first and third are still copied and the result is false.
        h.copyFiles = [](const std::vector<std::string>& files, const std::string& folder) {
            bool copied = true;
            for (const std::string& file : files) {
                const std::filesystem::path from(OV_NativePath(file));
                std::error_code error;
                // A file already present in the folder is left as it is and sets no error, so it
                // counts as copied. The error code also keeps a failure from throwing and ending
                // the loop.
                std::filesystem::copy_file(from, std::filesystem::path(OV_NativePath(folder)) / from.filename(),
                                           std::filesystem::copy_options::skip_existing, error);
                copied = copied && !error;
            }
            return copied;
        };
    }
    // On an error it returns false before either number is written, so the caller must test the
    // result before using them.
    h.diskSpace = [](const std::string& path, uint64_t* total, uint64_t* free) {
        std::error_code error;
        const std::filesystem::space_info space = std::filesystem::space(OV_NativePath(path), error);
        if (error)
            return false;
        *total = space.capacity;
        *free = space.available;
        return true;
    };
    if (store != nullptr) {
        h.deviceInfo = [store](const char* deviceId, DEVICE_INFO* out) { return store->GetDeviceInfo(deviceId, out); };
        h.title = [store](const std::string& id, bool isDevice) {
            char text[256] = {};
            // A failed lookup gives an empty title in place of whatever the buffer may hold.
            return store->GetTitle(id.c_str(), isDevice, text, sizeof(text)) == 0 ? std::string(text) : std::string();
        };
    }
    h.primaryDomain = extras.primaryDomain;
    if (!h.primaryDomain && services.context != nullptr) {
        const ClientContext* context = services.context;
        // The setting is read from the configuration at each call, so a change takes effect
        // without rebuilding the list.
        h.primaryDomain = [context] { return context->Config().PrimaryDomain() != 0; };
    }
    h.confirmAlarms = extras.confirmAlarms;
    h.nextSequence = services.nextNumber;
    h.translate = services.translate;
    h.recordSearchTimeoutMs = extras.recordSearchTimeoutMs;
    return h;
}

// Opens a local recording in a window after freeing that window from what it is doing. It returns
// -3 when there is no window record or the file cannot be opened. The order is to stop the old
// content, name the camera, open the file and then refresh the bar.
int CPlaybackPanels::OpenLocalRecord(int window, const LOCAL_RECORD_ITEM& record, const std::string& path)
{
    if (play_ == nullptr)
        return -3;
    WND_VIDEO_INFO* r = play_->Record(window);
    if (r == nullptr)
        return -3;
    // Busy 2 is a running playback, which has to be stopped through its number; any other nonzero
    // value is closed as a local file further down.
    if (r->busy == 2) {
        // The playback has been asked for but has not started, so it is left alone: the answer is
        // 0 and the file is not opened.
        if (r->playStarted == 0) {
            QEL_LOG(LOG_INFO, "QelClient openfile not return wnd[%d]", window);
            return 0;
        }
        QEL_LOG(LOG_INFO, "QelClient Openfile stopPlayback[%ld]", static_cast<long>(r->playNumber));
        // A playback by time that does not run over files has its own stop call. All others use
        // the file form, where -1 is given as the next file.
        if (r->byTime != 0 && r->overFiles == 0)
            play_->StopTimePlayback(r->playNumber, true);
        else
            play_->StopPlayback(r->playNumber, true, -1);
        // The engine lets go of the window's stream before a file opens in it.
        if (stopPause_)
            stopPause_();
    } else if (r->busy != 0) {
        play_->CloseLocalFile(window, true);
    }
    // The camera is written after the old content has been stopped, so stopping still sees the old
    // camera, and before the file is opened, so the new content is not shown under the old id.
    r->cameraId = FieldText(record.szChnID, sizeof(record.szChnID));
    r->isDeviceId = 0;
    if (store_ != nullptr) {
        auto device = std::make_unique<DEVICE_INFO>();
        int32_t number = 0;
        // The flag becomes 1 only for a single camera. ResolveCamera later reads it to choose
        // between the device's first channel and the named channel. An id that cannot be resolved
        // leaves it at 0.
        if (store_->ResolveDeviceOrChannel(r->cameraId.c_str(), device.get(), &number) == 0)
            r->isDeviceId = device->deviceType == DEVICE_TYPE_IPC ? 1 : 0;
    }
    // 0 means failure here, the opposite of this method's own result. The bar is refreshed only
    // after a successful open.
    if (play_->OpenLocalFile(window, path) == 0)
        return -3;
    control_->UpdateForWindow(window, r);
    return 0;
}

// Tells whether a file is still being written, by a local recording of the control bar or by a
// download. Both sides of each comparison go through Normal, so different separators or extra dots
// in a path do not hide a match.
bool CPlaybackPanels::FileInUse(const std::string& path)
{
    const std::string file = Normal(path);
    for (const auto& [window, row] : control_->Bar().Recordings()) {
        (void)window;
        // The folder and name are joined as they stand, so the stored folder has to end with a
        // separator for the match to work.
        if (Normal(row.strFilePath + row.strFileName) == file)
            return true;
    }
    CPlaybackDownloadDlg& list = downloads_->List();
    for (int row = 0; row < list.TaskCount(); ++row) {
        const DOWNLOAD_TASK* task = list.TaskAt(row);
        // Only a finished download lets go of its file. One that waits or has failed still counts,
        // since the list may go on with it.
        if (task == nullptr || task->state == kDownloadFinished)
            continue;
        const std::string written = list.WrittenFileOf(task->downloadId);
        // A download that has not written a file gives an empty path, which is passed over instead
        // of being compared.
        if (!written.empty() && Normal(written) == file)
            return true;
    }
    return false;
}

// The pointers are borrowed: the panels stay owned by this object, which must outlive the window
// that uses them. They are valid before Create, since the constructor has already made every
// panel.
PlaybackParts CPlaybackPanels::Parts()
{
    PlaybackParts parts;
    parts.controlBar = control_.get();
    parts.recordList = recordList_.get();
    parts.downloadList = downloads_.get();
    parts.timeLine = timeLine_.get();
    parts.slider = slider_.get();
    parts.recordSearch = search_.get();
    tagSearch_->AddTo(parts);
    parts.alarmSearch = alarm_.get();
    // The sequence is asked for at each answer, so the window compares with the search that is
    // current then. The captured pointer belongs to alarm_.
    parts.alarmSequence = [alarm = alarm_.get()] { return alarm->CurrentSequence(); };
    parts.localSearch = localSearch_.get();
    return parts;
}

// Makes all panel windows and lays them out. A panel that fails is logged and the rest are still
// made, so the result is false if even one is missing, while the others can be used.
bool CPlaybackPanels::Create(const PlaybackPanelWindows& window, std::function<bool()> hasQuery)
{
    // Set before the first panel is made, because the callbacks given to the panels use both
    // pointers and may run during creation.
    lists_ = &window.lists;
    play_ = &window.control;
    CWnd& parent = window.parent;
    RECT client{};
    parent.GetClientRect(&client);
    // Without a skin the panels take the places the window gives its grid and what lies below.
    RECT video{client.left + 180, client.top + 24, client.right - 6, client.bottom - 120};
    // The skin may replace the grid's place before the others are worked out from it. Without one,
    // a client area of 1000 by 700 gives a grid from 180, 24 to 994, 580 and, below it, a time
    // line from 618 to 670.
    qel::toolkit::ReadSkinRect(skinFile_, "MainControl", "Video_Position", &video);
    RECT graphics{video.left, video.bottom + 38, video.right, client.bottom - 30};
    qel::toolkit::ReadSkinRect(skinFile_, "MainControl", "Graphics_Position", &graphics);
    bool made = true;
    RECT searchPlace{client.left + 6, client.top + 28, client.left + 186, client.bottom - 6};
    // The record, tag, local and alarm searches all receive this rectangle, so a change here moves
    // the four of them.
    qel::toolkit::ReadSkinRect(skinFile_, "MainControl", "Search_Position", &searchPlace);
    if (!search_->Create(parent, window.search, window.recordSearch, searchPlace)) {
        QEL_LOG(LOG_SEVERE, "playback: the record search could not be made");
        made = false;
    }
    if (!tagSearch_->Create(parent, window.tag, searchPlace)) {
        QEL_LOG(LOG_SEVERE, "playback: the tag search could not be made");
        made = false;
    }
    // The local record search shares the record search's place, hidden until its button is pressed.
    if (!localSearch_->Create(parent, window.search, searchPlace)) {
        QEL_LOG(LOG_SEVERE, "playback: the local record search could not be made");
        made = false;
    }
    // A missing query callback is filled before the time line takes it over, and asks the record
    // search panel whether it has something to play.
    if (!hasQuery)
        hasQuery = [search = search_.get()] { return search->HasQueryToPlay(); };
    if (!downloads_->Create(&parent, video)) {
        QEL_LOG(LOG_SEVERE, "playback: the download list could not be made");
        made = false;
    }
    if (!timeLine_->Create(parent, window.timeLine, std::move(hasQuery), graphics)) {
        QEL_LOG(LOG_SEVERE, "playback: the time line could not be made");
        made = false;
    }
    // The slider shares the time line's place; the "Change" button switches between them.
    if (!slider_->Create(parent, window.slider, graphics)) {
        QEL_LOG(LOG_SEVERE, "playback: the slider could not be made");
        made = false;
    }
    RECT bar{video.left, video.bottom + 2, video.right, graphics.top - 2};
    // The bar lies between the grid and the time line with 2 pixels free on each side: with the
    // sizes above, from 582 to 616. It is worked out only after both neighbours have their final
    // places.
    qel::toolkit::ReadSkinRect(skinFile_, "MainControl", "Playback_Ctrl_Position", &bar);
    if (!control_->Create(parent, window.control, bar)) {
        QEL_LOG(LOG_SEVERE, "playback: the control bar could not be made");
        made = false;
    }
    // The record list opens over the lower half of the grid, a pane of its own that hides again.
    RECT list{video.left, (video.top + video.bottom) / 2, video.right, video.bottom};
    // The rectangle is the grid's lower half, and PlaceOverParent relies on that when mode 2 needs
    // the whole grid. It stays in client coordinates here.
    if (!recordList_->Create(&parent, list)) {
        QEL_LOG(LOG_SEVERE, "playback: the record list could not be made");
        made = false;
    }
    // The alarm search shares the record search's place; it shows when its page is chosen.
    if (!alarm_->Create(parent, window.search, *recordList_, recordList_->List(), searchPlace)) {
        QEL_LOG(LOG_SEVERE, "playback: the alarm search could not be made");
        made = false;
    }
    // Set even if a panel failed, because from here on a request to show the downloads can go
    // straight to the window.
    made_ = true;
    if (showListWhenMade_) {
        // The flag is cleared before the window is called, so the postponed request is carried out
        // once.
        showListWhenMade_ = false;
        lists_->ShowDownloadList();
    }
    return made;
}
