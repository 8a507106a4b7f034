#include "client/shell/logicrecordstore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "logic/core/records/devicerecords.h"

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

TEST(LogicRecordStore, ATakenCopyIsTheRecordByteForByte)
{
    CLogicRecordStore store;
    LOGIC_COMMAND answer{};
    answer.id = 1609;
    answer.kind = 2;
    answer.result = 6;
    records::CmsDeviceStatus{.table = 1, .deviceId = "dev1_4711"}.Write(answer);
    const int number = store.Keep(answer, true);
    LOGIC_COMMAND out;
    std::memset(&out, 0x5a, sizeof(out));
    ASSERT_EQ(store.Take(number, out), 0);
    EXPECT_EQ(std::memcmp(&out, &answer, sizeof(answer)), 0);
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

TEST(LogicRecordStore, ACopyGoesWithTheNextKeepOnceItHasWaitedItsLifetime)
{
    int64_t now = 0;
    CLogicRecordStore store([&] { return now; });
    LOGIC_COMMAND request{};
    EXPECT_EQ(store.Keep(request, true), 1);
    now = CLogicRecordStore::kCopyLifetimeMs - 1;
    EXPECT_EQ(store.Keep(request, true), 2);
    EXPECT_EQ(store.Size(), 2u);  // the first has not waited its lifetime yet
    now = CLogicRecordStore::kCopyLifetimeMs;
    EXPECT_EQ(store.Keep(request, true), 3);
    LOGIC_COMMAND out{};
    EXPECT_EQ(store.Take(1, out), -1);  // its answer, had it come now, is dropped
    EXPECT_EQ(store.Take(2, out), 0);
    EXPECT_EQ(store.Take(3, out), 0);
}

// An hour of requests, one every 100 ms, of which every third is never answered: the copies stay
// within what one lifetime holds.
TEST(LogicRecordStore, AnHourOfUnansweredRequestsLeavesTheCopiesFlat)
{
    int64_t now = 0;
    CLogicRecordStore store([&] { return now; });
    constexpr int64_t kStepMs = 100;
    const size_t bound = static_cast<size_t>(CLogicRecordStore::kCopyLifetimeMs / kStepMs) + 1;
    size_t most = 0;
    for (int i = 0; now < 3600 * 1000; ++i, now += kStepMs) {
        LOGIC_COMMAND request{};
        const int number = store.Keep(request, true);
        if (i % 3 != 0) {
            LOGIC_COMMAND out{};
            ASSERT_EQ(store.Take(number, out), 0);
        }
        most = std::max(most, store.Size());
    }
    EXPECT_LE(most, bound);
    EXPECT_GT(most, 0u);
}

}  // namespace
