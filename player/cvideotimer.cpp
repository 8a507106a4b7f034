/*
 * Calls timer callbacks at their periods on a fixed set of worker threads. A CVideoTimer owns one
 * TIMER_ITEM, which the service puts on its least loaded worker; workerLoop sleeps until the
 * worker's earliest due time, and runItems then calls what is due. Adding, restarting or waking an
 * item zeroes nextCheck under the worker's lock and kicks the thread. That lock guards the items
 * and is held through callbacks, while a second one guards the sleep and stop flags. A timer has
 * to be stopped before its service is destroyed, since the service frees the items still listed.
 */
#include "player/cvideotimer.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>

#include "base/log/clogger.h"

namespace {

class SteadyClock : public IFrameClock {
public:
    int64_t now() override
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    // Must match the nanoseconds now() counts: periods and wake-up times are computed from it.
    int64_t frequency() override { return 1000000000; }
};

std::mutex serviceLock;
std::unique_ptr<CVideoTimerService> service;  // guarded by serviceLock
// A copy of service's pointer that current() can read without taking serviceLock.
std::atomic<CVideoTimerService*> serviceView{nullptr};

// The processors this process may run on (its affinity, as an operator or a launcher set it), else
// the machine's.
int UsableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) {
            return count;
        }
    }
    // hardware_concurrency() may return 0 when the number is unknown; one worker is the least the
    // service can run with.
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// To the end of the counter's millisecond that holds the earliest due time: everything due within
// it is served by one wake-up.
int64_t WakeTarget(int64_t next, int64_t frequency)
{
    if (next == CVideoTimerService::kNoWake) {
        return CVideoTimerService::kNoWake;
    }
    // At least 1, or a counter slower than 1000 a second would divide by zero below.
    const int64_t unit = std::max<int64_t>(frequency / 1000, 1);
    // Rounds up: at 1000000000 counts a second the unit is 1000000, so 5200000 becomes 6000000 and
    // 6000000 stays. Zero means at once.
    return next <= 0 ? 0 : (next + unit - 1) / unit * unit;
}

}  // namespace

// A clock passed in is borrowed, hence the empty deleter, and must outlive the service. An owned
// clock is shared with the workers, so one left behind can still read it after the service is
// gone.
CVideoTimerService::CVideoTimerService(int workers, IFrameClock* clock, std::unique_ptr<IFrameClock> owned)
    : clock_(clock != nullptr ? std::shared_ptr<IFrameClock>(clock, [](IFrameClock*) {})
                              : std::shared_ptr<IFrameClock>(std::move(owned)))
{
    for (int i = 0; i < workers; ++i) {
        workers_.push_back(new TIMER_WORKER);
        workers_.back()->clock = clock_;
    }
}

std::unique_ptr<CVideoTimerService> CVideoTimerService::create(int workers, int stopWaitMs)
{
    if (workers <= 0) {
        workers = UsableProcessors();
    }
    std::unique_ptr<CVideoTimerService> s(new CVideoTimerService(workers, nullptr, std::make_unique<SteadyClock>()));
    s->stopWaitMs_ = stopWaitMs;
    try {
        // Threads start only when the worker list and the stop wait are complete. If one fails to
        // start, destroying s stops those already running.
        for (TIMER_WORKER* worker : s->workers_) {
            worker->thread = std::thread(&CVideoTimerService::workerLoop, s.get(), worker);
        }
    } catch (const std::system_error& e) {
        QEL_LOG(LOG_SEVERE, "player: cannot start the frame timer: %s", e.what());
        return nullptr;
    }
    return s;
}

// Starts no threads: the caller moves the clock and serves the items through runWorker().
std::unique_ptr<CVideoTimerService> CVideoTimerService::createManual(int workers, IFrameClock* clock)
{
    return std::unique_ptr<CVideoTimerService>(new CVideoTimerService(std::max(workers, 1), clock, nullptr));
}

CVideoTimerService::~CVideoTimerService()
{
    for (size_t i = 0; i < workers_.size(); ++i) {
        TIMER_WORKER* worker = workers_[i];
        bool ended = true;
        if (worker->thread.joinable()) {
            std::unique_lock<std::mutex> lock(worker->signalLock);
            // Atomic because runItems reads it without signalLock, to leave between two items;
            // stop is the flag the sleeping thread checks.
            worker->stopping.store(true);
            worker->stop = true;
            worker->signal.notify_all();
            // The wait releases signalLock so the worker can report its end. Workers are waited
            // for in turn: two stuck ones at 100 ms each take 200 ms.
            ended = worker->signal.wait_for(lock, std::chrono::milliseconds(stopWaitMs_),
                                            [worker] { return worker->ended; });
            if (!ended) {
                // Set under the lock the worker holds when it reports its end, so exactly one side
                // frees the worker.
                worker->abandoned = true;
            }
        }
        if (!ended) {
            // A callback that does not return: the worker is left behind (never killed, which
            // could leave its lock held) and frees itself if it ever ends.
            QEL_LOG(LOG_SEVERE, "player: frame timer worker %zu did not stop within %d ms, left running", i,
                    stopWaitMs_);
            worker->thread.detach();
            continue;
        }
        if (worker->thread.joinable()) {
            worker->thread.join();
        }
        for (TIMER_ITEM* item : worker->items) {
            delete item;
        }
        delete worker;
    }
}

CVideoTimerService* CVideoTimerService::current()
{
    return serviceView.load();
}

void CVideoTimerService::install(std::unique_ptr<CVideoTimerService> s)
{
    std::lock_guard<std::mutex> guard(serviceLock);
    service = std::move(s);
    serviceView.store(service.get());
}

std::unique_ptr<CVideoTimerService> CVideoTimerService::uninstall()
{
    std::lock_guard<std::mutex> guard(serviceLock);
    serviceView.store(nullptr);
    return std::move(service);
}

size_t CVideoTimerService::itemCount(int worker) const
{
    std::lock_guard<std::mutex> guard(workers_[worker]->lock);
    return workers_[worker]->items.size();
}

void CVideoTimerService::kickWorker(TIMER_WORKER* worker)
{
    {
        std::lock_guard<std::mutex> guard(worker->signalLock);
        // The flag outlasts the notification: a kick that arrives while the worker is in runItems
        // is found before its next sleep.
        worker->tick = true;
    }
    worker->signal.notify_one();
}

void CVideoTimerService::workerLoop(TIMER_WORKER* worker)
{
    pthread_setname_np(pthread_self(), "frame-timer");
    const int64_t frequency = worker->clock->frequency();
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(worker->signalLock);
            // The worker's own tick: it sleeps to its earliest due time (none: until a timer is
            // started, restarted or woken), so a picture costs one wake-up.
            const auto woken = [worker] { return worker->stop || worker->tick; };
            const int64_t target = WakeTarget(worker->nextCheck.load(), frequency);
            if (target == kNoWake) {
                worker->resting.store(true);
                worker->signal.wait(lock, woken);
                worker->resting.store(false);
            } else {
                // A late item is served on the next tick, a millisecond on, as the catch-up goes.
                int64_t waitCounts = target - worker->clock->now();
                if (waitCounts <= 0) {
                    waitCounts = std::max<int64_t>(frequency / 1000, 1);
                }
                // Converts counts to nanoseconds, capped at an hour, after which the loop just
                // looks again. The added 1 makes up for the truncation, so the sleep does not end
                // short: 5 counts at 1000 a second give 5000001.
                const int64_t ns =
                    waitCounts >= frequency * 3600
                        ? int64_t{3600} * 1000000000
                        : static_cast<int64_t>(static_cast<double>(waitCounts) * 1e9 / static_cast<double>(frequency)) +
                              1;
                worker->signal.wait_until(lock, std::chrono::steady_clock::now() + std::chrono::nanoseconds(ns), woken);
            }
            worker->wakeUps.fetch_add(1, std::memory_order_relaxed);
            if (worker->stop) {
                worker->ended = true;
                worker->signal.notify_all();
                if (!worker->abandoned) {
                    return;
                }
                // The service is gone: the worker frees what it left behind.
                lock.unlock();
                for (TIMER_ITEM* item : worker->items) {
                    delete item;
                }
                delete worker;
                return;
            }
            worker->tick = false;
        }
        runItems(worker);
    }
}

void CVideoTimerService::runWorker(int index)
{
    runItems(workers_[index]);
}

int64_t CVideoTimerService::wakeAt(int worker) const
{
    return WakeTarget(workers_[worker]->nextCheck.load(), clock_->frequency());
}

uint64_t CVideoTimerService::wakeUps(int worker) const
{
    return workers_[worker]->wakeUps.load(std::memory_order_relaxed);
}

bool CVideoTimerService::resting(int worker) const
{
    return workers_[worker]->resting.load();
}

// Holds the worker's lock for the whole pass, callbacks included. The list cannot change under the
// loop, and a callback must not call a timer method that takes this same lock.
void CVideoTimerService::runItems(TIMER_WORKER* worker)
{
    std::lock_guard<std::mutex> guard(worker->lock);
    int64_t next = INT64_MAX;
    for (TIMER_ITEM* item : worker->items) {
        if (worker->stopping.load()) {
            return;  // the service may be gone once a stop was asked
        }
        if (item->idle) {
            continue;  // woken by its timer when it has work
        }
        int64_t now = worker->clock->now();
        // restart() sets 0, which makes the item due now and starts its schedule afresh from this
        // moment.
        if (item->due <= 0) {
            item->due = now;
        }
        if (now < item->due) {
            item->late = 0;
            next = std::min(next, item->due);
            continue;
        }
        item->callback(item, item->user, item->late);
        // Counts on from the due time, not from now, so delays do not add up. With due 100, period
        // 40 and a callback that returns at 150, due becomes 140; that is past, so the next call
        // is told it is late and moves due to 180.
        item->due += item->period;
        item->late = 1;
        // The callback receives the item and may have set it idle; it then asks for no wake-up
        // until wake() or restart().
        if (item->idle) {
            continue;
        }
        // The check that follows the call, on the clock as it is now that the callback returned:
        // an item not yet due again is on time; one due already (its callback overran, or the
        // worker is behind) is served at once and told it is late.
        const int64_t after = worker->clock->now();
        if (after < item->due) {
            item->late = 0;
            next = std::min(next, item->due);
        } else {
            next = std::min(next, after);
        }
    }
    worker->nextCheck.store(next);
}

// Takes the worker with the fewest items, the lowest index on a tie: counts 2, 1, 1 give worker 1.
// The caller keeps the returned index, which the other calls need to find the item.
int CVideoTimerService::add(TIMER_ITEM* item)
{
    int chosen = 0;
    size_t lowest = itemCount(0);
    for (int i = 1; i < workerCount(); ++i) {
        size_t count = itemCount(i);
        if (count < lowest) {
            lowest = count;
            chosen = i;
        }
    }
    {
        std::lock_guard<std::mutex> guard(workers_[chosen]->lock);
        workers_[chosen]->items.push_back(item);
        workers_[chosen]->nextCheck.store(0);
    }
    kickWorker(workers_[chosen]);
    return chosen;
}

void CVideoTimerService::setPeriod(int worker, TIMER_ITEM* item, int64_t period)
{
    // The next due time stays as it is, so the worker's sleep to it stays right: no wake-up.
    std::lock_guard<std::mutex> guard(workers_[worker]->lock);
    item->period = period;
}

void CVideoTimerService::restart(int worker, TIMER_ITEM* item)
{
    {
        std::lock_guard<std::mutex> guard(workers_[worker]->lock);
        item->due = 0;
        item->late = 0;
        item->idle = false;
        workers_[worker]->nextCheck.store(0);
    }
    kickWorker(workers_[worker]);
}

// Does nothing unless the item is idle, so repeated calls do not disturb a running schedule.
void CVideoTimerService::wake(int worker, TIMER_ITEM* item)
{
    {
        std::lock_guard<std::mutex> guard(workers_[worker]->lock);
        if (!item->idle) {
            return;
        }
        item->idle = false;
        item->late = 0;
        const int64_t now = workers_[worker]->clock->now();
        if (item->due > 0 && item->due < now && item->period > 0) {
            // Skips the periods missed while idle but keeps the old rhythm: due 100, now 250,
            // period 40 adds 160, so the next call is at 260 and not in a burst.
            item->due += (now - item->due + item->period - 1) / item->period * item->period;
        }
        workers_[worker]->nextCheck.store(0);
    }
    kickWorker(workers_[worker]);
}

// Waits for a pass in progress, so once it returns the worker no longer uses the item and the
// caller may delete it.
void CVideoTimerService::remove(int worker, TIMER_ITEM* item)
{
    std::lock_guard<std::mutex> guard(workers_[worker]->lock);
    auto& items = workers_[worker]->items;
    items.erase(std::remove(items.begin(), items.end(), item), items.end());
}

// The service is looked up once, here: a timer built before install() has none, and its start()
// returns -1.
CVideoTimer::CVideoTimer() : service_(CVideoTimerService::current()) {}

CVideoTimer::~CVideoTimer()
{
    stop();
}

bool CVideoTimer::started() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return item_ != nullptr;
}

int CVideoTimer::worker() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return worker_;
}

int CVideoTimer::start(int intervalMs, TimerCallback callback, void* user)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (service_ == nullptr || item_ != nullptr) {
        return -1;
    }
    auto* item = new TIMER_ITEM;
    // Widened before multiplying, since 40 ms * 1000000000 does not fit an int; the result is
    // 40000000 counts.
    item->period = static_cast<int64_t>(intervalMs) * service_->clock().frequency() / 1000;
    item->callback = callback;
    item->user = user;
    // The worker is kicked inside add(), so the first callback can run before start() returns.
    worker_ = service_->add(item);
    item_ = item;
    return 0;
}

// Has no effect before start() or after stop(); the interval is not remembered for a later start.
void CVideoTimer::setInterval(int intervalMs)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (item_ != nullptr) {
        service_->setPeriod(worker_, item_, static_cast<int64_t>(intervalMs) * service_->clock().frequency() / 1000);
    }
}

void CVideoTimer::restart()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (item_ != nullptr) {
        service_->restart(worker_, item_);
    }
}

void CVideoTimer::wake()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (item_ != nullptr) {
        service_->wake(worker_, item_);
    }
}

// Must not be called from a callback of the same worker: remove() would wait for the lock that
// callback runs under. A second stop does nothing, and start() may follow.
void CVideoTimer::stop()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (item_ != nullptr) {
        service_->remove(worker_, item_);
        delete item_;
        item_ = nullptr;
    }
}
