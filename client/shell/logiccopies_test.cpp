/*
 * Checks that requests and events are numbered apart, that a copy can be taken only once, and that
 * StoreEvent calls running at the same time neither lose nor repeat a key.
 */
#include "client/shell/logiccopies.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(LogicCopies, StoresNumberFromOneAndHandEachRecordOutOnce)
{
    CLogicCopies copies;
    LOGIC_COMMAND a{}, b{};
    a.id = 1602;
    b.id = 1604;
    copies.StoreRequest(a);
    copies.StoreRequest(b);
    EXPECT_EQ(a.seq, 1);
    EXPECT_EQ(b.seq, 2);
    LOGIC_COMMAND out{};
    out.id = 77;
    // Number 3 was not given out yet, so the take fails and the 77 set above must survive.
    EXPECT_EQ(copies.TakeRequest(3, out), -1);
    EXPECT_EQ(out.id, 77);
    EXPECT_EQ(copies.TakeRequest(2, out), 0);
    EXPECT_EQ(out.id, 1604);
    EXPECT_EQ(copies.TakeRequest(2, out), -1);

    // Events start at 1 again although two requests were kept, because the two stores share no
    // counter.
    EXPECT_EQ(copies.StoreEvent(a), 1);
    EXPECT_EQ(copies.StoreEvent(b), 2);
    EXPECT_EQ(copies.TakeEvent(1, out), 0);
    EXPECT_EQ(out.id, 1602);
    EXPECT_EQ(copies.TakeEvent(1, out), -1);
}

TEST(LogicCopies, EventStoreTakesRecordsFromManyThreads)
{
    CLogicCopies copies;
    constexpr int kThreads = 4, kEach = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&copies, t] {
            LOGIC_COMMAND r{};
            r.id = t;
            for (int i = 0; i < kEach; ++i)
                copies.StoreEvent(r);
        });
    for (auto& t : threads)
        t.join();
    LOGIC_COMMAND out{};
    // Four threads of 200 events fill keys 1 to 800 without a gap, however they interleave.
    for (int key = 1; key <= kThreads * kEach; ++key)
        ASSERT_EQ(copies.TakeEvent(key, out), 0) << key;
    EXPECT_EQ(copies.TakeEvent(kThreads * kEach + 1, out), -1);
}
