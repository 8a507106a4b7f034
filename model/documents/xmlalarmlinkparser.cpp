/*
 * Keeps, for each device and alarm type, the linked cameras and outputs together with a few flags,
 * and converts them to and from XML. Devices own type entries, and type entries own a list of
 * policies and a list of actions; copying goes down the same levels and clones each one. Each
 * entry also holds one cursor per list, shared by everyone who walks it, including the writer, so
 * walks over the same list cannot be nested. Reading first drops the old devices, then builds new
 * ones and stops at the first error, keeping what it has built so far.
 */
#include "model/documents/xmlalarmlinkparser.h"

#include <tinyxml.h>

#include <cstring>

#include "model/documents/xmlalarmglobalparser.h"
#include "model/documents/xmlattr.h"
#include "model/documents/xmldocio.h"

namespace {

// Codes for an attribute missing at any level: device, type, policy or action. The caller cannot
// tell from the code which level it was.
constexpr int kMissingNumber = -401;
constexpr int kMissingText = -402;

// There is no required flag here: a device may have any subset of the types, and a missing one is
// no error.
struct TypeName {
    uint8_t type;
    const char* name;
};

// Reading and writing order.
constexpr TypeName kTypes[] = {
    {kAlarmMotionDetect, "MotionDetect"},     {kAlarmVideoLost, "VideoLost"},         {kAlarmHardDisk, "HardDisk"},
    {kAlarmExternal, "ExternalAlarm"},        {kAlarmVideoShelter, "VideoShelter"},   {kAlarmFiber, "Fiber"},
    {kAlarmIntelligent, "IntelligentAlarm"},  {kAlarmInCorrectRoad, "InCorrectRoad"}, {kAlarmOnLine, "OnLine"},
    {kAlarmCarConverseRun, "CarConverseRun"}, {kAlarmNotDriverRoad, "NotDriverRoad"},
};

// Only `b` may be null, and then nothing matches. `a` is the id array inside a record, so it needs
// no check.
bool SameId(const char* a, const char* b)
{
    return b != nullptr && std::strcmp(a, b) == 0;
}

// One search for both record kinds: `field` points to the member that holds the id. The return
// type follows the list, so a const list gives a const iterator. With duplicate ids the first
// record wins.
template <class List, class Field>
auto FindById(List& list, const char* id, Field field) -> decltype(list.begin())
{
    for (auto it = list.begin(); it != list.end(); ++it)
        if (SameId((*it).*field, id))
            return it;
    return list.end();
}

// Collects the attributes in a local record and appends it only when all are present, so a faulty
// element adds nothing to the list.
int ReadPolicy(TiXmlElement* e, AlarmLinkTypeEntry* entry)
{
    AlarmLinkPolicy policy;
    const char* camera = docxml::GetText(e, "cameraId");
    if (camera == nullptr)
        return kMissingText;
    docxml::CopyField(policy.cameraId, camera);
    if (!docxml::GetByte(e, "window", &policy.window) || !docxml::GetByte(e, "prePoint", &policy.preset) ||
        !docxml::GetWord(e, "stay", &policy.stay))
        return kMissingNumber;
    return entry->AddPolicy(policy);
}

// The output's id is stored in the XML under "cameraId", the same attribute name a policy uses.
// WriteType uses that name too, and the two must stay in step.
int ReadAction(TiXmlElement* e, AlarmLinkTypeEntry* entry)
{
    AlarmLinkAction action;
    const char* output = docxml::GetText(e, "cameraId");
    if (output == nullptr)
        return kMissingText;
    docxml::CopyField(action.outputId, output);
    if (!docxml::GetByte(e, "auto", &action.autoCtrl) || !docxml::GetByte(e, "action", &action.action) ||
        !docxml::GetWord(e, "stay", &action.stay))
        return kMissingNumber;
    return entry->AddAction(action);
}

int ReadType(TiXmlElement* e, uint8_t type, AlarmLinkDevice* device)
{
    // Read into locals ahead of AddType, so a missing number leaves the device without an entry
    // for this type instead of a half-filled one.
    uint8_t resumeTask = 0;
    uint8_t notice = 0;
    uint8_t view = 0;
    uint8_t popVideo = 0;
    uint8_t capturePic = 0;
    if (!docxml::GetByte(e, "resumeTask", &resumeTask) || !docxml::GetByte(e, "notice", &notice) ||
        !docxml::GetByte(e, "view", &view))
        return kMissingNumber;
    // The one optional number: the result is ignored and popVideo stays 0 when the attribute is
    // absent.
    docxml::GetByte(e, "popVideo", &popVideo);
    if (!docxml::GetByte(e, "capturePic", &capturePic))
        return kMissingNumber;
    AlarmLinkTypeEntry* entry = device->AddType(type);
    entry->resumeTask = resumeTask;
    entry->notice = notice;
    entry->view = view;
    entry->popVideo = popVideo;
    entry->capturePic = capturePic;
    // soundFile is optional as well; when it is absent the text is null and the new entry's own
    // value stays.
    entry->SetSoundFile(docxml::GetText(e, "soundFile"));
    // An error in a policy or action returns at once, but the entry already belongs to the device
    // and keeps the records read before it.
    for (TiXmlElement* p = e->FirstChildElement("Policy"); p != nullptr; p = p->NextSiblingElement("Policy")) {
        const int rc = ReadPolicy(p, entry);
        if (rc != docxml::kOk)
            return rc;
    }
    for (TiXmlElement* a = e->FirstChildElement("Action"); a != nullptr; a = a->NextSiblingElement("Action")) {
        const int rc = ReadAction(a, entry);
        if (rc != docxml::kOk)
            return rc;
    }
    return docxml::kOk;
}

// Walks the lists with the entry's own cursors, which is why `entry` is not const. A caller in the
// middle of its own walk over this entry loses its place when the document is written.
void WriteType(TiXmlElement* d, const char* name, AlarmLinkTypeEntry* entry)
{
    TiXmlElement* e = docxml::AppendElement(d, name);
    docxml::SetInt(e, "resumeTask", entry->resumeTask);
    docxml::SetInt(e, "notice", entry->notice);
    docxml::SetInt(e, "view", entry->view);
    docxml::SetInt(e, "popVideo", entry->popVideo);
    docxml::SetInt(e, "capturePic", entry->capturePic);
    // Left out when empty; reading accepts the absence.
    if (entry->GetSoundFile()[0] != '\0')
        docxml::SetText(e, "soundFile", entry->GetSoundFile());
    AlarmLinkPolicy policy;
    // Policies are written first and actions after them, so the order within each list is kept but
    // not how the two were mixed in the text read.
    for (int rc = entry->GetFirstPolicy(&policy); rc == 0; rc = entry->GetNextPolicy(&policy)) {
        TiXmlElement* p = docxml::AppendElement(e, "Policy");
        docxml::SetText(p, "cameraId", policy.cameraId);
        docxml::SetInt(p, "window", policy.window);
        docxml::SetInt(p, "prePoint", policy.preset);
        docxml::SetInt(p, "stay", policy.stay);
    }
    AlarmLinkAction action;
    for (int rc = entry->GetFirstAction(&action); rc == 0; rc = entry->GetNextAction(&action)) {
        TiXmlElement* a = docxml::AppendElement(e, "Action");
        docxml::SetText(a, "cameraId", action.outputId);
        docxml::SetInt(a, "action", action.action);
        docxml::SetInt(a, "auto", action.autoCtrl);
        docxml::SetInt(a, "stay", action.stay);
    }
}

}  // namespace

void AlarmLinkTypeEntry::SetSoundFile(const char* text)
{
    docxml::CopyField(soundFile_, text);
}

bool AlarmLinkTypeEntry::HasPolicy(const char* cameraId) const
{
    return FindById(policies_, cameraId, &AlarmLinkPolicy::cameraId) != policies_.end();
}

bool AlarmLinkTypeEntry::HasAction(const char* outputId) const
{
    return FindById(actions_, outputId, &AlarmLinkAction::outputId) != actions_.end();
}

// Does not look for an existing camera, so the same id can be added twice. Callers who want it
// once must ask HasPolicy first.
int AlarmLinkTypeEntry::AddPolicy(const AlarmLinkPolicy& policy)
{
    policies_.push_back(policy);
    return docxml::kOk;
}

int AlarmLinkTypeEntry::AddAction(const AlarmLinkAction& action)
{
    actions_.push_back(action);
    return docxml::kOk;
}

// Replaces the whole record, including its camera id, which may differ from the `cameraId`
// searched for. The record keeps its place in the list.
int AlarmLinkTypeEntry::UpdatePolicy(const char* cameraId, const AlarmLinkPolicy& policy)
{
    auto it = FindById(policies_, cameraId, &AlarmLinkPolicy::cameraId);
    if (it == policies_.end())
        return docxml::kNoEntry;
    *it = policy;
    return docxml::kOk;
}

// Removes only the first record with this id; a duplicate further on stays and would need another
// call.
int AlarmLinkTypeEntry::DeletePolicy(const char* cameraId)
{
    auto it = FindById(policies_, cameraId, &AlarmLinkPolicy::cameraId);
    if (it == policies_.end())
        return docxml::kNoEntry;
    // The cursor may be standing on this record, so it has to be told while the iterator is still
    // valid. Erasing first would leave it pointing at a removed element.
    policyCursor_.Drop(it);
    policies_.erase(it);
    return docxml::kOk;
}

int AlarmLinkTypeEntry::DeleteAction(const char* outputId)
{
    auto it = FindById(actions_, outputId, &AlarmLinkAction::outputId);
    if (it == actions_.end())
        return docxml::kNoEntry;
    // Same order as for policies: cursor first, then erase.
    actionCursor_.Drop(it);
    actions_.erase(it);
    return docxml::kOk;
}

// Starts a walk and hands out a copy, so changing `out` does not change the list. On an empty list
// `out` is left as it was.
int AlarmLinkTypeEntry::GetFirstPolicy(AlarmLinkPolicy* out)
{
    if (!policyCursor_.First(policies_))
        return docxml::kNoEntry;
    *out = *policyCursor_.Position();
    return docxml::kOk;
}

// Continues from the shared cursor; `out` keeps the previous record when the end is reached, so
// callers must go by the return value.
int AlarmLinkTypeEntry::GetNextPolicy(AlarmLinkPolicy* out)
{
    if (!policyCursor_.Next(policies_))
        return docxml::kNoEntry;
    *out = *policyCursor_.Position();
    return docxml::kOk;
}

int AlarmLinkTypeEntry::GetFirstAction(AlarmLinkAction* out)
{
    if (!actionCursor_.First(actions_))
        return docxml::kNoEntry;
    *out = *actionCursor_.Position();
    return docxml::kOk;
}

int AlarmLinkTypeEntry::GetNextAction(AlarmLinkAction* out)
{
    if (!actionCursor_.Next(actions_))
        return docxml::kNoEntry;
    *out = *actionCursor_.Position();
    return docxml::kOk;
}

int AlarmLinkTypeEntry::CopyFrom(const AlarmLinkTypeEntry* other)
{
    if (other == nullptr)
        return docxml::kNoEntry;
    if (other == this)
        return docxml::kOk;
    type = other->type;
    resumeTask = other->resumeTask;
    notice = other->notice;
    view = other->view;
    popVideo = other->popVideo;
    capturePic = other->capturePic;
    // Assigning the lists below invalidates positions in the old ones, so both cursors are reset
    // first. The other entry's cursors are not copied.
    policyCursor_.Reset();
    actionCursor_.Reset();
    policies_ = other->policies_;
    actions_ = other->actions_;
    std::memcpy(soundFile_, other->soundFile_, sizeof(soundFile_));
    return docxml::kOk;
}

// The default entry gets its type from CopyFrom along with everything else.
std::unique_ptr<AlarmLinkTypeEntry> AlarmLinkTypeEntry::Clone() const
{
    auto copy = std::make_unique<AlarmLinkTypeEntry>();
    copy->CopyFrom(this);
    return copy;
}

// Ignores `type`, so an entry that has only just been given a type and no settings counts as
// empty.
bool AlarmLinkTypeEntry::IsEmpty() const
{
    return policies_.empty() && actions_.empty() && resumeTask == 0 && notice == 0 && view == 0 && popVideo == 0 &&
           capturePic == 0 && soundFile_[0] == '\0';
}

AlarmLinkDevice::AlarmLinkDevice(const char* deviceId)
{
    docxml::CopyField(id_, deviceId);
}

AlarmLinkTypeEntry* AlarmLinkDevice::FindType(uint8_t type)
{
    auto it = types_.find(type);
    return it != types_.end() ? it->second.get() : nullptr;
}

// Always gives a new entry. One already stored for this type is destroyed, and pointers to it from
// FindType become invalid.
AlarmLinkTypeEntry* AlarmLinkDevice::AddType(uint8_t type)
{
    auto& slot = types_[type];
    slot = std::make_unique<AlarmLinkTypeEntry>(type);
    return slot.get();
}

int AlarmLinkDevice::DeleteType(uint8_t type)
{
    return types_.erase(type) != 0 ? docxml::kOk : docxml::kNoEntry;
}

void AlarmLinkDevice::ClearTypes()
{
    types_.clear();
}

int AlarmLinkDevice::CopyFrom(const AlarmLinkDevice* other)
{
    if (other == nullptr)
        return docxml::kNoEntry;
    // Needed because clearing the types below would destroy the source when a device is copied
    // onto itself.
    if (other == this)
        return docxml::kOk;
    types_.clear();
    // The id is taken over as well. If the target sits in a document, its map key does not follow.
    std::memcpy(id_, other->id_, sizeof(id_));
    for (const auto& [type, entry] : other->types_)
        types_.emplace(type, entry->Clone());
    return docxml::kOk;
}

std::unique_ptr<AlarmLinkDevice> AlarmLinkDevice::Clone() const
{
    // The empty id is only a start value; CopyFrom overwrites the whole array.
    auto copy = std::make_unique<AlarmLinkDevice>("");
    copy->CopyFrom(this);
    return copy;
}

XMLAlarmLinkParser::~XMLAlarmLinkParser() = default;

bool XMLAlarmLinkParser::HasDevice(const char* id) const
{
    return id != nullptr && devices_.count(id) != 0;
}

AlarmLinkDevice* XMLAlarmLinkParser::FindDevice(const char* id)
{
    if (id == nullptr)
        return nullptr;
    auto it = devices_.find(id);
    return it != devices_.end() ? it->second.get() : nullptr;
}

// The map key is the id as given, while the record stores its own copy in a fixed field. Adding an
// existing id destroys the old device with all its types.
AlarmLinkDevice* XMLAlarmLinkParser::AddDevice(const char* id)
{
    if (id == nullptr)
        return nullptr;
    auto& slot = devices_[id];
    slot = std::make_unique<AlarmLinkDevice>(id);
    return slot.get();
}

int XMLAlarmLinkParser::DeleteDevice(const char* id)
{
    return id != nullptr && devices_.erase(id) != 0 ? docxml::kOk : docxml::kNoEntry;
}

void XMLAlarmLinkParser::ClearDevices()
{
    devices_.clear();
}

int XMLAlarmLinkParser::CopyFrom(const XMLAlarmLinkParser* other)
{
    if (other == nullptr)
        return docxml::kNoEntry;
    // Without this, copying a document onto itself would clear the devices it is about to read.
    if (other == this)
        return docxml::kOk;
    devices_.clear();
    // Uses the source's key and not the device's stored id, so lookups work the same in the copy.
    for (const auto& [key, device] : other->devices_)
        devices_.emplace(key, device->Clone());
    return docxml::kOk;
}

// A second element with the same id replaces the first device entirely; their types are not
// merged. A root with no devices is valid and gives 0.
int XMLAlarmLinkParser::ReadXml(TiXmlElement* root)
{
    for (TiXmlElement* d = root->FirstChildElement("AlarmDevice"); d != nullptr;
         d = d->NextSiblingElement("AlarmDevice")) {
        const char* id = docxml::GetText(d, "id");
        if (id == nullptr)
            return kMissingText;
        // Added before its types are read, so after an error the device stays in the document with
        // the types completed up to then.
        AlarmLinkDevice* device = AddDevice(id);
        for (const TypeName& t : kTypes) {
            // Looks up types by name in table order, so their order in the text does not matter,
            // and only the first element of a given name is used.
            TiXmlElement* e = d->FirstChildElement(t.name);
            if (e == nullptr)
                continue;
            const int rc = ReadType(e, t.type, device);
            if (rc != docxml::kOk)
                return rc;
        }
    }
    return docxml::kOk;
}

int XMLAlarmLinkParser::WriteXml(TiXmlDocument* doc)
{
    TiXmlElement* root = docxml::AppendDeclarationAndRoot(doc, "AlarmLink");
    for (const auto& [key, device] : devices_) {
        TiXmlElement* d = docxml::AppendElement(root, "AlarmDevice");
        // Writes the id stored in the record, not the map key.
        docxml::SetText(d, "id", device->GetId());
        for (const TypeName& t : kTypes) {
            AlarmLinkTypeEntry* entry = device->FindType(t.type);
            // Types without an entry are skipped, so the output lists only those that were read or
            // added.
            if (entry != nullptr)
                WriteType(d, t.name, entry);
        }
    }
    return docxml::kOk;
}

int XMLAlarmLinkParser::FillDocument(TiXmlDocument* doc)
{
    // Clears before the root is checked, so a document with the wrong root gives kNoRoot and
    // leaves no devices. Clearing here also keeps devices from an earlier load from mixing with
    // the new ones.
    ClearDevices();
    TiXmlElement* root = docxml::FindRoot(doc, "AlarmLink");
    return root == nullptr ? docxml::kNoRoot : ReadXml(root);
}
