// CDataCenter: the client's data store, owned by the logic module and read by every thread: the
// organisation of each user group and the resident tree merged from them, the id indexes over
// that tree, the status maps, DMS routes, parked queries and their answers, server documents and
// file bodies, channel settings, IVS, face and video-tag records, and the two sets of
// configuration documents.
//
// Threads: any. Each table has its own OV_Mutex, held for one operation. Where two are held
// together the device-index lock comes first, then the group-organisation lock (rebuild) or the
// status lock (live-view right check); nothing takes them in the other order. A rebuild of the
// resident tree holds the rebuild lock throughout (before either) and the index lock only to swap
// the new tree in. Look-ups hand out
// copies; the node pointers inside index records are valid only until the next rebuild or clear.
// The store starts no thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "base/ov_api/ov_mutex.h"
#include "model/datastore/channelstatestore.h"
#include "model/datastore/datastorerecords.h"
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
#include "model/organization/rudorganization.h"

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

    // One zeroed entry per indexed device replaces out (device-index lock).
    void CollectDeviceIds(DeviceDmsMap* out);
    // The channel id (char[32]) and title (char[32]) of the device's zero-based channel number;
    // either output may be none. 0; -1 no device id; -2 unknown device; -3 a number past the
    // device's last channel, negative, or beyond its channel table.
    int GetChannelIdAndTitle(const char* deviceId, int32_t number, char* channelId, char* title);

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

    int32_t m_nVisitor = 0;
    int32_t m_bCmsOnline = 0;

    // The resident tree; whoever reads or walks it, or walks m_mapDeviceInfo, holds m_lockIndex.
    RUDOrganization m_organization;
    // The second set: the documents in force. The alarm documents are read under m_lockScheme
    // (of CServerDocumentStore), the alarm matrix under m_lockAlarmMatrix.
    XMLMonitorSchemeParser m_monitorScheme;
    XMLAlarmSchemeParser m_alarmScheme;
    XMLAlarmGlobalParser m_alarmGlobal;
    XMLAlarmEnableParser m_alarmEnable;
    XMLAlarmLinkParser m_alarmLink;

    std::map<std::string, DEVICE_INFO, std::less<>> m_mapDeviceInfo;
    OV_Mutex m_lockIndex;

    XMLAudioGroupParser m_audioConfig;
    XMLAlarmMatrixParser m_alarmMatrix;
    OV_Mutex m_lockAlarmMatrix;

private:
    // The id indexes over one resident tree: a rebuild fills a new set beside the one in use and
    // swaps it in.
    struct IndexMaps {
        std::map<std::string, DEVICE_INFO, std::less<>> devices;
        std::map<std::string, CHANNEL_INFO, std::less<>> channels;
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
    int FindChannelDeviceLocked(const char* channelId, const CHANNEL_INFO** channel, const DEVICE_INFO** device);
    int CheckRightLocked(const char* id, bool isDevice, bool secondRight, uint32_t rightCode, bool needOnline);

    std::map<uint32_t, std::unique_ptr<RUDOrganization>> m_mapGroupOrganization;
    OV_Mutex m_lockGroupOrganization;
    OV_Mutex m_lockRebuild;  // one rebuild or clear of the resident tree at a time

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
};
