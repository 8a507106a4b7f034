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
#include "client/shell/clientconfig.h"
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

void CMonitorHandler::ReleaseInstance()
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    delete g_instance;
    g_instance = nullptr;
}

int CMonitorHandler::Send(LOGIC_COMMAND& command)
{
    if (main_ != nullptr) {
        return main_->SendCommand(command);
    }
    CUIDepFun* ui = context_ != nullptr ? context_->Ui() : nullptr;
    return ui != nullptr ? ui->SendCommand(command) : -1;
}

CLocalDataBase* CMonitorHandler::LocalDataBase() const
{
    if (localDataBase_ != nullptr)
        return localDataBase_;
    return context_ != nullptr ? &context_->Config().GetLocalDataBase() : nullptr;
}

void CMonitorHandler::SetState(int window, BOOL showBackground)
{
    if (control_ != nullptr) {
        control_->SetWindowState(window, showBackground);
    }
}

void CMonitorHandler::Repaint(int window)
{
    if (control_ != nullptr) {
        control_->RepaintWindow(window);
    }
}

void CMonitorHandler::ShowText(int window, const std::string& text, COLORREF colour)
{
    if (control_ != nullptr) {
        control_->SetWindowTextColor(window, text, colour);
    }
}

void CMonitorHandler::StopSoundIfSelected(const WND_VIDEO_INFO& record)
{
    if (record.audioOn != 0 && control_ != nullptr && control_->GetSelectedWindow() == record.windowIndex) {
        COvelaPlayer::closeSound();
    }
}

void CMonitorHandler::KillMainTimer(int window)
{
    if (main_ != nullptr) {
        main_->KillTimer(static_cast<UINT_PTR>(window));
    }
}

bool CMonitorHandler::IsIpcCamera(const std::string& cameraId, int isDevice) const
{
    if (store_ == nullptr) {
        return isDevice != 0;
    }
    auto device = std::make_unique<DEVICE_INFO>();
    int32_t number = 0;
    if (store_->ResolveDeviceOrChannel(cameraId.c_str(), device.get(), &number) != 0) {
        return isDevice != 0;
    }
    return device->deviceType == DEVICE_TYPE_IPC && cameraId == device->deviceId;
}

int64_t CMonitorHandler::TransportValue() const
{
    return store_ != nullptr ? static_cast<int64_t>(store_->TcpTransportFlag()) : 0;
}

int CMonitorHandler::OpenCamera(const std::string& cameraId, int isDevice, const std::string& cameraName, int window,
                                int streamType)
{
    if (cameraName.empty()) {
        return 0;
    }
    std::string refusal;
    if (cameraId.empty()) {
        refusal = Format(translate_(kTextCameraRemoved), {cameraName, cameraId});
    } else if (store_ != nullptr) {
        auto device = std::make_unique<DEVICE_INFO>();
        int32_t number = 0;
        if (store_->ResolveDeviceOrChannel(cameraId.c_str(), device.get(), &number) != 0) {
            refusal = Format(translate_(kTextCameraRemoved), {cameraName, cameraId});
        } else {
            switch (store_->CheckMonitorRight(cameraId.c_str(), isDevice != 0, false)) {
                case RIGHT_CHECK_GRANTED:
                    break;
                case RIGHT_CHECK_DENIED:
                    refusal = Format(translate_(kTextNoMonitorRight), {cameraName, cameraId});
                    break;
                case RIGHT_CHECK_OFFLINE: {
                    char title[512] = {0};
                    store_->GetTitle(device->deviceId, true, title, sizeof(title));
                    refusal = Format(translate_(kTextDeviceOffline), {std::string(title), cameraName, cameraId});
                    break;
                }
                case RIGHT_CHECK_NO_SECOND:
                    refusal = Format(translate_(kTextNoDevVisitorRight), {cameraName, cameraId});
                    break;
                default:
                    refusal = Format(translate_(kTextCameraRemoved), {cameraName, cameraId});
                    break;
            }
        }
    }
    if (refusal.empty()) {
        if (OpenVideo(cameraId, isDevice, window, streamType) == 0 && sink_ != nullptr) {
            sink_->SelectNextWindow();
        }
        return 1;
    }
    CloseVideo(window);
    SetState(window, TRUE);
    Repaint(window);
    ShowText(window, refusal, 0);
    if (sink_ != nullptr) {
        sink_->SelectNextWindow();
    }
    return 0;
}

int CMonitorHandler::OpenVideo(const std::string& cameraId, int isDevice, int window, int streamType)
{
    WND_VIDEO_INFO* r = Record(window);
    if (r == nullptr) {
        return -1;
    }
    if (r->busy == 1) {
        switch (r->kind) {
            case KIND_LIVE:
                if (r->cameraId == cameraId && r->streamType == streamType) {
                    return 0;
                }
                StopVideo(r->cameraId, r->streamType, window);
                break;
            case KIND_ALARM:
                StopVideo(r->cameraId, r->streamType, window);
                KillMainTimer(window);
                if (!r->restoreCameraId.empty() && r->restoreCameraId != cameraId) {
                    StopVideo(r->restoreCameraId, r->restoreStreamType, window);
                }
                r->ClearRestoreCamera();
                break;
            case KIND_PROJECT:
                if (r->cameraId == cameraId && r->streamType == streamType) {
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
    StopSoundIfSelected(*r);
    RequestOpenVideo(cameraId, streamType, isDevice, window);
    r->Reset();
    r->cameraId = cameraId;
    r->isDeviceId = isDevice;
    r->streamType = streamType;
    r->busy = 1;
    r->playState = 1;
    r->kind = KIND_LIVE;
    SetState(window, TRUE);
    ShowText(window, translate_(kTextOpeningVideo), textColour_);
    if (videoChanged_) {
        videoChanged_(window);
    }
    return 0;
}

int CMonitorHandler::RequestOpenVideo(const std::string& cameraId, int streamType, int isDevice, int window)
{
    if (cameraId.empty()) {
        return -1;
    }
    LOGIC_COMMAND c = NewCommand(LOT_Live_Open, LK_NOTIFY);
    records::LiveOpen{.isDevice = isDevice,
                      .streamType = streamType,
                      .window = control_ != nullptr ? control_->GetRenderHandle(window) : 0,
                      .transport = TransportValue(),
                      .cameraId = cameraId}
        .Write(c);
    Send(c);
    return 0;
}

int CMonitorHandler::SendStop(int32_t code, const std::string& cameraId, int streamType, int window, int32_t slot1)
{
    if (cameraId.empty()) {
        return -1;
    }
    LOGIC_COMMAND c = NewCommand(code, LK_REQUEST);
    records::LiveWindow{.remove = slot1,
                        .streamType = streamType,
                        .window = control_ != nullptr ? control_->GetRenderHandle(window) : 0,
                        .cameraId = cameraId,
                        .windowIndex = window}
        .Write(c);
    Send(c);
    return 0;
}

int CMonitorHandler::StopVideo(const std::string& cameraId, int streamType, int window)
{
    return SendStop(LOT_Live_CloseWindow, cameraId, streamType, window, 0);
}

int CMonitorHandler::StopProjectVideo(const std::string& cameraId, int streamType, int window, int flag)
{
    return SendStop(LOT_Live_PauseWindow, cameraId, streamType, window, flag);
}

void CMonitorHandler::CloseVideo(int window)
{
    WND_VIDEO_INFO* r = Record(window);
    if (r == nullptr) {
        return;
    }
    if (r->busy == 0) {
        if (control_ != nullptr) {
            control_->SetWindowText(window, "");
        }
        Repaint(window);
        return;
    }
    if (r->busy != 1) {
        return;
    }
    if (control_ != nullptr) {
        control_->SetSimulateMode(window, 0);
        control_->SetSitMode(window, 0);
    }
    StopSoundIfSelected(*r);
    if (r->reopen != 0 && sink_ != nullptr) {
        sink_->KillWindowTimer(static_cast<UINT_PTR>(window));
    }
    if (ptzVideoClosed_) {
        ptzVideoClosed_(window, r->cameraId);
    }
    switch (r->kind) {
        case KIND_ALARM:
            StopVideo(r->cameraId, r->streamType, window);
            if (!r->restoreCameraId.empty() && r->restoreCameraId != r->cameraId) {
                StopVideo(r->restoreCameraId, r->restoreStreamType, window);
            }
            r->Reset();
            KillMainTimer(window);
            break;
        case KIND_GROUP:
            CloseGroup(window);
            r->Reset();
            break;
        default:
            StopVideo(r->cameraId, r->streamType, window);
            r->Reset();
            break;
    }
    if (main_ != nullptr) {
        main_->ClearWindowTitle(window);
    } else if (control_ != nullptr) {
        control_->SetWindowText(window, "");
    }
    SetState(window, TRUE);
    Repaint(window);
    if (videoChanged_) {
        videoChanged_(window);
    }
}

void CMonitorHandler::CloseAllVideo()
{
    for (int w = 0; w < kWindows; ++w) {
        CloseVideo(w);
    }
}

void CMonitorHandler::CloseAllWindows()
{
    for (int w = 0; w < kWindows; ++w) {
        WND_VIDEO_INFO* r = Record(w);
        if (r != nullptr && r->busy == 1 && r->kind == KIND_PROJECT) {
            StopProjectVideo(r->cameraId, r->streamType, w, 1);
            r->Reset();
            SetState(w, TRUE);
        } else {
            CloseVideo(w);
        }
    }
}

void CMonitorHandler::CloseProjectVideo()
{
    for (int w = 0; w < kWindows; ++w) {
        WND_VIDEO_INFO* r = Record(w);
        if (r == nullptr) {
            continue;
        }
        if (r->busy == 1 && r->kind == KIND_PROJECT) {
            CloseVideo(w);
        } else if (r->busy == 0 && control_ != nullptr) {
            control_->SetWindowText(w, "");
        }
    }
}

void CMonitorHandler::CloseCameraEverywhere(const std::string& cameraId, int value)
{
    uint64_t mask = 0;
    std::vector<int> restore;
    for (int w = 0; w < kWindows; ++w) {
        WND_VIDEO_INFO* r = Record(w);
        if (r == nullptr || r->busy == 0 || r->cameraId != cameraId) {
            continue;
        }
        SetState(w, TRUE);
        if (control_ != nullptr) {
            control_->SetWindowText(w, "");
        }
        Repaint(w);
        StopSoundIfSelected(*r);
        if (r->kind == KIND_ALARM && !r->restoreCameraId.empty() && r->restoreCameraId != cameraId) {
            restore.push_back(w);
        } else {
            r->Reset();
            mask |= uint64_t{1} << w;
        }
    }
    LOGIC_COMMAND c = NewCommand(LOT_Live_CloseCamera, LK_REQUEST);
    records::LiveCloseCamera{.value = value, .mask = static_cast<int64_t>(mask), .cameraId = cameraId}.Write(c);
    Send(c);
    for (int w : restore) {
        ReopenRestoreCamera(*Record(w));
    }
    if (ptzReleaseCamera_) {
        ptzReleaseCamera_(cameraId);
    }
}

void CMonitorHandler::ExchangeWindows(WND_VIDEO_INFO& a, WND_VIDEO_INFO& b)
{
    SetState(b.windowIndex, a.busy == 0 ? TRUE : FALSE);
    SetState(a.windowIndex, b.busy == 0 ? TRUE : FALSE);
    LOGIC_COMMAND c = NewCommand(LOT_Live_ExchangeWindows, LK_REQUEST);
    records::LiveExchange{.indexA = a.windowIndex,
                          .indexB = b.windowIndex,
                          .windowA = control_ != nullptr ? control_->GetRenderHandle(a.windowIndex) : 0,
                          .windowB = control_ != nullptr ? control_->GetRenderHandle(b.windowIndex) : 0,
                          .streamTypeA = a.streamType,
                          .streamTypeB = b.streamType,
                          .cameraA = a.cameraId,
                          .cameraB = b.cameraId}
        .Write(c);
    Send(c);
}

void CMonitorHandler::OpenSound(const WND_VIDEO_INFO& record)
{
    LOGIC_COMMAND c = NewCommand(LOT_Live_OpenSound, LK_NOTIFY);
    records::LivePlayer{.streamType = record.streamType, .cameraId = record.cameraId}.Write(c);
    Send(c);
}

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
                KillMainTimer(window);
                if (!r->restoreCameraId.empty() && r->restoreCameraId != groupId) {
                    StopVideo(r->restoreCameraId, r->restoreStreamType, window);
                }
                r->ClearRestoreCamera();
                break;
            case KIND_PROJECT:
                StopProjectVideo(r->cameraId, r->streamType, window, 1);
                break;
            case KIND_GROUP:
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
    if (r->groupOpenCount < 1 && control_ != nullptr) {
        control_->SplitWindow(window, count);
        r->Reset();
    }
    const int32_t handle = control_ != nullptr ? control_->GetSubRenderHandle(window, sub) : 0;
    if (handle == 0) {
        return -1;
    }
    LOGIC_COMMAND c = NewCommand(LOT_Live_Open, LK_NOTIFY);
    records::LiveOpen{
        .isDevice = 0, .streamType = 2, .window = handle, .transport = TransportValue(), .cameraId = cameraId}
        .Write(c);
    Send(c);
    r->groupValue = count;
    r->busy = 1;
    r->kind = KIND_GROUP;
    r->groupId = groupId;
    r->groupOpenCount += 1;
    r->SetSubItem(sub, handle, cameraId);
    SetState(window, FALSE);
    return 0;
}

int CMonitorHandler::CloseGroup(int window)
{
    WND_VIDEO_INFO* r = Record(window);
    if (r == nullptr) {
        return -1;
    }
    for (const auto& [index, item] : r->subItems) {
        LOGIC_COMMAND c = NewCommand(LOT_Live_CloseWindow, LK_REQUEST);
        records::LiveWindow{
            .streamType = 2, .window = item.first, .cameraId = item.second, .windowIndex = r->GetSubItemCount()}
            .Write(c);
        Send(c);
    }
    if (control_ != nullptr) {
        control_->EndSplit(window);
    }
    return 0;
}

void CMonitorHandler::ReopenRestoreCamera(WND_VIDEO_INFO& r)
{
    RequestOpenVideo(r.restoreCameraId, r.restoreStreamType, r.restoreIsDeviceId, r.windowIndex);
    r.RestoreCamera();
    r.ClearRestoreCamera();
    r.kind = KIND_LIVE;
    SetState(r.windowIndex, FALSE);
}

// ---- answers and notifications ----

void CMonitorHandler::TogglePlayMode(int window)
{
    WND_VIDEO_INFO* r = Record(window);
    if (r == nullptr || r->busy == 0 || store_ == nullptr) {
        return;
    }
    const int32_t mode = store_->GetPlayMode(r->cameraId.c_str()) == 2 ? 1 : 2;
    LOGIC_COMMAND c = NewCommand(LOT_Live_SetModel, LK_NOTIFY);
    records::LivePlayer{.value = mode, .streamType = r->streamType, .cameraId = r->cameraId}.Write(c);
    Send(c);
    store_->SetPlayMode(r->cameraId.c_str(), mode);
}

// The parts' hosts: the handler's own members handed over through the parts' interfaces.
template <class Interface>
class CMonitorHandler::PartHost : public Interface {
public:
    explicit PartHost(CMonitorHandler& handler) : h_(handler) {}
    IMonitorSink* Sink() override { return h_.sink_; }
    CDrelmarctrl1* Control() override { return h_.control_; }
    IMainWindowServices* Main() override { return h_.main_; }
    CDataCenter* Store() override { return h_.store_; }
    const ClientContext* Context() override { return h_.context_; }
    WND_VIDEO_INFO* Record(int window) override { return h_.Record(window); }
    std::string Translate(const std::string& text) override { return h_.translate_(text); }
    int Send(LOGIC_COMMAND& command) override { return h_.Send(command); }
    void ShowNotice(const std::string& text) override { h_.ShowNotice(text); }
    void AddInfoText(const std::string& text) override { h_.AddInfoText(text); }

protected:
    CMonitorHandler& h_;
};

class CMonitorHandler::RecorderHost : public PartHost<CMonitorRecorder::IHost> {
public:
    using PartHost::PartHost;
    CLocalDataBase* LocalDataBase() override { return h_.LocalDataBase(); }
    int SendStop(int32_t code, const std::string& cameraId, int streamType, int window, int32_t slot1) override
    {
        return h_.SendStop(code, cameraId, streamType, window, slot1);
    }
};

class CMonitorHandler::EventsHost : public PartHost<CMonitorEvents::IHost> {
public:
    using PartHost::PartHost;
    COLORREF TextColour() override { return h_.textColour_; }
    void SetState(int window, BOOL showBackground) override { h_.SetState(window, showBackground); }
    void Repaint(int window) override { h_.Repaint(window); }
    void ShowText(int window, const std::string& text, COLORREF colour) override { h_.ShowText(window, text, colour); }
    void KillMainTimer(int window) override { h_.KillMainTimer(window); }
    void OpenSound(const WND_VIDEO_INFO& record) override { h_.OpenSound(record); }
    void StopSoundIfSelected(const WND_VIDEO_INFO& record) override { h_.StopSoundIfSelected(record); }
    bool IsIpcCamera(const std::string& cameraId, int isDevice) override { return h_.IsIpcCamera(cameraId, isDevice); }
    int RequestOpenVideo(const std::string& cameraId, int streamType, int isDevice, int window) override
    {
        return h_.RequestOpenVideo(cameraId, streamType, isDevice, window);
    }
    int StopVideo(const std::string& cameraId, int streamType, int window) override
    {
        return h_.StopVideo(cameraId, streamType, window);
    }
    void ReopenRestoreCamera(WND_VIDEO_INFO& record) override { h_.ReopenRestoreCamera(record); }
    void CloseAllVideo() override { h_.CloseAllVideo(); }
    void ReleasePtzCamera(const std::string& cameraId) override
    {
        if (h_.ptzReleaseCamera_)
            h_.ptzReleaseCamera_(cameraId);
    }
    bool ProjectRuns() override { return h_.projectState_ && h_.projectState_() == 3; }
    void RunnerConnectionLost() override
    {
        if (h_.runnerConnectionLost_)
            h_.runnerConnectionLost_();
    }
    void RunnerRelogin() override
    {
        if (h_.runnerRelogin_)
            h_.runnerRelogin_();
    }
};

CMonitorHandler::CMonitorHandler()
    : recorderHost_(std::make_unique<RecorderHost>(*this)),
      recorder_(std::make_unique<CMonitorRecorder>(*recorderHost_)),
      eventsHost_(std::make_unique<EventsHost>(*this)),
      events_(std::make_unique<CMonitorEvents>(*eventsHost_, *recorder_))
{
}

CMonitorHandler::~CMonitorHandler() = default;

void CMonitorHandler::ShowNotice(const std::string& text)
{
    if (main_ != nullptr) {
        main_->ShowNotice(text);
    } else if (CUIDepFun* ui = context_ != nullptr ? context_->Ui() : nullptr) {
        ui->ShowNotice(text);
    }
}

void CMonitorHandler::AddInfoText(const std::string& text)
{
    if (main_ != nullptr) {
        main_->AddInfoText(text);
    } else if (CUIDepFun* ui = context_ != nullptr ? context_->Ui() : nullptr) {
        ui->AddInfoText(text);
    }
}

const std::map<std::string, LOCAL_FILE_INFO>& CMonitorHandler::RunningRecords() const
{
    return recorder_->RunningRecords();
}

int CMonitorHandler::RecordingCount() const
{
    return recorder_->RecordingCount();
}

const MonitorWindowsTask& CMonitorHandler::SavedWindows() const
{
    return events_->SavedWindows();
}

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

int CMonitorHandler::OnAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    return events_->OnAnswer(request, answer);
}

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
