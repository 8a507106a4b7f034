// The player library's small looping thread: run() does one pass of work and is called until a
// stop is asked or it returns a negative value.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace ovela {

class ThreadBase {
public:
    // Threads run with the system's default stack size.
    ThreadBase() = default;
    // Stops the thread first.
    virtual ~ThreadBase();
    ThreadBase(const ThreadBase&) = delete;
    ThreadBase& operator=(const ThreadBase&) = delete;

    // Starts the thread when it is not running; true.
    virtual bool start();
    // Asks the thread to stop and waits for it (returns at once on the thread itself); true.
    virtual bool stop();
    // Like stop, but waits at most kKillWaitMs; a thread that does not end is left behind.
    virtual bool kill();
    virtual int run() = 0;

    bool running() const { return running_.load(); }
    bool stopRequested() const { return stopRequested_.load(); }
    static constexpr int kKillWaitMs = 2000;

protected:
    // Sets the name the thread shows in top -H; before start().
    void setName(const char* name) { name_ = name; }

private:
    void procedure();

    std::atomic<bool> running_{false};
    std::atomic<bool> stopRequested_{true};
    std::mutex lock_;
    std::condition_variable ended_;
    std::thread thread_;
    const char* name_ = "ovela-thread";
};

}  // namespace ovela
