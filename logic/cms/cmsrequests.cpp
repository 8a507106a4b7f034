// The CMS session's requests: the route of each logic code to its handler, and what each handler
// checks in the data store and sends (one helper sends a request and keeps it in flight with its
// requester; notifications send and forget).
#include <cstdio>
#include <cstring>
#include <string>

#include "base/log/clogger.h"
#include "base/ov_api/ov_number.h"
#include "base/ov_api/ov_os.h"
#include "base/ov_api/ov_string.h"
#include "base/text/textscan.h"
#include "logic/cms/cmscommmdl.h"
#include "logic/cms/cmslogtexts.h"
#include "logic/cms/cmsoperationshelpers.h"
#include "logic/core/cmsfunctioncodes.h"
#include "logic/core/logicmdlimp.h"
#include "logic/core/responseobject.h"
#include "logic/text/logictext.h"
#include "protocol/clientops/grantops.h"
#include "protocol/clientops/matrixops.h"
#include "protocol/clientops2/alarmrecordops.h"
#include "protocol/clientops2/fileops.h"
#include "protocol/clientops2/liveops.h"
#include "protocol/clientops2/recordops.h"
#include "protocol/clientops2/tagops.h"
#include "protocol/rud/rudoperationid.h"
#include "protocol/session/sessionoperations.h"

using namespace cmsops;

namespace {

std::string Decimal(int32_t value)
{
    return std::to_string(static_cast<uint32_t>(value));
}

}  // namespace

// The texts of login and password-change requests hold passwords; their answers go back without.
void CCMSCommMdl::WipeSecrets(LOGIC_MESSAGE& answer)
{
    if (answer.id == LOT_Cms_Login) {
        std::memset(answer.text2 + kUserFieldOffset, 0, sizeof(answer.text2) - kUserFieldOffset);
    } else if (answer.id == LOT_Cms_ChangePassword) {
        std::memset(answer.text1, 0, sizeof(answer.text1));
        std::memset(answer.text2, 0, sizeof(answer.text2));
    }
}
const CCMSCommMdl::RequestRoute CCMSCommMdl::kRequestRoutes[] = {
    {LOT_Ptz_QueryPoint, &CCMSCommMdl::HandlePtzPoint},
    {LOT_Ptz_LoadCruise, &CCMSCommMdl::HandlePtzPoint},
    {LOT_Ptz_SaveCruise, &CCMSCommMdl::HandleSaveCruise},
    {LOT_Cms_Login, &CCMSCommMdl::HandleLogin},
    {LOT_Cms_GetUserGroups, &CCMSCommMdl::HandleUserGroups},
    {LOT_Cms_GetOrganization, &CCMSCommMdl::HandleGetFile},
    {LOT_Cms_GetMonitorScheme, &CCMSCommMdl::HandleGetFile},
    {LOT_Cms_UploadMonitorScheme, &CCMSCommMdl::HandleUploadMonitor},
    {LOT_Cms_LoadData, &CCMSCommMdl::HandleLoadData},
    {LOT_Cms_SaveData, &CCMSCommMdl::HandleSaveData},
    {LOT_Cms_DeviceStatus, &CCMSCommMdl::HandleDeviceStatus},
    {LOT_Cms_RequestVideo, &CCMSCommMdl::HandleRequestVideo},
    {LOT_Cms_QueryRecord, &CCMSCommMdl::HandleQueryRecord},
    {LOT_Cms_StartPlayback, &CCMSCommMdl::HandleStartPlayback},
    {LOT_Cms_ChangePassword, &CCMSCommMdl::HandleChangePassword},
    {LOT_Cms_StartMatrix, &CCMSCommMdl::HandleStartMatrix},
    {LOT_Cms_ControlMatrix, &CCMSCommMdl::HandleControlMatrix},
    {LOT_Cms_CloseMatrix, &CCMSCommMdl::HandleCloseMatrix},
    {LOT_Cms_StartTalk, &CCMSCommMdl::HandleStartTalk},
    {LOT_Cms_GetMapDocument, &CCMSCommMdl::HandleGetFile},
    {LOT_Cms_GetServerFile5, &CCMSCommMdl::HandleGetFile},
    {LOT_Cms_GetServerFile6, &CCMSCommMdl::HandleGetFile},
    {LOT_Cms_GetServerFile7, &CCMSCommMdl::HandleGetFile},
    {LOT_Cms_DoorStatus, &CCMSCommMdl::HandleDeviceStatus},
    {LOT_Cms_AlarmHostStatus, &CCMSCommMdl::HandleDeviceStatus},
    {LOT_Cms_PeDeviceStatus, &CCMSCommMdl::HandleDeviceStatus},
    {LOT_Cms_AlarmUpdate, &CCMSCommMdl::HandleAlarmUpdate},
    {LOT_Cms_FunMessage, &CCMSCommMdl::HandleFunMessage},
    {LOT_Cms_QueryFile, &CCMSCommMdl::HandleQueryFile},
    {LOT_Cms_QueryAlarm, &CCMSCommMdl::HandleQueryAlarm},
    {LOT_Cms_QueryRecordByAlarm, &CCMSCommMdl::HandleRecordByAlarm},
    {LOT_Cms_SaveTag, &CCMSCommMdl::HandleSaveTag},
    {LOT_Cms_QueryTag, &CCMSCommMdl::HandleQueryTag},
    {LOT_Cms_GetTvWallOrganization, &CCMSCommMdl::HandleGetFile},
    {LOT_Cms_QueryAlarmCount, &CCMSCommMdl::HandleAlarmCount},
    {LOT_Cms_DoorGrant, &CCMSCommMdl::HandleGrant},
    {LOT_Cms_AlarmHostGrant, &CCMSCommMdl::HandleGrant},
    {LOT_Cms_PeDeviceGrant, &CCMSCommMdl::HandleGrant},
    {0, nullptr},
};

// --- sending ------------------------------------------------------------------------------

void CCMSCommMdl::FillRequest(RUDMessageRequest* request)
{
    AddressRequest(request, static_cast<uint32_t>(NextSeq()));
}

int32_t CCMSCommMdl::SendAndKeep(RUDMessageRequest* request, const LOGIC_MESSAGE& msg)
{
    return SendToServer(request, static_cast<uint32_t>(NextSeq()), &msg);
}

int32_t CCMSCommMdl::SendOnly(RUDMessageRequest* request)
{
    return SendToServer(request, static_cast<uint32_t>(NextSeq()));
}

int32_t CCMSCommMdl::SendFormAndKeep(RUDMessageRequest* request, const char* body, int32_t length,
                                     const LOGIC_MESSAGE& msg)
{
    request->contentType = kContentOctetStream;
    if (length < RUDMessage::kLargeBodySize) {
        request->setBody(body, length);
        request->contentLength = length;
        return SendAndKeep(request, msg);
    }
    // A long body travels outside the message text: the encoded head, then the body, in one write.
    const OV_Ref<RUDMessageRequest> held(request);
    FillRequest(request);
    request->header.id = loginId_;
    request->header.unit = kClientUnit;
    request->header.session = loginSession_;
    request->contentLength = length;
    if (request->Encode() < 0) {
        return LR_ENCODE_FAILED;
    }
    const int32_t headLength = request->getTextLength() - length;
    const uint32_t sequence = request->header.sequence;
    const int32_t operation = request->header.operation;
    std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(headLength) + static_cast<size_t>(length)]);
    std::memcpy(buffer.get(), request->getText(), static_cast<size_t>(headLength));
    std::memcpy(buffer.get() + headLength, body, static_cast<size_t>(length));
    if (SendPrebuilt(std::move(buffer), headLength + length, sequence, operation, &msg) != 0) {
        return LR_QUEUE_FAILED;
    }
    return 0;
}

void CCMSCommMdl::SendHeartbeat()
{
    const OV_Ref<CFLCUHeartBeatRequest> request = OV_MakeRef<CFLCUHeartBeatRequest>();
    request->id = loginId_;
    request->expires = static_cast<uint32_t>(NowSeconds() - loginTime_);
    SendOnly(request.get());
}

// --- request handlers ---------------------------------------------------------------------

int32_t CCMSCommMdl::HandleLogin(const LOGIC_MESSAGE& msg)
{
    if (msg.param[1] == 0) {
        char address[20];
        OV_CopyStringN(address, sizeof(address), msg.text1, 19);
        SetCmsServerAddress(address);
        OV_CopyString(serverAddress_, address);
        serverPort_ = msg.param[0];
        OV_CopyStringN(userName_, sizeof(userName_), msg.text2, 63);
        OV_CopyStringN(password_, sizeof(password_), msg.text2 + kUserFieldOffset, 63);
        // The old connection goes with everything it still held.
        DropConnectionState();
        heartbeatTimer_ = -1;
        grants_.TimerGone();
        connected_ = 0;
        CreateConnection();
        if (CheckConnection() < 0) {
            return LR_NO_CONNECTION;
        }
    }
    const OV_Ref<CFLCULoginRequest> request = OV_MakeRef<CFLCULoginRequest>();
    request->id = 0;
    OV_CopyString(request->username, userName_);
    OV_CopyString(request->password, password_);
    return SendAndKeep(request.get(), msg);
}

int32_t CCMSCommMdl::HandleUserGroups(const LOGIC_MESSAGE& msg)
{
    const OV_Ref<CFLCUGetUsergroupRequest> request = OV_MakeRef<CFLCUGetUsergroupRequest>();
    request->id = loginId_;
    return SendAndKeep(request.get(), msg);
}

int32_t CCMSCommMdl::HandleGetFile(const LOGIC_MESSAGE& msg)
{
    uint32_t type = 0;
    std::string filename;
    switch (msg.id) {
        case LOT_Cms_GetOrganization:
            type = 1;
            filename = Decimal(msg.param[0]);
            break;
        case LOT_Cms_GetMonitorScheme:
            type = 4;
            break;
        case LOT_Cms_GetMapDocument:
        case LOT_Cms_GetServerFile6:
        case LOT_Cms_GetServerFile7:
            if (!store_->FirstDepartmentId(&filename)) {
                return CMS_RESULT_NO_DEPARTMENT;
            }
            type = msg.id == LOT_Cms_GetMapDocument ? 3 : (msg.id == LOT_Cms_GetServerFile6 ? 6 : 7);
            break;
        case LOT_Cms_GetServerFile5:
            if (msg.text1[0] == '\0') {
                return LR_BAD_PARAM;
            }
            type = 5;
            filename.assign(msg.text1, strnlen(msg.text1, 255));
            break;
        case LOT_Cms_GetTvWallOrganization:
            type = 10;
            filename = Decimal(msg.param[0]);
            break;
        default:
            return LR_NOT_HANDLED;
    }
    const OV_Ref<CFLCUGetFileRequest> request = OV_MakeRef<CFLCUGetFileRequest>();
    request->id = loginId_;
    request->type = type;
    OV_CopyString(request->filename, filename.c_str());
    return SendAndKeep(request.get(), msg);
}

int32_t CCMSCommMdl::HandleUploadMonitor(const LOGIC_MESSAGE& msg)
{
    std::string scheme;
    if (!store_->WriteMonitorScheme(&scheme) || scheme.size() >= static_cast<size_t>(kMonitorSchemeLimit)) {
        return CMS_RESULT_WRITE_FAILED;
    }
    const OV_Ref<CFLCUUploadMonitorRequest> request = OV_MakeRef<CFLCUUploadMonitorRequest>();
    request->id = loginId_;
    request->SetData(static_cast<int>(scheme.size()), scheme.data());
    int32_t r = LR_ENCODE_FAILED;
    if (request->BuildBody() == 0) {
        r = SendFormAndKeep(request.get(), request->bodyText.get(), request->bodyTextLength, msg);
    }
    return r;
}

int32_t CCMSCommMdl::HandleLoadData(const LOGIC_MESSAGE& msg)
{
    const OV_Ref<CFLCULoadDataRequest> request = OV_MakeRef<CFLCULoadDataRequest>();
    request->clientid = loginId_;
    OV_CopyString(request->filename, msg.text1);
    return SendAndKeep(request.get(), msg);
}

int32_t CCMSCommMdl::HandleSaveData(const LOGIC_MESSAGE& msg)
{
    std::string body;
    if (!store_->GetFileBody(msg.param[0], &body)) {
        return LR_BAD_PARAM;
    }
    const OV_Ref<CFLCUSaveDataRequest> request = OV_MakeRef<CFLCUSaveDataRequest>();
    request->clientid = loginId_;
    OV_CopyString(request->filename, msg.text1);
    request->SetData(static_cast<int>(body.size()), body.data());
    int32_t r = LR_ENCODE_FAILED;
    if (request->BuildBody() == 0) {
        r = SendFormAndKeep(request.get(), request->bodyText.get(), request->bodyTextLength, msg);
    }
    store_->RemoveFileBody(msg.param[0]);
    return r;
}

int32_t CCMSCommMdl::HandleDeviceStatus(const LOGIC_MESSAGE& msg)
{
    const OV_Ref<CFLCUGetDeviceStatusRequest> request = OV_MakeRef<CFLCUGetDeviceStatusRequest>();
    request->type = static_cast<uint32_t>(msg.param[0]);
    OV_CopyString(request->id, msg.text1);
    return SendAndKeep(request.get(), msg);
}

int32_t CCMSCommMdl::HandleRequestVideo(const LOGIC_MESSAGE& msg)
{
    char cameraId[32];
    if (msg.text2[0] != '\0') {
        OV_CopyString(cameraId, msg.text2);
    } else if (msg.param[0] != 0) {
        OV_FormatString(cameraId, sizeof(cameraId), "%s$0", msg.text1);
    } else {
        std::string device;
        int32_t number = 0;
        if (!store_->ChannelOf(msg.text1, &device, &number)) {
            return LR_BAD_PARAM;
        }
        OV_FormatString(cameraId, sizeof(cameraId), "%s$%d", device.c_str(), number);
    }
    const OV_Ref<CFLCUVideoRequest> request = OV_MakeRef<CFLCUVideoRequest>();
    OV_CopyString(request->cameraid, cameraId);
    request->type = 1;
    request->mobile = 0;
    request->streamtype = static_cast<uint32_t>(msg.param[1]);
    return SendAndKeep(request.get(), msg);
}

int32_t CCMSCommMdl::HandleChangePassword(const LOGIC_MESSAGE& msg)
{
    const OV_Ref<CFLCUChangePasswordRequest> request = OV_MakeRef<CFLCUChangePasswordRequest>();
    request->unitId = loginId_;
    OV_CopyString(request->newpassword, msg.text2);
    OV_CopyString(request->oldpassword, msg.text1);
    return SendAndKeep(request.get(), msg);
}

int32_t CCMSCommMdl::HandleStartMatrix(const LOGIC_MESSAGE& msg)
{
    std::string task;
    const int32_t built = store_->BuildMatrixTask(msg, &task);
    if (built != 0) {
        return built;
    }
    if (task.size() >= static_cast<size_t>(kMonitorSchemeLimit)) {
        return CMS_RESULT_WRITE_FAILED;
    }
    const OV_Ref<CFLCUMatrixStartRequest> request = OV_MakeRef<CFLCUMatrixStartRequest>();
    request->clientid = loginId_;
    OV_CopyString(request->matrixId, msg.text1);
    for (int i = 0; i < 32; ++i) {
        request->output[i] = static_cast<uint8_t>((static_cast<uint32_t>(msg.param[0]) >> i) & 1u);
    }
    request->SetTask(task.c_str(), static_cast<int>(task.size()));
    int32_t r = LR_ENCODE_FAILED;
    if (request->BuildBody() == 0) {
        r = SendFormAndKeep(request.get(), request->bodyText.get(), request->bodyTextLength, msg);
    }
    return r;
}

int32_t CCMSCommMdl::HandleControlMatrix(const LOGIC_MESSAGE& msg)
{
    const OV_Ref<CFLCUMatrixControlRequest> request = OV_MakeRef<CFLCUMatrixControlRequest>();
    request->clientid = loginId_;
    OV_CopyString(request->matrixId, msg.text1);
    request->type = static_cast<uint32_t>(msg.param[0]);
    request->tvIndex = static_cast<uint32_t>(msg.param[4]);
    if (request->type == 1 || request->type == 2) {
        request->subTvIndex = static_cast<uint32_t>(msg.param[6]);
    } else if (request->type == 3) {
        request->splitNum = static_cast<uint32_t>(msg.param[6]);
    }
    if (msg.param[1] > 0) {
        std::string task;
        if (store_->GetFileBody(msg.param[1], &task)) {
            request->SetTask(task.c_str(), static_cast<int>(strnlen(task.c_str(), task.size())));
        }
    }
    int32_t r = LR_ENCODE_FAILED;
    if (request->BuildBody() == 0) {
        r = SendFormAndKeep(request.get(), request->bodyText.get(), request->bodyTextLength, msg);
    }
    if (msg.param[1] > 0) {
        store_->RemoveFileBody(msg.param[1]);
    }
    return r;
}

int32_t CCMSCommMdl::HandleCloseMatrix(const LOGIC_MESSAGE& msg)
{
    const OV_Ref<CFLCUMatrixCloseRequest> request = OV_MakeRef<CFLCUMatrixCloseRequest>();
    request->clientid = loginId_;
    OV_CopyString(request->matrixId, msg.text1);
    for (int i = 0; i < 32; ++i) {
        request->output[i] = static_cast<uint8_t>((static_cast<uint32_t>(msg.param[0]) >> i) & 1u);
    }
    return SendAndKeep(request.get(), msg);
}

int32_t CCMSCommMdl::HandleStartTalk(const LOGIC_MESSAGE& msg)
{
    const OV_Ref<CFLCUStartTalkRequest> request = OV_MakeRef<CFLCUStartTalkRequest>();
    OV_CopyString(request->cameraid, msg.text1);
    request->autiotype = static_cast<uint32_t>(msg.param[0]);
    if (msg.param[9] != 0 && !(msg.param[8] == -1 && msg.param[9] == -1)) {
        request->type = 2;
        request->channelno = static_cast<uint32_t>(msg.param[8]);
    } else {
        request->type = 1;
    }
    return SendAndKeep(request.get(), msg);
}

int32_t CCMSCommMdl::HandleAlarmUpdate(const LOGIC_MESSAGE& msg)
{
    // text2: device id "@" status "@" channel number.
    char device[256] = {};
    char status[256] = {};
    char channel[256] = {};
    const char* first = std::strchr(msg.text2, '@');
    const char* second = first != nullptr ? std::strchr(first + 1, '@') : nullptr;
    if (first != nullptr) {
        OV_CopyStringN(device, sizeof(device), msg.text2, static_cast<size_t>(first - msg.text2));
        if (second != nullptr) {
            OV_CopyStringN(status, sizeof(status), first + 1, static_cast<size_t>(second - first - 1));
            OV_CopyString(channel, second + 1);
        } else {
            OV_CopyString(status, first + 1);
        }
    } else {
        OV_CopyString(device, msg.text2);
    }
    const OV_Ref<CFLCUAlarmUpdateRequest> request = OV_MakeRef<CFLCUAlarmUpdateRequest>();
    request->channelno = OV_StrToUL(channel, nullptr, 10);
    OV_CopyString(request->devid, device);
    request->type = static_cast<uint32_t>(msg.param[1]);
    request->status = OV_StrToUL(status, nullptr, 10) & 0xFFu;
    request->alarmLevel = static_cast<uint32_t>(msg.param[0]);
    request->alarmTime = static_cast<uint32_t>(msg.param[4]);
    request->userId = loginId_;
    OV_CopyString(request->username, userName_);
    request->confirmTime = static_cast<uint32_t>(msg.param[6]);
    OV_CopyString(request->message, msg.text1);
    return SendAndKeep(request.get(), msg);
}

int32_t CCMSCommMdl::HandleFunMessage(const LOGIC_MESSAGE& msg)
{
    const OV_Ref<CFLCUMessageRequest> request = OV_MakeRef<CFLCUMessageRequest>();
    request->code = FUN_CLIENT_MESSAGE;
    request->fromtype = 7;
    request->totype = 3;
    request->param1 = 0;
    request->param2 = 0;
    OV_CopyString(request->msg1, msg.text1);
    OV_CopyString(request->msg2, msg.text2);
    return SendAndKeep(request.get(), msg);
}

int32_t CCMSCommMdl::HandleQueryFile(const LOGIC_MESSAGE& msg)
{
    const OV_Ref<CFLCUQueryFileRequest> request = OV_MakeRef<CFLCUQueryFileRequest>();
    request->id = loginId_;
    return SendAndKeep(request.get(), msg);
}

int32_t CCMSCommMdl::HandlePtzPoint(const LOGIC_MESSAGE& msg)
{
    char cameraId[32];
    OV_FormatString(cameraId, sizeof(cameraId), "%s$%d", msg.text2, msg.param[1]);
    if (msg.id == LOT_Ptz_QueryPoint) {
        const OV_Ref<CFLCUQueryPointRequest> request = OV_MakeRef<CFLCUQueryPointRequest>();
        request->clientid = loginId_;
        request->channelno = static_cast<uint32_t>(msg.param[1]);
        OV_CopyString(request->cameraid, cameraId);
        OV_CopyString(request->devid, msg.text2);
        return SendAndKeep(request.get(), msg);
    }
    const OV_Ref<CFLCULoadCruiseRequest> request = OV_MakeRef<CFLCULoadCruiseRequest>();
    request->clientid = loginId_;
    request->channelno = static_cast<uint32_t>(msg.param[1]);
    OV_CopyString(request->devid, msg.text2);
    OV_CopyString(request->cameraid, cameraId);
    return SendAndKeep(request.get(), msg);
}

int32_t CCMSCommMdl::HandleQueryRecord(const LOGIC_MESSAGE& msg)
{
    CmsRecordQuery query;
    if (!store_->GetRecordQuery(msg.param[0], &query)) {
        return LR_BAD_PARAM;
    }
    char cameraId[32];
    if (query.direct != 0) {
        OV_FormatString(cameraId, sizeof(cameraId), "%.31s$0", query.id);
    } else {
        std::string device;
        int32_t number = 0;
        if (!store_->ChannelOf(query.id, &device, &number)) {
            return LR_BAD_PARAM;
        }
        OV_FormatString(cameraId, sizeof(cameraId), "%s$%d", device.c_str(), number);
    }
    const OV_Ref<CFLCUQueryRecordRequest> request = OV_MakeRef<CFLCUQueryRecordRequest>();
    request->id = loginId_;
    request->begintime = static_cast<uint32_t>(query.begin);
    request->endtime = static_cast<uint32_t>(query.end);
    OV_CopyString(request->cameraid, cameraId);
    request->source = query.source;
    request->type = query.type;
    OV_CopyStringN(request->cardinfo, sizeof(request->cardinfo), query.cardinfo, sizeof(query.cardinfo));
    return SendAndKeep(request.get(), msg);
}

int32_t CCMSCommMdl::HandleQueryAlarm(const LOGIC_MESSAGE& msg)
{
    CmsAlarmQuery query;
    if (!store_->GetAlarmQuery(msg.param[0], &query)) {
        return LR_BAD_PARAM;
    }
    const OV_Ref<CFLCUQueryAlarmRequest> request = OV_MakeRef<CFLCUQueryAlarmRequest>();
    request->userId = loginId_;
    OV_CopyStringN(request->devid, sizeof(request->devid), query.devid, sizeof(query.devid));
    request->channelno = static_cast<uint32_t>(query.channelno);
    request->startTime = static_cast<uint32_t>(query.start);
    request->endtime = static_cast<uint32_t>(query.end);
    request->type = static_cast<uint32_t>(query.type);
    request->devtype = static_cast<uint32_t>(query.devtype);
    return SendAndKeep(request.get(), msg);
}

int32_t CCMSCommMdl::HandleRecordByAlarm(const LOGIC_MESSAGE& msg)
{
    CmsAlarmRecordQuery query;
    if (!store_->GetAlarmRecordQuery(msg.param[0], &query)) {
        return LR_BAD_PARAM;
    }
    const OV_Ref<CFLCUQueryRecordByAlarmRequest> request = OV_MakeRef<CFLCUQueryRecordByAlarmRequest>();
    request->id = loginId_;
    request->alarmTime = static_cast<uint32_t>(query.alarmTime);
    request->planId = static_cast<uint32_t>(query.planId);
    return SendAndKeep(request.get(), msg);
}

int32_t CCMSCommMdl::HandleQueryTag(const LOGIC_MESSAGE& msg)
{
    CmsTagQuery query;
    if (!store_->GetTagQuery(msg.param[0], &query)) {
        return LR_BAD_PARAM;
    }
    const OV_Ref<CFLCUQueryVideoTagRequest> request = OV_MakeRef<CFLCUQueryVideoTagRequest>();
    OV_CopyStringN(request->department, sizeof(request->department), query.department, sizeof(query.department));
    OV_CopyStringN(request->devid, sizeof(request->devid), query.devid, sizeof(query.devid));
    OV_CopyStringN(request->cameraid, sizeof(request->cameraid), query.cameraid, sizeof(query.cameraid));
    request->begintime = static_cast<uint64_t>(query.begin);
    request->endtime = static_cast<uint64_t>(query.end);
    request->begintime2 = static_cast<uint64_t>(query.begin2);
    request->endtime2 = static_cast<uint64_t>(query.end2);
    OV_CopyStringN(request->keywords, sizeof(request->keywords), query.keywords, sizeof(query.keywords));
    QEL_LOG(LOG_INFO, "%s", cmslog::kQueryTagKept);
    return SendAndKeep(request.get(), msg);
}

int32_t CCMSCommMdl::HandleAlarmCount(const LOGIC_MESSAGE& msg)
{
    std::string devid;
    int32_t devtype = 0;
    if (!store_->GetAlarmCountQuery(&devid, &devtype)) {
        return LR_BAD_PARAM;
    }
    const OV_Ref<CFLCUQueryAlarmCountRequest> request = OV_MakeRef<CFLCUQueryAlarmCountRequest>();
    request->userId = loginId_;
    OV_CopyString(request->devid, devid.c_str());
    request->devtype = static_cast<uint32_t>(devtype);
    return SendAndKeep(request.get(), msg);
}

bool CCMSCommMdl::CameraIdOf(const char* id, int32_t direct, char* out, size_t size)
{
    if (direct != 0) {
        OV_FormatString(out, static_cast<int>(size), "%.31s$0", id);
        return true;
    }
    std::string device;
    int32_t number = 0;
    if (!store_->ChannelOf(id, &device, &number)) {
        return false;
    }
    OV_FormatString(out, static_cast<int>(size), "%s$%d", device.c_str(), number);
    return true;
}

int32_t CCMSCommMdl::HandleStartPlayback(const LOGIC_MESSAGE& msg)
{
    char cameraId[32];
    if (msg.param[1] == 0 || msg.param[1] == 4) {
        CmsFilePlayback playback;
        if (!store_->GetFilePlayback(msg.param[0], &playback)) {
            return LR_BAD_PARAM;
        }
        playback.id[sizeof(playback.id) - 1] = '\0';
        if (!CameraIdOf(playback.id, playback.direct, cameraId, sizeof(cameraId))) {
            return CMS_RESULT_NO_PLAYBACK_CHANNEL;
        }
        const OV_Ref<CFLCUStartPlayBackRequest> request = OV_MakeRef<CFLCUStartPlayBackRequest>();
        request->id = loginId_;
        request->source = playback.entry.source;
        request->ssId = playback.entry.ssId;
        request->handle = playback.entry.handle;
        OV_CopyStringN(request->diskid, sizeof(request->diskid), playback.entry.diskId, sizeof(playback.entry.diskId));
        OV_CopyStringN(request->filename, sizeof(request->filename), playback.entry.fileName,
                       sizeof(playback.entry.fileName));
        OV_CopyString(request->cameraid, cameraId);
        return SendAndKeep(request.get(), msg);
    }
    CmsTimePlayback playback;
    if (!store_->GetTimePlayback(msg.param[0], &playback)) {
        return LR_BAD_PARAM;
    }
    playback.id[sizeof(playback.id) - 1] = '\0';
    if (!CameraIdOf(playback.id, playback.direct, cameraId, sizeof(cameraId))) {
        return CMS_RESULT_NO_PLAYBACK_CHANNEL;
    }
    const OV_Ref<CFLCUTimePlayRequest> request = OV_MakeRef<CFLCUTimePlayRequest>();
    request->id = loginId_;
    request->source = playback.source;
    OV_CopyString(request->cameraid, cameraId);
    request->endtime = static_cast<uint32_t>(playback.end);
    request->begintime = static_cast<uint32_t>(playback.begin);
    return SendAndKeep(request.get(), msg);
}

int32_t CCMSCommMdl::HandleSaveTag(const LOGIC_MESSAGE& msg)
{
    VIDEO_TAG_ENTRY tag;
    if (!store_->GetSaveTag(msg.param[0], &tag)) {
        return LR_BAD_PARAM;
    }
    const OV_Ref<CFLCUSaveVideoTagRequest> request = OV_MakeRef<CFLCUSaveVideoTagRequest>();
    request->SetTag(tag);
    QEL_LOG(LOG_INFO, cmslog::kSaveTagKept, msg.param[0]);
    return SendAndKeep(request.get(), msg);
}

int32_t CCMSCommMdl::HandleSaveCruise(const LOGIC_MESSAGE& msg)
{
    std::string xml;
    const int32_t kept = store_->GetCruiseDocument(msg.text1, &xml);
    if (kept == -1) {
        return LR_BAD_PARAM;
    }
    const OV_Ref<CFLCUSaveCruiseRequest> request = OV_MakeRef<CFLCUSaveCruiseRequest>();
    if (kept != 0 || xml.size() >= sizeof(request->xml)) {
        return LR_ENCODE_FAILED;
    }
    request->clientid = loginId_;
    request->channelno = static_cast<uint32_t>(msg.param[1]);
    OV_CopyString(request->devid, msg.text2);
    OV_FormatString(request->cameraid, sizeof(request->cameraid), "%s$%d", msg.text2, msg.param[1]);
    OV_CopyString(request->xml, xml.c_str());
    const int32_t r = SendAndKeep(request.get(), msg);
    return r;
}

// --- notifications that send ----------------------------------------------------------------

void CCMSCommMdl::SendStopVideo(const LOGIC_MESSAGE& msg)
{
    const OV_Ref<CFLCUStopVideoRequest> request = OV_MakeRef<CFLCUStopVideoRequest>();
    request->session = static_cast<uint32_t>(msg.param[0]);
    SendOnly(request.get());
}

void CCMSCommMdl::SendStopPlayBack(const LOGIC_MESSAGE& msg)
{
    const OV_Ref<CFLCUStopPlayBackRequest> request = OV_MakeRef<CFLCUStopPlayBackRequest>();
    request->session = static_cast<uint32_t>(msg.param[0]);
    SendOnly(request.get());
}

void CCMSCommMdl::SendStopTalk(const LOGIC_MESSAGE& msg)
{
    const OV_Ref<CFLCUStopTalkRequest> request = OV_MakeRef<CFLCUStopTalkRequest>();
    OV_CopyString(request->cameraid, msg.text1);
    request->session = static_cast<uint32_t>(msg.param[0]);
    if (msg.param[1] == -1) {
        request->type = 1;
    } else {
        request->type = 2;
        request->channelno = static_cast<uint32_t>(msg.param[1]);
    }
    SendOnly(request.get());
}

void CCMSCommMdl::SendLogout()
{
    QEL_LOG(LOG_INFO, "%s", cmslog::kLogout);
    const OV_Ref<CFLCULogoutRequest> request = OV_MakeRef<CFLCULogoutRequest>();
    request->id = loginId_;
    SendOnly(request.get());
}
