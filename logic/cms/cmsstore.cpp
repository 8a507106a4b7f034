#include "logic/cms/cmsstore.h"

void CCmsUnwiredStore::SetUserGroups(const uint32_t* ids, int32_t count)
{
    std::lock_guard<std::mutex> guard(lock_);
    groups_.clear();
    for (int32_t i = 0; ids != nullptr && i < count && i < kMaxGroups; ++i) {
        groups_.push_back(ids[i]);
    }
}

int32_t CCmsUnwiredStore::UserGroupCount()
{
    std::lock_guard<std::mutex> guard(lock_);
    return static_cast<int32_t>(groups_.size());
}

uint32_t CCmsUnwiredStore::UserGroupAt(int32_t index)
{
    std::lock_guard<std::mutex> guard(lock_);
    return index >= 0 && index < static_cast<int32_t>(groups_.size()) ? groups_[static_cast<size_t>(index)] : 0;
}

int32_t CCmsUnwiredStore::MediaTransport()
{
    std::lock_guard<std::mutex> guard(lock_);
    return mediaTransport_;
}

void CCmsUnwiredStore::SetMediaTransport(int32_t value)
{
    std::lock_guard<std::mutex> guard(lock_);
    mediaTransport_ = value;
}

int32_t CCmsUnwiredStore::TcpTransportFlag()
{
    std::lock_guard<std::mutex> guard(lock_);
    return tcpFlag_;
}

void CCmsUnwiredStore::SetTcpTransportFlag(int32_t flag)
{
    std::lock_guard<std::mutex> guard(lock_);
    tcpFlag_ = flag;
}

void CCmsUnwiredStore::SetDelayLevel(int32_t level)
{
    std::lock_guard<std::mutex> guard(lock_);
    delayLevel_ = level;
}

int32_t CCmsUnwiredStore::DelayLevel()
{
    std::lock_guard<std::mutex> guard(lock_);
    return delayLevel_;
}

int32_t CCmsUnwiredStore::AddFileBody(const char* bytes, int32_t length)
{
    std::lock_guard<std::mutex> guard(lock_);
    int32_t number = ++bodyCounter_;
    if (number <= 0) {  // wrapped: 0 is never a valid number
        bodyCounter_ = 1;
        number = 1;
    }
    bodies_[number] =
        std::string(bytes != nullptr ? bytes : "", bytes != nullptr && length > 0 ? static_cast<size_t>(length) : 0);
    return number;
}

bool CCmsUnwiredStore::GetFileBody(int32_t number, std::string* out)
{
    std::lock_guard<std::mutex> guard(lock_);
    auto it = bodies_.find(number);
    if (it == bodies_.end()) {
        return false;
    }
    *out = it->second;
    return true;
}

void CCmsUnwiredStore::RemoveFileBody(int32_t number)
{
    std::lock_guard<std::mutex> guard(lock_);
    bodies_.erase(number);
}

int32_t CCmsUnwiredStore::StoreOrganisation(int64_t key, const char* body, int32_t length)
{
    std::lock_guard<std::mutex> guard(lock_);
    organisations_[key] =
        std::string(body != nullptr ? body : "", body != nullptr && length > 0 ? static_cast<size_t>(length) : 0);
    return 0;
}

bool CCmsUnwiredStore::FirstDepartmentId(std::string*)
{
    // Needs the parsed organisation: unknown until the data store joins in.
    return false;
}

int32_t CCmsUnwiredStore::StoreMonitorScheme(const char* text)
{
    std::lock_guard<std::mutex> guard(lock_);
    monitorScheme_ = text != nullptr ? text : "";
    return 0;
}

bool CCmsUnwiredStore::WriteMonitorScheme(std::string* text)
{
    std::lock_guard<std::mutex> guard(lock_);
    *text = monitorScheme_;
    return true;
}

void CCmsUnwiredStore::StoreServerText(int32_t slot, const char* text, int32_t length)
{
    std::lock_guard<std::mutex> guard(lock_);
    serverTexts_[slot] =
        std::string(text != nullptr ? text : "", text != nullptr && length > 0 ? static_cast<size_t>(length) : 0);
}

void CCmsUnwiredStore::StoreDeviceStatus(int32_t table, const char* id, uint32_t status)
{
    if (table < 1 || table > 5 || id == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> guard(lock_);
    deviceStatus_[table - 1][id] = status;
}

bool CCmsUnwiredStore::ChannelOf(const char*, std::string*, int32_t*)
{
    // Channel records come with the organisation tree of the data store.
    return false;
}

void CCmsUnwiredStore::FreeServerDocuments()
{
    std::lock_guard<std::mutex> guard(lock_);
    organisations_.clear();
    monitorScheme_.clear();
    serverTexts_.clear();
}

int64_t CCmsUnwiredStore::OrganisationSize(int64_t key)
{
    std::lock_guard<std::mutex> guard(lock_);
    auto it = organisations_.find(key);
    return it != organisations_.end() ? static_cast<int64_t>(it->second.size()) : -1;
}

size_t CCmsUnwiredStore::OrganisationCount()
{
    std::lock_guard<std::mutex> guard(lock_);
    return organisations_.size();
}

size_t CCmsUnwiredStore::MonitorSchemeSize()
{
    std::lock_guard<std::mutex> guard(lock_);
    return monitorScheme_.size();
}

bool CCmsUnwiredStore::GetRecordQuery(int32_t, CmsRecordQuery*)
{
    // The UI's kept queries live in the data store.
    return false;
}

bool CCmsUnwiredStore::GetAlarmQuery(int32_t, CmsAlarmQuery*)
{
    return false;
}

bool CCmsUnwiredStore::GetAlarmRecordQuery(int32_t, CmsAlarmRecordQuery*)
{
    return false;
}

bool CCmsUnwiredStore::GetTagQuery(int32_t, CmsTagQuery*)
{
    return false;
}

bool CCmsUnwiredStore::GetAlarmCountQuery(std::string*, int32_t*)
{
    return false;
}

bool CCmsUnwiredStore::GetFilePlayback(int32_t, CmsFilePlayback*)
{
    return false;
}

bool CCmsUnwiredStore::GetTimePlayback(int32_t, CmsTimePlayback*)
{
    return false;
}

bool CCmsUnwiredStore::GetSaveTag(int32_t, VIDEO_TAG_ENTRY*)
{
    return false;
}

int32_t CCmsUnwiredStore::GetCruiseDocument(const char*, std::string*)
{
    return -1;
}

int32_t CCmsUnwiredStore::BuildMatrixTask(const LOGIC_MESSAGE&, std::string*)
{
    // The monitor scheme model (projects, tasks, OSD settings) comes with the data store.
    return 1;
}

bool CCmsUnwiredStore::TakeRecordResult(int32_t key, CmsEntryResult* out)
{
    std::lock_guard<std::mutex> guard(lock_);
    auto it = recordResults_.find(key);
    if (it == recordResults_.end()) {
        return false;
    }
    *out = std::move(it->second);
    recordResults_.erase(it);
    return true;
}

void CCmsUnwiredStore::SetRecordResult(int32_t key, CmsEntryResult result)
{
    std::lock_guard<std::mutex> guard(lock_);
    recordResults_[key] = std::move(result);
}

bool CCmsUnwiredStore::TakeTagResult(int32_t key, CmsEntryResult* out)
{
    std::lock_guard<std::mutex> guard(lock_);
    auto it = tagResults_.find(key);
    if (it == tagResults_.end()) {
        return false;
    }
    *out = std::move(it->second);
    tagResults_.erase(it);
    return true;
}

void CCmsUnwiredStore::SetTagResult(int32_t key, CmsEntryResult result)
{
    std::lock_guard<std::mutex> guard(lock_);
    tagResults_[key] = std::move(result);
}

void CCmsUnwiredStore::SetAlarmResult(int32_t key, CmsEntryResult result)
{
    std::lock_guard<std::mutex> guard(lock_);
    alarmResults_[key] = std::move(result);
}

CmsEntryResult AccumulateEntries(const CmsEntryResult* kept, const char* body, int32_t length, size_t entrySize)
{
    CmsEntryResult result;
    const size_t count = body != nullptr && length > 0 && entrySize > 0 ? static_cast<size_t>(length) / entrySize : 0;
    if (kept != nullptr) {
        result.entries = kept->entries;
        result.begin = kept->begin;
        result.end = kept->end;
    }
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(body);
    if (count > 0) {
        result.entries.insert(result.entries.end(), bytes, bytes + count * entrySize);
    }
    result.total = static_cast<int32_t>(result.entries.size() / (entrySize > 0 ? entrySize : 1));
    result.added = static_cast<int32_t>(count);
    return result;
}
