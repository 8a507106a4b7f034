// CPtzHelper: the one home of what every PTZ window of the client shares: the rights rules (may
// this user move the camera, use its advanced functions), the camera's title, the requests of the
// PTZ table sent to the logic module, the operation log, unlocking, the clean-up when a camera's
// video closes, and the serial keyboard's three entry points. It keeps no PTZ state of its own:
// the data store, the window records and the PTZ panel hold it; the helper reaches them through
// the services it is handed (client/app wires them, tests give their own). UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "client/shell/clientcontext.h"
#include "logic/core/logicmessage.h"
#include "logic/core/records/ptzrecords.h"  // PtzOperation
#include "platform/ui/wintypes.h"

class CDataCenter;
class CWnd;
class IMainWindowServices;
struct WND_VIDEO_INFO;

// Phases of a held button (slots 7-8 of 1407 and 1408).
enum PtzPhase : int32_t { kPhaseStart = 0, kPhaseStop = 1, kPhaseRepeat = 2 };

// Answer codes of the DMS that the PTZ windows tell the operator about.
inline constexpr int32_t kPtzHeldByOther = 524;     // another user holds the camera
inline constexpr int32_t kPtzLockTaken = 531;       // a lock request met another user's lock
inline constexpr int32_t kPtzNoControlRight = 536;  // the DMS refuses this user PTZ control

// What the PTZ windows reach outside themselves. Every member may be empty: an empty one is a
// part that does not exist (no data store, no record, no control), and the operation that needs it
// does nothing.
struct PtzServices {
    // The data store of the current logic module.
    std::function<CDataCenter*()> store;
    // The main window: commands (SendCommand), the selected window, notices, information lines and
    // the parent of message boxes.
    IMainWindowServices* main = nullptr;
    // The live window record of an index (none outside 0-35).
    std::function<WND_VIDEO_INFO*(int window)> record;
    // The video-window control: the Simulate and Sit modes of a window (dispids 33/36 and 30/24),
    // the largest step of the Simulate mouse (35), and the client rectangle of a window's render
    // handle (21).
    std::function<void(int window, bool on)> setSimulateMode;
    std::function<bool(int window)> simulateMode;
    std::function<void(int window, bool on)> setSitMode;
    std::function<bool(int window)> sitMode;
    std::function<void(int step)> setMaxPtzStep;
    std::function<bool(int window, RECT* client)> renderClientRect;
    // True while a monitor project runs.
    std::function<bool()> projectRunning;
    // The client's language.
    Translator translate;
    // The configuration's time-outs of the sub-dialogs (none: their defaults).
    const ClientContext* context = nullptr;
    // The modal warning box ("System Prompt" caption, both translated by the caller).
    std::function<void(const std::string& text, const std::string& caption)> messageBox;
    // "PTZTimeout" of [LocalSet] in seconds (30 when missing or below 1).
    std::function<int()> ptzTimeout;
    // The current time in seconds (the lock time-out pass); the system clock unless given.
    std::function<int64_t()> now;
};

// What the helper reaches of the PTZ panel when a camera is released or a window's video closes,
// and on the serial keyboard's commands.
class IPtzPanel {
public:
    // Whether the panel has its window, is shown, and is enabled for the selected window's camera.
    virtual bool PanelExists() const = 0;
    virtual bool IsPanelVisible() const = 0;
    virtual bool IsPanelEnabled() const = 0;
    virtual void ResetPanel() = 0;
    virtual void RepaintButtons() = 0;
    // Each true when the dialog was shown (open) before.
    virtual bool HidePresetDialog() = 0;
    virtual bool CloseCruiseDialog() = 0;
    // Stops the repeat timers of the held button that the video-window control's own mouse
    // steering shares its timer ids with.
    virtual void StopMouseRepeat() = 0;
    virtual void StopCruise(const std::string& cameraId) = 0;
    virtual bool StartCruiseById(const std::string& cameraId, int32_t isDeviceId, int cruiseId) = 0;
    virtual void GotoPreset(int preset, const std::string& cameraId, int32_t isDeviceId, int notify) = 0;

protected:
    ~IPtzPanel() = default;
};

class CPtzHelper {
public:
    // The process's one helper, made on first use.
    static CPtzHelper* GetInstance();
    static void DeleteInstance();

    void SetServices(PtzServices services) { services_ = std::move(services); }
    PtzServices& Services() { return services_; }
    // The panel the helper releases and cleans up (none: no panel).
    void SetPanel(IPtzPanel* panel) { panel_ = panel; }
    IPtzPanel* Panel() const { return panel_; }

    // ---- What the PTZ windows share (each a no-op or a "none" value without its service) ----
    CDataCenter* Store() const;
    // The control's selected window (-1 none) and its render handle.
    int SelectedWindow(HWND* render = nullptr) const;
    WND_VIDEO_INFO* Record(int window) const;
    bool ProjectRunning() const;
    std::string Translate(const std::string& text) const;
    // The language the helper was handed, for the dialogs it opens.
    const Translator& Translation() const { return services_.translate; }
    // "System Prompt" box with the text, both translated.
    void MessageBox(const std::string& text) const;
    void ShowNotice(const std::string& text) const;
    // Sends a request (kind 0) to the logic module: the sequence it was given, or -1 when there is
    // no main window.
    int Send(LOGIC_COMMAND& command) const;
    // A zeroed request of a code, for a camera (records::PtzTarget): the id cut to 255 bytes at a
    // character's end, and the device flag.
    static LOGIC_COMMAND Request(int32_t code, const std::string& cameraId, int32_t isDeviceId);
    // A zeroed request of a code with the fields of record (one of logic/core/records/ptzrecords.h).
    template <class Record>
    static LOGIC_COMMAND Request(int32_t code, const Record& record)
    {
        LOGIC_COMMAND command{};
        command.id = code;
        record.Write(command);
        return command;
    }
    // The record of the selected window when it shows a camera that may be worked on: busy 1 and
    // kind 1 or 3 (kind 1 only with liveOnly) and no monitor project running; else none.
    WND_VIDEO_INFO* SelectedLiveRecord(bool liveOnly = false, int* window = nullptr) const;

    // ---- Rights ----
    // 1 allowed, 0 refused (right 9004 / 9022 of the device flag and channel byte, a PTZ camera).
    int CanControlPtz(const std::string& cameraId, int32_t isDeviceId) const;
    int CanUseAdvancedPtz(const std::string& cameraId, int32_t isDeviceId) const;
    // 1 when the camera may be steered: its device online, the PTZ right of its channel (an IPC's
    // first channel for a device id) and a dome; else 0.
    int IsPtzCamera(const std::string& cameraId, int32_t isDeviceId) const;

    // 0; -1 no IPC device of the id, -2 no channel of the id.
    int GetCameraTitle(const std::string& cameraId, std::string* channelId, std::string* title) const;

    // ---- Operation log (request 1627) ----
    int SendOperationLog(const std::string& channelId, const std::string& text) const;
    int LogDirectionControl(const std::string& cameraId, int operation, int step, int stop) const;
    int LogLensControl(const std::string& cameraId, int operation, int stop) const;
    int LogSwitchControl(const std::string& cameraId, int operation, int on) const;
    // The operation-log words (untranslated); empty for an unknown code.
    static const char* DirectionWord(int operation);
    static const char* LensWord(int operation);

    // ---- Locks ----
    int UnlockCamera(const std::string& cameraId, int32_t isDeviceId) const;
    int UnlockAllCameras() const;

    // ---- Windows ----
    int IsCameraInOtherWindow(int window, const std::string& cameraId) const;
    void ReleaseCamera(const std::string& cameraId) const;
    void OnWindowVideoClosed(int window, const std::string& cameraId) const;

    // ---- Serial keyboard ----
    int OperateSelectedWindow(int operation, int value) const;
    int GotoPresetOnSelectedWindow(int preset) const;
    void ToggleCruiseOnSelectedWindow(int cruiseId) const;

private:
    int CanUse(const std::string& cameraId, int32_t isDeviceId, int32_t right) const;

    PtzServices services_;
    IPtzPanel* panel_ = nullptr;
};
