// What the main window hands on to the panels and handlers that other parts of the client build.
// Each registers itself with the main window when it exists and unregisters (null) before it
// goes; the main window skips a receiver that is not registered, as it skips a window that does
// not exist. UI thread only.
#pragma once

#include <functional>
#include <string>

#include "logic/core/logicmessage.h"
#include "platform/ui/wintypes.h"

struct INFO_RECORD;

// A panel or handler that takes logic answers and notifications.
class ILogicEventSink {
public:
    virtual ~ILogicEventSink() = default;
    // An answer with the stored request it answers.
    virtual void OnLogicAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
    {
        (void)request;
        (void)answer;
    }
    virtual void OnLogicNotify(const LOGIC_COMMAND& record) { (void)record; }
    // The PTZ panel's second notification operation (the PTZ lock changed hands).
    virtual void OnLogicNotify2(const LOGIC_COMMAND& record) { (void)record; }
};

// The receivers of the event dispatch.
enum class EventReceiver : int {
    MonitorHandler,     // the live-video handler
    AlarmVideo,         // the alarm video window
    DeviceTree,         // the device tree panel
    Playback,           // the playback window
    Ptz,                // the PTZ panel
    EMap,               // the e-map window
    TalkWindow,         // the talk and broadcast window
    TvWallTask,         // the TV-wall task panel
    TvWallProject,      // the TV-wall project sheet
    AlarmSchemeConfig,  // the alarm-scheme configuration
    TalkHandler,        // the talk handler
    Count
};

// The video-window control inside the video grid.
class IVideoWindowControl {
public:
    virtual ~IVideoWindowControl() = default;
    // The selected window (-1 none) and, when one is selected, its render handle.
    virtual int GetSelectedWindow(HWND* render) = 0;
    virtual void ClearWindowTitle(int window) = 0;
    virtual void SetWindowState(int window, BOOL flag) = 0;
    // The control's result.
    virtual int ShowWindowText(int window, const std::string& text, COLORREF colour) = 0;
    // The window under a screen point, -1 none.
    virtual int WindowFromScreenPoint(POINT screenPoint) = 0;
    virtual void CloseAllWindows() = 0;
};

// The information centre and the information box: each takes a record with its text.
class IInfoLineSink {
public:
    virtual ~IInfoLineSink() = default;
    virtual void AddInfoRecord(INFO_RECORD* record, const std::string& text) = 0;
};

// Operations of panels and handlers the main window calls beyond the event dispatch; an empty
// function is a panel that does not exist.
struct MainWindowHooks {
    // The device tree opens a dropped item in a window (item, window, drop mode).
    std::function<void(WPARAM item, int window, int mode)> openFromTree;
    // The screen rectangle of the open monitor-project settings window.
    std::function<bool(RECT* screenRect)> monitorSettingsRect;
    // TV-wall screens: the "%d-%d" text under a point, and the drop of an item there.
    std::function<std::string(bool alarmLink, POINT screenPoint)> tvWallHitTest;
    std::function<void(bool alarmLink, WPARAM item, const std::string& screenWindow)> tvWallDrop;
    // The PTZ panel takes the wheel: direction 1 forward, 2 back; notches of 120.
    std::function<void(int direction, int notches)> ptzWheel;
    // Bars: the full-screen mode, and their controls placed for the client size.
    std::function<void(bool fullScreen)> setBarsFullScreen;
    std::function<void(bool maximised, int clientWidth, int clientHeight)> placeBarControls;
    // The lock screen, run modally with its frame title; brought forward when it is visible.
    std::function<void(const std::string& title)> runLockScreen;
    std::function<void()> raiseLockScreen;
    // The serial keyboard's lock request flag.
    std::function<int()> keyboardLockRequest;
    // Shut-down steps of other parts.
    std::function<void()> stopTalks;
    std::function<void()> stopMonitorRunner;
    std::function<void()> stopAlarmVideo;
    std::function<void()> stopPlayback;
    // The playback window opened as its tool bar button does, with a device or channel id to select.
    std::function<void(const std::string& cameraId)> openPlayback;
    std::function<void()> stopAlarmProcessor;
    std::function<void()> startAlarmProcessor;
    // Live view's windows go before the panels that host them are destroyed.
    std::function<void()> closeLiveView;
    // Pop-up panels hidden, organisation panels emptied and filled again.
    std::function<void()> hidePopupPanels;
    std::function<void()> clearPanelData;
    std::function<void()> reloadPanelData;
    // The e-map window loads its map document (TRUE: it exists with its map control).
    std::function<bool(int reload)> loadMapXml;
    // The live-video handler's timer for alarm-linked video in a window.
    std::function<void(int window)> windowTimer;
    // The alarm-scheme-by-time check.
    std::function<void()> selectAlarmSchemeByTime;
    // The monitor-project runner takes the task or project resumed at start (found in the
    // monitor scheme, the running item already set).
    std::function<void(const std::string& name, bool project)> resumeMonitorItem;
    // The window menu's "SaveToFavorite": the selected windows (or all of the page) into the favourites.
    std::function<void()> addWindowsToFavorites;
    // Talk from a live window (the talk handler's): whether a talk runs and with which device
    // ("" for a group); whether it is with a target; starting one with a target through the
    // audio settings dialog, marked as started from that window (true when it started).
    std::function<bool(std::string* deviceId)> talkRunning;
    std::function<bool(const std::string& deviceId, bool byChannel, int channel)> isTalkingWith;
    std::function<bool(const std::string& deviceId, bool byChannel, int channel, int window)> startWindowTalk;
};
