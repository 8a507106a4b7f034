/*
 * Turns logic requests into wire requests for the CMS and sends them through the link. Handle
 * looks the message id up in kRoutes and runs the matching handler, which reads its typed record
 * from the message, fetches bulky data or stored queries from the store, fills a request and
 * passes it on together with the message, so that the answer can reach its requester. Grant
 * requests go to the grants object instead. The login handler leaves the user name and password
 * behind for later relogins and alarm updates. The Send methods at the end name no requester and
 * drop the send's result.
 */
#include "logic/cms/cmsrequests.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/log/clogger.h"
#include "base/ov_api/ov_number.h"
#include "base/ov_api/ov_os.h"
#include "base/ov_api/ov_string.h"
#include "base/text/textscan.h"
#include "logic/cms/cmsgrants.h"
#include "logic/cms/cmslogtexts.h"
#include "logic/cms/cmsoperationshelpers.h"
#include "logic/cms/cmsstore.h"
#include "logic/core/cmsfunctioncodes.h"
#include "logic/core/logicmdlimp.h"
#include "logic/core/records/records.h"
#include "logic/core/responseobject.h"
#include "logic/playback/playbackmode.h"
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

// Writes the id as an unsigned 32-bit number, so a negative one comes out without a sign: -1 gives
// "4294967295".
std::string Decimal(int32_t value)
{
    return std::to_string(static_cast<uint32_t>(value));
}

}  // namespace

// The texts of login and password-change requests hold passwords; their answers go back without.
void CCmsRequestTable::WipeSecrets(LOGIC_MESSAGE& answer)
{
    records::WipeCmsSecrets(answer);
}
// All three collaborators are borrowed. The link and the grants are held by reference and must
// outlive the table; the store must not be null, since the handlers call it without a check.
CCmsRequestTable::CCmsRequestTable(ICmsLink& link, ICmsStore* store, CCmsGrants& grants)
    : link_(link), store_(store), grants_(grants)
{
}

// Returns true as soon as a handler has run, even when that handler failed: the outcome is in
// *result alone. On false no route matched and *result is left as the caller set it.
bool CCmsRequestTable::Handle(const LOGIC_MESSAGE& msg, int32_t* result)
{
    // The row with code 0 ends the walk, so a message with id 0 never matches. The first matching
    // row wins, which makes a second row for the same code unreachable.
    for (const Route* route = kRoutes; route->code != 0; ++route) {
        if (route->code == msg.id) {
            *result = (this->*(route->handler))(msg);
            return true;
        }
    }
    return false;
}

// Replaces the password that the next login with a nonzero relogin field will send. At most 63
// characters are taken, the same bound HandleLogin uses.
void CCmsRequestTable::KeepPassword(const char* password)
{
    OV_CopyStringN(password_, sizeof(password_), password, 63);
}

// Several codes share one handler, and the handler may look at msg.id again. A new code for
// HandleGetFile also needs a case in its switch, or it ends as LR_NOT_HANDLED; HandlePtzPoint
// takes every code but LOT_Ptz_QueryPoint for a cruise load. The last row must stay last, because
// Handle stops there.
const CCmsRequestTable::Route CCmsRequestTable::kRoutes[] = {
    {LOT_Ptz_QueryPoint, &CCmsRequestTable::HandlePtzPoint},
    {LOT_Ptz_LoadCruise, &CCmsRequestTable::HandlePtzPoint},
    {LOT_Ptz_SaveCruise, &CCmsRequestTable::HandleSaveCruise},
    {LOT_Cms_Login, &CCmsRequestTable::HandleLogin},
    {LOT_Cms_GetUserGroups, &CCmsRequestTable::HandleUserGroups},
    {LOT_Cms_GetOrganization, &CCmsRequestTable::HandleGetFile},
    {LOT_Cms_GetMonitorScheme, &CCmsRequestTable::HandleGetFile},
    {LOT_Cms_UploadMonitorScheme, &CCmsRequestTable::HandleUploadMonitor},
    {LOT_Cms_LoadData, &CCmsRequestTable::HandleLoadData},
    {LOT_Cms_SaveData, &CCmsRequestTable::HandleSaveData},
    {LOT_Cms_DeviceStatus, &CCmsRequestTable::HandleDeviceStatus},
    {LOT_Cms_RequestVideo, &CCmsRequestTable::HandleRequestVideo},
    {LOT_Cms_QueryRecord, &CCmsRequestTable::HandleQueryRecord},
    {LOT_Cms_StartPlayback, &CCmsRequestTable::HandleStartPlayback},
    {LOT_Cms_ChangePassword, &CCmsRequestTable::HandleChangePassword},
    {LOT_Cms_StartMatrix, &CCmsRequestTable::HandleStartMatrix},
    {LOT_Cms_ControlMatrix, &CCmsRequestTable::HandleControlMatrix},
    {LOT_Cms_CloseMatrix, &CCmsRequestTable::HandleCloseMatrix},
    {LOT_Cms_StartTalk, &CCmsRequestTable::HandleStartTalk},
    {LOT_Cms_GetMapDocument, &CCmsRequestTable::HandleGetFile},
    {LOT_Cms_GetServerFile5, &CCmsRequestTable::HandleGetFile},
    {LOT_Cms_GetServerFile6, &CCmsRequestTable::HandleGetFile},
    {LOT_Cms_GetServerFile7, &CCmsRequestTable::HandleGetFile},
    {LOT_Cms_DoorStatus, &CCmsRequestTable::HandleDeviceStatus},
    {LOT_Cms_AlarmHostStatus, &CCmsRequestTable::HandleDeviceStatus},
    {LOT_Cms_PeDeviceStatus, &CCmsRequestTable::HandleDeviceStatus},
    {LOT_Cms_AlarmUpdate, &CCmsRequestTable::HandleAlarmUpdate},
    {LOT_Cms_FunMessage, &CCmsRequestTable::HandleFunMessage},
    {LOT_Cms_QueryFile, &CCmsRequestTable::HandleQueryFile},
    {LOT_Cms_QueryAlarm, &CCmsRequestTable::HandleQueryAlarm},
    {LOT_Cms_QueryRecordByAlarm, &CCmsRequestTable::HandleRecordByAlarm},
    {LOT_Cms_SaveTag, &CCmsRequestTable::HandleSaveTag},
    {LOT_Cms_QueryTag, &CCmsRequestTable::HandleQueryTag},
    {LOT_Cms_GetTvWallOrganization, &CCmsRequestTable::HandleGetFile},
    {LOT_Cms_QueryAlarmCount, &CCmsRequestTable::HandleAlarmCount},
    {LOT_Cms_DoorGrant, &CCmsRequestTable::HandleGrant},
    {LOT_Cms_AlarmHostGrant, &CCmsRequestTable::HandleGrant},
    {LOT_Cms_PeDeviceGrant, &CCmsRequestTable::HandleGrant},
    {0, nullptr},
};

// --- request handlers ---------------------------------------------------------------------

int32_t CCmsRequestTable::HandleLogin(const LOGIC_MESSAGE& msg)
{
    const records::CmsLogin login = records::CmsLogin::Read(msg);
    // Only a first login brings its own address and credentials and opens a new connection. A
    // relogin skips this block: it goes out on the present connection with the name and password
    // kept from before. Both are stored ahead of the connect, so they stay in place even when the
    // connect fails.
    if (login.relogin == 0) {
        char address[20];
        OV_CopyStringN(address, sizeof(address), login.address.c_str(), 19);
        OV_CopyStringN(userName_, sizeof(userName_), login.userName.c_str(), 63);
        OV_CopyStringN(password_, sizeof(password_), login.password.c_str(), 63);
        // The old connection goes with everything it still held.
        if (link_.Reconnect(address, login.port) < 0) {
            return LR_NO_CONNECTION;
        }
    }
    // From here on both kinds of login are the same, since the credentials are read from the
    // members and not from the record.
    const OV_Ref<CFLCULoginRequest> request = OV_MakeRef<CFLCULoginRequest>();
    request->id = 0;
    OV_CopyString(request->username, userName_);
    OV_CopyString(request->password, password_);
    return link_.SendAndKeep(request.get(), msg);
}

// The client id is the only content of this request; the message is needed just to route the
// answer back.
int32_t CCmsRequestTable::HandleUserGroups(const LOGIC_MESSAGE& msg)
{
    const OV_Ref<CFLCUGetUsergroupRequest> request = OV_MakeRef<CFLCUGetUsergroupRequest>();
    request->id = link_.ClientId();
    return link_.SendAndKeep(request.get(), msg);
}

int32_t CCmsRequestTable::HandleGetFile(const LOGIC_MESSAGE& msg)
{
    // The switch settles type and filename for each code, and one request is then built for all of
    // them. A case that cannot name its file returns before anything is sent.
    uint32_t type = 0;
    std::string filename;
    switch (msg.id) {
        case LOT_Cms_GetOrganization:
            type = kCmsFileOrganization;
            filename = Decimal(records::CmsGroupFile::Read(msg).groupId);
            break;
        // The one case that sets no filename: the type alone says what is wanted.
        case LOT_Cms_GetMonitorScheme:
            type = kCmsFileMonitorScheme;
            break;
        case LOT_Cms_GetMapDocument:
        case LOT_Cms_GetServerFile6:
        case LOT_Cms_GetServerFile7:
            // These three files belong to a department, and the store writes the first
            // department's id straight into filename. Without a department there is nothing to ask
            // for, and the caller gets a result of its own for that.
            if (!store_->FirstDepartmentId(&filename)) {
                return CMS_RESULT_NO_DEPARTMENT;
            }
            type = msg.id == LOT_Cms_GetMapDocument
                       ? kCmsFileMapDocument
                       : (msg.id == LOT_Cms_GetServerFile6 ? kCmsFileDoorMap : kCmsFilePeMap);
            break;
        case LOT_Cms_GetServerFile5:
            filename = records::CmsDataFile::Read(msg).fileName;
            // Files of this type are told apart by name only, so an empty name is turned down
            // here.
            if (filename.empty()) {
                return LR_BAD_PARAM;
            }
            type = kCmsFileByName;
            break;
        case LOT_Cms_GetTvWallOrganization:
            type = kCmsFileTvWallOrganization;
            filename = Decimal(records::CmsGroupFile::Read(msg).groupId);
            break;
        default:
            return LR_NOT_HANDLED;
    }
    const OV_Ref<CFLCUGetFileRequest> request = OV_MakeRef<CFLCUGetFileRequest>();
    request->id = link_.ClientId();
    request->type = type;
    OV_CopyString(request->filename, filename.c_str());
    return link_.SendAndKeep(request.get(), msg);
}

int32_t CCmsRequestTable::HandleUploadMonitor(const LOGIC_MESSAGE& msg)
{
    std::string scheme;
    // A scheme of 1048576 bytes is already refused; 1048575 is the longest that goes out. A failed
    // write and an oversized scheme give the same result, so the caller cannot tell them apart.
    if (!store_->WriteMonitorScheme(&scheme) || scheme.size() >= static_cast<size_t>(kMonitorSchemeLimit)) {
        return CMS_RESULT_WRITE_FAILED;
    }
    const OV_Ref<CFLCUUploadMonitorRequest> request = OV_MakeRef<CFLCUUploadMonitorRequest>();
    request->id = link_.ClientId();
    request->SetData(static_cast<int>(scheme.size()), scheme.data());
    // Stays the result when BuildBody fails, in which case nothing is sent. The body text belongs
    // to the request, whose reference is held until the send has returned.
    int32_t r = LR_ENCODE_FAILED;
    if (request->BuildBody() == 0) {
        r = link_.SendFormAndKeep(request.get(), request->bodyText.get(), request->bodyTextLength, msg);
    }
    return r;
}

int32_t CCmsRequestTable::HandleLoadData(const LOGIC_MESSAGE& msg)
{
    const OV_Ref<CFLCULoadDataRequest> request = OV_MakeRef<CFLCULoadDataRequest>();
    request->clientid = link_.ClientId();
    OV_CopyString(request->filename, records::CmsDataFile::Read(msg).fileName.c_str());
    return link_.SendAndKeep(request.get(), msg);
}

int32_t CCmsRequestTable::HandleSaveData(const LOGIC_MESSAGE& msg)
{
    // The message carries a key and a file name; the contents wait in the store under that key.
    const records::CmsDataFile save = records::CmsDataFile::Read(msg);
    std::string body;
    // A key without a body ends the request here, before there is anything to remove from the
    // store.
    if (!store_->GetFileBody(save.fileKey, &body)) {
        return LR_BAD_PARAM;
    }
    const OV_Ref<CFLCUSaveDataRequest> request = OV_MakeRef<CFLCUSaveDataRequest>();
    request->clientid = link_.ClientId();
    OV_CopyString(request->filename, save.fileName.c_str());
    request->SetData(static_cast<int>(body.size()), body.data());
    int32_t r = LR_ENCODE_FAILED;
    if (request->BuildBody() == 0) {
        r = link_.SendFormAndKeep(request.get(), request->bodyText.get(), request->bodyTextLength, msg);
    }
    // The stored body goes whether the build and the send worked or not, so failed saves leave
    // nothing behind in the store. It has to come after SetData has been given the body's bytes,
    // and a caller who wants to try again must store the body anew.
    store_->RemoveFileBody(save.fileKey);
    return r;
}

// Serves the status requests of devices, doors, alarm hosts and PE devices alike. The record's
// table field, not the message id, picks the type sent, so the requester has to fill it to match.
int32_t CCmsRequestTable::HandleDeviceStatus(const LOGIC_MESSAGE& msg)
{
    const OV_Ref<CFLCUGetDeviceStatusRequest> request = OV_MakeRef<CFLCUGetDeviceStatusRequest>();
    const records::CmsDeviceStatus asked = records::CmsDeviceStatus::Read(msg);
    request->type = static_cast<uint32_t>(asked.table);
    OV_CopyString(request->id, asked.deviceId.c_str());
    return link_.SendAndKeep(request.get(), msg);
}

int32_t CCmsRequestTable::HandleRequestVideo(const LOGIC_MESSAGE& msg)
{
    // The server names a camera as device id, "$" and channel number. The first source that
    // applies wins: a proxy route is taken as it stands, a device gets channel 0, and any other id
    // is looked up in the store. With isDevice set, "dev7" becomes "dev7$0"; a camera the store
    // places on channel 3 of dev7 becomes "dev7$3".
    const records::CmsRequestVideo video = records::CmsRequestVideo::Read(msg);
    char cameraId[32];
    if (!video.proxyRoute.empty()) {
        OV_CopyString(cameraId, video.proxyRoute.c_str());
    } else if (video.isDevice != 0) {
        OV_FormatString(cameraId, sizeof(cameraId), "%s$0", video.cameraId.c_str());
    } else {
        std::string device;
        int32_t number = 0;
        // An id the store cannot place on a device fails here, and no request is sent.
        if (!store_->ChannelOf(video.cameraId.c_str(), &device, &number)) {
            return LR_BAD_PARAM;
        }
        OV_FormatString(cameraId, sizeof(cameraId), "%s$%d", device.c_str(), number);
    }
    const OV_Ref<CFLCUVideoRequest> request = OV_MakeRef<CFLCUVideoRequest>();
    OV_CopyString(request->cameraid, cameraId);
    request->type = 1;
    request->mobile = 0;
    request->streamtype = static_cast<uint32_t>(video.streamType);
    return link_.SendAndKeep(request.get(), msg);
}

// Sends both passwords but leaves the kept one alone: the new password is used for relogins only
// after KeepPassword has been called with it.
int32_t CCmsRequestTable::HandleChangePassword(const LOGIC_MESSAGE& msg)
{
    const OV_Ref<CFLCUChangePasswordRequest> request = OV_MakeRef<CFLCUChangePasswordRequest>();
    const records::CmsChangePassword change = records::CmsChangePassword::Read(msg);
    request->unitId = link_.ClientId();
    OV_CopyString(request->newpassword, change.newPassword.c_str());
    OV_CopyString(request->oldpassword, change.oldPassword.c_str());
    return link_.SendAndKeep(request.get(), msg);
}

int32_t CCmsRequestTable::HandleStartMatrix(const LOGIC_MESSAGE& msg)
{
    std::string task;
    // The store builds the task text from the message, and its nonzero results go back to the
    // caller unchanged.
    const int32_t built = store_->BuildMatrixTask(msg, &task);
    if (built != 0) {
        return built;
    }
    // The same limit as for a monitor scheme; it also keeps the size well within the int that
    // SetTask takes.
    if (task.size() >= static_cast<size_t>(kMonitorSchemeLimit)) {
        return CMS_RESULT_WRITE_FAILED;
    }
    const OV_Ref<CFLCUMatrixStartRequest> request = OV_MakeRef<CFLCUMatrixStartRequest>();
    const records::CmsStartMatrix start = records::CmsStartMatrix::Read(msg);
    request->clientid = link_.ClientId();
    OV_CopyString(request->matrixId, start.decoderId.c_str());
    // Spreads the 32-bit output mask over one byte per output, lowest bit first. A mask of 5
    // (binary 101) sets output[0] and output[2] to 1 and the rest to 0; a mask of -1 sets all 32.
    for (int i = 0; i < 32; ++i) {
        request->output[i] = static_cast<uint8_t>((static_cast<uint32_t>(start.outputs) >> i) & 1u);
    }
    request->SetTask(task.c_str(), static_cast<int>(task.size()));
    int32_t r = LR_ENCODE_FAILED;
    if (request->BuildBody() == 0) {
        r = link_.SendFormAndKeep(request.get(), request->bodyText.get(), request->bodyTextLength, msg);
    }
    return r;
}

int32_t CCmsRequestTable::HandleControlMatrix(const LOGIC_MESSAGE& msg)
{
    const OV_Ref<CFLCUMatrixControlRequest> request = OV_MakeRef<CFLCUMatrixControlRequest>();
    const records::CmsControlMatrix control = records::CmsControlMatrix::Read(msg);
    request->clientid = link_.ClientId();
    OV_CopyString(request->matrixId, control.matrixId.c_str());
    request->type = static_cast<uint32_t>(control.type);
    request->tvIndex = static_cast<uint32_t>(control.screen);
    // The record has a single sub field whose meaning follows the type: for types 1 and 2 it goes
    // out as subTvIndex, for type 3 as splitNum. For other types it is not sent.
    if (request->type == 1 || request->type == 2) {
        request->subTvIndex = static_cast<uint32_t>(control.sub);
    } else if (request->type == 3) {
        request->splitNum = static_cast<uint32_t>(control.sub);
    }
    // A key of 0 or less means the command has no task. A positive key the store does not know is
    // no error either: the command then goes out without a task.
    if (control.bodyKey > 0) {
        std::string task;
        if (store_->GetFileBody(control.bodyKey, &task)) {
            // The stored text is cut at its first NUL byte, if it has one, so a body of 10 bytes
            // with a NUL at index 6 is sent as 6 bytes.
            request->SetTask(task.c_str(), static_cast<int>(strnlen(task.c_str(), task.size())));
        }
    }
    int32_t r = LR_ENCODE_FAILED;
    if (request->BuildBody() == 0) {
        r = link_.SendFormAndKeep(request.get(), request->bodyText.get(), request->bodyTextLength, msg);
    }
    // The stored task is used up by this one command, whatever came of the build and the send.
    // Removing it any earlier than the read above would lose the task.
    if (control.bodyKey > 0) {
        store_->RemoveFileBody(control.bodyKey);
    }
    return r;
}

int32_t CCmsRequestTable::HandleCloseMatrix(const LOGIC_MESSAGE& msg)
{
    const records::CmsCloseMatrix close = records::CmsCloseMatrix::Read(msg);
    const OV_Ref<CFLCUMatrixCloseRequest> request = OV_MakeRef<CFLCUMatrixCloseRequest>();
    request->clientid = link_.ClientId();
    OV_CopyString(request->matrixId, close.decoderId.c_str());
    // Unpacks the mask in the same bit order as HandleStartMatrix, so the same mask names the same
    // outputs when starting and closing. A close carries no task and therefore needs no form body.
    for (int i = 0; i < 32; ++i) {
        request->output[i] = static_cast<uint8_t>((static_cast<uint32_t>(close.outputs) >> i) & 1u);
    }
    return link_.SendAndKeep(request.get(), msg);
}

int32_t CCmsRequestTable::HandleStartTalk(const LOGIC_MESSAGE& msg)
{
    const OV_Ref<CFLCUStartTalkRequest> request = OV_MakeRef<CFLCUStartTalkRequest>();
    const auto talk = records::CmsStartTalk::Read(msg);
    OV_CopyString(request->cameraid, talk.deviceId.c_str());
    request->autiotype = static_cast<uint32_t>(talk.codec);
    // Type 2 talks to one channel, type 1 goes without a channel number. A flag of 0 gives type 1
    // whatever the channel says, and so does -1 in both fields. A flag of -1 with channel 2 still
    // gives type 2 with channelno 2.
    if (talk.channelFlag != 0 && !(talk.channel == -1 && talk.channelFlag == -1)) {
        request->type = 2;
        request->channelno = static_cast<uint32_t>(talk.channel);
    } else {
        request->type = 1;
    }
    return link_.SendAndKeep(request.get(), msg);
}

int32_t CCmsRequestTable::HandleAlarmUpdate(const LOGIC_MESSAGE& msg)
{
    // The target: device id "@" status "@" channel number.
    const records::CmsAlarmUpdate update = records::CmsAlarmUpdate::Read(msg);
    // The pointers below point into update.target, so update has to live, unchanged, until the
    // parts are copied out.
    const char* target = update.target.c_str();
    char device[256] = {};
    char status[256] = {};
    char channel[256] = {};
    // Finds at most two separators; parts that are missing stay empty. "dev7@2@5" gives device
    // "dev7", status "2" and channel "5"; "dev7@2" leaves the channel empty; "dev7" is a device
    // alone.
    const char* first = std::strchr(target, '@');
    const char* second = first != nullptr ? std::strchr(first + 1, '@') : nullptr;
    if (first != nullptr) {
        // The length is the distance to the separator, which keeps the "@" itself out: in
        // "dev7@2@5" the device takes 4 characters and the status 6 - 4 - 1 = 1.
        OV_CopyStringN(device, sizeof(device), target, static_cast<size_t>(first - target));
        if (second != nullptr) {
            OV_CopyStringN(status, sizeof(status), first + 1, static_cast<size_t>(second - first - 1));
            OV_CopyString(channel, second + 1);
        } else {
            OV_CopyString(status, first + 1);
        }
    } else {
        OV_CopyString(device, target);
    }
    const OV_Ref<CFLCUAlarmUpdateRequest> request = OV_MakeRef<CFLCUAlarmUpdateRequest>();
    request->channelno = OV_StrToUL(channel, nullptr, 10);
    OV_CopyString(request->devid, device);
    request->type = static_cast<uint32_t>(update.type);
    // Only the low byte of the status is sent, so 300 would go out as 44.
    request->status = OV_StrToUL(status, nullptr, 10) & 0xFFu;
    request->alarmLevel = static_cast<uint32_t>(update.level);
    request->alarmTime = static_cast<uint32_t>(update.alarmTime);
    request->userId = link_.ClientId();
    // The name comes from the last login that brought credentials, not from the message, so an
    // update is signed with the logged-in user.
    OV_CopyString(request->username, userName_);
    request->confirmTime = static_cast<uint32_t>(update.confirmTime);
    OV_CopyString(request->message, update.message.c_str());
    return link_.SendAndKeep(request.get(), msg);
}

int32_t CCmsRequestTable::HandleFunMessage(const LOGIC_MESSAGE& msg)
{
    const OV_Ref<CFLCUMessageRequest> request = OV_MakeRef<CFLCUMessageRequest>();
    request->code = FUN_CLIENT_MESSAGE;
    request->fromtype = 7;
    request->totype = 3;
    request->param1 = 0;
    request->param2 = 0;
    // Only the two texts come from the requester; the code, the from and to types and the
    // parameters are the same for every message sent this way.
    const records::CmsFunMessage fun = records::CmsFunMessage::Read(msg);
    OV_CopyString(request->msg1, fun.first.c_str());
    OV_CopyString(request->msg2, fun.second.c_str());
    return link_.SendAndKeep(request.get(), msg);
}

int32_t CCmsRequestTable::HandleQueryFile(const LOGIC_MESSAGE& msg)
{
    const OV_Ref<CFLCUQueryFileRequest> request = OV_MakeRef<CFLCUQueryFileRequest>();
    request->id = link_.ClientId();
    return link_.SendAndKeep(request.get(), msg);
}

// Handles two codes that read the same record and name the camera the same way, as in "dev7$3" for
// channel 3 of dev7. The channel is taken from the record as given, without a lookup in the store.
int32_t CCmsRequestTable::HandlePtzPoint(const LOGIC_MESSAGE& msg)
{
    const auto point = records::PtzQuery::Read(msg);
    char cameraId[32];
    OV_FormatString(cameraId, sizeof(cameraId), "%s$%d", point.deviceId.c_str(), point.channel);
    // Everything that is not a point query falls through to the cruise load below, so a third code
    // routed here would need a branch of its own.
    if (msg.id == LOT_Ptz_QueryPoint) {
        const OV_Ref<CFLCUQueryPointRequest> request = OV_MakeRef<CFLCUQueryPointRequest>();
        request->clientid = link_.ClientId();
        request->channelno = static_cast<uint32_t>(point.channel);
        OV_CopyString(request->cameraid, cameraId);
        OV_CopyString(request->devid, point.deviceId.c_str());
        return link_.SendAndKeep(request.get(), msg);
    }
    const OV_Ref<CFLCULoadCruiseRequest> request = OV_MakeRef<CFLCULoadCruiseRequest>();
    request->clientid = link_.ClientId();
    request->channelno = static_cast<uint32_t>(point.channel);
    OV_CopyString(request->devid, point.deviceId.c_str());
    OV_CopyString(request->cameraid, cameraId);
    return link_.SendAndKeep(request.get(), msg);
}

int32_t CCmsRequestTable::HandleQueryRecord(const LOGIC_MESSAGE& msg)
{
    CmsRecordQuery query;
    // The message holds just a key; the query itself was put into the store beforehand. An unknown
    // key ends the request before anything is sent.
    if (!store_->GetRecordQuery(records::KeyedRequest::Read(msg).key, &query)) {
        return LR_BAD_PARAM;
    }
    char cameraId[32];
    // A direct query names a device and gets channel 0; otherwise the id is a camera's and the
    // store gives its device and channel. The precision in the format limits how much of the
    // fixed-size id field is read to 31 characters.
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
    request->id = link_.ClientId();
    request->begintime = static_cast<uint32_t>(query.begin);
    request->endtime = static_cast<uint32_t>(query.end);
    OV_CopyString(request->cameraid, cameraId);
    request->source = query.source;
    request->type = query.type;
    // The source is a fixed-size field, so its full size is given as the bound on what may be read
    // from it.
    OV_CopyStringN(request->cardinfo, sizeof(request->cardinfo), query.cardinfo, sizeof(query.cardinfo));
    return link_.SendAndKeep(request.get(), msg);
}

// Looks the query up by key like the record query does, but sends device id and channel number as
// separate fields, so no camera id is put together and no channel lookup can fail.
int32_t CCmsRequestTable::HandleQueryAlarm(const LOGIC_MESSAGE& msg)
{
    CmsAlarmQuery query;
    if (!store_->GetAlarmQuery(records::KeyedRequest::Read(msg).key, &query)) {
        return LR_BAD_PARAM;
    }
    const OV_Ref<CFLCUQueryAlarmRequest> request = OV_MakeRef<CFLCUQueryAlarmRequest>();
    request->userId = link_.ClientId();
    OV_CopyStringN(request->devid, sizeof(request->devid), query.devid, sizeof(query.devid));
    request->channelno = static_cast<uint32_t>(query.channelno);
    request->startTime = static_cast<uint32_t>(query.start);
    request->endtime = static_cast<uint32_t>(query.end);
    request->type = static_cast<uint32_t>(query.type);
    request->devtype = static_cast<uint32_t>(query.devtype);
    return link_.SendAndKeep(request.get(), msg);
}

// The recording is asked for by alarm time and plan id alone; no camera or time range is sent.
int32_t CCmsRequestTable::HandleRecordByAlarm(const LOGIC_MESSAGE& msg)
{
    CmsAlarmRecordQuery query;
    if (!store_->GetAlarmRecordQuery(records::KeyedRequest::Read(msg).key, &query)) {
        return LR_BAD_PARAM;
    }
    const OV_Ref<CFLCUQueryRecordByAlarmRequest> request = OV_MakeRef<CFLCUQueryRecordByAlarmRequest>();
    request->id = link_.ClientId();
    request->alarmTime = static_cast<uint32_t>(query.alarmTime);
    request->planId = static_cast<uint32_t>(query.planId);
    return link_.SendAndKeep(request.get(), msg);
}

// Carries two time ranges, begin to end and begin2 to end2. They travel as 64-bit values, unlike
// the record and alarm queries, which narrow their times to 32 bits.
int32_t CCmsRequestTable::HandleQueryTag(const LOGIC_MESSAGE& msg)
{
    CmsTagQuery query;
    if (!store_->GetTagQuery(records::KeyedRequest::Read(msg).key, &query)) {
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
    QEL_LOG(LOG_FINE, "%s", cmslog::kQueryTagKept);
    return link_.SendAndKeep(request.get(), msg);
}

// No key is read from the message here: the store's call takes none and hands out the device id
// and type it has for the count. The message serves only to route the answer.
int32_t CCmsRequestTable::HandleAlarmCount(const LOGIC_MESSAGE& msg)
{
    std::string devid;
    int32_t devtype = 0;
    if (!store_->GetAlarmCountQuery(&devid, &devtype)) {
        return LR_BAD_PARAM;
    }
    const OV_Ref<CFLCUQueryAlarmCountRequest> request = OV_MakeRef<CFLCUQueryAlarmCountRequest>();
    request->userId = link_.ClientId();
    OV_CopyString(request->devid, devid.c_str());
    request->devtype = static_cast<uint32_t>(devtype);
    return link_.SendAndKeep(request.get(), msg);
}

// Builds the camera id the server expects into out. A nonzero direct takes id as a device and
// appends channel 0, which cannot fail: "dev7" gives "dev7$0". Otherwise the store has to know the
// channel; when it does not, false comes back and out is not written, so the caller must not use
// it.
bool CCmsRequestTable::CameraIdOf(const char* id, int32_t direct, char* out, size_t size)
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

int32_t CCmsRequestTable::HandleStartPlayback(const LOGIC_MESSAGE& msg)
{
    // The playback processor read the stored request and sends what the server is asked for along.
    const records::CmsStartPlayback start = records::CmsStartPlayback::Read(msg);
    if (start.id.empty()) {
        return LR_BAD_PARAM;  // no playback named
    }
    char cameraId[32];
    // The camera is resolved before the mode is looked at, so an unknown channel fails file and
    // time playbacks alike, and with a result other than the LR_BAD_PARAM of the record query.
    if (!CameraIdOf(start.id.c_str(), start.isDevice, cameraId, sizeof(cameraId))) {
        return CMS_RESULT_NO_PLAYBACK_CHANNEL;
    }
    // Playbacks and downloads of a record file go by the file, the others by time.
    if (IsFileMode(start.mode)) {
        const OV_Ref<CFLCUStartPlayBackRequest> request = OV_MakeRef<CFLCUStartPlayBackRequest>();
        request->id = link_.ClientId();
        request->source = static_cast<uint8_t>(start.source);
        request->ssId = static_cast<uint32_t>(start.ssId);
        request->handle = static_cast<uint32_t>(start.handle);
        // Disk id and file name are copied by their own lengths. Together with ssId and handle
        // they tell the server which recorded file to play, so this request has no time range.
        OV_CopyStringN(request->diskid, sizeof(request->diskid), start.diskId.data(), start.diskId.size());
        OV_CopyStringN(request->filename, sizeof(request->filename), start.fileName.data(), start.fileName.size());
        OV_CopyString(request->cameraid, cameraId);
        return link_.SendAndKeep(request.get(), msg);
    }
    // Playing by time needs just the camera, the source and the range; the record's file fields
    // are ignored for these modes.
    const OV_Ref<CFLCUTimePlayRequest> request = OV_MakeRef<CFLCUTimePlayRequest>();
    request->id = link_.ClientId();
    request->source = static_cast<uint8_t>(start.source);
    OV_CopyString(request->cameraid, cameraId);
    request->endtime = static_cast<uint32_t>(start.end);
    request->begintime = static_cast<uint32_t>(start.begin);
    return link_.SendAndKeep(request.get(), msg);
}

// Fetches the tag by the key in the message and sends it as a whole through SetTag. The tag is
// only read here and not removed from the store.
int32_t CCmsRequestTable::HandleSaveTag(const LOGIC_MESSAGE& msg)
{
    VIDEO_TAG_ENTRY tag;
    if (!store_->GetSaveTag(records::KeyedRequest::Read(msg).key, &tag)) {
        return LR_BAD_PARAM;
    }
    const OV_Ref<CFLCUSaveVideoTagRequest> request = OV_MakeRef<CFLCUSaveVideoTagRequest>();
    request->SetTag(tag);
    // Logged ahead of the send, so the line with this key appears in the log even when the send
    // then fails.
    QEL_LOG(LOG_FINE, cmslog::kSaveTagKept, records::KeyedRequest::Read(msg).key);
    return link_.SendAndKeep(request.get(), msg);
}

// The one handler that does not build its own request: the grants object sends it and its result
// is passed on. That result can be 1, for an unknown device, so a caller of Handle must not test
// for negative values only.
int32_t CCmsRequestTable::HandleGrant(const LOGIC_MESSAGE& msg)
{
    return grants_.AskFor(msg);
}

int32_t CCmsRequestTable::HandleSaveCruise(const LOGIC_MESSAGE& msg)
{
    const auto cruise = records::PtzQuery::Read(msg);
    std::string xml;
    const int32_t kept = store_->GetCruiseDocument(cruise.cameraId.c_str(), &xml);
    // The store's -1 is told apart from its other failures: it is reported as a bad parameter, any
    // other nonzero value as an encoding failure.
    if (kept == -1) {
        return LR_BAD_PARAM;
    }
    const OV_Ref<CFLCUSaveCruiseRequest> request = OV_MakeRef<CFLCUSaveCruiseRequest>();
    // The document has to fit the request's xml field with its terminating NUL, so the longest one
    // accepted is a character shorter than the field. A longer one is refused here and not cut,
    // since a cut XML document could not be parsed.
    if (kept != 0 || xml.size() >= sizeof(request->xml)) {
        return LR_ENCODE_FAILED;
    }
    request->clientid = link_.ClientId();
    request->channelno = static_cast<uint32_t>(cruise.channel);
    OV_CopyString(request->devid, cruise.deviceId.c_str());
    OV_FormatString(request->cameraid, sizeof(request->cameraid), "%s$%d", cruise.deviceId.c_str(), cruise.channel);
    OV_CopyString(request->xml, xml.c_str());
    const int32_t r = link_.SendAndKeep(request.get(), msg);
    return r;
}

// --- notifications that send ----------------------------------------------------------------

void CCmsRequestTable::SendStopVideo(const LOGIC_MESSAGE& msg)
{
    // Nobody waits for the answer, so SendOnly is used and its result is dropped. The session
    // number from the message is all the server gets to find the video by.
    const OV_Ref<CFLCUStopVideoRequest> request = OV_MakeRef<CFLCUStopVideoRequest>();
    request->session = static_cast<uint32_t>(records::CmsMediaSession::Read(msg).cmsSession);
    link_.SendOnly(request.get());
}

// Stops a playback by its session number, read from the same record type as for a live video; the
// separate request class is what tells the server which of the two is meant.
void CCmsRequestTable::SendStopPlayBack(const LOGIC_MESSAGE& msg)
{
    const OV_Ref<CFLCUStopPlayBackRequest> request = OV_MakeRef<CFLCUStopPlayBackRequest>();
    request->session = static_cast<uint32_t>(records::CmsMediaSession::Read(msg).cmsSession);
    link_.SendOnly(request.get());
}

void CCmsRequestTable::SendStopTalk(const LOGIC_MESSAGE& msg)
{
    const OV_Ref<CFLCUStopTalkRequest> request = OV_MakeRef<CFLCUStopTalkRequest>();
    const auto talk = records::CmsStopTalk::Read(msg);
    OV_CopyString(request->cameraid, talk.deviceId.c_str());
    request->session = static_cast<uint32_t>(talk.talkNumber);
    // A channel of -1 stands for a talk with the device itself and goes as type 1 without
    // channelno. Channel 0 is a real channel and goes as type 2.
    if (talk.channel == -1) {
        request->type = 1;
    } else {
        request->type = 2;
        request->channelno = static_cast<uint32_t>(talk.channel);
    }
    link_.SendOnly(request.get());
}

// Only tells the server. The connection stays open and the kept user name and password stay in
// place, so closing and any clean-up are up to the caller.
void CCmsRequestTable::SendLogout()
{
    QEL_LOG(LOG_FINE, "%s", cmslog::kLogout);
    const OV_Ref<CFLCULogoutRequest> request = OV_MakeRef<CFLCULogoutRequest>();
    request->id = link_.ClientId();
    link_.SendOnly(request.get());
}
