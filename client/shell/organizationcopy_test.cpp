/*
 * Follows one device, "D1", from the data store into the copy and out again after Clear.
 */
#include "client/shell/organizationcopy.h"

#include <gtest/gtest.h>

#include "model/datastore/datacenter.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudorganization.h"

TEST(OrganizationCopy, FollowsTheDataStore)
{
    CDataCenter store;
    auto* org = new RUDOrganization();
    auto* device = new RUDDevice(nullptr);
    device->id.Set("D1");
    org->AddDevice(device->id.c_str(), device);
    store.SetOrganization(1, org);
    ASSERT_EQ(store.RebuildOrganizationIndex(), 0);

    COrganizationCopy copy;
    // Without a store the call still returns 0 and the new copy stays empty.
    EXPECT_EQ(copy.Copy(nullptr), 0);
    EXPECT_EQ(copy.Tree().FindDevice("D1"), nullptr);
    EXPECT_EQ(copy.Copy(&store), 0);
    EXPECT_NE(copy.Tree().FindDevice("D1"), nullptr);
    EXPECT_EQ(copy.Clear(), 0);
    // Only the copy was emptied; the store was not involved.
    EXPECT_EQ(copy.Tree().FindDevice("D1"), nullptr);
}
