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
#include <mutex>
#include <string>
#include <vector>

#include "client/localdb/localdatabase.h"
#include "client/shell/clientcontext.h"
#include "client/video/drelmarctrl.h"
#include "client/video/monitorsink.h"
#include "client/video/monitortexts.h"
#include "client/video/wndvideoinfo.h"
#include "logic/core/logicmessage.h"

class CDataCenter;
class IMainWindowServices;
struct DEVICE_INFO;

class CMonitorEvents;
class CMonitorRecorder;

class CMonitorHandler {
public:
    // What the handler asks of the video grid.
    using ISink = IMonitorSink;

    static CMonitorHandler* GetInstance();
    static void ReleaseInstance();

    CMonitorHandler();
    ~CMonitorHandler();
    CMonitorHandler(const CMonitorHandler&) = delete;
    CMonitorHandler& operator=(const CMonitorHandler&) = delete;

    // Wiring: the grid sets its sink and control; the program the rest.
    void SetSink(ISink* sink) { sink_ = sink; }
    ISink* Sink() const { return sink_; }
    void SetControl(CDrelmarctrl1* control) { control_ = control; }
    CDrelmarctrl1* Control() const { return control_; }
    void SetRecords(CVideoWindowRecords* records) { records_ = records; }
    // The live records in use: the ones set, else the handler's own.
    CVideoWindowRecords* Records() { return records_ != nullptr ? records_ : &ownRecords_; }
    void SetMainWindow(IMainWindowServices* main) { main_ = main; }
    void SetDataStore(CDataCenter* store) { store_ = store; }
    CDataCenter* DataStore() const { return store_; }
    // Submits a command as the handler's own go (the main window's SendCommand); a request gets
    // its sequence there.
    int SendCommand(LOGIC_COMMAND& command) { return Send(command); }
    // A notice of the main window's notifier.
    void ShowNotice(const std::string& text);
    void SetTranslator(Translator translate) { translate_ = std::move(translate); }
    // The client context: the configuration (record and picture folders, time-outs, the local
    // database, the operator), the language of event texts and the program's notices and
    // commands when no main window is set. None: no folders, texts as they are, nothing shown.
    void SetContext(const ClientContext* context) { context_ = context; }
    const ClientContext* Context() const { return context_; }
    // The colour of the texts the handler writes into windows ("Opening the video").
    void SetWindowTextColour(COLORREF colour) { textColour_ = colour; }
    // Monitor-project state: 3 while a project runs (moves and opens are refused then).
    void SetMonitorProjectState(std::function<int()> state) { projectState_ = std::move(state); }
    // Told the window whose video has just opened or closed (the colour panel follows it).
    void SetVideoChangeListener(std::function<void(int window)> listener) { videoChanged_ = std::move(listener); }
    // The PTZ windows' clean-up (each may be empty): a window's live video ends (called before its
    // record is reset), and the system closed a camera's video everywhere.
    void SetPtzCleanup(std::function<void(int window, const std::string& cameraId)> videoClosed,
                       std::function<void(const std::string& cameraId)> releaseCamera)
    {
        ptzVideoClosed_ = std::move(videoClosed);
        ptzReleaseCamera_ = std::move(releaseCamera);
    }

    // The monitor-project runner's: told when the CMS connection is lost (before the windows
    // close) and after a relogin (after the kept windows are opened again). Each may be empty.
    void SetRunnerHooks(std::function<void()> connectionLost, std::function<void()> relogin)
    {
        runnerConnectionLost_ = std::move(connectionLost);
        runnerRelogin_ = std::move(relogin);
    }

    WND_VIDEO_INFO* Record(int window) { return Records()->GetWindowInfo(window); }

    // Opening and closing.
    int OpenCamera(const std::string& cameraId, int isDevice, const std::string& cameraName, int window,
                   int streamType);
    int OpenVideo(const std::string& cameraId, int isDevice, int window, int streamType);
    int RequestOpenVideo(const std::string& cameraId, int streamType, int isDevice, int window);
    int StopVideo(const std::string& cameraId, int streamType, int window);
    int StopProjectVideo(const std::string& cameraId, int streamType, int window, int flag);
    void CloseVideo(int window);
    void CloseAllVideo();
    void CloseAllWindows();
    void CloseProjectVideo();
    void CloseCameraEverywhere(const std::string& cameraId, int value);
    void ExchangeWindows(WND_VIDEO_INFO& a, WND_VIDEO_INFO& b);
    void OpenSound(const WND_VIDEO_INFO& record);
    int OpenGroupMember(const std::string& cameraId, const std::string& groupId, int window, int sub, int count);
    int CloseGroup(int window);
    void ReopenRestoreCamera(WND_VIDEO_INFO& record);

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
    CLocalDataBase* LocalDataBase() const;
    void SetLocalDataBase(CLocalDataBase* database) { localDataBase_ = database; }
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
    int Send(LOGIC_COMMAND& command);
    void SetState(int window, BOOL showBackground);
    void Repaint(int window);
    void ShowText(int window, const std::string& text, COLORREF colour);
    void StopSoundIfSelected(const WND_VIDEO_INFO& record);
    void KillMainTimer(int window);
    bool IsIpcCamera(const std::string& cameraId, int isDevice) const;
    int64_t TransportValue() const;
    int SendStop(int32_t code, const std::string& cameraId, int streamType, int window, int32_t slot1);
    void AddInfoText(const std::string& text);

    // The parts: each owns its state and reaches the handler through the host it is handed (the
    // hosts are the handler's own, in monitorhandler.cpp).
    template <class Interface>
    class PartHost;
    class RecorderHost;
    class EventsHost;
    std::unique_ptr<RecorderHost> recorderHost_;
    std::unique_ptr<CMonitorRecorder> recorder_;
    std::unique_ptr<EventsHost> eventsHost_;
    std::unique_ptr<CMonitorEvents> events_;

    ISink* sink_ = nullptr;
    CDrelmarctrl1* control_ = nullptr;
    CVideoWindowRecords* records_ = nullptr;
    CVideoWindowRecords ownRecords_;
    IMainWindowServices* main_ = nullptr;
    CDataCenter* store_ = nullptr;
    CLocalDataBase* localDataBase_ = nullptr;
    Translator translate_;
    const ClientContext* context_ = nullptr;
    std::function<int()> projectState_;
    std::function<void()> runnerConnectionLost_;
    std::function<void()> runnerRelogin_;
    std::function<void(int)> videoChanged_;
    std::function<void(int, const std::string&)> ptzVideoClosed_;
    std::function<void(const std::string&)> ptzReleaseCamera_;
    COLORREF textColour_ = 0x438F32;
};
