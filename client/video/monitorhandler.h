// The live-video handler: opens and closes camera video in the 36 windows of the live grid. It
// checks rights, ends what a window showed, keeps the window's record in step, drives the
// video-window control and submits the live-view requests of the logic module; it also takes
// what the logic module reports back about live video (stream states, devices going offline,
// streams closed by the system, answers), opens failed streams again every second, and keeps
// the windows' cameras across a lost CMS connection to open them again after the relogin.
//
// UI thread only. One per process (GetInstance); tests may make their own.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/localdb/localdatabase.h"
#include "client/shell/clientcontext.h"
#include "client/video/drelmarctrl.h"
#include "client/video/monitorevents.h"
#include "client/video/monitorsink.h"
#include "client/video/monitortexts.h"
#include "client/video/monitorwiring.h"
#include "client/video/wndvideoinfo.h"
#include "logic/core/logicmessage.h"

class CDataCenter;
class IMainWindowServices;
struct DEVICE_INFO;

class CMonitorRecorder;

class CMonitorHandler : private IMonitorOpener {
public:
    // What the handler asks of the video grid.
    using ISink = IMonitorSink;

    static CMonitorHandler* GetInstance();
    static void ReleaseInstance();

    CMonitorHandler();
    ~CMonitorHandler() override;
    CMonitorHandler(const CMonitorHandler&) = delete;
    CMonitorHandler& operator=(const CMonitorHandler&) = delete;

    // Wiring: the grid sets its sink and control; the program the rest.
    void SetSink(ISink* sink) { wiring_.sink = sink; }
    ISink* Sink() const { return wiring_.sink; }
    void SetControl(CDrelmarctrl1* control) { wiring_.control = control; }
    CDrelmarctrl1* Control() const { return wiring_.control; }
    // The live records in use: the ones set, else (none set) the handler's own.
    void SetRecords(CVideoWindowRecords* records) { wiring_.records = records != nullptr ? records : &ownRecords_; }
    CVideoWindowRecords* Records() { return wiring_.records; }
    void SetMainWindow(IMainWindowServices* main) { wiring_.main = main; }
    void SetDataStore(CDataCenter* store) { wiring_.store = store; }
    CDataCenter* DataStore() const { return wiring_.store; }
    // Submits a command as the handler's own go (the main window's SendCommand); a request gets
    // its sequence there.
    int SendCommand(LOGIC_COMMAND& command) { return wiring_.Send(command); }
    // A notice of the main window's notifier.
    void ShowNotice(const std::string& text) { wiring_.ShowNotice(text); }
    void SetTranslator(Translator translate) { wiring_.translate = std::move(translate); }
    // The client context: the configuration (record and picture folders, time-outs, the local
    // database, the operator), the language of event texts and the program's notices and
    // commands when no main window is set. None: no folders, texts as they are, nothing shown.
    void SetContext(const ClientContext* context) { wiring_.context = context; }
    const ClientContext* Context() const { return wiring_.context; }
    // The colour of the texts the handler writes into windows ("Opening the video").
    void SetWindowTextColour(COLORREF colour) { wiring_.textColour = colour; }
    // Monitor-project state: 3 while a project runs (moves and opens are refused then).
    void SetMonitorProjectState(std::function<int()> state);
    // Told the window whose video has just opened or closed (the colour panel follows it).
    void SetVideoChangeListener(std::function<void(int window)> listener) { videoChanged_ = std::move(listener); }
    // The PTZ windows' clean-up (each may be empty): a window's live video ends (called before its
    // record is reset), and the system closed a camera's video everywhere.
    void SetPtzCleanup(std::function<void(int window, const std::string& cameraId)> videoClosed,
                       std::function<void(const std::string& cameraId)> releaseCamera);

    // The monitor-project runner's: told when the CMS connection is lost (before the windows
    // close) and after a relogin (after the kept windows are opened again). Each may be empty.
    void SetRunnerHooks(std::function<void()> connectionLost, std::function<void()> relogin);

    WND_VIDEO_INFO* Record(int window) { return wiring_.Record(window); }

    // Opening and closing.
    int OpenCamera(const std::string& cameraId, int isDevice, const std::string& cameraName, int window,
                   int streamType);
    int OpenVideo(const std::string& cameraId, int isDevice, int window, int streamType);
    int RequestOpenVideo(const std::string& cameraId, int streamType, int isDevice, int window) override;
    int StopVideo(const std::string& cameraId, int streamType, int window) override;
    int StopProjectVideo(const std::string& cameraId, int streamType, int window, int flag);
    void CloseVideo(int window);
    void CloseAllVideo() override;
    void CloseAllWindows();
    void CloseProjectVideo();
    void CloseCameraEverywhere(const std::string& cameraId, int value);
    void ExchangeWindows(WND_VIDEO_INFO& a, WND_VIDEO_INFO& b);
    void OpenSound(const WND_VIDEO_INFO& record) override;
    int OpenGroupMember(const std::string& cameraId, const std::string& groupId, int window, int sub, int count);
    int CloseGroup(int window);
    void ReopenRestoreCamera(WND_VIDEO_INFO& record) override;

    // Answers and notifications.
    int OnLogicNotify(const LOGIC_COMMAND& notification);
    int OnAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer);
    void OnAlarmVideoTimer(int window);
    void OnCmsDisconnected();
    void OnRelogin();
    void ReopenCamera(const std::string& cameraId);
    bool CloseCameraWithText(const std::string& cameraId, const std::string& text);
    // The grid's re-open timer of a window fired (the grid killed it first).
    void OnReopenTimer(int window);

    // The local database the handler files into: the one set, else the configuration's (none
    // without a context).
    CLocalDataBase* LocalDataBase() const { return wiring_.LocalDataBase(); }
    void SetLocalDataBase(CLocalDataBase* database) { wiring_.localDataBase = database; }
    // Files a record or picture row in the local database: InsertLocalFile's result.
    int SaveLocalFileRecord(const LOCAL_FILE_INFO& info);

    // Local recording of a live window into the record folder: starts it (1006) or stops it
    // (1007). 0 sent; 1 a device whose maker is not recorded; 2 the file's path does not fit the
    // command (nothing sent); -1 an idle window, a camera the data store cannot resolve or no context.
    int ToggleLocalRecord(int window);
    // Grid timer 37: a recording whose folder's drive has less than 1 MiB left is stopped; one
    // "Disk Full" notice for all stopped so.
    void CheckRecordDisk();
    // The other play mode (real-time 1, fluency 2) for a busy window: 1010, then the data store.
    void TogglePlayMode(int window);
    // The running recordings by channel id, and their count.
    const std::map<std::string, LOCAL_FILE_INFO>& RunningRecords() const;
    int RecordingCount() const;

    // The windows kept across a reconnect, and whether live video played since the last one.
    const MonitorWindowsTask& SavedWindows() const;
    bool LivePlayedSinceReconnect() const;

private:
    void StopSoundIfSelected(const WND_VIDEO_INFO& record) override;
    int64_t TransportValue() const;

    // What the handler is wired to; its parts are handed it, the events also the handler's
    // opening and closing (IMonitorOpener) and the recorder.
    MonitorWiring wiring_;
    CVideoWindowRecords ownRecords_;
    std::unique_ptr<CMonitorRecorder> recorder_;
    std::unique_ptr<CMonitorEvents> events_;
    std::function<void(int)> videoChanged_;
    std::function<void(int, const std::string&)> ptzVideoClosed_;
    std::function<void(const std::string&)> ptzReleaseCamera_;
};
