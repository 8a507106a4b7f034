// CPTZControlDlg: the PTZ panel of the main window. It acts on the camera of the selected live
// window: the direction and lens buttons with the step slider, presets and cruises, light, rain
// brush, auto-flip, the camera menu and the two AUX dialogs, the camera lock with its time-out,
// the Simulate and Sit modes of the video-window control, cruise runs on timers, and the answers
// of the logic module to the PTZ requests. The right tool bar's PTZ button makes and shows it;
// client/app routes the grid's selection and events, the main window's wheel and the
// configuration handler's hooks to it. It reaches the rest of the client only through
// CPtzHelper's services. The panel keeps the skin and the selected camera's state; its parts
// (the answers, the commands, the cruise runs, the sub-dialogs) keep their own and reach it as
// IPtzPanelHost. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/ptz/ptzbutton.h"
#include "client/ptz/ptzdialogservices.h"
#include "client/ptz/ptzhelper.h"
#include "client/ptz/ptzpanelhost.h"
#include "client/ptz/ptzpanelparts.h"
#include "client/services/mainwndsinks.h"
#include "platform/ui/gdi.h"
#include "ui/toolkit/devicetree.h"

class CCruiseSetDlg;
class CPrePointSetDlg;
class COtherOneDlg;
class COtherTwoDlg;
struct PtzCruisePoint;

class CPtzAnswers;
class CPtzCommands;
class CPtzCruiseRunner;
class CPtzSubDialogs;

class CPTZControlDlg : public CMyDialog,
                       public ILogicEventSink,
                       public IPtzPanel,
                       public IPtzButtonSink,
                       private IPtzPanelHost {
public:
    QEL_DECLARE_RUNTIME_CLASS(CPTZControlDlg)
    static constexpr int kWidth = 165;
    static constexpr int kTallHeight = 630;
    static constexpr int kShortHeight = 330;

    // The helper whose services the panel uses (required: the process's one is the context's).
    explicit CPTZControlDlg(CPtzHelper* helper);
    ~CPTZControlDlg() override;
    static void RegisterTemplate();
    // Made hidden as a child of parent.
    BOOL Create(CWnd* parent);
    CPtzHelper& Helper() const override { return *helper_; }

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
    void GotoPreset(int preset, const std::string& cameraId, int32_t isDeviceId, int notify) override;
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
    // Each true when the dialog was shown (open) before.
    bool HidePresetDialog() override;
    bool CloseCruiseDialog() override;
    void ResetPanel() override;
    void RepaintButtons() override;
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
    void StopCruise(const std::string& cameraId) override;
    // Starts the cruise of the camera's document at its first point (the serial keyboard's toggle
    // and the Start button); false when the document or the cruise is missing or has no point.
    bool StartCruiseById(const std::string& cameraId, int32_t isDeviceId, int cruiseId) override;
    void RunCruiseStep(const PtzCruisePoint& point, const std::string& cameraId, int timerId, int32_t isDeviceId);
    int ReleaseCameraControl(const std::string& cameraId) override;
    void ClearAllPtzState();
    // The lock time-out pass (timer kPtzLockTimer).
    void CheckLockTimeouts();

    // ---- The senders of the held buttons and the Simulate mouse (IPtzButtonSink) ----
    void SendDirectionControl(int code, int step, int phase, int stop, bool log) override;
    void SendLensControl(int code, int sense, int phase, int stop, bool log) override;
    int StepPosition() const override;

    // ---- State ----
    bool IsPanelEnabled() const override { return enabled_ != 0; }
    const std::string& CurrentCamera() const { return currentCamera_; }
    bool IsAdvancedSize() const { return advancedSize_ != 0; }
    // Where the panel's top goes (the parent's y) when it takes a new height while its top stands
    // at top: the main window's rule for the panels beside its right tool bar (above the bottom
    // tool bar, never over the title bar). None: the top stays.
    void SetGrownTop(std::function<int(int top, int height)> grownTop) { grownTop_ = std::move(grownTop); }
    bool LockTimerRunning() const;
    // Timer id -> camera id of the cruises this panel runs.
    const std::map<int, std::string>& CruiseTimers() const;
    // The pressed look and the text of a skin button; -1 / empty for an unknown id.
    int ButtonPressed(UINT id);
    std::string ButtonText(UINT id);
    std::vector<std::string> CruiseEntries() const;
    int SelectedCruiseEntry() const;
    // The panel's controls, for the tests that drive them.
    CPTZControlBackBmp& Skin() { return skin_; }
    bool IsPanelVisible() const override;

    // ---- The hosted sub-dialogs (none until first made) ----
    CPrePointSetDlg* PresetDialog() const;
    CCruiseSetDlg* CruiseDialog() const;
    COtherOneDlg* Aux1Dialog() const;
    COtherTwoDlg* Aux2Dialog() const;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override {}
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR id) override;
    void OnPaint() override;
    void OnLButtonDown(UINT flags, POINT point) override;

private:
    // IPtzPanel and IPtzPanelHost: what the helper and the parts reach of the panel.
    bool PanelExists() const override { return GetSafeHwnd() != 0; }
    void StopMouseRepeat() override;
    CWnd& PanelWindow() override { return *this; }
    void SetPressed(UINT id, bool pressed) override;
    void SetText(UINT id, const std::string& text) override;
    void FillPresetList() override;
    void NoticeHeldBy(const LOGIC_COMMAND& answer) override;
    void ToggleAdvancedSize() override;

    struct Refresh;
    void RefreshFor(int window, const Refresh& how);
    void FitPanelSize(const std::string& cameraId, int32_t isDeviceId);
    void MoveToHeight(int height);
    // What the sub-dialogs are handed: the helper's services and this panel's lists.
    PtzDialogServices MakeDialogServices();

    CPtzHelper* helper_;
    CPTZControlBackBmp skin_;
    int enabled_ = 0;
    int advancedSize_ = 0;
    std::function<int(int top, int height)> grownTop_;
    std::string currentCamera_;
    CBrush backBrush_;
    CRgn region_;

    // The parts, each with the state it changes; they reach the panel as IPtzPanelHost.
    std::unique_ptr<CPtzSubDialogs> subDialogs_;
    std::unique_ptr<CPtzCruiseRunner> cruises_;
    std::unique_ptr<CPtzCommands> commands_;
    std::unique_ptr<CPtzAnswers> answers_;
};
