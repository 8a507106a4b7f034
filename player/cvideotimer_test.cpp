#include "player/cvideotimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// A counter in milliseconds that the test moves.
class ManualClock : public IFrameClock {
public:
    int64_t now() override { return now_; }
    int64_t frequency() override { return 1000; }
    int64_t now_ = 1000;
};

struct Calls {
    std::vector<int> late;
    std::vector<int64_t> at;
    ManualClock* clock = nullptr;
};

void record(TIMER_ITEM*, void* user, int late)
{
    auto* calls = static_cast<Calls*>(user);
    calls->late.push_back(late);
    calls->at.push_back(calls->clock->now_);
}

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CVideoTimerService::install(CVideoTimerService::createManual(4, &clock_));
        service_ = CVideoTimerService::current();
        calls_.clock = &clock_;
    }
    void TearDown() override { CVideoTimerService::uninstall(); }

    ManualClock clock_;
    CVideoTimerService* service_ = nullptr;
    Calls calls_;
};

TEST_F(TimerTest, NewTimerGoesToTheWorkerWithFewestItems)
{
    std::vector<std::unique_ptr<CVideoTimer>> timers;
    auto startOn = [&](int expected) {
        timers.push_back(std::make_unique<CVideoTimer>());
        ASSERT_EQ(timers.back()->start(40, record, &calls_), 0);
        EXPECT_EQ(timers.back()->worker(), expected);
    };
    for (int expected : {0, 1, 2, 3, 0, 1, 2, 3}) {
        startOn(expected);
    }
    // 2, 1, 1, 2 items: the lowest count wins and a tie keeps the lower index
    timers[1]->stop();
    timers[2]->stop();
    startOn(1);
    startOn(2);
    EXPECT_EQ(service_->itemCount(1), 2u);
    EXPECT_EQ(service_->itemCount(2), 2u);
}

TEST_F(TimerTest, FiresEveryPeriodWithoutDrift)
{
    CVideoTimer timer;
    ASSERT_EQ(timer.start(40, record, &calls_), 0);
    int worker = timer.worker();
    for (int ms = 0; ms <= 200; ++ms) {
        service_->runWorker(worker);
        clock_.now_++;
    }
    EXPECT_EQ(calls_.at, (std::vector<int64_t>{1000, 1040, 1080, 1120, 1160, 1200}));
    EXPECT_EQ(calls_.late, (std::vector<int>(6, 0)));
}

TEST_F(TimerTest, ABusyWorkerCatchesUpOneLateCallPerTick)
{
    CVideoTimer timer;
    ASSERT_EQ(timer.start(40, record, &calls_), 0);
    service_->runWorker(timer.worker());  // fires at 1000, next due 1040
    clock_.now_ += 1;
    service_->runWorker(timer.worker());  // not due: the late flag clears
    clock_.now_ += 120;                   // then the worker was busy for three periods
    for (int i = 0; i < 4; ++i) {
        service_->runWorker(timer.worker());
        clock_.now_ += 1;
    }
    // 1000 on time; at 1121 the first due check gives 0, then late until caught up (1080, 1120)
    EXPECT_EQ(calls_.late, (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ(calls_.at, (std::vector<int64_t>{1000, 1121, 1122, 1123}));
}

// A callback that overruns: a 20 ms timer whose third call takes 70 ms (the clock moves inside
// the call). The check after that call finds the timer due again, so the calls that follow are
// told they are late until the timer has caught up, one call per tick.
struct Overrun {
    ManualClock* clock = nullptr;
    std::vector<int> late;
    std::vector<int64_t> at;
};

void overrunThird(TIMER_ITEM*, void* user, int late)
{
    auto* calls = static_cast<Overrun*>(user);
    calls->late.push_back(late);
    calls->at.push_back(calls->clock->now_);
    if (calls->late.size() == 3) {
        calls->clock->now_ += 70;
    }
}

TEST_F(TimerTest, ACallThatOverrunsMakesTheNextCallsLate)
{
    Overrun calls;
    calls.clock = &clock_;
    CVideoTimer timer;
    ASSERT_EQ(timer.start(20, overrunThird, &calls), 0);
    for (int tick = 0; tick < 100; ++tick) {
        service_->runWorker(timer.worker());
        clock_.now_++;
    }
    // 1000, 1020, 1040 (until 1110); due 1060, 1080 and 1100 are served late at 1111..1113;
    // 1120 is on time again.
    EXPECT_EQ(calls.at, (std::vector<int64_t>{1000, 1020, 1040, 1111, 1112, 1113, 1120, 1140, 1160}));
    EXPECT_EQ(calls.late, (std::vector<int>{0, 0, 0, 1, 1, 1, 0, 0, 0}));
}

// A callback with nothing to do says so: no tick calls it until its timer is woken, and then it
// keeps its grid of periods.
void idleUntilWoken(TIMER_ITEM* item, void* user, int late)
{
    record(item, user, late);
    item->idle = true;
}

TEST_F(TimerTest, AnIdleTimerIsNotCalledUntilWokenAndKeepsItsGrid)
{
    CVideoTimer timer;
    ASSERT_EQ(timer.start(40, idleUntilWoken, &calls_), 0);
    for (int ms = 0; ms <= 200; ++ms) {
        service_->runWorker(timer.worker());
        clock_.now_++;
    }
    EXPECT_EQ(calls_.at, (std::vector<int64_t>{1000}));
    clock_.now_ = 1105;
    timer.wake();
    timer.wake();  // a second wake of a woken timer changes nothing
    for (int ms = 0; ms <= 100; ++ms) {
        service_->runWorker(timer.worker());
        clock_.now_++;
    }
    // Due again at 1120 (1000 + 3 x 40), the first of its periods not yet past.
    EXPECT_EQ(calls_.at, (std::vector<int64_t>{1000, 1120}));
    EXPECT_EQ(calls_.late, (std::vector<int>{0, 0}));
}

TEST_F(TimerTest, ANewIntervalKeepsTheNextDueTime)
{
    CVideoTimer timer;
    ASSERT_EQ(timer.start(40, record, &calls_), 0);
    service_->runWorker(timer.worker());  // 1000
    timer.setInterval(36);
    for (int ms = 0; ms <= 120; ++ms) {
        clock_.now_++;
        service_->runWorker(timer.worker());
    }
    EXPECT_EQ(calls_.at, (std::vector<int64_t>{1000, 1040, 1076, 1112}));
}

TEST_F(TimerTest, ARestartedTimerIsDueAtOnceAndKeepsItsPeriodFromThere)
{
    CVideoTimer timer;
    ASSERT_EQ(timer.start(40, record, &calls_), 0);
    service_->runWorker(timer.worker());  // 1000, next due 1040
    clock_.now_ = 1013;
    timer.restart();
    for (int ms = 0; ms <= 90; ++ms) {
        service_->runWorker(timer.worker());
        clock_.now_++;
    }
    EXPECT_EQ(calls_.at, (std::vector<int64_t>{1000, 1013, 1053, 1093}));
    EXPECT_EQ(calls_.late, (std::vector<int>(4, 0)));
}

TEST(TimerService, WithoutAServiceATimerDoesNotStart)
{
    CVideoTimerService::uninstall();
    CVideoTimer timer;
    EXPECT_EQ(timer.start(40, record, nullptr), -1);
    timer.setInterval(10);
    timer.stop();
}

std::atomic<bool> releaseStuck{false};
std::atomic<bool> inStuck{false};
void stuck(TIMER_ITEM*, void*, int)
{
    inStuck.store(true);
    while (!releaseStuck.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST(TimerService, StopsWhenAWorkerIsStuck)
{
    auto service = CVideoTimerService::create(1, 200);
    ASSERT_NE(service, nullptr);
    auto* item = new TIMER_ITEM;
    item->period = 1000000;
    item->callback = stuck;
    service->add(item);
    for (int i = 0; i < 30000 && !inStuck.load(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(inStuck.load());
    // The stop returns while the worker is still stuck: it gives up on it after its bound instead
    // of waiting for it (the wait here is only a guard, far beyond that bound).
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        service.reset();
        stopped.store(true);
    });
    for (int i = 0; i < 30000 && !stopped.load(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const bool stoppedWhileStuck = stopped.load();
    releaseStuck.store(true);  // the abandoned worker ends now and frees itself
    stopper.join();
    EXPECT_TRUE(stoppedWhileStuck);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

TEST(TimerService, RealThreadsTickTheTimer)
{
    CVideoTimerService::install(CVideoTimerService::create(2));
    std::atomic<int> count{0};
    CVideoTimer timer;
    ASSERT_EQ(timer.start(
                  5, [](TIMER_ITEM*, void* user, int) { static_cast<std::atomic<int>*>(user)->fetch_add(1); }, &count),
              0);
    for (int i = 0; i < 15000 && count.load() < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    timer.stop();
    EXPECT_GE(count.load(), 3);
    CVideoTimerService::uninstall();
}

// The ticker sleeps while no item is due: a timer restarted meanwhile still gets its call.
TEST(TimerService, ARestartWakesTheSleepingTicker)
{
    CVideoTimerService::install(CVideoTimerService::create(2));
    std::atomic<int> count{0};
    CVideoTimer timer;
    ASSERT_EQ(timer.start(
                  3600 * 1000, [](TIMER_ITEM*, void* user, int) { static_cast<std::atomic<int>*>(user)->fetch_add(1); },
                  &count),
              0);
    for (int i = 0; i < 15000 && count.load() < 1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(count.load(), 1);
    timer.restart();
    for (int i = 0; i < 15000 && count.load() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    timer.stop();
    EXPECT_EQ(count.load(), 2);
    CVideoTimerService::uninstall();
}

// A worker ticks itself: it sleeps to the earliest due time of its items, so items of different
// periods on one worker all get their calls.
TEST(TimerService, OneWorkerCallsItemsOfDifferentPeriods)
{
    CVideoTimerService::install(CVideoTimerService::create(1));
    std::atomic<int> fast{0};
    std::atomic<int> slow{0};
    const TimerCallback count = [](TIMER_ITEM*, void* user, int) {
        static_cast<std::atomic<int>*>(user)->fetch_add(1);
    };
    CVideoTimer fastTimer;
    CVideoTimer slowTimer;
    ASSERT_EQ(fastTimer.start(3, count, &fast), 0);
    ASSERT_EQ(slowTimer.start(7, count, &slow), 0);
    EXPECT_EQ(fastTimer.worker(), slowTimer.worker());
    for (int i = 0; i < 15000 && (fast.load() < 4 || slow.load() < 4); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    fastTimer.stop();
    slowTimer.stop();
    EXPECT_GE(fast.load(), 4);
    EXPECT_GE(slow.load(), 4);
    CVideoTimerService::uninstall();
}

}  // namespace
