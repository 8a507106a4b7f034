/*
 * Opens, stops and closes the streams of the live windows and keeps each window's record in step.
 * OpenCamera checks whether a camera may be shown and hands it to OpenVideo, which stops what the
 * window held, sends the open request and fills the record; CloseVideo takes this back. Results
 * arrive through OnAnswer and OnLogicNotify, which pass them to CMonitorEvents. That object calls
 * back into this one as its IMonitorOpener, while recordings are left to CMonitorRecorder, and the
 * three share one wiring.
 */
#include "client/video/monitorhandler.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "base/log/clogger.h"
#include "base/ov_api/ov_path.h"
#include "base/ov_api/ov_string.h"
#include "client/localdb/localdatabase.h"
#include "client/shell/datastoreeventtext.h"
#include "client/shell/eventtext.h"
#include "client/shell/initlanguage.h"
#include "client/shell/uidepfun.h"
#include "client/video/monitorevents.h"
#include "client/video/monitorhandlerparts.h"
#include "client/video/monitorrecorder.h"
#include "logic/core/records/liverecords.h"
#include "model/datastore/datacenter.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddepartment.h"
#include "model/organization/ruddevice.h"
#include "platform/ui/uithreadcheck.h"
#include "player/ovelaplayer.h"

const char* const kTextOpeningVideo = "Opening the video";
// The texts are passed through translate before Format fills the placeholders in order, so a
// change in their number or order has to be matched at the calls.
const char* const kTextCameraRemoved = "Device [Name: %s,Channel id:%s] is removed";
const char* const kTextNoMonitorRight = "Device [Name: %s,Channel id:%s] is no monitor right";
const char* const kTextDeviceOffline = "Device %s [Name: %s,Channel id:%s] is offline";
const char* const kTextNoDevVisitorRight = "Device [Name: %s,Channel id:%s] is no DevVisitor right";
const char* const kTextDeviceWasOffline = "Device was offline";
const char* const kTextBeginRecord = "Device%s channel%s Begin Record!";
const char* const kTextStopRecord = "Device%s channel%s Stop Record!";
const char* const kTextRecordStartFailed = "Camera[%s][%s] start local record failed";
const char* const kTextDiskFull = "Disk Full";

using namespace monitorparts;

namespace {

// Guards only the creation and release of the single handler, not the use of its members.
std::mutex g_instanceLock;
CMonitorHandler* g_instance = nullptr;

}  // namespace

CMonitorHandler* CMonitorHandler::GetInstance()
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    if (g_instance == nullptr) {
        g_instance = new CMonitorHandler();
    }
    return g_instance;
}

// Pointers obtained from GetInstance are invalid after this, and a later GetInstance makes a new
// handler with none of the old records or hooks. Releasing when none exists does nothing.
void CMonitorHandler::ReleaseInstance()
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    delete g_instance;
    g_instance = nullptr;
}

// closeSound names no window, so this check keeps the closing of one window from silencing
// another. Call it before the record is reset, because it reads the sound flag and window index.
void CMonitorHandler::StopSoundIfSelected(const WND_VIDEO_INFO& record)
{
    if (record.audioOn != 0 && wiring_.control != nullptr &&
        wiring_.control->GetSelectedWindow() == record.windowIndex) {
        COvelaPlayer::closeSound();
    }
}

int64_t CMonitorHandler::TransportValue() const
{
    return wiring_.store != nullptr ? static_cast<int64_t>(wiring_.store->TcpTransportFlag()) : 0;
}

// Returns 1 when the checks let the camera through and 0 when it is refused. An empty name also
// gives 0, but then the window is left as it was. A refusal closes what the window showed and puts
// the reason there.
int CMonitorHandler::OpenCamera(const std::string& cameraId, int isDevice, const std::string& cameraName, int window,
                                int streamType)
{
    if (cameraName.empty()) {
        return 0;
    }
    // Staying empty through the checks is what lets the camera open. Without a store only an empty
    // camera id is refused.
    std::string refusal;
    if (cameraId.empty()) {
        refusal = Format(wiring_.translate(kTextCameraRemoved), {cameraName, cameraId});
    } else if (wiring_.store != nullptr) {
        auto device = std::make_unique<DEVICE_INFO>();
        int32_t number = 0;
        if (wiring_.store->ResolveDeviceOrChannel(cameraId.c_str(), device.get(), &number) != 0) {
            refusal = Format(wiring_.translate(kTextCameraRemoved), {cameraName, cameraId});
        } else {
            switch (wiring_.store->CheckMonitorRight(cameraId.c_str(), isDevice != 0, false)) {
                case RIGHT_CHECK_GRANTED:
                    break;
                case RIGHT_CHECK_DENIED:
                    refusal = Format(wiring_.translate(kTextNoMonitorRight), {cameraName, cameraId});
                    break;
                case RIGHT_CHECK_OFFLINE: {
                    // This text names the device as well as the camera, so the title is looked up
                    // by the device's own id.
                    char title[512] = {0};
                    wiring_.store->GetTitle(device->deviceId, true, title, sizeof(title));
                    refusal = Format(wiring_.translate(kTextDeviceOffline), {std::string(title), cameraName, cameraId});
                    break;
                }
                case RIGHT_CHECK_NO_SECOND:
                    refusal = Format(wiring_.translate(kTextNoDevVisitorRight), {cameraName, cameraId});
                    break;
                default:
                    refusal = Format(wiring_.translate(kTextCameraRemoved), {cameraName, cameraId});
                    break;
            }
        }
    }
    if (refusal.empty()) {
        if (OpenVideo(cameraId, isDevice, window, streamType) == 0 && wiring_.sink != nullptr) {
            wiring_.sink->SelectNextWindow();
        }
        return 1;
    }
    // The reason is written last, since CloseVideo clears the window's text.
    CloseVideo(window);
    wiring_.SetState(window, TRUE);
    wiring_.Repaint(window);
    wiring_.ShowText(window, refusal, 0);
    if (wiring_.sink != nullptr) {
        wiring_.sink->SelectNextWindow();
    }
    return 0;
}

// Returns -1 when the window has no record, otherwise 0, also when the window already shows this
// camera and stream and nothing is sent. cameraId must not refer to a string inside this window's
// record, because the record is reset before the id is copied into it.
int CMonitorHandler::OpenVideo(const std::string& cameraId, int isDevice, int window, int streamType)
{
    WND_VIDEO_INFO* r = Record(window);
    if (r == nullptr) {
        return -1;
    }
    if (r->busy == 1) {
        switch (r->kind) {
            case KIND_LIVE:
                // The same camera with another stream type is a change: going from type 1 to 2
                // stops the first stream and opens the second.
                if (r->cameraId == cameraId && r->streamType == streamType) {
                    return 0;
                }
                StopVideo(r->cameraId, r->streamType, window);
                break;
            case KIND_ALARM:
                StopVideo(r->cameraId, r->streamType, window);
                wiring_.KillMainTimer(window);
                // With an alarm on B over restore camera A, opening C stops both B and A, while
                // opening A stops only B, as A is wanted next.
                if (!r->restoreCameraId.empty() && r->restoreCameraId != cameraId) {
                    StopVideo(r->restoreCameraId, r->restoreStreamType, window);
                }
                r->ClearRestoreCamera();
                break;
            case KIND_PROJECT:
                if (r->cameraId == cameraId && r->streamType == streamType) {
                    // The project's stream simply goes on as a live one. With the kind changed,
                    // CloseProjectVideo no longer closes this window.
                    r->kind = KIND_LIVE;
                    return 0;
                }
                StopProjectVideo(r->cameraId, r->streamType, window, 1);
                break;
            case KIND_GROUP:
                CloseGroup(window);
                break;
            default:
                break;
        }
    }
    // Must come before the reset below, which would lose the sound flag it reads.
    StopSoundIfSelected(*r);
    RequestOpenVideo(cameraId, streamType, isDevice, window);
    r->Reset();
    r->cameraId = cameraId;
    r->isDeviceId = isDevice;
    r->streamType = streamType;
    r->busy = 1;
    // OnStreamState ignores notifications for a whole window whose playState is not 1 or whose
    // camera differs, so both must be set for the open's result to count.
    r->playState = 1;
    r->kind = KIND_LIVE;
    // The window stays in this state, with the opening text, until OnLivePlaying sets it to FALSE
    // and clears the text.
    wiring_.SetState(window, TRUE);
    wiring_.ShowText(window, wiring_.translate(kTextOpeningVideo), wiring_.textColour);
    if (videoChanged_) {
        videoChanged_(window);
    }
    return 0;
}

// Only sends the request; the record is the caller's to fill. 0 means the request went out, not
// that the stream plays. The render handle sent here is what OnStreamState later uses to find the
// window.
int CMonitorHandler::RequestOpenVideo(const std::string& cameraId, int streamType, int isDevice, int window)
{
    if (cameraId.empty()) {
        return -1;
    }
    LOGIC_COMMAND c = NewCommand(LOT_Live_Open, LK_NOTIFY);
    records::LiveOpen{.isDevice = isDevice,
                      .streamType = streamType,
                      .window = wiring_.control != nullptr ? wiring_.control->GetRenderHandle(window) : 0,
                      .transport = TransportValue(),
                      .cameraId = cameraId}
        .Write(c);
    wiring_.Send(c);
    return 0;
}

// Sends the request and leaves the record as it is, so the caller must reset or refill it.
// OnAnswer repaints the window once the stop succeeded.
int CMonitorHandler::StopVideo(const std::string& cameraId, int streamType, int window)
{
    return wiring_.SendStop(LOT_Live_CloseWindow, cameraId, streamType, window, 0);
}

// Sends a pause request instead of a close, so its answer does not complete the camera's
// recordings in OnAnswer as a close can. The callers here pass 1 as the flag.
int CMonitorHandler::StopProjectVideo(const std::string& cameraId, int streamType, int window, int flag)
{
    return wiring_.SendStop(LOT_Live_PauseWindow, cameraId, streamType, window, flag);
}

// With busy 0 only the text is cleared and the window repainted; with busy 1 the stream is stopped
// and the record reset; with another value nothing happens.
void CMonitorHandler::CloseVideo(int window)
{
    WND_VIDEO_INFO* r = Record(window);
    if (r == nullptr) {
        return;
    }
    if (r->busy == 0) {
        if (wiring_.control != nullptr) {
            wiring_.control->SetWindowText(window, "");
        }
        wiring_.Repaint(window);
        return;
    }
    if (r->busy != 1) {
        return;
    }
    if (wiring_.control != nullptr) {
        wiring_.control->SetSimulateMode(window, 0);
        wiring_.control->SetSitMode(window, 0);
    }
    StopSoundIfSelected(*r);
    // A window waiting to be reopened may have a timer pending, which must not fire for what the
    // window shows next.
    if (r->reopen != 0 && wiring_.sink != nullptr) {
        wiring_.sink->KillWindowTimer(static_cast<UINT_PTR>(window));
    }
    if (ptzVideoClosed_) {
        // The hook is given the camera id, so it runs while the record still holds it.
        ptzVideoClosed_(window, r->cameraId);
    }
    switch (r->kind) {
        case KIND_ALARM:
            StopVideo(r->cameraId, r->streamType, window);
            // The restore camera's stream is stopped too, but only when it differs from the
            // alarm's camera; otherwise the same stop would go out twice.
            if (!r->restoreCameraId.empty() && r->restoreCameraId != r->cameraId) {
                StopVideo(r->restoreCameraId, r->restoreStreamType, window);
            }
            r->Reset();
            wiring_.KillMainTimer(window);
            break;
        case KIND_GROUP:
            CloseGroup(window);
            r->Reset();
            break;
        default:
            // Live windows come here, and project windows too: closed this way, a project window
            // gets a close request, not the pause that CloseAllWindows sends.
            StopVideo(r->cameraId, r->streamType, window);
            r->Reset();
            break;
    }
    if (wiring_.main != nullptr) {
        wiring_.main->ClearWindowTitle(window);
    } else if (wiring_.control != nullptr) {
        wiring_.control->SetWindowText(window, "");
    }
    wiring_.SetState(window, TRUE);
    wiring_.Repaint(window);
    if (videoChanged_) {
        videoChanged_(window);
    }
}

// Empty windows are included and lose their text. OnCmsDisconnected therefore writes its
// connection-lost texts only after this call.
void CMonitorHandler::CloseAllVideo()
{
    for (int w = 0; w < kWindows; ++w) {
        CloseVideo(w);
    }
}

// Differs from CloseAllVideo in the project windows, which are paused and reset here without going
// through CloseVideo.
void CMonitorHandler::CloseAllWindows()
{
    for (int w = 0; w < kWindows; ++w) {
        WND_VIDEO_INFO* r = Record(w);
        if (r != nullptr && r->busy == 1 && r->kind == KIND_PROJECT) {
            StopProjectVideo(r->cameraId, r->streamType, w, 1);
            r->Reset();
            wiring_.SetState(w, TRUE);
        } else {
            CloseVideo(w);
        }
    }
}

// Closes only windows that belong to a project. Empty windows just lose their text; live, alarm
// and group windows keep playing.
void CMonitorHandler::CloseProjectVideo()
{
    for (int w = 0; w < kWindows; ++w) {
        WND_VIDEO_INFO* r = Record(w);
        if (r == nullptr) {
            continue;
        }
        if (r->busy == 1 && r->kind == KIND_PROJECT) {
            CloseVideo(w);
        } else if (r->busy == 0 && wiring_.control != nullptr) {
            wiring_.control->SetWindowText(w, "");
        }
    }
}

// Sends one request for the camera instead of a stop for each window. Windows whose alarm covers a
// different camera go back to that camera; the rest are emptied and marked in the mask.
void CMonitorHandler::CloseCameraEverywhere(const std::string& cameraId, int value)
{
    uint64_t mask = 0;
    std::vector<int> restore;
    for (int w = 0; w < kWindows; ++w) {
        WND_VIDEO_INFO* r = Record(w);
        if (r == nullptr || r->busy == 0 || r->cameraId != cameraId) {
            continue;
        }
        wiring_.SetState(w, TRUE);
        if (wiring_.control != nullptr) {
            wiring_.control->SetWindowText(w, "");
        }
        wiring_.Repaint(w);
        StopSoundIfSelected(*r);
        // A restore camera equal to the one being closed does not count, as going back to it would
        // open the closed camera again.
        if (r->kind == KIND_ALARM && !r->restoreCameraId.empty() && r->restoreCameraId != cameraId) {
            restore.push_back(w);
        } else {
            r->Reset();
            // One bit for each emptied window: windows 0 and 3 give 1 + 8 = 9. The 64-bit 1 keeps
            // the shift valid beyond bit 31. Windows that go back to a restore camera are left
            // out.
            mask |= uint64_t{1} << w;
        }
    }
    LOGIC_COMMAND c = NewCommand(LOT_Live_CloseCamera, LK_REQUEST);
    records::LiveCloseCamera{.value = value, .mask = static_cast<int64_t>(mask), .cameraId = cameraId}.Write(c);
    wiring_.Send(c);
    // The reopening waits until the close request has been sent. The indexes were collected only
    // from existing records, so Record is not tested again.
    for (int w : restore) {
        ReopenRestoreCamera(*Record(w));
    }
    if (ptzReleaseCamera_) {
        ptzReleaseCamera_(cameraId);
    }
}

// Each window takes the state of the other's record: if a is empty and b is busy, b's window gets
// TRUE and a's gets FALSE. The records are only read, so this has to run while they still describe
// the windows as they were before the exchange.
void CMonitorHandler::ExchangeWindows(WND_VIDEO_INFO& a, WND_VIDEO_INFO& b)
{
    wiring_.SetState(b.windowIndex, a.busy == 0 ? TRUE : FALSE);
    wiring_.SetState(a.windowIndex, b.busy == 0 ? TRUE : FALSE);
    LOGIC_COMMAND c = NewCommand(LOT_Live_ExchangeWindows, LK_REQUEST);
    records::LiveExchange{.indexA = a.windowIndex,
                          .indexB = b.windowIndex,
                          .windowA = wiring_.control != nullptr ? wiring_.control->GetRenderHandle(a.windowIndex) : 0,
                          .windowB = wiring_.control != nullptr ? wiring_.control->GetRenderHandle(b.windowIndex) : 0,
                          .streamTypeA = a.streamType,
                          .streamTypeB = b.streamType,
                          .cameraA = a.cameraId,
                          .cameraB = b.cameraId}
        .Write(c);
    wiring_.Send(c);
}

// The request names the camera and stream type, not the window; the caller checks that the window
// is the selected one.
void CMonitorHandler::OpenSound(const WND_VIDEO_INFO& record)
{
    LOGIC_COMMAND c = NewCommand(LOT_Live_OpenSound, LK_NOTIFY);
    records::LivePlayer{.streamType = record.streamType, .cameraId = record.cameraId}.Write(c);
    wiring_.Send(c);
}

// Puts one camera into a part of a split window. The first member stops what the window held and
// splits it; later members of the same group add to it. Returns 0 once the request is sent, and -1
// without a record, for a part already opened or when the part has no render handle.
int CMonitorHandler::OpenGroupMember(const std::string& cameraId, const std::string& groupId, int window, int sub,
                                     int count)
{
    WND_VIDEO_INFO* r = Record(window);
    if (r == nullptr) {
        return -1;
    }
    if (r->busy == 1) {
        switch (r->kind) {
            case KIND_LIVE:
                StopVideo(r->cameraId, r->streamType, window);
                break;
            case KIND_ALARM:
                StopVideo(r->cameraId, r->streamType, window);
                wiring_.KillMainTimer(window);
                if (!r->restoreCameraId.empty() && r->restoreCameraId != groupId) {
                    StopVideo(r->restoreCameraId, r->restoreStreamType, window);
                }
                r->ClearRestoreCamera();
                break;
            case KIND_PROJECT:
                StopProjectVideo(r->cameraId, r->streamType, window, 1);
                break;
            case KIND_GROUP:
                // Another group or another number of parts ends the split and starts afresh.
                // Within the same group the parts must come in rising order: with two opened, sub
                // 0 and 1 are refused and sub 2 goes on.
                if (r->groupId != groupId || r->groupValue != count) {
                    CloseGroup(window);
                    r->Reset();
                } else if (sub < r->groupOpenCount) {
                    return -1;
                }
                break;
            default:
                break;
        }
    }
    StopSoundIfSelected(*r);
    // The split has to come before the sub-window's handle is asked for. The reset clears what the
    // earlier video left in the record.
    if (r->groupOpenCount < 1 && wiring_.control != nullptr) {
        wiring_.control->SplitWindow(window, count);
        r->Reset();
    }
    const int32_t handle = wiring_.control != nullptr ? wiring_.control->GetSubRenderHandle(window, sub) : 0;
    if (handle == 0) {
        return -1;
    }
    LOGIC_COMMAND c = NewCommand(LOT_Live_Open, LK_NOTIFY);
    // The stream type must stay the same as in CloseGroup, which closes these streams with type 2.
    records::LiveOpen{
        .isDevice = 0, .streamType = 2, .window = handle, .transport = TransportValue(), .cameraId = cameraId}
        .Write(c);
    wiring_.Send(c);
    r->groupValue = count;
    r->busy = 1;
    r->kind = KIND_GROUP;
    r->groupId = groupId;
    // Counted only after the request is sent, so a part refused for lack of a handle can be tried
    // again.
    r->groupOpenCount += 1;
    r->SetSubItem(sub, handle, cameraId);
    wiring_.SetState(window, FALSE);
    return 0;
}

// Closes each part by the handle and camera stored when it was opened, then ends the split. The
// record keeps its group values, so the caller must reset it afterwards, as OpenVideo and
// CloseVideo do.
int CMonitorHandler::CloseGroup(int window)
{
    WND_VIDEO_INFO* r = Record(window);
    if (r == nullptr) {
        return -1;
    }
    for (const auto& [index, item] : r->subItems) {
        LOGIC_COMMAND c = NewCommand(LOT_Live_CloseWindow, LK_REQUEST);
        // windowIndex carries the number of sub-items here, so it must not be read as a window
        // number.
        records::LiveWindow{
            .streamType = 2, .window = item.first, .cameraId = item.second, .windowIndex = r->GetSubItemCount()}
            .Write(c);
        wiring_.Send(c);
    }
    if (wiring_.control != nullptr) {
        wiring_.control->EndSplit(window);
    }
    return 0;
}

// The request and RestoreCamera both read the restore fields, so clearing them comes last. Callers
// check first that there is a restore camera: with an empty id no request would be sent, yet the
// record would still turn live.
void CMonitorHandler::ReopenRestoreCamera(WND_VIDEO_INFO& r)
{
    RequestOpenVideo(r.restoreCameraId, r.restoreStreamType, r.restoreIsDeviceId, r.windowIndex);
    r.RestoreCamera();
    r.ClearRestoreCamera();
    r.kind = KIND_LIVE;
    wiring_.SetState(r.windowIndex, FALSE);
}

// ---- answers and notifications ----

void CMonitorHandler::TogglePlayMode(int window)
{
    WND_VIDEO_INFO* r = Record(window);
    if (r == nullptr || r->busy == 0 || wiring_.store == nullptr) {
        return;
    }
    // Mode 2 turns into 1, and whatever else the store returns turns into 2.
    const int32_t mode = wiring_.store->GetPlayMode(r->cameraId.c_str()) == 2 ? 1 : 2;
    LOGIC_COMMAND c = NewCommand(LOT_Live_SetModel, LK_NOTIFY);
    records::LivePlayer{.value = mode, .streamType = r->streamType, .cameraId = r->cameraId}.Write(c);
    wiring_.Send(c);
    // Stored at once, without waiting for a result, so the next toggle starts from it. The mode
    // belongs to the camera, so two windows showing the same camera share it.
    wiring_.store->SetPlayMode(r->cameraId.c_str(), mode);
}

// The events object is given a reference to the recorder, so the recorder has to be built first;
// members are initialised in the order the class declares them, not in the order written here. The
// events object keeps a reference to the wiring, so it sees the records set in the body and later
// changes.
CMonitorHandler::CMonitorHandler()
    : recorder_(std::make_unique<CMonitorRecorder>(wiring_)),
      events_(std::make_unique<CMonitorEvents>(wiring_, static_cast<IMonitorOpener&>(*this), *recorder_))
{
    wiring_.records = &ownRecords_;
}

// Defined here, where the recorder and events classes are complete types, as unique_ptr needs to
// delete them.
CMonitorHandler::~CMonitorHandler() = default;

// The function is called at each lost CMS connection, so it must stay callable for as long as it
// is set.
void CMonitorHandler::SetMonitorProjectState(std::function<int()> state)
{
    events_->SetProjectState(std::move(state));
}

void CMonitorHandler::SetPtzCleanup(std::function<void(int window, const std::string& cameraId)> videoClosed,
                                    std::function<void(const std::string& cameraId)> releaseCamera)
{
    ptzVideoClosed_ = std::move(videoClosed);
    // Copied here and moved only on the next line; in the other order this copy would be empty.
    // CloseCameraEverywhere uses this one, and the events object uses its own when the right to a
    // camera is lost.
    ptzReleaseCamera_ = releaseCamera;
    events_->SetReleasePtzCamera(std::move(releaseCamera));
}

void CMonitorHandler::SetRunnerHooks(std::function<void()> connectionLost, std::function<void()> relogin)
{
    events_->SetRunnerHooks(std::move(connectionLost), std::move(relogin));
}

const std::map<std::string, LOCAL_FILE_INFO>& CMonitorHandler::RunningRecords() const
{
    return recorder_->RunningRecords();
}

int CMonitorHandler::RecordingCount() const
{
    return recorder_->RecordingCount();
}

// Refers to the list the events object works on, which OnRelogin empties; copy it if it is needed
// after that.
const MonitorWindowsTask& CMonitorHandler::SavedWindows() const
{
    return events_->SavedWindows();
}

// True from the first stream that plays in a whole window until the next successful relogin.
bool CMonitorHandler::LivePlayedSinceReconnect() const
{
    return events_->LivePlayedSinceReconnect();
}

// ---- the roles' entry points ----------------------------------------------------------------

void CMonitorHandler::OnRelogin()
{
    events_->OnRelogin();
}

void CMonitorHandler::OnCmsDisconnected()
{
    events_->OnCmsDisconnected();
}

void CMonitorHandler::OnAlarmVideoTimer(int window)
{
    events_->OnAlarmVideoTimer(window);
}

// The request must hold what was sent, since the events object reads the window handle and camera
// from it.
int CMonitorHandler::OnAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    return events_->OnAnswer(request, answer);
}

// Takes the window index, which is also the id the reopen timer was set with. The alarm's timer is
// a separate one with its own handler.
void CMonitorHandler::OnReopenTimer(int window)
{
    events_->OnReopenTimer(window);
}

bool CMonitorHandler::CloseCameraWithText(const std::string& cameraId, const std::string& text)
{
    return events_->CloseCameraWithText(cameraId, text);
}

void CMonitorHandler::ReopenCamera(const std::string& cameraId)
{
    events_->ReopenCamera(cameraId);
}

int CMonitorHandler::OnLogicNotify(const LOGIC_COMMAND& n)
{
    return events_->OnLogicNotify(n);
}

int CMonitorHandler::SaveLocalFileRecord(const LOCAL_FILE_INFO& info)
{
    return recorder_->SaveLocalFileRecord(info);
}

void CMonitorHandler::CheckRecordDisk()
{
    recorder_->CheckRecordDisk();
}

int CMonitorHandler::ToggleLocalRecord(int window)
{
    return recorder_->ToggleLocalRecord(window);
}
