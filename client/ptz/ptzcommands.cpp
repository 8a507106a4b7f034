/*
 * Sends the operator's PTZ commands for the camera of the selected window and keeps the locks and
 * mouse modes that go with them. A command usually runs from the window's video record through a
 * check of rights to a request that the helper sends; the outcome comes back later through
 * CPtzAnswers. Movements also report to the store's lock entry with TouchPtzLock. A granted lock
 * starts one shared timer, whose checks release locks that have reached the timeout. Simulate and
 * sit mode exclude each other in a window.
 */
#include "client/ptz/ptzcommands.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "client/ptz/ptzpanelparts.h"
#include "client/video/wndvideoinfo.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/ptzrecords.h"
#include "model/datastore/datacenter.h"
#include "ui/toolkit/skincommon.h"

using ptzpanel::LiveKind;

// Works on the camera it is given, not on the selected one. Both kind and notify come back with
// the request when it is answered: kind 1 marks a single move, and notify 1 lets
// OnGotoPresetAnswer say who holds the camera, while another value releases it without that
// notice.
void CPtzCommands::GotoPreset(int preset, const std::string& cameraId, int32_t isDeviceId, int notify)
{
    if (host_.Helper().CanUseAdvancedPtz(cameraId, isDeviceId) == 0)
        return;
    LOGIC_COMMAND command = CPtzHelper::Request(
        LOT_Ptz_PresetGoto,
        records::PtzGotoPreset{
            .preset = preset, .notify = notify, .isDevice = isDeviceId, .kind = 1, .cameraId = cameraId});
    host_.Helper().Send(command);
}

// A value of -1 stands for a command without one and is sent as 0; OnAutoFlip calls it that way.
// The phase and stop fields keep the record's defaults, since such a code is sent once and not
// held.
void CPtzCommands::SendPtzCode(int code, int value)
{
    const WND_VIDEO_INFO* record = host_.Helper().SelectedLiveRecord();
    if (record == nullptr || host_.Helper().CanUseAdvancedPtz(record->cameraId, record->isDeviceId) == 0)
        return;
    LOGIC_COMMAND command = CPtzHelper::Request(LOT_Ptz_Move, records::PtzMove{.code = code,
                                                                               .value = value != -1 ? value : 0,
                                                                               .isDevice = record->isDeviceId,
                                                                               .cameraId = record->cameraId});
    host_.Helper().Send(command);
    if (CDataCenter* store = host_.Helper().Store(); store != nullptr)
        store->TouchPtzLock(record->cameraId.c_str());
}

// Serves held buttons and mouse movement alike. A start or repetition has stop 0 and the wanted
// step, a stop has stop 1 and step 0. Nothing is sent while the helper reports a running project.
void CPtzCommands::SendDirectionControl(int code, int step, int phase, int stop, bool log)
{
    const int window = host_.Helper().SelectedWindow();
    if (window < 0 || host_.Helper().ProjectRunning())
        return;
    const WND_VIDEO_INFO* record = host_.Helper().Record(window);
    if (record == nullptr)
        return;
    CDataCenter* store = host_.Helper().Store();
    // Devices of manufacturer 2 get at most step 7: step 8 goes out and is logged as 7 for them,
    // and stays 8 for others. Smaller steps skip the lookup, so a stop with step 0 does not depend
    // on it. At 8 or more, a camera that cannot be resolved gets no command.
    if (step >= 8) {
        DEVICE_INFO device{};
        int32_t number = 0;
        if (store == nullptr || store->ResolveDeviceOrChannel(record->cameraId.c_str(), &device, &number) != 0)
            return;
        if (device.manufacturer == 2)
            step = 7;
    }
    if (!LiveKind(record) || host_.Helper().CanControlPtz(record->cameraId, record->isDeviceId) == 0)
        return;
    LOGIC_COMMAND command = CPtzHelper::Request(LOT_Ptz_Move, records::PtzMove{.code = code,
                                                                               .value = step,
                                                                               .isDevice = record->isDeviceId,
                                                                               .phase = phase,
                                                                               .stop = stop,
                                                                               .cameraId = record->cameraId});
    host_.Helper().Send(command);
    // Starts and repetitions touch the lock, so a held button does so about every 100 ms. A stop
    // does not.
    if (stop == 0 && store != nullptr)
        store->TouchPtzLock(record->cameraId.c_str());
    // Repetitions come with log false, so holding a button for two seconds sends some twenty
    // commands but leaves two log entries, the start and the stop.
    if (log)
        host_.Helper().LogDirectionControl(record->cameraId, code, step, stop);
}

void CPtzCommands::SendLensControl(int code, int sense, int phase, int stop, bool log)
{
    const int window = host_.Helper().SelectedWindow();
    if (window < 0 || host_.Helper().ProjectRunning())
        return;
    const WND_VIDEO_INFO* record = host_.Helper().Record(window);
    if (!LiveKind(record) || host_.Helper().CanControlPtz(record->cameraId, record->isDeviceId) == 0)
        return;
    // The value holds the sense here, 1 or 2, so the slider's step travels separately in
    // stepPosition. A direction command carries its step in value instead.
    LOGIC_COMMAND command = CPtzHelper::Request(LOT_Ptz_Camera, records::PtzMove{.code = code,
                                                                                 .value = sense,
                                                                                 .isDevice = record->isDeviceId,
                                                                                 .phase = phase,
                                                                                 .stop = stop,
                                                                                 .stepPosition = host_.StepPosition(),
                                                                                 .cameraId = record->cameraId});
    host_.Helper().Send(command);
    if (stop == 0)
        if (CDataCenter* store = host_.Helper().Store(); store != nullptr)
            store->TouchPtzLock(record->cameraId.c_str());
    if (log)
        host_.Helper().LogLensControl(record->cameraId, code, stop);
}

void CPtzCommands::OnMoveTo()
{
    std::string text;
    const int selection = presetList_.GetCurSel();
    if (selection >= 0)
        presetList_.GetLBText(selection, text);
    // The text stays empty without a selection, so this one test covers both that case and an
    // empty entry.
    if (text.empty()) {
        host_.Helper().MessageBox("Please select an item!");
        return;
    }
    const WND_VIDEO_INFO* record = host_.Helper().Record(host_.Helper().SelectedWindow());
    if (record == nullptr || record->busy != 1 || record->kind != 1)
        return;
    // The list entry's text carries the preset's number, which EntryNumber takes out. The final 1
    // asks for a notice if another user holds the camera.
    GotoPreset(EntryNumber(text), record->cameraId, record->isDeviceId, 1);
}

void CPtzCommands::OnLight()
{
    WND_VIDEO_INFO* record = host_.Helper().SelectedLiveRecord();
    if (record == nullptr || host_.Helper().CanUseAdvancedPtz(record->cameraId, record->isDeviceId) == 0)
        return;
    // The new state is stored first because the command carries the state wanted, not a request to
    // toggle: 0 becomes 1 and goes out as code 1. Keeping it in the window's record gives each
    // window its own light state, which also sets the button and the log entry.
    record->lightOn = record->lightOn != 0 ? 0 : 1;
    LOGIC_COMMAND command = CPtzHelper::Request(
        LOT_Ptz_Light,
        records::PtzMove{.code = record->lightOn, .isDevice = record->isDeviceId, .cameraId = record->cameraId});
    host_.Helper().Send(command);
    host_.SetPressed(IDC_PTZ_LIGHT, record->lightOn != 0);
    host_.RepaintButtons();
    host_.Helper().LogSwitchControl(record->cameraId, kPtzLight, record->lightOn);
}

void CPtzCommands::OnWiper()
{
    WND_VIDEO_INFO* record = host_.Helper().SelectedLiveRecord();
    if (record == nullptr || host_.Helper().CanUseAdvancedPtz(record->cameraId, record->isDeviceId) == 0)
        return;
    // Handled like the light: any non-zero value counts as on and becomes 0, and the command, the
    // button and the log all use the new value.
    record->rainBrushOn = record->rainBrushOn != 0 ? 0 : 1;
    LOGIC_COMMAND command = CPtzHelper::Request(
        LOT_Ptz_Wiper,
        records::PtzMove{.code = record->rainBrushOn, .isDevice = record->isDeviceId, .cameraId = record->cameraId});
    host_.Helper().Send(command);
    host_.SetPressed(IDC_PTZ_WIPER, record->rainBrushOn != 0);
    host_.RepaintButtons();
    host_.Helper().LogSwitchControl(record->cameraId, kPtzRainBrush, record->rainBrushOn);
}

void CPtzCommands::OnAutoFlip()
{
    WND_VIDEO_INFO* record = host_.Helper().Record(host_.Helper().SelectedWindow());
    if (record == nullptr)
        return;
    // The panel's autoFlip_ chooses the branch and the record's autoFlipOn is set to match, so the
    // two have to change together. The caption names what the next press does, hence "Stop" while
    // the flip is on.
    if (autoFlip_ != 0) {
        SendPtzCode(kPtzAutoFlipOff, -1);
        host_.SetText(IDC_PTZ_AUTO_FLIP, "Auto-Flip");
        autoFlip_ = 0;
        record->autoFlipOn = 0;
    } else {
        SendPtzCode(kPtzAutoFlipOn, -1);
        host_.SetText(IDC_PTZ_AUTO_FLIP, "Stop");
        autoFlip_ = 1;
        record->autoFlipOn = 1;
    }
}

void CPtzCommands::OnAdvanced()
{
    const WND_VIDEO_INFO* record = host_.Helper().Record(host_.Helper().SelectedWindow());
    // Having no video record and lacking the right end in the same message, and the panel keeps
    // its size.
    if (record == nullptr || host_.Helper().CanUseAdvancedPtz(record->cameraId, record->isDeviceId) == 0) {
        host_.Helper().MessageBox("No right to advanced ptz!");
        return;
    }
    host_.ToggleAdvancedSize();
}

void CPtzCommands::OnLock()
{
    const WND_VIDEO_INFO* record = host_.Helper().SelectedLiveRecord();
    CDataCenter* store = host_.Helper().Store();
    if (record == nullptr || store == nullptr ||
        host_.Helper().CanControlPtz(record->cameraId, record->isDeviceId) == 0)
        return;
    records::PtzLock lock{.isDevice = record->isDeviceId, .cameraId = record->cameraId};
    // The result 0 leads to the release, so it must be read as a success code for "locked" and not
    // as false.
    if (store->IsPtzLocked(record->cameraId.c_str()) == 0) {
        lock.command = 2;
        LOGIC_COMMAND command = CPtzHelper::Request(LOT_Ptz_Lock, lock);
        host_.Helper().Send(command);
        // A release takes effect at once: the button and the store's entry change without waiting,
        // and OnLockAnswer does nothing more when the release succeeds.
        host_.SetPressed(IDC_PTZ_LOCK, false);
        host_.RepaintButtons();
        store->RemovePtzLock(record->cameraId.c_str());
    } else {
        // A lock can be refused, so nothing changes yet. OnLockAnswer starts the timer and
        // switches the button once it is granted.
        lock.command = 1;
        LOGIC_COMMAND command = CPtzHelper::Request(LOT_Ptz_Lock, lock);
        host_.Helper().Send(command);
    }
}

void CPtzCommands::StartLockTimer()
{
    // One timer serves all locks, and a further lock does not restart it, which would put off the
    // next check. If SetTimer fails it returns 0, so the next granted lock tries again.
    if (lockTimer_ == 0)
        lockTimer_ = host_.PanelWindow().SetTimer(kPtzLockTimer, kPtzLockTimerMs);
}

// Gives back each lock whose age has reached the timeout, whether or not its camera is selected,
// and ends the timer once a check finds no locks.
void CPtzCommands::CheckLockTimeouts()
{
    CDataCenter* store = host_.Helper().Store();
    if (store == nullptr)
        return;
    const PtzServices& s = host_.Helper().Services();
    const int64_t now = s.now ? s.now() : static_cast<int64_t>(std::time(nullptr));
    // In seconds, like the clock above. Without the lower bound, 0 would release every lock at the
    // first check, and a negative value would turn into a huge unsigned one and keep them.
    int timeout = s.ptzTimeout ? s.ptzTimeout() : 30;
    if (timeout < 1)
        timeout = 30;
    // The loop walks this local list, so removing entries from the store does not disturb it.
    const PtzLockList locks = store->GetPtzLockList();
    const WND_VIDEO_INFO* selected = host_.Helper().Record(host_.Helper().SelectedWindow());
    for (const PTZ_LOCK_ENTRY& entry : locks) {
        // With a lock time of 100 and a timeout of 30, the lock stays at 129 and is released at
        // 130. If the clock is set back to 90, the difference of -10 becomes huge as an unsigned
        // value, and the lock is released instead of waiting for the clock to catch up.
        if (static_cast<uint64_t>(now - entry.lockTime) < static_cast<uint64_t>(timeout))
            continue;
        // An expired lock may belong to a camera other than the selected one, so the device flag
        // comes from the store and not from a window's record.
        LOGIC_COMMAND command =
            CPtzHelper::Request(LOT_Ptz_Lock, records::PtzLock{.command = 2,
                                                               .isDevice = store->IsDeviceIPC(entry.channelId.c_str()),
                                                               .cameraId = entry.channelId});
        host_.Helper().Send(command);
        if (selected != nullptr && selected->cameraId == entry.channelId) {
            host_.SetPressed(IDC_PTZ_LOCK, false);
            host_.RepaintButtons();
        }
        store->RemovePtzLock(entry.channelId.c_str());
    }
    // The list was read before the removals, so the check that releases the last lock leaves the
    // timer running and the next one, finding the list empty, ends it.
    if (locks.empty() && lockTimer_ != 0) {
        host_.PanelWindow().KillTimer(kPtzLockTimer);
        lockTimer_ = 0;
    }
}

// Works for any window, not just the selected one. The record's flags are cleared even when a
// service callback is not set. The panel's buttons are not touched here, so their state is the
// caller's concern.
void CPtzCommands::SwitchModesOff(int window, WND_VIDEO_INFO* record)
{
    const PtzServices& s = host_.Helper().Services();
    if (record->simulateMode != 0) {
        if (s.setSimulateMode)
            s.setSimulateMode(window, false);
        record->simulateMode = 0;
    }
    if (record->sitMode != 0) {
        if (s.setSitMode)
            s.setSitMode(window, false);
        record->sitMode = 0;
    }
}

void CPtzCommands::OnSimulate()
{
    int window = -1;
    WND_VIDEO_INFO* record = host_.Helper().SelectedLiveRecord(false, &window);
    if (record == nullptr)
        return;
    const PtzServices& s = host_.Helper().Services();
    // Sit mode has to end first, in the window, the record and the button, because a window may be
    // in only one of the two modes.
    if (record->sitMode != 0) {
        if (s.setSitMode)
            s.setSitMode(window, false);
        record->sitMode = 0;
        host_.SetPressed(IDC_PTZ_SIT, false);
    }
    // The button flips its own state while the record flips separately, so the two must agree
    // beforehand. The window then gets the record's value.
    simulateButton_.ToggleFixedState();
    record->simulateMode = record->simulateMode != 0 ? 0 : 1;
    if (s.setSimulateMode)
        s.setSimulateMode(window, record->simulateMode != 0);
    if (record->simulateMode != 0) {
        // The same upper limit as the step slider's; SendDirectionControl still lowers 8 to 7
        // where the device needs it.
        if (s.setMaxPtzStep)
            s.setMaxPtzStep(8);
        // The click left the focus in the panel. Moving it to the parent sends keyboard input
        // there while the mode is on.
        if (CWnd* parent = host_.PanelWindow().GetParent(); parent != nullptr)
            parent->SetFocus();
    }
    host_.RepaintButtons();
}

void CPtzCommands::OnSit()
{
    HWND render = 0;
    const int window = host_.Helper().SelectedWindow(&render);
    WND_VIDEO_INFO* record = host_.Helper().SelectedLiveRecord();
    // Besides a live record this mode needs the window's render handle; without it neither the
    // mode nor the button changes.
    if (record == nullptr || render == 0)
        return;
    const PtzServices& s = host_.Helper().Services();
    // The counterpart of the step in OnSimulate: simulate mode ends before sit mode can begin.
    if (record->simulateMode != 0) {
        if (s.setSimulateMode)
            s.setSimulateMode(window, false);
        record->simulateMode = 0;
        host_.SetPressed(IDC_PTZ_SIMULATE, false);
    }
    sitButton_.ToggleFixedState();
    record->sitMode = record->sitMode != 0 ? 0 : 1;
    if (s.setSitMode)
        s.setSitMode(window, record->sitMode != 0);
    if (record->sitMode != 0)
        if (CWnd* parent = host_.PanelWindow().GetParent(); parent != nullptr)
            parent->SetFocus();
    host_.RepaintButtons();
}

void CPtzCommands::OnMousePtzEvent(int window, int direction, int step)
{
    // SendDirectionControl acts on the selected window, so an event from another window would move
    // the wrong camera and is dropped.
    if (window < 0 || window != host_.Helper().SelectedWindow())
        return;
    // Each mouse event goes out as a start with stop 0 and is not logged. No stop is sent from
    // here.
    SendDirectionControl(direction, step, kPhaseStart, 0, false);
}

void CPtzCommands::WheelZoom(int direction)
{
    int window = -1;
    const WND_VIDEO_INFO* record = host_.Helper().SelectedLiveRecord(false, &window);
    if (record == nullptr || host_.Helper().CanControlPtz(record->cameraId, record->isDeviceId) == 0)
        return;
    const PtzServices& s = host_.Helper().Services();
    // The wheel zooms only in simulate mode. A missing callback counts as the mode being off.
    if (!s.simulateMode || !s.simulateMode(window))
        return;
    // The code is kPtzZoomIn for both ways of turning, so the direction in value alone tells them
    // apart. As with SendPtzCode, phase and stop keep their defaults, because a wheel step is not
    // held.
    LOGIC_COMMAND command = CPtzHelper::Request(
        LOT_Ptz_Camera,
        records::PtzMove{
            .code = kPtzZoomIn, .value = direction, .isDevice = record->isDeviceId, .cameraId = record->cameraId});
    host_.Helper().Send(command);
    if (CDataCenter* store = host_.Helper().Store(); store != nullptr)
        store->TouchPtzLock(record->cameraId.c_str());
}

void CPtzCommands::OnBoxPositionEvent(int window, int x1, int y1, int x2, int y2, int flag)
{
    if (window < 0 || window != host_.Helper().SelectedWindow() || host_.Helper().ProjectRunning())
        return;
    const WND_VIDEO_INFO* record = host_.Helper().Record(window);
    // A record of kind 3 is accepted whatever its busy value, while kind 1 also needs busy to be
    // 1.
    if (record == nullptr || !((record->busy == 1 && record->kind == 1) || record->kind == 3) ||
        host_.Helper().CanControlPtz(record->cameraId, record->isDeviceId) == 0)
        return;
    RECT client{};
    const PtzServices& s = host_.Helper().Services();
    // The corners lie in the render window, so its client rectangle is needed to turn them into a
    // position and zoom that do not depend on the window alone.
    if (!s.renderClientRect || !s.renderClientRect(window, &client))
        return;
    PtzBoxPosition position;
    // If no position can be computed from the box, nothing is sent and the lock is not touched.
    if (!ComputeBoxPosition(client, x1, y1, x2, y2, flag, &position))
        return;
    LOGIC_COMMAND command = CPtzHelper::Request(LOT_Ptz_Sit, records::PtzSit{.x = position.x,
                                                                             .y = position.y,
                                                                             .isDevice = record->isDeviceId,
                                                                             .zoom = position.zoom,
                                                                             .cameraId = record->cameraId});
    host_.Helper().Send(command);
    if (CDataCenter* store = host_.Helper().Store(); store != nullptr)
        store->TouchPtzLock(record->cameraId.c_str());
}
