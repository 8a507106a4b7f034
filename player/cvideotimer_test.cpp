#include "player/cvideotimer.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/test/wait_until.h"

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

// A counter in microseconds that the test moves, for due times within one millisecond.
class MicroClock : public IFrameClock {
public:
    int64_t now() override { return now_; }
    int64_t frequency() override { return 1000000; }
    int64_t now_ = 1000000;
};

struct Named {
    std::vector<std::pair<char, int64_t>>* log = nullptr;
    MicroClock* clock = nullptr;
    char name = 0;
};

void logCall(TIMER_ITEM*, void* user, int)
{
    auto* n = static_cast<Named*>(user);
    n->log->emplace_back(n->name, n->clock->now_);
}

// The worker is driven as its thread would be: the clock jumps to the counter value it sleeps to.
// Timers due within one millisecond are served by one wake-up at that millisecond's end.
TEST(TimerWakeUps, TimersDueWithinOneMillisecondShareAWakeUp)
{
    MicroClock clock;
    CVideoTimerService::install(CVideoTimerService::createManual(1, &clock));
    CVideoTimerService* service = CVideoTimerService::current();
    std::vector<std::pair<char, int64_t>> log;
    Named a{&log, &clock, 'a'}, b{&log, &clock, 'b'}, c{&log, &clock, 'c'};
    CVideoTimer ta, tb, tc;
    // Started (first called) at 1000.200, 1000.700 and 1001.300 ms, each with a period of 40 ms.
    const std::pair<CVideoTimer*, Named*> timers[] = {{&ta, &a}, {&tb, &b}, {&tc, &c}};
    const int64_t startAt[] = {1000200, 1000700, 1001300};
    for (int i = 0; i < 3; ++i) {
        clock.now_ = startAt[i];
        ASSERT_EQ(timers[i].first->start(40, logCall, timers[i].second), 0);
        service->runWorker(0);
    }
    log.clear();
    std::vector<int64_t> wakes;
    while (wakes.size() < 6) {
        const int64_t at = service->wakeAt(0);
        ASSERT_NE(at, CVideoTimerService::kNoWake);
        ASSERT_GT(at, clock.now_);
        clock.now_ = at;
        wakes.push_back(at);
        service->runWorker(0);
    }
    // a and b (due at .200 and .700 of one millisecond) share the wake-up at its end; c has its own.
    EXPECT_EQ(wakes, (std::vector<int64_t>{1041000, 1042000, 1081000, 1082000, 1121000, 1122000}));
    const std::vector<std::pair<char, int64_t>> expected = {{'a', 1041000}, {'b', 1041000}, {'c', 1042000},
                                                            {'a', 1081000}, {'b', 1081000}, {'c', 1082000},
                                                            {'a', 1121000}, {'b', 1121000}, {'c', 1122000}};
    EXPECT_EQ(log, expected);
    ta.stop();
    tb.stop();
    tc.stop();
    CVideoTimerService::uninstall();
}

void idleCall(TIMER_ITEM* item, void* user, int late)
{
    logCall(item, user, late);
    item->idle = true;
}

// Timers with nothing to show, or none at all, give a worker nothing to wake for; a woken timer
// wakes only its own worker, at the next due time of its grid.
TEST(TimerWakeUps, IdleTimersAndEmptyWorkersCostNoWakeUps)
{
    MicroClock clock;
    CVideoTimerService::install(CVideoTimerService::createManual(4, &clock));
    CVideoTimerService* service = CVideoTimerService::current();
    std::vector<std::pair<char, int64_t>> log;
    std::vector<Named> users(36, Named{&log, &clock, 'i'});
    std::vector<std::unique_ptr<CVideoTimer>> timers;
    for (int i = 0; i < 36; ++i) {
        timers.push_back(std::make_unique<CVideoTimer>());
        ASSERT_EQ(timers.back()->start(40, idleCall, &users[static_cast<size_t>(i)]), 0);
    }
    for (int w = 0; w < 4; ++w) {
        service->runWorker(w);
        EXPECT_EQ(service->wakeAt(w), CVideoTimerService::kNoWake) << "worker " << w;
    }
    EXPECT_EQ(log.size(), 36u);
    clock.now_ = 1100500;
    CVideoTimer& woken = *timers[5];
    woken.wake();
    const int w = woken.worker();
    EXPECT_EQ(service->wakeAt(w), 0);  // at once: the worker looks at its items
    service->runWorker(w);
    // Its grid: 1000.000 + 3 x 40 ms.
    EXPECT_EQ(service->wakeAt(w), 1120000);
    for (int other = 0; other < 4; ++other) {
        if (other != w) {
            EXPECT_EQ(service->wakeAt(other), CVideoTimerService::kNoWake) << "worker " << other;
        }
    }
    clock.now_ = 1120000;
    service->runWorker(w);
    EXPECT_EQ(log.size(), 37u);
    EXPECT_EQ(service->wakeAt(w), CVideoTimerService::kNoWake);  // idle again
    timers.clear();
    CVideoTimerService::uninstall();

    // A worker without timers looks once (at start) and then sleeps with nothing due.
    auto empty = CVideoTimerService::createManual(2, &clock);
    for (int e = 0; e < 2; ++e) {
        empty->runWorker(e);
        EXPECT_EQ(empty->wakeAt(e), CVideoTimerService::kNoWake);
    }
}

// With real threads: workers whose timers are all idle sleep with nothing due, and waking one
// timer wakes its worker only.
TEST(TimerWakeUps, RealWorkersRestWhileTheirTimersAreIdle)
{
    CVideoTimerService::install(CVideoTimerService::create(2));
    CVideoTimerService* service = CVideoTimerService::current();
    std::atomic<int> calls{0};
    const TimerCallback idle = [](TIMER_ITEM* item, void* user, int) {
        static_cast<std::atomic<int>*>(user)->fetch_add(1);
        item->idle = true;
    };
    std::vector<std::unique_ptr<CVideoTimer>> timers;
    for (int i = 0; i < 8; ++i) {
        timers.push_back(std::make_unique<CVideoTimer>());
        ASSERT_EQ(timers.back()->start(40, idle, &calls), 0);
    }
    const auto bothResting = [&] { return calls.load() >= 8 && service->resting(0) && service->resting(1); };
    for (int i = 0; i < 15000 && !bothResting(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(bothResting());
    EXPECT_EQ(calls.load(), 8);
    const int w = timers[0]->worker();
    const uint64_t otherBefore = service->wakeUps(1 - w);
    const uint64_t ownBefore = service->wakeUps(w);
    timers[0]->wake();
    for (int i = 0; i < 15000 && (calls.load() < 9 || !service->resting(w)); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(calls.load(), 9);
    EXPECT_TRUE(service->resting(w));
    EXPECT_GT(service->wakeUps(w), ownBefore);
    EXPECT_EQ(service->wakeUps(1 - w), otherBefore);
    timers.clear();
    CVideoTimerService::uninstall();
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
std::atomic<pid_t> stuckThread{0};
void stuck(TIMER_ITEM*, void*, int)
{
    stuckThread.store(static_cast<pid_t>(::syscall(SYS_gettid)));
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
    // The left-behind worker frees itself before its thread ends: the test waits for the thread
    // to be gone, so that nothing of this test still runs in the next one.
    const std::string task = "/proc/self/task/" + std::to_string(stuckThread.load());
    EXPECT_TRUE(WaitUntil([&] { return ::access(task.c_str(), F_OK) != 0; }));
}

// One worker per processor the process may run on: a process held to fewer processors than the
// machine has (by its affinity) gets as many workers as it may use, and so a timer service started
// on a thread allowed one processor has one worker.
TEST(TimerService, WorkersFollowTheProcessorsTheProcessMayUse)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    const int usable = CPU_COUNT(&allowed);
    auto service = CVideoTimerService::create();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->workerCount(), usable);
    service.reset();

    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
    service = CVideoTimerService::create();
    ASSERT_EQ(sched_setaffinity(0, sizeof(allowed), &allowed), 0);
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->workerCount(), 1);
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
