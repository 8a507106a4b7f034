#include "client/shell/logicrecordstore.h"

#include <gtest/gtest.h>

namespace {

TEST(LogicRecordStore, NumbersFromOneAndSetsTheSequenceOnlyWhenAsked)
{
    CLogicRecordStore store;
    LOGIC_COMMAND request{};
    request.id = 1604;
    EXPECT_EQ(store.Keep(request, true), 1);
    EXPECT_EQ(request.seq, 1);
    LOGIC_COMMAND event{};
    event.seq = 77;
    EXPECT_EQ(store.Keep(event, false), 2);
    EXPECT_EQ(event.seq, 77);

    LOGIC_COMMAND out{};
    ASSERT_EQ(store.Take(2, out), 0);
    EXPECT_EQ(out.seq, 77);
    out.id = -1;
    EXPECT_EQ(store.Take(2, out), -1);
    EXPECT_EQ(out.id, -1);  // untouched
    ASSERT_EQ(store.Take(1, out), 0);
    EXPECT_EQ(out.id, 1604);
}

TEST(LogicRecordStore, ClearForgetsEveryCopyAndNumberingGoesOn)
{
    CLogicRecordStore store;
    LOGIC_COMMAND request{};
    EXPECT_EQ(store.Keep(request, true), 1);
    EXPECT_EQ(store.Keep(request, true), 2);
    EXPECT_EQ(store.Clear(), 2u);
    LOGIC_COMMAND out{};
    EXPECT_EQ(store.Take(1, out), -1);
    EXPECT_EQ(store.Take(2, out), -1);
    // A late answer to an old number finds nothing new under it.
    EXPECT_EQ(store.Keep(request, true), 3);
    EXPECT_EQ(store.Take(2, out), -1);
    EXPECT_EQ(store.Take(3, out), 0);
    EXPECT_EQ(store.Clear(), 0u);
}

}  // namespace
