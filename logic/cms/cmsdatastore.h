// The CMS session's calls on the logic module's data store: what each CMS answer leaves in
// CDataCenter (user groups, the organisation tree of each group, the monitor scheme in force,
// server texts, file bodies, device status, query results) and what the session reads from it
// (transport settings, channel records, the queries and playbacks the UI parked, cruise
// documents, the alarm-count query).
//
// The organisation of a group is parsed and kept as that group's tree; the resident tree and its
// indexes are rebuilt by the application after the login and after a relogin, as with every
// other change of the group trees.
//
// Threads: the CMS session's thread, except the user-group reads (relogin thread, UI), which
// share the adapter's lock with the user-group write. The store's tables take their own locks;
// the monitor scheme in force has none of its own and is read and written here on the session's
// thread only. The transport values are plain store members that other threads read, so they are
// written and read atomically.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "logic/cms/cmsstore.h"
#include "model/documents/monitorproject.h"

class CDataCenter;
class XMLMonitorSchemeParser;

class CCmsDataStore : public ICmsStore {
public:
    // store: not null, not owned, outlives the adapter.
    explicit CCmsDataStore(CDataCenter* store);

    void SetUserGroups(const uint32_t* ids, int32_t count) override;
    int32_t UserGroupCount() override;
    uint32_t UserGroupAt(int32_t index) override;
    int32_t MediaTransport() override;
    int32_t TcpTransportFlag() override;
    void SetTcpTransportFlag(int32_t flag) override;
    void SetDelayLevel(int32_t level) override;
    int32_t DelayLevel() override;
    int32_t AddFileBody(const char* bytes, int32_t length) override;
    bool GetFileBody(int32_t number, std::string* out) override;
    void RemoveFileBody(int32_t number) override;
    int32_t StoreOrganisation(int64_t key, const char* body, int32_t length) override;
    bool FirstDepartmentId(std::string* id) override;
    int32_t StoreMonitorScheme(const char* text) override;
    bool WriteMonitorScheme(std::string* text) override;
    void StoreServerText(int32_t slot, const char* text, int32_t length) override;
    void StoreDeviceStatus(int32_t table, const char* id, uint32_t status) override;
    bool ChannelOf(const char* channelId, std::string* deviceId, int32_t* channelNo) override;
    bool GetRecordQuery(int32_t key, CmsRecordQuery* out) override;
    bool GetAlarmQuery(int32_t key, CmsAlarmQuery* out) override;
    bool GetAlarmRecordQuery(int32_t key, CmsAlarmRecordQuery* out) override;
    bool GetTagQuery(int32_t key, CmsTagQuery* out) override;
    bool GetSaveTag(int32_t key, VIDEO_TAG_ENTRY* out) override;
    int32_t GetCruiseDocument(const char* channelId, std::string* xml) override;
    int32_t BuildMatrixTask(const LOGIC_MESSAGE& request, std::string* document) override;
    bool GetAlarmCountQuery(std::string* devid, int32_t* devtype) override;
    bool GetRecordResult(int32_t key, CmsEntryResult* out) override;
    void SetRecordResult(int32_t key, CmsEntryResult result) override;
    bool GetTagResult(int32_t key, CmsEntryResult* out) override;
    void SetTagResult(int32_t key, CmsEntryResult result) override;
    void SetAlarmResult(int32_t key, CmsEntryResult result) override;
    void FreeServerDocuments() override;

    // The application's OSD text settings, copied into a matrix task document when enable is set.
    // Disabled until the application gives them.
    void SetOsdTextSettings(const OsdTxtSettings& settings);

    CDataCenter* Store() { return store_; }

private:
    CDataCenter* store_;
    // BuildMatrixTask's work on the pending decoder tasks, under their lock.
    int32_t BuildMatrixTaskFrom(XMLMonitorSchemeParser& scheme, const LOGIC_MESSAGE& request, std::string* document);

    std::mutex lock_;  // the OSD settings
    OsdTxtSettings osd_;
};
