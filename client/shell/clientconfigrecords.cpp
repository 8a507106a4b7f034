// CClientConfig: the records it keeps for the windows and the values it hands the logic module.
#include "client/shell/clientconfig.h"
#include "logic/live/livesettings.h"
#include "logic/ptz/ptzsettings.h"
#include "model/organization/tvwallorganization.h"

// Hands out an empty record, taking the one released longest ago before making a new one. The
// config stays the owner; the caller gets a plain pointer and must not delete it.
INFO_RECORD* CClientConfig::NewInfoRecord()
{
    std::unique_ptr<INFO_RECORD> record;
    if (!freeInfoRecords_.empty()) {
        record = std::move(freeInfoRecords_.front());
        freeInfoRecords_.pop_front();
        // The id is saved first because the reset below clears it; a reused record keeps its old
        // number.
        const int id = record->id;
        *record = INFO_RECORD{};
        record->id = id;
    } else {
        record = std::make_unique<INFO_RECORD>();
        record->id = ++infoRecordId_;
    }
    // Taken before the move, which leaves the unique_ptr empty.
    INFO_RECORD* out = record.get();
    infoRecords_[out->id] = std::move(record);
    return out;
}

// Moves the record to the end of the free list instead of deleting it. A pointer kept after this
// will later show another record's data. An unknown or already released id gives -1.
int CClientConfig::ReleaseInfoRecord(int id)
{
    auto it = infoRecords_.find(id);
    if (it == infoRecords_.end())
        return -1;
    freeInfoRecords_.push_back(std::move(it->second));
    infoRecords_.erase(it);
    return 0;
}

INFO_RECORD* CClientConfig::FindInfoRecord(int id)
{
    auto it = infoRecords_.find(id);
    return it == infoRecords_.end() ? nullptr : it->second.get();
}

// Numbers the caller's record as well as the stored one, so the caller can pass on the id.
int CClientConfig::StoreAlarmVideoRecord(ALARM_VIDEO_RECORD& record)
{
    const int id = ++alarmVideoId_;
    record.id = id;
    std::lock_guard lock(alarmVideoLock_);
    alarmVideoRecords_[id] = record;
    return id;
}

// Finding and removing happen under one lock, so a record goes to a single taker. With -1, out is
// left untouched.
int CClientConfig::TakeAlarmVideoRecord(int id, ALARM_VIDEO_RECORD& out)
{
    std::lock_guard lock(alarmVideoLock_);
    auto it = alarmVideoRecords_.find(id);
    if (it == alarmVideoRecords_.end())
        return -1;
    out = std::move(it->second);
    alarmVideoRecords_.erase(it);
    return 0;
}

int CClientConfig::AddTvWallLink(const TVWALL_LINK_ENTRY& entry)
{
    std::lock_guard lock(tvWallLinkLock_);
    const int key = ++tvWallLinkKey_;
    tvWallLinks_[key] = entry;
    return key;
}

// Returns a copy, so the caller can walk it without the lock while links are added or removed.
std::map<int, TVWALL_LINK_ENTRY> CClientConfig::TvWallLinks()
{
    std::lock_guard lock(tvWallLinkLock_);
    return tvWallLinks_;
}

// An unknown key is ignored.
void CClientConfig::RemoveTvWallLink(int key)
{
    std::lock_guard lock(tvWallLinkLock_);
    tvWallLinks_.erase(key);
}

// Later setter calls, such as SetUseProxy, reach the logic modules at the next call of this.
void CClientConfig::ApplyProcessValues() const
{
    LiveViewSettings& live = GetLiveViewSettings();
    live.showRate.store(m_nShowRate);
    live.useProxy.store(m_nUseProxy);
    live.defaultMonitorMode.store(m_nDefaultMonitorMode);
    GetPtzSettings().proxyPtz.store(m_nProxyPTZ);
}

// Replaces the organization under this key. The merged view stays as it was until RebuildTvWalls
// runs.
int CClientConfig::SetTvWallOrganization(int key, std::unique_ptr<TVWallOrganization> organization)
{
    std::lock_guard lock(tvWallLock_);
    tvWallOrganizations_[key] = std::move(organization);
    return 0;
}

// Returns 1 and keeps the previous merged view when no organization is stored.
int CClientConfig::RebuildTvWalls()
{
    std::lock_guard lock(tvWallLock_);
    if (tvWallOrganizations_.empty())
        return 1;
    auto merged = std::make_unique<TVWallOrganization>();
    bool first = true;
    for (const auto& [key, organization] : tvWallOrganizations_) {
        if (organization == nullptr)
            continue;
        if (first)
            merged->CopyFrom(organization.get());
        else
            merged->Merge(organization.get());
        // Set after the null check, so the first organization that exists is the one copied.
        first = false;
    }
    mergedTvWalls_ = std::move(merged);
    return 0;
}

// The lock is held while visit runs, so keep it short, and do not keep the reference: the next
// rebuild replaces the object.
void CClientConfig::WithTvWalls(const std::function<void(const TVWallOrganization& merged)>& visit)
{
    std::lock_guard lock(tvWallLock_);
    if (mergedTvWalls_ != nullptr && visit)
        visit(*mergedTvWalls_);
}
