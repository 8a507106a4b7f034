/*
 * Implements the store's tables, each operation working under the lock of the table it touches.
 * Null ids are caught before any table is reached: setters ignore them or return -1, and getters
 * give the value they give for an unknown channel. What leaves the store is a value or a copy, so
 * callers hold nothing that another thread can change or free.
 */
#include "model/datastore/channelstatestore.h"

#include <ctime>
#include <utility>

std::atomic<int32_t> g_defaultPlayMode{1};

namespace {

using Guard = OV_Guard<OV_Mutex>;

// Walks the source with its own cursors and so changes it, though it only reads the content. The
// caller must keep other threads off the source meanwhile; GetCruiseConfig does so by calling it
// under the table's lock.
std::unique_ptr<XMLCruiseConfigParser> CopyCruises(XMLCruiseConfigParser* source)
{
    auto copy = std::make_unique<XMLCruiseConfigParser>();
    for (PtzCruise* cruise = source->GetFirstCruise(); cruise != nullptr; cruise = source->GetNextCruise()) {
        PtzCruise* target = copy->AddCruise(cruise->id, cruise->name);
        if (target == nullptr)
            continue;
        for (PtzCruisePoint* p = cruise->GetFirstPoint(); p != nullptr; p = cruise->GetNextPoint()) {
            PtzCruisePoint* q = target->AddPoint(p->code, p->stay);
            // AddPoint is given no id, so the source's id is put in afterwards.
            if (q != nullptr)
                q->id = p->id;
        }
        // Set after the points are added, so that the source's value stands whatever the adding
        // did to it.
        target->pointId = cruise->pointId;
    }
    return copy;
}

}  // namespace

// ---- Channel settings ------------------------------------------------------------------------

int32_t CChannelStateStore::GetPlayMode(const char* channelId)
{
    ChannelSettings settings;
    // The default applies only while the channel has no entry. An entry made by SetLocalRecordFlag
    // ends that, and the play mode then reads 0.
    if (channelId == nullptr || m_mapChannelSettings.Get(std::string_view(channelId), &settings) != 0)
        return g_defaultPlayMode.load();
    return settings.playMode;
}

int CChannelStateStore::SetPlayMode(const char* channelId, int32_t mode)
{
    // The empty settings are the start value for a channel without an entry; for the others only
    // the play mode changes and the recording flag stays.
    if (channelId != nullptr)
        m_mapChannelSettings.Update(channelId, ChannelSettings{}, [mode](ChannelSettings& s) { s.playMode = mode; });
    return 0;
}

int32_t CChannelStateStore::GetLocalRecordFlag(const char* channelId)
{
    ChannelSettings settings;
    if (channelId == nullptr || m_mapChannelSettings.Get(std::string_view(channelId), &settings) != 0)
        return 0;
    return settings.localRecord;
}

int CChannelStateStore::SetLocalRecordFlag(const char* channelId, int32_t flag)
{
    if (channelId != nullptr)
        m_mapChannelSettings.Update(channelId, ChannelSettings{}, [flag](ChannelSettings& s) { s.localRecord = flag; });
    return 0;
}

// ---- PTZ locks -------------------------------------------------------------------------------

int CChannelStateStore::AddPtzLock(const char* channelId)
{
    if (channelId == nullptr)
        return -1;
    Guard guard(m_lockPtzLock);
    // The time is in whole seconds.
    m_listPtzLock.push_back(PTZ_LOCK_ENTRY{channelId, static_cast<int64_t>(std::time(nullptr))});
    return 0;
}

int CChannelStateStore::IsPtzLocked(const char* channelId)
{
    if (channelId == nullptr)
        return -1;
    Guard guard(m_lockPtzLock);
    for (const PTZ_LOCK_ENTRY& entry : m_listPtzLock) {
        if (entry.channelId == channelId)
            return 0;
    }
    return -1;
}

int CChannelStateStore::RemovePtzLock(const char* channelId)
{
    if (channelId == nullptr)
        return -1;
    Guard guard(m_lockPtzLock);
    for (auto it = m_listPtzLock.begin(); it != m_listPtzLock.end(); ++it) {
        if (it->channelId == channelId) {
            // Returns straight after the erase, since the iterator is no longer valid. Only one
            // entry goes, so a channel added twice stays locked until it is removed twice.
            m_listPtzLock.erase(it);
            return 0;
        }
    }
    return -1;
}

int CChannelStateStore::TouchPtzLock(const char* channelId)
{
    if (channelId == nullptr)
        return -1;
    Guard guard(m_lockPtzLock);
    for (PTZ_LOCK_ENTRY& entry : m_listPtzLock) {
        if (entry.channelId == channelId) {
            entry.lockTime = static_cast<int64_t>(std::time(nullptr));
            return 0;
        }
    }
    return -1;
}

void CChannelStateStore::ClearPtzLocks()
{
    Guard guard(m_lockPtzLock);
    m_listPtzLock.clear();
}

PtzLockList CChannelStateStore::GetPtzLockList()
{
    Guard guard(m_lockPtzLock);
    // The copy is made before the guard releases the lock.
    return m_listPtzLock;
}

// ---- Proxy channels --------------------------------------------------------------------------

int CChannelStateStore::SetProxyChannel(const char* channelAddress, int32_t value)
{
    if (channelAddress != nullptr)
        m_mapProxyChannel.Set(channelAddress, value);
    return 0;
}

int32_t CChannelStateStore::GetProxyChannel(const char* channelAddress)
{
    // A stored -1 cannot be told from an unknown address.
    return channelAddress == nullptr ? -1 : m_mapProxyChannel.GetOr(std::string_view(channelAddress), -1);
}

int CChannelStateStore::RemoveProxyChannel(const char* channelAddress)
{
    if (channelAddress != nullptr)
        m_mapProxyChannel.Remove(std::string_view(channelAddress));
    return 0;
}

// ---- Cruise documents and preset points ------------------------------------------------------

std::unique_ptr<XMLCruiseConfigParser> CChannelStateStore::GetCruiseConfig(const char* channelId)
{
    if (channelId == nullptr)
        return nullptr;
    // The copy is made inside the call, under the lock, because SetCruiseConfig on another thread
    // could otherwise replace and free the document halfway. The return type is spelled out since
    // the branches return a null pointer and a unique_ptr, from which none could be deduced.
    return m_mapCruiseConfig.With([&](auto& table) -> std::unique_ptr<XMLCruiseConfigParser> {
        auto it = table.find(std::string_view(channelId));
        if (it == table.end() || !it->second)
            return nullptr;
        return CopyCruises(it->second.get());
    });
}

int CChannelStateStore::SetCruiseConfig(const char* channelId, std::unique_ptr<XMLCruiseConfigParser> document)
{
    if (channelId == nullptr || !document)
        return -1;
    // The document kept before leaves in `document`, freed after the lock is released.
    m_mapCruiseConfig.With([&](auto& table) { table[channelId].swap(document); });
    return 0;
}

void CChannelStateStore::ClearCruiseConfigs()
{
    // The tables are emptied one after the other, with no lock over all three, so another thread
    // may find the cruises gone and the preset points still there. The inner block ends the preset
    // lock before the next table is touched.
    m_mapCruiseConfig.Clear();
    {
        Guard guard(m_lockPresetPoint);
        m_mapPresetPoint.clear();
    }
    m_mapRunningCruise.Clear();
}

void CChannelStateStore::SetPresetPoints(const PresetMap& points)
{
    Guard guard(m_lockPresetPoint);
    // Replaces the whole table; points of the channel queried before do not remain.
    m_mapPresetPoint = points;
}

CChannelStateStore::PresetMap CChannelStateStore::GetPresetPoints()
{
    Guard guard(m_lockPresetPoint);
    return m_mapPresetPoint;
}

void CChannelStateStore::SetSyncTime(int32_t value)
{
    Guard guard(m_lockSyncTime);
    m_nSyncTime = value;
}

int32_t CChannelStateStore::GetSyncTime()
{
    Guard guard(m_lockSyncTime);
    return m_nSyncTime;
}

void CChannelStateStore::SetRunningCruise(const char* channelId, int32_t value)
{
    if (channelId != nullptr)
        m_mapRunningCruise.Set(channelId, value);
}

void CChannelStateStore::RemoveRunningCruise(const char* channelId)
{
    if (channelId != nullptr)
        m_mapRunningCruise.Remove(std::string_view(channelId));
}

int32_t CChannelStateStore::RunningCruise(const char* channelId)
{
    // A value of 0 set for a channel reads the same as no entry.
    return channelId == nullptr ? 0 : m_mapRunningCruise.GetOr(std::string_view(channelId), 0);
}
