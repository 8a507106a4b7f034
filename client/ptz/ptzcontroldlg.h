// CPTZControlDlg: the PTZ panel of the main window. It acts on the camera of the selected live
// window: the direction and lens buttons with the step slider, presets and cruises, light, rain
// brush, auto-flip, the camera menu and the two AUX dialogs, the camera lock with its time-out,
// the Simulate and Sit modes of the video-window control, cruise runs on timers, and the answers
// of the logic module to the PTZ requests. The right tool bar's PTZ button makes and shows it;
// client/app routes the grid's selection and events, the main window's wheel and the
// configuration handler's hooks to it. It reaches the rest of the client only through
// CPtzHelper's services. UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/ptz/ptzbutton.h"
#include "client/ptz/ptzdialogservices.h"
#include "client/services/mainwndsinks.h"
#include "platform/ui/gdi.h"
#include "ui/toolkit/devicetree.h"

class CPtzHelper;
class CCruiseSetDlg;
class CPrePointSetDlg;
class COtherOneDlg;
class COtherTwoDlg;
class XMLCruiseConfigParser;
class PtzCruise;
struct PtzCruisePoint;
struct WND_VIDEO_INFO;

// The panel's template and controls.
enum PtzPanelControl : UINT {
    IDD_PTZ_CONTROL = 135,
    IDC_PTZ_UP = 1163,
    IDC_PTZ_LEFTUP = 1164,
    IDC_PTZ_LEFT = 1165,
    IDC_PTZ_RIGHT = 1166,
    IDC_PTZ_LEFTDOWN = 1167,
    IDC_PTZ_DOWN = 1168,
    IDC_PTZ_RIGHTDOWN = 1169,
    IDC_PTZ_SIMULATE = 1170,
    IDC_PTZ_SIT = 1171,
    IDC_PTZ_ZOOM_IN = 1172,
    IDC_PTZ_FOCUS_FAR = 1173,
    IDC_PTZ_RIGHTUP = 1175,
    IDC_PTZ_ZOOM_OUT = 1176,
    IDC_PTZ_FOCUS_NEAR = 1177,
    IDC_PTZ_IRIS_OPEN = 1178,
    IDC_PTZ_IRIS_CLOSE = 1179,
    IDC_PTZ_ADVANCED = 1180,
    IDC_PTZ_STEP = 1181,
    IDC_PTZ_MOVE_TO = 1182,
    IDC_PTZ_SET_PRESET = 1183,
    IDC_PTZ_START_CRUISE = 1184,
    IDC_PTZ_SET_CRUISE = 1185,
    IDC_PTZ_LOCK = 1186,
    IDC_PTZ_LIGHT = 1187,
    IDC_PTZ_WIPER = 1188,
    IDC_PTZ_MENU = 1189,
    IDC_PTZ_AUTO_FLIP = 1190,
    IDC_PTZ_AUX1 = 1191,
    IDC_PTZ_AUX2 = 1192,
    IDC_PTZ_SWITCH = 1193,
    IDC_PTZ_CRUISE_LIST = 1020,
    IDC_PTZ_PRESET_LIST = 1304,
};

// The box of Sit mode turned into request 1409: the box centre in 1/8192 of half the window from
// its centre, and the zoom (the window's area over the box's, negative with the flag).
struct PtzBoxPosition {
    int32_t x = 0;
    int32_t y = 0;
    int32_t zoom = 0;
};
// False (nothing to send) for a client rectangle of no width or height.
bool ComputeBoxPosition(const RECT& client, int x1, int y1, int x2, int y2, int flag, PtzBoxPosition* out);
// The next cruise timer id of a counter: 1 to 1000000, wrapping, never 0.
int NextCruiseTimerIdOf(int* counter);
// The number of a "%d  %s" list entry: the integer value of its first three characters.
int EntryNumber(const std::string& entry);

class CPtzAnswers;
class CPtzCommands;
class CPtzCruiseRunner;
class CPtzSubDialogs;

class CPTZControlDlg : public CMyDialog, public ILogicEventSink {
public:
    QEL_DECLARE_RUNTIME_CLASS(CPTZControlDlg)
    static constexpr int kWidth = 165;
    static constexpr int kTallHeight = 630;
    static constexpr int kShortHeight = 330;
    static constexpr UINT_PTR kLockTimer = 100001;
    static constexpr UINT kLockTimerMs = 1000;
    static constexpr int kLastCruiseTimerId = 1000000;
    // Cruise stays below this many seconds (0 in some server documents) step after it.
    static constexpr int kShortestStay = 1;

    // The helper whose services the panel uses (required: the process's one is the context's).
    explicit CPTZControlDlg(CPtzHelper* helper);
    ~CPTZControlDlg() override;
    static void RegisterTemplate();
    // Made hidden as a child of parent.
    BOOL Create(CWnd* parent);
    CPtzHelper& Helper() const { return *helper_; }

    // ---- Refresh for a window ----
    void OnWindowSelected(int window);
    void OnWindowSelectedVisible(int window);
    void RefreshForSelectedWindow();
    // A stream of the window started playing (the main window finds the window of the event).
    void RefreshOnVideoStarted(int window);
    void RefreshForProjectWindow();
    void OnRightsChanged();

    // ---- Answers and events (ILogicEventSink: the main window's Ptz receiver) ----
    void OnLogicAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer) override
    {
        OnLogicResponse(request, answer);
    }
    void OnLogicNotify2(const LOGIC_COMMAND& record) override { OnCameraLockedNotify(record); }
    // -1 when the panel window does not exist, else 0.
    int OnLogicResponse(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer);
    // Event 1413: the server gave the camera to another user; -1 without window or channel.
    int OnCameraLockedNotify(const LOGIC_COMMAND& event);
    // The answer to a cruise document save (1405), handed to the cruise dialog; 0.
    int ForwardToCruiseDialog(const LOGIC_COMMAND& answer);

    // ---- Operations other windows use ----
    // Request 1410 (go to preset) when the advanced right allows it.
    void GotoPreset(int preset, const std::string& cameraId, int32_t isDeviceId, int notify);
    // Request 1407 with a code (and a value unless -1) for the selected window's camera.
    void SendPtzCode(int code, int value);
    // The cruise list refilled from the camera's cruise document ("%d  %s"); 0.
    int FillCruiseList(const std::string& cameraId);
    // Selects the first cruise entry that begins with "%d  " of the id (none: no selection).
    void SelectCruiseEntry(int cruiseId);
    // The preset list's entries ("%d  %s"), in list order.
    std::vector<std::string> PresetEntries() const;
    // True when the camera's presets were filled by a successful preset query for it.
    bool PresetsLoadedFor(const std::string& cameraId) const;
    int NextCruiseTimerId() { return NextCruiseTimerIdOf(&cruiseTimerCounter_); }
    // Each true when the dialog was shown (open) before.
    bool HidePresetDialog();
    bool CloseCruiseDialog();
    void ResetPanel();
    void RepaintButtons();
    void UpdateControlsIfVisible();
    void EnableAuxDialogs(bool enable);

    // ---- Buttons ----
    void OnMoveTo();
    void OnSetPreset();
    void OnSetCruise();
    void OnLight();
    void OnWiper();
    void OnPtzMenu();
    void OnAutoFlip();
    void OnAux1();
    void OnAux2();
    void OnAdvanced();
    void OnLock();
    void OnSimulate();
    void OnSit();
    void OnStartStopCruise();

    // ---- Modes, the mouse and cruises ----
    void OnMousePtzEvent(int window, int direction, int step);
    void OnBoxPositionEvent(int window, int x1, int y1, int x2, int y2, int flag);
    // 1 forward, 2 backward.
    void WheelZoom(int direction);
    void StartCruise(const std::string& cameraId, int32_t isDeviceId);
    void StopCruise(const std::string& cameraId);
    // Starts the cruise of the camera's document at its first point (the serial keyboard's toggle
    // and the Start button); false when the document or the cruise is missing or has no point.
    bool StartCruiseById(const std::string& cameraId, int32_t isDeviceId, int cruiseId);
    void RunCruiseStep(const PtzCruisePoint& point, const std::string& cameraId, int timerId, int32_t isDeviceId);
    // The timer period of a point's stay (at least kShortestStay seconds).
    static int CruiseStayMs(int staySeconds)
    {
        return (staySeconds < kShortestStay ? kShortestStay : staySeconds) * 1000;
    }
    int ReleaseCameraControl(const std::string& cameraId);
    void ClearAllPtzState();
    // The lock time-out pass (timer 100001).
    void CheckLockTimeouts();

    // ---- The senders of the held buttons and the Simulate mouse ----
    void SendDirectionControl(int code, int step, int phase, int stop, bool log);
    void SendLensControl(int code, int sense, int phase, int stop, bool log);
    int StepPosition() const;

    // ---- State ----
    bool IsPanelEnabled() const { return enabled_ != 0; }
    const std::string& CurrentCamera() const { return currentCamera_; }
    bool IsAdvancedSize() const { return advancedSize_ != 0; }
    bool LockTimerRunning() const { return lockTimer_ != 0; }
    const std::map<int, std::string>& CruiseTimers() const { return cruiseTimers_; }
    // The pressed look and the text of a skin button; -1 / empty for an unknown id.
    int ButtonPressed(UINT id);
    std::string ButtonText(UINT id);
    std::vector<std::string> CruiseEntries() const;
    int SelectedCruiseEntry() const;
    CPTZControlBackBmp& Skin() { return skin_; }
    bool IsPanelVisible() const;

    // ---- The hosted sub-dialogs (none until first made) ----
    const PtzDialogServices& DialogServices() const { return dialogServices_; }
    CPrePointSetDlg* PresetDialog() const { return presetDlg_.get(); }
    CCruiseSetDlg* CruiseDialog() const { return cruiseDlg_.get(); }
    COtherOneDlg* Aux1Dialog() const { return aux1_.get(); }
    COtherTwoDlg* Aux2Dialog() const { return aux2_.get(); }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override {}
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR id) override;
    void OnPaint() override;
    void OnLButtonDown(UINT flags, POINT point) override;

private:
    struct Refresh;
    void RefreshFor(int window, const Refresh& how);
    void FitPanelSize(const std::string& cameraId, int32_t isDeviceId);
    void MoveToHeight(int height);
    void FillPresetList();
    void SetPressed(UINT id, bool pressed);
    void SetText(UINT id, const std::string& text);
    void Notice(const std::string& format, const std::string& a = {}, const std::string& b = {}, int grade = 0);
    void NoticeHeldBy(const LOGIC_COMMAND& answer);

    // The roles: each holds the code of one part over the state below.
    friend class CPtzSubDialogs;
    friend class CPtzAnswers;
    friend class CPtzCruiseRunner;
    friend class CPtzCommands;
    std::unique_ptr<CPtzSubDialogs> subDialogs_;
    std::unique_ptr<CPtzAnswers> answers_;
    std::unique_ptr<CPtzCruiseRunner> cruises_;
    std::unique_ptr<CPtzCommands> commands_;

    CPtzHelper* helper_;
    CPTZControlBackBmp skin_;
    // Timer id -> camera id of the cruises this panel runs.
    std::map<int, std::string> cruiseTimers_;
    int cruiseTimerCounter_ = 0;
    // Camera id -> the running cruise's document copy (with the run cursor) and its cruise.
    struct RunningCruise {
        std::unique_ptr<XMLCruiseConfigParser> document;
        PtzCruise* cruise = nullptr;
    };
    std::map<std::string, RunningCruise> running_;
    int enabled_ = 0;
    int autoFlip_ = 0;
    int advancedSize_ = 0;
    std::string currentCamera_;
    // The camera whose presets the last successful preset query filled.
    std::string presetsLoadedFor_;
    UINT_PTR lockTimer_ = 0;
    // What the sub-dialogs are handed: the helper's services and this panel's lists.
    PtzDialogServices dialogServices_;
    std::unique_ptr<CPrePointSetDlg> presetDlg_;
    // Made with the panel: the answer to its save arrives on the logic thread at any time.
    std::unique_ptr<CCruiseSetDlg> cruiseDlg_;
    std::unique_ptr<COtherOneDlg> aux1_;
    std::unique_ptr<COtherTwoDlg> aux2_;
    CBrush backBrush_;
    CRgn region_;
};
