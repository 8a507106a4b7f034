// Plain organisation documents for the simulated CMS: one "Organization" per user group with
// departments, devices and channels, as the client's organisation reader expects them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct OrgShape {
    int32_t departments = 2;
    int32_t devicesPerDepartment = 3;
    int32_t channelsPerDevice = 4;
    // The first this many channels of each device are PTZ domes (camera text "2").
    int32_t ptzDomesPerDevice = 1;
    // Channels numbered instead of named: the group's channels get the ids
    // "<(group - 1) * 10000 + k>" with k = 1, 2, ... in document order, as a control keyboard types them.
    bool numericChannelIds = false;
    // Device n of group g listens on devicePortBase + (g - 1) * 1000 + 2n - 1 (its stream proxy on the
    // port above); odd devices are the
    // maker's ("telvo"), even ones the second vendor's ("hik").
    int32_t devicePortBase = 37000;
    // Alarm inputs ("Alarm", numbered from 1, grades 1, 2, 3 in turn) and alarm outputs ("Alarmout",
    // ids "<device>O<k>" with k from 0, as the client names outputs) of every device.
    int32_t alarmInputsPerDevice = 0;
    int32_t alarmOutputsPerDevice = 0;
    // The first this many devices of each group are IP cameras (type "IPC"); the others are typed "1".
    int32_t ipcDevices = 0;
    // Decoders of each group ("dec<group>_<n>", in the first department), each with four outputs
    // ("maxsplitscreen" 16, 9, 36 and 4) and the right 9008 on them; the first has "decodermode" 1.
    int32_t decoders = 0;
    // Matrices of each group ("mx<group>_<n>", "Matrix <group>-<n>", in the first department, after
    // the decoders), without channels: enough for the device tree's matrix commands.
    int32_t matrices = 0;
    // Video-wall screen controllers of group 1 (devices of type "7", ids "9101", "9102", ... in the
    // first department), one per port: their "ip" is "127.0.0.1:PORT".
    std::vector<int32_t> screenControllerPorts;
    // The devices' login, handed to the client with the organisation (empty: not written).
    std::string deviceUser;
    std::string devicePassword;
};

// The document of one group. The groups see parts of one organisation: the departments are the
// same in every group ("1".."N"), devices and channels are the group's own ("dev<group>_<n>",
// channels "ch<group>_<n>_<c>"), so the client's merged organisation holds them all.
std::string GenerateOrganisationXml(uint32_t groupId, const OrgShape& shape);

// The TV-wall organisation of a group: one department ("Control room", coding "w") shared by the
// groups, with the group's wall ("Wall <group>", id <group>, the right 9025). Without decoders the
// wall is bare; with them it is 400 x 200: four screens (100 x 100, top row) on the outputs 1-4 of
// "dec<group>_1" (decoder type 2), and below a big screen of three parts: outputs 1 and 2 of
// "dec<group>_2" (of the first decoder when there is one decoder; types 1 and 3) around a blank
// part of type 2.
std::string GenerateTvWallOrganisationXml(uint32_t groupId, const OrgShape& shape);

// A monitor scheme the client can read: one tour task on the first channel of group 1 and a
// project that runs it ("Tour", "Daily"), and a four-window task rotating two cameras per window
// (channel w of devices 1 and 2 of group 1, stays 10 and 15 s) with a project that runs it all day
// ("Rotation", "Rotation all day").
// numericChannelIds: the organisation's channels are numbered (OrgShape::numericChannelIds).
std::string GenerateMonitorSchemeXml(bool numericChannelIds = false);

// True when the device of an id ("dev<group>_<n>", optionally followed by "$channel" or more)
// is the second vendor's (even n), whose streams begin every block with the 40-byte stream head.
bool IsVendorDevice(const std::string& id);
