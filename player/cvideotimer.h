// The frame-timer service: one worker thread per processor, each ticking itself on a millisecond
// grid of the counter: it sleeps to the end of the millisecond that holds the earliest due time of
// its items and then serves every item due by then, so items due within the same millisecond
// cost one wake-up; it is woken at once when a timer is started, restarted or woken. Each
// player's timer is an item in the list of the worker with the fewest items when it starts. Due
// times advance by whole periods of a high-resolution counter, so a 40 ms period does not drift.
// After each call the item is late; the check that follows the call (the clock read after the
// callback returned) clears that when the item is not yet due again, so a worker whose callback
// overran calls late until it has caught up. An item whose callback had nothing to do may say so
// (TIMER_ITEM::idle): the worker does not wake for it until its timer is woken, and then keeps its
// due times on the same grid of periods, as if it had been called idly meanwhile.
//
// Threads: each worker ("frame-timer") runs its items' callbacks one after another while holding
// its worker lock. start, setInterval and stop take a worker lock and must be called without the
// player lock held.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The counter the due times are kept in; tests drive their own.
class IFrameClock {
public:
    virtual ~IFrameClock() = default;
    virtual int64_t now() = 0;
    virtual int64_t frequency() = 0;  // counts per second
};

struct TIMER_ITEM;
using TimerCallback = void (*)(TIMER_ITEM* item, void* user, int late);

struct TIMER_ITEM {
    int64_t due = 0;  // counter value, 0 = not yet started
    int64_t period = 0;
    TimerCallback callback = nullptr;
    void* user = nullptr;
    int late = 0;
    // Set by the callback (on the worker, under its lock) when it has nothing to do until its
    // timer is woken (CVideoTimer::wake) or restarted; no wake-up is spent on it meanwhile.
    bool idle = false;
};

class CVideoTimerService {
public:
    // How long the service waits for a worker that does not end.
    static constexpr int kStopWaitMs = 2000;

    // Stops the workers, joining each for at most 2000 ms.
    ~CVideoTimerService();
    CVideoTimerService(const CVideoTimerService&) = delete;
    CVideoTimerService& operator=(const CVideoTimerService&) = delete;

    // A service of n workers (0 = one per processor the process may run on) on the steady clock with its threads
    // running; null when a thread cannot be made.
    static std::unique_ptr<CVideoTimerService> create(int workers = 0, int stopWaitMs = kStopWaitMs);
    // A service without threads for tests: ticks come from tick() on the caller's thread.
    static std::unique_ptr<CVideoTimerService> createManual(int workers, IFrameClock* clock);

    // The process-wide service (null outside startUp .. cleanUp).
    static CVideoTimerService* current();
    static void install(std::unique_ptr<CVideoTimerService> service);
    static std::unique_ptr<CVideoTimerService> uninstall();

    int workerCount() const { return static_cast<int>(workers_.size()); }
    size_t itemCount(int worker) const;
    IFrameClock& clock() { return *clock_; }

    // One pass of a worker over its items (what a tick does); manual services only, or tests.
    void runWorker(int worker);
    // Tests and benchmarks: the counter value the worker sleeps to (the end of the millisecond that
    // holds its earliest due time; kNoWake while none of its items is due: it sleeps until a timer
    // is started, restarted or woken), the wake-ups its thread has had, and whether its thread is
    // asleep now with nothing due.
    static constexpr int64_t kNoWake = INT64_MAX;
    int64_t wakeAt(int worker) const;
    uint64_t wakeUps(int worker) const;
    bool resting(int worker) const;

    // Used by CVideoTimer.
    int add(TIMER_ITEM* item);
    void setPeriod(int worker, TIMER_ITEM* item, int64_t period);
    // The item is due at once, and then every period from there.
    void restart(int worker, TIMER_ITEM* item);
    // An idle item is due again at the first of its periods not yet past.
    void wake(int worker, TIMER_ITEM* item);
    void remove(int worker, TIMER_ITEM* item);

private:
    struct TIMER_WORKER {
        mutable std::mutex lock;  // the worker lock over items
        std::vector<TIMER_ITEM*> items;
        std::mutex signalLock;
        std::condition_variable signal;
        bool tick = false;   // guarded by signalLock (an auto-reset event: look at the items now)
        bool stop = false;   // guarded by signalLock
        bool ended = false;  // guarded by signalLock
        std::shared_ptr<IFrameClock> clock;
        std::atomic<bool> stopping{false};
        // Counter value from which the worker has something to check; it sleeps until then, so
        // idle workers and items between their due times cost no wake-ups.
        std::atomic<int64_t> nextCheck{0};
        std::atomic<uint64_t> wakeUps{0};
        std::atomic<bool> resting{false};
        bool abandoned = false;  // guarded by signalLock: the worker frees itself when it ends
        std::thread thread;
    };

    CVideoTimerService(int workers, IFrameClock* clock, std::unique_ptr<IFrameClock> owned);
    void workerLoop(TIMER_WORKER* worker);
    void runItems(TIMER_WORKER* worker);
    // Wakes a worker to look at its items at once (a timer was started or restarted).
    void kickWorker(TIMER_WORKER* worker);

    int stopWaitMs_ = kStopWaitMs;
    // Shared with every worker, so a worker left behind never reads a freed clock.
    std::shared_ptr<IFrameClock> clock_;
    std::vector<TIMER_WORKER*> workers_;  // abandoned workers are leaked on purpose, see the destructor
};

// One player's timer.
class CVideoTimer {
public:
    CVideoTimer();
    virtual ~CVideoTimer();
    CVideoTimer(const CVideoTimer&) = delete;
    CVideoTimer& operator=(const CVideoTimer&) = delete;

    // 0, or -1 without a service.
    int start(int intervalMs, TimerCallback callback, void* user);
    void setInterval(int intervalMs);
    // The next call comes at the next tick, and the following ones a whole interval apart from it.
    void restart();
    // Its callback had said it is idle and has work again: the next call comes at the next due
    // time of its grid of periods. Nothing when the timer is not idle.
    void wake();
    void stop();
    bool started() const;
    int worker() const;

private:
    CVideoTimerService* service_;
    // start runs on the client's thread while the decoder may already retime: one small lock,
    // taken before a worker lock, never from a worker.
    mutable std::mutex lock_;
    int worker_ = 0;              // guarded by lock_
    TIMER_ITEM* item_ = nullptr;  // guarded by lock_
};
