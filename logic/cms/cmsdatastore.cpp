/*
 * Stands between the CMS session and the data center, turning the data center's records into the
 * session's plain structs and byte strings and back. Requests parked in the data center under a
 * key are read here, and the answers go back as typed entries under a key. Longer documents
 * (organisation, monitor scheme, cruise, matrix task) are parsed or written through their parser
 * classes. Apart from the OSD settings, which have their own lock, the state used here lives in
 * the data center, and its non-zero return codes become false.
 */
#include "logic/cms/cmsdatastore.h"

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "base/ov_api/ov_string.h"
#include "logic/core/records/records.h"
#include "model/datastore/datacenter.h"
#include "model/organization/ruddepartment.h"

namespace {

// The whole entries of a result's bytes as records of type T.
template <typename T>
std::shared_ptr<const std::vector<T>> EntriesOf(const CmsEntryResult& result)
{
    // The integer division drops a trailing partial record: with a 10-byte T, 25 bytes give 2
    // entries and the last 5 bytes are left out.
    auto entries = std::make_shared<std::vector<T>>(result.entries.size() / sizeof(T));
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!entries->empty()) {
        std::memcpy(entries->data(), result.entries.data(), entries->size() * sizeof(T));
    }
    return entries;
}

// The reverse of EntriesOf. A null pointer and an empty list both give an empty byte vector, so
// callers need not check whether a result has entries.
template <typename T>
std::vector<uint8_t> BytesOf(const std::shared_ptr<const std::vector<T>>& entries)
{
    std::vector<uint8_t> bytes;
    if (entries != nullptr && !entries->empty()) {
        const auto* first = reinterpret_cast<const uint8_t*>(entries->data());
        bytes.assign(first, first + entries->size() * sizeof(T));
    }
    return bytes;
}

// Copies a fixed text field (not necessarily terminated) into another, cut to fit.
template <size_t N, size_t M>
void CopyField(char (&to)[N], const char (&from)[M])
{
    OV_CopyStringN(to, N, from, M);
}

}  // namespace

// The methods use store_ without a null check, so the data center has to exist and outlive the use
// of this object.
CCmsDataStore::CCmsDataStore(CDataCenter* store) : store_(store) {}

// ---- Session state -----------------------------------------------------------------------

void CCmsDataStore::SetUserGroups(const uint32_t* ids, int32_t count)
{
    // The cap applied to the count must not exceed the size of this array, or the loop would write
    // past its end. A null list or a negative count is taken as zero groups, and that empty list
    // is still passed on, replacing the call's effect with "no groups" rather than skipping it.
    int32_t list[CDataCenter::kMaxGroups] = {};
    const int32_t taken = ids == nullptr || count < 0 ? 0 : (count > kMaxGroups ? kMaxGroups : count);
    for (int32_t i = 0; i < taken; ++i) {
        list[i] = static_cast<int32_t>(ids[i]);
    }
    store_->SetUserGroups(list, taken);
}

int32_t CCmsDataStore::UserGroupCount()
{
    return store_->UserGroupCount();
}

// The data center holds group ids as signed numbers. The cast undoes the one in SetUserGroups:
// 4294967295 is kept as -1 and comes back as 4294967295.
uint32_t CCmsDataStore::UserGroupAt(int32_t index)
{
    return static_cast<uint32_t>(store_->UserGroupAt(index));
}

int32_t CCmsDataStore::MediaTransport()
{
    return store_->MediaTransport();
}

int32_t CCmsDataStore::TcpTransportFlag()
{
    return store_->TcpTransportFlag();
}

void CCmsDataStore::SetTcpTransportFlag(int32_t flag)
{
    store_->SetTcpTransportFlag(flag);
}

// The delay level is kept as the data center's net quality, so whatever else sets that value also
// changes what DelayLevel returns.
void CCmsDataStore::SetDelayLevel(int32_t level)
{
    store_->SetNetQuality(level);
}

int32_t CCmsDataStore::DelayLevel()
{
    return store_->NetQuality();
}

// ---- File bodies, organisations, documents -----------------------------------------------

int32_t CCmsDataStore::AddFileBody(const char* bytes, int32_t length)
{
    return store_->AddServerFileData(bytes, length);
}

// A body that exists but is empty counts as success and clears the output. False means that the
// data center has nothing under the number, and then the output is left as it was.
bool CCmsDataStore::GetFileBody(int32_t number, std::string* out)
{
    SERVER_FILE_BODY body;
    if (store_->GetServerFileData(number, &body) != 0) {
        return false;
    }
    if (body.data != nullptr && body.length > 0) {
        out->assign(body.data.get(), static_cast<size_t>(body.length));
    } else {
        out->clear();
    }
    return true;
}

void CCmsDataStore::RemoveFileBody(int32_t number)
{
    store_->RemoveServerFileData(number);
}

int32_t CCmsDataStore::StoreOrganisation(int64_t key, const char* body, int32_t length)
{
    // Parsing goes into a fresh tree, so a body that fails halfway cannot damage the one in use. A
    // null body or a length below 1 is parsed as empty text, and the parser decides whether that
    // is an error.
    auto tree = std::make_unique<RUDOrganization>();
    const int r =
        tree->Parse(body != nullptr ? body : "", body != nullptr && length > 0 ? static_cast<size_t>(length) : 0);
    if (r < 0) {
        // The tree kept for the group stays.
        return r;
    }
    // The store takes a 32-bit key, so just the low half of the 64-bit one counts. After release()
    // this method no longer frees the tree.
    store_->SetOrganization(static_cast<uint32_t>(key), tree.release());
    return 0;
}

bool CCmsDataStore::FirstDepartmentId(std::string* id)
{
    // Stays false if the tree has no department or the callback is not run. The id is copied to
    // text inside the callback, so no pointer into the tree is used after it.
    bool found = false;
    store_->WithResidentTree([&](RUDOrganization& tree) {
        if (RUDDepartment* department = tree.GetFirstDepartment()) {
            *id = std::to_string(department->id);
            found = true;
        }
    });
    return found;
}

int32_t CCmsDataStore::StoreMonitorScheme(const char* text)
{
    // Reading empties the scheme's tasks and projects first.
    return store_->ParseMonitorScheme(text);
}

bool CCmsDataStore::WriteMonitorScheme(std::string* text)
{
    // ToString is given no buffer size, so the buffer must have the parser's own text limit. It is
    // on the heap to keep a large block off the stack.
    std::unique_ptr<char[]> buffer(new char[XMLMonitorSchemeParser::kTextLimit]);
    int length = 0;
    // Starting at -1 makes a callback that was never run count as a failed write.
    int written = -1;
    store_->WithMonitorScheme(
        [&](XMLMonitorSchemeParser& scheme) { written = scheme.ToString(buffer.get(), &length); });
    if (written != 0 || length < 0) {
        return false;
    }
    text->assign(buffer.get(), static_cast<size_t>(length));
    return true;
}

// The setters take the length before the text, the other way round from this method. An unknown
// slot is ignored.
void CCmsDataStore::StoreServerText(int32_t slot, const char* text, int32_t length)
{
    switch (slot) {
        case kMapDocument:
            store_->SetEMapXml(length, text);
            break;
        case kServerFile5:
            store_->SetServerFile5(length, text);
            break;
        case kServerFile6:
            store_->SetServerFile6(length, text);
            break;
        case kServerFile7:
            store_->SetServerFile7(length, text);
            break;
        default:
            break;
    }
}

void CCmsDataStore::StoreDeviceStatus(int32_t table, const char* id, uint32_t status)
{
    if (id == nullptr) {
        return;
    }
    const auto value = static_cast<int32_t>(status);
    switch (table) {
        case records::kStatusOfDevice:
            store_->SetDeviceStatus(id, value);
            break;
        case records::kStatusOfDecoder:
            store_->SetDecoderStatus(id, value);
            break;
        case records::kStatusTable3:
            store_->SetStatus3(id, value);
            break;
        case records::kStatusTable4:
            store_->SetStatus4(id, value);
            break;
        case records::kStatusTable5:
            store_->SetStatus5(id, value);
            break;
        default:
            break;
    }
}

bool CCmsDataStore::ChannelOf(const char* channelId, std::string* deviceId, int32_t* channelNo)
{
    CHANNEL_INFO channel;
    if (channelId == nullptr || store_->GetChannelInfo(channelId, &channel) != 0) {
        return false;
    }
    // The id may fill its array without a terminator, so the length is bounded by the array size.
    // On failure neither output is touched.
    deviceId->assign(channel.deviceId, strnlen(channel.deviceId, sizeof(channel.deviceId)));
    *channelNo = channel.number;
    return true;
}

// ---- Parked queries and playbacks ----------------------------------------------------------

bool CCmsDataStore::GetRecordQuery(int32_t key, CmsRecordQuery* out)
{
    RECORD_QUERY query;
    if (store_->GetRecordQuery(key, &query) != 0) {
        return false;
    }
    // Clearing the whole struct first leaves no stale bytes behind short texts or in fields not
    // set below.
    std::memset(out, 0, sizeof(*out));
    CopyField(out->id, query.id);
    // Any non-zero flag becomes exactly 1, so 4 goes out as 1.
    out->direct = query.wholeDevice != 0 ? 1 : 0;
    out->type = static_cast<uint8_t>(query.type);
    out->source = static_cast<uint8_t>(query.source);
    CopyField(out->cardinfo, query.cardInfo);
    out->begin = query.beginTime;
    out->end = query.endTime;
    return true;
}

bool CCmsDataStore::GetAlarmQuery(int32_t key, CmsAlarmQuery* out)
{
    ALARM_QUERY query;
    if (store_->GetAlarmQuery(key, &query) != 0) {
        return false;
    }
    std::memset(out, 0, sizeof(*out));
    CopyField(out->devid, query.deviceId);
    out->channelno = query.channelNo;
    out->start = query.startTime;
    out->end = query.endTime;
    out->type = query.alarmType;
    out->devtype = query.deviceType;
    return true;
}

bool CCmsDataStore::GetAlarmRecordQuery(int32_t key, CmsAlarmRecordQuery* out)
{
    RECORD_BY_ALARM_QUERY query;
    if (store_->GetRecordByAlarmQuery(key, &query) != 0) {
        return false;
    }
    out->alarmTime = query.alarmTime;
    out->planId = query.planId;
    return true;
}

bool CCmsDataStore::GetTagQuery(int32_t key, CmsTagQuery* out)
{
    VIDEO_TAG_QUERY query;
    if (store_->GetQueryVideoTags(key, &query) != 0) {
        return false;
    }
    std::memset(out, 0, sizeof(*out));
    CopyField(out->department, query.department);
    CopyField(out->devid, query.deviceId);
    CopyField(out->cameraid, query.cameraId);
    out->begin = query.beginTime;
    out->end = query.endTime;
    out->begin2 = query.beginTime2;
    out->end2 = query.endTime2;
    CopyField(out->keywords, query.keywords);
    return true;
}

bool CCmsDataStore::GetFilePlayback(int32_t key, CmsFilePlayback* out)
{
    // The shared pointer keeps the request alive while it is copied, even if the data center drops
    // it meanwhile. The sign of the index is tested before the cast, because -1 as size_t would be
    // a huge number.
    std::shared_ptr<const PLAYBACK_FILE_REQUEST> playback = store_->GetFilePlayback(key);
    // The chosen file must be one of the request's files.
    if (playback == nullptr || playback->fileIndex < 0 ||
        static_cast<size_t>(playback->fileIndex) >= playback->files.size()) {
        return false;
    }
    std::memset(out, 0, sizeof(*out));
    CopyField(out->id, playback->id);
    out->direct = playback->wholeDevice != 0 ? 1 : 0;
    out->entry = playback->files[static_cast<size_t>(playback->fileIndex)];
    return true;
}

bool CCmsDataStore::GetTimePlayback(int32_t key, CmsTimePlayback* out)
{
    std::shared_ptr<const PLAYBACK_TIME_REQUEST> playback = store_->GetTimePlayback(key);
    if (playback == nullptr) {
        return false;
    }
    std::memset(out, 0, sizeof(*out));
    CopyField(out->id, playback->id);
    out->direct = playback->wholeDevice != 0 ? 1 : 0;
    out->source = static_cast<uint8_t>(playback->source);
    out->begin = playback->beginTime;
    out->end = playback->endTime;
    return true;
}

bool CCmsDataStore::GetSaveTag(int32_t key, VIDEO_TAG_ENTRY* out)
{
    VIDEO_TAG_SAVE_REQUEST request;
    if (store_->GetSaveVideoTag(key, &request) != 0) {
        return false;
    }
    std::memset(out, 0, sizeof(*out));
    out->type = static_cast<uint32_t>(request.type);
    out->id = static_cast<uint32_t>(request.id);
    CopyField(out->department, request.department);
    CopyField(out->devid, request.deviceId);
    CopyField(out->cameraid, request.cameraId);
    out->source = static_cast<uint32_t>(request.source);
    out->recordType = static_cast<uint32_t>(request.recordType);
    // The record's 32-bit times go out as 64-bit numbers.
    out->videoTime = static_cast<uint32_t>(request.videoTime);
    // The value is made unsigned before it is widened, so one with the top bit set is filled with
    // zeros and not with sign bits: -1 becomes 4294967295.
    out->createTime = static_cast<uint32_t>(request.createTime);
    out->userId = static_cast<uint32_t>(request.userId);
    out->modifyTime = static_cast<uint32_t>(request.modifyTime);
    out->modifyUser = static_cast<uint32_t>(request.modifyUser);
    CopyField(out->subject, request.subject);
    CopyField(out->content, request.content);
    CopyField(out->comment1, request.comment1);
    CopyField(out->comment2, request.comment2);
    CopyField(out->comment3, request.comment3);
    out->tagTypeId = static_cast<uint32_t>(request.tagTypeId);
    return true;
}

// Tells two failures apart: -1 when no cruise is kept for the channel, -2 when the document cannot
// be written, for example because it is too long. The session answers these with different
// results.
int32_t CCmsDataStore::GetCruiseDocument(const char* channelId, std::string* xml)
{
    std::unique_ptr<XMLCruiseConfigParser> cruise = store_->GetCruiseConfig(channelId);
    if (cruise == nullptr) {
        return -1;
    }
    std::unique_ptr<char[]> buffer(new char[XMLCruiseConfigParser::kTextLimit]);
    int length = 0;
    if (cruise->ToString(buffer.get(), &length) != 0 || length < 0) {
        return -2;
    }
    xml->assign(buffer.get(), static_cast<size_t>(length));
    return 0;
}

int32_t CCmsDataStore::BuildMatrixTask(const LOGIC_MESSAGE& request, std::string* document)
{
    // Stays 1, the code for "nothing found", if the callback is not run. The result and the
    // document are captured by reference, so the work has to finish inside the call.
    int32_t result = 1;
    // The UI puts every task it hands to a decoder into the pending tasks first; the scheme in
    // force may hold another task under the same id.
    store_->WithPendingDecoderTasks(
        [&](XMLMonitorSchemeParser& scheme) { result = BuildMatrixTaskFrom(scheme, request, document); });
    return result;
}

// Builds a separate scheme holding copies of just what the request names, then writes it as text.
// Returns 0 on success, 1 if the project or task is not found and 15 if the text cannot be
// written. The document is assigned only on success.
int32_t CCmsDataStore::BuildMatrixTaskFrom(XMLMonitorSchemeParser& scheme, const LOGIC_MESSAGE& request,
                                           std::string* document)
{
    const records::CmsStartMatrix start = records::CmsStartMatrix::Read(request);
    XMLMonitorSchemeParser task;
    if (static_cast<int32_t>(start.byProject) != 0) {
        MonitorProject* project = scheme.FindProject(start.project.c_str());
        if (project == nullptr) {
            return 1;
        }
        MonitorProject* copy = task.AddProject("");
        if (copy == nullptr) {
            return 1;
        }
        // Each task goes into the document once, however often the project names it.
        std::map<int32_t, int32_t> copied;  // old task id -> id of its copy
        // With entries for tasks 7, 7 and 9, where 9 is not in the scheme, 7 is cloned once, both
        // of its time spans point to that clone, and 9 is skipped. The project keeps the position
        // of this walk itself, so nothing else may walk its tasks meanwhile.
        for (MonitorProjectTask* entry = project->GetFirstTask(); entry != nullptr; entry = project->GetNextTask()) {
            auto it = copied.find(entry->taskId);
            if (it != copied.end()) {
                copy->AddTask(it->second, entry->beginTime, entry->endTime);
                continue;
            }
            MonitorTask* found = scheme.FindTaskById(entry->taskId);
            if (found == nullptr) {
                continue;
            }
            std::unique_ptr<MonitorTask> clone = found->Clone();
            // Taken before the move, which leaves clone empty. The id is read through this pointer
            // after the append, since the copy's id may differ from the old one.
            MonitorTask* appended = clone.get();
            if (task.AppendTask(std::move(clone)) != 0) {
                // The failed task is not put in the map, so a later entry with the same id tries
                // again.
                continue;
            }
            copy->AddTask(appended->id, entry->beginTime, entry->endTime);
            copied[entry->taskId] = appended->id;
        }
    } else {
        MonitorTask* found = scheme.FindTaskById(start.taskId);
        if (found == nullptr) {
            return 1;
        }
        task.AppendTask(found->Clone());
    }
    {
        // Guards osd_ against SetOsdTextSettings. The lock covers just the copy and is released
        // before the slow writing of the text.
        std::lock_guard<std::mutex> guard(lock_);
        if (osd_.enable != 0) {
            task.osd = osd_;
        }
    }
    std::unique_ptr<char[]> buffer(new char[XMLMonitorSchemeParser::kTextLimit]);
    int length = 0;
    if (task.ToString(buffer.get(), &length) != 0 || length < 0) {
        return 15;
    }
    document->assign(buffer.get(), static_cast<size_t>(length));
    return 0;
}

bool CCmsDataStore::GetAlarmCountQuery(std::string* devid, int32_t* devtype)
{
    // There is a single alarm count query, without a key, and it is returned by value.
    const ALARM_COUNT_QUERY query = store_->GetAlarmCountQuery();
    devid->assign(query.deviceId, strnlen(query.deviceId, sizeof(query.deviceId)));
    *devtype = query.deviceType;
    return true;
}

// ---- Query results ------------------------------------------------------------------------

bool CCmsDataStore::GetRecordResult(int32_t key, CmsEntryResult* out)
{
    RECORD_QUERY_RESULT kept;
    if (store_->GetRecordQueryResult(key, &kept) != 0) {
        return false;
    }
    out->total = kept.total;
    out->added = kept.added;
    // The bytes are a copy, so a caller can append to them without changing the entries kept in
    // the data center.
    out->entries = BytesOf(kept.entries);
    out->begin = kept.beginTime;
    out->end = kept.endTime;
    return true;
}

void CCmsDataStore::SetRecordResult(int32_t key, CmsEntryResult result)
{
    RECORD_QUERY_RESULT kept;
    kept.entries = EntriesOf<RECORD_FILE_ENTRY>(result);
    // The total is counted from the whole entries and not taken from the result, so it always
    // matches the list. The added count is passed on as given.
    kept.total = static_cast<int32_t>(kept.entries->size());
    kept.added = result.added;
    kept.beginTime = result.begin;
    kept.endTime = result.end;
    store_->SetRecordQueryResult(key, kept);
}

// Tag results have no time span here, so begin and end of the output keep their former values.
bool CCmsDataStore::GetTagResult(int32_t key, CmsEntryResult* out)
{
    VIDEO_TAG_RESULT kept;
    if (store_->GetVideoTagResult(key, &kept) != 0) {
        return false;
    }
    out->total = kept.total;
    out->added = kept.added;
    out->entries = BytesOf(kept.entries);
    return true;
}

void CCmsDataStore::SetTagResult(int32_t key, CmsEntryResult result)
{
    VIDEO_TAG_RESULT kept;
    kept.entries = EntriesOf<VIDEO_TAG_ENTRY>(result);
    kept.total = static_cast<int32_t>(kept.entries->size());
    kept.added = result.added;
    store_->SetVideoTagResult(key, kept);
}

// Alarm results keep just the records and their count; the added count and the time span of the
// result are not passed on.
void CCmsDataStore::SetAlarmResult(int32_t key, CmsEntryResult result)
{
    ALARM_QUERY_RESULT kept;
    kept.records = EntriesOf<ALARM_RECORD_ENTRY>(result);
    kept.count = static_cast<int32_t>(kept.records->size());
    store_->SetAlarmQueryResult(key, kept);
}

// ---- Reconnect ----------------------------------------------------------------------------

void CCmsDataStore::FreeServerDocuments()
{
    // The group trees go; the resident tree stays until the application clears or rebuilds it.
    store_->ClearOrganizations();
    // The server texts go (the application fetches the map again after the relogin). The monitor
    // scheme in force stays: nothing fetches it again, and the running projects read it.
    store_->FreeEMapXml();
    // No return may be put between this and the unlock, as no guard object releases the lock.
    store_->LockServerFiles();
    store_->FreeServerFile5();
    store_->UnlockServerFiles();
    store_->FreeServerFiles67();
}

void CCmsDataStore::SetOsdTextSettings(const OsdTxtSettings& settings)
{
    std::lock_guard<std::mutex> guard(lock_);
    // Affects matrix documents built from now on; text already written keeps the earlier settings.
    osd_ = settings;
}
