// The audio broadcast groups of the user: named sets of whole devices and single camera channels
// the operator speaks to at once. Root "AudioConfig"; the CMS keeps it as the user file
// "audio.xml". The talk processor walks a group to open one talk per target.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "model/documents/doccursor.h"
#include "model/documents/xmlparserbase.h"

struct AudioGroupChannel {
    int32_t ChnlNum = 0;
    char CameraId[32] = {};
};

class AudioGroupDevice {
public:
    // Appends a channel (duplicates allowed); the camera id is cut to 31 characters.
    AudioGroupChannel* AddChannel(int32_t chnlNum, const char* cameraId);
    AudioGroupChannel* GetFirstChannel();
    AudioGroupChannel* GetNextChannel();
    int GetChannelCount() const { return static_cast<int>(channels_.size()); }
    uint8_t IsEnabled() const { return enable; }

    char id[32] = {};
    uint8_t enable = 0;  // 1: the device itself is a target, 0: only its channels are

private:
    using Channels = std::list<AudioGroupChannel>;
    Channels channels_;
    docxml::Cursor<Channels> cursor_;
};

class AudioGroup {
public:
    // Adds the device when missing (no channels); in every case sets its enable flag. Null for a
    // null id.
    AudioGroupDevice* AddDevice(const char* deviceId, uint8_t enable);
    AudioGroupDevice* FindDevice(const char* deviceId);
    void ClearDevices();
    // Byte-wise order of the device ids.
    AudioGroupDevice* GetFirstDevice();
    AudioGroupDevice* GetNextDevice();
    // Each enabled device counts 1, each channel 1.
    int GetMemberCount() const;
    // Copies id, name and all devices with their channels.
    void CopyFrom(const AudioGroup& other);
    void SetName(const char* text);  // cut to 255 characters

    uint32_t id = 0;
    char name[256] = {};

private:
    using Devices = std::map<std::string, AudioGroupDevice>;
    Devices devices_;
    docxml::Cursor<Devices> cursor_;
};

class XMLAudioGroupParser : public XMLParserBase {
public:
    XMLAudioGroupParser() = default;
    ~XMLAudioGroupParser() override;

    // Codes: -1 no "AudioConfig" (the document is left empty), -301 a missing number ("id" of
    // "AudioConfig" or "Group", "ChnlNum"), -302 a missing text ("name", "Device" "id",
    // "CameraId"); what was read before stays.
    int ReadXml(TiXmlDocument* doc) override;
    int WriteXml(TiXmlDocument* doc) override;

    AudioGroup* FindGroup(uint32_t id);
    // The first group in ascending id order with exactly that name.
    AudioGroup* FindGroupByName(const char* name);
    // A new group named `name` (null for a null name). Its id is the counter plus one, skipping
    // ids of existing groups, so a new group never takes over another one's devices.
    AudioGroup* AddGroup(const char* name);
    int DeleteGroup(uint32_t id);
    void ClearGroups();
    AudioGroup* GetFirstGroup();
    AudioGroup* GetNextGroup();
    // -1 for null; else takes over the counter and deep copies of all groups.
    int CopyFrom(const XMLAudioGroupParser* other);
    uint32_t GetIdCreator() const { return idCreator_; }

private:
    using Groups = std::map<uint32_t, AudioGroup>;
    uint32_t idCreator_ = 0;
    Groups groups_;
    docxml::Cursor<Groups> cursor_;
};
