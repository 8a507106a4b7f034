#include "client/playback/playbackpanels.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "base/log/clogger.h"
#include "base/ov_api/ov_string.h"
#include "client/shell/clientconfig.h"
#include "client/shell/mainwindowservices.h"
#include "model/datastore/datacenter.h"
#include "ui/toolkit/skincommon.h"

namespace {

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

}  // namespace

// ---- the download list ---------------------------------------------------------------------

CPlaybackDownloadPanel::CPlaybackDownloadPanel(DownloadListHost host) : list_(std::move(host)) {}

CPlaybackDownloadPanel::~CPlaybackDownloadPanel() = default;

bool CPlaybackDownloadPanel::Create(CWnd* parent, const RECT& place)
{
    if (!list_.Create(parent))
        return false;
    list_.MoveWindow(place);
    list_.ShowWindow(SW_HIDE);
    return true;
}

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
    t->totalSize = static_cast<int32_t>(std::clamp<int64_t>(task.totalSizeKb, 0, INT32_MAX));
    t->fileIndex = task.fileIndex;
    t->recordFiles.reserve(task.files.size());
    for (const RECORD_FILE_ENTRY& e : task.files)
        t->recordFiles.push_back(FileInfo(e));
    return t;
}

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

void CPlaybackDownloadPanel::EndDownload(int32_t downloadId)
{
    // The window has seen a file's end or failure: the list moves to the next file of the
    // download, or ends it for good after a failure.
    DOWNLOAD_TASK* task = list_.FindTask(downloadId);
    if (task != nullptr)
        list_.StopDownload(downloadId, task->StopsByTime(), task->state == kDownloadFailed, 0);
}

bool CPlaybackDownloadPanel::DownloadFile(int32_t downloadId, std::string* folder, std::string* fileName)
{
    const std::string written = list_.WrittenFileOf(downloadId);
    if (written.empty())
        return false;
    const size_t slash = written.find_last_of('/');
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

void CPlaybackDownloadPanel::Show(bool show)
{
    if (list_.GetSafeHwnd() != 0)
        list_.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// ---- the time line -------------------------------------------------------------------------

CPlaybackTimeLinePanel::CPlaybackTimeLinePanel() : graphics_(this) {}

CPlaybackTimeLinePanel::~CPlaybackTimeLinePanel() = default;

bool CPlaybackTimeLinePanel::Create(CPlaybackDlg& window, std::function<bool()> hasQuery, const RECT& place)
{
    window_ = &window;
    hasQuery_ = std::move(hasQuery);
    if (!graphics_.Create(&window))
        return false;
    graphics_.MoveWindow(place);
    graphics_.ShowWindow(SW_SHOW);
    return true;
}

void CPlaybackTimeLinePanel::SetData(int32_t sequence, int filter, const RECORD_QUERY_RESULT& result)
{
    graphics_.SetData(sequence, filter, result.entries ? &result : nullptr);
}

void CPlaybackTimeLinePanel::Clear()
{
    graphics_.Clear();
}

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
    const int second = std::clamp(secondOfDay, 0, 86399);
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

void CPlaybackTimeLinePanel::ClearSegments()
{
    if (window_ != nullptr)
        window_->Segments().clear();
}

void CPlaybackTimeLinePanel::AddSegment(int64_t start, int64_t end)
{
    if (window_ == nullptr)
        return;
    playbackrules::SegmentMap& segments = window_->Segments();
    segments[static_cast<int32_t>(segments.size())] = {start, end};
}

bool CPlaybackTimeLinePanel::HasSegments()
{
    return window_ != nullptr && !window_->Segments().empty();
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

bool CPlaybackTimeLinePanel::HasQueryToPlay()
{
    return hasQuery_ && hasQuery_();
}

bool CPlaybackTimeLinePanel::GetPlayedTime(int* hour, int* minute, int* second)
{
    return window_ != nullptr && window_->GetPlayedTime(hour, minute, second);
}

// ---- the slider ----------------------------------------------------------------------------

CPlaybackSliderPanel::CPlaybackSliderPanel(std::function<CDecodeChannel*(int window)> channel)
    : channel_(std::move(channel)), slider_(this)
{
}

CPlaybackSliderPanel::~CPlaybackSliderPanel() = default;

bool CPlaybackSliderPanel::Create(CPlaybackDlg& window, const RECT& place)
{
    window_ = &window;
    if (!slider_.Create(&window))
        return false;
    slider_.MoveWindow(place);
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

int CPlaybackSliderPanel::GetSelectedWindow()
{
    return window_ != nullptr ? window_->Grid().SelectedWindow() : -1;
}

WND_VIDEO_INFO* CPlaybackSliderPanel::GetPlaybackWindowInfo(int window)
{
    return window_ != nullptr ? window_->Record(window) : nullptr;
}

CDecodeChannel* CPlaybackSliderPanel::GetDecodeChannel(int window)
{
    return channel_ ? channel_(window) : nullptr;
}

int CPlaybackSliderPanel::SendCommand(LOGIC_COMMAND& command)
{
    return window_ != nullptr ? window_->SendCommand(command) : -1;
}

// ---- the panels ----------------------------------------------------------------------------

CPlaybackPanels::CPlaybackPanels(const CPlaybackDlg::Services& services, Extras extras) : skinFile_(services.skinFile)
{
    downloads_ = std::make_unique<CPlaybackDownloadPanel>(DownloadHost(services, extras));
    timeLine_ = std::make_unique<CPlaybackTimeLinePanel>();
    slider_ = std::make_unique<CPlaybackSliderPanel>(services.channel);
    search_ = std::make_unique<CPlaybackSearchPanel>(services);
}

CPlaybackPanels::~CPlaybackPanels() = default;

DownloadListHost CPlaybackPanels::DownloadHost(const CPlaybackDlg::Services& services, Extras& extras)
{
    DownloadListHost h;
    if (services.store != nullptr)
        UseDataCenter(&h, services.store);
    IMainWindowServices* main = services.main;
    if (main != nullptr) {
        h.sendCommand = [main](const LOGIC_COMMAND& command) {
            LOGIC_COMMAND copy = command;
            return main->SendCommand(copy);
        };
        h.notice = [main](const std::string& text) { main->ShowNotice(text); };
    }
    h.database = extras.database != nullptr ? extras.database : &CClientConfig::GetInstance()->GetLocalDataBase();
    h.saveLocalFileRecord = extras.saveLocalFileRecord;
    if (!h.saveLocalFileRecord) {
        CLocalDataBase* database = h.database;
        h.saveLocalFileRecord = [database](const LOCAL_FILE_INFO& row) { return database->InsertLocalFile(row); };
    }
    h.recordFolder = [folder = services.recordFolder] { return folder; };
    h.nextId = services.nextNumber;
    h.freeSpace = extras.freeSpace;
    if (!h.freeSpace) {
        h.freeSpace = [](const std::string& folder) -> uint64_t {
            std::error_code error;
            const std::filesystem::space_info space = std::filesystem::space(folder, error);
            // A folder whose drive cannot be asked is not reported full.
            return error ? UINT64_MAX : static_cast<uint64_t>(space.available);
        };
    }
    h.now = extras.now ? extras.now : [] { return static_cast<int64_t>(std::time(nullptr)); };
    h.translate = services.translate;
    h.showList = [this] {
        if (window_ != nullptr)
            window_->ShowDownloadList();
    };
    h.checkPeriodMs = extras.downloadCheckMs;
    return h;
}

PlaybackParts CPlaybackPanels::Parts()
{
    PlaybackParts parts;
    parts.downloadList = downloads_.get();
    parts.timeLine = timeLine_.get();
    parts.slider = slider_.get();
    parts.recordSearch = search_.get();
    return parts;
}

bool CPlaybackPanels::Create(CPlaybackDlg& window, std::function<bool()> hasQuery)
{
    window_ = &window;
    RECT client{};
    window.GetClientRect(&client);
    // Without a skin the panels take the places the window gives its grid and what lies below.
    RECT video{client.left + 180, client.top + 24, client.right - 6, client.bottom - 120};
    qel::toolkit::ReadSkinRect(skinFile_, "MainControl", "Video_Position", &video);
    RECT graphics{video.left, video.bottom + 38, video.right, client.bottom - 30};
    qel::toolkit::ReadSkinRect(skinFile_, "MainControl", "Graphics_Position", &graphics);
    bool made = true;
    RECT searchPlace{client.left + 6, client.top + 28, client.left + 186, client.bottom - 6};
    qel::toolkit::ReadSkinRect(skinFile_, "MainControl", "Search_Position", &searchPlace);
    if (!search_->Create(window, searchPlace)) {
        QEL_LOG(LOG_SEVERE, "playback: the record search could not be made");
        made = false;
    }
    if (!hasQuery)
        hasQuery = [search = search_.get()] { return search->HasQueryToPlay(); };
    if (!downloads_->Create(&window, video)) {
        QEL_LOG(LOG_SEVERE, "playback: the download list could not be made");
        made = false;
    }
    if (!timeLine_->Create(window, std::move(hasQuery), graphics)) {
        QEL_LOG(LOG_SEVERE, "playback: the time line could not be made");
        made = false;
    }
    // The slider shares the time line's place; the "Change" button switches between them.
    if (!slider_->Create(window, graphics)) {
        QEL_LOG(LOG_SEVERE, "playback: the slider could not be made");
        made = false;
    }
    return made;
}
