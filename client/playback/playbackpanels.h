// The panels of the playback window plugged into it: each adapter makes a panel answer the
// window's interface for it (PlaybackParts) and fills the panel's host from the few calls of the
// window it is handed (playbackpanelwindow.h) and the services the window was made with. The owner
// makes CPlaybackPanels first, hands Parts() to the window, and after the window's Create calls
// Create with the window's PanelWindows() so that the panels become its children in their places.
// The panels must outlive the window (the window calls them until it goes). UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "client/playback/playbackalarmsearchpanel.h"
#include "client/playback/playbackcontroldlg.h"
#include "client/playback/playbackdownloaddlg.h"
#include "client/playback/playbackgraphicsdlg.h"
#include "client/playback/playbacklocalsearchpanel.h"
#include "client/playback/playbackpanelwindow.h"
#include "client/playback/playbackreclistdlg.h"
#include "client/playback/playbacksearchpanel.h"
#include "client/playback/playbackservices.h"
#include "client/playback/playbacksliderdlg.h"
#include "client/playback/playbacktagsearchdlg.h"

// The bytes free on the drive of a folder as it is stored (with "\" or "/"); UINT64_MAX for a
// folder whose drive cannot be asked, which is not reported full.
uint64_t PlaybackFreeBytes(const std::string& folder);

// The download list as the window's IPlaybackDownloadList.
class CPlaybackDownloadPanel : public IPlaybackDownloadList {
public:
    explicit CPlaybackDownloadPanel(DownloadListHost host);
    ~CPlaybackDownloadPanel() override;
    bool Create(CWnd* parent, const RECT& place);
    CPlaybackDownloadDlg& List() { return list_; }

    // The task record the list keeps for a new download.
    static std::unique_ptr<DOWNLOAD_TASK> MakeTask(const PlaybackDownloadTask& task);

    bool AddTask(const PlaybackDownloadTask& task) override;
    void SetState(int32_t downloadId, int state, const std::string& text) override;
    void SetProgress(int32_t downloadId, int32_t percent) override;
    void EndDownload(int32_t downloadId) override;
    bool DownloadFile(int32_t downloadId, std::string* folder, std::string* fileName) override;
    void OnPartClosed(const LOGIC_COMMAND& record) override;
    void OnTempFileChanged(const LOGIC_COMMAND& record) override;
    void StopAllUnfinished() override;
    void GoOnAfterRelogin() override;
    void Show(bool show) override;

private:
    CPlaybackDownloadDlg list_;
};

// The time line as the window's IPlaybackTimeLine; its host seeks and plays through the window.
class CPlaybackTimeLinePanel : public IPlaybackTimeLine, public ITimeLineHost {
public:
    // context: the time line's language, interface set and text colour (none: no skin).
    explicit CPlaybackTimeLinePanel(const ClientContext* context = nullptr);
    ~CPlaybackTimeLinePanel() override;
    // Made as parent's child; the window the time line seeks and plays in, and whether the record
    // search has a query.
    bool Create(CWnd& parent, IPlaybackTimeLineWindow& window, std::function<bool()> hasQuery, const RECT& place);
    CPlaybackGrapicsDlg& Graphics() { return graphics_; }

    void SetData(int32_t sequence, int filter, const RECORD_QUERY_RESULT& result) override;
    void Clear() override;
    int32_t Sequence() override { return graphics_.QuerySequence(); }
    bool ChosenTimes(int* startSecond, int* endSecond) override;
    void ShowStart(int secondOfDay) override;
    void StopClock() override;
    void Show(bool show) override;
    const playbackrules::SegmentMap& Segments() override { return segments_; }

    void ClearSegments() override;
    void AddSegment(int64_t start, int64_t end) override;
    bool HasSegments() override;
    void SeekPlayByTime(int hour, int minute, int second) override;
    bool StartMultiPlay() override;
    bool HasQueryToPlay() override;
    bool GetPlayedTime(int* hour, int* minute, int* second) override;

private:
    IPlaybackTimeLineWindow* window_ = nullptr;
    std::function<bool()> hasQuery_;
    playbackrules::SegmentMap segments_;  // filled by the graphics as it draws a query's records
    CPlaybackGrapicsDlg graphics_;
};

// The position slider as the window's IPlaybackSlider; its host reads the window's grid and
// records and the decode channels, and sends through the window.
class CPlaybackSliderPanel : public IPlaybackSlider, public IPlaybackSliderHost {
public:
    // context: the slider's language and interface set (none: no skin).
    explicit CPlaybackSliderPanel(std::function<CDecodeChannel*(int window)> channel,
                                  const ClientContext* context = nullptr);
    ~CPlaybackSliderPanel() override;
    bool Create(CWnd& parent, IPlaybackSliderWindow& window, const RECT& place);
    CPlaybackSliderDlg& Slider() { return slider_; }

    void UpdateForWindow(int window, const WND_VIDEO_INFO* record) override;
    void Show(bool show) override;

    int GetSelectedWindow() override;
    WND_VIDEO_INFO* GetPlaybackWindowInfo(int window) override;
    CDecodeChannel* GetDecodeChannel(int window) override;
    int SendCommand(LOGIC_COMMAND& command) override;

private:
    IPlaybackSliderWindow* window_ = nullptr;
    std::function<CDecodeChannel*(int window)> channel_;
    CPlaybackSliderDlg slider_;
};

// The control bar as the window's IPlaybackControlBar; its host answers from the window (grid,
// records, stops, local files, the download list), the data store, the local database and the
// hooks the owner hands.
class CPlaybackControlPanel : public IPlaybackControlBar, public IPlaybackControlHost {
public:
    // What the bar needs beyond the window; unset hooks do nothing (the picture library without
    // its hook keeps the picture).
    struct Hooks {
        IMainWindowServices* main = nullptr;
        CDataCenter* store = nullptr;
        CLocalDataBase* database = nullptr;
        std::function<CDecodeChannel*(int window)> channel;
        std::function<bool()> talkRunning;
        std::function<void()> stopAllSound;
        std::function<int(const LOCAL_FILE_INFO&)> saveLocalFileRecord;
        std::function<uint64_t(const std::string& folder)> freeSpace;
        std::function<int64_t()> now;
        std::function<int(const PICTURE_ITEM&)> showPicture;
        std::function<void(const PlaybackTagRequest&)> tagVideo;
        std::function<void(const std::string& folder)> openFolder;
        std::function<std::string()> operatorName;
        // The record list has a selected local row after the one playing.
        std::function<bool()> nextLocalRow;
        // The language of the bar's texts and prompts, its interface set and its folders.
        const ClientContext* context = nullptr;
    };

    explicit CPlaybackControlPanel(Hooks hooks);
    ~CPlaybackControlPanel() override;
    bool Create(CWnd& parent, IPlaybackControlWindow& window, const RECT& place);
    CPlaybackControlDlg& Bar() { return bar_; }

    void UpdateForWindow(int window, const WND_VIDEO_INFO* record) override;
    void StopLocalRecord(int window) override;
    void SetViewButtonText(const std::string& text) override;
    void ShowSpeed(int speed) override;

    int GetSelectedWindow() override;
    WND_VIDEO_INFO* GetPlaybackWindowInfo(int window) override;
    CDecodeChannel* GetDecodeChannel(int window) override;
    void StopPlayback(int32_t playbackId, bool final, int next) override;
    void StopTimePlayback(int32_t playbackId, bool refresh) override;
    void StopSynchronousPlaybacks() override;
    bool OpenLocalFile(int window, const std::string& path) override;
    void CloseLocalFile(int window, bool stopOnly) override;
    void ToggleDownloadList() override;
    bool IsFileSwitchPending() override;
    bool HasNextSelectedLocalRow() override;
    bool GetFilePlayback(int32_t playbackId, int* fileIndex, int* fileCount) override;
    bool IsTalkRunning() override;
    void StopAllSound() override;
    void ShowNotice(const std::string& text) override;
    int CheckDiskSpace(const std::string& folder) override;
    int ResolveCamera(const WND_VIDEO_INFO& record, PlaybackCamera* camera) override;
    std::string OperatorName() override;
    int ShowPicture(const PICTURE_ITEM& picture) override;
    void SaveLocalFileRecord(const LOCAL_FILE_INFO& row) override;
    int CountLocalFiles(const std::string& folder, const std::string& name) override;
    bool OpenFolder(const std::string& folder) override;
    void TagVideo(const PlaybackTagRequest& request) override;
    int64_t Now() override;

private:
    IPlaybackControlWindow* window_ = nullptr;
    Hooks hooks_;
    CPlaybackControlDlg bar_;
};

// The record list as the window's IPlaybackRecordList: rows counted and the file-end chain
// played in the list's mode (only mode 3's local files chain).
class CPlaybackRecordListPanel : public IPlaybackRecordList {
public:
    explicit CPlaybackRecordListPanel(RecordListHost host);
    ~CPlaybackRecordListPanel() override;
    // place: in the parent's client area (the lower half of the grid).
    bool Create(CWnd* parent, const RECT& place);
    CPlaybackRecListDlg& List() { return list_; }

    void Fill(const RECORD_QUERY_RESULT& result, int filter) override;
    int RowCount() override;
    void Clear() override;
    int PlayCurrentRow() override;
    void SetMode(int mode) override;
    void Show(bool show) override;
    void KeepOnTop() override;
    int32_t PendingAlarmSequence() override;
    void EndAlarmWait() override;
    void FillAlarmRecords(const RECORD_QUERY_RESULT& result) override;
    void SetAlarmStatus(const std::string& text) override;

    // A selected local row after the one opened last.
    bool HasNextSelectedLocalRow();

private:
    void PlaceOverParent();

    CPlaybackRecListDlg list_;
    CWnd* parent_ = nullptr;
    RECT place_{};  // in the parent's client area
};

class CPlaybackPanels {
public:
    // What the panels need beyond the window's services; unset members take the process's.
    struct Extras {
        CLocalDataBase* database = nullptr;
        std::function<int(const LOCAL_FILE_INFO&)> saveLocalFileRecord;
        std::function<uint64_t(const std::string& folder)> freeSpace;
        std::function<int64_t()> now;
        // The download list's check timer; 0: the owner runs CheckTasks itself.
        UINT downloadCheckMs = 2000;
        // The control bar's picture library, tagging dialog, desktop folder opener and operator.
        std::function<int(const PICTURE_ITEM&)> showPicture;
        std::function<void(const PlaybackTagRequest&)> tagVideo;
        std::function<void(const std::string& folder)> openFolder;
        std::function<std::string()> operatorName;
        // The record list: the alarm-deal dialogs, the desktop's copy, the primary-domain flag,
        // the 2303 time-out (0: the owner runs it) and the pause after a window's network
        // playback stops before a local file opens in it.
        std::function<bool(const std::vector<const ALARM_RECORD_ENTRY*>& alarms, const std::string& numbers,
                           const std::string& description, std::string* text)>
            confirmAlarms;
        std::function<bool(const std::vector<std::string>& files, const std::string& folder)> copyFiles;
        std::function<bool()> primaryDomain;
        UINT recordSearchTimeoutMs = 15000;
        std::function<void()> stopPause;
    };

    CPlaybackPanels(const PlaybackServices& services, Extras extras);
    ~CPlaybackPanels();
    CPlaybackPanels(const CPlaybackPanels&) = delete;
    CPlaybackPanels& operator=(const CPlaybackPanels&) = delete;

    // The panels for the window's constructor.
    PlaybackParts Parts();
    // Makes the panels as children of the made window and places them; false when one failed.
    // The download list loads its stored tasks from the local database as it is made.
    // hasQuery: whether the record search has a query the time line may play (none: the record
    // search panel's).
    bool Create(const PlaybackPanelWindows& window, std::function<bool()> hasQuery = nullptr);

    CPlaybackDownloadPanel& Downloads() { return *downloads_; }
    CPlaybackTimeLinePanel& TimeLine() { return *timeLine_; }
    CPlaybackSliderPanel& Slider() { return *slider_; }
    CPlaybackSearchPanel& Search() { return *search_; }
    CPlaybackControlPanel& ControlBar() { return *control_; }
    CPlaybackRecordListPanel& RecordList() { return *recordList_; }
    CPlaybackTagSearchPanel& TagSearch() { return *tagSearch_; }
    CPlaybackAlarmSearchPanel& AlarmSearch() { return *alarm_; }
    CPlaybackLocalSearchPanel& LocalSearch() { return *localSearch_; }

private:
    DownloadListHost DownloadHost(const PlaybackServices& services, Extras& extras);
    CPlaybackControlPanel::Hooks ControlHooks(const PlaybackServices& services, const Extras& extras);
    RecordListHost RecordHost(const PlaybackServices& services, const Extras& extras);
    // The record list's opening of a local file in a window (what the window played stops first).
    int OpenLocalRecord(int window, const LOCAL_RECORD_ITEM& record, const std::string& path);
    // Whether this client writes the file now: a running local recording or a download's file.
    bool FileInUse(const std::string& path);

    std::string skinFile_;
    // What the lists call of the window, and what opening a local file in a window does there.
    IPlaybackListsWindow* lists_ = nullptr;
    IPlaybackControlWindow* play_ = nullptr;
    // Whether Create has made every panel, and whether the download list asked to be shown before.
    bool made_ = false;
    bool showListWhenMade_ = false;
    std::unique_ptr<CPlaybackDownloadPanel> downloads_;
    std::unique_ptr<CPlaybackTimeLinePanel> timeLine_;
    std::unique_ptr<CPlaybackSliderPanel> slider_;
    std::unique_ptr<CPlaybackSearchPanel> search_;
    std::unique_ptr<CPlaybackControlPanel> control_;
    std::unique_ptr<CPlaybackRecordListPanel> recordList_;
    std::unique_ptr<CPlaybackAlarmSearchPanel> alarm_;
    std::unique_ptr<CPlaybackLocalSearchPanel> localSearch_;
    CDataCenter* store_ = nullptr;
    std::function<void()> stopPause_;
    std::unique_ptr<CPlaybackTagSearchPanel> tagSearch_;
};
