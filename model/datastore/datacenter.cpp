#include "model/datastore/datacenter.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "base/ov_api/ov_string.h"
#include "model/datastore/devicecodes.h"
#include "model/organization/organizationmerge.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddepartment.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudmatrix.h"
#include "model/organization/rudrights.h"
#include "model/organization/rudserver.h"

std::atomic<int32_t> g_defaultPlayMode{1};

namespace {

using Guard = OV_Guard<OV_Mutex>;

template <typename Map>
auto* FindIn(Map& map, const char* id)
{
    using Value = typename Map::mapped_type;
    if (id == nullptr)
        return static_cast<Value*>(nullptr);
    auto it = map.find(std::string_view(id));
    return it == map.end() ? static_cast<Value*>(nullptr) : &it->second;
}

template <typename Map, typename Record>
int CopyOut(Map& map, const char* id, Record* out)
{
    const auto* record = FindIn(map, id);
    if (record == nullptr || out == nullptr)
        return -1;
    *out = *record;
    return 0;
}

int32_t StatusOr(const std::map<std::string, int32_t, std::less<>>& map, const char* id, int32_t fallback)
{
    if (id == nullptr)
        return fallback;
    auto it = map.find(std::string_view(id));
    return it == map.end() ? fallback : it->second;
}

void SetStatusIn(std::map<std::string, int32_t, std::less<>>& map, const char* id, int32_t value)
{
    if (id != nullptr)
        map.insert_or_assign(std::string(id), value);
}

// Whether one right is granted: the flag for a device, the list entry of the channel's number
// for a channel. A number outside the list grants nothing.
bool Granted(RUD_RIGHTS* rights, uint32_t code, bool isDevice, int32_t number)
{
    RUDRightSlot slot{};
    if (!FindRightSlot(rights, code, &slot))
        return false;
    if (isDevice)
        return slot.flag != nullptr && *slot.flag != 0;
    if (slot.list == nullptr || number < 0 || static_cast<uint32_t>(number) >= slot.listSize)
        return false;
    return slot.list[number] != 0;
}

std::unique_ptr<XMLCruiseConfigParser> CopyCruises(XMLCruiseConfigParser* source)
{
    auto copy = std::make_unique<XMLCruiseConfigParser>();
    for (PtzCruise* cruise = source->GetFirstCruise(); cruise != nullptr; cruise = source->GetNextCruise()) {
        PtzCruise* target = copy->AddCruise(cruise->id, cruise->name);
        if (target == nullptr)
            continue;
        for (PtzCruisePoint* p = cruise->GetFirstPoint(); p != nullptr; p = cruise->GetNextPoint()) {
            PtzCruisePoint* q = target->AddPoint(p->code, p->stay);
            if (q != nullptr)
                q->id = p->id;
        }
        target->pointId = cruise->pointId;
    }
    return copy;
}

template <typename Map>
void DeleteAll(Map& map)
{
    for (auto& item : map)
        delete item.second;
    map.clear();
}

template <typename Map, typename Doc>
int InsertIfAbsent(Map& map, int32_t id, Doc* document)
{
    if (document == nullptr)
        return -1;
    return map.emplace(id, document).second ? 0 : -1;
}

template <typename Map>
auto FindDocument(Map& map, int32_t id)
{
    auto it = map.find(id);
    return it == map.end() ? nullptr : it->second;
}

template <typename Map>
void RemoveAndDelete(Map& map, int32_t id)
{
    auto it = map.find(id);
    if (it == map.end())
        return;
    delete it->second;
    map.erase(it);
}

}  // namespace

bool FormatIndexedName(char* buffer, size_t size, int32_t index, const char* text)
{
    if (buffer == nullptr || size == 0 || index > 256)
        return false;
    OV_FormatString(buffer, static_cast<int>(size), "%s%03d", text != nullptr ? text : "", index + 1);
    return true;
}

// ---- Construction ----------------------------------------------------------------------------

CDataCenter::CDataCenter() = default;

CDataCenter::~CDataCenter()
{
    ClearOrganizations();
    ClearCruiseConfigs();
    ClearSchemeDocuments();
    {
        Guard guard(m_lockServerFiles);
        m_emapXml = {};
        m_serverFile5 = {};
        m_serverFile6 = {};
        m_serverFile7 = {};
    }
    ClearServerFileData();
    ClearIvsPictureFiles();
    m_ivsOverlay.reset();
}

// ---- Organisations of the user's groups ------------------------------------------------------

int CDataCenter::SetOrganization(uint32_t groupId, RUDOrganization* tree)
{
    std::unique_ptr<RUDOrganization> old;
    Guard guard(m_lockGroupOrganization);
    auto& slot = m_mapGroupOrganization[groupId];
    old = std::move(slot);
    slot.reset(tree);
    return 0;
}

int CDataCenter::RemoveOrganization(uint32_t groupId)
{
    Guard guard(m_lockGroupOrganization);
    return m_mapGroupOrganization.erase(groupId) != 0 ? 0 : -1;
}

int CDataCenter::RemoveOrganizationsNotIn()
{
    Guard guard(m_lockGroupOrganization);
    const int32_t count = m_nGroupCount < 0 ? 0 : (m_nGroupCount > 32 ? 32 : m_nGroupCount);
    for (auto it = m_mapGroupOrganization.begin(); it != m_mapGroupOrganization.end();) {
        bool kept = false;
        for (int32_t i = 0; i < count && !kept; ++i)
            kept = static_cast<uint32_t>(m_groupIds[i]) == it->first;
        it = kept ? std::next(it) : m_mapGroupOrganization.erase(it);
    }
    return 0;
}

void CDataCenter::ClearOrganizations()
{
    Guard guard(m_lockGroupOrganization);
    m_mapGroupOrganization.clear();
}

// ---- Resident tree and indexes ---------------------------------------------------------------

void CDataCenter::ClearIndexesLocked()
{
    m_organization.Clear();
    m_mapDeviceInfo.clear();
    m_mapChannelInfo.clear();
    m_mapAlarmInputInfo.clear();
    m_mapDecoderInfo.clear();
    m_mapAlarmOutputInfo.clear();
    m_mapDoorControllerInfo.clear();
    m_mapAlarmHostInfo.clear();
    m_mapPEDeviceInfo.clear();
}

int CDataCenter::RebuildOrganizationIndex()
{
    Guard indexGuard(m_lockIndex);
    ClearIndexesLocked();
    {
        Guard groupGuard(m_lockGroupOrganization);
        if (m_mapGroupOrganization.empty())
            return 1;
        for (auto& item : m_mapGroupOrganization) {
            RUDOrganization* tree = item.second.get();
            if (tree == nullptr)
                continue;
            // Matrices count too: a first tree of matrices only must be merged into, not replaced.
            if (m_organization.HasNoChildren()) {
                m_organization.grade = tree->grade;
                m_organization.modifiedTime = tree->modifiedTime;
                m_organization.CopyTree(tree);
            } else {
                if (tree->grade > m_organization.grade)
                    m_organization.grade = tree->grade;
                if (tree->modifiedTime > m_organization.modifiedTime)
                    m_organization.modifiedTime = tree->modifiedTime;
                MergeOrganization(&m_organization, tree);
            }
        }
    }
    IndexNode(&m_organization);
    return 0;
}

int CDataCenter::ClearOrganizationIndex()
{
    Guard guard(m_lockIndex);
    ClearIndexesLocked();
    return 0;
}

void CDataCenter::IndexNode(RUDXmlNode* node)
{
    for (RUDDepartment* d = node->GetFirstDepartment(); d != nullptr; d = node->GetNextDepartment())
        IndexNode(d);
    for (RUDDevice* d = node->GetFirstDevice(); d != nullptr; d = node->GetNextDevice())
        IndexDevice(d);
    for (RUDServer* s = node->GetFirstDecoder(); s != nullptr; s = node->GetNextDecoder())
        StoreDecoder(s);
    for (RUDMatrix* m = node->GetFirstMatrix(); m != nullptr; m = node->GetNextMatrix()) {
        IndexDevice(m);
        if (m->decoder != nullptr)
            StoreDecoder(m->decoder);
    }
}

void CDataCenter::StoreDecoder(RUDServer* decoder)
{
    DECODER_INFO& info = m_mapDecoderInfo[decoder->id];
    std::memset(&info, 0, sizeof(info));
    OV_CopyString(info.decoderId, decoder->id);
    info.node = decoder;
}

void CDataCenter::IndexDevice(RUDDevice* device)
{
    // Built in place: a record is about 24 KB and a large organisation holds ten thousands.
    DEVICE_INFO& info = m_mapDeviceInfo[device->id];
    std::memset(&info, 0, sizeof(info));
    OV_CopyString(info.deviceId, device->id);
    info.manufacturer = GetManufacturerCode(device->manufacturer);
    info.deviceType = GetDeviceTypeCode(device->type);
    info.channelCount = device->channel;
    info.node = device;

    // Numbers outside the tables' 256 slots are still indexed by id, only the slot is skipped.
    auto inTable = [](int32_t number) { return number >= 0 && number < kDeviceTableSlots; };
    for (RUDChannel* c = device->GetFirstChannel(); c != nullptr; c = device->GetNextChannel()) {
        if (inTable(c->number))
            OV_CopyString(info.channelIds[c->number], c->id);
        CHANNEL_INFO& ci = m_mapChannelInfo[c->id];
        std::memset(&ci, 0, sizeof(ci));
        OV_CopyString(ci.channelId, c->id);
        ci.kind = GetCameraKind(c->camera);
        ci.number = c->number;
        OV_CopyString(ci.deviceId, device->id);
        ci.node = c;
    }
    for (RUDAlarm* a = device->GetFirstAlarm(); a != nullptr; a = device->GetNextAlarm()) {
        if (inTable(a->number))
            OV_CopyString(info.alarmInputIds[a->number], a->id);
        ALARM_INPUT_INFO& ai = m_mapAlarmInputInfo[a->id];
        std::memset(&ai, 0, sizeof(ai));
        OV_CopyString(ai.alarmInputId, a->id);
        ai.alarmType = a->alerttype;
        ai.number = a->number;
        ai.alarmGrade = a->alertgrade;
        OV_CopyString(ai.alarmInputId2, a->id);
        OV_CopyString(ai.title, a->title);
        ai.node = a;
    }
    for (RUDAlarmout* o = device->GetFirstAlarmout(); o != nullptr; o = device->GetNextAlarmout()) {
        if (inTable(o->number))
            OV_CopyString(info.alarmOutputIds[o->number], o->id);
        ALARM_OUTPUT_INFO& ao = m_mapAlarmOutputInfo[o->id];
        std::memset(&ao, 0, sizeof(ao));
        OV_CopyString(ao.alarmOutputId, o->id);
        ao.number = o->number;
        OV_CopyString(ao.alarmOutputId2, o->id);
        ao.node = o;
    }
}

// ---- Device, channel and decoder records -----------------------------------------------------

int CDataCenter::GetDeviceInfo(const char* deviceId, DEVICE_INFO* out)
{
    Guard guard(m_lockIndex);
    return CopyOut(m_mapDeviceInfo, deviceId, out);
}

int CDataCenter::GetChannelInfo(const char* channelId, CHANNEL_INFO* out)
{
    Guard guard(m_lockIndex);
    return CopyOut(m_mapChannelInfo, channelId, out);
}

int CDataCenter::GetDecoderInfo(const char* decoderId, DECODER_INFO* out)
{
    Guard guard(m_lockIndex);
    return CopyOut(m_mapDecoderInfo, decoderId, out);
}

int CDataCenter::GetAlarmOutputInfo(const char* alarmOutputId, ALARM_OUTPUT_INFO* out)
{
    Guard guard(m_lockIndex);
    return CopyOut(m_mapAlarmOutputInfo, alarmOutputId, out);
}

int CDataCenter::GetDoorControllerInfo(const char* id, DOOR_CONTROLLER_INFO* out)
{
    Guard guard(m_lockIndex);
    return CopyOut(m_mapDoorControllerInfo, id, out);
}

int CDataCenter::GetAlarmHostInfo(const char* id, ALARM_HOST_INFO* out)
{
    Guard guard(m_lockIndex);
    return CopyOut(m_mapAlarmHostInfo, id, out);
}

int CDataCenter::GetPEDeviceInfo(const char* id, PE_DEVICE_INFO* out)
{
    Guard guard(m_lockIndex);
    return CopyOut(m_mapPEDeviceInfo, id, out);
}

int CDataCenter::FindChannelDeviceLocked(const char* channelId, const CHANNEL_INFO** channel,
                                         const DEVICE_INFO** device)
{
    const CHANNEL_INFO* c = FindIn(m_mapChannelInfo, channelId);
    if (c == nullptr)
        return -1;
    const DEVICE_INFO* d = FindIn(m_mapDeviceInfo, c->deviceId);
    if (d == nullptr)
        return -1;
    *channel = c;
    *device = d;
    return 0;
}

int CDataCenter::GetDeviceInfoOf(const char* id, bool isDevice, DEVICE_INFO* out)
{
    Guard guard(m_lockIndex);
    if (isDevice)
        return CopyOut(m_mapDeviceInfo, id, out);
    const CHANNEL_INFO* channel = nullptr;
    const DEVICE_INFO* device = nullptr;
    if (out == nullptr || FindChannelDeviceLocked(id, &channel, &device) != 0)
        return -1;
    *out = *device;
    return 0;
}

int CDataCenter::ResolveDeviceOrChannel(const char* id, DEVICE_INFO* out, int32_t* number)
{
    Guard guard(m_lockIndex);
    if (out == nullptr || number == nullptr)
        return -1;
    if (const DEVICE_INFO* device = FindIn(m_mapDeviceInfo, id)) {
        *out = *device;
        *number = 0;
        return 0;
    }
    const CHANNEL_INFO* channel = nullptr;
    const DEVICE_INFO* device = nullptr;
    if (FindChannelDeviceLocked(id, &channel, &device) != 0)
        return -1;
    *out = *device;
    *number = channel->number;
    return 0;
}

int CDataCenter::GetDeviceInfoByTitle(const char* title, DEVICE_INFO* out)
{
    Guard guard(m_lockIndex);
    if (title == nullptr || out == nullptr)
        return -1;
    for (const auto& item : m_mapDeviceInfo) {
        if (item.second.node != nullptr && std::strcmp(item.second.node->title, title) == 0) {
            *out = item.second;
            return 0;
        }
    }
    return -1;
}

int CDataCenter::GetDeviceInfoByAddress(const char* ip, int32_t port, DEVICE_INFO* out)
{
    Guard guard(m_lockIndex);
    if (ip == nullptr || out == nullptr)
        return -1;
    for (const auto& item : m_mapDeviceInfo) {
        const RUDDevice* node = item.second.node;
        if (node != nullptr && node->port == port && std::strcmp(node->ip, ip) == 0) {
            *out = item.second;
            return 0;
        }
    }
    return -1;
}

int CDataCenter::GetTitle(const char* id, bool isDevice, char* out, size_t size)
{
    Guard guard(m_lockIndex);
    if (out == nullptr || size == 0)
        return -1;
    if (isDevice) {
        const DEVICE_INFO* device = FindIn(m_mapDeviceInfo, id);
        if (device == nullptr || device->node == nullptr)
            return -1;
        OV_CopyString(out, device->node->title, size);
        return 0;
    }
    const CHANNEL_INFO* channel = FindIn(m_mapChannelInfo, id);
    if (channel == nullptr || channel->node == nullptr)
        return -1;
    OV_CopyString(out, channel->node->title, size);
    return 0;
}

int CDataCenter::GetDeviceIdOf(const char* id, bool isDevice, char* out, size_t size)
{
    if (id == nullptr || out == nullptr || size == 0)
        return -1;
    if (isDevice) {
        OV_CopyString(out, id, size);
        return 0;
    }
    Guard guard(m_lockIndex);
    const CHANNEL_INFO* channel = FindIn(m_mapChannelInfo, id);
    if (channel == nullptr)
        return -1;
    OV_CopyString(out, channel->deviceId, size);
    return 0;
}

int CDataCenter::IsDeviceIPC(const char* deviceId)
{
    Guard guard(m_lockIndex);
    const DEVICE_INFO* device = FindIn(m_mapDeviceInfo, deviceId);
    return device != nullptr && device->deviceType == 1 ? 1 : 0;
}

int CDataCenter::IsChannelOfSVR(const char* channelId)
{
    Guard guard(m_lockIndex);
    const CHANNEL_INFO* channel = FindIn(m_mapChannelInfo, channelId);
    if (channel == nullptr || channel->node == nullptr)
        return 0;
    const RUDXmlNode* parent = channel->node->parent;
    if (parent == nullptr || parent->nodeType != RUD_NODE_DEVICE)
        return 0;
    return strcasecmp(static_cast<const RUDDevice*>(parent)->type, "SVR") == 0 ? 1 : 0;
}

int CDataCenter::IsDecoder(const char* decoderId)
{
    Guard guard(m_lockIndex);
    return FindIn(m_mapDecoderInfo, decoderId) != nullptr ? 1 : 0;
}

int CDataCenter::GetAlarmInputGrade(const char* deviceId, uint32_t number)
{
    if (number >= static_cast<uint32_t>(kDeviceTableSlots))
        return 3;
    Guard guard(m_lockIndex);
    const DEVICE_INFO* device = FindIn(m_mapDeviceInfo, deviceId);
    if (device == nullptr)
        return 3;
    // An empty slot must not find whichever input without an id the index holds under "": the
    // device's own input of that number (if any) answers.
    if (device->alarmInputIds[number][0] == '\0') {
        const RUDAlarm* own = device->node != nullptr ? device->node->GetAlarm(static_cast<int32_t>(number)) : nullptr;
        return own != nullptr ? own->alertgrade : 3;
    }
    const ALARM_INPUT_INFO* input = FindIn(m_mapAlarmInputInfo, device->alarmInputIds[number]);
    return input == nullptr ? 3 : input->alarmGrade;
}

int CDataCenter::FindDecoderChannel(int32_t index, RUDServer** decoder, uint32_t* bit)
{
    Guard guard(m_lockIndex);
    int64_t n = index;
    for (const auto& item : m_mapDecoderInfo) {
        RUDServer* node = item.second.node;
        const int32_t count = node != nullptr ? node->channel : 0;
        if (count >= n) {
            if (decoder != nullptr)
                *decoder = node;
            if (bit != nullptr)
                *bit = 1u << (static_cast<uint32_t>(n - 1) & 31u);
            return 0;
        }
        n -= count;
    }
    return -1;
}

// ---- Rights ----------------------------------------------------------------------------------

int CDataCenter::CheckRightLocked(const char* id, bool isDevice, bool secondRight, uint32_t rightCode,
                                  bool needOnline)
{
    Guard guard(m_lockIndex);
    const DEVICE_INFO* device = nullptr;
    int32_t number = 0;
    if (isDevice) {
        device = FindIn(m_mapDeviceInfo, id);
        if (device == nullptr)
            return 2;
    } else {
        const CHANNEL_INFO* channel = FindIn(m_mapChannelInfo, id);
        if (channel == nullptr || channel->node == nullptr)
            return 2;
        device = FindIn(m_mapDeviceInfo, channel->deviceId);
        if (device == nullptr)
            return 2;
        number = channel->number;
    }
    // The status lock is taken inside the index lock, never the other way round.
    if (needOnline && GetDeviceStatus(device->deviceId) != 1)
        return 3;
    if (device->node == nullptr)
        return 1;
    switch (rightCode) {
        case 9001:
        case 9002:
        case 9004:
        case 9021:
        case 9022:
            break;
        default:
            return 1;
    }
    RUD_RIGHTS* rights = &device->node->rights;
    if (!Granted(rights, rightCode, isDevice, number))
        return 1;
    if (secondRight && !Granted(rights, 9009, isDevice, number))
        return 4;
    return 0;
}

int CDataCenter::CheckMonitorRight(const char* id, bool isDevice, bool secondRight)
{
    return CheckRightLocked(id, isDevice, secondRight, 9001, true);
}

int CDataCenter::CheckPlaybackRight(const char* id, bool isDevice, bool secondRight)
{
    return CheckRightLocked(id, isDevice, secondRight, 9002, false);
}

int CDataCenter::CheckRight(const char* id, bool isDevice, bool secondRight, int32_t rightCode)
{
    return CheckRightLocked(id, isDevice, secondRight, static_cast<uint32_t>(rightCode), false);
}

// ---- Status maps -----------------------------------------------------------------------------

void CDataCenter::SetDeviceStatus(const char* deviceId, int32_t status)
{
    Guard guard(m_lockStatus);
    SetStatusIn(m_mapDeviceStatus, deviceId, status);
}

int32_t CDataCenter::GetDeviceStatus(const char* deviceId)
{
    Guard guard(m_lockStatus);
    return StatusOr(m_mapDeviceStatus, deviceId, 2);
}

void CDataCenter::SetDecoderStatus(const char* decoderId, int32_t status)
{
    Guard guard(m_lockStatus);
    SetStatusIn(m_mapDecoderStatus, decoderId, status);
}

int32_t CDataCenter::GetDecoderStatus(const char* decoderId)
{
    Guard guard(m_lockStatus);
    return StatusOr(m_mapDecoderStatus, decoderId, 2);
}

void CDataCenter::SetChannelLiveState(const char* channelId, int32_t state)
{
    Guard guard(m_lockStatus);
    SetStatusIn(m_mapChannelLiveState, channelId, state);
}

int32_t CDataCenter::GetChannelLiveState(const char* channelId)
{
    Guard guard(m_lockStatus);
    return StatusOr(m_mapChannelLiveState, channelId, 1);
}

void CDataCenter::SetStatusBits(const char* id, int32_t bits, int32_t set)
{
    if (id == nullptr)
        return;
    Guard guard(m_lockStatus);
    int32_t& word = m_mapStatusBits[id];
    word = set != 0 ? (word | bits) : (word & ~bits);
}

int32_t CDataCenter::GetStatusBits(const char* id)
{
    Guard guard(m_lockStatus);
    return StatusOr(m_mapStatusBits, id, 0);
}

void CDataCenter::SetStatus3(const char* id, int32_t status)
{
    Guard guard(m_lockStatus);
    SetStatusIn(m_mapStatus3, id, status);
}

void CDataCenter::SetStatus4(const char* id, int32_t status)
{
    Guard guard(m_lockStatus);
    SetStatusIn(m_mapStatus4, id, status);
}

void CDataCenter::SetStatus5(const char* id, int32_t status)
{
    Guard guard(m_lockStatus);
    SetStatusIn(m_mapStatus5, id, status);
}

void CDataCenter::ClearStatus()
{
    Guard guard(m_lockStatus);
    m_mapDeviceStatus.clear();
    m_mapDecoderStatus.clear();
    m_mapChannelLiveState.clear();
    m_mapStatus3.clear();
    m_mapStatus4.clear();
    m_mapStatus5.clear();
}

// ---- DMS routes ------------------------------------------------------------------------------

int CDataCenter::SetDmsRoute(const char* deviceId, const DMS_ROUTE& route)
{
    if (deviceId == nullptr)
        return -1;
    m_mapDmsRoute.Set(deviceId, route);
    return 0;
}

int CDataCenter::GetDmsRoute(const char* deviceId, DMS_ROUTE* out)
{
    if (deviceId == nullptr || out == nullptr)
        return -1;
    return m_mapDmsRoute.Get(std::string_view(deviceId), out);
}

int CDataCenter::RemoveDmsRoute(const char* deviceId)
{
    return deviceId == nullptr ? -1 : m_mapDmsRoute.Remove(std::string_view(deviceId));
}

void CDataCenter::ClearDmsRoutes() { m_mapDmsRoute.Clear(); }
void CDataCenter::CopyDmsRoutes(RouteMap* out) { m_mapDmsRoute.CopyTo(out); }
void CDataCenter::ClearRoutes2() { m_mapRoutes2.Clear(); }
void CDataCenter::ClearRoutes3() { m_mapRoutes3.Clear(); }
void CDataCenter::ClearRoutes4() { m_mapRoutes4.Clear(); }
void CDataCenter::CopyRoutes2(RouteMap* out) { m_mapRoutes2.CopyTo(out); }
void CDataCenter::CopyRoutes3(RouteMap* out) { m_mapRoutes3.CopyTo(out); }
void CDataCenter::CopyRoutes4(RouteMap* out) { m_mapRoutes4.CopyTo(out); }

void CDataCenter::TakeDmsRoutesOf(int64_t connectionKey, RouteMap* out)
{
    if (out == nullptr)
        return;
    m_mapDmsRoute.With([&](RouteMap& table) {
        for (auto it = table.begin(); it != table.end();) {
            if (it->second.connectionKey == connectionKey) {
                (*out)[it->first] = it->second;
                it = table.erase(it);
            } else {
                ++it;
            }
        }
    });
}

void CDataCenter::CollectDeviceIds(DeviceDmsMap* out)
{
    if (out == nullptr)
        return;
    Guard guard(m_lockIndex);
    out->clear();
    for (const auto& item : m_mapDeviceInfo) {
        DEVICE_DMS_ENTRY entry{};
        OV_CopyString(entry.deviceId, item.first.c_str());
        out->emplace_hint(out->end(), item.first, entry);
    }
}

// ---- Parked queries --------------------------------------------------------------------------

namespace {

template <typename Map, typename Value>
int GetFrom(const Map& map, int32_t key, Value* out)
{
    auto it = map.find(key);
    if (it == map.end() || out == nullptr)
        return -1;
    *out = it->second;
    return 0;
}

template <typename Map>
int EraseFrom(Map& map, int32_t key)
{
    return map.erase(key) != 0 ? 0 : -1;
}

}  // namespace

int CDataCenter::SetRecordQuery(int32_t key, const RECORD_QUERY& query)
{
    Guard guard(m_lockRecordQuery);
    m_mapRecordQuery[key] = query;
    return 0;
}

int CDataCenter::GetRecordQuery(int32_t key, RECORD_QUERY* out)
{
    Guard guard(m_lockRecordQuery);
    return GetFrom(m_mapRecordQuery, key, out);
}

int CDataCenter::RemoveRecordQuery(int32_t key)
{
    Guard guard(m_lockRecordQuery);
    return EraseFrom(m_mapRecordQuery, key);
}

int CDataCenter::SetRecordQueryBeginTime(int32_t key, int32_t time)
{
    Guard guard(m_lockRecordQuery);
    auto it = m_mapRecordQuery.find(key);
    if (it == m_mapRecordQuery.end())
        return -1;
    it->second.beginTime = static_cast<int64_t>(static_cast<uint32_t>(time));
    return 0;
}

int CDataCenter::SetRecordQueryResult(int32_t key, const RECORD_QUERY_RESULT& result)
{
    Guard guard(m_lockRecordQuery);
    m_mapRecordQueryResult[key] = result;
    return 0;
}

int CDataCenter::GetRecordQueryResult(int32_t key, RECORD_QUERY_RESULT* out)
{
    Guard guard(m_lockRecordQuery);
    return GetFrom(m_mapRecordQueryResult, key, out);
}

int CDataCenter::RemoveRecordQueryResult(int32_t key)
{
    RECORD_QUERY_RESULT dropped;  // the entries are freed outside the lock
    Guard guard(m_lockRecordQuery);
    auto it = m_mapRecordQueryResult.find(key);
    if (it == m_mapRecordQueryResult.end())
        return -1;
    dropped = std::move(it->second);
    m_mapRecordQueryResult.erase(it);
    return 0;
}

int CDataCenter::SetAlarmQuery(int32_t key, const ALARM_QUERY& query)
{
    Guard guard(m_lockAlarmQuery);
    m_mapAlarmQuery[key] = query;
    return 0;
}

int CDataCenter::GetAlarmQuery(int32_t key, ALARM_QUERY* out)
{
    Guard guard(m_lockAlarmQuery);
    return GetFrom(m_mapAlarmQuery, key, out);
}

int CDataCenter::RemoveAlarmQuery(int32_t key)
{
    Guard guard(m_lockAlarmQuery);
    return EraseFrom(m_mapAlarmQuery, key);
}

int CDataCenter::SetAlarmQueryResult(int32_t key, const ALARM_QUERY_RESULT& result)
{
    Guard guard(m_lockAlarmQuery);
    m_mapAlarmQueryResult[key] = result;
    return 0;
}

int CDataCenter::GetAlarmQueryResult(int32_t key, ALARM_QUERY_RESULT* out)
{
    Guard guard(m_lockAlarmQuery);
    return GetFrom(m_mapAlarmQueryResult, key, out);
}

int CDataCenter::RemoveAlarmQueryResult(int32_t key)
{
    ALARM_QUERY_RESULT dropped;
    Guard guard(m_lockAlarmQuery);
    auto it = m_mapAlarmQueryResult.find(key);
    if (it == m_mapAlarmQueryResult.end())
        return -1;
    dropped = std::move(it->second);
    m_mapAlarmQueryResult.erase(it);
    return 0;
}

int CDataCenter::SetRecordByAlarmQuery(int32_t key, const RECORD_BY_ALARM_QUERY& query)
{
    m_mapRecordByAlarmQuery.Set(key, query);
    return 0;
}

int CDataCenter::GetRecordByAlarmQuery(int32_t key, RECORD_BY_ALARM_QUERY* out)
{
    return out == nullptr ? -1 : m_mapRecordByAlarmQuery.Get(key, out);
}

int CDataCenter::RemoveRecordByAlarmQuery(int32_t key) { return m_mapRecordByAlarmQuery.Remove(key); }

// ---- Playback requests -----------------------------------------------------------------------

int CDataCenter::SetTimePlayback(int32_t playbackId, const PLAYBACK_TIME_REQUEST& request)
{
    m_mapTimePlayback.Set(playbackId, std::make_shared<const PLAYBACK_TIME_REQUEST>(request));
    return 0;
}

std::shared_ptr<const PLAYBACK_TIME_REQUEST> CDataCenter::GetTimePlayback(int32_t playbackId)
{
    return m_mapTimePlayback.GetOr(playbackId, nullptr);
}

int CDataCenter::RemoveTimePlayback(int32_t playbackId)
{
    m_mapTimePlayback.Remove(playbackId);
    return 0;
}

int CDataCenter::SetFilePlayback(int32_t playbackId, const PLAYBACK_FILE_REQUEST& request)
{
    m_mapFilePlayback.Set(playbackId, std::make_shared<const PLAYBACK_FILE_REQUEST>(request));
    return 0;
}

std::shared_ptr<const PLAYBACK_FILE_REQUEST> CDataCenter::GetFilePlayback(int32_t playbackId)
{
    return m_mapFilePlayback.GetOr(playbackId, nullptr);
}

int CDataCenter::RemoveFilePlayback(int32_t playbackId)
{
    m_mapFilePlayback.Remove(playbackId);
    return 0;
}

// ---- Server files ----------------------------------------------------------------------------

void CDataCenter::SetSlot(ServerFileSlot* slot, int32_t length, const char* bytes)
{
    if (bytes == nullptr || length < 0)
        length = 0;
    auto text = std::make_unique<char[]>(static_cast<size_t>(length) + 1);
    if (length > 0)
        std::memcpy(text.get(), bytes, static_cast<size_t>(length));
    text[length] = '\0';
    Guard guard(m_lockServerFiles);
    slot->text = std::move(text);
    slot->length = length;
    slot->loaded = 1;
}

std::string CDataCenter::SlotCopy(const ServerFileSlot& slot, int32_t* loaded)
{
    if (loaded != nullptr)
        *loaded = slot.loaded;
    return slot.text ? std::string(slot.text.get(), static_cast<size_t>(slot.length)) : std::string();
}

void CDataCenter::SetEMapXml(int32_t length, const char* bytes) { SetSlot(&m_emapXml, length, bytes); }

const char* CDataCenter::GetEMapXml(int32_t* length)
{
    Guard guard(m_lockServerFiles);
    if (length != nullptr)
        *length = m_emapXml.length;
    return m_emapXml.text.get();
}

void CDataCenter::FreeEMapXml()
{
    Guard guard(m_lockServerFiles);
    m_emapXml = {};
}

int32_t CDataCenter::IsEMapXmlLoaded()
{
    Guard guard(m_lockServerFiles);
    return m_emapXml.loaded;
}

void CDataCenter::SetServerFile5(int32_t length, const char* bytes) { SetSlot(&m_serverFile5, length, bytes); }

const char* CDataCenter::GetServerFile5(int32_t* length)
{
    if (length != nullptr)
        *length = m_serverFile5.length;
    return m_serverFile5.text.get();
}

void CDataCenter::FreeServerFile5() { m_serverFile5 = {}; }

void CDataCenter::SetServerFile6(int32_t length, const char* bytes) { SetSlot(&m_serverFile6, length, bytes); }
void CDataCenter::SetServerFile7(int32_t length, const char* bytes) { SetSlot(&m_serverFile7, length, bytes); }

std::string CDataCenter::GetServerFile6(int32_t* loaded)
{
    Guard guard(m_lockServerFiles);
    return SlotCopy(m_serverFile6, loaded);
}

std::string CDataCenter::GetServerFile7(int32_t* loaded)
{
    Guard guard(m_lockServerFiles);
    return SlotCopy(m_serverFile7, loaded);
}

void CDataCenter::FreeServerFiles67()
{
    Guard guard(m_lockServerFiles);
    m_serverFile6 = {};
    m_serverFile7 = {};
}

void CDataCenter::LockServerFiles() { m_lockServerFiles.lock(); }
void CDataCenter::UnlockServerFiles() { m_lockServerFiles.unlock(); }

// ---- Per-scheme documents --------------------------------------------------------------------

int CDataCenter::SetSchemeAlarmGlobal(int32_t schemeId, XMLAlarmGlobalParser* document)
{
    Guard guard(m_lockScheme);
    return InsertIfAbsent(m_mapSchemeAlarmGlobal, schemeId, document);
}

int CDataCenter::SetSchemeAlarmEnable(int32_t schemeId, XMLAlarmEnableParser* document)
{
    Guard guard(m_lockScheme);
    return InsertIfAbsent(m_mapSchemeAlarmEnable, schemeId, document);
}

int CDataCenter::SetSchemeAlarmLink(int32_t schemeId, XMLAlarmLinkParser* document)
{
    Guard guard(m_lockScheme);
    return InsertIfAbsent(m_mapSchemeAlarmLink, schemeId, document);
}

XMLAlarmGlobalParser* CDataCenter::GetSchemeAlarmGlobal(int32_t schemeId)
{
    Guard guard(m_lockScheme);
    return FindDocument(m_mapSchemeAlarmGlobal, schemeId);
}

XMLAlarmEnableParser* CDataCenter::GetSchemeAlarmEnable(int32_t schemeId)
{
    Guard guard(m_lockScheme);
    return FindDocument(m_mapSchemeAlarmEnable, schemeId);
}

XMLAlarmLinkParser* CDataCenter::GetSchemeAlarmLink(int32_t schemeId)
{
    Guard guard(m_lockScheme);
    return FindDocument(m_mapSchemeAlarmLink, schemeId);
}

int CDataCenter::RemoveSchemeDocuments(int32_t schemeId)
{
    Guard guard(m_lockScheme);
    RemoveAndDelete(m_mapSchemeAlarmGlobal, schemeId);
    RemoveAndDelete(m_mapSchemeAlarmEnable, schemeId);
    RemoveAndDelete(m_mapSchemeAlarmLink, schemeId);
    return 0;
}

void CDataCenter::ClearSchemeDocuments()
{
    Guard guard(m_lockScheme);
    DeleteAll(m_mapSchemeAlarmGlobal);
    DeleteAll(m_mapSchemeAlarmEnable);
    DeleteAll(m_mapSchemeAlarmLink);
}

int CDataCenter::AssignSchemeDocuments(const SchemeGlobalMap& global, const SchemeEnableMap& enable,
                                       const SchemeLinkMap& link)
{
    Guard guard(m_lockScheme);
    if (&global != &m_mapSchemeAlarmGlobal)
        m_mapSchemeAlarmGlobal = global;
    if (&enable != &m_mapSchemeAlarmEnable)
        m_mapSchemeAlarmEnable = enable;
    if (&link != &m_mapSchemeAlarmLink)
        m_mapSchemeAlarmLink = link;
    return 0;
}

// ---- File bodies -----------------------------------------------------------------------------

int32_t CDataCenter::AddServerFileData(const char* bytes, int32_t length)
{
    if (bytes == nullptr)
        return 0;
    const int32_t sequence = ++m_nServerFileSequence;
    SERVER_FILE_BODY body;
    body.length = length;
    if (length > 0) {
        std::shared_ptr<char[]> copy(new char[static_cast<size_t>(length) + 1]);
        std::memcpy(copy.get(), bytes, static_cast<size_t>(length));
        copy[length] = '\0';
        body.data = std::move(copy);
    }
    m_mapServerFileData.Set(sequence, body);
    return sequence;
}

int CDataCenter::GetServerFileData(int32_t sequence, SERVER_FILE_BODY* out)
{
    return out == nullptr ? -1 : m_mapServerFileData.Get(sequence, out);
}

int CDataCenter::RemoveServerFileData(int32_t sequence) { return m_mapServerFileData.Remove(sequence); }
void CDataCenter::ClearServerFileData() { m_mapServerFileData.Clear(); }

// ---- Channel settings ------------------------------------------------------------------------

int32_t CDataCenter::GetPlayMode(const char* channelId)
{
    ChannelSettings settings;
    if (channelId == nullptr || m_mapChannelSettings.Get(std::string_view(channelId), &settings) != 0)
        return g_defaultPlayMode.load();
    return settings.playMode;
}

int CDataCenter::SetPlayMode(const char* channelId, int32_t mode)
{
    if (channelId != nullptr)
        m_mapChannelSettings.Update(channelId, ChannelSettings{}, [mode](ChannelSettings& s) { s.playMode = mode; });
    return 0;
}

int32_t CDataCenter::GetLocalRecordFlag(const char* channelId)
{
    ChannelSettings settings;
    if (channelId == nullptr || m_mapChannelSettings.Get(std::string_view(channelId), &settings) != 0)
        return 0;
    return settings.localRecord;
}

int CDataCenter::SetLocalRecordFlag(const char* channelId, int32_t flag)
{
    if (channelId != nullptr)
        m_mapChannelSettings.Update(channelId, ChannelSettings{}, [flag](ChannelSettings& s) { s.localRecord = flag; });
    return 0;
}

// ---- PTZ locks -------------------------------------------------------------------------------

int CDataCenter::AddPtzLock(const char* channelId)
{
    if (channelId == nullptr)
        return -1;
    Guard guard(m_lockPtzLock);
    m_listPtzLock.push_back(PTZ_LOCK_ENTRY{channelId, static_cast<int64_t>(std::time(nullptr))});
    return 0;
}

int CDataCenter::IsPtzLocked(const char* channelId)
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

int CDataCenter::RemovePtzLock(const char* channelId)
{
    if (channelId == nullptr)
        return -1;
    Guard guard(m_lockPtzLock);
    for (auto it = m_listPtzLock.begin(); it != m_listPtzLock.end(); ++it) {
        if (it->channelId == channelId) {
            m_listPtzLock.erase(it);
            return 0;
        }
    }
    return -1;
}

int CDataCenter::TouchPtzLock(const char* channelId)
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

void CDataCenter::ClearPtzLocks()
{
    Guard guard(m_lockPtzLock);
    m_listPtzLock.clear();
}

PtzLockList CDataCenter::GetPtzLockList()
{
    Guard guard(m_lockPtzLock);
    return m_listPtzLock;
}

// ---- Proxy channels --------------------------------------------------------------------------

int CDataCenter::SetProxyChannel(const char* channelAddress, int32_t value)
{
    if (channelAddress != nullptr)
        m_mapProxyChannel.Set(channelAddress, value);
    return 0;
}

int32_t CDataCenter::GetProxyChannel(const char* channelAddress)
{
    return channelAddress == nullptr ? -1 : m_mapProxyChannel.GetOr(std::string_view(channelAddress), -1);
}

int CDataCenter::RemoveProxyChannel(const char* channelAddress)
{
    if (channelAddress != nullptr)
        m_mapProxyChannel.Remove(std::string_view(channelAddress));
    return 0;
}

// ---- Cruise documents and preset points ------------------------------------------------------

std::unique_ptr<XMLCruiseConfigParser> CDataCenter::GetCruiseConfig(const char* channelId)
{
    if (channelId == nullptr)
        return nullptr;
    Guard guard(m_lockCruiseConfig);
    auto it = m_mapCruiseConfig.find(std::string_view(channelId));
    if (it == m_mapCruiseConfig.end() || !it->second)
        return nullptr;
    return CopyCruises(it->second.get());
}

int CDataCenter::SetCruiseConfig(const char* channelId, std::unique_ptr<XMLCruiseConfigParser> document)
{
    if (channelId == nullptr || !document)
        return -1;
    Guard guard(m_lockCruiseConfig);
    m_mapCruiseConfig[channelId].swap(document);
    return 0;
}

void CDataCenter::ClearCruiseConfigs()
{
    {
        Guard guard(m_lockCruiseConfig);
        m_mapCruiseConfig.clear();
    }
    {
        Guard guard(m_lockPresetPoint);
        m_mapPresetPoint.clear();
    }
    m_mapRunningCruise.clear();
}

void CDataCenter::SetPresetPoints(const PresetMap& points)
{
    Guard guard(m_lockPresetPoint);
    m_mapPresetPoint = points;
}

CDataCenter::PresetMap CDataCenter::GetPresetPoints()
{
    Guard guard(m_lockPresetPoint);
    return m_mapPresetPoint;
}

void CDataCenter::SetSyncTime(int32_t value)
{
    Guard guard(m_lockSyncTime);
    m_nSyncTime = value;
}

int32_t CDataCenter::GetSyncTime()
{
    Guard guard(m_lockSyncTime);
    return m_nSyncTime;
}

int CDataCenter::GetChannelIdAndTitle(const char* deviceId, int32_t number, char* channelId, char* title)
{
    constexpr size_t kOutSize = 32;
    if (deviceId == nullptr)
        return -1;
    Guard guard(m_lockIndex);
    const DEVICE_INFO* device = FindIn(m_mapDeviceInfo, deviceId);
    if (device == nullptr)
        return -2;
    RUDDevice* node = device->node;
    if (device->channelCount == 0) {
        if (channelId != nullptr)
            OV_CopyString(channelId, device->deviceId, kOutSize);
        if (title != nullptr && node != nullptr)
            OV_CopyString(title, node->title, kOutSize);
        return 0;
    }
    RUDChannel* last = nullptr;
    if (node != nullptr) {
        for (RUDChannel* c = node->GetFirstChannel(); c != nullptr; c = node->GetNextChannel())
            last = c;
    }
    // A negative number or one past the channel table has no slot to read.
    if (last == nullptr || number > last->number || number < 0 || number >= kDeviceTableSlots)
        return -3;
    if (channelId != nullptr)
        OV_CopyString(channelId, device->channelIds[number], kOutSize);
    RUDChannel* channel = node->GetChannel(number);
    if (channel != nullptr && title != nullptr)
        OV_CopyString(title, channel->title, kOutSize);
    return 0;
}

// ---- IVS pictures, face records and the picture path -----------------------------------------

int CDataCenter::AddIvsPictureFiles(const IVS_PICTURE_FILES* paths, uint32_t id)
{
    if (paths == nullptr)
        return -1;
    m_mapIvsPictureFiles.Insert(id, *paths);
    return 0;
}

int CDataCenter::GetIvsPictureFiles(uint32_t id, IVS_PICTURE_FILES* out)
{
    return out == nullptr ? -1 : m_mapIvsPictureFiles.Get(id, out);
}

int CDataCenter::DeleteIvsPictureFiles(uint32_t id)
{
    IVS_PICTURE_FILES paths{};
    const int found = m_mapIvsPictureFiles.With([&](auto& map) {
        auto it = map.find(id);
        if (it == map.end())
            return -1;
        paths = it->second;
        map.erase(it);
        return 0;
    });
    if (found != 0)
        return -1;
    paths.picturePath[kPathSize - 1] = '\0';
    paths.ivsDataPath[kPathSize - 1] = '\0';
    std::remove(paths.picturePath);
    std::remove(paths.ivsDataPath);
    return 0;
}

void CDataCenter::ClearIvsPictureFiles() { m_mapIvsPictureFiles.Clear(); }

int CDataCenter::AddFaceDetectRecord(int32_t id, const FACE_DETECT_RECORD& record)
{
    m_mapFaceDetect.Insert(id, record);
    return 0;
}

int CDataCenter::GetFaceDetectRecord(int32_t id, FACE_DETECT_RECORD* out)
{
    return out == nullptr ? -1 : m_mapFaceDetect.Get(id, out);
}

int CDataCenter::RemoveFaceDetectRecord(int32_t id) { return m_mapFaceDetect.Remove(id); }

int CDataCenter::AddFaceRecognitionRecord(int32_t id, const FACE_RECOGNITION_RECORD& record)
{
    m_mapFaceRecognition.Insert(id, record);
    return 0;
}

int CDataCenter::GetFaceRecognitionRecord(int32_t id, FACE_RECOGNITION_RECORD* out)
{
    return out == nullptr ? -1 : m_mapFaceRecognition.Get(id, out);
}

int CDataCenter::RemoveFaceRecognitionRecord(int32_t id) { return m_mapFaceRecognition.Remove(id); }

int CDataCenter::SetPicturePath(const char* path)
{
    if (path == nullptr)
        return -1;
    Guard guard(m_lockPicturePath);
    std::memset(m_picturePath, 0, sizeof(m_picturePath));
    OV_CopyString(m_picturePath, path);
    return 0;
}

std::string CDataCenter::GetPicturePath()
{
    Guard guard(m_lockPicturePath);
    return m_picturePath;
}

// ---- Video tags ------------------------------------------------------------------------------

int CDataCenter::AddSaveVideoTag(int32_t key, const VIDEO_TAG_SAVE_REQUEST& request)
{
    m_mapSaveVideoTag.Set(key, request);
    return 0;
}

int CDataCenter::GetSaveVideoTag(int32_t key, VIDEO_TAG_SAVE_REQUEST* out)
{
    return out == nullptr ? -1 : m_mapSaveVideoTag.Get(key, out);
}

int CDataCenter::RemoveSaveVideoTag(int32_t key) { return m_mapSaveVideoTag.Remove(key); }

int CDataCenter::AddQueryVideoTags(int32_t key, const VIDEO_TAG_QUERY& query)
{
    m_mapQueryVideoTag.Set(key, query);
    return 0;
}

int CDataCenter::GetQueryVideoTags(int32_t key, VIDEO_TAG_QUERY* out)
{
    return out == nullptr ? -1 : m_mapQueryVideoTag.Get(key, out);
}

int CDataCenter::RemoveQueryVideoTags(int32_t key) { return m_mapQueryVideoTag.Remove(key); }

int CDataCenter::SetVideoTagResult(int32_t key, const VIDEO_TAG_RESULT& result)
{
    m_mapVideoTagResult.Set(key, result);
    return 0;
}

int CDataCenter::GetVideoTagResult(int32_t key, VIDEO_TAG_RESULT* out)
{
    return out == nullptr ? -1 : m_mapVideoTagResult.Get(key, out);
}

int CDataCenter::RemoveVideoTagResult(int32_t key) { return m_mapVideoTagResult.Remove(key); }

void CDataCenter::SetVideoTagType(int32_t typeId, const std::string& name) { m_mapVideoTagType.Set(typeId, name); }

CDataCenter::TagTypeMap CDataCenter::GetVideoTagTypes()
{
    auto all = m_mapVideoTagType.Snapshot();
    return TagTypeMap(all.begin(), all.end());
}

void CDataCenter::ClearVideoTagTypes() { m_mapVideoTagType.Clear(); }

// ---- IVS overlay forwards --------------------------------------------------------------------

void CDataCenter::SetIvsOverlay(std::unique_ptr<IIvsOverlay> overlay) { m_ivsOverlay = std::move(overlay); }

int32_t CDataCenter::RemoveIvsChannel(const char* channelKey, int32_t window)
{
    return m_ivsOverlay ? m_ivsOverlay->RemoveChannel(channelKey, window) : -1;
}

bool CDataCenter::SetIvsDisplayFlags(const char* channelKey, bool value, int32_t kind)
{
    return m_ivsOverlay ? m_ivsOverlay->SetDisplayFlag(channelKey, value, kind) : false;
}

bool CDataCenter::GetIvsDisplayFlag(const char* channelKey, bool* value, int32_t kind)
{
    return m_ivsOverlay ? m_ivsOverlay->GetDisplayFlag(channelKey, value, kind) : false;
}
