// CMonitorEvents: the live-video handler's answers and notifications: stream states and device
// states, windows reopened or closed with their text, the platform connection lost and regained,
// the alarm video's timer. It owns what is kept across a reconnect (the windows' cameras, whether
// live video played since); it reaches the handler only through the host it is handed, and the
// recorder for the recordings an answer starts or ends. UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "client/video/monitorhost.h"

class CMonitorRecorder;

class CMonitorEvents {
public:
    class IHost : public IMonitorHost {
    public:
        // The colour of the texts the handler writes into windows.
        virtual COLORREF TextColour() = 0;
        virtual void SetState(int window, BOOL showBackground) = 0;
        virtual void Repaint(int window) = 0;
        virtual void ShowText(int window, const std::string& text, COLORREF colour) = 0;
        virtual void KillMainTimer(int window) = 0;
        virtual void OpenSound(const WND_VIDEO_INFO& record) = 0;
        virtual void StopSoundIfSelected(const WND_VIDEO_INFO& record) = 0;
        virtual bool IsIpcCamera(const std::string& cameraId, int isDevice) = 0;
        virtual int RequestOpenVideo(const std::string& cameraId, int streamType, int isDevice, int window) = 0;
        virtual int StopVideo(const std::string& cameraId, int streamType, int window) = 0;
        virtual void ReopenRestoreCamera(WND_VIDEO_INFO& record) = 0;
        virtual void CloseAllVideo() = 0;
        // The PTZ windows let go of a camera the system closed everywhere.
        virtual void ReleasePtzCamera(const std::string& cameraId) = 0;
        // True while a monitor project runs.
        virtual bool ProjectRuns() = 0;
        // The monitor-project runner told of the connection lost and of the relogin.
        virtual void RunnerConnectionLost() = 0;
        virtual void RunnerRelogin() = 0;
    };

    CMonitorEvents(IHost& host, CMonitorRecorder& recorder) : host_(host), recorder_(recorder) {}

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

    IHost& host_;
    CMonitorRecorder& recorder_;
    MonitorWindowsTask savedWindows_;
    int savedFirstWindow_ = -1;
    bool livePlayed_ = false;
};
