/*
 * Moves alarm switches between an AlarmEnable XML document and memory: one flag per alarm type,
 * and per device a disk flag, 256 input flags and 256 channels. FillDocument drops the present
 * devices, finds the root and hands it to ReadXml, which stops at the first missing piece and
 * returns its code. WriteXml produces the same layout from the stored values. Both directions run
 * over one table of type names, so element names cannot drift apart.
 */
#include "model/documents/xmlalarmenableparser.h"

#include <tinyxml.h>

#include <cstring>
#include <string>

#include "model/documents/xmlalarmglobalparser.h"
#include "model/documents/xmlattr.h"
#include "model/documents/xmldocio.h"

namespace {

// Each code tells which kind of element or attribute ReadXml missed, and FillDocument passes it on
// unchanged.
constexpr int kNoByType = -202;
constexpr int kNoByDevice = -203;
constexpr int kNoTypeElement = -301;
constexpr int kMissingNumber = -401;
constexpr int kMissingText = -402;

struct TypeName {
    uint8_t type;
    const char* name;
    bool required;
};

// WriteXml emits the elements in this order. A type with required set to false may be missing when
// reading, yet it is written like the others.
constexpr TypeName kTypes[] = {
    {kAlarmMotionDetect, "MotionDetect", true},
    {kAlarmVideoLost, "VideoLost", true},
    {kAlarmHardDisk, "HardDisk", true},
    {kAlarmExternal, "ExternalAlarm", true},
    {kAlarmVideoShelter, "VideoShelter", true},
    {kAlarmFiber, "Fiber", false},
    {kAlarmIntelligent, "IntelligentAlarm", false},
};

// One character per input up to the last armed one; "0" when none is armed.
std::string FormatOutside(const AlarmEnableDevice& device)
{
    // Flags after the last armed input are left out: with inputs 0 and 2 armed, last is 2 and the
    // text is "101".
    int last = -1;
    for (int i = 0; i < 256; ++i)
        if (device.outside[i] != 0)
            last = i;
    if (last < 0)
        return "0";
    std::string text;
    for (int i = 0; i <= last; ++i)
        text += device.outside[i] != 0 ? '1' : '0';
    return text;
}

// Reads into locals first, so a missing number leaves the channel as it was. If two elements have
// the same num, the later one wins.
int ReadChannel(TiXmlElement* e, AlarmEnableDevice* device)
{
    // The number is made unsigned before 1 is subtracted, so even the smallest value cannot
    // overflow: num 0 gives index 255 and num 257 gives index 0.
    int32_t num = 0;
    uint8_t motion = 0;
    uint8_t lost = 0;
    uint8_t cover = 0;
    uint8_t intel = 0;
    if (!docxml::GetInt(e, "num", &num) || !docxml::GetByte(e, "motion", &motion) ||
        !docxml::GetByte(e, "lost", &lost) || !docxml::GetByte(e, "cover", &cover))
        return kMissingNumber;
    // The result is ignored because this attribute is optional; intel starts at 0 for that case.
    docxml::GetByte(e, "intelalarm", &intel);
    // num 1 to 256 give indexes 0 to 255; other values wrap modulo 256.
    AlarmEnableChannel* channel = device->GetChannel(static_cast<uint8_t>(static_cast<uint32_t>(num) - 1u));
    channel->motion = motion;
    channel->lost = lost;
    channel->cover = cover;
    channel->intelalarm = intel;
    return docxml::kOk;
}

}  // namespace

AlarmEnableDevice::AlarmEnableDevice(const char* deviceId)
{
    docxml::CopyField(id, deviceId);
    // The counter is an int because a uint8_t could never reach 256 and the loop would not end.
    for (int i = 0; i < 256; ++i)
        channels[i].index = static_cast<uint8_t>(i);
}

XMLAlarmEnableParser::~XMLAlarmEnableParser() = default;

uint8_t XMLAlarmEnableParser::GetTypeEnable(uint8_t type) const
{
    // Uses find so that asking for an unknown type adds no entry; such a type counts as disabled.
    auto it = typeEnables.find(type);
    return it != typeEnables.end() ? it->second : 0;
}

AlarmEnableDevice* XMLAlarmEnableParser::FindDevice(const char* id)
{
    if (id == nullptr)
        return nullptr;
    auto it = devices_.find(id);
    return it != devices_.end() ? it->second.get() : nullptr;
}

// An existing device with this id is destroyed and replaced by a fresh one, so pointers to it from
// FindDevice or an earlier AddDevice become invalid.
AlarmEnableDevice* XMLAlarmEnableParser::AddDevice(const char* id)
{
    if (id == nullptr)
        return nullptr;
    auto& slot = devices_[id];
    slot = std::make_unique<AlarmEnableDevice>(id);
    return slot.get();
}

int XMLAlarmEnableParser::DeleteDevice(const char* id)
{
    return id != nullptr && devices_.erase(id) != 0 ? docxml::kOk : docxml::kNoEntry;
}

void XMLAlarmEnableParser::ClearDevices()
{
    devices_.clear();
}

int XMLAlarmEnableParser::CopyFrom(const XMLAlarmEnableParser* other)
{
    if (other == nullptr)
        return docxml::kNoEntry;
    if (other == this)
        return docxml::kOk;
    typeEnables = other->typeEnables;
    devices_.clear();
    // Devices are copied one by one, so later edits in one parser do not show in the other.
    for (const auto& [key, device] : other->devices_)
        devices_.emplace(key, std::make_unique<AlarmEnableDevice>(*device));
    return docxml::kOk;
}

// On an error the flags and devices read up to that point remain; nothing is rolled back.
int XMLAlarmEnableParser::ReadXml(TiXmlElement* root)
{
    TiXmlElement* byType = root->FirstChildElement("ByType");
    if (byType == nullptr)
        return kNoByType;
    for (const TypeName& t : kTypes) {
        TiXmlElement* e = byType->FirstChildElement(t.name);
        if (e == nullptr) {
            if (t.required)
                return kNoTypeElement;
            continue;
        }
        uint8_t flag = 0;
        // An element that is present must have its flag, even for an optional type.
        if (!docxml::GetByte(e, "enable", &flag))
            return kMissingNumber;
        typeEnables[t.type] = flag;
    }

    TiXmlElement* byDevice = root->FirstChildElement("ByDevice");
    if (byDevice == nullptr)
        return kNoByDevice;
    for (TiXmlElement* d = byDevice->FirstChildElement("Device"); d != nullptr; d = d->NextSiblingElement("Device")) {
        const char* id = docxml::GetText(d, "id");
        if (id == nullptr)
            return kMissingText;
        uint8_t harddisk = 0;
        // The device's own attributes are checked before AddDevice, so a device lacking one is not
        // added and does not replace an earlier one. A faulty Channel comes later and leaves the
        // device in place with the channels read so far.
        if (!docxml::GetByte(d, "harddisk", &harddisk))
            return kMissingNumber;
        const char* outside = docxml::GetText(d, "outside");
        if (outside == nullptr)
            return kMissingText;
        AlarmEnableDevice* device = AddDevice(id);
        device->harddisk = harddisk;
        // Any character except '0' arms its input, so "0x1" arms inputs 1 and 2. Characters after
        // the 256th are ignored, which keeps the index inside the array.
        for (size_t i = 0; i < 256 && outside[i] != '\0'; ++i)
            device->outside[i] = outside[i] != '0' ? 1 : 0;
        for (TiXmlElement* c = d->FirstChildElement("Channel"); c != nullptr; c = c->NextSiblingElement("Channel")) {
            const int rc = ReadChannel(c, device);
            if (rc != docxml::kOk)
                return rc;
        }
    }
    return docxml::kOk;
}

int XMLAlarmEnableParser::WriteXml(TiXmlDocument* doc)
{
    TiXmlElement* root = docxml::AppendDeclarationAndRoot(doc, "AlarmEnable");
    TiXmlElement* byType = docxml::AppendElement(root, "ByType");
    // Types without a stored flag are written as 0, so the result has all the type elements that
    // ReadXml requires.
    for (const TypeName& t : kTypes)
        docxml::SetInt(docxml::AppendElement(byType, t.name), "enable", GetTypeEnable(t.type));
    TiXmlElement* byDevice = docxml::AppendElement(root, "ByDevice");
    for (const auto& [key, device] : devices_) {
        TiXmlElement* d = docxml::AppendElement(byDevice, "Device");
        docxml::SetText(d, "id", device->id);
        docxml::SetInt(d, "harddisk", device->harddisk);
        docxml::SetText(d, "outside", FormatOutside(*device).c_str());
        for (int i = 0; i < 256; ++i) {
            const AlarmEnableChannel& ch = device->channels[i];
            // A channel with all four flags at 0 is left out to keep the document short.
            if (ch.motion == 0 && ch.lost == 0 && ch.cover == 0 && ch.intelalarm == 0)
                continue;
            TiXmlElement* c = docxml::AppendElement(d, "Channel");
            // Numbers in the document start at 1; ReadChannel subtracts the 1 again.
            docxml::SetInt(c, "num", i + 1);
            docxml::SetInt(c, "motion", ch.motion);
            docxml::SetInt(c, "lost", ch.lost);
            docxml::SetInt(c, "cover", ch.cover);
            docxml::SetInt(c, "intelalarm", ch.intelalarm);
        }
    }
    return docxml::kOk;
}

int XMLAlarmEnableParser::FillDocument(TiXmlDocument* doc)
{
    // Runs before the root is looked up, so a document without an AlarmEnable root also leaves the
    // device list empty.
    ClearDevices();
    TiXmlElement* root = docxml::FindRoot(doc, "AlarmEnable");
    return root == nullptr ? docxml::kNoRoot : ReadXml(root);
}
