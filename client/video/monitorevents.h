// CMonitorEvents: the live-video handler's answers and notifications: stream states and device
// states, windows reopened or closed with their text, the platform connection lost and regained,
// the alarm video's timer. The handler keeps the state; this class holds the code. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "client/video/monitorhandler.h"

class CMonitorEvents {
public:
    explicit CMonitorEvents(CMonitorHandler& owner) : owner_(owner) {}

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
    void ShowNotice(const std::string& text);
    void OnAlarmVideoTimer(int window);
    void OnCmsDisconnected();
    void OnRelogin();

private:
    // The window's stream plays: its title cleared, its sound opened when it was on.
    void OnLivePlaying(int window, WND_VIDEO_INFO& r);
    // A stream's state as the event text, in the window or, when it is not shown there, in the
    // information list.
    void ShowStreamState(const LOGIC_COMMAND& n, int window, bool showInWindow);

    CMonitorHandler& owner_;
};
