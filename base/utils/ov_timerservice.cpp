/*
 * Runs repeating callbacks one after another on a single thread, which the first SetTimer starts.
 * Loop picks the timer with the earliest due time, waits on changed_ until then and calls it with
 * lock_ released. The same lock guards the timer map and the running id, through which KillTimer
 * waits for a callback in progress.
 */
#include "base/utils/ov_timerservice.h"

#include "base/ov_api/ov_os.h"

OV_TimerService::~OV_TimerService()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Set under the lock, so Loop cannot miss the wake-up between its check and its wait.
        stopping_ = true;
        timers_.clear();
    }
    changed_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

int32_t OV_TimerService::SetTimer(int64_t intervalMs, int64_t firstDelayMs, std::function<void()> callback)
{
    if (intervalMs < 0 || firstDelayMs < 0 || !callback) {
        return -1;
    }
    std::lock_guard<std::mutex> guard(lock_);
    do {
        // Ids stay positive: after 0x7FFFFFFF they restart at 1 and skip those in use.
        lastId_ = lastId_ >= 0x7FFFFFFF ? 1 : lastId_ + 1;
    } while (timers_.count(lastId_) != 0);
    timers_[lastId_] = Timer{intervalMs < 1 ? 1 : intervalMs, OV_GetMilliseconds() + firstDelayMs, std::move(callback)};
    if (!thread_.joinable()) {
        thread_ = std::thread([this] { Loop(); });
    }
    changed_.notify_all();
    return lastId_;
}

int32_t OV_TimerService::KillTimer(int32_t id)
{
    std::unique_lock<std::mutex> guard(lock_);
    if (timers_.erase(id) == 0) {
        return -1;
    }
    // A callback that kills its own timer must not wait here, as it would wait for itself to end.
    if (std::this_thread::get_id() != serviceThread_) {
        idle_.wait(guard, [&] { return running_ != id; });
    }
    changed_.notify_all();
    return 0;
}

size_t OV_TimerService::Count()
{
    std::lock_guard<std::mutex> guard(lock_);
    return timers_.size();
}

void OV_TimerService::Loop()
{
    OV_SetCurrentThreadName("timer-service");
    std::unique_lock<std::mutex> guard(lock_);
    serviceThread_ = std::this_thread::get_id();
    while (!stopping_) {
        if (timers_.empty()) {
            changed_.wait(guard);
            continue;
        }
        auto next = timers_.begin();
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            if (it->second.due < next->second.due) {
                next = it;
            }
        }
        const int64_t now = OV_GetMilliseconds();
        if (next->second.due > now) {
            changed_.wait_for(guard, std::chrono::milliseconds(next->second.due - now));
            continue;
        }
        const int32_t id = next->first;
        // The interval counts from now, so late runs are not made up: due at 1000, seen at 1030,
        // interval 100 gives 1130.
        next->second.due = now + next->second.interval;
        // The copy keeps the function alive if KillTimer erases the entry during the call.
        std::function<void()> callback = next->second.callback;
        running_ = id;
        guard.unlock();
        callback();
        guard.lock();
        running_ = 0;
        idle_.notify_all();
    }
}
