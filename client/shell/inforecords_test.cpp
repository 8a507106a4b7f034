/*
 * Checks with two records that the pool refuses a double release, resets a reused record and makes
 * a new id only once the free list is empty.
 */
#include "client/shell/inforecords.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

TEST(InfoRecords, AReleasedInformationRecordComesBackFirstWithItsIdAndEmpty)
{
    CInfoRecords records;
    INFO_RECORD* first = records.New();
    INFO_RECORD* second = records.New();
    EXPECT_EQ(second->id, first->id + 1);
    const int firstId = first->id;
    first->text = "old text";
    first->handled = 1;
    first->detached = 0;
    first->grade = 2;
    std::snprintf(first->lastSuggestion, sizeof(first->lastSuggestion), "%s", "checked");
    EXPECT_EQ(records.Release(firstId), 0);
    // The first release erased the map entry, so this one finds nothing and cannot queue the
    // record twice.
    EXPECT_EQ(records.Release(firstId), -1);
    EXPECT_EQ(records.Find(firstId), nullptr);
    EXPECT_EQ(records.Release(second->id), 0);

    // Ids 1 and 2 were released in that order, so the three New() calls from here give 1, 2 and 3.
    INFO_RECORD* again = records.New();
    EXPECT_EQ(again->id, firstId);  // oldest released first
    EXPECT_TRUE(again->text.empty());
    EXPECT_EQ(again->handled, 0);
    EXPECT_EQ(again->kind, 1);
    EXPECT_EQ(again->detached, 1);
    EXPECT_EQ(again->grade, 0);
    EXPECT_STREQ(again->lastSuggestion, "");
    EXPECT_EQ(records.Find(firstId), again);
    EXPECT_EQ(records.New()->id, firstId + 1);
    EXPECT_EQ(records.New()->id, firstId + 2);  // a new id only when none is free
}

}  // namespace
