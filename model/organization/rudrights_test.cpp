/*
 * Tests that merging only adds rights and that each known code leads to memory inside the record.
 * Both tests work on local records, which hold indeterminate bytes until InitRights has run.
 */
#include "model/organization/rudrights.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(RUD_RIGHTS, MergeRightsOrsFlagsAndListsAndRevokesNothing)
{
    RUD_RIGHTS target;
    RUD_RIGHTS source;
    InitRights(&target);
    InitRights(&source);
    target.right9001 = 1;
    target.list9001[1] = 1;
    source.hasRights = 1;
    source.list9001[4] = 1;
    source.right9101 = 1;
    source.list9101[255] = 1;
    source.list9008[31] = 1;
    MergeRights(&target, &source);
    EXPECT_EQ(target.hasRights, 1);
    EXPECT_EQ(target.right9001, 1);
    EXPECT_EQ(target.list9001[1], 1);
    EXPECT_EQ(target.list9001[4], 1);
    EXPECT_EQ(target.right9101, 1);
    EXPECT_EQ(target.list9101[255], 1);
    EXPECT_EQ(target.list9008[31], 1);
    // A list that neither side set must stay 0, even at an index set in another list.
    EXPECT_EQ(target.list9002[4], 0);

    // OR-ing the same source again must change no byte. Comparing whole records works because they
    // have no padding.
    RUD_RIGHTS again = target;
    MergeRights(&again, &source);
    EXPECT_EQ(std::memcmp(&again, &target, sizeof(RUD_RIGHTS)), 0);
}

TEST(RUD_RIGHTS, EverySlotLiesInsideTheRecord)
{
    RUD_RIGHTS record;
    InitRights(&record);
    const unsigned char* begin = reinterpret_cast<unsigned char*>(&record);
    const unsigned char* end = begin + sizeof(record);
    int known = 0;
    // The range is wider than the known codes, so refused codes are passed over as well.
    for (uint32_t code = 8990; code < 9200; ++code) {
        RUDRightSlot slot{};
        if (!FindRightSlot(&record, code, &slot))
            continue;
        ++known;
        const auto* flag = reinterpret_cast<const unsigned char*>(slot.flag);
        EXPECT_TRUE(flag >= begin && flag + 4 <= end) << code;
        if (slot.list != nullptr) {
            EXPECT_TRUE(slot.list >= begin && slot.list + slot.listSize <= end) << code;
        }
        const uint32_t expected = code == 9008 ? 32 : (code == 9005 || code == 9006 || code == 9023) ? 0 : 256;
        EXPECT_EQ(slot.listSize, expected) << code;
    }
    // One for each right flag in the record; a case dropped from the lookup would lower the count.
    EXPECT_EQ(known, 14);
}

}  // namespace
