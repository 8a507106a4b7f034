/*
 * Keeps an alarm linkage configuration as a tree of alarm types, devices, camera policies and
 * windows, and reads and writes it as XML. Beside the tree, the mission keeps an index from a
 * window number and sub-index to the windows linked there, so links can be found from either side.
 * The tree owns the windows while the index holds raw pointers, so whatever frees a window must
 * take it out of the index first. Each container has one shared cursor for its first/next walk,
 * which removals have to adjust before they erase.
 */
#include "model/documents/alarmlinkcfg.h"

#include <tinyxml.h>

#include <cstring>
#include <vector>

#include "model/documents/xmlattr.h"

namespace {

// Result codes of the Read methods for a required number or text that is absent.
constexpr int kMissingNumber = -401;
constexpr int kMissingText = -402;

// Ties a type number to the XML element name that holds its devices.
struct TypeRow {
    int32_t type;
    const char* name;
};

// Ascending type order: the order of reading and writing.
constexpr TypeRow kTypeNames[] = {
    {kTvWallAlarmVideoLost, "VideoLost"},          {kTvWallAlarmExternal, "ExternalAlarm"},
    {kTvWallAlarmMotionDetect, "MotionDetect"},    {kTvWallAlarmVideoShelter, "VideoShelter"},
    {kTvWallAlarmIntelligent, "IntelligentAlarm"},
};

// Ids are stored cut to 31 characters and keyed as stored; the caller's text may fill its field.
std::string IdKey(const char* id)
{
    // strnlen stops at 31 characters, so a field filled to the end without a NUL is not read past
    // it. Two ids that agree in their first 31 characters are the same key; null becomes the empty
    // key.
    return id != nullptr ? std::string(id, strnlen(id, 31)) : std::string();
}

// Packs both numbers into one map key: window 2, sub-index 3 gives 2 * 256 + 3 = 515. Keys are
// distinct only while subTvIdx stays within 0 to 255, since (1, 256) and (2, 0) both give 512. The
// unsigned arithmetic avoids signed overflow.
int32_t CellKey(int32_t wndNO, int32_t subTvIdx)
{
    return static_cast<int32_t>(static_cast<uint32_t>(wndNO) * 256u + static_cast<uint32_t>(subTvIdx));
}

// Climbs from policy to device to type to mission. Null means that some owner on the way is not
// set, so there is no index to maintain.
AlarmLinkCfg* MissionOf(const AlarmLinkCfgPolicy* policy)
{
    if (policy == nullptr || policy->GetOwner() == nullptr || policy->GetOwner()->GetOwner() == nullptr)
        return nullptr;
    return policy->GetOwner()->GetOwner()->GetOwner();
}

// Same camera (policy's cameraId field), same alarm device and same alarm type.
bool SameLink(const AlarmLinkCfgWindow* a, const AlarmLinkCfgWindow* b)
{
    const AlarmLinkCfgPolicy* pa = a->GetOwner();
    const AlarmLinkCfgPolicy* pb = b->GetOwner();
    if (pa == nullptr || pb == nullptr || pa->GetOwner() == nullptr || pb->GetOwner() == nullptr ||
        pa->GetOwner()->GetOwner() == nullptr || pb->GetOwner()->GetOwner() == nullptr)
        return false;
    // Compares the cameraId field, not the key under which the device holds the policy, so whoever
    // adds a policy has to fill that field before its windows are indexed.
    return std::strcmp(pa->cameraId, pb->cameraId) == 0 &&
           std::strcmp(pa->GetOwner()->GetId(), pb->GetOwner()->GetId()) == 0 &&
           pa->GetOwner()->GetOwner()->type == pb->GetOwner()->GetOwner()->type;
}

// Shared by the first/next pairs below. A container has a single cursor, so starting a second walk
// over the same container disturbs the one in progress; walks over different containers are
// independent.
template <class Map, class Cursor>
auto CursorValue(Map& map, Cursor& cursor, bool first) -> decltype(map.begin()->second.get())
{
    const bool on = first ? cursor.First(map) : cursor.Next(map);
    return on ? cursor.Position()->second.get() : nullptr;
}

}  // namespace

// ---- Policy, device, type -------------------------------------------------------------------

AlarmLinkCfgPolicy::~AlarmLinkCfgPolicy()
{
    // The body runs before windows_ is destroyed, so the window pointers are still valid for the
    // index lookup.
    Unindex();
}

// Takes the windows out of the mission's index but leaves them in the policy; the callers free
// them afterwards.
void AlarmLinkCfgPolicy::Unindex()
{
    AlarmLinkCfg* mission = MissionOf(this);
    if (mission == nullptr)
        return;
    for (auto& [key, window] : windows_)
        mission->ForgetWindow(window.get());
}

bool AlarmLinkCfgPolicy::HasWindow(int32_t wndNO, int32_t subTvIdx) const
{
    return windows_.count(CellKey(wndNO, subTvIdx)) != 0;
}

AlarmLinkCfgWindow* AlarmLinkCfgPolicy::GetWindow(int32_t wndNO, int32_t subTvIdx)
{
    auto it = windows_.find(CellKey(wndNO, subTvIdx));
    return it != windows_.end() ? it->second.get() : nullptr;
}

// Replaces a window already at this place, which makes pointers to the old one invalid. The new
// window is not indexed yet: the caller fills in its position and then calls IndexWindowLink.
AlarmLinkCfgWindow* AlarmLinkCfgPolicy::AddWindow(int32_t wndNO, int32_t subTvIdx)
{
    DeleteWindow(wndNO, subTvIdx);
    auto& slot = windows_[CellKey(wndNO, subTvIdx)];
    slot = std::make_unique<AlarmLinkCfgWindow>(this);
    return slot.get();
}

int AlarmLinkCfgPolicy::DeleteWindow(int32_t wndNO, int32_t subTvIdx)
{
    auto it = windows_.find(CellKey(wndNO, subTvIdx));
    if (it == windows_.end())
        return -1;
    // The index and the cursor are both updated while the window and its iterator are still valid;
    // after the erase neither could be used.
    if (AlarmLinkCfg* mission = MissionOf(this))
        mission->ForgetWindow(it->second.get());
    cursor_.Drop(it);
    windows_.erase(it);
    return 0;
}

void AlarmLinkCfgPolicy::ClearWindows()
{
    // Must come before the clear, or the index would keep pointers to freed windows.
    Unindex();
    cursor_.Reset();
    windows_.clear();
}

AlarmLinkCfgWindow* AlarmLinkCfgPolicy::GetFirstWindow()
{
    return CursorValue(windows_, cursor_, true);
}

AlarmLinkCfgWindow* AlarmLinkCfgPolicy::GetNextWindow()
{
    return CursorValue(windows_, cursor_, false);
}

AlarmLinkCfgDevice::AlarmLinkCfgDevice(const char* deviceId, AlarmLinkCfgType* owner) : owner_(owner)
{
    docxml::CopyField(id_, deviceId);
}

// The policies' destructors take their windows out of the index.
AlarmLinkCfgDevice::~AlarmLinkCfgDevice() = default;

bool AlarmLinkCfgDevice::HasPolicy(const char* cameraId) const
{
    return cameraId != nullptr && policies_.count(IdKey(cameraId)) != 0;
}

// Looks up by the cut id, so a longer text finds the policy stored under its first 31 characters.
// Null finds nothing, whereas AddPolicy files null under the empty key.
AlarmLinkCfgPolicy* AlarmLinkCfgDevice::GetPolicy(const char* cameraId)
{
    if (cameraId == nullptr)
        return nullptr;
    auto it = policies_.find(IdKey(cameraId));
    return it != policies_.end() ? it->second.get() : nullptr;
}

// Replaces a policy with the same key, and with it that policy's windows, which its destructor
// unindexes. The caller sets the cameraId field of the new one.
AlarmLinkCfgPolicy* AlarmLinkCfgDevice::AddPolicy(const char* cameraId)
{
    // A copy, so cameraId may point into the policy that is about to be erased.
    const std::string key = IdKey(cameraId);
    auto it = policies_.find(key);
    if (it != policies_.end()) {
        cursor_.Drop(it);
        policies_.erase(it);
    }
    auto& slot = policies_[key];
    slot = std::make_unique<AlarmLinkCfgPolicy>(this);
    return slot.get();
}

void AlarmLinkCfgDevice::ClearPolicies()
{
    cursor_.Reset();
    policies_.clear();
}

AlarmLinkCfgPolicy* AlarmLinkCfgDevice::GetFirstPolicy()
{
    return CursorValue(policies_, cursor_, true);
}

AlarmLinkCfgPolicy* AlarmLinkCfgDevice::GetNextPolicy()
{
    return CursorValue(policies_, cursor_, false);
}

AlarmLinkCfgType::~AlarmLinkCfgType() = default;

bool AlarmLinkCfgType::HasDevice(const char* deviceId) const
{
    return deviceId != nullptr && devices_.count(IdKey(deviceId)) != 0;
}

AlarmLinkCfgDevice* AlarmLinkCfgType::GetDevice(const char* deviceId)
{
    if (deviceId == nullptr)
        return nullptr;
    auto it = devices_.find(IdKey(deviceId));
    return it != devices_.end() ? it->second.get() : nullptr;
}

// Starts the device afresh: an existing one with the same key goes with its policies and windows.
// Callers that want to keep it look it up with GetDevice first.
AlarmLinkCfgDevice* AlarmLinkCfgType::AddDevice(const char* deviceId)
{
    // The copy outlives DeleteDevice, so deviceId may come from the device being replaced.
    const std::string key = IdKey(deviceId);
    DeleteDevice(key.c_str());
    auto& slot = devices_[key];
    slot = std::make_unique<AlarmLinkCfgDevice>(key.c_str(), this);
    return slot.get();
}

int AlarmLinkCfgType::DeleteDevice(const char* deviceId)
{
    if (deviceId == nullptr)
        return -1;
    auto it = devices_.find(IdKey(deviceId));
    if (it == devices_.end())
        return -1;
    cursor_.Drop(it);
    // Frees the whole subtree; each policy destructor still reaches the mission through its owners
    // and unindexes its windows.
    devices_.erase(it);
    return 0;
}

void AlarmLinkCfgType::ClearDevices()
{
    cursor_.Reset();
    devices_.clear();
}

AlarmLinkCfgDevice* AlarmLinkCfgType::GetFirstDevice()
{
    return CursorValue(devices_, cursor_, true);
}

AlarmLinkCfgDevice* AlarmLinkCfgType::GetNextDevice()
{
    return CursorValue(devices_, cursor_, false);
}

void AlarmLinkWindowExtern::Set(const char* decoder, int32_t tv, int32_t split, int32_t mode)
{
    docxml::CopyField(decodeId, decoder);
    tvIdx = tv;
    splitNum = split;
    visitorMode = mode;
}

// ---- Mission --------------------------------------------------------------------------------

AlarmLinkCfg::~AlarmLinkCfg()
{
    // Nothing needs unindexing once the index is gone.
    linkCell_ = nullptr;
    index_.clear();
    listedAt_.clear();
    // Cleared here, while the mission's members still exist, because the policy destructors call
    // ForgetWindow. With listedAt_ already empty, that call returns at once.
    types_.clear();
}

const char* AlarmLinkCfg::TypeName(int32_t type)
{
    for (const TypeRow& row : kTypeNames)
        if (row.type == type)
            return row.name;
    return nullptr;
}

bool AlarmLinkCfg::HasType(uint8_t type) const
{
    return types_.count(type) != 0;
}

AlarmLinkCfgType* AlarmLinkCfg::GetTypeEntry(uint8_t type)
{
    auto it = types_.find(type);
    return it != types_.end() ? it->second.get() : nullptr;
}

// Replaces the type's whole subtree when there is one. Unlike GetType, it accepts numbers that
// have no name; WriteType leaves such types out of the XML.
AlarmLinkCfgType* AlarmLinkCfg::AddType(uint8_t type)
{
    DeleteType(type);
    auto& slot = types_[type];
    slot = std::make_unique<AlarmLinkCfgType>(type, this);
    return slot.get();
}

int AlarmLinkCfg::DeleteType(uint8_t type)
{
    auto it = types_.find(type);
    if (it == types_.end())
        return -1;
    typeCursor_.Drop(it);
    types_.erase(it);
    return 0;
}

void AlarmLinkCfg::ClearTypes()
{
    typeCursor_.Reset();
    types_.clear();
}

AlarmLinkCfgType* AlarmLinkCfg::GetFirstType()
{
    return CursorValue(types_, typeCursor_, true);
}

AlarmLinkCfgType* AlarmLinkCfg::GetNextType()
{
    return CursorValue(types_, typeCursor_, false);
}

AlarmLinkCfgType* AlarmLinkCfg::GetType(int32_t type, bool create)
{
    // Checked before the narrowing to uint8_t, which would otherwise turn 257 into 1 and reach
    // another type's entry.
    if (TypeName(type) == nullptr)
        return nullptr;
    if (AlarmLinkCfgType* entry = GetTypeEntry(static_cast<uint8_t>(type)))
        return entry;
    return create ? AddType(static_cast<uint8_t>(type)) : nullptr;
}

// Finds the policy for type, device and camera without creating anything; null as soon as one
// level is absent. The ids go through IdKey because the source's fields may be full and lack a
// NUL.
AlarmLinkCfgPolicy* AlarmLinkCfg::ResolvePolicy(const AlarmLinkSource& source)
{
    AlarmLinkCfgType* type = GetType(source.type, false);
    AlarmLinkCfgDevice* device = type != nullptr ? type->GetDevice(IdKey(source.deviceId).c_str()) : nullptr;
    return device != nullptr ? device->GetPolicy(IdKey(source.cameraId).c_str()) : nullptr;
}

// Creates just the levels that are absent. An existing policy keeps its windows and gets the new
// prePoint; false means the type number has no name.
bool AlarmLinkCfg::AddPolicy(const AlarmLinkSource& source, uint8_t prePoint)
{
    AlarmLinkCfgType* type = GetType(source.type, true);
    if (type == nullptr)
        return false;
    const std::string deviceId = IdKey(source.deviceId);
    const std::string cameraId = IdKey(source.cameraId);
    AlarmLinkCfgDevice* device = type->GetDevice(deviceId.c_str());
    if (device == nullptr)
        device = type->AddDevice(deviceId.c_str());
    AlarmLinkCfgPolicy* policy = device->GetPolicy(cameraId.c_str());
    if (policy == nullptr)
        policy = device->AddPolicy(cameraId.c_str());
    docxml::CopyField(policy->cameraId, cameraId.c_str());
    policy->prePoint = prePoint;
    return true;
}

// Links a window to a policy that AddPolicy has already made; without one the result is false and
// no window is added.
bool AlarmLinkCfg::AddWindowLink(const AlarmLinkSource& source, int32_t wndNO, int32_t subTvIdx, int32_t subStream,
                                 int32_t stay)
{
    const std::string deviceId = IdKey(source.deviceId);
    // A cell takes one link per device and type, whatever the camera. If camera A of device D is
    // listed here, adding camera B of D with the same type returns false. The owners need no null
    // check, as IndexWindowLink admits only windows whose chain leads to this mission.
    for (AlarmLinkCfgWindow* entry : CellAt(wndNO, subTvIdx)) {
        const AlarmLinkCfgDevice* device = entry->GetOwner()->GetOwner();
        if (deviceId == device->GetId() && device->GetOwner()->type == source.type)
            return false;
    }
    AlarmLinkCfgPolicy* policy = ResolvePolicy(source);
    if (policy == nullptr)
        return false;
    AlarmLinkCfgWindow* window = policy->GetWindow(wndNO, subTvIdx);
    if (window == nullptr)
        window = policy->AddWindow(wndNO, subTvIdx);
    window->wndNO = wndNO;
    window->subTvIdx = subTvIdx;
    window->subStream = subStream;
    window->stay = stay;
    // Comes last because the index files the window under the position set just above.
    return IndexWindowLink(window);
}

bool AlarmLinkCfg::SetWindowLinkParams(int32_t wndNO, int32_t subTvIdx, const AlarmLinkSource& source,
                                       int32_t subStream, int32_t stay)
{
    AlarmLinkCfgPolicy* policy = ResolvePolicy(source);
    AlarmLinkCfgWindow* window = policy != nullptr ? policy->GetWindow(wndNO, subTvIdx) : nullptr;
    if (window == nullptr)
        return false;
    // The index depends on position, camera, device and type, none of which change here, so the
    // window stays listed as it is.
    window->subStream = subStream;
    window->stay = stay;
    return true;
}

// True means that the policy exists, even if it had no window at this place; false means there is
// no such policy.
bool AlarmLinkCfg::RemoveWindowLink(int32_t wndNO, int32_t subTvIdx, const AlarmLinkSource& source)
{
    AlarmLinkCfgPolicy* policy = ResolvePolicy(source);
    if (policy == nullptr)
        return false;
    if (AlarmLinkCfgWindow* window = policy->GetWindow(wndNO, subTvIdx)) {
        // Takes out the entry of this link, which may be another window object. DeleteWindow then
        // forgets this window if it is still listed, and frees it.
        UnindexWindowLink(window);
        policy->DeleteWindow(wndNO, subTvIdx);
    }
    return true;
}

void AlarmLinkCfg::RemoveWindowLinksAt(int32_t wndNO, int32_t subTvIdx)
{
    struct Link {
        AlarmLinkSource source;
        int32_t wndNO;
        int32_t subTvIdx;
    };
    // Taken as values first: each removal frees windows of the cell.
    std::vector<Link> links;
    // Called also for its side effect: it points linkCell_ at the cell that the loop below walks.
    if (GetFirstWindowLink(wndNO, subTvIdx) == nullptr)
        return;
    for (AlarmLinkCfgWindow* entry : *linkCell_) {
        Link link;
        const AlarmLinkCfgPolicy* policy = entry->GetOwner();
        docxml::CopyField(link.source.cameraId, policy->cameraId);
        docxml::CopyField(link.source.deviceId, policy->GetOwner()->GetId());
        link.source.type = policy->GetOwner()->GetOwner()->type;
        link.wndNO = entry->wndNO;
        link.subTvIdx = entry->subTvIdx;
        links.push_back(link);
    }
    linkCursor_.Reset();
    for (const Link& link : links)
        RemoveWindowLink(link.wndNO, link.subTvIdx, link.source);
}

void AlarmLinkCfg::RemoveWindowLinksOfWindow(int32_t wndNO)
{
    auto window = index_.find(wndNO);
    if (window == index_.end())
        return;
    // Collected first, so that the removals do not change cells while they are being walked.
    // Emptied cells stay in the index, hence the check for empty ones.
    std::vector<int32_t> subs;
    for (const auto& [sub, cell] : window->second)
        if (!cell.empty())
            subs.push_back(sub);
    for (int32_t sub : subs)
        RemoveWindowLinksAt(wndNO, sub);
}

// Frees the windows listed in the index, window number by window number. Types, devices and
// policies stay, so links can be added to them again.
void AlarmLinkCfg::ClearWindowLinks()
{
    std::vector<int32_t> windows;
    for (const auto& [wnd, cells] : index_)
        windows.push_back(wnd);
    for (int32_t wnd : windows)
        RemoveWindowLinksOfWindow(wnd);
}

AlarmLinkCfgWindow* AlarmLinkCfg::GetFirstWindowLink(int32_t wndNO, int32_t subTvIdx)
{
    // Uses find rather than CellAt so that a query does not create empty cells.
    auto window = index_.find(wndNO);
    if (window == index_.end())
        return nullptr;
    auto cell = window->second.find(subTvIdx);
    if (cell == window->second.end())
        return nullptr;
    // GetNextWindowLink goes on from this pointer. It stays usable after removals, because they
    // erase entries from the cell and not the cell itself.
    linkCell_ = &cell->second;
    return linkCursor_.First(*linkCell_) ? *linkCursor_.Position() : nullptr;
}

AlarmLinkCfgWindow* AlarmLinkCfg::GetNextWindowLink()
{
    if (linkCell_ == nullptr)
        return nullptr;
    return linkCursor_.Next(*linkCell_) ? *linkCursor_.Position() : nullptr;
}

// Creates the cell when it is absent, so a mere check through it can leave an empty cell behind.
AlarmLinkCfg::Cell& AlarmLinkCfg::CellAt(int32_t wndNO, int32_t subTvIdx)
{
    return index_[wndNO][subTvIdx];
}

void AlarmLinkCfg::EraseEntry(Cell& cell, Cell::iterator it)
{
    // The link cursor belongs to the cell last opened by GetFirstWindowLink; an iterator of
    // another cell means nothing to it.
    if (&cell == linkCell_)
        linkCursor_.Drop(it);
    // Reads the window pointer through the iterator, so it has to precede the erase that
    // invalidates it.
    listedAt_.erase(*it);
    cell.erase(it);
}

// Removes exactly this window object, using the place recorded in listedAt_ when it was filed. The
// window's own wndNO and subTvIdx may have changed since and are not consulted. A window that is
// not listed is ignored, so a repeated call does no harm.
void AlarmLinkCfg::ForgetWindow(AlarmLinkCfgWindow* window)
{
    auto listed = listedAt_.find(window);
    if (listed == listedAt_.end())
        return;
    auto wnd = index_.find(listed->second.first);
    if (wnd == index_.end())
        return;
    auto cell = wnd->second.find(listed->second.second);
    if (cell == wnd->second.end())
        return;
    for (auto it = cell->second.begin(); it != cell->second.end(); ++it) {
        if (*it == window) {
            EraseEntry(cell->second, it);
            return;
        }
    }
}

// Files the window under its current position, keeping one entry per link in a cell and one place
// per window. For a window listed at (1, 0) whose fields now say (1, 2), the first step searches
// (1, 2), ForgetWindow clears (1, 0), and the window is then added at (1, 2) and recorded there. A
// window of another mission is refused.
bool AlarmLinkCfg::IndexWindowLink(AlarmLinkCfgWindow* window)
{
    if (window == nullptr || MissionOf(window->GetOwner()) != this)
        return false;
    UnindexWindowLink(window);
    ForgetWindow(window);  // still listed when another entry of the same link was taken out
    CellAt(window->wndNO, window->subTvIdx).push_back(window);
    listedAt_[window] = {window->wndNO, window->subTvIdx};
    return true;
}

// Matches by link and not by pointer, in the cell that the window's fields name now, so the entry
// removed may belong to a different window object. The window itself is not freed.
bool AlarmLinkCfg::UnindexWindowLink(AlarmLinkCfgWindow* window)
{
    if (window == nullptr)
        return false;
    Cell& cell = CellAt(window->wndNO, window->subTvIdx);
    for (auto it = cell.begin(); it != cell.end(); ++it) {
        if (SameLink(*it, window)) {
            EraseEntry(cell, it);
            return true;
        }
    }
    return false;
}

int32_t AlarmLinkCfg::GetSplitNum(int32_t wndNO) const
{
    auto it = windowExterns_.find(wndNO);
    // A window without an extern record counts as unsplit.
    return it != windowExterns_.end() ? it->second->splitNum : 1;
}

AlarmLinkWindowExtern* AlarmLinkCfg::FindWindowExtern(int32_t wndNO)
{
    auto it = windowExterns_.find(wndNO);
    return it != windowExterns_.end() ? it->second.get() : nullptr;
}

// Replaces an existing record, so pointers to the earlier one become invalid.
AlarmLinkWindowExtern* AlarmLinkCfg::AddWindowExtern(int32_t wndNO)
{
    auto& slot = windowExterns_[wndNO];
    slot = std::make_unique<AlarmLinkWindowExtern>(wndNO);
    return slot.get();
}

int AlarmLinkCfg::DeleteWindowExtern(int32_t wndNO)
{
    return windowExterns_.erase(wndNO) != 0 ? 0 : -1;
}

void AlarmLinkCfg::ClearWindowExterns()
{
    windowExterns_.clear();
}

// ---- XML form -------------------------------------------------------------------------------

int AlarmLinkCfg::ReadXml(TiXmlElement* element)
{
    if (element == nullptr)
        return -1;
    if (!docxml::GetInt(element, "id", &id) || !docxml::GetInt(element, "tvWallCfgId", &tvWallCfgId))
        return kMissingNumber;
    const char* text = docxml::GetText(element, "name");
    if (text == nullptr)
        return kMissingText;
    docxml::CopyField(name, text);
    for (const TypeRow& row : kTypeNames) {
        for (TiXmlElement* t = element->FirstChildElement(row.name); t != nullptr;
             t = t->NextSiblingElement(row.name)) {
            // AddType replaces, so if an element name occurs twice, the devices of the last one
            // remain.
            AlarmLinkCfgType* type = AddType(static_cast<uint8_t>(row.type));
            for (TiXmlElement* d = t->FirstChildElement("AlarmDevice"); d != nullptr;
                 d = d->NextSiblingElement("AlarmDevice"))
                ReadDevice(d, type);
        }
    }
    if (TiXmlElement* externs = element->FirstChildElement("WindowExtern")) {
        for (TiXmlElement* w = externs->FirstChildElement("Window"); w != nullptr; w = w->NextSiblingElement("Window"))
            ReadWindowExtern(w);
    }
    return 0;
}

int AlarmLinkCfg::ReadDevice(TiXmlElement* element, AlarmLinkCfgType* type)
{
    const char* deviceId = docxml::GetText(element, "id");
    if (deviceId == nullptr)
        return kMissingText;
    // A repeated id replaces the device read before it, together with its policies.
    AlarmLinkCfgDevice* device = type->AddDevice(deviceId);
    for (TiXmlElement* p = element->FirstChildElement("Policy"); p != nullptr; p = p->NextSiblingElement("Policy"))
        ReadPolicy(p, device);
    return 0;
}

int AlarmLinkCfg::ReadPolicy(TiXmlElement* element, AlarmLinkCfgDevice* device)
{
    const char* cameraId = docxml::GetText(element, "cameraId");
    if (cameraId == nullptr)
        return kMissingText;
    AlarmLinkCfgPolicy* policy = device->AddPolicy(cameraId);
    // The camera id goes in before anything can fail, so a policy without a preset keeps its link.
    docxml::CopyField(policy->cameraId, cameraId);
    int32_t prePoint = 0;
    // The policy stays in the device in this case, but its Window elements are not read.
    if (!docxml::GetInt(element, "prePoint", &prePoint))
        return kMissingNumber;
    // Keeps the low 8 bits, so 0 to 255 survive; 300 would be stored as 44.
    policy->prePoint = static_cast<uint8_t>(prePoint);
    for (TiXmlElement* w = element->FirstChildElement("Window"); w != nullptr; w = w->NextSiblingElement("Window"))
        ReadWindow(w, policy);
    return 0;
}

int AlarmLinkCfg::ReadWindow(TiXmlElement* element, AlarmLinkCfgPolicy* policy)
{
    int32_t wndNO = 0;
    int32_t subTvIdx = 0;
    int32_t subStream = 0;
    int32_t stay = 0;
    // All four numbers are read before AddWindow, so an incomplete element neither adds a window
    // nor replaces one.
    if (!docxml::GetInt(element, "wndNO", &wndNO) || !docxml::GetInt(element, "subTvIdx", &subTvIdx) ||
        !docxml::GetInt(element, "subStream", &subStream) || !docxml::GetInt(element, "stay", &stay))
        return kMissingNumber;
    AlarmLinkCfgWindow* window = policy->AddWindow(wndNO, subTvIdx);
    window->wndNO = wndNO;
    window->subTvIdx = subTvIdx;
    window->subStream = subStream;
    window->stay = stay;
    // Needs the position just set and the camera id that ReadPolicy filled in. The check of
    // AddWindowLink for the same device and type is not made here, so a cell can list several
    // cameras of one device.
    IndexWindowLink(window);
    return 0;
}

int AlarmLinkCfg::ReadWindowExtern(TiXmlElement* element)
{
    int32_t wndNO = 0;
    if (!docxml::GetInt(element, "wndNO", &wndNO))
        return kMissingNumber;
    // Entered before the remaining fields are read: an element lacking one of them still leaves a
    // record for its window number, with the values its constructor gave it.
    AlarmLinkWindowExtern* record = AddWindowExtern(wndNO);
    const char* decodeId = docxml::GetText(element, "decodeId");
    if (decodeId == nullptr)
        return kMissingText;
    int32_t tvIdx = 0;
    int32_t splitNum = 0;
    int32_t visitorMode = 0;
    if (!docxml::GetInt(element, "tvIdx", &tvIdx) || !docxml::GetInt(element, "splitNum", &splitNum) ||
        !docxml::GetInt(element, "visitorMode", &visitorMode))
        return kMissingNumber;
    record->Set(decodeId, tvIdx, splitNum, visitorMode);
    return 0;
}

// Appends an AlarmLinkCfg element to the parent, in the form that ReadXml takes as its own
// element.
int AlarmLinkCfg::WriteXml(TiXmlElement* parent)
{
    TiXmlElement* element = docxml::AppendElement(parent, "AlarmLinkCfg");
    docxml::SetInt(element, "id", id);
    docxml::SetInt(element, "tvWallCfgId", tvWallCfgId);
    docxml::SetText(element, "name", name);
    for (auto& [key, type] : types_)
        WriteType(element, type.get());
    return WriteWindowExterns(element);
}

int AlarmLinkCfg::WriteType(TiXmlElement* parent, AlarmLinkCfgType* type)
{
    const char* typeName = TypeName(type->type);
    if (typeName == nullptr)
        return 0;
    TiXmlElement* element = docxml::AppendElement(parent, typeName);
    // Uses the type's own cursor, so writing restarts any device walk a caller has under way; the
    // policy and window levels below do the same with theirs. The nesting works because every
    // level has a separate cursor.
    for (AlarmLinkCfgDevice* d = type->GetFirstDevice(); d != nullptr; d = type->GetNextDevice())
        WriteDevice(element, d);
    return 0;
}

int AlarmLinkCfg::WriteDevice(TiXmlElement* parent, AlarmLinkCfgDevice* device)
{
    TiXmlElement* element = docxml::AppendElement(parent, "AlarmDevice");
    docxml::SetText(element, "id", device->GetId());
    for (AlarmLinkCfgPolicy* p = device->GetFirstPolicy(); p != nullptr; p = device->GetNextPolicy())
        WritePolicy(element, p);
    return 0;
}

int AlarmLinkCfg::WritePolicy(TiXmlElement* parent, AlarmLinkCfgPolicy* policy)
{
    TiXmlElement* element = docxml::AppendElement(parent, "Policy");
    docxml::SetText(element, "cameraId", policy->cameraId);
    docxml::SetInt(element, "prePoint", policy->prePoint);
    for (AlarmLinkCfgWindow* w = policy->GetFirstWindow(); w != nullptr; w = policy->GetNextWindow())
        WriteWindow(element, w);
    return 0;
}

int AlarmLinkCfg::WriteWindow(TiXmlElement* parent, AlarmLinkCfgWindow* window)
{
    TiXmlElement* element = docxml::AppendElement(parent, "Window");
    docxml::SetInt(element, "wndNO", window->wndNO);
    docxml::SetInt(element, "subTvIdx", window->subTvIdx);
    docxml::SetInt(element, "subStream", window->subStream);
    docxml::SetInt(element, "stay", window->stay);
    return 0;
}

int AlarmLinkCfg::WriteWindowExterns(TiXmlElement* parent)
{
    // Written even when there are no records; ReadXml then finds no Window in it.
    TiXmlElement* element = docxml::AppendElement(parent, "WindowExtern");
    for (const auto& [wnd, record] : windowExterns_) {
        TiXmlElement* w = docxml::AppendElement(element, "Window");
        docxml::SetInt(w, "wndNO", record->wndNO);
        docxml::SetText(w, "decodeId", record->decodeId);
        docxml::SetInt(w, "tvIdx", record->tvIdx);
        docxml::SetInt(w, "splitNum", record->splitNum);
        docxml::SetInt(w, "visitorMode", record->visitorMode);
    }
    return 0;
}
