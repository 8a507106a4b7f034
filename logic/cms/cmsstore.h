// What the CMS session hands to and takes from the logic module's data store, as one interface so
// that the session's tests can see every call. CCmsDataStore (cmsdatastore.h) implements it over
// CDataCenter.
//
// Threads: called on the CMS session's thread; the UI and the relogin thread read the user groups
// and the kept bodies from theirs, so every implementation locks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "logic/core/logicmessage.h"
#include "protocol/clientops2/recordentry.h"
#include "protocol/clientops2/tagentry.h"

// The record query the UI keeps for 1612 (by key).
struct CmsRecordQuery {
    char id[32];     // channel id, or device id when direct
    int32_t direct;  // 1: id is a device id
    uint8_t type;
    uint8_t source;
    char cardinfo[32];
    int64_t begin;
    int64_t end;
};

// The alarm query the UI keeps for 1637 (by key).
struct CmsAlarmQuery {
    char devid[32];
    int32_t channelno;
    int64_t start;
    int64_t end;
    int32_t type;
    int32_t devtype;
};

// The records-by-alarm query the UI keeps for 1638 (by key).
struct CmsAlarmRecordQuery {
    int64_t alarmTime;
    int32_t planId;
};

// The tag query the UI keeps for 1640 (by key).
struct CmsTagQuery {
    char department[32];
    char devid[32];
    char cameraid[32];
    int64_t begin;
    int64_t end;
    int64_t begin2;
    int64_t end2;
    char keywords[128];
};

// A file playback the UI keeps for 1613 (by playback id) with the record it chose.
struct CmsFilePlayback {
    char id[32];     // channel id, or device id when direct
    int32_t direct;  // 1: id is a device id
    RECORD_FILE_ENTRY entry;
};

// A time playback the UI keeps for 1613 (by playback id).
struct CmsTimePlayback {
    char id[32];
    int32_t direct;
    uint8_t source;
    int64_t begin;
    int64_t end;
};

// A query result of fixed-size entries (160-byte records, 1304-byte tags, 4424-byte alarms).
struct CmsEntryResult {
    int32_t total = 0;  // entries kept
    int32_t added = 0;  // entries the last answer added
    std::vector<uint8_t> entries;
    int64_t begin = 0;  // records: the query's times
    int64_t end = 0;
};

class ICmsStore {
public:
    static constexpr int32_t kMaxGroups = 32;
    virtual ~ICmsStore() = default;

    // User groups of the logged-in user (at most 32), filled by the answer to 1603.
    virtual void SetUserGroups(const uint32_t* ids, int32_t count) = 0;
    virtual int32_t UserGroupCount() = 0;
    // The group id at index, 0 when there is none.
    virtual uint32_t UserGroupAt(int32_t index) = 0;

    // Media transport setting (0 automatic, 1 UDP, 2 TCP), the TCP transport flag and the network
    // delay level (0-9).
    virtual int32_t MediaTransport() = 0;
    virtual int32_t TcpTransportFlag() = 0;
    virtual void SetTcpTransportFlag(int32_t flag) = 0;
    virtual void SetDelayLevel(int32_t level) = 0;
    virtual int32_t DelayLevel() = 0;

    // Kept file bodies: numbered (first 1, never 0) byte blocks.
    virtual int32_t AddFileBody(const char* bytes, int32_t length) = 0;
    // Copies the body of number into out; false when there is none.
    virtual bool GetFileBody(int32_t number, std::string* out) = 0;
    virtual void RemoveFileBody(int32_t number) = 0;

    // Parses the organisation document of a user group and keeps it under key,
    // replacing the one kept there. 0, or negative when it does not parse.
    virtual int32_t StoreOrganisation(int64_t key, const char* body, int32_t length) = 0;
    // The id of the first department of the organisation; false without one.
    virtual bool FirstDepartmentId(std::string* id) = 0;
    // Clears and parses the monitor scheme; 0, or negative when it does not parse.
    virtual int32_t StoreMonitorScheme(const char* text) = 0;
    // The monitor scheme written as text; false when it cannot be written.
    virtual bool WriteMonitorScheme(std::string* text) = 0;
    // Where StoreServerText keeps a text: the map document and server files 5, 6, 7.
    enum ServerTextSlot : int32_t { kMapDocument = 3, kServerFile5 = 5, kServerFile6 = 6, kServerFile7 = 7 };
    // The map document (slot 3) and server files 5, 6, 7 as text.
    virtual void StoreServerText(int32_t slot, const char* text, int32_t length) = 0;
    // One of the device status tables (1 device, 2 decoder, 3-5 further tables).
    virtual void StoreDeviceStatus(int32_t table, const char* id, uint32_t status) = 0;
    // The device id and zero-based channel number of a channel; false when unknown.
    virtual bool ChannelOf(const char* channelId, std::string* deviceId, int32_t* channelNo) = 0;

    // The queries the UI keeps under a key; false when none is kept.
    virtual bool GetRecordQuery(int32_t key, CmsRecordQuery* out) = 0;
    virtual bool GetAlarmQuery(int32_t key, CmsAlarmQuery* out) = 0;
    virtual bool GetAlarmRecordQuery(int32_t key, CmsAlarmRecordQuery* out) = 0;
    virtual bool GetTagQuery(int32_t key, CmsTagQuery* out) = 0;
    virtual bool GetFilePlayback(int32_t key, CmsFilePlayback* out) = 0;
    virtual bool GetTimePlayback(int32_t key, CmsTimePlayback* out) = 0;
    virtual bool GetSaveTag(int32_t key, VIDEO_TAG_ENTRY* out) = 0;
    // The cruise document kept for a channel, written as text: 0, -1 when none is
    // kept, -2 when it cannot be written.
    virtual int32_t GetCruiseDocument(const char* channelId, std::string* xml) = 0;
    // The task document of 1615 (records::CmsStartMatrix) cut from the pending decoder tasks (the
    // request's project when it goes by project, else its task) with the OSD text settings: 0, 1
    // when the project or task is unknown, 15 when the document cannot be written.
    virtual int32_t BuildMatrixTask(const LOGIC_MESSAGE& request, std::string* document) = 0;
    // The alarm-count query (device id and type); false when none is kept.
    virtual bool GetAlarmCountQuery(std::string* devid, int32_t* devtype) = 0;
    // Query results by key: Get copies the kept result (false: none kept), Set stores or replaces
    // it in one step, so a reader finds the old result or the new one, never none.
    virtual bool GetRecordResult(int32_t key, CmsEntryResult* out) = 0;
    virtual void SetRecordResult(int32_t key, CmsEntryResult result) = 0;
    virtual bool GetTagResult(int32_t key, CmsEntryResult* out) = 0;
    virtual void SetTagResult(int32_t key, CmsEntryResult result) = 0;
    virtual void SetAlarmResult(int32_t key, CmsEntryResult result) = 0;

    // Frees what the server gave for the login (the server texts, the organisation trees); called
    // when the session starts a reconnect. The DMS sessions and grant tables join here with their
    // issue.
    virtual void FreeServerDocuments() = 0;
};

// Adds the whole entries of an answer body (a remainder is ignored) to the result kept before
// (none: a new result). The result holds the total, the count this body added and the entries.
CmsEntryResult AccumulateEntries(const CmsEntryResult* kept, const char* body, int32_t length, size_t entrySize);
