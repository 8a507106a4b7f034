/*
 * Parses generated organisation documents and checks the trees that result. One case counts the
 * nodes of the default shape, the other merges the trees of two user groups and looks at the
 * combined rights.
 */
#include "model/organization/test/organizationgenerator.h"

#include <gtest/gtest.h>

#include "model/organization/organizationmerge.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddepartment.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudorganization.h"

namespace {

struct Count {
    int departments = 0;
    int devices = 0;
    int channels = 0;
    int maxDepth = 0;
};

// Adds to count without resetting it, so the caller passes a fresh one. With depth 0 for the root,
// maxDepth ends as the number of department levels.
void CountTree(RUDXmlNode& node, int depth, Count& count)
{
    if (depth > count.maxDepth)
        count.maxDepth = depth;
    for (RUDDepartment* d = node.GetFirstDepartment(); d != nullptr; d = node.GetNextDepartment()) {
        ++count.departments;
        CountTree(*d, depth + 1, count);
    }
    for (RUDDevice* d = node.GetFirstDevice(); d != nullptr; d = node.GetNextDevice()) {
        ++count.devices;
        for (RUDChannel* c = d->GetFirstChannel(); c != nullptr; c = d->GetNextChannel())
            ++count.channels;
    }
}

TEST(OrganizationGenerator, LargeDocumentLoadsWithEveryDeviceAndChannel)
{
    const std::string text = MakeOrganizationDocument(OrganizationShape{});
    RUDOrganization org;
    ASSERT_EQ(org.Parse(text.data(), text.size()), 0);
    Count count;
    CountTree(org, 0, count);
    EXPECT_EQ(count.devices, 10000);
    EXPECT_EQ(count.channels, 100000);
    // Fanout 10 over three levels; the 1000 deepest departments hold 10 devices each.
    EXPECT_EQ(count.departments, 10 + 100 + 1000);
    EXPECT_EQ(count.maxDepth, 3);
}

TEST(OrganizationGenerator, SecondGroupMergesIntoTheFirst)
{
    OrganizationShape shape;
    shape.devices = 40;
    shape.channelsPerDevice = 4;
    shape.fanout = 2;
    shape.depth = 2;
    const std::string first = MakeOrganizationDocument(shape);
    shape.group = 2;
    const std::string second = MakeOrganizationDocument(shape);
    RUDOrganization a;
    RUDOrganization b;
    ASSERT_EQ(a.Parse(first.data(), first.size()), 0);
    ASSERT_EQ(b.Parse(second.data(), second.size()), 0);
    RUDOrganization resident;
    ASSERT_EQ(resident.CopyFrom(&a), 0);
    ASSERT_EQ(MergeOrganization(&resident, &b), 0);
    // Ids are given parent first, so 1 is the first top department and 2 its first leaf, which
    // holds 10 of the 40 devices.
    RUDDevice* device = resident.FindDepartment(1)->FindDepartment(2)->GetFirstDevice();
    ASSERT_NE(device, nullptr);
    // Index n stands for channel n + 1: group 1 grants channels 1 and 3 (indexes 0 and 2), group 2
    // channels 2 and 4 (indexes 1 and 3).
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(device->rights->list9001[n], 1) << n;  // odd from one group, even from the other
    Count count;
    CountTree(resident, 0, count);
    EXPECT_EQ(count.devices, 40);
}

}  // namespace
