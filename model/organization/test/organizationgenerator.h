// Test and benchmark helper: writes an organisation document of a chosen size, with devices
// spread evenly over nested departments, each device with its channels, an alarm input and a
// rights text that depends on the user group.
#pragma once

#include <string>

struct OrganizationShape {
    int devices = 10000;
    int channelsPerDevice = 10;
    int fanout = 10;  // sub-departments per department
    int depth = 3;    // levels of departments; devices sit in the deepest level
    int group = 1;    // changes the rights texts, as the trees of two user groups differ
};

namespace organization_generator {

inline void AppendRights(std::string& out, const OrganizationShape& shape, int device)
{
    // Group 1 grants the odd channels, group 2 the even ones; both grant playback on all.
    out += "9001:";
    for (int n = 1 + (shape.group + 1) % 2; n <= shape.channelsPerDevice; n += 2)
        out += std::to_string(n) + ",";
    out += "$9002:";
    for (int n = 1; n <= shape.channelsPerDevice; ++n)
        out += std::to_string(n) + (n < shape.channelsPerDevice ? "," : "");
    out += (device + shape.group) % 3 == 0 ? "$9004$9021:1" : "$9009:1";
}

inline void AppendDevice(std::string& out, const OrganizationShape& shape, int device)
{
    const std::string id = "34020000001320" + std::to_string(100000 + device);
    out += "<Device id=\"" + id + "\" type=\"1\" ip=\"10." + std::to_string(device / 65536 % 256) + "." +
           std::to_string(device / 256 % 256) + "." + std::to_string(device % 256) + "\" title=\"Camera site " +
           std::to_string(device) + "\" desc=\"generated\" rights=\"";
    AppendRights(out, shape, device);
    out += "\" model=\"NVR-16\" manufacturer=\"1\" channel=\"" + std::to_string(shape.channelsPerDevice) +
           "\" alertout=\"1\" port=\"8000\" alert=\"1\" typeid=\"3\" user=\"admin\" password=\"\" coding=\"" + id +
           "\">\n";
    for (int n = 1; n <= shape.channelsPerDevice; ++n)
        out += "  <Channel num=\"" + std::to_string(n) + "\" id=\"" + id + "$" + std::to_string(n - 1) +
               "\" camera=\"2\" title=\"Channel " + std::to_string(n) + " of site " + std::to_string(device) +
               "\" slotnum=\"" + std::to_string(n) + "\"/>\n";
    out += "  <Alarm num=\"1\" title=\"Input 1\" alertgrade=\"2\" alerttype=\"1\" id=\"" + id + "$a0\"/>\n";
    out += "</Device>\n";
}

// Writes the departments below one level; next is the running department id, device the next
// device number, leavesLeft the deepest departments still to fill.
inline void AppendLevel(std::string& out, const OrganizationShape& shape, int level, int& next, int& device,
                        int& leavesLeft)
{
    for (int i = 0; i < shape.fanout; ++i) {
        const int id = next++;
        out += "<Department id=\"" + std::to_string(id) + "\" type=\"1\" name=\"Department " + std::to_string(id) +
               "\" coding=\"D" + std::to_string(id) + "\">\n";
        if (level + 1 < shape.depth) {
            AppendLevel(out, shape, level + 1, next, device, leavesLeft);
        } else {
            // Spread what is left evenly over the leaves that are left.
            const int count = (shape.devices - device + leavesLeft - 1) / leavesLeft;
            --leavesLeft;
            for (int k = 0; k < count; ++k)
                AppendDevice(out, shape, device++);
        }
        out += "</Department>\n";
    }
}

}  // namespace organization_generator

inline std::string MakeOrganizationDocument(const OrganizationShape& shape)
{
    std::string out;
    out.reserve(static_cast<size_t>(shape.devices) * (600 + 130 * shape.channelsPerDevice) + 4096);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Organization grade=\"" + std::to_string(shape.group) +
           "\" modifiedTime=\"1700000000\">\n";
    int leaves = 1;
    for (int i = 0; i < shape.depth; ++i)
        leaves *= shape.fanout;
    int next = 1;
    int device = 0;
    if (shape.depth <= 0 || shape.fanout <= 0) {
        while (device < shape.devices)
            organization_generator::AppendDevice(out, shape, device++);
    } else {
        organization_generator::AppendLevel(out, shape, 0, next, device, leaves);
    }
    out += "</Organization>\n";
    return out;
}
