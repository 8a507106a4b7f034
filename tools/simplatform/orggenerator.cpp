/*
 * Builds the simulated site's XML documents by joining strings: the organisation tree, the video
 * wall and the monitor scheme. Nothing is kept between calls; the documents fit together because
 * each derives its ids from the same group, device and channel numbers. The wall names decoders by
 * the ids the organisation gives them, and the scheme names channels of group 1 the same way. A
 * change to an id format or to the numbering therefore has to be made in each of these functions
 * together. The final function reads the device number back out of such an id.
 */
#include "tools/simplatform/orggenerator.h"

#include <cstdio>

namespace {

// Works in one pass, so the ampersand of an entity it has just written is not escaped again: "a<b"
// becomes "a&lt;b". Apostrophes stay as they are, which suits attributes in double quotes.
std::string XmlEscaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Also the number of plain screens on the wall, one for each output of the first decoder.
constexpr int32_t kDecoderOutputs = 4;
// "maxsplitscreen" of the decoder outputs 1-4.
constexpr int32_t kOutputMaxSplit[kDecoderOutputs] = {16, 9, 36, 4};

}  // namespace

// Departments hold devices, and devices hold channels, alarm inputs and alarm outputs. Decoders,
// matrices and screen controllers are written into the first department only, so a shape without
// departments gives an empty Organization element.
std::string GenerateOrganisationXml(uint32_t groupId, const OrgShape& shape)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Organization grade=\"1\" modifiedTime=\"0\">\n";
    char line[4096];
    // Both counters run on through all departments, which keeps ids unique within the group: with
    // three devices a department, the second department starts at device 4.
    int32_t device = 0;
    int64_t numbered = 0;
    // Live view, playback, PTZ, the second right and the advanced PTZ right of every channel (1-based
    // channel numbers), and the configuration right (a flag).
    std::string channels;
    for (int32_t c = 1; c <= shape.channelsPerDevice && c <= 256; ++c) {
        if (c > 1)
            channels += ',';
        channels += std::to_string(c);
    }
    // A dollar sign separates the rights and a colon starts a right's number list. With two
    // channels the text begins "9001:1,2$9002:1,2".
    std::string rights = "9001:" + channels + "$9002:" + channels + "$9004:" + channels + "$9009:" + channels +
                         "$9021:" + channels + "$9022:" + channels + "$9006";
    // The alarm-input and alarm-output rights of every input and output (1-based), when there are any.
    auto numbers = [](int32_t count) {
        std::string list;
        for (int32_t k = 1; k <= count && k <= 256; ++k) {
            if (k > 1)
                list += ',';
            list += std::to_string(k);
        }
        return list;
    };
    // Left out at a count of zero, so no right is written with an empty list.
    if (shape.alarmInputsPerDevice > 0)
        rights += "$9007:" + numbers(shape.alarmInputsPerDevice);
    if (shape.alarmOutputsPerDevice > 0)
        rights += "$9010:" + numbers(shape.alarmOutputsPerDevice);
    std::string login;
    // Without a user name the password is left out too. Both are escaped because a quote in them
    // would end the attribute early.
    if (!shape.deviceUser.empty()) {
        login = " user=\"" + XmlEscaped(shape.deviceUser) + "\" password=\"" + XmlEscaped(shape.devicePassword) + "\"";
    }
    for (int32_t d = 0; d < shape.departments; ++d) {
        std::snprintf(line, sizeof(line), "  <Department id=\"%d\" type=\"1\" name=\"Department %d\">\n", d + 1, d + 1);
        xml += line;
        for (int32_t v = 0; v < shape.devicesPerDepartment; ++v) {
            ++device;
            // A large site runs out of port numbers: its later devices are written without one.
            const int64_t port =
                int64_t{shape.devicePortBase} + (int64_t{groupId} - 1) * 1000 + int64_t{2} * device - 1;
            const std::string portAttribute = port <= 65535 ? " port=\"" + std::to_string(port) + "\"" : "";
            // The first ipcDevices devices of the group, counted across departments, get type
            // "IPC". Odd and even device numbers get different manufacturers, a split
            // IsVendorDevice relies on. The port and login texts bring their own leading space, so
            // the format has none before them.
            std::snprintf(line, sizeof(line),
                          "    <Device id=\"dev%u_%d\" type=\"%s\" ip=\"127.0.0.1\" title=\"Encoder %u-%d\" "
                          "desc=\"simulated\" rights=\"%s\" model=\"SIM\" manufacturer=\"%s\" channel=\"%d\" "
                          "assiststream=\"1\"%s%s>\n",
                          groupId, device, device <= shape.ipcDevices ? "IPC" : "1", groupId, device, rights.c_str(),
                          device % 2 == 1 ? "telvo" : "hik", shape.channelsPerDevice, portAttribute.c_str(),
                          login.c_str());
            xml += line;
            for (int32_t c = 0; c < shape.channelsPerDevice; ++c) {
                char camera[48];
                // The first channels of a device are the domes. They all share one camera value,
                // so only the channel id and title tell them apart.
                if (c < shape.ptzDomesPerDevice)
                    std::snprintf(camera, sizeof(camera), "2");
                else
                    std::snprintf(camera, sizeof(camera), "cam%u_%d_%d", groupId, device, c + 1);
                char id[48];
                // Each group has a block of 10000 numbers: the first channel of group 2 is 10001.
                // The counter advances only here, once for each channel, and numbers stay distinct
                // between groups while a group has at most 10000 channels.
                if (shape.numericChannelIds)
                    std::snprintf(id, sizeof(id), "%lld",
                                  static_cast<long long>((int64_t{groupId} - 1) * 10000 + ++numbered));
                else
                    std::snprintf(id, sizeof(id), "ch%u_%d_%d", groupId, device, c + 1);
                std::snprintf(line, sizeof(line),
                              "      <Channel num=\"%d\" id=\"%s\" camera=\"%s\" title=\"Camera %u-%d-%d\"/>\n", c + 1,
                              id, camera, groupId, device, c + 1);
                xml += line;
            }
            // Stops at 256 like the rights list above, so each input written has its right. The
            // grade cycles through 1, 2 and 3, so input 4 has grade 1 again.
            for (int32_t k = 1; k <= shape.alarmInputsPerDevice && k <= 256; ++k) {
                std::snprintf(line, sizeof(line),
                              "      <Alarm num=\"%d\" title=\"Input %u-%d-%d\" alertgrade=\"%d\" alerttype=\"1\" "
                              "id=\"in%u_%d_%d\"/>\n",
                              k, groupId, device, k, (k - 1) % 3 + 1, groupId, device, k);
                xml += line;
            }
            // The number counts from 1 but the id's last part from 0: output 1 of device 3 in
            // group 1 is "dev1_3O0".
            for (int32_t k = 1; k <= shape.alarmOutputsPerDevice && k <= 256; ++k) {
                std::snprintf(line, sizeof(line),
                              "      <Alarmout alertdev=\"1\" alerttype=\"1\" num=\"%d\" title=\"Output %u-%d-%d\" "
                              "id=\"dev%u_%dO%d\"/>\n",
                              k, groupId, device, k, groupId, device, k - 1);
                xml += line;
            }
            xml += "    </Device>\n";
        }
        // The test on d keeps decoders in the first department; repeating them in another would
        // repeat their ids. Only the first decoder has decodermode 1.
        for (int32_t n = 1; d == 0 && n <= shape.decoders; ++n) {
            std::snprintf(line, sizeof(line),
                          "    <Decoders id=\"dec%u_%d\" type=\"DEC\" title=\"Decoder %u-%d\" rights=\"9008:1,2,3,4\" "
                          "channel=\"%d\" decodermode=\"%d\">\n",
                          groupId, n, groupId, n, kDecoderOutputs, n == 1 ? 1 : 0);
            xml += line;
            for (int32_t k = 1; k <= kDecoderOutputs; ++k) {
                std::snprintf(line, sizeof(line),
                              "      <Channel num=\"%d\" maxsplitscreen=\"%d\" title=\"Output %d\"/>\n", k,
                              kOutputMaxSplit[k - 1], k);
                xml += line;
            }
            xml += "    </Decoders>\n";
        }
        for (int32_t n = 1; d == 0 && n <= shape.matrices && n <= 64; ++n) {
            std::snprintf(line, sizeof(line),
                          "    <Matrix id=\"mx%u_%d\" ip=\"127.0.0.1\" title=\"Matrix %u-%d\" desc=\"simulated\" "
                          "manufacturer=\"telvo\" rights=\"9008:1\" decoderchan=\"0\" encoderchan=\"0\"/>\n",
                          groupId, n, groupId, n);
            xml += line;
        }
        // These ids start at 9101 and hold no group number, so writing them for group 1 alone
        // keeps them from recurring in other groups. The port is part of the ip attribute here,
        // unlike the encoders' separate one.
        for (size_t n = 0; d == 0 && groupId == 1 && n < shape.screenControllerPorts.size(); ++n) {
            std::snprintf(line, sizeof(line),
                          "    <Device id=\"%zu\" type=\"7\" ip=\"127.0.0.1:%d\" title=\"Screen controller %zu\" "
                          "desc=\"simulated\" rights=\"9023:1\" model=\"SIM\" manufacturer=\"sim\" channel=\"0\"/>\n",
                          9101 + n, shape.screenControllerPorts[n], n + 1);
            xml += line;
        }
        xml += "  </Department>\n";
    }
    xml += "</Organization>\n";
    return xml;
}

// The decoder ids must match those GenerateOrganisationXml writes for the same group and shape.
std::string GenerateTvWallOrganisationXml(uint32_t groupId, const OrgShape& shape)
{
    const std::string g = std::to_string(groupId);
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Organization grade=\"1\"><Department id=\"1\" "
        "type=\"\" name=\"Control room\" coding=\"w\">";
    // With no decoder to refer to, the wall is written without screens, as a complete document.
    if (shape.decoders <= 0) {
        return xml + "<Tvwall id=\"" + g + "\" width=\"2\" height=\"1\" name=\"Wall " + g + "\" coding=\"w-" + g +
               "\"/></Department></Organization>\n";
    }
    // Four screens on the outputs of the first decoder over a big screen of three parts: two on
    // outputs 1 and 2 of the second decoder (the first when there is one), a blank part between.
    const std::string first = "dec" + g + "_1";
    // With a single decoder, the big screen's left and right parts use the same outputs 1 and 2 as
    // the first two plain screens.
    const std::string second = "dec" + g + "_" + std::to_string(shape.decoders >= 2 ? 2 : 1);
    char line[2048];
    std::snprintf(line, sizeof line,
                  "\n  <Tvwall id=\"%u\" width=\"400\" height=\"200\" name=\"Wall %u\" coding=\"w-%u\" "
                  "rights=\"9025:1\">\n",
                  groupId, groupId, groupId);
    xml += line;
    // Screens stand side by side, 100 wide, and fill the wall's width of 400: screen 3 starts at
    // 200.
    for (int32_t k = 1; k <= kDecoderOutputs; ++k) {
        std::snprintf(line, sizeof line,
                      "    <Screen id=\"%d\" screenname=\"Screen %d\" left=\"%d\" top=\"0\" width=\"100\" "
                      "height=\"100\" decoder=\"%s\" channelnum=\"%d\" decodertype=\"2\" type=\"1\"/>\n",
                      k, k, (k - 1) * 100, first.c_str(), k);
        xml += line;
    }
    // The parts are placed from the big screen's own corner, hence top 0 inside a screen at top
    // 100. Their widths of 200, 100 and 100 add up to its 400. The blank part names no decoder or
    // channel.
    std::snprintf(line, sizeof line,
                  "    <Bigscreen id=\"1\" screenname=\"Big screen\" left=\"0\" top=\"100\" width=\"400\" "
                  "height=\"100\" decoder=\"%s\">\n"
                  "      <Screen id=\"1\" screenname=\"Big left\" left=\"0\" top=\"0\" width=\"200\" height=\"100\" "
                  "decoder=\"%s\" channelnum=\"1\" decodertype=\"1\" type=\"1\" signalid=\"1\"/>\n"
                  "      <Screen id=\"2\" screenname=\"Blank\" left=\"200\" top=\"0\" width=\"100\" height=\"100\" "
                  "type=\"2\" signalid=\"2\"/>\n"
                  "      <Screen id=\"3\" screenname=\"Big right\" left=\"300\" top=\"0\" width=\"100\" "
                  "height=\"100\" decoder=\"%s\" channelnum=\"2\" decodertype=\"3\" type=\"1\" signalid=\"3\"/>\n"
                  "    </Bigscreen>\n  </Tvwall>\n",
                  second.c_str(), second.c_str(), second.c_str());
    xml += line;
    return xml + "</Department></Organization>\n";
}

// Takes the same numericChannelIds choice as the organisation, or its channel ids would name
// nothing there.
std::string GenerateMonitorSchemeXml(bool numericChannelIds)
{
    // The first group's channel c of device d (the default shape: four channels per device).
    auto channel = [numericChannelIds](int device, int c) {
        // Channel 3 of device 2 is (2 - 1) * 4 + 3 = 7, or "ch1_2_3". The numeric form agrees with
        // the organisation's running count only at four channels a device.
        return numericChannelIds ? std::to_string((device - 1) * 4 + c)
                                 : "ch1_" + std::to_string(device) + "_" + std::to_string(c);
    };
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<MonitorScheme>\n"
        "    <Tasks idCreator=\"2\">\n"
        "        <Task id=\"1\" name=\"Tour\" windows=\"1\">\n"
        "            <Window wndNO=\"1\">\n"
        "                <Channel id=\"" +
        channel(1, 1) +
        "\" subStream=\"1\" timeSpan=\"10\" presetPos=\"-1\" />\n"
        "            </Window>\n"
        "        </Task>\n";
    // Four windows, each rotating channel w of device 1 (10 s) and of device 2 (15 s).
    xml += "        <Task id=\"2\" name=\"Rotation\" windows=\"4\">\n";
    // Both channels go into the same window: with numeric ids, window 3 holds channels 3 and 7.
    for (int w = 1; w <= 4; ++w) {
        xml += "            <Window wndNO=\"" + std::to_string(w) + "\">\n";
        xml += "                <Channel id=\"" + channel(1, w) +
               "\" subStream=\"1\" timeSpan=\"10\" presetPos=\"-1\" />\n";
        xml += "                <Channel id=\"" + channel(2, w) +
               "\" subStream=\"1\" timeSpan=\"15\" presetPos=\"-1\" />\n";
        xml += "            </Window>\n";
    }
    // Projects refer to the tasks above by id, so renumbering a task means changing its ITask too.
    xml +=
        "        </Task>\n"
        "    </Tasks>\n"
        "    <Projects>\n"
        "        <Project name=\"Daily\">\n"
        "            <ITask id=\"1\" beginTime=\"0\" endTime=\"0\" />\n"
        "        </Project>\n"
        "        <Project name=\"Rotation all day\">\n"
        "            <ITask id=\"2\" beginTime=\"0\" endTime=\"0\" />\n"
        "        </Project>\n"
        "    </Projects>\n"
        "</MonitorScheme>\n";
    return xml;
}

// True for ids such as "dev1_4", whose number after the first underscore is even and above zero,
// matching the manufacturer split in GenerateOrganisationXml. Parsing stops at the first character
// that is not a digit, so the alarm output id "dev1_4O0" counts with its device. Ids without the
// "dev" prefix or an underscore are refused, and so is one with nothing after the underscore,
// since that parses as 0.
bool IsVendorDevice(const std::string& id)
{
    const size_t underscore = id.find('_');
    if (id.rfind("dev", 0) != 0 || underscore == std::string::npos) {
        return false;
    }
    const int64_t n = std::strtoll(id.c_str() + underscore + 1, nullptr, 10);
    return n > 0 && n % 2 == 0;
}
