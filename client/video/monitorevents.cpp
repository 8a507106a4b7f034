/*
 * Keeps the live-video windows in step with what the logic layer reports. OnLogicNotify routes
 * notifications by id and OnAnswer does the same for answers to earlier requests; both change the
 * window records reached through the wiring and leave the opening and stopping of streams to the
 * opener. A live window that loses its stream keeps its camera with reopen set, so a timer can ask
 * for it again until OnLivePlaying clears the flag. OnCmsDisconnected must come before OnRelogin,
 * as the first fills the saved windows and the second opens and then clears them.
 */
#include "client/video/monitorevents.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <utility>
#include <vector>

#include "base/log/clogger.h"
#include "base/ov_api/ov_path.h"
#include "base/ov_api/ov_string.h"
#include "client/localdb/localdatabase.h"
#include "client/shell/datastoreeventtext.h"
#include "client/shell/eventtext.h"
#include "client/shell/initlanguage.h"
#include "client/shell/uidepfun.h"
#include "client/video/monitorhandlerparts.h"
#include "client/video/monitorrecorder.h"
#include "client/video/monitortexts.h"
#include "logic/core/records/devicerecords.h"
#include "logic/core/records/liverecords.h"
#include "model/datastore/datacenter.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddepartment.h"
#include "model/organization/ruddevice.h"
#include "platform/ui/uithreadcheck.h"
#include "player/ovelaplayer.h"

using namespace monitorparts;

int CMonitorEvents::OnLogicNotify(const LOGIC_COMMAND& n)
{
    QEL_ASSERT_UI_THREAD();
    switch (n.id) {
        case LOT_Ui_LiveState:
            OnStreamState(n);
            break;
        case LOT_Ui_DeviceStatus:
            OnDeviceState(n);
            break;
        case LOT_Ui_LiveEnded:
            OnVideoClosed(n);
            break;
        case LOT_Ui_ConnectionState:
            if (records::ConnectionState::Read(n).state == 0) {
                OnCmsDisconnected();
            }
            break;
        case LOT_Ui_ReloginResult:
            // A failed relogin leaves the saved windows as they are, so a later successful one can
            // still open them.
            if (records::ReloginResult::Read(n).failed == 0) {
                OnRelogin();
            }
            break;
        default:
            break;
    }
    return 0;
}

// Finds the window by the render handle in the notification and checks that its record still wants
// this camera. A code other than LIVE_PLAYING is taken as the stream being gone, and the window's
// kind then decides whether it is tried again, goes back to its restore camera or is emptied.
void CMonitorEvents::OnStreamState(const LOGIC_COMMAND& n)
{
    const records::LiveState live = records::LiveState::Read(n);
    const int32_t state = live.code;
    const int32_t handle = live.window;
    const std::string camera = live.cameraId;
    // This request goes out before the window lookup, so it is also sent for streams in the parts
    // of a split window and in the alarm-video window, which return early below.
    if (state == LIVE_PLAYING) {
        LOGIC_COMMAND rule = NewCommand(LOT_Ptz_IvsRule, LK_REQUEST);
        records::PtzIvsRule{.live = 1, .detail = live.detail, .window = handle, .cameraId = camera}.Write(rule);
        wiring_.Send(rule);
    }
    int window = -1;
    int sub = -1;
    if (wiring_.sink == nullptr || wiring_.sink->FindWindowByHandle(handle, &window, &sub) != 0) {
        return;  // the alarm-video window's stream
    }
    // A sub index of 0 or more is one part of a split window; its state must not change the record
    // of the whole window.
    if (sub >= 0) {
        return;
    }
    WND_VIDEO_INFO* r = wiring_.Record(window);
    // Drops late states. If a window has moved from camera A to camera B, a failure of A may still
    // arrive with the same handle; the camera ids differ, so B's record stays untouched.
    if (r == nullptr || r->playState != 1 || r->cameraId != camera) {
        return;
    }
    if (state == LIVE_PLAYING) {
        OnLivePlaying(window, *r);
        return;
    }
    wiring_.SetState(window, TRUE);
    wiring_.Repaint(window);
    bool showInWindow = true;
    switch (r->kind) {
        case KIND_LIVE:
            // An open lost with its connection is opened again, as a lost stream is: the window
            // stays the operator's, kept by the lost CMS connection's restore and played once the
            // connection is back.
            if (state == LR_CONNECTION_LOST) {
                r->reopen = 1;
            }
            // The two excluded codes end the retries even when reopen is set. A first open that
            // fails for another reason still has reopen 0 and is reset too, unless the connection
            // was lost, which sets the flag just above.
            if (r->reopen != 0 && state != LIVE_NO_RIGHT && state != LIVE_UNKNOWN_CAMERA) {
                // The timer's id is the window index, the same id CloseVideo uses to stop it.
                // Since reopen stays 1, each failed attempt comes back here and starts the timer
                // again.
                wiring_.sink->SetWindowTimer(static_cast<UINT_PTR>(window), kReopenDelayMs, nullptr);
            } else {
                r->Reset();
            }
            break;
        case KIND_ALARM:
            // The alarm's time ends with its stream, so its timer must not fire for what the
            // window shows next.
            wiring_.KillMainTimer(window);
            if (!r->restoreCameraId.empty()) {
                opener_.ReopenRestoreCamera(*r);
                // The window is about to show the restore camera, so the alarm's text goes to the
                // information list instead.
                showInWindow = false;
            } else {
                r->Reset();
            }
            break;
        case KIND_PROJECT:
            r->Reset();
            break;
        default:
            break;
    }
    ShowStreamState(n, window, showInWindow);
}

// Ends the retries by clearing reopen, and sets livePlayed_, without which OnCmsDisconnected saves
// no windows. Sound is opened only for the selected window, which is also the only one
// StopSoundIfSelected silences.
void CMonitorEvents::OnLivePlaying(int window, WND_VIDEO_INFO& r)
{
    if (wiring_.main != nullptr) {
        wiring_.main->ClearWindowTitle(window);
    } else if (wiring_.control != nullptr) {
        wiring_.control->SetWindowText(window, "");
    }
    wiring_.SetState(window, FALSE);
    livePlayed_ = true;
    r.reopen = 0;
    if (r.audioOn != 0 && wiring_.control != nullptr && wiring_.control->GetSelectedWindow() == window) {
        opener_.OpenSound(r);
    }
}

// The formatter takes a command, so the state is written into a copy of n together with the
// camera's title, the window index and where it will be shown. Without a store the text stays
// empty, and an empty text still replaces what the window said before.
void CMonitorEvents::ShowStreamState(const LOGIC_COMMAND& n, int window, bool showInWindow)
{
    const records::LiveState live = records::LiveState::Read(n);
    const std::string& camera = live.cameraId;
    LOGIC_COMMAND copy = n;
    records::LiveStateText shown{.code = live.code,
                                 .detail = live.detail,
                                 .window = live.window,
                                 .showInWindow = showInWindow ? 1 : 0,
                                 .windowIndex = window,
                                 .cameraId = live.cameraId};
    if (wiring_.store != nullptr) {
        char title[512] = {0};
        wiring_.store->GetTitle(camera.c_str(), live.deviceFlag != 0, title, sizeof(title));
        shown.title = title;
    }
    shown.Write(copy);
    std::string text;
    if (wiring_.store != nullptr) {
        const CInitLanguage* language = wiring_.context != nullptr ? &wiring_.context->Language() : nullptr;
        CDataStoreEventTextContext context(*wiring_.store, language);
        text = FormatEventText(copy, context);
    }
    if (showInWindow) {
        if (wiring_.control != nullptr) {
            wiring_.control->SetWindowText(window, text);
        }
    } else if (wiring_.main != nullptr) {
        wiring_.main->AddInfoText(text);
    }
}

// May change which camera the record names: an alarm on camera B with restore camera A comes back
// as a live record of A. Callers must therefore stop the old stream before this call and read the
// camera to open after it.
bool CMonitorEvents::PrepareReopen(WND_VIDEO_INFO& r)
{
    if (r.kind == KIND_LIVE) {
        return true;
    }
    if (r.kind == KIND_ALARM && !r.restoreCameraId.empty()) {
        r.RestoreCamera();
        r.ClearRestoreCamera();
        r.kind = KIND_LIVE;
        // With the sound flag off, OnLivePlaying will not open sound when the restored camera
        // starts to play.
        r.audioOn = 0;
        return true;
    }
    r.Reset();
    return false;
}

// Sets reopen before sending, so that a failed open goes to the retry timer in OnStreamState
// instead of emptying the window. Callers have just set the window's state to TRUE; the FALSE here
// has to come after that.
void CMonitorEvents::ReopenWindow(WND_VIDEO_INFO& r)
{
    r.reopen = 1;
    opener_.RequestOpenVideo(r.cameraId, r.streamType, wiring_.IsIpcCamera(r.cameraId, r.isDeviceId) ? 1 : 0,
                             r.windowIndex);
    wiring_.SetState(r.windowIndex, FALSE);
}

// Ignores a status of 1 and messages whose fromDevice is not 1. Otherwise each busy window's
// camera is resolved to its device and the device ids are compared, so one message can affect
// several windows.
void CMonitorEvents::OnDeviceState(const LOGIC_COMMAND& n)
{
    const records::DeviceStatus status = records::DeviceStatus::Read(n);
    if (status.status == 1 || status.fromDevice != 1 || wiring_.store == nullptr) {
        return;
    }
    const std::string deviceId = status.deviceId;
    for (int w = 0; w < kWindows; ++w) {
        WND_VIDEO_INFO* r = wiring_.Record(w);
        // A window already waiting to be reopened is skipped; a repeated status would otherwise
        // stop it and ask again on top of its timer.
        if (r == nullptr || r->busy == 0 || r->reopen != 0) {
            continue;
        }
        DEVICE_INFO device{};
        if (wiring_.store->GetDeviceInfoOf(r->cameraId.c_str(), r->isDeviceId != 0, &device) != 0 ||
            deviceId != device.deviceId) {
            continue;
        }
        // The stop must name the camera that was playing, so it comes before PrepareReopen, which
        // may put the restore camera in its place.
        opener_.StopVideo(r->cameraId, r->streamType, w);
        // Read before PrepareReopen, which resets or rewrites the record and so loses the answer.
        const bool alarmWithoutRestore = r->kind == KIND_ALARM && r->restoreCameraId.empty();
        const bool reopen = PrepareReopen(*r);
        if (alarmWithoutRestore) {
            wiring_.ShowText(w, wiring_.translate(kTextDeviceWasOffline), wiring_.textColour);
        }
        wiring_.SetState(w, TRUE);
        wiring_.Repaint(w);
        if (reopen) {
            ReopenWindow(*r);
        }
    }
}

// Matches windows by camera id and, unlike OnDeviceState, sends no stop: OnVideoClosed calls it
// for a stream that has already ended.
void CMonitorEvents::ReopenCamera(const std::string& cameraId)
{
    for (int w = 0; w < kWindows; ++w) {
        WND_VIDEO_INFO* r = wiring_.Record(w);
        if (r == nullptr || r->busy == 0 || r->reopen != 0 || r->cameraId != cameraId) {
            continue;
        }
        const bool reopen = PrepareReopen(*r);
        wiring_.SetState(w, TRUE);
        wiring_.Repaint(w);
        if (reopen) {
            ReopenWindow(*r);
        }
    }
}

// Returns true when at least one window held the camera. An alarm window with a restore camera
// goes back to it and shows no text; the others show the text and are reset. Windows waiting for a
// reopen are included, unlike in ReopenCamera.
bool CMonitorEvents::CloseCameraWithText(const std::string& cameraId, const std::string& text)
{
    bool found = false;
    for (int w = 0; w < kWindows; ++w) {
        WND_VIDEO_INFO* r = wiring_.Record(w);
        if (r == nullptr || r->busy == 0 || r->cameraId != cameraId) {
            continue;
        }
        found = true;
        wiring_.SetState(w, TRUE);
        wiring_.Repaint(w);
        if (r->kind == KIND_ALARM && !r->restoreCameraId.empty()) {
            opener_.ReopenRestoreCamera(*r);
            wiring_.KillMainTimer(w);
        } else {
            wiring_.ShowText(w, text, 0);
            r->Reset();
        }
    }
    return found;
}

// The reason is used as an index into the texts, so their order must follow the reason codes: 2
// gives "Device was removed", while -1 or 8 gives an empty text. Three reasons open the camera
// again; the other known ones close its windows with the text.
void CMonitorEvents::OnVideoClosed(const LOGIC_COMMAND& n)
{
    static const char* const kReasonTexts[] = {"MTS unregistered",
                                               "Monitor right was canceled",
                                               "Device was removed",
                                               "Open decode port failed",
                                               "Monitor closed by server",
                                               "Device visitor disconnected",
                                               "DevVisitor Monitor right was canceled",
                                               "Replaced by high level user"};
    const records::LiveEnded ended = records::LiveEnded::Read(n);
    const int32_t reason = ended.reason;
    const std::string camera = ended.cameraId;
    const bool known = reason >= 0 && reason < 8;
    const std::string text = known ? wiring_.translate(kReasonTexts[reason]) : std::string();
    switch (reason) {
        case LIVE_END_SERVER_GONE:
        case LIVE_END_STOPPED:
        case LIVE_END_DEVICE_DISCONNECTED:
            ReopenCamera(camera);
            break;
        case LIVE_END_NO_RIGHT:
            if (releasePtzCamera_) {
                releasePtzCamera_(camera);
            }
            CloseCameraWithText(camera, text);
            break;
        case LIVE_END_NO_SECOND_RIGHT:
        case LIVE_END_UNKNOWN_CAMERA:
        case LIVE_END_PLAYER_FAILED:
        case LIVE_END_PROXY_DROPPED:
            CloseCameraWithText(camera, text);
            break;
        default:
            break;
    }
}

// The record may have changed since the timer was set. A reopen of 0 or an empty camera id means
// there is nothing left to ask for. The flag is not cleared here, so a failed attempt is tried
// again.
void CMonitorEvents::OnReopenTimer(int window)
{
    WND_VIDEO_INFO* r = wiring_.Record(window);
    if (r == nullptr || r->reopen == 0 || r->cameraId.empty()) {
        return;
    }
    opener_.RequestOpenVideo(r->cameraId, r->streamType, r->isDeviceId, window);
    wiring_.SetState(window, FALSE);
}

// The request tells which window and camera an answer is about; the answer gives the result. The
// completion of recordings at the end does not look at the result.
int CMonitorEvents::OnAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    QEL_ASSERT_UI_THREAD();
    switch (request.id) {
        case LOT_Ptz_IvsRule:
            if (answer.result == LR_OK) {
                const records::PtzIvsRule rule = records::PtzIvsRule::Read(request);
                // The answer's live value chooses the command; the window and camera are taken
                // from the request.
                LOGIC_COMMAND c = NewCommand(
                    records::PtzIvsRule::Read(answer).live != 0 ? LOT_Live_EnableIvsDraw : LOT_Play_EnableIvsDraw,
                    LK_REQUEST);
                records::LiveIvsDraw{.window = rule.window, .cameraId = rule.cameraId}.Write(c);
                wiring_.Send(c);
            }
            break;
        case LOT_Live_CloseWindow:
        case LOT_Live_PauseWindow:
            if (answer.result == LR_OK) {
                const records::LiveWindow closed = records::LiveWindow::Read(request);
                int window = closed.windowIndex;
                int sub = -1;
                // A close request does not always carry a window number in windowIndex: CloseGroup
                // puts its number of sub-items there. The window is therefore looked up by render
                // handle, and a sub-window found this way is not repainted.
                if (request.id == LOT_Live_CloseWindow && closed.remove == 0) {
                    if (wiring_.sink == nullptr ||
                        wiring_.sink->FindWindowByHandle(closed.window, &window, &sub) != 0) {
                        break;
                    }
                }
                if (sub < 0) {
                    wiring_.Repaint(window);
                }
            }
            break;
        case LOT_Live_ExchangeWindows:
            for (int w : {records::LiveExchange::Read(request).indexA, records::LiveExchange::Read(request).indexB}) {
                if (wiring_.control != nullptr && w >= 0 && w < kWindows) {
                    wiring_.control->SetWindowText(w, "");
                    wiring_.control->RepaintWindow(w);
                }
            }
            break;
        case LOT_Live_StartRecord:
            // The recorder gets failed answers as well, unlike the window and rule cases above,
            // which act only on LR_OK.
            recorder_.OnRecordStarted(request, answer);
            break;
        default:
            break;
    }
    // A stopped recording, a closed window or camera ends the recordings of that camera; a
    // window's stop only while the camera's stream is really gone.
    if (request.id == LOT_Live_StopRecord || request.id == LOT_Live_CloseCamera ||
        (request.id == LOT_Live_CloseWindow &&
         (wiring_.store == nullptr ||
          wiring_.store->GetChannelLiveState(records::LiveWindow::Read(request).cameraId.c_str()) == 1))) {
        // The three requests carry the camera in the same place.
        recorder_.CompleteRecords(records::LiveWindow::Read(request).cameraId.c_str());
    }
    return 0;
}

// Ends an alarm's time in a window in one of three ways: back to the restore camera, text cleared
// when there was no camera, or stream stopped and window emptied. A window that is no longer an
// alarm window is left alone.
void CMonitorEvents::OnAlarmVideoTimer(int window)
{
    WND_VIDEO_INFO* r = wiring_.Record(window);
    if (r == nullptr || r->busy != 1 || r->kind != KIND_ALARM) {
        return;
    }
    opener_.StopSoundIfSelected(*r);
    if (!r->restoreCameraId.empty()) {
        // Stop first: ReopenRestoreCamera overwrites the record's camera, and the alarm's stream
        // could no longer be named.
        opener_.StopVideo(r->cameraId, r->streamType, window);
        opener_.ReopenRestoreCamera(*r);
    } else if (r->cameraId.empty()) {
        r->Reset();
        if (wiring_.control != nullptr) {
            wiring_.control->SetWindowText(window, "");
        }
    } else {
        opener_.StopVideo(r->cameraId, r->streamType, window);
        r->Reset();
        wiring_.SetState(window, TRUE);
    }
    wiring_.Repaint(window);
    if (wiring_.sink != nullptr) {
        wiring_.sink->GrowLayoutToFit();
    }
}

void CMonitorEvents::OnCmsDisconnected()
{
    if (runnerConnectionLost_) {
        runnerConnectionLost_();
    }
    const bool projectRuns = projectState_ && projectState_() == 3;
    if (!projectRuns && livePlayed_ && wiring_.sink != nullptr) {
        savedWindows_.Clear();
        savedFirstWindow_ = -1;
        // On failure the list is emptied, which is what makes OnRelogin open nothing.
        if (wiring_.sink->FillTaskFromShownWindows(&savedWindows_, &savedFirstWindow_) == 0) {
            savedWindows_.Clear();
        }
    }
    QEL_LOG(LOG_INFO, "live windows saved before the reconnect: %d", static_cast<int>(savedWindows_.items.size()));
    // The windows the relogin does not open again (none played since the last reconnect, so none
    // was saved) say why they are empty; a running project's are the runner's to open again.
    std::vector<std::pair<int, LOGIC_COMMAND>> unsaid;
    for (int w = 0; w < kWindows; ++w) {
        const WND_VIDEO_INFO* r = wiring_.Record(w);
        // k is the window's place in the saved list. With first window 4 and three items, windows
        // 4 to 6 give 0 to 2, while window 3 gives -1 and counts as not saved.
        const int k = w - savedFirstWindow_;
        const bool saved = savedFirstWindow_ >= 0 && k >= 0 && k < static_cast<int>(savedWindows_.items.size()) &&
                           !savedWindows_.items[static_cast<size_t>(k)].cameraId.empty();
        if (r == nullptr || r->busy != 1 || r->cameraId.empty() || saved || (projectRuns && r->kind == KIND_PROJECT)) {
            continue;
        }
        // The messages are built before CloseAllVideo, which resets the records and with them the
        // camera ids, and shown after it, because closing also clears the window texts.
        LOGIC_COMMAND lost = NewCommand(LOT_Ui_LiveState, LK_NOTIFY);
        records::LiveState{.code = LR_CONNECTION_LOST, .deviceFlag = r->isDeviceId, .cameraId = r->cameraId}.Write(
            lost);
        unsaid.emplace_back(w, lost);
    }
    opener_.CloseAllVideo();
    for (const auto& [window, lost] : unsaid) {
        ShowStreamState(lost, window, true);
    }
}

// Opens the saved cameras again and refills their records, as the disconnect closed the windows.
// The saved list and livePlayed_ are then cleared, so the next loss saves windows only if video
// has played again. The runner's hook comes last and is called even when nothing was saved.
void CMonitorEvents::OnRelogin()
{
    if (!savedWindows_.items.empty() && savedFirstWindow_ >= 0) {
        const int first = savedFirstWindow_;
        if (wiring_.control != nullptr && wiring_.control->GetSelectedWindow() != first) {
            wiring_.control->SelectWindow(first);
        }
        if (wiring_.sink != nullptr) {
            wiring_.sink->SetLayout(savedWindows_.windowCount, 1);
        }
        for (size_t k = 0; k < savedWindows_.items.size(); ++k) {
            const MonitorWindowsTask::Item& item = savedWindows_.items[k];
            const int w = first + static_cast<int>(k);
            WND_VIDEO_INFO* r = wiring_.Record(w);
            if (r == nullptr || item.cameraId.empty()) {
                // An empty item still counts as a place, so the others keep their windows: with
                // first window 4, item 2 goes to window 6 even if item 1 is empty.
                continue;
            }
            const int ipc = wiring_.IsIpcCamera(item.cameraId, 0) ? 1 : 0;
            opener_.RequestOpenVideo(item.cameraId, item.streamType, ipc, w);
            // Reset comes before the new values, which it would otherwise wipe. OnStreamState
            // needs playState 1 and the camera id to accept the stream's state, and reopen 1 sends
            // a failed open to the retry timer.
            r->Reset();
            r->cameraId = item.cameraId;
            r->isDeviceId = ipc;
            r->busy = 1;
            r->playState = 1;
            r->kind = KIND_LIVE;
            r->reopen = 1;
            r->streamType = item.streamType;
            wiring_.SetState(w, FALSE);
        }
    }
    savedWindows_.Clear();
    savedFirstWindow_ = -1;
    livePlayed_ = false;
    if (runnerRelogin_) {
        runnerRelogin_();
    }
}
