// Per-channel state that live view and the logic module's processors share: play mode and
// local-recording flag, this user's PTZ locks, proxy values, PTZ cruise documents, the preset
// points of the channel last queried, and the SyncTime setting. Part of CDataCenter.
//
// Threads: any. Each table has its own lock, held for one operation. Cruise documents and the PTZ lock list are handed
// out as copies.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "base/ov_api/ov_mutex.h"
#include "model/datastore/datastorerecords.h"
#include "model/datastore/lockedmap.h"
#include "model/documents/xmlcruiseconfigparser.h"
#include "protocol/clientops/presetpoint.h"

// The play mode of a channel without settings of its own; 1 until the settings change it.
extern std::atomic<int32_t> g_defaultPlayMode;

class CChannelStateStore {
public:
    using PresetMap = std::map<int32_t, PRESET_POINT>;

    CChannelStateStore() = default;
    CChannelStateStore(const CChannelStateStore&) = delete;
    CChannelStateStore& operator=(const CChannelStateStore&) = delete;

    // Play mode 2 is fluency, any other real-time. A channel's entry starts at {0, 0} when
    // either setter makes it.
    int32_t GetPlayMode(const char* channelId);  // g_defaultPlayMode without an entry
    int SetPlayMode(const char* channelId, int32_t mode);
    int32_t GetLocalRecordFlag(const char* channelId);  // 0 without an entry
    int SetLocalRecordFlag(const char* channelId, int32_t flag);

    int AddPtzLock(const char* channelId);     // appends with the current time; duplicates allowed
    int IsPtzLocked(const char* channelId);    // 0 when an entry exists, else -1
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

    // The preset points of the channel last queried, by preset number.
    void SetPresetPoints(const PresetMap& points);
    PresetMap GetPresetPoints();

    void SetSyncTime(int32_t value);
    int32_t GetSyncTime();

    // Channels whose cruise is running, with the value set for each; an absent channel reads 0.
    void SetRunningCruise(const char* channelId, int32_t value);
    void RemoveRunningCruise(const char* channelId);
    int32_t RunningCruise(const char* channelId);

private:
    CLockedMap<std::string, int32_t> m_mapRunningCruise;
    struct ChannelSettings {
        int32_t playMode = 0;
        int32_t localRecord = 0;
    };

    PresetMap m_mapPresetPoint;
    OV_Mutex m_lockPresetPoint;
    PtzLockList m_listPtzLock;
    OV_Mutex m_lockPtzLock;
    CLockedMap<std::string, ChannelSettings> m_mapChannelSettings;
    CLockedMap<std::string, int32_t> m_mapProxyChannel;
    CLockedMap<std::string, std::unique_ptr<XMLCruiseConfigParser>> m_mapCruiseConfig;  // copied out under its lock
    int32_t m_nSyncTime = 1;
    OV_Mutex m_lockSyncTime;
};
