#include "client/shell/logicrecordstore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "logic/core/deadlineclock.h"
#include "logic/core/deadlines.h"
#include "logic/core/records/devicerecords.h"

namespace {

std::atomic<int64_t> g_deadlineNow{0};
int64_t TestDeadlineNow()
{
    return g_deadlineNow.load();
}

// The deadline clock of the logic module set to the test's for one test.
class OnTestDeadlineClock {
public:
    OnTestDeadlineClock()
    {
        g_deadlineNow.store(DeadlineNowMs());
        SetDeadlineClock(TestDeadlineNow);
    }
    ~OnTestDeadlineClock() { SetDeadlineClock(nullptr); }
    OnTestDeadlineClock(const OnTestDeadlineClock&) = delete;
    OnTestDeadlineClock& operator=(const OnTestDeadlineClock&) = delete;
    void Advance(int64_t ms) { g_deadlineNow.fetch_add(ms); }
};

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

// The copies age on the clock the processors' deadlines run on, and a copy past its lifetime is
// gone when the store is next asked, whatever it is asked: the time-out answer the logic module
// sends before then still finds its copy.
TEST(LogicRecordStore, ACopyAgesOnTheDeadlineClockAndGoesOnceItsLifetimeHasPassed)
{
    OnTestDeadlineClock clock;
    CLogicRecordStore requests;
    CLogicRecordStore events;
    LOGIC_COMMAND request{};
    const int answered = requests.Keep(request, true);
    const int silent = requests.Keep(request, true);
    const int event = events.Keep(request, false);

    // The processor's time-out answer comes at its deadline and finds its copy.
    clock.Advance(kPendingRequestTimeoutMs);
    LOGIC_COMMAND out{};
    EXPECT_EQ(requests.Take(answered, out), 0);
    EXPECT_EQ(requests.Size(), 1u);

    // Nothing new is kept: once the lifetime has passed the copies are gone all the same.
    clock.Advance(CLogicRecordStore::kCopyLifetimeMs - kPendingRequestTimeoutMs);
    EXPECT_EQ(requests.Size(), 0u);
    EXPECT_EQ(requests.Take(silent, out), -1);
    EXPECT_EQ(events.Take(event, out), -1);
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
