/*
 * Forwards calls to locked tables, after turning away null arguments where it checks for them.
 * Setters overwrite what a key held; route and query getters copy the record out and give -1 for a
 * key that holds nothing. Playback requests are held through shared pointers to const records
 * instead, so a read makes no deep copy and an update swaps in a changed copy.
 */
#include "model/datastore/querystore.h"

#include <utility>

// ---- DMS routes ------------------------------------------------------------------------------

int CQueryStore::SetDmsRoute(const char* deviceId, const DMS_ROUTE& route)
{
    // Checked first, because the key is built as a std::string, which must not be done from a null
    // pointer.
    if (deviceId == nullptr)
        return -1;
    m_mapDmsRoute.Set(deviceId, route);
    return 0;
}

int CQueryStore::GetDmsRoute(const char* deviceId, DMS_ROUTE* out)
{
    if (deviceId == nullptr || out == nullptr)
        return -1;
    // The table's comparison accepts a string_view, so the lookup needs no temporary std::string.
    return m_mapDmsRoute.Get(std::string_view(deviceId), out);
}

int CQueryStore::RemoveDmsRoute(const char* deviceId)
{
    return deviceId == nullptr ? -1 : m_mapDmsRoute.Remove(std::string_view(deviceId));
}

void CQueryStore::ClearDmsRoutes()
{
    m_mapDmsRoute.Clear();
}
void CQueryStore::CopyDmsRoutes(RouteMap* out)
{
    m_mapDmsRoute.CopyTo(out);
}
void CQueryStore::ClearRoutes2()
{
    m_mapRoutes2.Clear();
}
void CQueryStore::ClearRoutes3()
{
    m_mapRoutes3.Clear();
}
void CQueryStore::ClearRoutes4()
{
    m_mapRoutes4.Clear();
}
void CQueryStore::CopyRoutes2(RouteMap* out)
{
    m_mapRoutes2.CopyTo(out);
}
void CQueryStore::CopyRoutes3(RouteMap* out)
{
    m_mapRoutes3.CopyTo(out);
}
void CQueryStore::CopyRoutes4(RouteMap* out)
{
    m_mapRoutes4.CopyTo(out);
}

// Search and removal share one hold of the table's lock, so two takers cannot both get a route. A
// device already present in out has its route overwritten; a null out leaves the table as it is.
void CQueryStore::TakeDmsRoutesOf(int64_t connectionKey, RouteMap* out)
{
    if (out == nullptr)
        return;
    m_mapDmsRoute.With([&](RouteMap& table) {
        for (auto it = table.begin(); it != table.end();) {
            if (it->second.connectionKey == connectionKey) {
                (*out)[it->first] = it->second;
                // erase returns the entry that follows, so the loop has already advanced here; a
                // further step would skip a route.
                it = table.erase(it);
            } else {
                ++it;
            }
        }
    });
}

// ---- Parked queries --------------------------------------------------------------------------

int CQueryStore::SetRecordQuery(int32_t key, const RECORD_QUERY& query)
{
    m_mapRecordQuery.Set(key, query);
    return 0;
}

int CQueryStore::GetRecordQuery(int32_t key, RECORD_QUERY* out)
{
    return out == nullptr ? -1 : m_mapRecordQuery.Get(key, out);
}

int CQueryStore::RemoveRecordQuery(int32_t key)
{
    return m_mapRecordQuery.Remove(key);
}

int CQueryStore::SetRecordQueryBeginTime(int32_t key, int32_t time)
{
    // Going through uint32_t keeps the sign from spreading into the upper half: -1 becomes
    // 0xffffffff, that is 4294967295. A key without a parked query gives -1.
    return m_mapRecordQuery.Modify(
        key, [time](RECORD_QUERY& query) { query.beginTime = static_cast<int64_t>(static_cast<uint32_t>(time)); });
}

int CQueryStore::SetRecordQueryResult(int32_t key, const RECORD_QUERY_RESULT& result)
{
    m_mapRecordQueryResult.Set(key, result);
    return 0;
}

int CQueryStore::GetRecordQueryResult(int32_t key, RECORD_QUERY_RESULT* out)
{
    return out == nullptr ? -1 : m_mapRecordQueryResult.Get(key, out);
}

int CQueryStore::RemoveRecordQueryResult(int32_t key)
{
    return m_mapRecordQueryResult.Remove(key);
}

int CQueryStore::SetAlarmQuery(int32_t key, const ALARM_QUERY& query)
{
    m_mapAlarmQuery.Set(key, query);
    return 0;
}

int CQueryStore::GetAlarmQuery(int32_t key, ALARM_QUERY* out)
{
    return out == nullptr ? -1 : m_mapAlarmQuery.Get(key, out);
}

int CQueryStore::RemoveAlarmQuery(int32_t key)
{
    return m_mapAlarmQuery.Remove(key);
}

int CQueryStore::SetAlarmQueryResult(int32_t key, const ALARM_QUERY_RESULT& result)
{
    m_mapAlarmQueryResult.Set(key, result);
    return 0;
}

int CQueryStore::GetAlarmQueryResult(int32_t key, ALARM_QUERY_RESULT* out)
{
    return out == nullptr ? -1 : m_mapAlarmQueryResult.Get(key, out);
}

int CQueryStore::RemoveAlarmQueryResult(int32_t key)
{
    return m_mapAlarmQueryResult.Remove(key);
}

int CQueryStore::SetRecordByAlarmQuery(int32_t key, const RECORD_BY_ALARM_QUERY& query)
{
    m_mapRecordByAlarmQuery.Set(key, query);
    return 0;
}

int CQueryStore::GetRecordByAlarmQuery(int32_t key, RECORD_BY_ALARM_QUERY* out)
{
    return out == nullptr ? -1 : m_mapRecordByAlarmQuery.Get(key, out);
}

int CQueryStore::RemoveRecordByAlarmQuery(int32_t key)
{
    return m_mapRecordByAlarmQuery.Remove(key);
}

// ---- Playback requests -----------------------------------------------------------------------

int CQueryStore::SetTimePlayback(int32_t playbackId, const PLAYBACK_TIME_REQUEST& request)
{
    // The deep copy is made before Set is entered, so its cost does not fall within the table's
    // lock.
    m_mapTimePlayback.Set(playbackId, std::make_shared<const PLAYBACK_TIME_REQUEST>(request));
    return 0;
}

std::shared_ptr<const PLAYBACK_TIME_REQUEST> CQueryStore::GetTimePlayback(int32_t playbackId)
{
    return m_mapTimePlayback.GetOr(playbackId, nullptr);
}

int CQueryStore::RemoveTimePlayback(int32_t playbackId)
{
    // The table's own result is dropped: removing a playback twice is no error, whereas removing a
    // parked query twice gives -1 the second time.
    m_mapTimePlayback.Remove(playbackId);
    return 0;
}

int CQueryStore::SetFilePlayback(int32_t playbackId, const PLAYBACK_FILE_REQUEST& request)
{
    m_mapFilePlayback.Set(playbackId, std::make_shared<const PLAYBACK_FILE_REQUEST>(request));
    return 0;
}

std::shared_ptr<const PLAYBACK_FILE_REQUEST> CQueryStore::GetFilePlayback(int32_t playbackId)
{
    return m_mapFilePlayback.GetOr(playbackId, nullptr);
}

int CQueryStore::RemoveFilePlayback(int32_t playbackId)
{
    m_mapFilePlayback.Remove(playbackId);
    return 0;
}

namespace {

// Copies, changes and replaces the request within one Modify, so two updates of the same id follow
// one another and neither loses the other's change. *held needs no null check, since the setters
// and this function store make_shared results. An empty change still swaps in an equal copy.
template <typename Request>
int UpdateShared(CLockedMap<int32_t, std::shared_ptr<const Request>>& table, int32_t playbackId,
                 const std::function<void(Request&)>& change)
{
    return table.Modify(playbackId, [&change](std::shared_ptr<const Request>& held) {
        auto copy = std::make_shared<Request>(*held);
        if (change)
            change(*copy);
        // Done last, so a change that throws leaves the old request in place.
        held = std::move(copy);
    });
}

}  // namespace

int CQueryStore::UpdateTimePlayback(int32_t playbackId, const std::function<void(PLAYBACK_TIME_REQUEST&)>& change)
{
    return UpdateShared(m_mapTimePlayback, playbackId, change);
}

int CQueryStore::UpdateFilePlayback(int32_t playbackId, const std::function<void(PLAYBACK_FILE_REQUEST&)>& change)
{
    return UpdateShared(m_mapFilePlayback, playbackId, change);
}
