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
#include "logic/live/realmonitorprocessor.h"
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

namespace {

std::mutex g_instanceLock;
CMonitorHandler* g_instance = nullptr;

// Window kinds of a live record.
enum LiveKind : int32_t { KIND_NONE = 0, KIND_LIVE = 1, KIND_ALARM = 2, KIND_PROJECT = 3, KIND_GROUP = 4 };

constexpr int kWindows = CVideoWindowRecords::kCount;
constexpr UINT kReopenDelayMs = 1000;

LOGIC_COMMAND NewCommand(int32_t id, int32_t kind)
{
    LOGIC_COMMAND c{};
    c.id = id;
    c.kind = kind;
    return c;
}

void PutText(char (&field)[256], const std::string& text)
{
    OV_CopyString(field, text.c_str());
}

std::string Format(const std::string& format, std::initializer_list<std::string> args)
{
    // The texts carry only %s; each takes the next argument.
    std::string out;
    auto it = args.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
            out += it != args.end() ? *it++ : std::string();
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

// Local time as "%04d-%02d-%02d%02d:%02d:%02d" (no blank before the hour), the local files' form.
std::string RowTime(const std::tm& t)
{
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d%02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

std::tm LocalNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return t;
}

// The id of the department above a device of the organisation ("" when it has none).
std::string DepartmentIdOf(const RUDXmlNode* node)
{
    for (const RUDXmlNode* up = node != nullptr ? node->parent : nullptr; up != nullptr; up = up->parent) {
        if (up->nodeType == RUD_NODE_DEPARTMENT) {
            return std::to_string(static_cast<const RUDDepartment*>(up)->id);
        }
    }
    return {};
}

bool FileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(OV_NativePath(path).c_str(), &st) == 0;
}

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
    return CUIDepFun::GetInstance()->SendCommand(command);
}

std::string CMonitorHandler::Tr(const std::string& text) const
{
    if (translate_) {
        return translate_(text);
    }
    return CInitLanguage::GetInstance()->Translate(text);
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
        refusal = Format(Tr(kTextCameraRemoved), {cameraName, cameraId});
    } else if (store_ != nullptr) {
        auto device = std::make_unique<DEVICE_INFO>();
        int32_t number = 0;
        if (store_->ResolveDeviceOrChannel(cameraId.c_str(), device.get(), &number) != 0) {
            refusal = Format(Tr(kTextCameraRemoved), {cameraName, cameraId});
        } else {
            switch (store_->CheckMonitorRight(cameraId.c_str(), isDevice != 0, false)) {
                case RIGHT_CHECK_GRANTED:
                    break;
                case RIGHT_CHECK_DENIED:
                    refusal = Format(Tr(kTextNoMonitorRight), {cameraName, cameraId});
                    break;
                case RIGHT_CHECK_OFFLINE: {
                    char title[512] = {0};
                    store_->GetTitle(device->deviceId, true, title, sizeof(title));
                    refusal = Format(Tr(kTextDeviceOffline), {std::string(title), cameraName, cameraId});
                    break;
                }
                case RIGHT_CHECK_NO_SECOND:
                    refusal = Format(Tr(kTextNoDevVisitorRight), {cameraName, cameraId});
                    break;
                default:
                    refusal = Format(Tr(kTextCameraRemoved), {cameraName, cameraId});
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
    ShowText(window, Tr(kTextOpeningVideo), textColour_);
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
    c.param[0] = isDevice;
    c.param[1] = streamType;
    c.param[2] = control_ != nullptr ? control_->GetRenderHandle(window) : 0;
    SetParam64(c, 4, TransportValue());
    PutText(c.text1, cameraId);
    Send(c);
    return 0;
}

int CMonitorHandler::SendStop(int32_t code, const std::string& cameraId, int streamType, int window, int32_t slot1)
{
    if (cameraId.empty()) {
        return -1;
    }
    LOGIC_COMMAND c = NewCommand(code, LK_REQUEST);
    c.param[0] = slot1;
    c.param[1] = streamType;
    c.param[2] = control_ != nullptr ? control_->GetRenderHandle(window) : 0;
    c.origId = window;
    PutText(c.text1, cameraId);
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
    c.param[0] = value;
    SetParam64(c, 4, static_cast<int64_t>(mask));
    PutText(c.text1, cameraId);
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
    c.param[0] = a.windowIndex;
    c.param[1] = b.windowIndex;
    c.param[2] = control_ != nullptr ? control_->GetRenderHandle(a.windowIndex) : 0;
    c.param[3] = control_ != nullptr ? control_->GetRenderHandle(b.windowIndex) : 0;
    SetParam64(c, 4, a.streamType);
    SetParam64(c, 6, b.streamType);
    PutText(c.text1, a.cameraId);
    PutText(c.text2, b.cameraId);
    Send(c);
}

void CMonitorHandler::OpenSound(const WND_VIDEO_INFO& record)
{
    LOGIC_COMMAND c = NewCommand(LOT_Live_OpenSound, LK_NOTIFY);
    c.param[1] = record.streamType;
    PutText(c.text1, record.cameraId);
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
    c.param[0] = 0;
    c.param[1] = 2;
    c.param[2] = handle;
    SetParam64(c, 4, TransportValue());
    PutText(c.text1, cameraId);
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
        c.param[1] = 2;
        c.param[2] = item.first;
        c.origId = r->GetSubItemCount();
        PutText(c.text1, item.second);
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

int CMonitorHandler::OnLogicNotify(const LOGIC_COMMAND& n)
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
            if (n.param[0] == 0) {
                OnCmsDisconnected();
            }
            break;
        case LOT_Ui_ReloginResult:
            if (n.param[0] == 0) {
                OnRelogin();
            }
            break;
        default:
            break;
    }
    return 0;
}

void CMonitorHandler::OnStreamState(const LOGIC_COMMAND& n)
{
    const int32_t state = n.param[0];
    const int32_t handle = n.param[2];
    const std::string camera = n.text1;
    if (state == LIVE_PLAYING) {
        LOGIC_COMMAND rule = NewCommand(LOT_Ptz_IvsRule, LK_REQUEST);
        rule.param[0] = 1;
        rule.param[1] = n.param[1];
        rule.param[2] = handle;
        PutText(rule.text1, camera);
        Send(rule);
    }
    int window = -1;
    int sub = -1;
    if (sink_ == nullptr || sink_->FindWindowByHandle(handle, &window, &sub) != 0) {
        return;  // the alarm-video window's stream
    }
    if (sub >= 0) {
        return;
    }
    WND_VIDEO_INFO* r = Record(window);
    if (r == nullptr || r->playState != 1 || r->cameraId != camera) {
        return;
    }
    if (state == LIVE_PLAYING) {
        if (main_ != nullptr) {
            main_->ClearWindowTitle(window);
        } else if (control_ != nullptr) {
            control_->SetWindowText(window, "");
        }
        SetState(window, FALSE);
        livePlayed_ = true;
        r->reopen = 0;
        if (r->audioOn != 0 && control_ != nullptr && control_->GetSelectedWindow() == window) {
            OpenSound(*r);
        }
        return;
    }
    SetState(window, TRUE);
    Repaint(window);
    bool showInWindow = true;
    switch (r->kind) {
        case KIND_LIVE:
            if (r->reopen != 0 && state != LIVE_NO_RIGHT && state != LIVE_UNKNOWN_CAMERA) {
                sink_->SetWindowTimer(static_cast<UINT_PTR>(window), kReopenDelayMs, nullptr);
            } else {
                r->Reset();
            }
            break;
        case KIND_ALARM:
            KillMainTimer(window);
            if (!r->restoreCameraId.empty()) {
                ReopenRestoreCamera(*r);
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
    LOGIC_COMMAND copy = n;
    if (store_ != nullptr) {
        char title[512] = {0};
        store_->GetTitle(camera.c_str(), GetParam64(n, 4) != 0, title, sizeof(title));
        PutText(copy.text2, title);
    }
    SetParam64(copy, 4, showInWindow ? 1 : 0);
    SetParam64(copy, 6, window);
    std::string text;
    if (store_ != nullptr) {
        CDataStoreEventTextContext context(*store_, CInitLanguage::GetInstance());
        text = FormatEventText(copy, context);
    }
    if (showInWindow) {
        if (control_ != nullptr) {
            control_->SetWindowText(window, text);
        }
    } else if (main_ != nullptr) {
        main_->AddInfoText(text);
    }
}

bool CMonitorHandler::PrepareReopen(WND_VIDEO_INFO& r)
{
    if (r.kind == KIND_LIVE) {
        return true;
    }
    if (r.kind == KIND_ALARM && !r.restoreCameraId.empty()) {
        r.RestoreCamera();
        r.ClearRestoreCamera();
        r.kind = KIND_LIVE;
        r.audioOn = 0;
        return true;
    }
    r.Reset();
    return false;
}

void CMonitorHandler::ReopenWindow(WND_VIDEO_INFO& r)
{
    r.reopen = 1;
    RequestOpenVideo(r.cameraId, r.streamType, IsIpcCamera(r.cameraId, r.isDeviceId) ? 1 : 0, r.windowIndex);
    SetState(r.windowIndex, FALSE);
}

void CMonitorHandler::OnDeviceState(const LOGIC_COMMAND& n)
{
    if (n.param[0] == 1 || n.param[1] != 1 || store_ == nullptr) {
        return;
    }
    const std::string deviceId = n.text1;
    for (int w = 0; w < kWindows; ++w) {
        WND_VIDEO_INFO* r = Record(w);
        if (r == nullptr || r->busy == 0 || r->reopen != 0) {
            continue;
        }
        DEVICE_INFO device{};
        if (store_->GetDeviceInfoOf(r->cameraId.c_str(), r->isDeviceId != 0, &device) != 0 ||
            deviceId != device.deviceId) {
            continue;
        }
        StopVideo(r->cameraId, r->streamType, w);
        const bool alarmWithoutRestore = r->kind == KIND_ALARM && r->restoreCameraId.empty();
        const bool reopen = PrepareReopen(*r);
        if (alarmWithoutRestore) {
            ShowText(w, Tr(kTextDeviceWasOffline), textColour_);
        }
        SetState(w, TRUE);
        Repaint(w);
        if (reopen) {
            ReopenWindow(*r);
        }
    }
}

void CMonitorHandler::ReopenCamera(const std::string& cameraId)
{
    for (int w = 0; w < kWindows; ++w) {
        WND_VIDEO_INFO* r = Record(w);
        if (r == nullptr || r->busy == 0 || r->reopen != 0 || r->cameraId != cameraId) {
            continue;
        }
        const bool reopen = PrepareReopen(*r);
        SetState(w, TRUE);
        Repaint(w);
        if (reopen) {
            ReopenWindow(*r);
        }
    }
}

bool CMonitorHandler::CloseCameraWithText(const std::string& cameraId, const std::string& text)
{
    bool found = false;
    for (int w = 0; w < kWindows; ++w) {
        WND_VIDEO_INFO* r = Record(w);
        if (r == nullptr || r->busy == 0 || r->cameraId != cameraId) {
            continue;
        }
        found = true;
        SetState(w, TRUE);
        Repaint(w);
        if (r->kind == KIND_ALARM && !r->restoreCameraId.empty()) {
            ReopenRestoreCamera(*r);
            KillMainTimer(w);
        } else {
            ShowText(w, text, 0);
            r->Reset();
        }
    }
    return found;
}

void CMonitorHandler::OnVideoClosed(const LOGIC_COMMAND& n)
{
    static const char* const kReasonTexts[] = {"MTS unregistered",
                                               "Monitor right was canceled",
                                               "Device was removed",
                                               "Open decode port failed",
                                               "Monitor closed by server",
                                               "Device visitor disconnected",
                                               "DevVisitor Monitor right was canceled",
                                               "Replaced by high level user"};
    const int32_t reason = n.param[0];
    const std::string camera = n.text1;
    const bool known = reason >= 0 && reason < 8;
    const std::string text = known ? Tr(kReasonTexts[reason]) : std::string();
    switch (reason) {
        case LIVE_END_SERVER_GONE:
        case LIVE_END_STOPPED:
        case LIVE_END_DEVICE_DISCONNECTED:
            ReopenCamera(camera);
            break;
        case LIVE_END_NO_RIGHT:
            if (ptzReleaseCamera_) {
                ptzReleaseCamera_(camera);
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

void CMonitorHandler::OnReopenTimer(int window)
{
    WND_VIDEO_INFO* r = Record(window);
    if (r == nullptr || r->reopen == 0 || r->cameraId.empty()) {
        return;
    }
    RequestOpenVideo(r->cameraId, r->streamType, r->isDeviceId, window);
    SetState(window, FALSE);
}

int CMonitorHandler::OnAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    QEL_ASSERT_UI_THREAD();
    switch (request.id) {
        case LOT_Ptz_IvsRule:
            if (answer.result == LR_OK) {
                LOGIC_COMMAND c =
                    NewCommand(answer.param[0] != 0 ? LOT_Live_EnableIvsDraw : LOT_Play_EnableIvsDraw, LK_REQUEST);
                c.param[2] = request.param[2];
                OV_CopyString(c.text1, request.text1);
                Send(c);
            }
            break;
        case LOT_Live_CloseWindow:
        case LOT_Live_PauseWindow:
            if (answer.result == LR_OK) {
                int window = request.origId;
                int sub = -1;
                if (request.id == LOT_Live_CloseWindow && request.param[0] == 0) {
                    if (sink_ == nullptr || sink_->FindWindowByHandle(request.param[2], &window, &sub) != 0) {
                        break;
                    }
                }
                if (sub < 0) {
                    Repaint(window);
                }
            }
            break;
        case LOT_Live_ExchangeWindows:
            for (int w : {request.param[0], request.param[1]}) {
                if (control_ != nullptr && w >= 0 && w < kWindows) {
                    control_->SetWindowText(w, "");
                    control_->RepaintWindow(w);
                }
            }
            break;
        case LOT_Live_StartRecord:
            OnRecordStarted(request, answer);
            break;
        default:
            break;
    }
    // A stopped recording, a closed window or camera ends the recordings of that camera; a
    // window's stop only while the camera's stream is really gone.
    if (request.id == LOT_Live_StopRecord || request.id == LOT_Live_CloseCamera ||
        (request.id == LOT_Live_CloseWindow &&
         (store_ == nullptr || store_->GetChannelLiveState(request.text1) == 1))) {
        CompleteRecords(request.text1);
    }
    return 0;
}

void CMonitorHandler::ShowNotice(const std::string& text)
{
    if (main_ != nullptr) {
        main_->ShowNotice(text);
    } else {
        CUIDepFun::GetInstance()->ShowNotice(text);
    }
}

bool CMonitorHandler::ResolveRecordCamera(const std::string& cameraId, DEVICE_INFO* device, std::string* channelId,
                                          std::string* channelName)
{
    int32_t number = 0;
    if (store_ == nullptr || store_->ResolveDeviceOrChannel(cameraId.c_str(), device, &number) != 0 || number < 0 ||
        number >= kDeviceTableSlots) {
        return false;
    }
    auto channel = std::make_unique<CHANNEL_INFO>();
    if (store_->GetChannelInfo(device->channelIds[number], channel.get()) != 0 || channel->node == nullptr) {
        return false;
    }
    *channelId = device->channelIds[number];
    const std::string deviceTitle = device->node != nullptr ? device->node->title.c_str() : "";
    *channelName = device->deviceType == DEVICE_TYPE_IPC ? deviceTitle : std::string(channel->node->title.c_str());
    return true;
}

int CMonitorHandler::ToggleLocalRecord(int window)
{
    WND_VIDEO_INFO* r = Record(window);
    if (r == nullptr || r->busy == 0 || store_ == nullptr) {
        return -1;
    }
    const std::string cameraId = r->cameraId;
    const int32_t recording = store_->GetLocalRecordFlag(cameraId.c_str());
    auto device = std::make_unique<DEVICE_INFO>();
    std::string channelId;
    std::string channelName;
    if (!ResolveRecordCamera(cameraId, device.get(), &channelId, &channelName)) {
        return -1;
    }
    if (device->manufacturer != 1 && device->manufacturer != 2) {
        return 1;
    }
    const std::string deviceTitle = device->node != nullptr ? device->node->title.c_str() : "";
    if (recording != 0) {
        SendStop(LOT_Live_StopRecord, cameraId, r->streamType, window, 0);
        ShowNotice(Format(Tr(kTextStopRecord), {deviceTitle, channelName}));
        store_->SetLocalRecordFlag(cameraId.c_str(), 0);
        return 0;
    }
    const std::string root = CClientConfig::GetInstance()->RecordFolder();
    const std::tm t = LocalNow();
    const char* extension = device->manufacturer == 1 ? ".kvr" : ".hav";
    char name[320];
    std::snprintf(name, sizeof name, "%04d%02d%02d%02d%02d%02d%s", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                  t.tm_min, t.tm_sec, extension);
    CLocalDataBase* database =
        localDataBase_ != nullptr ? localDataBase_ : &CClientConfig::GetInstance()->GetLocalDataBase();
    const std::string folder = root + "\\";
    for (int k = 1; k < 10000 && (FileExists(root + "\\" + name) || database->CountLocalFiles(folder, name) > 0); ++k) {
        std::snprintf(name, sizeof name, "%04d%02d%02d%02d%02d%02d%d%s", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                      t.tm_hour, t.tm_min, t.tm_sec, k, extension);
    }
    const std::string path = root + "\\" + name;
    // The command's text holds 255 bytes and its end: a longer path cannot be recorded.
    if (path.size() >= sizeof(LOGIC_COMMAND::text2)) {
        return 2;
    }
    LOCAL_FILE_INFO row;
    row.strDepartMentID = DepartmentIdOf(device->node);
    row.strDevID = device->deviceId;
    row.strChnID = channelId;
    row.strEquipmentName = deviceTitle;
    row.strChannelName = channelName;
    row.strStartTime = RowTime(t);
    row.strEndTime = row.strStartTime;
    row.strFilePath = folder;
    row.strFileName = name;
    LOGIC_COMMAND c = NewCommand(LOT_Live_StartRecord, LK_REQUEST);
    c.param[0] = 0;
    c.param[1] = r->streamType;
    c.param[2] = control_ != nullptr ? control_->GetRenderHandle(window) : 0;
    c.origId = window;
    PutText(c.text1, cameraId);
    PutText(c.text2, path);
    Send(c);
    ShowNotice(Format(Tr(kTextBeginRecord), {deviceTitle, channelName}));
    recordings_.emplace(channelId, row);
    store_->SetLocalRecordFlag(cameraId.c_str(), 1);
    return 0;
}

void CMonitorHandler::OnRecordStarted(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    const std::string cameraId = request.text1;
    if (answer.result != LR_OK) {
        if (store_ != nullptr) {
            store_->SetLocalRecordFlag(cameraId.c_str(), 0);
        }
        std::string title;
        if (store_ != nullptr) {
            char text[256] = {};
            if (store_->GetTitle(cameraId.c_str(), store_->IsDeviceIPC(cameraId.c_str()) != 0, text, sizeof text) ==
                0) {
                title = text;
            }
        }
        char line[700];
        std::snprintf(line, sizeof line, Tr(kTextRecordStartFailed).c_str(), cameraId.c_str(), title.c_str());
        if (main_ != nullptr) {
            main_->AddInfoText(line);
        } else {
            CUIDepFun::GetInstance()->AddInfoText(line);
        }
        // Nothing was recorded: the row goes, so that the camera's next recording gets its own.
        auto device = std::make_unique<DEVICE_INFO>();
        std::string channelId;
        std::string channelName;
        if (ResolveRecordCamera(cameraId, device.get(), &channelId, &channelName)) {
            recordings_.erase(channelId);
        } else {
            recordings_.erase(cameraId);
        }
        return;
    }
    if (recordingCount_ < 1 && sink_ != nullptr) {
        const int interval = CClientConfig::GetInstance()->m_TimeOuts[TO_Disk_Size_Check];
        sink_->SetWindowTimer(kDiskCheckTimer, static_cast<UINT>(interval > 0 ? interval : 5000), nullptr);
    }
    ++recordingCount_;
}

void CMonitorHandler::CompleteRecords(const std::string& cameraId)
{
    if (cameraId.empty() || recordings_.empty()) {
        return;
    }
    std::vector<LOCAL_FILE_INFO> done;
    auto own = recordings_.find(cameraId);
    if (own != recordings_.end()) {
        done.push_back(own->second);
        recordings_.erase(own);
    } else {
        // A device id ends the recordings of its channels, and only those.
        for (auto it = recordings_.begin(); it != recordings_.end();) {
            if (it->second.strDevID == cameraId) {
                done.push_back(it->second);
                it = recordings_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (LOCAL_FILE_INFO& row : done) {
        CompleteRecord(std::move(row));
        if (--recordingCount_ <= 0) {
            recordingCount_ = 0;
            if (sink_ != nullptr) {
                sink_->KillWindowTimer(kDiskCheckTimer);
            }
        }
    }
}

void CMonitorHandler::CompleteRecord(LOCAL_FILE_INFO row)
{
    const std::tm t = LocalNow();
    std::string path = row.strFilePath + row.strFileName;
    FILE* file = std::fopen(OV_NativePath(path).c_str(), "rb");
    if (file == nullptr) {
        QEL_LOG(LOG_WARNING, "local record %s: no file, no row", path.c_str());
        return;
    }
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fclose(file);
    row.strFinishTime = RowTime(t);
    char length[32];
    std::snprintf(length, sizeof length, "%ld", (size > 0 ? size : 0) / 1024 + 1);
    row.strLength = length;
    SaveLocalFileRecord(row);
}

void CMonitorHandler::CheckRecordDisk()
{
    if (store_ == nullptr || sink_ == nullptr) {
        return;
    }
    bool stopped = false;
    for (int w = 0; w < kWindows; ++w) {
        WND_VIDEO_INFO* r = Record(w);
        if (r == nullptr || r->busy == 0) {
            continue;
        }
        auto device = std::make_unique<DEVICE_INFO>();
        std::string channelId;
        std::string channelName;
        if (!ResolveRecordCamera(r->cameraId, device.get(), &channelId, &channelName)) {
            continue;
        }
        auto it = recordings_.find(channelId);
        if (it == recordings_.end() || sink_->CheckDiskSpace(it->second.strFilePath) != 0) {
            continue;
        }
        SendStop(LOT_Live_StopRecord, r->cameraId, r->streamType, w, 0);
        store_->SetLocalRecordFlag(r->cameraId.c_str(), 0);
        stopped = true;
    }
    if (stopped) {
        ShowNotice(Tr(kTextDiskFull));
    }
}

void CMonitorHandler::TogglePlayMode(int window)
{
    WND_VIDEO_INFO* r = Record(window);
    if (r == nullptr || r->busy == 0 || store_ == nullptr) {
        return;
    }
    const int32_t mode = store_->GetPlayMode(r->cameraId.c_str()) == 2 ? 1 : 2;
    LOGIC_COMMAND c = NewCommand(LOT_Live_SetModel, LK_NOTIFY);
    c.param[0] = mode;
    c.param[1] = r->streamType;
    PutText(c.text1, r->cameraId);
    Send(c);
    store_->SetPlayMode(r->cameraId.c_str(), mode);
}

void CMonitorHandler::OnAlarmVideoTimer(int window)
{
    WND_VIDEO_INFO* r = Record(window);
    if (r == nullptr || r->busy != 1 || r->kind != KIND_ALARM) {
        return;
    }
    StopSoundIfSelected(*r);
    if (!r->restoreCameraId.empty()) {
        StopVideo(r->cameraId, r->streamType, window);
        ReopenRestoreCamera(*r);
    } else if (r->cameraId.empty()) {
        r->Reset();
        if (control_ != nullptr) {
            control_->SetWindowText(window, "");
        }
    } else {
        StopVideo(r->cameraId, r->streamType, window);
        r->Reset();
        SetState(window, TRUE);
    }
    Repaint(window);
    if (sink_ != nullptr) {
        sink_->GrowLayoutToFit();
    }
}

void CMonitorHandler::OnCmsDisconnected()
{
    if (runnerConnectionLost_) {
        runnerConnectionLost_();
    }
    const bool projectRuns = projectState_ && projectState_() == 3;
    if (!projectRuns && livePlayed_ && sink_ != nullptr) {
        savedWindows_.Clear();
        savedFirstWindow_ = -1;
        if (sink_->FillTaskFromShownWindows(&savedWindows_, &savedFirstWindow_) == 0) {
            savedWindows_.Clear();
        }
    }
    QEL_LOG(LOG_INFO, "live windows saved before the reconnect: %d", static_cast<int>(savedWindows_.items.size()));
    CloseAllVideo();
}

void CMonitorHandler::OnRelogin()
{
    if (!savedWindows_.items.empty() && savedFirstWindow_ >= 0) {
        const int first = savedFirstWindow_;
        if (control_ != nullptr && control_->GetSelectedWindow() != first) {
            control_->SelectWindow(first);
        }
        if (sink_ != nullptr) {
            sink_->SetLayout(savedWindows_.windowCount, 1);
        }
        for (size_t k = 0; k < savedWindows_.items.size(); ++k) {
            const MonitorWindowsTask::Item& item = savedWindows_.items[k];
            const int w = first + static_cast<int>(k);
            WND_VIDEO_INFO* r = Record(w);
            if (r == nullptr || item.cameraId.empty()) {
                continue;
            }
            const int ipc = IsIpcCamera(item.cameraId, 0) ? 1 : 0;
            RequestOpenVideo(item.cameraId, item.streamType, ipc, w);
            r->Reset();
            r->cameraId = item.cameraId;
            r->isDeviceId = ipc;
            r->busy = 1;
            r->playState = 1;
            r->kind = KIND_LIVE;
            r->reopen = 1;
            r->streamType = item.streamType;
            SetState(w, FALSE);
        }
    }
    savedWindows_.Clear();
    savedFirstWindow_ = -1;
    livePlayed_ = false;
    if (runnerRelogin_) {
        runnerRelogin_();
    }
}

int CMonitorHandler::SaveLocalFileRecord(const LOCAL_FILE_INFO& info)
{
    CLocalDataBase* database =
        localDataBase_ != nullptr ? localDataBase_ : &CClientConfig::GetInstance()->GetLocalDataBase();
    return database->InsertLocalFile(info);
}
