/*
 * Checks the ownership and copy rules of controllers, departments and regions. Trees are built by
 * hand, cloned or copied, and then compared by value and by pointer, since a deep copy must hold
 * equal fields in different nodes whose parent is the copy. Accepted children come from new and
 * are left to their owner to delete, while nodes meant to be refused live on the stack. The region
 * tests follow the reference count through each step, because a department releases its regions
 * instead of deleting them.
 */
#include "model/organization/rudcontroller.h"

#include <gtest/gtest.h>

#include "base/ov_api/ov_string.h"
#include "model/organization/ruddepartment.h"
#include "model/organization/rudorganization.h"
#include "model/organization/rudregion.h"

namespace {

TEST(RUDDoorController, CloneCopiesFieldsRightsAndDoors)
{
    RUDDoorController controller(nullptr);
    OV_CopyString(controller.id, "dc1");
    OV_CopyString(controller.fields.text36, "thirty-six");
    controller.value[3] = 9;
    controller.rights.Mutable()->right9001 = 1;
    auto* door = new RUDDoor(nullptr);
    OV_CopyString(door->id, "door1");
    // Sets the last element, as value[3] does for the controller, so a copy loop that stops short
    // would be noticed.
    door->value[1] = 5;
    ASSERT_EQ(controller.AddDoor("door1", door), 0);
    EXPECT_EQ(door->parent, &controller);
    // May live on the stack because the controller must refuse it; if it were accepted, the
    // controller's destructor would delete a stack object.
    RUDDoor duplicate(nullptr);
    EXPECT_EQ(controller.AddDoor("door1", &duplicate), -1);
    EXPECT_EQ(controller.AddDoor("door2", nullptr), -1);

    RUDDoorController* clone = controller.Clone();
    EXPECT_EQ(clone->nodeType, RUD_NODE_DOOR_CONTROLLER);
    EXPECT_STREQ(clone->fields.text36, "thirty-six");
    EXPECT_EQ(clone->value[3], 9);
    EXPECT_EQ(clone->rights->right9001, 1);
    RUDDoor* copied = clone->doors.Find("door1");
    ASSERT_NE(copied, nullptr);
    // A different pointer shows that the door itself was cloned, so deleting the clone below
    // leaves the original door to the original controller.
    EXPECT_NE(copied, door);
    EXPECT_EQ(copied->parent, clone);
    EXPECT_EQ(copied->value[1], 5);
    delete clone;
}

TEST(CFLPEDevice, CloneCopiesSpotPoints)
{
    CFLPEDevice device(nullptr);
    OV_CopyString(device.id, "pe");
    auto* input = new RUDSpotInput(nullptr);
    OV_CopyString(input->id, "in");
    // position and extra belong to spot inputs alone and are copied outside the shared point
    // helper, so they get a check of their own.
    input->position[2] = 2.5;
    input->extra = 7;
    device.AddInput("in", input);
    auto* output = new RUDSpotOutput(nullptr);
    OV_CopyString(output->id, "out");
    device.AddOutput("out", output);

    CFLPEDevice* clone = device.Clone();
    ASSERT_NE(clone->inputs.Find("in"), nullptr);
    EXPECT_EQ(clone->inputs.Find("in")->position[2], 2.5);
    EXPECT_EQ(clone->inputs.Find("in")->extra, 7);
    EXPECT_NE(clone->outputs.Find("out"), nullptr);
    delete clone;
}

TEST(RUDXmlNode, CopyTreeCarriesControllers)
{
    RUDOrganization source;
    auto* host = new RUDAlarmController(nullptr);
    OV_CopyString(host->id, "host");
    auto* input = new RUDAlarmInput(nullptr);
    OV_CopyString(input->id, "i1");
    input->value[2] = 3;
    host->AddInput("i1", input);
    host->AddOutput("o1", new RUDAlarmOutput(nullptr));  // its id stays empty: cloned under ""
    source.AddAlarmController("host", host);
    auto* door = new RUDDoorController(nullptr);
    OV_CopyString(door->id, "door");
    source.AddDoorController("door", door);
    auto* pe = new CFLPEDevice(nullptr);
    OV_CopyString(pe->id, "pe");
    source.AddPEDevice("pe", pe);

    RUDOrganization target;
    // Goes through the copy of a whole organisation, which has to reach all three controller kinds
    // and the points below the alarm host.
    ASSERT_EQ(target.CopyTree(&source), 0);
    RUDAlarmController* copied = target.FindAlarmController("host");
    ASSERT_NE(copied, nullptr);
    ASSERT_NE(copied->inputs.Find("i1"), nullptr);
    EXPECT_EQ(copied->inputs.Find("i1")->value[2], 3);
    EXPECT_NE(copied->outputs.Find(""), nullptr);
    EXPECT_NE(target.FindDoorController("door"), nullptr);
    EXPECT_NE(target.FindPEDevice("pe"), nullptr);
    // GetFirst starts the walk that GetNext continues; with one host stored, the next step already
    // gives null.
    EXPECT_EQ(target.GetFirstAlarmController(), copied);
    EXPECT_EQ(target.GetNextAlarmController(), nullptr);
}

// Gives a region without parent or references; the first AddRegion brings its count to 1.
RUDRegion* NewRegion(const char* id)
{
    auto* region = new RUDRegion(nullptr);
    OV_CopyString(region->id, id);
    return region;
}

TEST(RUDDepartment, AddRegionReplacesAndReleasesTheOldRegion)
{
    RUDDepartment department(nullptr);
    RUDRegion* first = NewRegion("r");
    first->addRef();  // kept alive by the test as well
    ASSERT_EQ(department.AddRegion("r", first), 0);
    // One reference is the test's own, the other the department's.
    EXPECT_EQ(first->refCount(), 2);
    EXPECT_EQ(first->parent, &department);

    RUDRegion* second = NewRegion("r");
    ASSERT_EQ(department.AddRegion("r", second), 0);
    EXPECT_EQ(department.FindRegion("r"), second);
    EXPECT_EQ(second->refCount(), 1);
    // The department gave up its reference, so the count fell from 2 to 1 and only the test's
    // remains.
    EXPECT_EQ(first->refCount(), 1);
    EXPECT_EQ(first->parent, nullptr);
    EXPECT_EQ(first->release(), 0);  // deleted now

    // Replacing the last reference deletes the old region (ASan reports a leak otherwise).
    ASSERT_EQ(department.AddRegion("r", NewRegion("r")), 0);
    // The same region again under its own id keeps it alive.
    RUDRegion* current = department.FindRegion("r");
    ASSERT_EQ(department.AddRegion("r", current), 0);
    EXPECT_EQ(department.FindRegion("r"), current);
    // Storing it again neither raised the count to 2 nor let it fall to 0, which would have
    // deleted the region.
    EXPECT_EQ(current->refCount(), 1);

    // A stack object works here because refused calls take no reference, so no release can try to
    // delete it.
    RUDRegion unused(nullptr);
    EXPECT_EQ(department.AddRegion("", &unused), -1);
    EXPECT_EQ(department.AddRegion(nullptr, &unused), -1);
    EXPECT_EQ(department.AddRegion("x", nullptr), -1);
    EXPECT_EQ(department.FindRegion(nullptr), nullptr);
}

TEST(RUDRegionDevice, ChannelsKeepInsertionOrderAndFindGivesTheFirst)
{
    RUDRegionDevice device(nullptr);
    EXPECT_EQ(device.value, 1);
    // Asking for the next channel before any walk has begun gives null.
    EXPECT_EQ(device.GetNextRegionChannel(), nullptr);
    RUDRegionChannel* channels[3];
    // The repeated "z" shows that equal ids are accepted, and the order z, a, z that channels are
    // not sorted by id.
    const char* ids[3] = {"z", "a", "z"};
    for (int i = 0; i < 3; ++i) {
        channels[i] = new RUDRegionChannel(nullptr);
        OV_CopyString(channels[i]->id, ids[i]);
        channels[i]->value = i;
        ASSERT_EQ(device.AddRegionChannel(channels[i]), 0);
        EXPECT_EQ(channels[i]->parent, &device);
    }
    EXPECT_EQ(device.FindRegionChannel("z"), channels[0]);
    EXPECT_EQ(device.FindRegionChannel("y"), nullptr);
    EXPECT_EQ(device.GetFirstRegionChannel(), channels[0]);
    EXPECT_EQ(device.GetNextRegionChannel(), channels[1]);
    EXPECT_EQ(device.GetNextRegionChannel(), channels[2]);
    EXPECT_EQ(device.GetNextRegionChannel(), nullptr);

    RUDRegionDevice* clone = device.Clone();
    // Two channels share an id, so the values 0, 1 and 2 are what proves the order survived
    // cloning.
    EXPECT_EQ(clone->GetFirstRegionChannel()->value, 0);
    EXPECT_EQ(clone->GetNextRegionChannel()->value, 1);
    RUDRegionChannel* last = clone->GetNextRegionChannel();
    EXPECT_EQ(last->value, 2);
    EXPECT_EQ(last->parent, clone);
    delete clone;
}

TEST(RUDDepartment, CloneClonesRegionsWithTheirDevices)
{
    RUDDepartment department(nullptr);
    RUDRegion* region = NewRegion("north");
    region->value[0] = 11;
    auto* device = new RUDRegionDevice(nullptr);
    OV_CopyString(device->id, "rd");
    ASSERT_EQ(region->AddRegionDevice("rd", device), 0);
    RUDRegionDevice other(nullptr);
    // Region devices, unlike regions, are not replaced: a second one under the same id is refused,
    // so other can stay on the stack.
    EXPECT_LT(region->AddRegionDevice("rd", &other), 0);
    department.AddRegion("north", region);

    RUDDepartment* clone = department.Clone();
    RUDRegion* copied = clone->FindRegion("north");
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, region);
    // The single reference is the cloned department's, so deleting that clone also deletes this
    // region and leaves the original alone.
    EXPECT_EQ(copied->refCount(), 1);
    EXPECT_EQ(copied->parent, clone);
    EXPECT_EQ(copied->value[0], 11);
    ASSERT_NE(copied->FindRegionDevice("rd"), nullptr);
    EXPECT_EQ(copied->GetFirstRegionDevice(), copied->FindRegionDevice("rd"));
    EXPECT_EQ(copied->GetNextRegionDevice(), nullptr);
    delete clone;
}

}  // namespace
