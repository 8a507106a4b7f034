/*
 * Writes the map XML by joining strings, with no XML library and no escaping, so the ids, titles
 * and addresses put in must hold no XML special characters. GenerateMapDocument nests three maps
 * and has CamerasOf place the channels of devices 1 to 3 on them, with the ids that
 * GeneratedChannelId gives. Nothing here keeps state: the same arguments give the same text.
 */
#include "tools/simplatform/simemap.h"

namespace {

// images holds finished Image lines, each ending in a newline; their file names are relative to
// imgRoot.
std::string ImagesOf(const std::string& address, int32_t port, const std::string& images)
{
    return "  <Images id=\"1\" imgRoot=\"http://" + address + ":" + std::to_string(port) + "/maps/\">\n" + images +
           "  </Images>\n";
}

std::string Image(int id, const std::string& title, const std::string& file)
{
    return "    <Image id=\"" + std::to_string(id) + "\" name=\"" + title + "\" title=\"" + title + "\" image=\"" +
           file + "\"/>\n";
}

// The channels of one device in a row across the map.
std::string CamerasOf(const OrgShape& shape, int32_t device, int y, const std::string& indent)
{
    std::string xml;
    // No more than eight cameras go in the row: x starts at 80 and grows by 110, so the eighth
    // stands at 850. The first ptzDomesPerDevice channels get type 2, the others type 1.
    for (int32_t c = 1; c <= shape.channelsPerDevice && c <= 8; ++c) {
        const int type = c <= shape.ptzDomesPerDevice ? 2 : 1;
        xml += indent + "<Camera id=\"" + GeneratedChannelId(shape, device, c) + "\" type=\"" + std::to_string(type) +
               "\" direction=\"" + std::to_string(c % 8) + "\" pos=\"" + std::to_string(80 + 110 * (c - 1)) + ":" +
               std::to_string(y) + "\"/>\n";
    }
    return xml;
}

}  // namespace

std::string GeneratedChannelId(const OrgShape& shape, int32_t device, int32_t channel)
{
    // Numbers run on across the devices: with 4 channels per device, channel 3 of device 2 is (2 -
    // 1) * 4 + 3 = 7. The other form gives "ch1_2_3".
    if (shape.numericChannelIds)
        return std::to_string((device - 1) * shape.channelsPerDevice + channel);
    return "ch1_" + std::to_string(device) + "_" + std::to_string(channel);
}

std::string GenerateMapDocument(const OrgShape& shape, const std::string& address, int32_t picturePort)
{
    const int32_t devices = shape.departments * shape.devicesPerDepartment;
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MapInfo>\n";
    xml += ImagesOf(address, picturePort,
                    Image(1, "Campus", "campus.jpg") + Image(2, "Building A", "building-a.jpg") +
                        Image(3, "Floor 2", "floor-2.jpg"));
    xml += "  <Maps>\n    <Map id=\"1\" linkPos=\"0:0\">\n";
    // With fewer than three devices the three maps are still written; those without a device have
    // no cameras.
    if (devices >= 1)
        xml += CamerasOf(shape, 1, 120, "      ");
    xml += "      <Door id=\"7\" physicalid=\"door7\" title=\"Gate\" pos=\"560:400\" type=\"1\" num=\"1\"/>\n";
    xml += "      <Domain id=\"7\" pos=\"560:300\" title=\"Branch office\"/>\n";
    xml += "      <Map id=\"2\" linkPos=\"300:260\">\n";
    if (devices >= 2)
        xml += CamerasOf(shape, 2, 200, "        ");
    xml += "        <Map id=\"3\" linkPos=\"320:380\">\n";
    if (devices >= 3)
        xml += CamerasOf(shape, 3, 240, "          ");
    xml += "        </Map>\n      </Map>\n    </Map>\n  </Maps>\n</MapInfo>\n";
    return xml;
}

std::string GenerateDomainMapDocument(const std::string& domain, const std::string& address, int32_t picturePort)
{
    if (domain != "007")
        return "";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MapInfo>\n" +
           ImagesOf(address, picturePort, Image(1, "Branch office", "branch.jpg")) +
           "  <Maps>\n    <Map id=\"1\" linkPos=\"0:0\">\n"
           "      <Camera id=\"1001\" type=\"1\" direction=\"2\" pos=\"200:200\"/>\n"
           "    </Map>\n  </Maps>\n</MapInfo>\n";
}
