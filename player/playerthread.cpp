/*
 * Calls a subclass's run() in a loop on one std::thread until a stop is requested or run() returns
 * a negative value. start(), stop() and kill() share the two flags and the thread handle under
 * lock_. The loop's end resets the flags and signals ended_, on which kill() waits with a time
 * limit.
 */
#include "player/playerthread.h"

#include <pthread.h>

#include "base/log/clogger.h"

namespace ovela {

ThreadBase::~ThreadBase()
{
    // Derived destructors stop the thread before their members go; this is the last guard.
    stop();
}

bool ThreadBase::start()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (!stopRequested_.load() || running_.load()) {
        return true;
    }
    // A loop that ended by itself leaves its thread joinable, and assigning over a joinable
    // std::thread terminates the program.
    if (thread_.joinable()) {
        thread_.join();
    }
    stopRequested_.store(false);
    running_.store(true);
    thread_ = std::thread(&ThreadBase::procedure, this);
    return true;
}

void ThreadBase::procedure()
{
    pthread_setname_np(pthread_self(), name_);
    while (!stopRequested_.load()) {
        if (run() < 0) {
            QEL_LOG(LOG_INFO, "player: thread %s exit because of return value", name_);
            break;
        }
    }
    std::lock_guard<std::mutex> guard(lock_);
    stopRequested_.store(true);
    running_.store(false);
    ended_.notify_all();
}

bool ThreadBase::stop()
{
    std::unique_lock<std::mutex> lock(lock_);
    stopRequested_.store(true);
    if (!thread_.joinable()) {
        return true;
    }
    if (thread_.get_id() == std::this_thread::get_id()) {
        return true;
    }
    // Moved out and joined without the lock, because the ending loop takes lock_ itself to reset
    // the flags.
    std::thread thread = std::move(thread_);
    lock.unlock();
    thread.join();
    return true;
}

bool ThreadBase::kill()
{
    std::unique_lock<std::mutex> lock(lock_);
    stopRequested_.store(true);
    if (!thread_.joinable() || thread_.get_id() == std::this_thread::get_id()) {
        return true;
    }
    if (!ended_.wait_for(lock, std::chrono::milliseconds(kKillWaitMs), [this] { return !running_.load(); })) {
        QEL_LOG(LOG_SEVERE, "player: thread %s did not stop within %d ms, left running", name_, kKillWaitMs);
        thread_.detach();
        return true;
    }
    std::thread thread = std::move(thread_);
    lock.unlock();
    thread.join();
    return true;
}

}  // namespace ovela
