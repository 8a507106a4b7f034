// CPlaybackDlg: the playback window. A grid of four video windows (control 1000) plays a camera's
// recordings by file or by time, one window alone or up to four in step; the record type filter
// buttons with their legend colours choose what the time line and the record list show; the
// window is where every answer and notification of playback, record search, tag and download
// requests arrives (the main window's Playback receiver) and is handed to the panel that asked.
// The panels it hosts (control bar, slider, time line, record search, record list, download
// list) are reached through PlaybackParts; the main window, the data store, the window records and
// the decode channels through Services. Made once by the bottom tool bar's Playback button, then
// shown and hidden. UI thread only; only the tag save state is read from another dialog's thread
// and has its own lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/playback/playbackanswers.h"
#include "client/playback/playbackparts.h"
#include "client/services/mainwndsinks.h"
#include "client/shell/clientcontext.h"
#include "client/video/drelmarctrl.h"
#include "model/datastore/datastorerecords.h"
#include "platform/component/component.h"
#include "ui/toolkit/devicetree.h"
#include "ui/toolkit/skinbutton.h"

class ClientContext;
class CDataCenter;
class CDecodeChannel;
class CPlaybackAnswerHandler;
class CPlaybackDownloads;
class CPlaybackLayout;
class CPlaybackSeeker;
class CPlaybackStarter;
class CVideoWindowRecords;
class IMainWindowServices;
struct WND_VIDEO_INFO;
namespace qel::videownd {
class CVideoWndCtrl;
}

// The window's template, controls and timers.
enum PlaybackControl : UINT {
    IDD_PLAYBACK = 143,
    IDC_PLAYBACK_VIDEO = 1000,
    IDC_PLAYBACK_CHANGE = 1118,
    IDC_PLAYBACK_ALL = 1476,
    IDC_PLAYBACK_NORMAL = 1108,
    IDC_PLAYBACK_OUTALARM = 1470,
    IDC_PLAYBACK_MOTION = 1471,
    IDC_PLAYBACK_VIDEOLOSE = 1472,
    IDC_PLAYBACK_VIDEOCOVER = 1473,
    IDC_PLAYBACK_CLOSE_CMD = 1196,
    IDC_PLAYBACK_CLOSE = 10020,
    IDC_PLAYBACK_TITLE = 20000,
};

// The search pages' buttons, the same on every page.
enum PlaybackSearchPage : UINT {
    kPageRecordSearch = 10030,
    kPageAlarmSearch = 10031,
    kPageLocalRecordSearch = 10088,
    kPageTagSearch = 10089,
};

class CPlaybackDlg : public CMyDialog, public ILogicEventSink, public qel::component::IEventSink {
public:
    QEL_DECLARE_RUNTIME_CLASS(CPlaybackDlg)
    static constexpr UINT_PTR kSeekTimer = 3;
    static constexpr UINT kSeekTimerMs = 300;
    static constexpr uint32_t kSeekQuietMs = 2000;  // the played time is not read back after a seek
    static constexpr int kDecodeChannels = 64;
    // Request modes of slot 2.
    static constexpr int32_t kByFile = 0;
    static constexpr int32_t kByTime = 1;
    static constexpr int32_t kDownloadFile = 2;
    static constexpr int32_t kDownloadTime = 3;

    // What the window asks of the rest of the client; DefaultServices wires the process's.
    struct Services {
        // The client context the services were made from (null in a test that gives none).
        const ClientContext* context = nullptr;
        IMainWindowServices* main = nullptr;
        CDataCenter* store = nullptr;
        CVideoWindowRecords* records = nullptr;  // the playback records 0..3 serve the grid
        std::function<CDecodeChannel*(int window)> channel;
        std::function<int32_t()> nextNumber;  // the configuration's interlocked counter
        // Download tasks' file index counter: taken (the new value) and given back.
        std::function<int32_t()> takeFileIndex;
        std::function<void()> returnFileIndex;
        Translator translate;
        // The skinned message box "System Prompt"; IDYES / IDNO / IDOK.
        std::function<int(const std::string& text, UINT style)> messageBox;
        std::function<uint32_t()> tick;  // milliseconds
        std::function<bool()> talkRunning;
        std::function<void()> stopAllSound;
        // Timer 3 of the window; absent: the window's own timers.
        std::function<void(UINT_PTR id, UINT ms)> startTimer;
        std::function<void(UINT_PTR id)> killTimer;
        // The playback right of a camera; absent: the data store's.
        std::function<bool(const std::string& id, bool isDevice)> playbackRight;
        // The text of a failed answer (the event texts of the main window).
        std::function<std::string(const LOGIC_COMMAND& answer)> eventText;
        std::string recordFolder;  // downloads and local recordings are written below it
        std::string skinFile;      // "playback_config.ini" of the interface set in use
    };
    static Services DefaultServices(const ClientContext& context, IMainWindowServices* main);

    explicit CPlaybackDlg(Services services, PlaybackParts parts = {});
    ~CPlaybackDlg() override;
    static void RegisterTemplate();
    BOOL Create(CWnd* parent);

    // ---- The main window ----
    void OnLogicAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer) override;
    void OnLogicNotify(const LOGIC_COMMAND& record) override;
    void ClearResource();
    void SetClosing(bool closing) { closing_ = closing; }
    bool Closing() const { return closing_; }
    void ReloadSearchTrees();
    // The close command: may ask first; true when the window was hidden.
    bool CloseWindow();

    // ---- The grid (the window's own control, or the one handed) ----
    void SetGrid(IPlaybackGrid* grid) { grid_ = grid != nullptr ? grid : &noGrid_; }
    IPlaybackGrid& Grid() { return *grid_; }
    void OnGridClick();
    void OnGridDoubleClick();

    // ---- Playback (start, stop, seek) ----
    bool StartFilePlayback(const PLAYBACK_FILE_REQUEST& request, int source, int offset);
    bool StartMultiPlay();
    // The tag search's video: the held query's records on the time line and played in the window
    // from start to the end of its day as StartMultiPlay plays one query, under the "All" view;
    // false when nothing was started.
    bool StartTagVideo(int window, int32_t sequence, int64_t start, int source);
    bool StopPlayback(int32_t playbackId, bool final, int next);
    bool StopTimePlayback(int32_t playbackId, bool refresh);
    bool StopSynchronousPlaybacks();
    void CloseWindowPlayback(int window);
    void SeekPlayByTime(int hour, int minute, int second, bool useTimer);
    bool GetPlayedTime(int* hour, int* minute, int* second);
    void RestoreSpeed(int window);
    int OpenLocalFile(int window, const std::string& path);
    bool CloseLocalFile(int window, bool stopOnly);
    void OnTimer(UINT_PTR id) override;
    void RefreshWindowAfterFailure(int window);
    void StopPlaybacksOfId(const std::string& id, bool isDevice, bool showText);
    void UpdateDevTreeImage(const std::string& id, int32_t a, int32_t b);

    // ---- Search pages ----
    // The page the operator leaves stores its filter button's caption and mode (1 by device, 0 by
    // channel) here; the page shown next takes them.
    void SetSearchFilter(const std::string& caption, int mode)
    {
        searchCaption_ = caption;
        filterMode_ = mode;
    }
    const std::string& SearchCaption() const { return searchCaption_; }
    int FilterMode() const { return filterMode_; }
    int SearchMode() const { return searchMode_; }
    void ShowRecordSearch();
    void ShowAlarmSearch();
    void ShowLocalRecordSearch();
    void ShowTagSearch();
    void ShowRecordList();
    // The search pages' buttons (10030 record, 10031 alarm, 10088 local record, 10089 tag search):
    // whether that page was handed, and the switch to it.
    bool HasSearchPage(UINT command) const;
    void ShowSearchPage(UINT command);
    // The record list empties and the local record search frees its result map, before its next
    // search.
    void ClearLocalResults();
    // Copies the items of source whose text holds text (exactly) into target, a level before the
    // next: channels and alarm outputs unless deviceOnly, devices when deviceOnly or when the
    // device is a single camera.
    static void FilterDeviceTree(const std::string& text, CMyTreeCtrl& source, CMyTreeCtrl& target, bool deviceOnly,
                                 const IOrganizationView& view);

    // ---- Downloads ----
    bool AddFileDownloads(const PLAYBACK_FILE_REQUEST& request, int source);
    bool AddTimeSpanDownload(int32_t sequence);

    // The "-cam" value of the start option: selected in the record search.
    void SelectCamera(const std::string& cameraId);

    // ---- Type filter and panels ----
    void SelectTypeFilter(int filter);
    int TypeFilter() const { return typeFilter_; }
    void RefreshTypeView(int32_t sequence);
    void SetSliderShown(bool shown);
    bool SliderShown() const { return sliderShown_; }
    void ToggleDownloadList();
    void ShowDownloadList();
    bool DownloadListShown() const { return downloadListShown_; }
    int GetTagSaveState();
    void SetTagSaveState(int state);

    // ---- State the panels read ----
    WND_VIDEO_INFO* Record(int window);
    playbackrules::SegmentMap& Segments() { return segments_; }
    struct TimeLineRecord {
        std::vector<RECORD_FILE_ENTRY> entries;
        int32_t total = 0;
        int64_t startTime = 0;
        int64_t endTime = 0;
    };
    const TimeLineRecord& WindowTimeLine(int window) const { return timeLines_[static_cast<size_t>(window & 3)]; }
    int64_t LastPlayedTime() const { return lastPlayedTime_; }
    bool SeekTimerRunning() const { return seekTimer_; }
    // A switch to the next record file waits for its start answer.
    bool FileSwitchPending() const { return fileSwitchPending_ != 0; }
    const std::string& RecordFolder() const { return services_.recordFolder; }
    int SendCommand(LOGIC_COMMAND& command);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    void OnClose() override;
    void OnDestroy() override;
    // Events of control 1000.
    void OnEvent(qel::component::DISPID event, const std::vector<qel::component::Variant>& args) override;

private:
    // The window's roles: each holds code over the window's state below.
    friend class CPlaybackStarter;
    friend class CPlaybackSeeker;
    friend class CPlaybackAnswerHandler;
    friend class CPlaybackDownloads;
    friend class CPlaybackLayout;
    class ControlGrid;

    int Box(const std::string& text, UINT style);
    int32_t NextNumber();
    CDecodeChannel* ChannelOf(int window);
    void UpdatePanels();
    void ShowWindowTextTr(int window, const std::string& text);

    Services services_;
    IPlaybackControlBar noControlBar_;
    IPlaybackSlider noSlider_;
    IPlaybackTimeLine noTimeLine_;
    IPlaybackRecordSearch noRecordSearch_;
    IPlaybackRecordList noRecordList_;
    IPlaybackDownloadList noDownloadList_;
    IPlaybackAlarmSearch noAlarmSearch_;
    IPlaybackSearchPage noLocalSearch_;
    IPlaybackTagSearch noTagSearch_;
    IPlaybackGrid noGrid_;
    PlaybackParts parts_;
    IPlaybackGrid* grid_ = &noGrid_;
    std::unique_ptr<ControlGrid> controlGrid_;
    std::unique_ptr<qel::videownd::CVideoWndCtrl> ctrl_;
    CDrelmarctrl1 control_;
    CxSkinButton closeButton_;  // the window's close button, where the skin puts it

    bool closing_ = false;
    bool sliderShown_ = false;
    bool enlarged_ = false;
    bool downloadListShown_ = false;
    bool seekTimer_ = false;
    int pendingHour_ = 0;
    int pendingMinute_ = 0;
    int pendingSecond_ = 0;
    int typeFilter_ = playbackrules::kFilterAll;
    int searchMode_ = 1;
    std::string searchCaption_;
    int filterMode_ = 1;
    uint32_t lastSeekTick_ = 0;
    playbackrules::SegmentMap segments_;
    TimeLineRecord timeLines_[playbackrules::kGridWindows];
    int64_t lastPlayedTime_ = 0;
    int fileSwitchPending_ = 0;
    std::mutex tagLock_;
    int tagSaveState_ = 0;  // guarded by tagLock_
    RECT legends_[5] = {};

    std::unique_ptr<CPlaybackStarter> starter_;
    std::unique_ptr<CPlaybackSeeker> seeker_;
    std::unique_ptr<CPlaybackAnswerHandler> answers_;
    std::unique_ptr<CPlaybackDownloads> downloads_;
    std::unique_ptr<CPlaybackLayout> layout_;
};
