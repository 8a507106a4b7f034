// The small organisation the alarm configuration pages are shown over, in their tests and review
// pictures: a department "HQ" holding a department "Gate" (a recorder of 16 channels, 2 alarm
// inputs and 2 outputs, and one of 17 channels) and, directly, an IPC of 4 channels with 1 alarm
// input, and a recorder whose second channel may not be watched.
#pragma once

#include <string>

namespace qel::alarmcfg::testing {

inline std::string NumberList(int count)
{
    std::string out;
    for (int i = 1; i <= count; ++i) {
        if (i > 1)
            out += ',';
        out += std::to_string(i);
    }
    return out;
}

// One device element: channels "<id>-c<n>", inputs and outputs numbered from 1 in the text; live
// view for the listed channels, playback for all (so that every channel is in the tree).
inline std::string DeviceXml(const std::string& id, const std::string& type, const std::string& title, int channels,
                             int inputs, int outputs, const std::string& liveChannels)
{
    std::string xml = "<Device id=\"" + id + "\" type=\"" + type + "\" ip=\"10.0.0.1\" title=\"" + title +
                      "\" desc=\"\" rights=\"9001:" + liveChannels + "$9002:" + NumberList(channels) +
                      "$9007:" + NumberList(inputs) + "$9010:" + NumberList(outputs) +
                      "\" model=\"m\" manufacturer=\"hik\" channel=\"" + std::to_string(channels) + "\">";
    for (int c = 1; c <= channels; ++c)
        xml += "<Channel num=\"" + std::to_string(c) + "\" id=\"" + id + "-c" + std::to_string(c) +
               "\" camera=\"1\" title=\"" + title + " cam " + std::to_string(c) + "\"/>";
    for (int k = 1; k <= inputs; ++k)
        xml += "<Alarm num=\"" + std::to_string(k) + "\" title=\"" + title + " in " + std::to_string(k) +
               "\" alertgrade=\"1\" alerttype=\"1\" id=\"" + id + "-in" + std::to_string(k) + "\"/>";
    for (int k = 1; k <= outputs; ++k)
        xml += "<Alarmout alertdev=\"1\" alerttype=\"1\" num=\"" + std::to_string(k) + "\" title=\"" + title + " out " +
               std::to_string(k) + "\" id=\"" + id + "O" + std::to_string(k - 1) + "\"/>";
    return xml + "</Device>";
}

inline std::string FixtureOrganization()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Organization grade=\"1\" modifiedTime=\"0\">"
           "<Department id=\"1\" type=\"1\" name=\"HQ\"><Department id=\"2\" type=\"1\" name=\"Gate\">" +
           DeviceXml("d16", "NVS", "Sixteen", 16, 2, 2, NumberList(16)) +
           DeviceXml("d17", "NVS", "Seventeen", 17, 0, 0, NumberList(17)) + "</Department>" +
           DeviceXml("ipc", "IPC", "Porch", 4, 1, 0, NumberList(4)) + DeviceXml("d2", "NVS", "Lobby", 2, 0, 1, "1") +
           "</Department></Organization>";
}

}  // namespace qel::alarmcfg::testing
