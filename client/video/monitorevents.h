// CMonitorEvents: the live-video handler's answers and notifications: stream states and device
// states, windows reopened or closed with their text, the platform connection lost and regained,
// the alarm video's timer. It owns what is kept across a reconnect (the windows' cameras, whether
// live video played since) and the hooks of the PTZ windows and of the monitor-project runner it
// calls. It is handed what the handler is wired to, the handler's opening and closing of windows
// (IMonitorOpener) and the recorder for the recordings an answer starts or ends. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "client/video/monitorwiring.h"

class CMonitorRecorder;

// What the events ask of the live-video handler's opening and closing of windows.
class IMonitorOpener {
public:
    virtual int RequestOpenVideo(const std::string& cameraId, int streamType, int isDevice, int window) = 0;
    virtual int StopVideo(const std::string& cameraId, int streamType, int window) = 0;
    virtual void ReopenRestoreCamera(WND_VIDEO_INFO& record) = 0;
    virtual void CloseAllVideo() = 0;
    virtual void OpenSound(const WND_VIDEO_INFO& record) = 0;
    // The sound stops when the record's window is the selected one and its sound was on.
    virtual void StopSoundIfSelected(const WND_VIDEO_INFO& record) = 0;

protected:
    virtual ~IMonitorOpener() = default;
};

class CMonitorEvents {
public:
    CMonitorEvents(const MonitorWiring& wiring, IMonitorOpener& opener, CMonitorRecorder& recorder)
        : wiring_(wiring), opener_(opener), recorder_(recorder)
    {
    }

    // The hooks (each may be empty): the PTZ windows let go of a camera the system closed
    // everywhere; the monitor-project state (3 while a project runs); the monitor-project runner
    // told of the connection lost and of the relogin.
    void SetReleasePtzCamera(std::function<void(const std::string& cameraId)> release)
    {
        releasePtzCamera_ = std::move(release);
    }
    void SetProjectState(std::function<int()> state) { projectState_ = std::move(state); }
    void SetRunnerHooks(std::function<void()> connectionLost, std::function<void()> relogin)
    {
        runnerConnectionLost_ = std::move(connectionLost);
        runnerRelogin_ = std::move(relogin);
    }

    int OnLogicNotify(const LOGIC_COMMAND& n);
    void OnStreamState(const LOGIC_COMMAND& n);
    // A busy window whose stream went: true when it is to be opened again (a live window, or an
    // alarm-linked one back on its restore camera); any other window is reset.
    bool PrepareReopen(WND_VIDEO_INFO& r);
    void ReopenWindow(WND_VIDEO_INFO& r);
    void OnDeviceState(const LOGIC_COMMAND& n);
    void ReopenCamera(const std::string& cameraId);
    bool CloseCameraWithText(const std::string& cameraId, const std::string& text);
    void OnVideoClosed(const LOGIC_COMMAND& n);
    void OnReopenTimer(int window);
    int OnAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer);
    void OnAlarmVideoTimer(int window);
    // The CMS connection went: the windows are saved for the relogin (when live video played since
    // the last one) and closed; those it does not open again say in the window that the connection
    // was lost.
    void OnCmsDisconnected();
    void OnRelogin();

    // The windows kept across a reconnect, and whether live video played since the last one.
    const MonitorWindowsTask& SavedWindows() const { return savedWindows_; }
    bool LivePlayedSinceReconnect() const { return livePlayed_; }

private:
    // The window's stream plays: its title cleared, its sound opened when it was on.
    void OnLivePlaying(int window, WND_VIDEO_INFO& r);
    // A stream's state as the event text, in the window or, when it is not shown there, in the
    // information list.
    void ShowStreamState(const LOGIC_COMMAND& n, int window, bool showInWindow);

    const MonitorWiring& wiring_;
    IMonitorOpener& opener_;
    CMonitorRecorder& recorder_;
    std::function<void(const std::string&)> releasePtzCamera_;
    std::function<int()> projectState_;
    std::function<void()> runnerConnectionLost_;
    std::function<void()> runnerRelogin_;
    MonitorWindowsTask savedWindows_;
    int savedFirstWindow_ = -1;
    bool livePlayed_ = false;
};
