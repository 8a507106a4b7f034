/*
 * Generates the simulated site's map documents and checks that they agree with what the client
 * side reads from them. The organisation and the site map are built from the same OrgShape, so a
 * camera id has to turn up in both. Two tests load the text through XMLMapParser; the third takes
 * picture names and item positions from the raw text with regexes and compares drawn floor plans
 * byte by byte. The tests share no state and need no server, as the address and port only end up
 * in the text.
 */
#include "tools/simplatform/simemap.h"

#include <gtest/gtest.h>

#include <regex>

#include "mapctrl/xmlmapparser.h"
#include "tools/simplatform/testpattern.h"

namespace {

TEST(SimEMapTest, TheSiteMapPlacesTheOrganisationsCamerasOnNestedMapsWithADomainLink)
{
    // Both forms of channel id are tried, since the map and the organisation must agree on
    // whichever one the shape selects.
    for (const bool numeric : {false, true}) {
        SCOPED_TRACE(numeric);
        OrgShape shape;
        shape.numericChannelIds = numeric;
        const std::string organisation = GenerateOrganisationXml(1, shape);
        const std::string text = GenerateMapDocument(shape, "127.0.0.1", 4321);
        XMLMapParser parser;
        ASSERT_EQ(parser.LoadText(text.c_str(), text.size()), 0);
        EXPECT_NE(text.find("imgRoot=\"http://127.0.0.1:4321/maps/\""), std::string::npos);
        XMLMapItem* campus = parser.GetFirstMap();
        ASSERT_NE(campus, nullptr);
        XMLMapItem* building = campus->FindChildMap(2);
        ASSERT_NE(building, nullptr);
        XMLMapItem* floor = building->FindChildMap(3);
        ASSERT_NE(floor, nullptr);
        EXPECT_NE(campus->FindDomain(7), nullptr);
        EXPECT_NE(campus->FindDoor("7"), nullptr);
        // Counts along with the maps: campus carries the cameras of device 1, building those of
        // device 2 and floor those of device 3.
        int device = 0;
        for (XMLMapItem* map : {campus, building, floor}) {
            ++device;
            for (int c = 1; c <= shape.channelsPerDevice; ++c) {
                const std::string id = GeneratedChannelId(shape, device, c);
                EXPECT_NE(map->FindCamera(id.c_str()), nullptr) << id;
                // The closing quote is part of the search, so an id that is only the beginning of
                // a longer one does not count as found.
                EXPECT_NE(organisation.find("id=\"" + id + "\""), std::string::npos) << id;
            }
        }
        for (int id = 1; id <= 3; ++id)
            EXPECT_NE(parser.FindImage(id), nullptr);
    }
}

TEST(SimEMapTest, OnlyTheLinkedDomainHasADocument)
{
    const std::string text = GenerateDomainMapDocument("007", "127.0.0.1", 4321);
    XMLMapParser parser;
    ASSERT_EQ(parser.LoadText(text.c_str(), text.size()), 0);
    ASSERT_NE(parser.GetFirstMap(), nullptr);
    EXPECT_NE(parser.GetFirstMap()->FindCamera("1001"), nullptr);
    EXPECT_EQ(GenerateDomainMapDocument("008", "127.0.0.1", 4321), "");
    // The id has to match as a whole: a path that merely ends in 007 gets no document either.
    EXPECT_EQ(GenerateDomainMapDocument("../007", "127.0.0.1", 4321), "");
}

// The name the picture server burns into each map picture stays clear of every camera, door,
// domain and map link the site places on it, their icons and the labels under them.
TEST(SimEMapTest, TheMapPicturesNameLeavesTheItemsAndTheirLabelsClear)
{
    constexpr int32_t kWidth = 640, kHeight = 480;
    OrgShape shape;
    shape.numericChannelIds = true;
    const std::vector<uint8_t> plain = DrawFloorPlan(kWidth, kHeight, "");
    // 640 x 480 x 3 / 2 = 460800 bytes: 307200 of luma, one per pixel, then the chroma at a
    // quarter of the resolution.
    ASSERT_EQ(plain.size(), static_cast<size_t>(kWidth * kHeight * 3 / 2));
    const std::regex image("image=\"([^\"]+)\"");
    const std::regex place("[pP]os=\"(\\d+):(\\d+)\"");
    for (const std::string& document :
         {GenerateMapDocument(shape, "127.0.0.1", 4321), GenerateDomainMapDocument("007", "127.0.0.1", 4321)}) {
        for (std::sregex_iterator i(document.begin(), document.end(), image), end; i != end; ++i) {
            const std::string name = (*i)[1];
            const std::vector<uint8_t> named = DrawFloorPlan(kWidth, kHeight, name);
            ASSERT_EQ(named.size(), plain.size());
            int burnt = 0;
            // Only the luma plane is compared, the first 307200 bytes.
            for (size_t at = 0; at < static_cast<size_t>(kWidth * kHeight); ++at)
                burnt += named[at] != plain[at] ? 1 : 0;
            // Without this the clearance check below would also pass for a picture with no name
            // drawn on it.
            EXPECT_GT(burnt, 0) << name;
            // Each picture is checked against the positions of the whole document, not just those
            // on its own map.
            for (std::sregex_iterator p(document.begin(), document.end(), place); p != end; ++p) {
                const int x = std::stoi((*p)[1]), y = std::stoi((*p)[2]);
                if (x == 0 && y == 0)
                    continue;  // the top map's own link position
                // The icon (32 pixels, more when zoomed) and two label lines centred under it.
                for (int row = std::max(0, y - 4); row < std::min(kHeight, y + 80); ++row)
                    for (int col = std::max(0, x - 60); col < std::min(kWidth, x + 100); ++col) {
                        // For an item at 100:50 the area is rows 46 to 129 and columns 40 to 199,
                        // so the first index is 46 * 640 + 40 = 29480.
                        const size_t at = static_cast<size_t>(row * kWidth + col);
                        ASSERT_EQ(named[at], plain[at]) << name << " covers the item at " << x << ":" << y;
                    }
            }
        }
    }
}

}  // namespace
