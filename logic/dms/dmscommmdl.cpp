#include "logic/dms/dmscommmdl.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "base/log/clogger.h"
#include "base/ov_api/ov_file.h"
#include "base/ov_api/ov_os.h"
#include "base/ov_api/ov_refcount.h"
#include "base/ov_api/ov_string.h"
#include "logic/core/deadlineclock.h"
#include "logic/core/records/alarmrecords.h"
#include "logic/core/records/cmsrecords.h"
#include "logic/core/records/devicerecords.h"
#include "logic/core/records/liverecords.h"
#include "logic/core/records/ptzrecords.h"
#include "logic/core/responseobject.h"
#include "logic/ivs/ivslogic.h"
#include "model/datastore/datacenter.h"
#include "platform/devsdk/cfgrules.h"
#include "protocol/clientops/dmsops.h"
#include "protocol/clientops/ivsops.h"
#include "protocol/clientops/notifyops.h"
#include "protocol/clientops/ptzops.h"
#include "protocol/rud/rudoperationid.h"
#include "protocol/rud/rudstatus.h"
#include "protocol/session/sessionoperations.h"

namespace {

std::atomic<int32_t> g_answerTimeoutMs{CDMSCommMdl::kAnswerTimeoutMs};
std::atomic<int32_t> g_heartbeatMs{CDMSCommMdl::kHeartbeatMs};

int64_t NowSeconds()
{
    return OV_GetMilliseconds() / 1000;
}

uint8_t Byte(int32_t value)
{
    return static_cast<uint8_t>(value & 0xFF);
}

// The operations whose refusal carries the DMS's answer (the lock holder) to the requester.
bool IsPtzOperation(int32_t op)
{
    return op == RUDOP_cuPtz || op == RUDOP_cuCameraOperation || op == RUDOP_cuPrePoint || op == RUDOP_cuSit ||
           op == RUDOP_cuPtzArrange;
}

}  // namespace

int32_t ParseDmsAddressList(const char* text, DmsAddressSet* out)
{
    std::memset(out, 0, sizeof(*out));
    if (text == nullptr) {
        return 0;
    }
    int32_t usable = 0;
    const char* part = text;
    for (int32_t i = 0; i < 4 && *part != '\0'; ++i) {
        const char* bar = std::strchr(part, '|');
        const size_t length = bar != nullptr ? static_cast<size_t>(bar - part) : std::strlen(part);
        const std::string entry(part, length);
        const size_t colon = entry.rfind(':');
        if (colon != std::string::npos && colon > 0 && colon <= 19) {
            const std::string port = entry.substr(colon + 1);
            char* end = nullptr;
            const long value = port.empty() ? 0 : std::strtol(port.c_str(), &end, 10);
            if (end != nullptr && *end == '\0' && value >= 1 && value <= 65535) {
                std::memcpy(out->address[i], entry.data(), colon);
                out->address[i][colon] = '\0';
                out->port[i] = static_cast<int32_t>(value);
                ++usable;
            }
        }
        if (bar == nullptr) {
            break;
        }
        part = bar + 1;
    }
    return usable;
}

void CDMSCommMdl::SetAnswerTimeoutMs(int32_t ms)
{
    g_answerTimeoutMs.store(ms > 0 ? ms : kAnswerTimeoutMs);
}

void CDMSCommMdl::SetHeartbeatMs(int32_t ms)
{
    g_heartbeatMs.store(ms > 0 ? ms : kHeartbeatMs);
}

CDMSCommMdl::CDMSCommMdl(CLogicMdlImp* logic, int64_t key, const DmsAddressSet& addresses)
    : CProcessorBase(logic, "dms-session"), CServerCommMdlBase(key, logic), addresses_(addresses)
{
    CreateConnection();
}

CDMSCommMdl::~CDMSCommMdl()
{
    // The handlers use this object's members: the thread stops before they go.
    stop();
    pictureThread_.reset();
    // A session removed with requests in flight (its connection closed with it) answers them.
    DropConnectionState();
}

int CDMSCommMdl::run()
{
    const int32_t idle = DispatchOne();
    const int32_t polled = tcp_ != nullptr ? tcp_->poll() : 1;
    if (idle == 1 && polled != 0) {
        WaitForMessage(kIdlePollMs);
    }
    ExpireInFlight(DeadlineNowMs(), g_answerTimeoutMs.load());
    return 0;
}

void CDMSCommMdl::GiveUp(const RUD_IN_FLIGHT& sent, int32_t result)
{
    if (sent.hasRequester) {
        Post(BuildResponse(sent.requester, result));
    }
}

void CDMSCommMdl::Post(LOGIC_MESSAGE msg)
{
    logic_->PutMessage(msg);
}

LOGIC_MESSAGE CDMSCommMdl::Notice(int32_t code, int32_t dstModule) const
{
    LOGIC_MESSAGE note;
    std::memset(&note, 0, sizeof(note));
    note.id = code;
    note.kind = LK_NOTIFY;
    note.src.module = LM_DMS;
    note.src.key = sessionKey_;
    note.dst.module = dstModule;
    return note;
}

void CDMSCommMdl::FillRequest(RUDMessageRequest* request)
{
    AddressRequest(request, static_cast<uint32_t>(NextSeq()));
}

int32_t CDMSCommMdl::SendAndKeep(RUDMessageRequest* request, const LOGIC_MESSAGE& msg)
{
    const OV_Ref<RUDMessageRequest> held(request);
    FillRequest(request);
    return SendRudRequest(request, &msg);
}

int32_t CDMSCommMdl::SendOnly(RUDMessageRequest* request)
{
    const OV_Ref<RUDMessageRequest> held(request);
    FillRequest(request);
    return SendRudRequest(request);
}

// --- requests from the UI and the processors ----------------------------------------------

int32_t CDMSCommMdl::OnRequest(const LOGIC_MESSAGE& msg)
{
    switch (msg.id) {
        case LOT_Dms_Connect:
            return HandleConnect(msg);
        case LOT_Ptz_Move:
        case LOT_Ptz_Light:
        case LOT_Ptz_Wiper:
            return HandlePtz(msg);
        case LOT_Ptz_Camera:
            return HandleCamera(msg);
        case LOT_Ptz_Sit:
            return HandleSit(msg);
        case LOT_Ptz_Preset:
        case LOT_Ptz_PresetGoto:
            return HandlePreset(msg);
        case LOT_Ptz_Lock:
            return HandleLock(msg, true);
        case LOT_Ptz_Prepared:
            return HandlePrepared(msg);
        case LOT_Dms_ControlOut:
            return HandleControlOut(msg);
        case LOT_Dms_GetIvsRule:
            return HandleIvsRule(msg);
        case LOT_Dms_IvsPicture:
            return HandleIvsPicture(msg);
        default:
            return LR_NOT_HANDLED;
    }
}

int32_t CDMSCommMdl::OnNotify(const LOGIC_MESSAGE& msg)
{
    if (msg.id == LOT_Ptz_Lock) {
        HandleLock(msg, false);
    }
    return 0;
}

int32_t CDMSCommMdl::HandleConnect(const LOGIC_MESSAGE& msg)
{
    const records::DmsConnect connect = records::DmsConnect::Read(msg);
    DmsAddressSet listed;
    ParseDmsAddressList(connect.addresses.c_str(), &listed);
    token_ = static_cast<uint32_t>(connect.token);
    loginId_ = static_cast<uint32_t>(connect.loginId);
    bool connectedNow = false;
    for (int32_t i = 0; i < 4 && !connectedNow; ++i) {
        if (listed.address[i][0] == '\0') {
            continue;
        }
        if (Connect(listed.address[i], listed.port[i]) >= 0) {
            connectedNow = true;
        } else {
            QEL_LOG(LOG_WARNING, "DMS %lld: %s:%d unreachable", static_cast<long long>(sessionKey_), listed.address[i],
                    listed.port[i]);
        }
    }
    if (!connectedNow) {
        return LR_NO_CONNECTION;
    }
    QEL_LOG(LOG_INFO, "DMS %lld: connected to %s:%d", static_cast<long long>(sessionKey_), serverAddress_, serverPort_);
    const OV_Ref<CFLCUConnectToDMSRequest> request = OV_MakeRef<CFLCUConnectToDMSRequest>();
    request->clientid = loginId_;
    request->token = token_;
    request->extend = 0;
    return SendAndKeep(request.get(), msg);
}

int32_t CDMSCommMdl::HandlePtz(const LOGIC_MESSAGE& msg)
{
    const auto route = records::PtzDeviceRoute::Read(msg);
    const auto move = records::PtzMove::Read(msg);
    const OV_Ref<CFLCUPtzRequest> request = OV_MakeRef<CFLCUPtzRequest>();
    OV_CopyStringN(request->id, sizeof(request->id), route.deviceId.c_str(), 31);
    request->channelno = Byte(static_cast<int32_t>(route.channel));
    request->clientid = loginId_;
    if (msg.id == LOT_Ptz_Move) {
        request->direct = Byte(move.code);
        request->stepX = Byte(move.value);
        request->stop = static_cast<uint32_t>(move.stop);
    } else {
        // A switch: the code is 1 for on.
        request->direct = msg.id == LOT_Ptz_Light ? CFLCUPtzRequest::kLight : CFLCUPtzRequest::kWiper;
        request->stepX = Byte(move.code);
    }
    request->stepY = request->stepX;
    return SendAndKeep(request.get(), msg);
}

int32_t CDMSCommMdl::HandleCamera(const LOGIC_MESSAGE& msg)
{
    const auto route = records::PtzDeviceRoute::Read(msg);
    const auto lens = records::PtzMove::Read(msg);
    const int32_t channel = static_cast<int32_t>(route.channel);
    const OV_Ref<CFLCUCameraOperationRequest> request = OV_MakeRef<CFLCUCameraOperationRequest>();
    switch (lens.code) {
        case kPtzZoomIn:
        case kPtzZoomOut:
            request->operation = CFLCUCameraOperationRequest::kZoom;
            break;
        case kPtzFocusFar:
        case kPtzFocusNear:
            request->operation = CFLCUCameraOperationRequest::kFocus;
            break;
        case kPtzIrisOpen:
        case kPtzIrisClose:
            request->operation = CFLCUCameraOperationRequest::kIris;
            break;
        default:
            break;
    }
    OV_CopyStringN(request->id, sizeof(request->id), route.deviceId.c_str(), 31);
    OV_FormatString(request->cameraid, sizeof(request->cameraid), "%s$%d", request->id, channel);
    request->channelno = Byte(channel);
    request->type = Byte(lens.value);
    request->step = Byte(lens.stepPosition);
    request->stop = static_cast<uint32_t>(lens.stop);
    request->clientid = loginId_;
    return SendAndKeep(request.get(), msg);
}

int32_t CDMSCommMdl::HandleSit(const LOGIC_MESSAGE& msg)
{
    const auto route = records::PtzPointRoute::Read(msg);
    const auto sit = records::PtzSit::Read(msg);
    const int32_t channel = static_cast<int32_t>(route.channel);
    const OV_Ref<CFLCUSitRequest> request = OV_MakeRef<CFLCUSitRequest>();
    request->pointX = sit.x;
    request->pointY = sit.y;
    request->pointZ = static_cast<int32_t>(sit.zoom);
    request->channelno = Byte(channel);
    OV_CopyStringN(request->devid, sizeof(request->devid), route.deviceId.c_str(), 31);
    OV_FormatString(request->cameraid, sizeof(request->cameraid), "%s$%d", request->devid, channel);
    request->clientid = loginId_;
    return SendAndKeep(request.get(), msg);
}

int32_t CDMSCommMdl::HandlePreset(const LOGIC_MESSAGE& msg)
{
    const OV_Ref<CFLCUPointRequest> request = OV_MakeRef<CFLCUPointRequest>();
    request->clientid = loginId_;
    if (msg.id == LOT_Ptz_Preset) {
        const auto route = records::PtzPointRoute::Read(msg);
        const auto preset = records::PtzPreset::Read(msg);
        OV_CopyStringN(request->devid, sizeof(request->devid), route.deviceId.c_str(), 31);
        request->point = Byte(preset.preset);
        request->channelno = static_cast<uint32_t>(route.channel);
        request->type = Byte(preset.operation);
        OV_CopyStringN(request->filename, sizeof(request->filename), preset.name.c_str(), 31);
    } else {
        const auto route = records::PtzDeviceRoute::Read(msg);
        OV_CopyStringN(request->devid, sizeof(request->devid), route.deviceId.c_str(), 31);
        request->point = Byte(records::PtzGotoPreset::Read(msg).preset);
        request->channelno = static_cast<uint32_t>(route.channel);
        request->type = 1;
    }
    return SendAndKeep(request.get(), msg);
}

int32_t CDMSCommMdl::HandleLock(const LOGIC_MESSAGE& msg, bool keep)
{
    const auto route = records::PtzDeviceRoute::Read(msg);
    const int32_t command = records::PtzLock::Read(msg).command;
    const OV_Ref<CFLCUPtzArrangeRequest> request = OV_MakeRef<CFLCUPtzArrangeRequest>();
    if (keep && (command < 1 || command > 3)) {
        return LR_BAD_PARAM;
    }
    OV_CopyStringN(request->id, sizeof(request->id), route.deviceId.c_str(), 31);
    request->channelno = Byte(static_cast<int32_t>(route.channel));
    request->command = command == 1 ? 1 : (command == 2 ? 2 : 3);
    request->timelen = 0;
    request->clientid = loginId_;
    return keep ? SendAndKeep(request.get(), msg) : SendOnly(request.get());
}

int32_t CDMSCommMdl::HandlePrepared(const LOGIC_MESSAGE& msg)
{
    RUDMessage* prepared = TakeResponseObject(msg);
    auto* request = dynamic_cast<RUDMessageRequest*>(prepared);
    if (request == nullptr) {
        if (prepared != nullptr) {
            prepared->release();
        }
        return LR_BAD_PARAM;
    }
    // Sent as prepared, its own sequence number included.
    const int32_t r = SendRudRequest(request, &msg);
    request->release();
    return r;
}

int32_t CDMSCommMdl::HandleControlOut(const LOGIC_MESSAGE& msg)
{
    const OV_Ref<CFLCUControlOutRequest> request = OV_MakeRef<CFLCUControlOutRequest>();
    const auto out = records::AlarmControlOut::Read(msg);
    OV_CopyStringN(request->id, sizeof(request->id), out.deviceId.c_str(), 31);
    request->channelno = static_cast<uint32_t>(out.channel);
    request->command = static_cast<uint32_t>(out.command);
    request->clientid = loginId_;
    return SendAndKeep(request.get(), msg);
}

int32_t CDMSCommMdl::HandleIvsRule(const LOGIC_MESSAGE& msg)
{
    const OV_Ref<CFLCUGetIVSRuleRequest> request = OV_MakeRef<CFLCUGetIVSRuleRequest>();
    const auto rule = records::DmsIvsRule::Read(msg);
    OV_CopyStringN(request->id, sizeof(request->id), rule.deviceId.c_str(), 31);
    request->channelnum = static_cast<uint32_t>(rule.channel);
    request->clientid = loginId_;
    OV_CopyStringN(request->ruleName, sizeof(request->ruleName), rule.ruleName.c_str(), 31);
    return SendAndKeep(request.get(), msg);
}

int32_t CDMSCommMdl::HandleIvsPicture(const LOGIC_MESSAGE& msg)
{
    const OV_Ref<RUDGetIvsAlarmPicRequest> request = OV_MakeRef<RUDGetIvsAlarmPicRequest>();
    const auto picture = records::DmsIvsPicture::Read(msg);
    OV_CopyStringN(request->DeviceID, sizeof(request->DeviceID), picture.deviceId.c_str(), 31);
    OV_CopyString(request->url, picture.url.c_str());
    return SendAndKeep(request.get(), msg);
}

bool CDMSCommMdl::SaveIvsPicture(RUDMessage* message, const char* body, int32_t length)
{
    auto* answer = dynamic_cast<RUDGetIvsAlarmPicResponse*>(message);
    CDataCenter* store = logic_->GetDataCenter();
    if (answer == nullptr || store == nullptr || answer->ParseBody(length, body) != 0) {
        return false;
    }
    const std::filesystem::path picture =
        std::filesystem::path(store->GetPicturePath()) / "IVS" / "ivs_alarm_picture.jpg";
    if (OV_MakeFolderOf(picture.string()) != 0) {
        QEL_LOG(LOG_WARNING, "DMS %lld: cannot make %s", static_cast<long long>(sessionKey_),
                picture.parent_path().c_str());
        return false;
    }
    store->IvsAlarms().SetCurrentText(picture.string());
    auto write = [](const std::filesystem::path& path, const uint8_t* bytes, int32_t size) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes), size > 0 ? size : 0);
        return static_cast<bool>(out.flush());
    };
    return write(picture, answer->picture.get(), answer->pictureSize) &&
           write(picture.string() + ".ivs", answer->ivsData.get(), answer->ivsDataSize);
}

std::string CDMSCommMdl::IvsChannelKey(const char* deviceId, int32_t channel)
{
    if (deviceId == nullptr || channel < 0 || channel > kMaxIvsChannel) {
        return std::string();
    }
    char key[64];
    OV_FormatString(key, sizeof(key), "%s%03d", deviceId, channel + 1);
    return key;
}

int32_t CDMSCommMdl::ParseRuleBlob(const char* body, int32_t length, std::vector<uint8_t>* rules)
{
    rules->clear();
    if (body == nullptr || length <= 0) {
        return 0;
    }
    // The count byte is read unsigned (1-255 rules) and the list is only the bytes after it.
    const int32_t count = static_cast<uint8_t>(body[0]);
    if (count == 0) {
        return 0;
    }
    rules->resize(static_cast<size_t>(count) * (kCfgRuleHeadSize + kCfgRuleDataSize));
    int32_t written = 0;
    if (CfgParseData(kCfgVideoAnalyseRule, body + 1, length - 1, rules->data(), static_cast<int32_t>(rules->size()),
                     &written) == 0) {
        rules->clear();
        return -1;
    }
    rules->resize(static_cast<size_t>(written));
    return count;
}

// --- the connection ---------------------------------------------------------------------------

int32_t CDMSCommMdl::onClose(int32_t id, int32_t connection)
{
    QEL_LOG(LOG_WARNING, "DMS %lld: connection to %s:%d closed", static_cast<long long>(sessionKey_), serverAddress_,
            serverPort_);
    CServerCommMdlBase::onClose(id, connection);
    connected_ = 0;
    const int32_t timer = heartbeatTimer_.exchange(-1);
    if (timer != -1 && tcp_ != nullptr) {
        tcp_->killTimer(timer);
    }
    LOGIC_MESSAGE gone = Notice(LOT_Dms_ConnectionGone, LM_CMS);
    records::DmsConnectionGone{.sessionKey = sessionKey_}.Write(gone);
    Post(gone);
    if (parser_ != nullptr) {
        parser_->Reset();
    }
    return 0;
}

int32_t CDMSCommMdl::onTimeout(int32_t timerId, int32_t userValue)
{
    if (userValue != DMS_TIMER_HEARTBEAT || timerId != heartbeatTimer_.load()) {
        return 0;
    }
    const OV_Ref<CFLCUHeartBeatRequest> request = OV_MakeRef<CFLCUHeartBeatRequest>();
    request->id = loginId_;
    request->expires = static_cast<uint32_t>(NowSeconds() - connectTime_);
    SendOnly(request.get());
    return 0;
}

int CDMSCommMdl::onMessage(int32_t, int32_t, RUDMessage* message)
{
    if (message == nullptr) {
        return 0;
    }
    if (message->Kind() == RUDMessage::kResponse) {
        const HTTPCommon& http = message->Http();
        OnAnswer(message, http.getBody(), http.getBodyLength());
    } else {
        const HTTPCommon& http = message->Http();
        OnDmsRequest(message, http.getBody(), http.getBodyLength());
    }
    return 0;
}

int CDMSCommMdl::onLargeMessage(int32_t, int32_t, RUDMessage* message, char* body)
{
    if (message == nullptr) {
        return 0;
    }
    if (message->Kind() == RUDMessage::kResponse) {
        OnAnswer(message, body, message->Http().contentLength);
    } else {
        OnDmsRequest(message, body, message->Http().contentLength);
    }
    return 0;
}

void CDMSCommMdl::OnAnswer(RUDMessage* message, const char* body, int32_t length)
{
    const int32_t op = message->header.operation;
    if (op == RUDOP_cuHeartbeat) {
        TakeInFlight(message);
        return;
    }
    RUD_IN_FLIGHT sent;
    if (TakeInFlight(message, &sent) != kMatched || !sent.hasRequester) {
        return;
    }
    const int32_t status = static_cast<RUDMessageResponse*>(message)->statusCode;
    if (!IsSuccessStatus(status)) {
        LOGIC_MESSAGE answer = BuildResponse(sent.requester, LR_HTTP_STATUS);
        records::AnswerStatus{.status = status}.Write(answer);
        if (IsPtzOperation(op)) {
            AttachResponseObject(answer, message);
        }
        Post(answer);
        if (op == RUDOP_cuConnectToDMS && tcp_ != nullptr) {
            DropConnectionState();
            connected_ = 0;
        }
        return;
    }
    if (op == RUDOP_cuConnectToDMS) {
        auto* connect = dynamic_cast<CFLCUConnectToDMSResponse*>(message);
        loginSession_ = connect != nullptr ? connect->session : message->header.session;
        connectTime_ = NowSeconds();
        if (tcp_ != nullptr && heartbeatTimer_.load() == -1) {
            const int32_t period = g_heartbeatMs.load();
            heartbeatTimer_.store(tcp_->setTimer(period, period, DMS_TIMER_HEARTBEAT));
        }
        QEL_LOG(LOG_INFO, "DMS %lld: registered, session %u", static_cast<long long>(sessionKey_), loginSession_);
        Post(BuildResponse(sent.requester, LR_OK));
        return;
    }
    if (IsPtzOperation(op) || op == RUDOP_cuControlOut) {
        Post(BuildResponse(sent.requester, LR_OK));
        return;
    }
    if (op == RUDOP_cuGetIVSAlarmPic) {
        if (SaveIvsPicture(message, body, length)) {
            Post(BuildResponse(sent.requester, LR_OK));
        }
        return;
    }
    if (op == RUDOP_cuGetIVSRule) {
        const auto rule = records::DmsIvsRule::Read(sent.requester);
        std::vector<uint8_t> rules;
        const int32_t parsed = ParseRuleBlob(body, length, &rules);
        if (parsed == 0) {
            return;  // no rules: the request stays unanswered
        }
        if (parsed < 0) {
            QEL_LOG(LOG_WARNING, "DMS %lld: the rules of %s do not parse", static_cast<long long>(sessionKey_),
                    rule.deviceId.c_str());
            Post(BuildResponse(sent.requester, LR_BAD_ANSWER));
            return;
        }
        const std::string key = IvsChannelKey(rule.deviceId.c_str(), rule.channel);
        if (!key.empty()) {
            GetIvsLogic().ParseRules(key, parsed, rules.data(), rules.size());
        }
        QEL_LOG(LOG_INFO, "DMS %lld: %zu byte(s) of rules for %s", static_cast<long long>(sessionKey_), rules.size(),
                key.c_str());
        Post(BuildResponse(sent.requester, LR_OK));
    }
}

void CDMSCommMdl::ReplyTo(RUDMessage* request)
{
    RUDMessageResponse* response = CreateResponseForRequest(request);
    if (response == nullptr) {
        return;
    }
    const OV_Ref<RUDMessageResponse> held(response);
    SendRudRequest(response);
}

void CDMSCommMdl::OnIvsAlarm(RUDMessage* message, const char* body, int32_t length)
{
    auto* alarm = dynamic_cast<RUDIvsAlarmRequest*>(message);
    if (alarm == nullptr || body == nullptr || length <= 0 || alarm->ParseBody(length, body) != 0) {
        return;
    }
    const int32_t ivsType = static_cast<int32_t>(alarm->type) - kIvsTypeBase;
    const size_t dataLength = alarm->data ? static_cast<size_t>(std::max(alarm->dataSize, 0)) : 0;
    GetIvsLogic().OnIvsEvent(IvsChannelKey(alarm->id, static_cast<int32_t>(alarm->channelno)), ivsType,
                             alarm->data.get(), dataLength);
    // Every alarm is kept for the picture message that may follow it: the picture carries the
    // alarm's sequence number, and the alarm's data is saved beside it.
    if (lastIvsAlarm_ == nullptr) {
        lastIvsAlarm_ = std::make_unique<IVS_ALARM_RECORD>();
    }
    IVS_ALARM_RECORD& kept = *lastIvsAlarm_;
    kept.channel = static_cast<int32_t>(alarm->channelno);
    kept.type = ivsType;
    kept.status = static_cast<int32_t>(alarm->status);
    kept.alarmTime = alarm->alarmTime;
    kept.alarmLevel = static_cast<int32_t>(alarm->alarmLevel);
    const size_t keptLength = std::min(dataLength, IVS_ALARM_RECORD::kDataSize);
    std::memset(kept.data, 0, sizeof kept.data);
    if (keptLength > 0) {
        std::memcpy(kept.data, alarm->data.get(), keptLength);
    }
    kept.dataLength = static_cast<int32_t>(keptLength);
    std::memset(kept.deviceId, 0, sizeof kept.deviceId);
    OV_CopyStringN(kept.deviceId, sizeof kept.deviceId, alarm->id, sizeof kept.deviceId - 1);
    kept.alarmSeq = alarm->alarmSeq;
    if (ivsType == kFaceRecognitionType) {
        return;  // announced with its picture
    }
    CDataCenter* store = logic_->GetDataCenter();
    if (store != nullptr) {
        store->IvsAlarms().Add(static_cast<int32_t>(alarm->alarmSeq), ivsType, alarm->url);
    }
    Post(IvsAlarmNotice(kept, sessionKey_));
}

void CDMSCommMdl::OnIvsAlarmPicture(const char* body, int32_t length)
{
    if (pictureThread_ == nullptr) {
        pictureThread_ = std::make_unique<CIVSAlarmPicThread>(logic_, sessionKey_);
        pictureThread_->start();
    }
    static const IVS_ALARM_RECORD kNoAlarm{};
    if (pictureThread_->AddJob(lastIvsAlarm_ != nullptr ? *lastIvsAlarm_ : kNoAlarm,
                               reinterpret_cast<const uint8_t*>(body), length) != 0) {
        QEL_LOG(LOG_WARNING, "DMS %lld: an analytics picture of %d bytes is refused",
                static_cast<long long>(sessionKey_), length);
    }
}

void CDMSCommMdl::OnDmsRequest(RUDMessage* message, const char* body, int32_t length)
{
    switch (message->header.operation) {
        case RUDOP_cuAlarm: {
            auto* alarm = dynamic_cast<CFLCUAlarmRequest*>(message);
            if (alarm == nullptr) {
                return;
            }
            if (alarm->type == kDeviceMessageType) {
                LOGIC_MESSAGE note = Notice(LOT_Ui_DeviceMessage, LM_UI);
                records::DeviceMessage deviceMessage;
                deviceMessage.time = static_cast<int32_t>(alarm->alarmTime);
                deviceMessage.deviceId = records::Bounded(alarm->id, 31);
                deviceMessage.message = records::Bounded(alarm->message, 255);
                deviceMessage.Write(note);
                Post(note);
                return;
            }
            LOGIC_MESSAGE note = Notice(LOT_Ui_DeviceAlarm, LM_UI);
            records::DeviceAlarm deviceAlarm;
            deviceAlarm.channel = static_cast<int32_t>(alarm->channelno);
            deviceAlarm.type = static_cast<int32_t>(alarm->type);
            deviceAlarm.status = alarm->status;
            deviceAlarm.time = alarm->alarmTime;
            deviceAlarm.level = alarm->alarmLevel;
            deviceAlarm.deviceId = records::Bounded(alarm->id, 31);
            deviceAlarm.Write(note);
            Post(note);
            return;
        }
        case RUDOP_cuDeviceStatus: {
            auto* status = dynamic_cast<CFLCUDeviceStatusRequest*>(message);
            if (status == nullptr) {
                return;
            }
            CDataCenter* store = logic_->GetDataCenter();
            if (store != nullptr && store->GetDeviceStatus(status->id) != status->status) {
                store->SetDeviceStatus(status->id, status->status);
                LOGIC_MESSAGE note = Notice(LOT_Ui_DeviceStatus, LM_UI);
                records::DeviceStatus{
                    .status = status->status, .fromDevice = 1, .deviceId = records::Bounded(status->id, 31)}
                    .Write(note);
                Post(note);
            }
            ReplyTo(message);
            return;
        }
        case RUDOP_cuPtzNotify: {
            auto* notify = dynamic_cast<CFLCUPtzNotifyRequest*>(message);
            if (notify == nullptr) {
                return;
            }
            LOGIC_MESSAGE note = Notice(LOT_Ui_PtzNotice, LM_UI);
            records::PtzNotice{.level = notify->level,
                               .channel = static_cast<int32_t>(notify->channelno),
                               .deviceId = records::Bounded(notify->id, 31),
                               .client = records::Bounded(notify->clientname, 63)}
                .Write(note);
            Post(note);
            ReplyTo(message);
            return;
        }
        case RUDOP_cuIVSAlarm:
            OnIvsAlarm(message, body, length);
            return;
        case RUDOP_cuIVSAlarmPic:
            OnIvsAlarmPicture(body, length);
            return;
        default:
            return;
    }
}
