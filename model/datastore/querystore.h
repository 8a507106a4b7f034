// The DMS route tables and the tables through which the UI parks record, alarm and
// record-by-alarm queries and playback requests for the logic module, which parks the answers
// under the same key. Part of CDataCenter.
//
// Threads: any. Each table is a locked map (a query and its answer are two tables), its lock held
// for one operation and never together with another. Answers carry their entries as shared
// immutable arrays, playback requests are read back as shared immutable records: what a reader
// holds stays whole however the table changes afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "model/datastore/datastorerecords.h"
#include "model/datastore/lockedmap.h"

class CQueryStore {
public:
    using RouteMap = std::map<std::string, DMS_ROUTE, std::less<>>;

    CQueryStore() = default;
    CQueryStore(const CQueryStore&) = delete;
    CQueryStore& operator=(const CQueryStore&) = delete;

    // ---- DMS routes: found-or-not operations give 0, or -1 for an absent device ----
    int SetDmsRoute(const char* deviceId, const DMS_ROUTE& route);
    int GetDmsRoute(const char* deviceId, DMS_ROUTE* out);
    int RemoveDmsRoute(const char* deviceId);
    void ClearDmsRoutes();
    // Replaces out by a copy of the table.
    void CopyDmsRoutes(RouteMap* out);
    // Moves every route of the connection into out (out is not emptied first).
    void TakeDmsRoutesOf(int64_t connectionKey, RouteMap* out);
    // Tables that nothing fills; the CMS session drains them like the first.
    void ClearRoutes2();
    void ClearRoutes3();
    void ClearRoutes4();
    void CopyRoutes2(RouteMap* out);
    void CopyRoutes3(RouteMap* out);
    void CopyRoutes4(RouteMap* out);

    // ---- Parked queries (key: the query command's first parameter); setters give 0 ----
    int SetRecordQuery(int32_t key, const RECORD_QUERY& query);
    int GetRecordQuery(int32_t key, RECORD_QUERY* out);
    int RemoveRecordQuery(int32_t key);
    // The kept query's begin time becomes time (upper half 0).
    int SetRecordQueryBeginTime(int32_t key, int32_t time);
    // Stores or replaces the answer; entries already handed out stay shared with their readers.
    int SetRecordQueryResult(int32_t key, const RECORD_QUERY_RESULT& result);
    int GetRecordQueryResult(int32_t key, RECORD_QUERY_RESULT* out);
    int RemoveRecordQueryResult(int32_t key);

    int SetAlarmQuery(int32_t key, const ALARM_QUERY& query);
    int GetAlarmQuery(int32_t key, ALARM_QUERY* out);
    int RemoveAlarmQuery(int32_t key);
    int SetAlarmQueryResult(int32_t key, const ALARM_QUERY_RESULT& result);
    int GetAlarmQueryResult(int32_t key, ALARM_QUERY_RESULT* out);
    int RemoveAlarmQueryResult(int32_t key);

    int SetRecordByAlarmQuery(int32_t key, const RECORD_BY_ALARM_QUERY& query);
    int GetRecordByAlarmQuery(int32_t key, RECORD_BY_ALARM_QUERY* out);
    int RemoveRecordByAlarmQuery(int32_t key);

    // ---- Playback requests: stored as deep copies ----
    int SetTimePlayback(int32_t playbackId, const PLAYBACK_TIME_REQUEST& request);
    std::shared_ptr<const PLAYBACK_TIME_REQUEST> GetTimePlayback(int32_t playbackId);  // none when absent
    int RemoveTimePlayback(int32_t playbackId);                                        // 0, also when absent
    int SetFilePlayback(int32_t playbackId, const PLAYBACK_FILE_REQUEST& request);
    std::shared_ptr<const PLAYBACK_FILE_REQUEST> GetFilePlayback(int32_t playbackId);
    int RemoveFilePlayback(int32_t playbackId);
    // The playback processor's writes (download file name, written and received counts, the
    // resumed download's last frame): change runs on a copy of the held request under the table's
    // lock, and the copy replaces it. Readers that hold the old record keep it whole. 0, or -1
    // when nothing is held under the id.
    int UpdateTimePlayback(int32_t playbackId, const std::function<void(PLAYBACK_TIME_REQUEST&)>& change);
    int UpdateFilePlayback(int32_t playbackId, const std::function<void(PLAYBACK_FILE_REQUEST&)>& change);

private:
    CLockedMap<std::string, DMS_ROUTE> m_mapDmsRoute;
    CLockedMap<std::string, DMS_ROUTE> m_mapRoutes2;
    CLockedMap<std::string, DMS_ROUTE> m_mapRoutes3;
    CLockedMap<std::string, DMS_ROUTE> m_mapRoutes4;

    CLockedMap<int32_t, std::shared_ptr<const PLAYBACK_FILE_REQUEST>> m_mapFilePlayback;
    CLockedMap<int32_t, std::shared_ptr<const PLAYBACK_TIME_REQUEST>> m_mapTimePlayback;

    CLockedMap<int32_t, RECORD_QUERY> m_mapRecordQuery;
    CLockedMap<int32_t, RECORD_QUERY_RESULT> m_mapRecordQueryResult;
    CLockedMap<int32_t, ALARM_QUERY> m_mapAlarmQuery;
    CLockedMap<int32_t, ALARM_QUERY_RESULT> m_mapAlarmQueryResult;
    CLockedMap<int32_t, RECORD_BY_ALARM_QUERY> m_mapRecordByAlarmQuery;
};
