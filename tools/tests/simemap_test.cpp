#include "tools/simplatform/simemap.h"

#include <gtest/gtest.h>

#include "mapctrl/xmlmapparser.h"

namespace {

TEST(SimEMapTest, TheSiteMapPlacesTheOrganisationsCamerasOnNestedMapsWithADomainLink)
{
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
        int device = 0;
        for (XMLMapItem* map : {campus, building, floor}) {
            ++device;
            for (int c = 1; c <= shape.channelsPerDevice; ++c) {
                const std::string id = GeneratedChannelId(shape, device, c);
                EXPECT_NE(map->FindCamera(id.c_str()), nullptr) << id;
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
    EXPECT_EQ(GenerateDomainMapDocument("../007", "127.0.0.1", 4321), "");
}

}  // namespace
