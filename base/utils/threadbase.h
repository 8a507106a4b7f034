// Base of every worker thread: run() does one pass of work and is called in a loop on the
// thread until stop() is asked from another thread or run() returns a negative value.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "base/ov_api/ov_os.h"

class ThreadBase {
public:
    enum State { kIdle = 0, kRunning = 1, kStopping = 2 };

    // name (optional) is given to the thread so it shows in top -H and gdb.
    explicit ThreadBase(int stackSize = 0, const char* name = nullptr);
    // Stops and joins the thread first; must not run on the worker thread itself.
    virtual ~ThreadBase();
    ThreadBase(const ThreadBase&) = delete;
    ThreadBase& operator=(const ThreadBase&) = delete;

    // True when the thread runs (or was already started, or stopped itself and waits for stop()).
    // Called on the controlling thread.
    virtual bool start();
    // True when the thread is stopped and joined (or was never started); false when called on
    // the worker thread itself. Blocks until the current run() returns.
    virtual bool stop();
    // One pass of work: 0 or more to be called again, negative to end the thread. Must return
    // within a bounded time (one sleep, one socket poll, or one idle wait that wakeForStop ends).
    virtual int run() = 0;

    bool isStopRequested() const { return state_.load() != kRunning; }
    int state() const { return state_.load(); }
    uint32_t threadId() const { return threadId_.load(); }

    static uint32_t threadProc(void* arg);

protected:
    // Called by stop() on the controlling thread once the stop is asked: a run() that idles on an
    // event for longer than a moment sets it here, so stop() does not wait the idle out. A derived
    // class that overrides it stops the thread in its own destructor.
    virtual void wakeForStop() {}
    // Cut to 15 characters by the system.
    const std::string& threadName() const { return name_; }

private:
    int32_t stackSize_;
    std::atomic<int32_t> state_{kIdle};
    OV_ThreadHandle handle_ = nullptr;
    std::atomic<uint32_t> threadId_{0};
    std::string name_;
};
