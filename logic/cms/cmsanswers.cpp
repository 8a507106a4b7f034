// The CMS session's answers: each server answer matched to what was sent, and what each kind of
// answer becomes for its requester (the answer table below).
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

std::string g_cmsProgramFolder;  // where "filesvr.xml" goes; set by the application at start-up

void CCMSCommMdl::SetProgramFolder(const char* folder)
{
    g_cmsProgramFolder = folder != nullptr ? folder : "";
}

void CCMSCommMdl::OnSaveTagResponse(RUDMessage* message, int32_t status, const LOGIC_MESSAGE& requester)
{
    VIDEO_TAG_ENTRY tag;
    auto* saved = dynamic_cast<CFLCUSaveVideoTagResponse*>(message);
    if (saved == nullptr) {
        Answer(requester, LR_BAD_ANSWER);
        return;
    }
    if (!store_->GetSaveTag(requester.param[0], &tag)) {
        return;  // the tag is gone: nobody waits for it
    }
    QEL_LOG(LOG_INFO, cmslog::kSaveTagAnswered, requester.param[0]);
    LOGIC_MESSAGE answer = BuildResponse(requester, LR_OK);
    answer.param[1] = status;
    SetParam64(answer, 4, static_cast<int32_t>(saved->type));
    SetParam64(answer, 6, static_cast<int32_t>(saved->result));
    AnswerMsg(answer);
}

void CCMSCommMdl::OnEntryListResponse(int32_t op, int32_t status, const LOGIC_MESSAGE& requester, const char* body,
                                      int32_t length)
{
    const int32_t key = requester.param[0];
    switch (op) {
        case RUDOP_cuQueryRecord: {
            CmsRecordQuery query;
            if (!store_->GetRecordQuery(key, &query)) {
                return;  // the query is gone: nothing to keep, nobody to answer
            }
            CmsEntryResult kept;
            const bool hadResult = store_->GetRecordResult(key, &kept);
            CmsEntryResult result = AccumulateEntries(hadResult ? &kept : nullptr, body, length, kRecordEntrySize);
            result.begin = query.begin;
            result.end = query.end;
            store_->SetRecordResult(key, std::move(result));
            break;
        }
        case RUDOP_cuRecQueryByAlarm: {
            // Records of an alarm replace what was kept; they add nothing to a search.
            CmsEntryResult result = AccumulateEntries(nullptr, body, length, kRecordEntrySize);
            result.added = 0;
            store_->SetRecordResult(key, std::move(result));
            break;
        }
        case RUDOP_cuQueryAlarm:
            store_->SetAlarmResult(key, AccumulateEntries(nullptr, body, length, kAlarmEntrySize));
            break;
        case RUDOP_cuQueryVideoTag: {
            CmsTagQuery query;
            if (!store_->GetTagQuery(key, &query)) {
                return;
            }
            QEL_LOG(LOG_INFO, cmslog::kQueryTagAnswered, key);
            CmsEntryResult kept;
            const bool hadResult = store_->GetTagResult(key, &kept);
            CmsEntryResult result = AccumulateEntries(hadResult ? &kept : nullptr, body, length, kTagEntrySize);
            QEL_LOG(LOG_INFO, cmslog::kQueryTagFound, result.total);
            store_->SetTagResult(key, std::move(result));
            break;
        }
        default:
            break;
    }
    LOGIC_MESSAGE answer = BuildResponse(requester, LR_OK);
    answer.param[0] = status;
    AnswerMsg(answer);
}

// --- server messages ----------------------------------------------------------------------

void CCMSCommMdl::OnGrantAnswer(RUDMessage* message)
{
    // A grant asked for by a requester (door controllers, alarm hosts, PE devices) answers it.
    RUD_IN_FLIGHT sent;
    if (TakeInFlight(message, &sent) == kMatched && sent.hasRequester) {
        const int32_t status = static_cast<RUDMessageResponse*>(message)->statusCode;
        LOGIC_MESSAGE answer = BuildResponse(sent.requester, IsSuccessStatus(status) ? LR_OK : LR_HTTP_STATUS);
        if (!IsSuccessStatus(status)) {
            answer.param[0] = status;
        }
        AnswerMsg(answer);
        return;
    }
    grants_.OnAnswer(message);
}

int CCMSCommMdl::onMessage(int32_t, int32_t, RUDMessage* message)
{
    if (message == nullptr) {
        return 0;
    }
    if (message->Kind() == 2 && message->header.operation == RUDOP_cuDeviceGrant) {
        OnGrantAnswer(message);
        return 0;
    }
    if (message->Kind() == 2) {
        const HTTPCommon& http = message->Http();
        OnRudResponse(message, http.getBody(), http.getBodyLength());
    }
    if (message->Kind() == 1) {
        const HTTPCommon& http = message->Http();
        serverMessages_.OnServerRequest(message, http.getBody(), http.getBodyLength());
    }
    return 0;
}

int CCMSCommMdl::onLargeMessage(int32_t, int32_t, RUDMessage* message, char* body)
{
    if (message != nullptr && message->Kind() == 1) {
        serverMessages_.OnServerRequest(message, body, message->Http().contentLength);
        return 0;
    }
    if (message == nullptr || message->Kind() != 2) {
        return 0;
    }
    const int32_t op = message->header.operation;
    const int32_t length = message->Http().contentLength;
    if (IsIn(op, {RUDOP_cuGetFile, RUDOP_cuQueryRecord, RUDOP_cuLoadData, RUDOP_cuQueryAlarm, RUDOP_cuRecQueryByAlarm,
                  RUDOP_cuSaveVideoTag, RUDOP_cuQueryVideoTag})) {
        OnRudResponse(message, body, length);
        return 0;
    }
    // Other long answers: only a refusal is passed on.
    const int32_t status = static_cast<RUDMessageResponse*>(message)->statusCode;
    if (IsSuccessStatus(status)) {
        TakeInFlight(message);
        return 0;
    }
    OnRudResponse(message, body, length);
    return 0;
}

// What each answer becomes for its requester, by operation. An operation not listed (the function
// message) answers nothing on success.
const CCMSCommMdl::AnswerRoute CCMSCommMdl::kAnswerRoutes[] = {
    {RUDOP_cuLogin, [](CCMSCommMdl& s, const CmsAnswer& a) { s.OnLoginResponse(a.message, a.requester); }},
    {RUDOP_cuGetFile,
     [](CCMSCommMdl& s, const CmsAnswer& a) { s.OnGetFileResponse(a.message, a.requester, a.body, a.length); }},
    {RUDOP_cuChangePassword, [](CCMSCommMdl& s, const CmsAnswer& a) { s.OnChangePasswordResponse(a.requester); }},
    {RUDOP_cuGetUserGroups, [](CCMSCommMdl& s, const CmsAnswer& a) { s.OnUserGroupsResponse(a.message, a.requester); }},
    {RUDOP_cuGetDeviceStatus,
     [](CCMSCommMdl& s, const CmsAnswer& a) { s.OnDeviceStatusResponse(a.message, a.requester); }},
    {RUDOP_cuLoadData,
     [](CCMSCommMdl& s, const CmsAnswer& a) { s.OnLoadDataResponse(a.message, a.requester, a.body, a.length); }},
    {RUDOP_cuQueryFile, [](CCMSCommMdl& s, const CmsAnswer& a) { s.OnQueryFileResponse(a.message, a.requester); }},
    {RUDOP_cuSaveVideoTag,
     [](CCMSCommMdl& s, const CmsAnswer& a) { s.OnSaveTagResponse(a.message, a.status, a.requester); }},
    {RUDOP_cuQueryRecord, &CCMSCommMdl::AnswerEntryList},
    {RUDOP_cuQueryAlarm, &CCMSCommMdl::AnswerEntryList},
    {RUDOP_cuRecQueryByAlarm, &CCMSCommMdl::AnswerEntryList},
    {RUDOP_cuQueryVideoTag, &CCMSCommMdl::AnswerEntryList},
    {RUDOP_cuQueryAlarmCount, &CCMSCommMdl::AnswerEntryList},
    // The answer object itself goes to the requester.
    {RUDOP_cuRequestVideo, &CCMSCommMdl::AnswerWithObject},
    {RUDOP_cuStartPlayBack, &CCMSCommMdl::AnswerWithObject},
    {RUDOP_cuQueryPoint, &CCMSCommMdl::AnswerWithObject},
    {RUDOP_cuLoadCruise, &CCMSCommMdl::AnswerWithObject},
    {RUDOP_cuSaveCruise, &CCMSCommMdl::AnswerWithObject},
    {RUDOP_cuStartTimePlayback, &CCMSCommMdl::AnswerWithObject},
    {RUDOP_cuStartTalk, &CCMSCommMdl::AnswerWithObject},
    // Success is all there is to say.
    {RUDOP_cuUploadMonitorPlay, &CCMSCommMdl::AnswerOk},
    {RUDOP_cuSaveData, &CCMSCommMdl::AnswerOk},
    {RUDOP_cuStopMatrix, &CCMSCommMdl::AnswerOk},
    {RUDOP_cuStartMatrix, &CCMSCommMdl::AnswerOk},
    {RUDOP_cuCloseMatrix, &CCMSCommMdl::AnswerOk},
    {RUDOP_cuAlarmUpdate, &CCMSCommMdl::AnswerOk},
    {RUDOP_cuControlMatrix, &CCMSCommMdl::AnswerOk},
    {0, nullptr},
};

void CCMSCommMdl::AnswerEntryList(CCMSCommMdl& session, const CmsAnswer& a)
{
    session.OnEntryListResponse(a.operation, a.status, a.requester, a.body, a.length);
}

void CCMSCommMdl::AnswerWithObject(CCMSCommMdl& session, const CmsAnswer& a)
{
    LOGIC_MESSAGE answer = BuildResponse(a.requester, LR_OK);
    AttachResponseObject(answer, a.message);
    session.AnswerMsg(answer);
}

void CCMSCommMdl::AnswerOk(CCMSCommMdl& session, const CmsAnswer& a)
{
    session.Answer(a.requester, LR_OK);
}

void CCMSCommMdl::OnRudResponse(RUDMessage* message, const char* body, int32_t length)
{
    const int32_t op = message->header.operation;
    RUD_IN_FLIGHT sent;
    // Answers of what was sent and forgotten (logout, heartbeats, stop notices) end here.
    if (TakeInFlight(message, &sent) != kMatched || !sent.hasRequester) {
        return;
    }
    const LOGIC_MESSAGE& requester = sent.requester;
    const int32_t status = static_cast<RUDMessageResponse*>(message)->statusCode;
    if (!IsSuccessStatus(status)) {
        LOGIC_MESSAGE answer = BuildResponse(requester, LR_HTTP_STATUS);
        answer.param[0] = status;
        WipeSecrets(answer);
        AnswerMsg(answer);
        if (op == RUDOP_cuLogin && tcp_ != nullptr) {
            tcp_->close();
            connected_ = 0;
        }
        return;
    }
    const CmsAnswer answer{message, op, status, requester, body, length};
    for (const AnswerRoute* route = kAnswerRoutes; route->answer != nullptr; ++route) {
        if (route->operation == op) {
            route->answer(*this, answer);
            return;
        }
    }
    // Any other operation (the function message among them) answers nothing on success.
}

void CCMSCommMdl::OnLoginResponse(RUDMessage* message, const LOGIC_MESSAGE& requester)
{
    auto* login = dynamic_cast<CFLCULoginResponse*>(message);
    if (login == nullptr) {
        LOGIC_MESSAGE answer = BuildResponse(requester, LR_BAD_ANSWER);
        WipeSecrets(answer);
        AnswerMsg(answer);
        return;
    }
    loginId_ = login->id;
    loginSession_ = message->header.session;
    loginTime_ = NowSeconds();
    if (tcp_ != nullptr) {
        if (heartbeatTimer_ != -1) {
            tcp_->killTimer(heartbeatTimer_);
        }
        const uint32_t period = CFLCULoginResponse::HeartbeatPeriodMs(login->expires);
        heartbeatPeriodMs_.store(static_cast<int32_t>(period));
        heartbeatTimer_ = tcp_->setTimer(period, period, CMS_TIMER_HEARTBEAT);
    }
    LOGIC_MESSAGE answer = BuildResponse(requester, LR_OK);
    answer.param[1] = static_cast<int32_t>(loginId_);
    WipeSecrets(answer);
    AnswerMsg(answer);
}

void CCMSCommMdl::OnUserGroupsResponse(RUDMessage* message, const LOGIC_MESSAGE& requester)
{
    auto* groups = dynamic_cast<CFLCUGetUsergroupResponse*>(message);
    if (groups == nullptr) {
        Answer(requester, LR_BAD_ANSWER);
        return;
    }
    store_->SetUserGroups(groups->groupid, groups->groupCount);
    Answer(requester, LR_OK);
}

void CCMSCommMdl::OnGetFileResponse(RUDMessage*, const LOGIC_MESSAGE& requester, const char* body, int32_t length)
{
    if (body == nullptr || length < 0) {
        length = 0;
    }
    int32_t result = LR_OK;
    LOGIC_MESSAGE answer = BuildResponse(requester, LR_OK);
    switch (requester.id) {
        case LOT_Cms_GetOrganization:
            if (store_->StoreOrganisation(requester.param[0], body != nullptr ? body : "", length) < 0) {
                result = LR_BAD_ANSWER;
            }
            break;
        case LOT_Cms_GetMonitorScheme: {
            const std::string text(body != nullptr ? body : "", static_cast<size_t>(length));
            if (store_->StoreMonitorScheme(text.c_str()) < 0) {
                result = LR_BAD_ANSWER;
            }
            break;
        }
        case LOT_Cms_GetMapDocument:
        case LOT_Cms_GetServerFile5:
        case LOT_Cms_GetServerFile6:
        case LOT_Cms_GetServerFile7:
            if (length < 1) {
                result = CMS_RESULT_EMPTY_FILE;
            } else {
                const int32_t slot = requester.id == LOT_Cms_GetMapDocument   ? 3
                                     : requester.id == LOT_Cms_GetServerFile5 ? 5
                                     : requester.id == LOT_Cms_GetServerFile6 ? 6
                                                                              : 7;
                store_->StoreServerText(slot, body, length);
            }
            break;
        case LOT_Cms_GetTvWallOrganization: {
            // Kept with its terminating zero.
            std::string kept(body != nullptr ? body : "", static_cast<size_t>(length));
            answer.param[6] = store_->AddFileBody(kept.c_str(), length + 1);
            answer.param[7] = 0;
            break;
        }
        default:
            break;
    }
    answer.result = result;
    AnswerMsg(answer);
}

void CCMSCommMdl::OnLoadDataResponse(RUDMessage* message, const LOGIC_MESSAGE& requester, const char* body,
                                     int32_t length)
{
    auto* load = dynamic_cast<CFLCULoadDataResponse*>(message);
    if (load == nullptr || body == nullptr || length <= 0) {
        Answer(requester, LR_BAD_ANSWER);
        return;
    }
    load->ParseBody(body, length);
    const char* xml = load->xml != nullptr ? load->xml.get() : "";
    const size_t decoded = std::strlen(xml);
    const size_t take = load->size < decoded ? load->size : decoded;
    LOGIC_MESSAGE answer = BuildResponse(requester, LR_OK);
    answer.param[0] = store_->AddFileBody(xml, static_cast<int32_t>(take));
    AnswerMsg(answer);
}

void CCMSCommMdl::OnDeviceStatusResponse(RUDMessage* message, const LOGIC_MESSAGE& requester)
{
    auto* status = dynamic_cast<CFLCUGetDeviceStatusResponse*>(message);
    if (status == nullptr) {
        Answer(requester, LR_BAD_ANSWER);
        return;
    }
    store_->StoreDeviceStatus(requester.param[0], requester.text1, status->status);
    LOGIC_MESSAGE answer = BuildResponse(requester, LR_OK);
    answer.param[0] = static_cast<int32_t>(status->status);
    AnswerMsg(answer);
}

void CCMSCommMdl::OnChangePasswordResponse(const LOGIC_MESSAGE& requester)
{
    requests_.KeepPassword(requester.text2);
    LOGIC_MESSAGE answer = BuildResponse(requester, LR_OK);
    WipeSecrets(answer);
    AnswerMsg(answer);
}

// Splits a file-server URL that names two hosts ("scheme://A;B/path") into its two URLs. false
// when the URL has a ";" after its first ":" but not the "//" and "/" around the hosts.
bool SplitFileServerUrl(const char* url, std::string* first, std::string* second)
{
    first->clear();
    second->clear();
    const char* colon = std::strchr(url, ':');
    const char* semicolon = colon != nullptr ? std::strchr(colon, ';') : nullptr;
    if (semicolon == nullptr) {
        first->assign(url, strnlen(url, 255));
        return true;
    }
    const char* slashes = std::strstr(url, "//");
    if (slashes == nullptr) {
        return false;
    }
    const char* path = std::strchr(slashes + 2, '/');
    if (path == nullptr) {
        return false;
    }
    const std::string scheme(url, static_cast<size_t>(slashes - url));
    const char* hosts = slashes + 2;
    if (semicolon < hosts || semicolon > path) {
        // The ";" is not between the hosts: one URL after all.
        first->assign(url, strnlen(url, 255));
        return true;
    }
    *first = scheme + "//" + std::string(hosts, static_cast<size_t>(semicolon - hosts)) + path;
    *second = scheme + "//" + std::string(semicolon + 1, static_cast<size_t>(path - semicolon - 1)) + path;
    return true;
}

void CCMSCommMdl::OnQueryFileResponse(RUDMessage* message, const LOGIC_MESSAGE& requester)
{
    auto* query = dynamic_cast<CFLCUQueryFileResponse*>(message);
    if (query == nullptr) {
        Answer(requester, LR_BAD_ANSWER);
        return;
    }
    char path[256];
    OV_FormatString(path, sizeof(path), "%s%s", g_cmsProgramFolder.c_str(), "filesvr.xml");
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        Answer(requester, CMS_RESULT_FILESVR);
        return;
    }
    std::string lan1, lan2, wan1, wan2;
    if (!SplitFileServerUrl(query->lanUrl, &lan1, &lan2) || !SplitFileServerUrl(query->wanUrl, &wan1, &wan2)) {
        std::fclose(file);
        Answer(requester, LR_BAD_ANSWER);
        return;
    }
    std::fprintf(file,
                 "<?xml version=\"1.0\" standalone=\"yes\"?>\n<url>\n\t<lan>%s/</lan>\n\t<wan>%s/</wan>\n\t<lan>%s/"
                 "</lan>\n\t<wan>%s/</wan>\n</url>",
                 lan1.c_str(), wan1.c_str(), lan2.c_str(), wan2.c_str());
    std::fclose(file);
    Answer(requester, LR_OK);
}
