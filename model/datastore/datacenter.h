// CDataCenter: the client's data store, owned by the logic module and read by every thread: the
// organisation of each user group and the resident tree merged from them, the id indexes over
// that tree, the status maps, DMS routes, parked queries and their answers, server documents and
// file bodies, channel settings, IVS, face and video-tag records, and the two sets of
// configuration documents.
//
// Threads: any. Each table has its own OV_Mutex, held for one operation. Where two are held
// together the device-index lock comes first, then the group-organisation lock (rebuild) or the
// status lock (live-view right check); nothing takes them in the other order. Look-ups hand out
// copies; the node pointers inside index records are valid only until the next rebuild or clear.
// The store starts no thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "base/ov_api/ov_mutex.h"
#include "model/datastore/datastorerecords.h"
#include "model/datastore/ivsoverlay.h"
#include "model/datastore/lockedmap.h"
#include "model/documents/xmlalarmenableparser.h"
#include "model/documents/xmlalarmglobalparser.h"
#include "model/documents/xmlalarmlinkparser.h"
#include "model/documents/xmlalarmmatrixparser.h"
#include "model/documents/xmlalarmschemeparser.h"
#include "model/documents/xmlaudiogroupparser.h"
#include "model/documents/xmlcruiseconfigparser.h"
#include "model/documents/xmlmonitorschemeparser.h"
#include "model/organization/rudorganization.h"
#include "protocol/clientops/grantops.h"

// The play mode of a channel without settings of its own; 1 until the settings change it.
extern std::atomic<int32_t> g_defaultPlayMode;

// Prints "%s%03d" with text and index + 1 into buffer (size bytes, cut to fit). False, buffer
// untouched, for no buffer or an index above 256.
bool FormatIndexedName(char* buffer, size_t size, int32_t index, const char* text);

class CDataCenter {
public:
    using RouteMap = std::map<std::string, DMS_ROUTE, std::less<>>;
    using DeviceDmsMap = std::map<std::string, DEVICE_DMS_ENTRY, std::less<>>;
    using SchemeGlobalMap = std::map<int32_t, XMLAlarmGlobalParser*>;
    using SchemeEnableMap = std::map<int32_t, XMLAlarmEnableParser*>;
    using SchemeLinkMap = std::map<int32_t, XMLAlarmLinkParser*>;
    using PresetMap = std::map<int32_t, PRESET_POINT>;
    using TagTypeMap = std::map<int32_t, std::string>;

    CDataCenter();
    ~CDataCenter();
    CDataCenter(const CDataCenter&) = delete;
    CDataCenter& operator=(const CDataCenter&) = delete;

    // ---- Organisations of the user's groups (group-organisation lock) ----
    // Takes ownership; a tree kept for the group is deleted. 0.
    int SetOrganization(uint32_t groupId, RUDOrganization* tree);
    // 0, or -1 when no tree is kept for the group.
    int RemoveOrganization(uint32_t groupId);
    // Deletes every tree whose group is not among the first m_nGroupCount of m_groupIds. 0.
    int RemoveOrganizationsNotIn();
    void ClearOrganizations();

    // ---- Resident tree and id indexes (device-index lock) ----
    // Merges the group trees into the resident tree and indexes it: 0, or 1 when no group tree
    // is kept (resident tree and indexes are left empty).
    int RebuildOrganizationIndex();
    int ClearOrganizationIndex();

    // ---- Device, channel and decoder records: 0 and a copy, or -1 with the output untouched ----
    int GetDeviceInfo(const char* deviceId, DEVICE_INFO* out);
    int GetChannelInfo(const char* channelId, CHANNEL_INFO* out);
    int GetDecoderInfo(const char* decoderId, DECODER_INFO* out);
    int GetAlarmOutputInfo(const char* alarmOutputId, ALARM_OUTPUT_INFO* out);
    // isDevice set: the device's record; clear: the record of the channel's device.
    int GetDeviceInfoOf(const char* id, bool isDevice, DEVICE_INFO* out);
    // The id as a device (number 0), else as a channel (its device and number).
    int ResolveDeviceOrChannel(const char* id, DEVICE_INFO* out, int32_t* number);
    // The first device in id order whose title is exactly title.
    int GetDeviceInfoByTitle(const char* title, DEVICE_INFO* out);
    // The first device in id order with exactly that ip and port.
    int GetDeviceInfoByAddress(const char* ip, int32_t port, DEVICE_INFO* out);
    // The device's or channel's title into out (size bytes, cut to fit).
    int GetTitle(const char* id, bool isDevice, char* out, size_t size);
    // isDevice set: copies id itself (no look-up), 0; clear: the channel's device id.
    int GetDeviceIdOf(const char* id, bool isDevice, char* out, size_t size);
    int IsDeviceIPC(const char* deviceId);
    int IsChannelOfSVR(const char* channelId);
    int IsDecoder(const char* decoderId);
    // The grade of the device's alarm input number; 3 for a number above 255 (unsigned), an
    // unknown device or an alarm input not indexed.
    int GetAlarmInputGrade(const char* deviceId, uint32_t number);
    // The decoder holding 1-based decoder channel index n (counted over all decoders in id
    // order) and the bit 1 << (n - 1). 0, or -1 past the last decoder channel.
    int FindDecoderChannel(int32_t index, RUDServer** decoder, uint32_t* bit);
    // Controller tables that nothing fills: -1 unless a record is there.
    int GetDoorControllerInfo(const char* id, DOOR_CONTROLLER_INFO* out);
    int GetAlarmHostInfo(const char* id, ALARM_HOST_INFO* out);
    int GetPEDeviceInfo(const char* id, PE_DEVICE_INFO* out);

    // ---- Rights: 0 allowed, 1 no right, 2 unknown id, 3 device not online, 4 missing 9009 ----
    int CheckMonitorRight(const char* id, bool isDevice, bool secondRight);
    int CheckPlaybackRight(const char* id, bool isDevice, bool secondRight);
    int CheckRight(const char* id, bool isDevice, bool secondRight, int32_t rightCode);

    // ---- Status maps (status lock) ----
    void SetDeviceStatus(const char* deviceId, int32_t status);
    int32_t GetDeviceStatus(const char* deviceId);  // 2 when absent
    void SetDecoderStatus(const char* decoderId, int32_t status);
    int32_t GetDecoderStatus(const char* decoderId);  // 2 when absent
    void SetChannelLiveState(const char* channelId, int32_t state);
    int32_t GetChannelLiveState(const char* channelId);  // 1 when absent
    // set nonzero ORs bits in, else clears them; an absent id starts at 0.
    void SetStatusBits(const char* id, int32_t bits, int32_t set);
    int32_t GetStatusBits(const char* id);  // 0 when absent
    void SetStatus3(const char* id, int32_t status);
    void SetStatus4(const char* id, int32_t status);
    void SetStatus5(const char* id, int32_t status);
    // Empties every status map but the status bits.
    void ClearStatus();

    // ---- DMS routes ----
    int SetDmsRoute(const char* deviceId, const DMS_ROUTE& route);
    int GetDmsRoute(const char* deviceId, DMS_ROUTE* out);
    int RemoveDmsRoute(const char* deviceId);
    void ClearDmsRoutes();
    void CopyDmsRoutes(RouteMap* out);
    // Moves every route of the connection into out (out is not emptied first).
    void TakeDmsRoutesOf(int64_t connectionKey, RouteMap* out);
    // out becomes one zeroed entry per indexed device (device-index lock).
    void CollectDeviceIds(DeviceDmsMap* out);
    void ClearRoutes2();
    void ClearRoutes3();
    void ClearRoutes4();
    void CopyRoutes2(RouteMap* out);
    void CopyRoutes3(RouteMap* out);
    void CopyRoutes4(RouteMap* out);

    // ---- Parked queries and their answers (key: the query command's first parameter) ----
    int SetRecordQuery(int32_t key, const RECORD_QUERY& query);
    int GetRecordQuery(int32_t key, RECORD_QUERY* out);
    int RemoveRecordQuery(int32_t key);
    int SetRecordQueryBeginTime(int32_t key, int32_t time);
    // Stores (or replaces) the answer; the entries stay shared with whoever already read them.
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

    // ---- Playback requests: stored as deep copies, read back as shared immutable records ----
    int SetTimePlayback(int32_t playbackId, const PLAYBACK_TIME_REQUEST& request);
    std::shared_ptr<const PLAYBACK_TIME_REQUEST> GetTimePlayback(int32_t playbackId);  // none when absent
    int RemoveTimePlayback(int32_t playbackId);  // 0, also when absent
    int SetFilePlayback(int32_t playbackId, const PLAYBACK_FILE_REQUEST& request);
    std::shared_ptr<const PLAYBACK_FILE_REQUEST> GetFilePlayback(int32_t playbackId);
    int RemoveFilePlayback(int32_t playbackId);

    // ---- Server files (server-file lock) ----
    // Each set keeps a copy of length bytes and a NUL (length below 0 counts as 0).
    void SetEMapXml(int32_t length, const char* bytes);
    // The kept text (none when nothing is kept) and its length. A caller that uses the text
    // after the call holds LockServerFiles until it is done.
    const char* GetEMapXml(int32_t* length);
    void FreeEMapXml();
    int32_t IsEMapXmlLoaded();
    void SetServerFile5(int32_t length, const char* bytes);
    // REQUIRES: LockServerFiles held from before the get until after the free.
    const char* GetServerFile5(int32_t* length);
    void FreeServerFile5();
    void SetServerFile6(int32_t length, const char* bytes);
    void SetServerFile7(int32_t length, const char* bytes);
    // A copy of server file 6 or 7 (empty when none is kept) and its loaded flag.
    std::string GetServerFile6(int32_t* loaded);
    std::string GetServerFile7(int32_t* loaded);
    void FreeServerFiles67();
    void LockServerFiles();
    void UnlockServerFiles();

    // ---- Per-alarm-scheme documents (scheme-document lock) ----
    // 0 when stored (the store owns the document); -1 when the scheme has one of that kind
    // already: nothing is stored and the caller still owns the document.
    int SetSchemeAlarmGlobal(int32_t schemeId, XMLAlarmGlobalParser* document);
    int SetSchemeAlarmEnable(int32_t schemeId, XMLAlarmEnableParser* document);
    int SetSchemeAlarmLink(int32_t schemeId, XMLAlarmLinkParser* document);
    // The kept document (owned by the store, valid until its scheme is removed or cleared).
    XMLAlarmGlobalParser* GetSchemeAlarmGlobal(int32_t schemeId);
    XMLAlarmEnableParser* GetSchemeAlarmEnable(int32_t schemeId);
    XMLAlarmLinkParser* GetSchemeAlarmLink(int32_t schemeId);
    int RemoveSchemeDocuments(int32_t schemeId);
    void ClearSchemeDocuments();
    // Takes over the documents of the three maps. REQUIRES: ClearSchemeDocuments first; the
    // documents held before are not destroyed here.
    int AssignSchemeDocuments(const SchemeGlobalMap& global, const SchemeEnableMap& enable, const SchemeLinkMap& link);

    // ---- File bodies (file-body lock) ----
    // The new sequence number (from 1), or 0 and nothing stored for no bytes.
    int32_t AddServerFileData(const char* bytes, int32_t length);
    int GetServerFileData(int32_t sequence, SERVER_FILE_BODY* out);
    int RemoveServerFileData(int32_t sequence);
    void ClearServerFileData();

    // ---- Channel settings, PTZ locks, proxy channels, cruises, presets ----
    int32_t GetPlayMode(const char* channelId);  // g_defaultPlayMode without an entry
    int SetPlayMode(const char* channelId, int32_t mode);
    int32_t GetLocalRecordFlag(const char* channelId);  // 0 without an entry
    int SetLocalRecordFlag(const char* channelId, int32_t flag);

    int AddPtzLock(const char* channelId);  // appends, duplicates allowed
    int IsPtzLocked(const char* channelId);   // 0 when an entry exists, else -1
    int RemovePtzLock(const char* channelId);  // the first entry: 0, or -1
    int TouchPtzLock(const char* channelId);   // the first entry's time becomes now: 0, or -1
    void ClearPtzLocks();
    PtzLockList GetPtzLockList();  // a copy

    int SetProxyChannel(const char* channelAddress, int32_t value);
    int32_t GetProxyChannel(const char* channelAddress);  // -1 when unknown
    int RemoveProxyChannel(const char* channelAddress);

    // A copy of the channel's cruise document, none when none is kept.
    std::unique_ptr<XMLCruiseConfigParser> GetCruiseConfig(const char* channelId);
    // Keeps the document for the channel; the one kept before is destroyed (readers only ever
    // hold copies). 0; -1 for no id or no document.
    int SetCruiseConfig(const char* channelId, std::unique_ptr<XMLCruiseConfigParser> document);
    // Drops every cruise document, the preset points and the running-cruise map.
    void ClearCruiseConfigs();

    // The preset points of the channel last queried, by preset number (preset lock).
    void SetPresetPoints(const PresetMap& points);
    PresetMap GetPresetPoints();

    void SetSyncTime(int32_t value);
    int32_t GetSyncTime();

    // The channel id (char[32]) and title (char[32]) of the device's zero-based channel number;
    // either output may be none. 0; -1 no device id; -2 unknown device; -3 a number past the
    // device's last channel, negative, or beyond its channel table.
    int GetChannelIdAndTitle(const char* deviceId, int32_t number, char* channelId, char* title);

    // ---- IVS pictures, face records, picture path ----
    int AddIvsPictureFiles(const IVS_PICTURE_FILES* paths, uint32_t id);  // keeps an existing entry
    int GetIvsPictureFiles(uint32_t id, IVS_PICTURE_FILES* out);
    // Deletes both files from disk (results unchecked) and forgets the entry; -1 when unknown.
    int DeleteIvsPictureFiles(uint32_t id);
    void ClearIvsPictureFiles();  // the files stay on disk
    int AddFaceDetectRecord(int32_t id, const FACE_DETECT_RECORD& record);
    int GetFaceDetectRecord(int32_t id, FACE_DETECT_RECORD* out);
    int RemoveFaceDetectRecord(int32_t id);
    int AddFaceRecognitionRecord(int32_t id, const FACE_RECOGNITION_RECORD& record);
    int GetFaceRecognitionRecord(int32_t id, FACE_RECOGNITION_RECORD* out);
    int RemoveFaceRecognitionRecord(int32_t id);
    int SetPicturePath(const char* path);  // -1 for none; cut to 259 characters
    std::string GetPicturePath();

    // ---- Video tags ----
    int AddSaveVideoTag(int32_t key, const VIDEO_TAG_SAVE_REQUEST& request);
    int GetSaveVideoTag(int32_t key, VIDEO_TAG_SAVE_REQUEST* out);
    int RemoveSaveVideoTag(int32_t key);
    int AddQueryVideoTags(int32_t key, const VIDEO_TAG_QUERY& query);
    int GetQueryVideoTags(int32_t key, VIDEO_TAG_QUERY* out);
    int RemoveQueryVideoTags(int32_t key);
    int SetVideoTagResult(int32_t key, const VIDEO_TAG_RESULT& result);
    int GetVideoTagResult(int32_t key, VIDEO_TAG_RESULT* out);
    int RemoveVideoTagResult(int32_t key);
    void SetVideoTagType(int32_t typeId, const std::string& name);
    TagTypeMap GetVideoTagTypes();
    void ClearVideoTagTypes();

    // ---- IVS overlay forwards ----
    // REQUIRES: called by the logic module before other threads use the store.
    void SetIvsOverlay(std::unique_ptr<IIvsOverlay> overlay);
    int32_t RemoveIvsChannel(const char* channelKey, int32_t window);
    bool SetIvsDisplayFlags(const char* channelKey, bool value, int32_t kind);
    bool GetIvsDisplayFlag(const char* channelKey, bool* value, int32_t kind);

    // ---- Settings and members other subsystems use directly ----
    int32_t m_nGrantPerNum = 100000;
    int32_t m_nGroupCount = 0;  // valid entries of m_groupIds
    int32_t m_groupIds[32] = {};
    int32_t m_nTransportSwitch = 0;
    int32_t m_nMediaTransProto = 0;
    int32_t m_nNetQuality = 0;

    // The first set of configuration documents: what the configuration windows edit (UI thread).
    XMLAlarmSchemeParser m_alarmSchemeEdit;
    XMLAlarmGlobalParser m_alarmGlobalEdit;
    XMLAlarmEnableParser m_alarmEnableEdit;
    XMLAlarmLinkParser m_alarmLinkEdit;
    XMLMonitorSchemeParser m_monitorSchemeEdit;
    XMLAudioGroupParser m_audioConfigEdit;
    AudioGroup m_talkGroup;
    XMLAlarmMatrixParser m_alarmMatrixEdit;

    std::map<std::string, int32_t> m_mapRunningCruise;  // UI thread

    int32_t m_nVisitor = 0;
    int32_t m_bCmsOnline = 0;

    // The resident tree; whoever reads or walks it, or walks m_mapDeviceInfo, holds m_lockIndex.
    RUDOrganization m_organization;
    // The second set: the documents in force. The alarm documents are read under m_lockScheme,
    // the alarm matrix under m_lockAlarmMatrix.
    XMLMonitorSchemeParser m_monitorScheme;
    XMLAlarmSchemeParser m_alarmScheme;
    XMLAlarmGlobalParser m_alarmGlobal;
    XMLAlarmEnableParser m_alarmEnable;
    XMLAlarmLinkParser m_alarmLink;
    OV_Mutex m_lockScheme;

    std::map<std::string, DEVICE_INFO, std::less<>> m_mapDeviceInfo;
    OV_Mutex m_lockIndex;

    XMLAudioGroupParser m_audioConfig;
    XMLAlarmMatrixParser m_alarmMatrix;
    OV_Mutex m_lockAlarmMatrix;

private:
    struct ServerFileSlot {
        std::unique_ptr<char[]> text;
        int32_t length = 0;
        int32_t loaded = 0;
    };
    struct ChannelSettings {
        int32_t playMode = 0;
        int32_t localRecord = 0;
    };

    void ClearIndexesLocked();
    void IndexNode(RUDXmlNode* node);
    void IndexDevice(RUDDevice* device);
    void StoreDecoder(RUDServer* decoder);
    // The device record of a channel: 0, or -1 when the channel or its device is unknown.
    int FindChannelDeviceLocked(const char* channelId, const CHANNEL_INFO** channel, const DEVICE_INFO** device);
    int CheckRightLocked(const char* id, bool isDevice, bool secondRight, uint32_t rightCode, bool needOnline);
    void SetSlot(ServerFileSlot* slot, int32_t length, const char* bytes);
    static std::string SlotCopy(const ServerFileSlot& slot, int32_t* loaded);

    PresetMap m_mapPresetPoint;
    OV_Mutex m_lockPresetPoint;

    PtzLockList m_listPtzLock;
    OV_Mutex m_lockPtzLock;

    SchemeGlobalMap m_mapSchemeAlarmGlobal;
    SchemeEnableMap m_mapSchemeAlarmEnable;
    SchemeLinkMap m_mapSchemeAlarmLink;

    std::map<uint32_t, std::unique_ptr<RUDOrganization>> m_mapGroupOrganization;
    OV_Mutex m_lockGroupOrganization;

    std::map<std::string, CHANNEL_INFO, std::less<>> m_mapChannelInfo;
    std::map<std::string, ALARM_INPUT_INFO, std::less<>> m_mapAlarmInputInfo;
    std::map<std::string, DECODER_INFO, std::less<>> m_mapDecoderInfo;
    std::map<std::string, ALARM_OUTPUT_INFO, std::less<>> m_mapAlarmOutputInfo;
    std::map<std::string, DOOR_CONTROLLER_INFO, std::less<>> m_mapDoorControllerInfo;
    std::map<std::string, ALARM_HOST_INFO, std::less<>> m_mapAlarmHostInfo;
    std::map<std::string, PE_DEVICE_INFO, std::less<>> m_mapPEDeviceInfo;

    std::map<std::string, int32_t, std::less<>> m_mapDeviceStatus;
    std::map<std::string, int32_t, std::less<>> m_mapDecoderStatus;
    std::map<std::string, int32_t, std::less<>> m_mapChannelLiveState;
    std::map<std::string, int32_t, std::less<>> m_mapStatusBits;
    std::map<std::string, int32_t, std::less<>> m_mapStatus3;
    std::map<std::string, int32_t, std::less<>> m_mapStatus4;
    std::map<std::string, int32_t, std::less<>> m_mapStatus5;
    OV_Mutex m_lockStatus;

    CLockedMap<std::string, DMS_ROUTE> m_mapDmsRoute;
    CLockedMap<std::string, DMS_ROUTE> m_mapRoutes2;
    CLockedMap<std::string, DMS_ROUTE> m_mapRoutes3;
    CLockedMap<std::string, DMS_ROUTE> m_mapRoutes4;

    CLockedMap<int32_t, std::shared_ptr<const PLAYBACK_FILE_REQUEST>> m_mapFilePlayback;
    CLockedMap<int32_t, std::shared_ptr<const PLAYBACK_TIME_REQUEST>> m_mapTimePlayback;

    // A record query and its answer share one lock, as do an alarm query and its answer.
    std::map<int32_t, RECORD_QUERY> m_mapRecordQuery;
    std::map<int32_t, RECORD_QUERY_RESULT> m_mapRecordQueryResult;
    OV_Mutex m_lockRecordQuery;

    std::map<std::string, std::unique_ptr<XMLCruiseConfigParser>, std::less<>> m_mapCruiseConfig;
    OV_Mutex m_lockCruiseConfig;
    CLockedMap<std::string, ChannelSettings> m_mapChannelSettings;

    ServerFileSlot m_emapXml;
    ServerFileSlot m_serverFile6;
    ServerFileSlot m_serverFile7;
    OV_Mutex m_lockServerFiles;
    ServerFileSlot m_serverFile5;
    CLockedMap<int32_t, SERVER_FILE_BODY> m_mapServerFileData;
    std::atomic<int32_t> m_nServerFileSequence{0};

    std::map<int32_t, ALARM_QUERY> m_mapAlarmQuery;
    std::map<int32_t, ALARM_QUERY_RESULT> m_mapAlarmQueryResult;
    OV_Mutex m_lockAlarmQuery;
    CLockedMap<int32_t, RECORD_BY_ALARM_QUERY> m_mapRecordByAlarmQuery;

    CLockedMap<std::string, int32_t> m_mapProxyChannel;

    CLockedMap<uint32_t, IVS_PICTURE_FILES> m_mapIvsPictureFiles;
    char m_picturePath[kPathSize] = {};
    OV_Mutex m_lockPicturePath;
    CLockedMap<int32_t, FACE_DETECT_RECORD> m_mapFaceDetect;
    CLockedMap<int32_t, FACE_RECOGNITION_RECORD> m_mapFaceRecognition;
    CLockedMap<int32_t, VIDEO_TAG_SAVE_REQUEST> m_mapSaveVideoTag;
    CLockedMap<int32_t, VIDEO_TAG_QUERY> m_mapQueryVideoTag;
    CLockedMap<int32_t, VIDEO_TAG_RESULT> m_mapVideoTagResult;
    CLockedMap<int32_t, std::string> m_mapVideoTagType;

    int32_t m_nSyncTime = 1;
    OV_Mutex m_lockSyncTime;

    std::unique_ptr<IIvsOverlay> m_ivsOverlay;
};
