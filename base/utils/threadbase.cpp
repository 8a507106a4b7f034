/*
 * Runs a worker thread that calls run() in a loop until it is told to end. start() creates the
 * thread on threadProc, and stop() asks it to end, wakes it and joins it. The two sides meet in
 * state_, which goes from idle to running to stopping, and back to idle only in stop() or when
 * creation fails.
 */
#include "base/utils/threadbase.h"

#include "base/log/ov_dailylogger.h"

ThreadBase::ThreadBase(int stackSize, const char* name) : stackSize_(stackSize), name_(name != nullptr ? name : "") {}

ThreadBase::~ThreadBase()
{
    ThreadBase::stop();
}

bool ThreadBase::start()
{
    if (state_.load() != kIdle)
        return true;
    // Set before the thread exists: threadProc loops only while it reads kRunning, and might
    // otherwise end without one pass.
    state_.store(kRunning);
    uint32_t id = 0;
    if (OV_CreateThread(&ThreadBase::threadProc, this, 0, &id, &handle_, OV_PRIORITY_UNCHANGED,
                        static_cast<uint32_t>(stackSize_)) != 0) {
        state_.store(kIdle);
        return false;
    }
    threadId_.store(id);
    return true;
}

uint32_t ThreadBase::threadProc(void* arg)
{
    auto* self = static_cast<ThreadBase*>(arg);
    if (self == nullptr)
        return 0;
    // Stored here as well, so a run() that calls stop() at once already sees its own id.
    self->threadId_.store(OV_GetCurrentThreadId());
    if (!self->name_.empty())
        OV_SetCurrentThreadName(self->name_.c_str());
    while (self->state_.load() == kRunning) {
        if (self->run() < 0) {
            // The thread's id stands for its handle on this platform.
            OV_GetLogger()->log(__FILE__, __LINE__, OV_DailyLogger::kInfo, "thread=%d exit because of return value!",
                                static_cast<int>(OV_GetCurrentThreadId()));
            // Not kIdle, because the ended thread still has to be joined by stop().
            self->state_.store(kStopping);
            return 0;
        }
    }
    return 0;
}

bool ThreadBase::stop()
{
    if (state_.load() == kIdle)
        return true;
    state_.store(kStopping);
    // A thread cannot join itself. The state is already kStopping, so the loop ends after this
    // pass.
    if (OV_IsCurrentThread(threadId_.load())) {
        OV_GetLogger()->log(__FILE__, __LINE__, OV_DailyLogger::kError,
                            "thread close in self, should not do this!!!! thread = %d",
                            static_cast<int>(threadId_.load()));
        return false;
    }
    // Comes after the state change, so a woken run() returns to a loop that ends.
    wakeForStop();
    OV_JoinThread(handle_, nullptr);
    handle_ = nullptr;
    threadId_.store(0);
    state_.store(kIdle);
    return true;
}
