/*
 * Keeps the broadcast groups in memory and moves them to and from the "AudioConfig" tree. Groups
 * sit in a map by id, their devices in a map by device id, and the channels of a device in a list.
 * These containers do not move their elements, so a returned pointer holds until its element is
 * erased or the container is cleared or assigned. Each level has one cursor, which its First and
 * Next calls share, so two walks over the same object disturb each other. Whatever erases or
 * replaces entries must deal with the cursor first.
 */
#include "model/documents/xmlaudiogroupparser.h"

#include <tinyxml.h>

#include <cstring>

#include "model/documents/docids.h"
#include "model/documents/xmlattr.h"
#include "model/documents/xmldocio.h"

namespace {
// Result codes of ReadXml that tell a missing number from a missing text.
constexpr int kMissingNumber = -301;
constexpr int kMissingText = -302;
}  // namespace

AudioGroupChannel* AudioGroupDevice::AddChannel(int32_t chnlNum, const char* cameraId)
{
    AudioGroupChannel channel;
    channel.ChnlNum = chnlNum;
    // A null camera id leaves the field as the zero-filled default, an empty text.
    docxml::CopyField(channel.CameraId, cameraId);
    channels_.push_back(channel);
    return &channels_.back();
}

AudioGroupChannel* AudioGroupDevice::GetFirstChannel()
{
    return cursor_.First(channels_) ? &*cursor_.Position() : nullptr;
}

AudioGroupChannel* AudioGroupDevice::GetNextChannel()
{
    return cursor_.Next(channels_) ? &*cursor_.Position() : nullptr;
}

AudioGroupDevice* AudioGroup::AddDevice(const char* deviceId, uint8_t enable)
{
    if (deviceId == nullptr)
        return nullptr;
    // The key is the whole device id, while the id field holds at most 31 bytes of it. An existing
    // device keeps its id and channels and just gets the new flag, which is how repeated "Device"
    // elements merge.
    auto [it, added] = devices_.try_emplace(deviceId);
    if (added)
        docxml::CopyField(it->second.id, deviceId);
    it->second.enable = enable;
    return &it->second;
}

AudioGroupDevice* AudioGroup::FindDevice(const char* deviceId)
{
    if (deviceId == nullptr)
        return nullptr;
    auto it = devices_.find(deviceId);
    return it != devices_.end() ? &it->second : nullptr;
}

void AudioGroup::ClearDevices()
{
    cursor_.Reset();
    devices_.clear();
}

AudioGroupDevice* AudioGroup::GetFirstDevice()
{
    return cursor_.First(devices_) ? &cursor_.Position()->second : nullptr;
}

AudioGroupDevice* AudioGroup::GetNextDevice()
{
    return cursor_.Next(devices_) ? &cursor_.Position()->second : nullptr;
}

int AudioGroup::GetMemberCount() const
{
    int count = 0;
    // An enabled device with two channels counts 3, a disabled one with two channels counts 2.
    for (const auto& [key, device] : devices_)
        count += (device.enable != 0 ? 1 : 0) + device.GetChannelCount();
    return count;
}

void AudioGroup::CopyFrom(const AudioGroup& other)
{
    // Without this check, copying a group onto itself would still lose its cursor position.
    if (&other == this)
        return;
    id = other.id;
    std::memcpy(name, other.name, sizeof(name));
    // The assignment below replaces the entries the cursor may point at. The copied devices bring
    // their channels, but their own cursors start at the end.
    cursor_.Reset();
    devices_ = other.devices_;
}

void AudioGroup::SetName(const char* text)
{
    docxml::CopyField(name, text);
}

XMLAudioGroupParser::~XMLAudioGroupParser() = default;

AudioGroup* XMLAudioGroupParser::FindGroup(uint32_t id)
{
    auto it = groups_.find(id);
    return it != groups_.end() ? &it->second : nullptr;
}

AudioGroup* XMLAudioGroupParser::FindGroupByName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    // Compares with the stored names, which are cut to 255 bytes, so a longer search text finds
    // nothing.
    for (auto& [id, group] : groups_)
        if (std::strcmp(group.name, name) == 0)
            return &group;
    return nullptr;
}

AudioGroup* XMLAudioGroupParser::AddGroup(const char* name)
{
    if (name == nullptr)
        return nullptr;
    // NextFreeId also advances idCreator_ to the id it returns. The id is free, so the lookup
    // below creates a fresh group without devices.
    const uint32_t id = docxml::NextFreeId(idCreator_, [this](uint32_t v) { return groups_.count(v) != 0; });
    AudioGroup& group = groups_[id];
    group.id = id;
    group.SetName(name);
    return &group;
}

int XMLAudioGroupParser::DeleteGroup(uint32_t id)
{
    auto it = groups_.find(id);
    if (it == groups_.end())
        return docxml::kNoEntry;
    // Must come before the erase: a cursor on this group would otherwise hold an invalid iterator.
    // The id counter stays as it is.
    cursor_.Drop(it);
    groups_.erase(it);
    return docxml::kOk;
}

void XMLAudioGroupParser::ClearGroups()
{
    cursor_.Reset();
    groups_.clear();
}

AudioGroup* XMLAudioGroupParser::GetFirstGroup()
{
    return cursor_.First(groups_) ? &cursor_.Position()->second : nullptr;
}

AudioGroup* XMLAudioGroupParser::GetNextGroup()
{
    return cursor_.Next(groups_) ? &cursor_.Position()->second : nullptr;
}

int XMLAudioGroupParser::CopyFrom(const XMLAudioGroupParser* other)
{
    if (other == nullptr)
        return docxml::kNoEntry;
    if (other == this)
        return docxml::kOk;
    idCreator_ = other->idCreator_;
    cursor_.Reset();
    groups_ = other->groups_;
    return docxml::kOk;
}

int XMLAudioGroupParser::ReadXml(TiXmlDocument* doc)
{
    // The old groups go before anything is checked, so they are lost even when the read fails.
    ClearGroups();
    TiXmlElement* root = docxml::FindRoot(doc, "AudioConfig");
    if (root == nullptr)
        return docxml::kNoEntry;
    if (!docxml::GetUInt(root, "id", &idCreator_))
        return kMissingNumber;
    for (TiXmlElement* g = root->FirstChildElement("Group"); g != nullptr; g = g->NextSiblingElement("Group")) {
        uint32_t id = 0;
        if (!docxml::GetUInt(g, "id", &id))
            return kMissingNumber;
        const char* name = docxml::GetText(g, "name");
        if (name == nullptr)
            return kMissingText;
        // A repeated group id lands in the same entry: the later name replaces the earlier one and
        // the devices add up. The group is stored before its devices are read, so an error further
        // down leaves it partly filled.
        AudioGroup& group = groups_[id];
        group.id = id;
        group.SetName(name);
        for (TiXmlElement* d = g->FirstChildElement("Device"); d != nullptr; d = d->NextSiblingElement("Device")) {
            const char* deviceId = docxml::GetText(d, "id");
            if (deviceId == nullptr)
                return kMissingText;
            AudioGroupDevice* device = group.AddDevice(deviceId, 1);
            int32_t enable = 0;
            // Without "IsDevEnable" the device stays a target and its channels are not read.
            if (!docxml::GetInt(d, "IsDevEnable", &enable))
                continue;
            device->enable = enable != 0 ? 1 : 0;
            for (TiXmlElement* c = d->FirstChildElement("channel"); c != nullptr;
                 c = c->NextSiblingElement("channel")) {
                // Read unsigned and then cast, so "-1" and "4294967295" both give channel -1; a
                // signed read would clamp the second to 2147483647.
                uint32_t number = 0;
                if (!docxml::GetUInt(c, "ChnlNum", &number))
                    return kMissingNumber;
                const char* camera = docxml::GetText(c, "CameraId");
                if (camera == nullptr)
                    return kMissingText;
                device->AddChannel(static_cast<int32_t>(number), camera);
            }
        }
    }
    return docxml::kOk;
}

int XMLAudioGroupParser::WriteXml(TiXmlDocument* doc)
{
    TiXmlElement* root = docxml::AppendDeclarationAndRoot(doc, "AudioConfig");
    docxml::SetUInt(root, "id", idCreator_);
    for (auto& [id, group] : groups_) {
        TiXmlElement* g = docxml::AppendElement(root, "Group");
        docxml::SetUInt(g, "id", group.id);
        docxml::SetText(g, "name", group.name);
        // This walk uses the cursors of the group and its devices, so a caller's own walk over
        // them does not survive a write. The cursor over the groups is not touched.
        for (AudioGroupDevice* device = group.GetFirstDevice(); device != nullptr; device = group.GetNextDevice()) {
            TiXmlElement* d = docxml::AppendElement(g, "Device");
            docxml::SetText(d, "id", device->id);
            docxml::SetInt(d, "IsDevEnable", device->enable);
            for (AudioGroupChannel* c = device->GetFirstChannel(); c != nullptr; c = device->GetNextChannel()) {
                TiXmlElement* e = docxml::AppendElement(d, "channel");
                docxml::SetInt(e, "ChnlNum", c->ChnlNum);
                docxml::SetText(e, "CameraId", c->CameraId);
            }
        }
    }
    return docxml::kOk;
}
