// CDataCenter: the client's data store, owned by the logic module and read by every thread: the
// organisation of each user group and the resident tree merged from them, the id indexes over
// that tree, the status maps, DMS routes, parked queries and their answers, server documents and
// file bodies, channel settings, IVS, face and video-tag records, and the two sets of
// configuration documents.
//
// Threads: any. Members and locks are private: callers get copies, or walk under the store's own
// lock through a callback; settings are atomics. The configuration documents being edited, the
// talk group and the stored audio groups are the UI thread's (see there). Each table has its own
// OV_Mutex, held for one operation. Where two are held together the device-index lock comes
// first, then the group-organisation lock (rebuild) or a status map's lock (live-view right
// check); nothing takes them in the other order. A rebuild of the resident tree holds the rebuild
// lock throughout (before either) and the index lock only to swap the new tree in. Look-ups hand
// out copies; the node pointers inside index records are valid only until the next rebuild or
// clear. The store starts no thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/ov_api/ov_mutex.h"
#include "model/datastore/channelindex.h"
#include "model/datastore/channelstatestore.h"
#include "model/datastore/datastorerecords.h"
#include "model/datastore/lockedmap.h"
#include "model/datastore/mediarecordstore.h"
#include "model/datastore/querystore.h"
#include "model/datastore/serverdocumentstore.h"
#include "model/documents/xmlalarmenableparser.h"
#include "model/documents/xmlalarmglobalparser.h"
#include "model/documents/xmlalarmlinkparser.h"
#include "model/documents/xmlalarmmatrixparser.h"
#include "model/documents/xmlalarmschemeparser.h"
#include "model/documents/xmlaudiogroupparser.h"
#include "model/documents/xmlmonitorschemeparser.h"
#include "model/organization/rightcodes.h"
#include "model/organization/rudorganization.h"
#include "model/organization/rudrights.h"

// The keyed tables beside the organisation come from the four bases: DMS routes, parked queries
// and playback requests (CQueryStore), server texts, scheme documents and file bodies
// (CServerDocumentStore), channel settings, PTZ locks, proxies, cruises and presets
// (CChannelStateStore), IVS, face and tag records (CMediaRecordStore).
class CDataCenter : public CQueryStore,
                    public CServerDocumentStore,
                    public CChannelStateStore,
                    public CMediaRecordStore {
public:
    using DeviceDmsMap = std::map<std::string, DEVICE_DMS_ENTRY, std::less<>>;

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
    // The rights record of a device's organisation node, copied under the index lock; -1 when the
    // device is unknown or has no node.
    int GetDeviceRights(const char* deviceId, RUD_RIGHTS* out);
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

    // ---- Rights: a RightCheckResult; CheckRight looks at the codes live view, playback, PTZ,
    // download and 9022 (any other code is denied) ----
    int CheckMonitorRight(const char* id, bool isDevice, bool secondRight);
    int CheckPlaybackRight(const char* id, bool isDevice, bool secondRight);
    int CheckRight(const char* id, bool isDevice, bool secondRight, int32_t rightCode);

    // ---- Status maps (each on its own lock) ----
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

    // One zeroed entry per indexed device replaces out (device-index lock).
    void CollectDeviceIds(DeviceDmsMap* out);
    // The channel id (char[32]) and title (char[32]) of the device's zero-based channel number;
    // either output may be none. 0; -1 no device id; -2 unknown device; -3 a number past the
    // device's last channel, negative, or beyond its channel table.
    int GetChannelIdAndTitle(const char* deviceId, int32_t number, char* channelId, char* title);

    // ---- Settings and session values (atomic: any thread reads and writes them) ----
    int32_t GrantPerNum() const { return m_nGrantPerNum.load(); }  // devices one grant pass may ask for
    void SetGrantPerNum(int32_t value) { m_nGrantPerNum.store(value); }
    int32_t MediaTransport() const { return m_nMediaTransProto.load(); }  // 0 automatic, 1 UDP, 2 TCP
    void SetMediaTransport(int32_t value) { m_nMediaTransProto.store(value); }
    int32_t TcpTransportFlag() const { return m_nTransportSwitch.load(); }  // 1: streams go over TCP
    void SetTcpTransportFlag(int32_t value) { m_nTransportSwitch.store(value); }
    int32_t NetQuality() const { return m_nNetQuality.load(); }  // the network delay level 0-9
    void SetNetQuality(int32_t value) { m_nNetQuality.store(value); }
    int32_t Visitor() const { return m_nVisitor.load(); }
    void SetVisitor(int32_t value) { m_nVisitor.store(value); }
    int32_t CmsOnline() const { return m_bCmsOnline.load(); }  // 1 while logged in to the CMS
    void SetCmsOnline(int32_t value) { m_bCmsOnline.store(value); }
    // The user level sent as "level" in grant requests (0 until set) and the user's right level.
    uint8_t UserLevel() const { return m_userLevel.load(); }
    void SetUserLevel(uint8_t level) { m_userLevel.store(level); }
    int32_t RightLevel() const { return m_nRightLevel.load(); }
    void SetRightLevel(int32_t level) { m_nRightLevel.store(level); }

    // ---- The user's groups (group-organisation lock) ----
    static constexpr int32_t kMaxGroups = 32;
    // The list is taken whole: count is cut to 0..32 and the ids past it read as 0.
    void SetUserGroups(const int32_t* ids, int32_t count);
    int32_t UserGroupCount();
    // The group id at index, 0 outside the list.
    int32_t UserGroupAt(int32_t index);

    // ---- Walks under the index lock (the tree and records must not be kept past the call) ----
    void WithResidentTree(const std::function<void(RUDOrganization& tree)>& visit);
    // The device's record, its node included, to visit under the index lock: what the caller needs
    // of the node is read there (a rebuild frees the nodes once the lock is let go). 0, or -1 for an
    // unknown device (visit is not called).
    int WithDevice(const char* deviceId, const std::function<void(const DEVICE_INFO& device)>& visit);
    // The login of a device's node, copied under the index lock for a connection made after it.
    struct DeviceLogin {
        std::string ip;
        int32_t port = 0;
        std::string user;
        std::string password;
    };
    // 0, or -1 when the device is unknown or has no node (out untouched).
    int GetDeviceLogin(const char* deviceId, DeviceLogin* out);
    // Each indexed device in id order.
    void ForEachDevice(const std::function<void(const DEVICE_INFO& device)>& visit);
    // Up to limit indexed devices in id order from the first whose id comes after *after (from the
    // first device when after is null): a walk in pieces, the lock held for one piece at a time.
    // The number visited; fewer than limit when the walk is through.
    size_t ForEachDeviceAfter(const std::string* after, size_t limit,
                              const std::function<void(const DEVICE_INFO& device)>& visit);
    // Each indexed decoder in id order.
    void ForEachDecoder(const std::function<void(const DECODER_INFO& decoder)>& visit);

    // ---- The monitor scheme in force (the CMS thread reads it in, the UI reads it): its lock ----
    // Parses text into the scheme (emptied first): ParseString's result.
    int ParseMonitorScheme(const char* text);
    // Runs visit on the scheme under its lock.
    void WithMonitorScheme(const std::function<void(XMLMonitorSchemeParser& scheme)>& visit);

    // ---- The pending decoder tasks: its lock ----
    // The tasks and projects handed to TV-wall decoders until their matrix start is answered: the
    // UI appends them, the engine's CMS thread builds the start request's document from them and
    // the configuration handler removes them when the answer comes. Runs visit under the lock.
    void WithPendingDecoderTasks(const std::function<void(XMLMonitorSchemeParser& scheme)>& visit);

    // The IVS channel key "%s%03d" (device id, channel number + 1) into out (size bytes) when the
    // channel number is at most 256; out is left untouched otherwise.
    static void MakeIvsChannelKey(char* out, size_t size, int32_t channel, const char* deviceId);

    // The first set of configuration documents: what the configuration windows edit. These stay
    // public members without a lock on purpose: they belong to the thread that drives the client
    // (the UI thread; qel-cli's driver thread stands in for it). The engine's threads never read or
    // write them (nothing under logic/ names them): a window reads a copy in, edits it and hands
    // the text to a request, and the answers reach the UI thread as messages, so a lock would
    // guard nothing. A member the engine needs goes behind an accessor under a lock instead, as
    // the second set below does.
    XMLAlarmSchemeParser m_alarmSchemeEdit;
    XMLAlarmGlobalParser m_alarmGlobalEdit;
    XMLAlarmEnableParser m_alarmEnableEdit;
    XMLAlarmLinkParser m_alarmLinkEdit;
    XMLMonitorSchemeParser m_monitorSchemeEdit;
    XMLAudioGroupParser m_audioConfigEdit;
    AudioGroup m_talkGroup;
    XMLAlarmMatrixParser m_alarmMatrixEdit;

    // ---- The second set: the documents in force, each group under its lock ----
    struct AlarmDocuments {
        XMLAlarmSchemeParser& scheme;
        XMLAlarmGlobalParser& global;
        XMLAlarmEnableParser& enable;
        XMLAlarmLinkParser& link;
    };
    // Runs visit on the alarm documents in force under the scheme lock.
    void WithAlarmDocuments(const std::function<void(const AlarmDocuments& documents)>& visit);
    // Runs visit on the alarm matrix in force under its lock.
    void WithAlarmMatrix(const std::function<void(XMLAlarmMatrixParser& matrix)>& visit);
    // The broadcast group in force: the UI puts the chosen group here before it starts a
    // broadcast, and the talk processor reads a copy (its lock).
    void SetBroadcastGroup(const AudioGroup& group);
    void GetBroadcastGroup(AudioGroup* out);

    // The stored audio groups: read in by the login sequence and used by the talk windows, all
    // on the thread that drives the client, like the first set above (no lock).
    XMLAudioGroupParser m_audioConfig;

private:
    // A device of the index: DEVICE_INFO without its three id tables of 256 slots (24 KB, most
    // of them empty), of which it keeps the filled slots in the order they were filled. Look-ups
    // write the whole DEVICE_INFO out from it.
    struct IndexedDevice {
        enum Table : uint8_t { kChannels, kAlarmInputs, kAlarmOutputs };
        struct Slot {
            Table table;
            uint8_t number;  // the slot: a zero-based number below kDeviceTableSlots
            char id[32];
        };
        char deviceId[32];
        int32_t manufacturer;
        int32_t deviceType;
        int32_t channelCount;
        RUDDevice* node;
        std::vector<Slot> filled;

        // The id in one slot of one table (the last one filled there), "" for an empty slot.
        const char* SlotId(Table table, int32_t number) const;
        void CopyTo(DEVICE_INFO* out) const;
    };
    static_assert(kDeviceTableSlots <= 256, "a slot number fits its byte");

    // The id indexes over one resident tree: a rebuild fills a new set beside the one in use and
    // swaps it in.
    struct IndexMaps {
        std::map<std::string, IndexedDevice, std::less<>> devices;
        ChannelIndex channels;  // sealed before the swap
        std::map<std::string, ALARM_INPUT_INFO, std::less<>> alarmInputs;
        std::map<std::string, DECODER_INFO, std::less<>> decoders;
        std::map<std::string, ALARM_OUTPUT_INFO, std::less<>> alarmOutputs;
        std::map<std::string, DOOR_CONTROLLER_INFO, std::less<>> doorControllers;
        std::map<std::string, ALARM_HOST_INFO, std::less<>> alarmHosts;
        std::map<std::string, PE_DEVICE_INFO, std::less<>> peDevices;
    };
    // Exchanges the resident tree's children and the indexes with the given ones, and its grade
    // and time when withFields is set (index lock held).
    void SwapIndexesLocked(RUDOrganization& tree, IndexMaps& maps, bool withFields);
    static void IndexNode(RUDXmlNode* node, IndexMaps& maps);
    static void IndexDevice(RUDDevice* device, IndexMaps& maps);
    static void StoreDecoder(RUDServer* decoder, IndexMaps& maps);
    // The records of a channel and its device: 0, or -1 when either is unknown.
    int FindChannelDeviceLocked(const char* channelId, const CHANNEL_INFO** channel, const IndexedDevice** device);
    int CheckRightLocked(const char* id, bool isDevice, bool secondRight, uint32_t rightCode, bool needOnline);

    XMLAlarmSchemeParser m_alarmScheme;  // the alarm documents in force: m_lockScheme
    XMLAlarmGlobalParser m_alarmGlobal;
    XMLAlarmEnableParser m_alarmEnable;
    XMLAlarmLinkParser m_alarmLink;
    XMLAlarmMatrixParser m_alarmMatrix;  // guarded by m_lockAlarmMatrix
    OV_Mutex m_lockAlarmMatrix;
    AudioGroup m_broadcastGroup;  // guarded by m_lockBroadcastGroup
    OV_Mutex m_lockBroadcastGroup;

    std::atomic<int32_t> m_nGrantPerNum{100000};
    std::atomic<int32_t> m_nTransportSwitch{0};
    std::atomic<int32_t> m_nMediaTransProto{0};
    std::atomic<int32_t> m_nNetQuality{0};
    std::atomic<int32_t> m_nVisitor{0};
    std::atomic<int32_t> m_bCmsOnline{0};
    std::atomic<uint8_t> m_userLevel{0};
    std::atomic<int32_t> m_nRightLevel{0};

    // The resident tree and the device index; guarded by m_lockIndex.
    RUDOrganization m_organization;
    std::map<std::string, IndexedDevice, std::less<>> m_mapDeviceInfo;
    OV_Mutex m_lockIndex;

    XMLMonitorSchemeParser m_monitorScheme;  // guarded by m_lockMonitorScheme
    OV_Mutex m_lockMonitorScheme;
    XMLMonitorSchemeParser m_tvWallSchemeTemp;  // guarded by m_lockTvWallSchemeTemp
    OV_Mutex m_lockTvWallSchemeTemp;

    // The group trees and the user's group list; guarded by m_lockGroupOrganization.
    std::map<uint32_t, std::unique_ptr<RUDOrganization>> m_mapGroupOrganization;
    int32_t m_nGroupCount = 0;  // valid entries of m_groupIds
    int32_t m_groupIds[kMaxGroups] = {};
    OV_Mutex m_lockGroupOrganization;
    OV_Mutex m_lockRebuild;  // one rebuild or clear of the resident tree at a time

    ChannelIndex m_channelIndex;
    std::map<std::string, ALARM_INPUT_INFO, std::less<>> m_mapAlarmInputInfo;
    std::map<std::string, DECODER_INFO, std::less<>> m_mapDecoderInfo;
    std::map<std::string, ALARM_OUTPUT_INFO, std::less<>> m_mapAlarmOutputInfo;
    std::map<std::string, DOOR_CONTROLLER_INFO, std::less<>> m_mapDoorControllerInfo;
    std::map<std::string, ALARM_HOST_INFO, std::less<>> m_mapAlarmHostInfo;
    std::map<std::string, PE_DEVICE_INFO, std::less<>> m_mapPEDeviceInfo;

    // The status maps, each on its own lock.
    CLockedMap<std::string, int32_t> m_mapDeviceStatus;
    CLockedMap<std::string, int32_t> m_mapDecoderStatus;
    CLockedMap<std::string, int32_t> m_mapChannelLiveState;
    CLockedMap<std::string, int32_t> m_mapStatusBits;
    CLockedMap<std::string, int32_t> m_mapStatus3;
    CLockedMap<std::string, int32_t> m_mapStatus4;
    CLockedMap<std::string, int32_t> m_mapStatus5;
};
