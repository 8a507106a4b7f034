#include "base/utils/ov_timerservice.h"

#include <gtest/gtest.h>

#include <atomic>

#include "base/ov_api/ov_os.h"
#include "base/test/wait_until.h"

namespace {

TEST(OV_TimerService, RepeatsUntilKilledAndNeverRunsAfterKill)
{
    OV_TimerService service;
    std::atomic<int> calls{0};
    int32_t id = service.SetTimer(2, 0, [&] { ++calls; });
    ASSERT_GT(id, 0);
    ASSERT_TRUE(WaitUntil([&] { return calls.load() >= 3; }));
    EXPECT_EQ(service.KillTimer(id), 0);
    const int after = calls.load();
    OV_Sleep(20);  // a window of ten periods in which a killed timer must stay silent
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
    OV_Sleep(10);  // a window of ten periods in which a second call would come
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
