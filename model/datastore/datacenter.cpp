/*
 * Keeps the client's organisation data and answers look-ups by id from it. The trees handed in per
 * user group are merged and indexed into one resident tree when RebuildOrganizationIndex runs;
 * until then a changed group tree or group list has no effect on look-ups, so the rebuild has to
 * come last. Index records point at nodes of the resident tree, which is why tree and indexes are
 * exchanged together under m_lockIndex and read under it. Statuses, schemes, alarm documents and
 * the broadcast group lie beside this under locks of their own, so two calls in a row give no
 * common snapshot.
 */
#include "model/datastore/datacenter.h"

#include <strings.h>

#include <cstring>
#include <memory>
#include <type_traits>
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

namespace {

using Guard = OV_Guard<OV_Mutex>;

// The result points into the map itself, so it may be used only while the lock that guards the map
// is held. A null id counts as not found, and a missing id is never inserted, as operator[] would
// do.
template <typename Map>
auto* FindIn(Map& map, const char* id)
{
    using Value = typename Map::mapped_type;
    if (id == nullptr)
        return static_cast<Value*>(nullptr);
    // The maps compare with std::less<>, so the string_view is searched for directly and no
    // temporary std::string is built.
    auto it = map.find(std::string_view(id));
    return it == map.end() ? static_cast<Value*>(nullptr) : &it->second;
}

// ChannelIndex has its own Find instead of a map's iterators. As a plain function this overload is
// preferred to the template, so CopyOut works on channels without a special case.
const CHANNEL_INFO* FindIn(ChannelIndex& index, const char* id)
{
    return id == nullptr ? nullptr : index.Find(id);
}

// A record as look-ups hand it out: a copy, or what a record of another kind writes out.
template <typename Record, typename Out>
void WriteOut(const Record& record, Out* out)
{
    // The branch not taken is discarded at compile time, so a record type needs a CopyTo only when
    // its output type differs, as with IndexedDevice written out to DEVICE_INFO.
    if constexpr (std::is_same_v<Record, Out>)
        *out = record;
    else
        record.CopyTo(out);
}

template <typename Map, typename Record>
int CopyOut(Map& map, const char* id, Record* out)
{
    const auto* record = FindIn(map, id);
    // Both checks come before the write, so a failed look-up leaves out as the caller had it.
    if (record == nullptr || out == nullptr)
        return -1;
    WriteOut(*record, out);
    return 0;
}

// CopyOut under the lock that guards the map.
template <typename Map, typename Record>
int CopyOutUnder(OV_Mutex& lock, Map& map, const char* id, Record* out)
{
    // One lock spans the search and the copy. Letting it go between them would allow a rebuild to
    // swap the map out and free the record being copied.
    Guard guard(lock);
    return CopyOut(map, id, out);
}

// The status maps' readers and writers: a missing id reads as fallback and writes nothing.
int32_t StatusOf(const CLockedMap<std::string, int32_t>& map, const char* id, int32_t fallback)
{
    // A null id gives the same answer as an id without an entry, so callers cannot tell the two
    // apart.
    return id == nullptr ? fallback : map.GetOr(std::string_view(id), fallback);
}

void SetStatusOf(CLockedMap<std::string, int32_t>& map, const char* id, int32_t value)
{
    if (id != nullptr)
        map.Set(id, value);
}

// Whether one right is granted: the flag for a device, the list entry of the channel's number
// for a channel. A number outside the list grants nothing.
bool Granted(const RUD_RIGHTS* rights, uint32_t code, bool isDevice, int32_t number)
{
    // A code for which FindRightSlot finds no slot grants nothing, for devices and channels alike.
    RUDRightView slot{};
    if (!FindRightSlot(rights, code, &slot))
        return false;
    if (isDevice)
        return slot.flag != nullptr && *slot.flag != 0;
    // The sign is tested before the cast, since -1 as unsigned would be a huge number. With a
    // listSize of 16, number 15 reads the last entry and 16 is refused.
    if (slot.list == nullptr || number < 0 || static_cast<uint32_t>(number) >= slot.listSize)
        return false;
    return slot.list[number] != 0;
}

}  // namespace

// ---- Construction ----------------------------------------------------------------------------

CDataCenter::CDataCenter() = default;

CDataCenter::~CDataCenter()
{
    // Clears the group trees here. The resident tree goes with the members afterwards: it is
    // declared before the indexes, so they are destroyed first and their records never outlive the
    // nodes they point at.
    ClearOrganizations();
    ClearCruiseConfigs();
    ClearSchemeDocuments();
    FreeServerTexts();
    ClearServerFileData();
    ClearIvsPictureFiles();
    SetIvsOverlay(nullptr);
}

// ---- Organisations of the user's groups ------------------------------------------------------

int CDataCenter::SetOrganization(uint32_t groupId, RUDOrganization* tree)
{
    // Declared before the guard and therefore destroyed after it: a replaced tree, which may be
    // large, is freed once the lock has been released.
    std::unique_ptr<RUDOrganization> old;
    Guard guard(m_lockGroupOrganization);
    auto& slot = m_mapGroupOrganization[groupId];
    old = std::move(slot);
    // The slot owns tree from here on, so it must be an object the store does not own yet. A null
    // tree leaves an entry without a tree, which the rebuild skips but still counts as an entry.
    slot.reset(tree);
    return 0;
}

int CDataCenter::RemoveOrganization(uint32_t groupId)
{
    Guard guard(m_lockGroupOrganization);
    // Erasing the entry deletes its tree. The resident tree is built from copies, so look-ups go
    // on finding this group's devices until the next rebuild.
    return m_mapGroupOrganization.erase(groupId) != 0 ? 0 : -1;
}

int CDataCenter::RemoveOrganizationsNotIn()
{
    Guard guard(m_lockGroupOrganization);
    // Holds the loop below inside the 32 entries of m_groupIds. A count of 0 matches no group, so
    // every tree is removed.
    const int32_t count = m_nGroupCount < 0 ? 0 : (m_nGroupCount > 32 ? 32 : m_nGroupCount);
    for (auto it = m_mapGroupOrganization.begin(); it != m_mapGroupOrganization.end();) {
        bool kept = false;
        for (int32_t i = 0; i < count && !kept; ++i)
            kept = static_cast<uint32_t>(m_groupIds[i]) == it->first;
        // erase returns the entry after the removed one, so the loop has no increment of its own.
        // With trees for groups 3, 7 and 9 and a list of just 7, the entries 3 and 9 go and 7
        // stays.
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

void CDataCenter::SwapIndexesLocked(RUDOrganization& tree, IndexMaps& maps, bool withFields)
{
    // Everything here has to change within one hold of the index lock, because index records point
    // at nodes of the tree. Afterwards tree and maps hold the former state, and whoever owns them
    // frees it.
    m_organization.SwapChildren(tree);
    // Without this, the resident tree would take over the zero state of a tree that no group has
    // been copied into.
    if (withFields) {
        std::swap(m_organization.grade, tree.grade);
        std::swap(m_organization.modifiedTime, tree.modifiedTime);
    }
    m_mapDeviceInfo.swap(maps.devices);
    m_channelIndex.swap(maps.channels);
    m_mapAlarmInputInfo.swap(maps.alarmInputs);
    m_mapDecoderInfo.swap(maps.decoders);
    m_mapAlarmOutputInfo.swap(maps.alarmOutputs);
    m_mapDoorControllerInfo.swap(maps.doorControllers);
    m_mapAlarmHostInfo.swap(maps.alarmHosts);
    m_mapPEDeviceInfo.swap(maps.peDevices);
}

int CDataCenter::RebuildOrganizationIndex()
{
    // The new tree and its indexes are built beside the ones in use, which look-ups keep reading;
    // the index lock is held only to swap them, and the old ones are freed after it.
    Guard rebuildGuard(m_lockRebuild);  // a later rebuild must not be overtaken by an earlier one
    // Locals are destroyed in reverse order: after the swap the old indexes go first, then the old
    // tree they point into. Both go while the rebuild lock is still held but the index lock is
    // not, so look-ups do not wait for it.
    RUDOrganization tree;
    IndexMaps maps;
    bool none = false;
    bool fields = false;  // the resident tree keeps its grade and time until a group tree sets them
    {
        Guard groupGuard(m_lockGroupOrganization);
        // Tells whether the map has entries at all. If every entry is null, the result is still 0,
        // with an empty tree swapped in.
        none = m_mapGroupOrganization.empty();
        for (auto& item : m_mapGroupOrganization) {
            RUDOrganization* group = item.second.get();
            if (group == nullptr)
                continue;
            // Matrices are not looked at: a tree after a first tree of matrices only is copied
            // whole (a merge would drop its departments, which the resident tree does not hold).
            // The copies and the merged nodes live in the new tree's own memory.
            if (tree.HasNoChildrenButMatrices()) {
                // The copy brings its own grade and time along, replacing what tree had, so the
                // comparisons in the other branch start from these values.
                tree.CopyFrom(group);
                fields = true;
            } else {
                // The merged tree carries the highest grade and the latest time among the trees
                // joined to it: grades 2, 5 and 3 end as 5, whatever order they come in.
                if (group->grade > tree.grade)
                    tree.grade = group->grade;
                if (group->modifiedTime > tree.modifiedTime)
                    tree.modifiedTime = group->modifiedTime;
                // Not read again, but it has to stay alive until MergeOrganization returns, so
                // that nodes created by the merge are placed in tree's memory and not in the
                // group's, which can be deleted at any later time.
                const NodeArenaScope arena = tree.OpenArena();
                MergeOrganization(&tree, group);
            }
        }
    }
    // With no group trees the maps stay empty, and the swap below then empties the resident tree
    // and its indexes.
    if (!none)
        IndexNode(&tree, maps);
    // All channels have been added by now. Nothing may call Add on this index after this point, as
    // look-ups use it as soon as it is swapped in.
    maps.channels.Seal();
    {
        Guard indexGuard(m_lockIndex);
        SwapIndexesLocked(tree, maps, fields);
    }
    return none ? 1 : 0;
}

int CDataCenter::ClearOrganizationIndex()
{
    // Makes the clear wait for a running rebuild, which would otherwise swap its tree in
    // afterwards and undo it. The group trees stay, so the next rebuild fills the resident tree
    // again.
    Guard rebuildGuard(m_lockRebuild);
    RUDOrganization tree;
    IndexMaps maps;
    {
        Guard guard(m_lockIndex);
        // Passing false keeps the resident tree's grade and modified time; just its children and
        // the indexes are emptied.
        SwapIndexesLocked(tree, maps, false);
    }
    return 0;
}

// Walks the tree depth first, departments before the node's own devices. When one device id occurs
// twice, the later visit overwrites the record, so a device directly under a node wins over one
// with the same id in a department below it.
void CDataCenter::IndexNode(RUDXmlNode* node, IndexMaps& maps)
{
    // The Next calls take no position, so the node keeps it: one list of one node must not be
    // walked twice at the same time. The recursion steps down to another node and leaves this walk
    // alone.
    for (RUDDepartment* d = node->GetFirstDepartment(); d != nullptr; d = node->GetNextDepartment())
        IndexNode(d, maps);
    for (RUDDevice* d = node->GetFirstDevice(); d != nullptr; d = node->GetNextDevice())
        IndexDevice(d, maps);
    for (RUDServer* s = node->GetFirstDecoder(); s != nullptr; s = node->GetNextDecoder())
        StoreDecoder(s, maps);
    for (RUDMatrix* m = node->GetFirstMatrix(); m != nullptr; m = node->GetNextMatrix()) {
        // A matrix is indexed as a device as well, so device look-ups and right checks find it by
        // its id. Its decoder, if it has one, joins the decoder table like those listed under the
        // node.
        IndexDevice(m, maps);
        if (m->decoder != nullptr)
            StoreDecoder(m->decoder, maps);
    }
}

void CDataCenter::StoreDecoder(RUDServer* decoder, IndexMaps& maps)
{
    // operator[] creates the record or returns the one already there; the memset then wipes
    // either, so a repeated decoder id ends with the last node visited and no leftovers.
    DECODER_INFO& info = maps.decoders[decoder->id.c_str()];
    std::memset(&info, 0, sizeof(info));
    OV_CopyString(info.decoderId, decoder->id.c_str());
    info.node = decoder;
}

const char* CDataCenter::IndexedDevice::SlotId(Table table, int32_t number) const
{
    // Searched from the back so that the last id filled into a slot wins. CopyTo gets the same
    // answer by writing forwards and overwriting; the two must stay in step. The returned text
    // belongs to the record and lives no longer than it.
    for (auto it = filled.rbegin(); it != filled.rend(); ++it) {
        if (it->table == table && it->number == number)
            return it->id;
    }
    return "";
}

void CDataCenter::IndexedDevice::CopyTo(DEVICE_INFO* out) const
{
    // Zeroing first is what makes the slots absent from filled read as empty strings, and it lets
    // callers reuse one output for several devices.
    std::memset(out, 0, sizeof(*out));
    std::memcpy(out->deviceId, deviceId, sizeof(out->deviceId));
    out->manufacturer = manufacturer;
    out->deviceType = deviceType;
    out->channelCount = channelCount;
    out->node = node;
    for (const Slot& slot : filled) {
        // Picks one of the three tables by the slot's kind; each row is a char[32], the size of
        // slot.id, so whole rows are copied. The row number was checked when the slot was filled.
        char(*table)[32] = slot.table == kChannels      ? out->channelIds
                           : slot.table == kAlarmInputs ? out->alarmInputIds
                                                        : out->alarmOutputIds;
        std::memcpy(table[slot.number], slot.id, sizeof(slot.id));
    }
}

void CDataCenter::IndexDevice(RUDDevice* device, IndexMaps& maps)
{
    IndexedDevice& info = maps.devices[device->id.c_str()];
    // The id may already be indexed. Resetting the record also empties filled, which would
    // otherwise mix the slots of two devices.
    info = IndexedDevice{};
    OV_CopyString(info.deviceId, device->id.c_str());
    info.manufacturer = GetManufacturerCode(device->manufacturer.c_str());
    info.deviceType = GetDeviceTypeCode(device->type.c_str());
    // This is the count the device node states, not the number of channels walked below, and the
    // two can differ. GetChannelIdAndTitle relies on 0 here meaning a device without channels.
    info.channelCount = device->channel;
    info.node = device;

    // Numbers outside the tables' 256 slots are still indexed by id, only the slot is skipped.
    auto fill = [&info](IndexedDevice::Table table, int32_t number, const char* id) {
        // Returns before a slot is added, so SlotId and CopyTo never meet a number they cannot
        // place. Numbers 0 to 255 pass; -1 and 256 do not.
        if (number < 0 || number >= kDeviceTableSlots)
            return;
        // The reference is good only until the next emplace_back, which may move the vector's
        // contents; it is finished with before fill returns.
        IndexedDevice::Slot& slot = info.filled.emplace_back();
        slot.table = table;
        slot.number = static_cast<uint8_t>(number);
        OV_CopyString(slot.id, id);
    };
    for (RUDChannel* c = device->GetFirstChannel(); c != nullptr; c = device->GetNextChannel()) {
        fill(IndexedDevice::kChannels, c->number, c->id.c_str());
        // The channel index is filled through Add and read through Find, unlike the std::map
        // tables beside it.
        CHANNEL_INFO& ci = maps.channels.Add(c->id.c_str());
        std::memset(&ci, 0, sizeof(ci));
        OV_CopyString(ci.channelId, c->id.c_str());
        ci.kind = GetCameraKind(c->camera.c_str());
        ci.number = c->number;
        // A channel refers to its device by id, not by pointer to the record.
        // FindChannelDeviceLocked and CheckRightLocked follow this id with a second look-up.
        OV_CopyString(ci.deviceId, device->id.c_str());
        ci.node = c;
    }
    for (RUDAlarm* a = device->GetFirstAlarm(); a != nullptr; a = device->GetNextAlarm()) {
        fill(IndexedDevice::kAlarmInputs, a->number, a->id.c_str());
        // An id already present is overwritten in full, so when two inputs share an id the last
        // one walked answers for both. Inputs without an id all share the key "".
        ALARM_INPUT_INFO& ai = maps.alarmInputs[a->id.c_str()];
        std::memset(&ai, 0, sizeof(ai));
        OV_CopyString(ai.alarmInputId, a->id.c_str());
        ai.alarmType = a->alerttype;
        ai.number = a->number;
        ai.alarmGrade = a->alertgrade;
        // Both id fields of the record get the same id; the alarm output record below is filled
        // the same way.
        OV_CopyString(ai.alarmInputId2, a->id.c_str());
        OV_CopyString(ai.title, a->title.c_str());
        ai.node = a;
    }
    for (RUDAlarmout* o = device->GetFirstAlarmout(); o != nullptr; o = device->GetNextAlarmout()) {
        fill(IndexedDevice::kAlarmOutputs, o->number, o->id.c_str());
        ALARM_OUTPUT_INFO& ao = maps.alarmOutputs[o->id.c_str()];
        std::memset(&ao, 0, sizeof(ao));
        OV_CopyString(ao.alarmOutputId, o->id.c_str());
        ao.number = o->number;
        OV_CopyString(ao.alarmOutputId2, o->id.c_str());
        ao.node = o;
    }
}

// ---- Device, channel and decoder records -----------------------------------------------------

int CDataCenter::GetDeviceInfo(const char* deviceId, DEVICE_INFO* out)
{
    // The index holds the compact IndexedDevice, so the copy expands it through CopyTo into a full
    // DEVICE_INFO.
    return CopyOutUnder(m_lockIndex, m_mapDeviceInfo, deviceId, out);
}

int CDataCenter::GetDeviceRights(const char* deviceId, RUD_RIGHTS* out)
{
    Guard guard(m_lockIndex);
    // A null id is looked up as "", unlike in FindIn, where null is never found. out is written
    // without a check, so the caller has to pass a valid one.
    auto it = m_mapDeviceInfo.find(deviceId != nullptr ? deviceId : "");
    if (it == m_mapDeviceInfo.end() || it->second.node == nullptr) {
        return -1;
    }
    *out = it->second.node->rights;
    return 0;
}

int CDataCenter::GetChannelInfo(const char* channelId, CHANNEL_INFO* out)
{
    return CopyOutUnder(m_lockIndex, m_channelIndex, channelId, out);
}

int CDataCenter::GetDecoderInfo(const char* decoderId, DECODER_INFO* out)
{
    return CopyOutUnder(m_lockIndex, m_mapDecoderInfo, decoderId, out);
}

int CDataCenter::GetAlarmOutputInfo(const char* alarmOutputId, ALARM_OUTPUT_INFO* out)
{
    return CopyOutUnder(m_lockIndex, m_mapAlarmOutputInfo, alarmOutputId, out);
}

int CDataCenter::GetDoorControllerInfo(const char* id, DOOR_CONTROLLER_INFO* out)
{
    return CopyOutUnder(m_lockIndex, m_mapDoorControllerInfo, id, out);
}

int CDataCenter::GetAlarmHostInfo(const char* id, ALARM_HOST_INFO* out)
{
    return CopyOutUnder(m_lockIndex, m_mapAlarmHostInfo, id, out);
}

int CDataCenter::GetPEDeviceInfo(const char* id, PE_DEVICE_INFO* out)
{
    return CopyOutUnder(m_lockIndex, m_mapPEDeviceInfo, id, out);
}

int CDataCenter::FindChannelDeviceLocked(const char* channelId, const CHANNEL_INFO** channel,
                                         const IndexedDevice** device)
{
    // For callers that already hold m_lockIndex: the pointers given back lead into the index and
    // must not be used after the lock is released. They are set only when both the channel and its
    // device are found.
    const CHANNEL_INFO* c = FindIn(m_channelIndex, channelId);
    if (c == nullptr)
        return -1;
    const IndexedDevice* d = FindIn(m_mapDeviceInfo, c->deviceId);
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
    const IndexedDevice* device = nullptr;
    // The device branch leaves the null check to CopyOut; here it has to be made before CopyTo
    // writes.
    if (out == nullptr || FindChannelDeviceLocked(id, &channel, &device) != 0)
        return -1;
    device->CopyTo(out);
    return 0;
}

int CDataCenter::ResolveDeviceOrChannel(const char* id, DEVICE_INFO* out, int32_t* number)
{
    Guard guard(m_lockIndex);
    if (out == nullptr || number == nullptr)
        return -1;
    // The device index is asked first, so an id known as both resolves to the device. Number 0
    // also belongs to a device's first channel, so the number alone does not tell which kind was
    // found.
    if (const IndexedDevice* device = FindIn(m_mapDeviceInfo, id)) {
        device->CopyTo(out);
        *number = 0;
        return 0;
    }
    const CHANNEL_INFO* channel = nullptr;
    const IndexedDevice* device = nullptr;
    if (FindChannelDeviceLocked(id, &channel, &device) != 0)
        return -1;
    device->CopyTo(out);
    *number = channel->number;
    return 0;
}

int CDataCenter::GetDeviceInfoByTitle(const char* title, DEVICE_INFO* out)
{
    Guard guard(m_lockIndex);
    if (title == nullptr || out == nullptr)
        return -1;
    // There is no index by title, so this walks the devices one by one with the lock held. The
    // comparison is case-sensitive, and the first match ends it.
    for (const auto& item : m_mapDeviceInfo) {
        if (item.second.node != nullptr && std::strcmp(item.second.node->title.c_str(), title) == 0) {
            item.second.CopyTo(out);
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
        // The address is compared as text: another spelling of the same address does not match.
        // The port is compared first as the cheaper test.
        if (node != nullptr && node->port == port && std::strcmp(node->ip.c_str(), ip) == 0) {
            item.second.CopyTo(out);
            return 0;
        }
    }
    return -1;
}

int CDataCenter::GetTitle(const char* id, bool isDevice, char* out, size_t size)
{
    Guard guard(m_lockIndex);
    // A size of 0 leaves no room even for the terminator, so it is refused before any copy.
    if (out == nullptr || size == 0)
        return -1;
    if (isDevice) {
        const IndexedDevice* device = FindIn(m_mapDeviceInfo, id);
        if (device == nullptr || device->node == nullptr)
            return -1;
        OV_CopyString(out, device->node->title.c_str(), size);
        return 0;
    }
    const CHANNEL_INFO* channel = FindIn(m_channelIndex, id);
    if (channel == nullptr || channel->node == nullptr)
        return -1;
    OV_CopyString(out, channel->node->title.c_str(), size);
    return 0;
}

int CDataCenter::GetDeviceIdOf(const char* id, bool isDevice, char* out, size_t size)
{
    if (id == nullptr || out == nullptr || size == 0)
        return -1;
    if (isDevice) {
        // Needs no lock because nothing is looked up. Success therefore does not say that the
        // device exists.
        OV_CopyString(out, id, size);
        return 0;
    }
    Guard guard(m_lockIndex);
    const CHANNEL_INFO* channel = FindIn(m_channelIndex, id);
    if (channel == nullptr)
        return -1;
    OV_CopyString(out, channel->deviceId, size);
    return 0;
}

int CDataCenter::IsDeviceIPC(const char* deviceId)
{
    Guard guard(m_lockIndex);
    const IndexedDevice* device = FindIn(m_mapDeviceInfo, deviceId);
    // An unknown device gives 0 as well, so 0 does not prove that the device is indexed.
    return device != nullptr && device->deviceType == 1 ? 1 : 0;
}

int CDataCenter::IsChannelOfSVR(const char* channelId)
{
    Guard guard(m_lockIndex);
    const CHANNEL_INFO* channel = FindIn(m_channelIndex, channelId);
    if (channel == nullptr || channel->node == nullptr)
        return 0;
    const RUDXmlNode* parent = channel->node->parent;
    // The node type has to be checked before the cast below, which trusts it: a channel can hang
    // under a node that is no device.
    if (parent == nullptr || parent->nodeType != RUD_NODE_DEVICE)
        return 0;
    // The type is compared without regard to case, so "svr" counts too.
    return strcasecmp(static_cast<const RUDDevice*>(parent)->type.c_str(), "SVR") == 0 ? 1 : 0;
}

int CDataCenter::IsDecoder(const char* decoderId)
{
    Guard guard(m_lockIndex);
    return FindIn(m_mapDecoderInfo, decoderId) != nullptr ? 1 : 0;
}

int CDataCenter::GetAlarmInputGrade(const char* deviceId, uint32_t number)
{
    // A negative number passed by a caller arrives as a huge unsigned value and ends here with
    // grade 3.
    if (number >= static_cast<uint32_t>(kDeviceTableSlots))
        return 3;
    Guard guard(m_lockIndex);
    const IndexedDevice* device = FindIn(m_mapDeviceInfo, deviceId);
    if (device == nullptr)
        return 3;
    // An empty slot must not find whichever input without an id the index holds under "": the
    // device's own input of that number (if any) answers.
    const char* inputId = device->SlotId(IndexedDevice::kAlarmInputs, static_cast<int32_t>(number));
    if (inputId[0] == '\0') {
        const RUDAlarm* own = device->node != nullptr ? device->node->GetAlarm(static_cast<int32_t>(number)) : nullptr;
        return own != nullptr ? own->alertgrade : 3;
    }
    const ALARM_INPUT_INFO* input = FindIn(m_mapAlarmInputInfo, inputId);
    return input == nullptr ? 3 : input->alarmGrade;
}

int CDataCenter::FindDecoderChannel(int32_t index, RUDServer** decoder, uint32_t* bit)
{
    Guard guard(m_lockIndex);
    // n counts down the channels still to pass. With decoders of 4 and 8 channels, index 6 passes
    // the first (n becomes 2) and stops at the second with bit 1 << 1, that is 2. The index has to
    // start at 1. The 64-bit type keeps the subtraction from overflowing.
    int64_t n = index;
    for (const auto& item : m_mapDecoderInfo) {
        RUDServer* node = item.second.node;
        // A record without a node counts as zero channels and is passed over.
        const int32_t count = node != nullptr ? node->channel : 0;
        if (count >= n) {
            if (decoder != nullptr)
                *decoder = node;
            // The mask keeps the shift below 32, as a wider one is undefined; channel 33 of a
            // decoder therefore yields the same bit as channel 1.
            if (bit != nullptr)
                *bit = 1u << (static_cast<uint32_t>(n - 1) & 31u);
            return 0;
        }
        n -= count;
    }
    return -1;
}

// ---- Rights ----------------------------------------------------------------------------------

int CDataCenter::CheckRightLocked(const char* id, bool isDevice, bool secondRight, uint32_t rightCode, bool needOnline)
{
    // Unlike the other two methods ending in Locked, this one takes the index lock itself. The
    // first failed test decides the result: unknown id, offline, denied, then missing second
    // right. A caller thus hears that a device is offline before anything about its rights.
    Guard guard(m_lockIndex);
    const IndexedDevice* device = nullptr;
    int32_t number = 0;
    if (isDevice) {
        device = FindIn(m_mapDeviceInfo, id);
        if (device == nullptr)
            return RIGHT_CHECK_UNKNOWN_ID;
    } else {
        const CHANNEL_INFO* channel = FindIn(m_channelIndex, id);
        if (channel == nullptr || channel->node == nullptr)
            return RIGHT_CHECK_UNKNOWN_ID;
        device = FindIn(m_mapDeviceInfo, channel->deviceId);
        if (device == nullptr)
            return RIGHT_CHECK_UNKNOWN_ID;
        number = channel->number;
    }
    // A status map's lock is taken inside the index lock, never the other way round.
    if (needOnline && GetDeviceStatus(device->deviceId) != 1)
        return RIGHT_CHECK_OFFLINE;
    if (device->node == nullptr)
        return RIGHT_CHECK_DENIED;
    // Admits a fixed set of codes before the rights record is read, so a further code has to be
    // added here as well to become grantable.
    switch (rightCode) {
        case RIGHT_LIVE_VIEW:
        case RIGHT_PLAYBACK:
        case RIGHT_PTZ:
        case RIGHT_DOWNLOAD:
        case RIGHT_9022:
            break;
        default:
            return RIGHT_CHECK_DENIED;
    }
    const RUD_RIGHTS* rights = &*device->node->rights;
    if (!Granted(rights, rightCode, isDevice, number))
        return RIGHT_CHECK_DENIED;
    // Asked only after the first right has been granted, so this result also tells the caller that
    // the first right is there.
    if (secondRight && !Granted(rights, RIGHT_SECOND, isDevice, number))
        return RIGHT_CHECK_NO_SECOND;
    return RIGHT_CHECK_GRANTED;
}

int CDataCenter::CheckMonitorRight(const char* id, bool isDevice, bool secondRight)
{
    // Live view is the one check here that requires the device to be online. A device whose status
    // was never set reads as 2, not 1, and so counts as offline.
    return CheckRightLocked(id, isDevice, secondRight, RIGHT_LIVE_VIEW, true);
}

int CDataCenter::CheckPlaybackRight(const char* id, bool isDevice, bool secondRight)
{
    return CheckRightLocked(id, isDevice, secondRight, RIGHT_PLAYBACK, false);
}

int CDataCenter::CheckRight(const char* id, bool isDevice, bool secondRight, int32_t rightCode)
{
    // The online state is not asked for, even when rightCode is live view; CheckMonitorRight is
    // the call that includes it.
    return CheckRightLocked(id, isDevice, secondRight, static_cast<uint32_t>(rightCode), false);
}

// ---- Status maps -----------------------------------------------------------------------------

void CDataCenter::SetDeviceStatus(const char* deviceId, int32_t status)
{
    SetStatusOf(m_mapDeviceStatus, deviceId, status);
}

int32_t CDataCenter::GetDeviceStatus(const char* deviceId)
{
    return StatusOf(m_mapDeviceStatus, deviceId, 2);
}

void CDataCenter::SetDecoderStatus(const char* decoderId, int32_t status)
{
    SetStatusOf(m_mapDecoderStatus, decoderId, status);
}

int32_t CDataCenter::GetDecoderStatus(const char* decoderId)
{
    return StatusOf(m_mapDecoderStatus, decoderId, 2);
}

void CDataCenter::SetChannelLiveState(const char* channelId, int32_t state)
{
    SetStatusOf(m_mapChannelLiveState, channelId, state);
}

int32_t CDataCenter::GetChannelLiveState(const char* channelId)
{
    return StatusOf(m_mapChannelLiveState, channelId, 1);
}

void CDataCenter::SetStatusBits(const char* id, int32_t bits, int32_t set)
{
    if (id == nullptr)
        return;
    // Reading and writing go through one Update call; a separate get and set could lose bits
    // another thread changes in between. From a word of 5, setting 2 gives 7 and clearing 4 gives
    // 1. Bits outside the mask stay as they are.
    m_mapStatusBits.Update(id, 0, [bits, set](int32_t& word) { word = set != 0 ? (word | bits) : (word & ~bits); });
}

int32_t CDataCenter::GetStatusBits(const char* id)
{
    return StatusOf(m_mapStatusBits, id, 0);
}

void CDataCenter::SetStatus3(const char* id, int32_t status)
{
    SetStatusOf(m_mapStatus3, id, status);
}

void CDataCenter::SetStatus4(const char* id, int32_t status)
{
    SetStatusOf(m_mapStatus4, id, status);
}

void CDataCenter::SetStatus5(const char* id, int32_t status)
{
    SetStatusOf(m_mapStatus5, id, status);
}

void CDataCenter::ClearStatus()
{
    // Each map is emptied on its own, so a reader in between can find one status gone and another
    // still there. Afterwards devices and decoders read as 2 and live states as 1 until they are
    // set again.
    m_mapDeviceStatus.Clear();
    m_mapDecoderStatus.Clear();
    m_mapChannelLiveState.Clear();
    m_mapStatus3.Clear();
    m_mapStatus4.Clear();
    m_mapStatus5.Clear();
}

void CDataCenter::CollectDeviceIds(DeviceDmsMap* out)
{
    if (out == nullptr)
        return;
    Guard guard(m_lockIndex);
    // Happens after the null check and under the lock, so the result reflects a single state of
    // the index, with nothing left from an earlier call.
    out->clear();
    for (const auto& item : m_mapDeviceInfo) {
        DEVICE_DMS_ENTRY entry{};
        OV_CopyString(entry.deviceId, item.first.c_str());
        // Both maps use the same ordering and the walk is sorted, so each entry belongs at the
        // end. The hint saves a search per device.
        out->emplace_hint(out->end(), item.first, entry);
    }
}

int CDataCenter::GetChannelIdAndTitle(const char* deviceId, int32_t number, char* channelId, char* title)
{
    // The output sizes are not passed in, so both buffers must hold at least this many bytes.
    constexpr size_t kOutSize = 32;
    if (deviceId == nullptr)
        return -1;
    Guard guard(m_lockIndex);
    const IndexedDevice* device = FindIn(m_mapDeviceInfo, deviceId);
    if (device == nullptr)
        return -2;
    RUDDevice* node = device->node;
    // A device without channels stands in for its own channel: its id and title are returned, and
    // number is not looked at.
    if (device->channelCount == 0) {
        if (channelId != nullptr)
            OV_CopyString(channelId, device->deviceId, kOutSize);
        if (title != nullptr && node != nullptr)
            OV_CopyString(title, node->title.c_str(), kOutSize);
        return 0;
    }
    // This is the last channel in list order, not the highest number found. Its number is the
    // upper limit: if it is 15, number 16 gives -3.
    RUDChannel* last = nullptr;
    if (node != nullptr) {
        for (RUDChannel* c = node->GetFirstChannel(); c != nullptr; c = node->GetNextChannel())
            last = c;
    }
    // A negative number or one past the channel table has no slot to read.
    if (last == nullptr || number > last->number || number < 0 || number >= kDeviceTableSlots)
        return -3;
    // A gap in the numbering is no error. With channels 0, 1 and 3, number 2 writes an empty id
    // and still returns 0, so callers have to check the id.
    if (channelId != nullptr)
        OV_CopyString(channelId, device->SlotId(IndexedDevice::kChannels, number), kOutSize);
    RUDChannel* channel = node->GetChannel(number);
    // When the device node has no such channel, title keeps what the caller had in it.
    if (channel != nullptr && title != nullptr)
        OV_CopyString(title, channel->title.c_str(), kOutSize);
    return 0;
}

// ---- Groups, walks, the monitor scheme in force ----------------------------------------------

void CDataCenter::SetUserGroups(const int32_t* ids, int32_t count)
{
    // A missing list counts as an empty one, whatever count says, so ids is never read through
    // null below.
    if (ids == nullptr || count < 0)
        count = 0;
    if (count > kMaxGroups)
        count = kMaxGroups;
    Guard guard(m_lockGroupOrganization);
    // Writes all 32 entries, so ids from a longer earlier list do not linger. The trees of dropped
    // groups stay until RemoveOrganizationsNotIn is called.
    for (int32_t i = 0; i < kMaxGroups; ++i)
        m_groupIds[i] = i < count ? ids[i] : 0;
    m_nGroupCount = count;
}

int32_t CDataCenter::UserGroupCount()
{
    Guard guard(m_lockGroupOrganization);
    return m_nGroupCount;
}

int32_t CDataCenter::UserGroupAt(int32_t index)
{
    Guard guard(m_lockGroupOrganization);
    // An index outside the list gives 0, the same as a stored id of 0; UserGroupCount gives the
    // range to walk. The list may change between the two calls.
    return index >= 0 && index < m_nGroupCount && index < kMaxGroups ? m_groupIds[index] : 0;
}

void CDataCenter::WithResidentTree(const std::function<void(RUDOrganization& tree)>& visit)
{
    // Held for the whole visit, so look-ups on other threads wait for it. The visit must not start
    // a rebuild: that takes the rebuild lock, which comes before this one.
    Guard guard(m_lockIndex);
    if (visit)
        visit(m_organization);
}

int CDataCenter::WithDevice(const char* deviceId, const std::function<void(const DEVICE_INFO& device)>& visit)
{
    Guard guard(m_lockIndex);
    auto it = m_mapDeviceInfo.find(deviceId != nullptr ? deviceId : "");
    if (it == m_mapDeviceInfo.end())
        return -1;
    if (visit) {
        // Three tables of 256 ids of 32 bytes make the record about 24 KB, so it is put on the
        // heap instead of the stack.
        auto info = std::make_unique<DEVICE_INFO>();
        it->second.CopyTo(info.get());
        visit(*info);
    }
    return 0;
}

int CDataCenter::GetDeviceLogin(const char* deviceId, DeviceLogin* out)
{
    Guard guard(m_lockIndex);
    auto it = m_mapDeviceInfo.find(deviceId != nullptr ? deviceId : "");
    if (it == m_mapDeviceInfo.end() || it->second.node == nullptr)
        return -1;
    const RUDDevice* node = it->second.node;
    // The texts become strings of their own, so a slow connection can be made after the lock is
    // gone, even if a rebuild has freed the node by then. out must not be null.
    out->ip = node->ip.c_str();
    out->port = node->port;
    out->user = node->user.c_str();
    out->password = node->password.c_str();
    return 0;
}

void CDataCenter::ForEachDevice(const std::function<void(const DEVICE_INFO& device)>& visit)
{
    Guard guard(m_lockIndex);
    if (!visit)
        return;
    // One buffer serves all devices and is overwritten for the next one, so a visit must copy what
    // it wants to keep. The lock is held until the last visit returns; ForEachDeviceAfter is the
    // choice for long work.
    auto info = std::make_unique<DEVICE_INFO>();
    for (const auto& item : m_mapDeviceInfo) {
        item.second.CopyTo(info.get());
        visit(*info);
    }
}

size_t CDataCenter::ForEachDeviceAfter(const std::string* after, size_t limit,
                                       const std::function<void(const DEVICE_INFO& device)>& visit)
{
    Guard guard(m_lockIndex);
    if (!visit)
        return 0;
    auto info = std::make_unique<DEVICE_INFO>();
    size_t visited = 0;
    // upper_bound finds the first id beyond *after, so the walk resumes correctly even if that
    // device has since been removed. With ids A, B, C and a limit of 2, the first call visits A
    // and B, the next, after B, visits C and returns 1. Devices added behind the position in the
    // meantime are missed.
    for (auto it = after != nullptr ? m_mapDeviceInfo.upper_bound(*after) : m_mapDeviceInfo.begin();
         it != m_mapDeviceInfo.end() && visited < limit; ++it, ++visited) {
        it->second.CopyTo(info.get());
        visit(*info);
    }
    return visited;
}

void CDataCenter::ForEachDecoder(const std::function<void(const DECODER_INFO& decoder)>& visit)
{
    Guard guard(m_lockIndex);
    if (!visit)
        return;
    // Decoder records are small enough to be passed as they are: the visit sees the index's own
    // record, not a copy.
    for (const auto& item : m_mapDecoderInfo)
        visit(item.second);
}

int CDataCenter::ParseMonitorScheme(const char* text)
{
    // Held for the whole parse, so WithMonitorScheme never shows a scheme that is half read. A
    // null text is parsed as an empty one.
    Guard guard(m_lockMonitorScheme);
    return m_monitorScheme.ParseString(text != nullptr ? text : "");
}

void CDataCenter::WithMonitorScheme(const std::function<void(XMLMonitorSchemeParser& scheme)>& visit)
{
    Guard guard(m_lockMonitorScheme);
    if (visit)
        visit(m_monitorScheme);
}

void CDataCenter::WithPendingDecoderTasks(const std::function<void(XMLMonitorSchemeParser& scheme)>& visit)
{
    Guard guard(m_lockTvWallSchemeTemp);
    if (visit)
        visit(m_tvWallSchemeTemp);
}

void CDataCenter::MakeIvsChannelKey(char* out, size_t size, int32_t channel, const char* deviceId)
{
    // Nothing is written or reported on refusal, so callers should set out to a known value
    // beforehand.
    if (out == nullptr || size == 0 || channel > 256)
        return;
    // The number is one-based and padded to three digits: device "D1" with channel 0 gives
    // "D1001", and with channel 11 "D1012".
    OV_FormatString(out, static_cast<int>(size), "%s%03d", deviceId != nullptr ? deviceId : "", channel + 1);
}

void CDataCenter::WithAlarmDocuments(const std::function<void(const AlarmDocuments& documents)>& visit)
{
    Guard guard(m_lockScheme);
    // The struct holds references, so changes made by the visit reach the documents in force
    // directly. All four lie under one lock, so they can be read or changed as a set.
    if (visit)
        visit(AlarmDocuments{m_alarmScheme, m_alarmGlobal, m_alarmEnable, m_alarmLink});
}

void CDataCenter::WithAlarmMatrix(const std::function<void(XMLAlarmMatrixParser& matrix)>& visit)
{
    Guard guard(m_lockAlarmMatrix);
    if (visit)
        visit(m_alarmMatrix);
}

void CDataCenter::SetBroadcastGroup(const AudioGroup& group)
{
    Guard guard(m_lockBroadcastGroup);
    // Copies the group in, so the caller may go on changing its own without affecting a broadcast.
    m_broadcastGroup.CopyFrom(group);
}

void CDataCenter::GetBroadcastGroup(AudioGroup* out)
{
    if (out == nullptr)
        return;
    // The copy is made under the lock, so a group being replaced at that moment is read either
    // wholly old or wholly new.
    Guard guard(m_lockBroadcastGroup);
    out->CopyFrom(m_broadcastGroup);
}
