// An auto-reset event over a condition variable: Set wakes one waiter (or the next Wait), and
// the wait clears it. Used where a worker idles until work arrives or a short time passes.
//
// Threads: Set from any thread; Wait from the worker that owns the event.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

class OV_Event {
public:
    void Set()
    {
        {
            std::lock_guard<std::mutex> guard(lock_);
            signalled_ = true;
        }
        cond_.notify_one();
    }
    // True when the event was set (and is now cleared), false after the time-out.
    bool Wait(uint32_t milliseconds)
    {
        std::unique_lock<std::mutex> guard(lock_);
        bool set = cond_.wait_for(guard, std::chrono::milliseconds(milliseconds), [this] { return signalled_; });
        signalled_ = false;
        return set;
    }

private:
    std::mutex lock_;
    std::condition_variable cond_;
    bool signalled_ = false;  // guarded by lock_
};
