// Periodic timers on one thread of their own, in place of per-thread window timers (the 100 ms
// ageing of overlays, schedules): SetTimer gives an id, the callback runs on
// the service's thread every interval until KillTimer.
//
// Threads: SetTimer and KillTimer from any thread. Callbacks run one at a time on the service
// thread ("timer-service"), which starts with the first timer. Once KillTimer returns, the
// timer's callback is not running and will not run again (KillTimer from inside that callback
// itself only marks it).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

class OV_TimerService {
public:
    OV_TimerService() = default;
    // Kills every timer and joins the thread.
    ~OV_TimerService();
    OV_TimerService(const OV_TimerService&) = delete;
    OV_TimerService& operator=(const OV_TimerService&) = delete;

    // First call after firstDelayMs, then every intervalMs (at least 1). Returns the id (1 or
    // more), or -1 for a negative time or an empty callback.
    int32_t SetTimer(int64_t intervalMs, int64_t firstDelayMs, std::function<void()> callback);
    // 0, or -1 when there is no such timer.
    int32_t KillTimer(int32_t id);
    size_t Count();

private:
    struct Timer {
        int64_t interval;
        int64_t due;  // monotonic ms
        std::function<void()> callback;
    };
    void Loop();

    std::mutex lock_;
    std::condition_variable changed_;  // a timer was added or removed, or the service stops
    std::condition_variable idle_;     // a callback finished
    std::map<int32_t, Timer> timers_;  // guarded by lock_
    int32_t lastId_ = 0;               // guarded by lock_
    int32_t running_ = 0;              // id whose callback runs now; guarded by lock_
    bool stopping_ = false;            // guarded by lock_
    std::thread::id serviceThread_;
    std::thread thread_;
};
