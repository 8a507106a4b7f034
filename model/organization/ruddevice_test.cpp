/*
 * Checks the numbered child collections and the deep copies of devices, matrices, decoders and
 * departments. Children are made on the heap and handed over by an Add call: 0 passes ownership to
 * the parent, while -1 leaves the child with the test, so children meant to be refused sit on the
 * stack or in a unique_ptr. Walks depend on call order, because each collection keeps one cursor
 * that First sets and Next moves. Clones come back without a parent, so the tests delete them.
 */
#include "model/organization/ruddevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "base/ov_api/ov_string.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddepartment.h"
#include "model/organization/ruddomain.h"
#include "model/organization/rudmatrix.h"
#include "model/organization/rudserver.h"

namespace {

// The caller owns the channel until AddChannel returns 0. AddChannel takes its key as a separate
// argument, so callers pass the same number to both for later checks on the field to say something
// about the order.
RUDChannel* NewChannel(int32_t number, const char* title = "")
{
    auto* channel = new RUDChannel(nullptr);
    channel->number = number;
    channel->title.Set(title);
    return channel;
}

TEST(RUDDevice, GetChannelAtCountsPositionsInNumberOrder)
{
    RUDDevice device(nullptr);
    EXPECT_EQ(device.GetChannelAt(0), nullptr);  // no channels
    // Added out of order on purpose: sorted by number they stand as 0, 3, 7, so position 1 must
    // give number 3 and position 2 number 7.
    for (int32_t n : {7, 0, 3})
        ASSERT_EQ(device.AddChannel(n, NewChannel(n)), 0);
    // Negative positions, INT32_MIN included, give the first child; position 3 is the first one
    // past the end and gives null.
    struct {
        int32_t position;
        int32_t number;  // -100: none
    } cases[] = {{-5, 0}, {0, 0}, {1, 3}, {2, 7}, {3, -100}, {100, -100}, {INT32_MIN, 0}, {INT32_MAX, -100}};
    for (const auto& c : cases) {
        RUDChannel* channel = device.GetChannelAt(c.position);
        if (c.number == -100) {
            EXPECT_EQ(channel, nullptr) << c.position;
        } else {
            ASSERT_NE(channel, nullptr) << c.position;
            EXPECT_EQ(channel->number, c.number) << c.position;
        }
    }
}

TEST(RUDDevice, NumberedChildrenRefuseDuplicatesAndWalkAscending)
{
    RUDDevice device(nullptr);
    RUDChannel* first = NewChannel(2, "first");
    ASSERT_EQ(device.AddChannel(2, first), 0);
    EXPECT_EQ(first->parent, &device);
    // On the stack because the add must be refused: a device that took it would later delete
    // memory that was never on the heap.
    RUDChannel second(nullptr);
    EXPECT_EQ(device.AddChannel(2, &second), -1);
    // A refusal comes before the child is touched, so its parent link is still null.
    EXPECT_EQ(second.parent, nullptr);
    EXPECT_EQ(device.AddChannel(9, nullptr), -1);
    ASSERT_EQ(device.AddChannel(-1, NewChannel(-1)), 0);  // a "num" of 0
    EXPECT_EQ(device.GetChannel(2), first);
    EXPECT_EQ(device.GetChannel(3), nullptr);
    // Adding children does not start a walk: the cursor stands at the end until GetFirstChannel is
    // called.
    EXPECT_EQ(device.GetNextChannel(), nullptr);
    EXPECT_EQ(device.GetFirstChannel()->number, -1);
    EXPECT_EQ(device.GetNextChannel()->number, 2);
    EXPECT_EQ(device.GetNextChannel(), nullptr);

    // Only the key argument, 4, places the alarm; its own number field is not set here.
    auto* alarm = new RUDAlarm(nullptr);
    ASSERT_EQ(device.AddAlarm(4, alarm), 0);
    RUDAlarm other(nullptr);
    EXPECT_EQ(device.AddAlarm(4, &other), -1);
    EXPECT_EQ(device.GetAlarm(4), alarm);
    EXPECT_EQ(device.GetFirstAlarm(), alarm);
    EXPECT_EQ(device.GetNextAlarm(), nullptr);
    auto* alarmout = new RUDAlarmout(nullptr);
    ASSERT_EQ(device.AddAlarmout(0, alarmout), 0);
    EXPECT_EQ(device.GetAlarmout(0), alarmout);
    EXPECT_EQ(device.GetFirstAlarmout(), alarmout);
    EXPECT_EQ(device.GetNextAlarmout(), nullptr);
}

TEST(RUDDevice, NumberedChildrenKeepTheirWalkWhenAddedToMidway)
{
    RUDDevice device(nullptr);
    device.ReserveChildren(2, 0, 0);  // fewer than come: the collection grows past it
    // The room for 2 grows to 4 at the third child and to 8 at the fifth. Growing moves the
    // entries to a new array, which is why the cursor is an index and not a pointer.
    for (int32_t n : {40, 10, 30, 20, 0})
        ASSERT_EQ(device.AddChannel(n, NewChannel(n)), 0);
    ASSERT_EQ(device.GetFirstChannel()->number, 0);
    ASSERT_EQ(device.GetNextChannel()->number, 10);
    // Added before, at and after the child the walk stands on.
    for (int32_t n : {5, -3, 15, 25, 45})
        ASSERT_EQ(device.AddChannel(n, NewChannel(n)), 0);
    // Held by a unique_ptr because the device refuses it. Its own number, 99, is free, but the key
    // 10 given to AddChannel is taken.
    const std::unique_ptr<RUDChannel> refused(NewChannel(99));
    EXPECT_EQ(device.AddChannel(10, refused.get()), -1);
    std::string rest;
    // The cursor stood at index 1, on 10. Inserting 5 at index 1 and -3 at index 0 moved it to 3,
    // still on 10; 15, 25 and 45 went in behind it. The walk therefore goes on with 15 and does
    // not return to 5 or -3.
    for (RUDChannel* c = device.GetNextChannel(); c != nullptr; c = device.GetNextChannel())
        rest += std::to_string(c->number) + " ";
    EXPECT_EQ(rest, "15 20 25 30 40 45 ");
    EXPECT_EQ(device.GetNextChannel(), nullptr);
    // Added after the walk ended: it stays ended.
    ASSERT_EQ(device.AddChannel(50, NewChannel(50)), 0);
    // The end is a mark of its own and not an index, so the new child at index 10 is not picked
    // up.
    EXPECT_EQ(device.GetNextChannel(), nullptr);

    std::string all;
    for (RUDChannel* c = device.GetFirstChannel(); c != nullptr; c = device.GetNextChannel())
        all += std::to_string(c->number) + " ";
    EXPECT_EQ(all, "-3 0 5 10 15 20 25 30 40 45 50 ");
    EXPECT_EQ(device.GetChannelAt(3)->number, 10);
    for (int32_t n : {-3, 0, 5, 10, 15, 20, 25, 30, 40, 45, 50}) {
        ASSERT_NE(device.GetChannel(n), nullptr) << n;
        EXPECT_EQ(device.GetChannel(n)->number, n);
        EXPECT_EQ(device.GetChannel(n)->parent, &device);
    }
    // Covers numbers below the first, between two and past the last. For 35 the search stops at
    // 40, and only the comparison for equality turns that into null.
    for (int32_t n : {-4, 1, 35, 51, INT32_MIN, INT32_MAX})
        EXPECT_EQ(device.GetChannel(n), nullptr) << n;

    // A clone holds every child in the same order.
    std::unique_ptr<RUDDevice> clone(device.Clone());
    ASSERT_NE(clone, nullptr);
    std::string cloned;
    for (RUDChannel* c = clone->GetFirstChannel(); c != nullptr; c = clone->GetNextChannel()) {
        cloned += std::to_string(c->number) + " ";
        EXPECT_EQ(c->parent, clone.get());
    }
    EXPECT_EQ(cloned, all);
}

TEST(RUDDevice, CloneCopiesFieldsAndChildrenWithoutAParent)
{
    // The source hangs under a parent so that the null parent of its clone proves something. The
    // department also owns the device from AddDevice on.
    RUDDepartment holder(nullptr);
    auto* device = new RUDDevice(nullptr);
    device->id.Set("dev-1");
    device->title.Set("Gate");
    device->password.Set("secret");
    device->coding.Set("c-9");
    device->port = 8000;
    device->typeId = 12;
    device->multipreview = 3;
    device->rights.Mutable()->right9001 = 1;
    device->rights.Mutable()->list9001[4] = 1;
    device->AddChannel(0, NewChannel(0, "cam 1"));
    device->AddChannel(5, NewChannel(5, "cam 6"));
    auto* alarm = new RUDAlarm(nullptr);
    alarm->number = 1;
    alarm->alertgrade = 2;
    device->AddAlarm(1, alarm);
    auto* alarmout = new RUDAlarmout(nullptr);
    alarmout->number = 0;
    alarmout->alertdev = 6;
    device->AddAlarmout(0, alarmout);
    holder.AddDevice("dev-1", device);

    RUDDevice* clone = device->Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->parent, nullptr);
    EXPECT_EQ(clone->nodeType, RUD_NODE_DEVICE);
    EXPECT_STREQ(clone->id.c_str(), "dev-1");
    EXPECT_STREQ(clone->title.c_str(), "Gate");
    EXPECT_STREQ(clone->password.c_str(), "secret");
    EXPECT_STREQ(clone->coding.c_str(), "c-9");
    EXPECT_EQ(clone->port, 8000);
    EXPECT_EQ(clone->typeId, 12);
    EXPECT_EQ(clone->multipreview, 3);
    // Compares the whole record, so a right that is set in only one of the two shows up without
    // being named here.
    EXPECT_EQ(std::memcmp(&*clone->rights, &*device->rights, sizeof(RUD_RIGHTS)), 0);
    ASSERT_NE(clone->GetChannel(5), nullptr);
    // A child shared by both devices would be deleted twice.
    EXPECT_NE(clone->GetChannel(5), device->GetChannel(5));
    EXPECT_EQ(clone->GetChannel(5)->parent, clone);
    EXPECT_STREQ(clone->GetChannel(5)->title.c_str(), "cam 6");
    ASSERT_NE(clone->GetAlarm(1), nullptr);
    EXPECT_EQ(clone->GetAlarm(1)->alertgrade, 2);
    EXPECT_EQ(clone->GetAlarm(1)->parent, clone);
    ASSERT_NE(clone->GetAlarmout(0), nullptr);
    EXPECT_EQ(clone->GetAlarmout(0)->alertdev, 6);
    delete clone;
}

TEST(RUDMatrix, TypeIsMatrixAndCloneCarriesTheDecoderPart)
{
    RUDMatrix matrix(nullptr);
    EXPECT_STREQ(matrix.type.c_str(), "MATRIX");
    EXPECT_EQ(matrix.nodeType, RUD_NODE_MATRIX);
    EXPECT_EQ(matrix.decoder, nullptr);
    RUDMatrix* clone = matrix.Clone();
    // Clone leaves a missing decoder part missing and does not make an empty one.
    EXPECT_EQ(clone->decoder, nullptr);
    delete clone;
}

TEST(RUDMatrix, CloneCopiesOwnFieldsAndDecoder)
{
    RUDMatrix matrix(nullptr);
    matrix.id.Set("M1");
    matrix.registerid.Set("reg");
    matrix.decoderchan = 16;
    matrix.slot = 2;
    matrix.AddChannel(0, NewChannel(0, "enc"));
    // Assigned straight to the field; the matrix destructor deletes it.
    matrix.decoder = new RUDServer(nullptr);
    matrix.decoder->type.Set("MATRIX");
    matrix.decoder->AddChannel(3, NewChannel(3, "dec"));

    RUDMatrix* clone = matrix.Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_STREQ(clone->type.c_str(), "MATRIX");
    EXPECT_STREQ(clone->registerid.c_str(), "reg");
    EXPECT_EQ(clone->decoderchan, 16);
    EXPECT_EQ(clone->slot, 2);
    ASSERT_NE(clone->GetChannel(0), nullptr);
    ASSERT_NE(clone->decoder, nullptr);
    EXPECT_NE(clone->decoder, matrix.decoder);
    EXPECT_STREQ(clone->decoder->type.c_str(), "MATRIX");
    // Encoder channel 0 and decoder channel 3 live in separate collections, and both must reach
    // the clone.
    ASSERT_NE(clone->decoder->GetChannel(3), nullptr);
    EXPECT_STREQ(clone->decoder->GetChannel(3)->title.c_str(), "dec");
    delete clone;
}

TEST(RUDServer, ChannelCountCountsChildrenNotTheField)
{
    RUDServer decoder(nullptr);
    EXPECT_EQ(decoder.typeId, -1);
    // The field is a plain value that adding children does not change: it stays 8 while the count
    // is 2, the refused duplicate left out.
    decoder.channel = 8;
    decoder.AddChannel(0, NewChannel(0));
    decoder.AddChannel(1, NewChannel(1));
    RUDChannel duplicate(nullptr);
    EXPECT_EQ(decoder.AddChannel(1, &duplicate), -1);
    EXPECT_EQ(decoder.GetChannelCount(), 2);
    EXPECT_EQ(decoder.channel, 8);
    EXPECT_EQ(decoder.GetFirstChannel()->number, 0);
    EXPECT_EQ(decoder.GetNextChannel()->number, 1);
    EXPECT_EQ(decoder.GetNextChannel(), nullptr);

    decoder.typeId = 4;
    decoder.coding.Set("dc");
    decoder.rights.Mutable()->right9004 = 1;
    RUDServer* clone = decoder.Clone();
    EXPECT_EQ(clone->typeId, 4);
    EXPECT_STREQ(clone->coding.c_str(), "dc");
    EXPECT_EQ(clone->rights->right9004, 1);
    EXPECT_EQ(clone->GetChannelCount(), 2);
    EXPECT_EQ(clone->channel, 8);
    delete clone;
}

TEST(RUDDepartment, CloneCopiesFieldsAndSubtree)
{
    RUDDepartment department(nullptr);
    department.id = 3;
    department.name.Set("North");
    department.encode.Set("e");
    auto* domain = new RUDDomain(nullptr);
    domain->id.Set("dom");
    department.AddDomain("dom", domain);
    auto* sub = new RUDDepartment(nullptr);
    sub->id = 4;
    department.AddDepartment(4, sub);

    RUDDepartment* clone = department.Clone();
    EXPECT_EQ(clone->id, 3);
    EXPECT_STREQ(clone->name.c_str(), "North");
    EXPECT_STREQ(clone->encode.c_str(), "e");
    EXPECT_EQ(clone->parent, nullptr);
    ASSERT_NE(clone->FindDepartment(4), nullptr);
    RUDDomain other(nullptr);
    // The refusal serves as the lookup: -1 here means that the key is already taken in the clone.
    EXPECT_EQ(clone->AddDomain("dom", &other), -1);  // the domain was copied
    delete clone;
}

}  // namespace
