#include "base/utils/ov_timerservice.h"

#include <gtest/gtest.h>

#include <atomic>

#include "base/ov_api/ov_os.h"
#include "base/test/wait_until.h"

namespace {

// Sets a timer due delayMs from now and waits for its first call. The service runs the callbacks
// one at a time on its thread, the earliest due first: a timer due before this one has had its
// turn by then.
bool WaitForTimerDueIn(OV_TimerService& service, int64_t delayMs)
{
    std::atomic<bool> fired{false};
    const int32_t id = service.SetTimer(3600 * 1000, delayMs, [&] { fired = true; });
    const bool ok = id > 0 && WaitUntil([&] { return fired.load(); });
    service.KillTimer(id);  // returns once the callback is not running, so fired may go
    return ok;
}

TEST(OV_TimerService, RepeatsUntilKilledAndNeverRunsAfterKill)
{
    OV_TimerService service;
    std::atomic<int> calls{0};
    int32_t id = service.SetTimer(2, 0, [&] { ++calls; });
    ASSERT_GT(id, 0);
    ASSERT_TRUE(WaitUntil([&] { return calls.load() >= 3; }));
    EXPECT_EQ(service.KillTimer(id), 0);
    const int after = calls.load();
    // Due two periods after the kill: a timer left alive would have come before it.
    ASSERT_TRUE(WaitForTimerDueIn(service, 4));
    EXPECT_EQ(calls.load(), after);
    EXPECT_EQ(service.KillTimer(id), -1);
}

TEST(OV_TimerService, KillWaitsForARunningCallback)
{
    OV_TimerService service;
    std::atomic<bool> inside{false};
    std::atomic<bool> finished{false};
    int32_t id = service.SetTimer(1000, 0, [&] {
        inside = true;
        OV_Sleep(50);  // a long callback, so that the kill comes while it runs
        finished = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return inside.load(); }));
    EXPECT_EQ(service.KillTimer(id), 0);
    EXPECT_TRUE(finished.load());
}

TEST(OV_TimerService, KillFromInsideItsOwnCallback)
{
    OV_TimerService service;
    std::atomic<int> calls{0};
    std::atomic<int32_t> id{0};
    id = service.SetTimer(1, 0, [&] {
        ++calls;
        service.KillTimer(id.load());
    });
    ASSERT_TRUE(WaitUntil([&] { return service.Count() == 0; }));
    // Due two periods after the kill: a second call would have come before it.
    ASSERT_TRUE(WaitForTimerDueIn(service, 2));
    EXPECT_EQ(calls.load(), 1);
}

TEST(OV_TimerService, FirstDelayAndBadArguments)
{
    OV_TimerService service;
    EXPECT_EQ(service.SetTimer(-1, 0, [] {}), -1);
    EXPECT_EQ(service.SetTimer(1, -1, [] {}), -1);
    EXPECT_EQ(service.SetTimer(1, 0, nullptr), -1);
    std::atomic<int64_t> firedAt{0};
    const int64_t start = OV_GetMilliseconds();
    service.SetTimer(1000, 30, [&] {
        if (firedAt.load() == 0) {
            firedAt = OV_GetMilliseconds();
        }
    });
    ASSERT_TRUE(WaitUntil([&] { return firedAt.load() != 0; }));
    EXPECT_GE(firedAt.load() - start, 30);
}

}  // namespace
