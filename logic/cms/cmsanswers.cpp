/*
 * Turns the server's answers into replies for the modules that asked. OnAnswer looks the operation
 * up in kAnswerRoutes and calls its handler, which puts any data into the store and then posts a
 * reply built from the original request through AnswerMsg. Large data stays in the store: the
 * reply carries a status or a file key, and query results are found under the key of the request.
 * Handlers that need a certain answer class cast to it and reply LR_BAD_ANSWER when the object is
 * of another one.
 */
#include "logic/cms/cmsanswers.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/log/clogger.h"
#include "base/ov_api/ov_number.h"
#include "base/ov_api/ov_os.h"
#include "base/ov_api/ov_string.h"
#include "base/text/textscan.h"
#include "logic/cms/cmslogtexts.h"
#include "logic/cms/cmsoperationshelpers.h"
#include "logic/cms/cmsrequests.h"
#include "logic/cms/cmsstore.h"
#include "logic/core/logicmdlimp.h"
#include "logic/core/processorbase.h"
#include "logic/core/records/records.h"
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

LOGIC_MESSAGE BuildResponse(const LOGIC_MESSAGE& requester, int32_t result)
{
    return CProcessorBase::BuildResponse(requester, result);
}

}  // namespace

std::string g_cmsProgramFolder;  // where "filesvr.xml" goes; set by the application at start-up

// The file name is appended to this folder without a separator, so the folder must end in one.
// Null leaves it empty, and the file then goes to the current directory.
void CCmsAnswerReader::SetProgramFolder(const char* folder)
{
    g_cmsProgramFolder = folder != nullptr ? folder : "";
}

// The tag is fetched just to learn whether the save is still wanted. The reply's own result is
// LR_OK once the answer has the right class; the outcome of the save travels in the status, type
// and result fields.
void CCmsAnswerReader::OnSaveTagResponse(RUDMessage* message, int32_t status, const LOGIC_MESSAGE& requester)
{
    VIDEO_TAG_ENTRY tag;
    auto* saved = dynamic_cast<CFLCUSaveVideoTagResponse*>(message);
    if (saved == nullptr) {
        Answer(requester, LR_BAD_ANSWER);
        return;
    }
    const int32_t key = records::KeyedRequest::Read(requester).key;
    if (!store_->GetSaveTag(key, &tag)) {
        return;  // the tag is gone: nobody waits for it
    }
    QEL_LOG(LOG_FINE, cmslog::kSaveTagAnswered, key);
    LOGIC_MESSAGE answer = BuildResponse(requester, LR_OK);
    records::CmsSaveTagAnswer{
        .status = status, .type = static_cast<int32_t>(saved->type), .result = static_cast<int32_t>(saved->result)}
        .Write(answer);
    AnswerMsg(answer);
}

// Keeps the entries of a query answer under the request's key and replies with the status alone.
// Record and tag searches add each answer to what is kept, while the two alarm queries replace it.
// The store is updated before the reply is posted, so a requester that reads the result on
// receiving the reply finds it there.
void CCmsAnswerReader::OnEntryListResponse(int32_t op, int32_t status, const LOGIC_MESSAGE& requester, const char* body,
                                           int32_t length)
{
    const int32_t key = records::KeyedRequest::Read(requester).key;
    switch (op) {
        case RUDOP_cuQueryRecord: {
            CmsRecordQuery query;
            if (!store_->GetRecordQuery(key, &query)) {
                return;  // the query is gone: nothing to keep, nobody to answer
            }
            CmsEntryResult kept;
            // The first answer of a search finds nothing kept and starts from null; later ones
            // continue from the kept result.
            const bool hadResult = store_->GetRecordResult(key, &kept);
            CmsEntryResult result = AccumulateEntries(hadResult ? &kept : nullptr, body, length, kRecordEntrySize);
            // The time span comes from the query, since AccumulateEntries is given just the
            // entries.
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
            QEL_LOG(LOG_FINE, cmslog::kQueryTagAnswered, key);
            CmsEntryResult kept;
            const bool hadResult = store_->GetTagResult(key, &kept);
            CmsEntryResult result = AccumulateEntries(hadResult ? &kept : nullptr, body, length, kTagEntrySize);
            // Logged before the move below, after which the result's contents can't be relied on.
            QEL_LOG(LOG_FINE, cmslog::kQueryTagFound, result.total);
            store_->SetTagResult(key, std::move(result));
            break;
        }
        // RUDOP_cuQueryAlarmCount ends here: nothing is stored and the status is the whole reply.
        default:
            break;
    }
    LOGIC_MESSAGE answer = BuildResponse(requester, LR_OK);
    records::AnswerStatus{.status = status}.Write(answer);
    AnswerMsg(answer);
}

// What each answer becomes for its requester, by operation. An operation not listed (the function
// message) answers nothing on success.
CCmsAnswerReader::CCmsAnswerReader(CLogicMdlImp* logic, ICmsStore* store, CCmsRequestTable& requests)
    : logic_(logic), store_(store), requests_(requests)
{
}

void CCmsAnswerReader::AnswerMsg(const LOGIC_MESSAGE& answer)
{
    logic_->PutMessage(answer);
}

void CCmsAnswerReader::Answer(const LOGIC_MESSAGE& requester, int32_t result)
{
    AnswerMsg(BuildResponse(requester, result));
}

// True means that a handler took the answer, not that a reply was posted: a handler may drop an
// answer whose query is gone. False leaves an unlisted operation to the caller.
bool CCmsAnswerReader::OnAnswer(RUDMessage* message, int32_t status, const LOGIC_MESSAGE& requester, const char* body,
                                int32_t length)
{
    const int32_t op = message->header.operation;
    const CmsAnswer answer{message, op, status, requester, body, length};
    // The scan ends at the row with a null handler, not at a count.
    for (const AnswerRoute* route = kAnswerRoutes; route->answer != nullptr; ++route) {
        if (route->operation == op) {
            route->answer(*this, answer);
            return true;
        }
    }
    return false;
}

// The first row for an operation wins, and the null row must stay last because OnAnswer stops
// there. The lambdas pass a handler just the parts of the answer it needs; the static functions
// take the whole of it and serve several operations.
const CCmsAnswerReader::AnswerRoute CCmsAnswerReader::kAnswerRoutes[] = {
    {RUDOP_cuGetFile,
     [](CCmsAnswerReader& s, const CmsAnswer& a) { s.OnGetFileResponse(a.message, a.requester, a.body, a.length); }},
    {RUDOP_cuChangePassword, [](CCmsAnswerReader& s, const CmsAnswer& a) { s.OnChangePasswordResponse(a.requester); }},
    {RUDOP_cuGetUserGroups,
     [](CCmsAnswerReader& s, const CmsAnswer& a) { s.OnUserGroupsResponse(a.message, a.requester); }},
    {RUDOP_cuGetDeviceStatus,
     [](CCmsAnswerReader& s, const CmsAnswer& a) { s.OnDeviceStatusResponse(a.message, a.requester); }},
    {RUDOP_cuLoadData,
     [](CCmsAnswerReader& s, const CmsAnswer& a) { s.OnLoadDataResponse(a.message, a.requester, a.body, a.length); }},
    {RUDOP_cuQueryFile, [](CCmsAnswerReader& s, const CmsAnswer& a) { s.OnQueryFileResponse(a.message, a.requester); }},
    {RUDOP_cuSaveVideoTag,
     [](CCmsAnswerReader& s, const CmsAnswer& a) { s.OnSaveTagResponse(a.message, a.status, a.requester); }},
    {RUDOP_cuQueryRecord, &CCmsAnswerReader::AnswerEntryList},
    {RUDOP_cuQueryAlarm, &CCmsAnswerReader::AnswerEntryList},
    {RUDOP_cuRecQueryByAlarm, &CCmsAnswerReader::AnswerEntryList},
    {RUDOP_cuQueryVideoTag, &CCmsAnswerReader::AnswerEntryList},
    {RUDOP_cuQueryAlarmCount, &CCmsAnswerReader::AnswerEntryList},
    // The answer object itself goes to the requester.
    {RUDOP_cuRequestVideo, &CCmsAnswerReader::AnswerWithObject},
    {RUDOP_cuStartPlayBack, &CCmsAnswerReader::AnswerWithObject},
    {RUDOP_cuQueryPoint, &CCmsAnswerReader::AnswerWithObject},
    {RUDOP_cuLoadCruise, &CCmsAnswerReader::AnswerWithObject},
    {RUDOP_cuSaveCruise, &CCmsAnswerReader::AnswerWithObject},
    {RUDOP_cuStartTimePlayback, &CCmsAnswerReader::AnswerWithObject},
    {RUDOP_cuStartTalk, &CCmsAnswerReader::AnswerWithObject},
    // Success is all there is to say.
    {RUDOP_cuUploadMonitorPlay, &CCmsAnswerReader::AnswerOk},
    {RUDOP_cuSaveData, &CCmsAnswerReader::AnswerOk},
    {RUDOP_cuStopMatrix, &CCmsAnswerReader::AnswerOk},
    {RUDOP_cuStartMatrix, &CCmsAnswerReader::AnswerOk},
    {RUDOP_cuCloseMatrix, &CCmsAnswerReader::AnswerOk},
    {RUDOP_cuAlarmUpdate, &CCmsAnswerReader::AnswerOk},
    {RUDOP_cuControlMatrix, &CCmsAnswerReader::AnswerOk},
    {0, nullptr},
};

void CCmsAnswerReader::AnswerEntryList(CCmsAnswerReader& session, const CmsAnswer& a)
{
    session.OnEntryListResponse(a.operation, a.status, a.requester, a.body, a.length);
}

// The object's class isn't checked here, so the receiver has to judge by the operation what it was
// given.
void CCmsAnswerReader::AnswerWithObject(CCmsAnswerReader& session, const CmsAnswer& a)
{
    LOGIC_MESSAGE answer = BuildResponse(a.requester, LR_OK);
    AttachResponseObject(answer, a.message);
    session.AnswerMsg(answer);
}

void CCmsAnswerReader::AnswerOk(CCmsAnswerReader& session, const CmsAnswer& a)
{
    session.Answer(a.requester, LR_OK);
}

void CCmsAnswerReader::OnUserGroupsResponse(RUDMessage* message, const LOGIC_MESSAGE& requester)
{
    auto* groups = dynamic_cast<CFLCUGetUsergroupResponse*>(message);
    if (groups == nullptr) {
        Answer(requester, LR_BAD_ANSWER);
        return;
    }
    store_->SetUserGroups(groups->groupid, groups->groupCount);
    Answer(requester, LR_OK);
}

// One server operation fetches several kinds of file, so the id of the original request decides
// where the body goes. The answer object itself isn't needed.
void CCmsAnswerReader::OnGetFileResponse(RUDMessage*, const LOGIC_MESSAGE& requester, const char* body, int32_t length)
{
    // A null body or a negative length counts as an empty file. Without this a negative length
    // would turn into a huge size_t in the string constructors below.
    if (body == nullptr || length < 0) {
        length = 0;
    }
    int32_t result = LR_OK;
    LOGIC_MESSAGE answer = BuildResponse(requester, LR_OK);
    switch (requester.id) {
        case LOT_Cms_GetOrganization:
            if (store_->StoreOrganisation(records::CmsGroupFile::Read(requester).groupId, body != nullptr ? body : "",
                                          length) < 0) {
                result = LR_BAD_ANSWER;
            }
            break;
        case LOT_Cms_GetMonitorScheme: {
            // StoreMonitorScheme gets a pointer without a length, so the body is first copied into
            // a string that ends in a zero.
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
            // An empty file is reported and not stored, so a text kept earlier in that slot isn't
            // touched.
            if (length < 1) {
                result = CMS_RESULT_EMPTY_FILE;
            } else {
                // The last branch takes whatever id is left, so a case label added above needs a
                // branch of its own here or its text would land in kServerFile7.
                const int32_t slot = requester.id == LOT_Cms_GetMapDocument   ? ICmsStore::kMapDocument
                                     : requester.id == LOT_Cms_GetServerFile5 ? ICmsStore::kServerFile5
                                     : requester.id == LOT_Cms_GetServerFile6 ? ICmsStore::kServerFile6
                                                                              : ICmsStore::kServerFile7;
                store_->StoreServerText(slot, body, length);
            }
            break;
        case LOT_Cms_GetTvWallOrganization: {
            // Kept with its terminating zero.
            std::string kept(body != nullptr ? body : "", static_cast<size_t>(length));
            // Starts from the request's record, so the reply returns its other fields along with
            // the new file key. A body of 5 bytes is kept as 6, the last being the zero.
            records::CmsTvWallFile tvWall = records::CmsTvWallFile::Read(requester);
            tvWall.fileKey = static_cast<uint32_t>(store_->AddFileBody(kept.c_str(), length + 1));
            tvWall.Write(answer);
            break;
        }
        default:
            break;
    }
    // Set last, because the reply was built with LR_OK before the switch so that a case could
    // write fields into it.
    answer.result = result;
    AnswerMsg(answer);
}

// Keeps the decoded XML as a file body and replies with its key. Unlike OnGetFileResponse, it
// treats a missing or empty body as a bad answer.
void CCmsAnswerReader::OnLoadDataResponse(RUDMessage* message, const LOGIC_MESSAGE& requester, const char* body,
                                          int32_t length)
{
    auto* load = dynamic_cast<CFLCULoadDataResponse*>(message);
    if (load == nullptr || body == nullptr || length <= 0) {
        Answer(requester, LR_BAD_ANSWER);
        return;
    }
    // Fills xml and size, so it must run before either is read.
    load->ParseBody(body, length);
    const char* xml = load->xml != nullptr ? load->xml.get() : "";
    const size_t decoded = std::strlen(xml);
    // The smaller of the stated size and the decoded length: 100 stated with 80 decoded keeps 80,
    // 50 stated keeps 50. This never reads past the decoded text, and the terminating zero isn't
    // counted in.
    const size_t take = load->size < decoded ? load->size : decoded;
    LOGIC_MESSAGE answer = BuildResponse(requester, LR_OK);
    records::CmsDataFile loaded = records::CmsDataFile::Read(requester);
    loaded.fileKey = store_->AddFileBody(xml, static_cast<int32_t>(take));
    loaded.Write(answer);
    AnswerMsg(answer);
}

// The table and device id are taken from the request; the answer supplies the status. The status
// in the reply is the device's own, not the one OnAnswer received.
void CCmsAnswerReader::OnDeviceStatusResponse(RUDMessage* message, const LOGIC_MESSAGE& requester)
{
    auto* status = dynamic_cast<CFLCUGetDeviceStatusResponse*>(message);
    if (status == nullptr) {
        Answer(requester, LR_BAD_ANSWER);
        return;
    }
    const records::CmsDeviceStatus asked = records::CmsDeviceStatus::Read(requester);
    store_->StoreDeviceStatus(asked.table, asked.deviceId.c_str(), status->status);
    LOGIC_MESSAGE answer = BuildResponse(requester, LR_OK);
    records::AnswerStatus{.status = static_cast<int32_t>(status->status)}.Write(answer);
    AnswerMsg(answer);
}

void CCmsAnswerReader::OnChangePasswordResponse(const LOGIC_MESSAGE& requester)
{
    // The new password is taken from the request, and is kept only now that the server has
    // answered.
    requests_.KeepPassword(records::CmsChangePassword::Read(requester).newPassword.c_str());
    LOGIC_MESSAGE answer = BuildResponse(requester, LR_OK);
    // The reply is built from the request that holds the new password, so it is wiped before it is
    // posted.
    CCmsRequestTable::WipeSecrets(answer);
    AnswerMsg(answer);
}

// Splits a file-server URL that names two hosts ("scheme://A;B/path") into its two URLs. false
// when the URL has a ";" after its first ":" but not the "//" and "/" around the hosts.
bool SplitFileServerUrl(const char* url, std::string* first, std::string* second)
{
    // Cleared first, so both are empty when false is returned, and an empty second means that the
    // URL names one host.
    first->clear();
    second->clear();
    const char* colon = std::strchr(url, ':');
    // Looked for after the first ":", so a ";" before it, or in a URL without ":", doesn't split
    // anything.
    const char* semicolon = colon != nullptr ? std::strchr(colon, ';') : nullptr;
    if (semicolon == nullptr) {
        // At most 255 bytes of a single URL are kept.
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

// Writes the file server's LAN and WAN URLs to filesvr.xml in the program folder. The reply tells
// the requester just whether this worked: CMS_RESULT_FILESVR when the file can't be opened,
// LR_BAD_ANSWER when a URL can't be split.
void CCmsAnswerReader::OnQueryFileResponse(RUDMessage* message, const LOGIC_MESSAGE& requester)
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
    // The order is first LAN, first WAN, second LAN, second WAN. Each URL gets a "/" behind it, so
    // a server with one host leaves "/" alone in its second element.
    std::fprintf(file,
                 "<?xml version=\"1.0\" standalone=\"yes\"?>\n<url>\n\t<lan>%s/</lan>\n\t<wan>%s/</wan>\n\t<lan>%s/"
                 "</lan>\n\t<wan>%s/</wan>\n</url>",
                 lan1.c_str(), wan1.c_str(), lan2.c_str(), wan2.c_str());
    // Closed before the reply, so that buffered text is written out by the time the requester may
    // open the file.
    std::fclose(file);
    Answer(requester, LR_OK);
}
