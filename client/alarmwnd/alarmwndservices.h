// What the alarm video window and its panels reach outside themselves. client/app fills it from
// the running client (DefaultAlarmWindowServices); tests give recording stand-ins. An empty member
// is a part that does not exist, and the operation that needs it does nothing (an empty clock
// reads the system's). UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "client/shell/clientcontext.h"
#include "platform/ui/wintypes.h"

class CDataCenter;
class ClientContext;
class CMenu;
class CWnd;
class IMainWindowServices;
class MonitorTask;
struct ALARM_VIDEO_INFO;

struct AlarmWindowServices {
    // The client context the services were made from (null in a test that gives none).
    const ClientContext* context = nullptr;
    // Commands to the logic module and the registration as the receiver of the alarm video
    // events; the parent of the window.
    IMainWindowServices* main = nullptr;
    // The data store of the current logic module.
    std::function<CDataCenter*()> store;
    // Takes the record of an alarm video event out of the configuration's store (false: none).
    std::function<bool(int key, ALARM_VIDEO_INFO* out)> takeAlarmVideo;
    // Alarm output control: command 1 on, 2 off, for a device's output number.
    std::function<void(int32_t command, const std::string& deviceId, int32_t number)> sendAlarmOut;
    // Moves a camera to a preset (through the PTZ panel, with its lock rules).
    std::function<void(int preset, const std::string& cameraId)> gotoPreset;
    // The window hands its shown videos to a decoder as a monitor task: the task (owned by the
    // receiver, which files it with the pending decoder tasks and sends it), the decoder and the
    // mask of its outputs.
    std::function<void(std::unique_ptr<MonitorTask> task, const std::string& decoderId, int32_t outputs)> matrixOutput;
    // Talk with a device from a window: whether a talk runs (and is not being stopped), whether it
    // is with the target, starting one (through the audio settings dialog; true when it started)
    // and stopping it.
    std::function<bool()> talkRunning;
    std::function<bool(const std::string& deviceId, bool byChannel, int channel)> isTalkingWith;
    std::function<bool(const std::string& deviceId, bool byChannel, int channel, int window)> startTalk;
    std::function<void()> stopTalk;
    // Brings the main window forward before the alarm window shows.
    std::function<void()> showMainWindow;
    // The skinned message box; the result (IDYES, IDOK, ...).
    std::function<int(const std::string& text, const std::string& caption, UINT style)> messageBox;
    // A pop-up menu at a screen point: the chosen command, 0 for none.
    std::function<UINT(CMenu& menu, POINT screen, CWnd* owner)> trackMenu;
    // The cursor in screen coordinates.
    std::function<POINT()> cursor;
    Translator translate;
    // Seconds since the epoch.
    std::function<int64_t()> now;
    // Settings: AlarmMaxWindows (0..9), the check periods in milliseconds and the skin colours.
    int maxWindows = 9;
    int checkPeriodMs = 500;
    int outputCheckPeriodMs = 1000;
    COLORREF backColour = 0x00302820;
    COLORREF playColour = 0x00404040;
};

// The running client's services (configuration, current data store, configuration handler,
// the system message box and menus); main and the PTZ, talk and matrix members are the wiring's.
AlarmWindowServices DefaultAlarmWindowServices(const ClientContext& context, IMainWindowServices* main);
