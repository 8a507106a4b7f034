/*
 * A new thread passes a gate before its function runs: it publishes its kernel id under the
 * record's lock, then waits for as long as it is marked held. That gives the creator time to set a
 * priority by id first. The thread and the handle side each own a share of the record, and joining
 * or detaching gives up the handle's share. Wall time can be redirected through one atomic
 * pointer, while the monotonic clock and sleeping do not look at it.
 */
#include "base/ov_api/ov_os.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <ctime>
#include <mutex>

#include "base/log/ov_dailylogger.h"

// One record per created thread, shared by the thread and the handle's owner: the last of the
// two to let go frees it.
struct OV_ThreadRec {
    pthread_t thread{};
    OV_ThreadFunc func = nullptr;
    void* arg = nullptr;
    std::mutex gateLock;
    std::condition_variable gateCv;
    bool started = false;  // the thread has published its id
    bool held = false;     // the thread waits at the gate before running its function
    uint32_t tid = 0;
    uint32_t exitCode = 0;
    std::atomic<int> owners{2};
};

namespace {

// fetch_sub returns the count before the subtraction, so 1 means the caller was the last owner.
// The record must not be touched after this call.
void dropOwner(OV_ThreadRec* rec)
{
    if (rec->owners.fetch_sub(1) == 1)
        delete rec;
}

void* threadEntry(void* p)
{
    auto* rec = static_cast<OV_ThreadRec*>(p);
    {
        // The lock is released before the thread function runs, so that function never holds up a
        // resume call.
        std::unique_lock<std::mutex> lk(rec->gateLock);
        rec->tid = static_cast<uint32_t>(syscall(SYS_gettid));
        rec->started = true;
        rec->gateCv.notify_all();
        // Testing the flag under the lock means a resume that comes before this wait is not lost:
        // the thread then passes straight through.
        rec->gateCv.wait(lk, [rec] { return !rec->held; });
    }
    // The exit code is stored before the share is dropped, because the record may be gone
    // afterwards.
    rec->exitCode = rec->func(rec->arg);
    dropOwner(rec);
    return nullptr;
}

// The system's thread priorities as nice values.
int priorityToNice(int priority)
{
    if (priority >= 15)
        return -20;
    if (priority <= -15)
        return 19;
    // One priority step is five nice levels with the sign turned: -2 gives 10 and 2 gives -10.
    // Values between the named steps and the extremes are clamped, so 5 gives -20.
    return std::clamp(-priority * 5, -20, 19);
}

int niceToPriority(int nice)
{
    if (nice <= -20)
        return 15;
    if (nice >= 19)
        return -15;
    // Division drops the remainder, so nice 7 reads as -1 and nice 3 as 0. Nice 15 would give -3
    // and is clamped to -2.
    return std::clamp(-nice / 5, -2, 2);
}

std::atomic<OV_WallClock> g_wallClock{nullptr};

}  // namespace

int OV_CreateThread(OV_ThreadFunc func, void* arg, uint32_t flags, uint32_t* threadId, OV_ThreadHandle* handle,
                    int priority, uint32_t stackSize)
{
    if (func == nullptr)
        return -1;
    const bool callerSuspended = (flags & OV_CREATE_SUSPENDED) != 0;
    const bool setPriority = priority != OV_PRIORITY_UNCHANGED;

    auto* rec = new OV_ThreadRec;
    rec->func = func;
    rec->arg = arg;
    // Set before the thread exists, so the thread cannot slip through the gate ahead of the
    // priority change.
    rec->held = callerSuspended || setPriority;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // The system rejects a stack below its minimum, so small requests are raised to it. Zero keeps
    // the default size.
    if (stackSize != 0)
        pthread_attr_setstacksize(&attr, std::max<size_t>(stackSize, PTHREAD_STACK_MIN));
    const int err = pthread_create(&rec->thread, &attr, threadEntry, rec);
    pthread_attr_destroy(&attr);
    if (err != 0) {
        OV_GetLogger()->log(__FILE__, __LINE__, 3, "_beginthreadex failed, errno %d", err);
        // No thread was started to hold the second share, so the record is deleted directly.
        delete rec;
        return -1;
    }

    {
        // Waits until the id is known, since both the id output and the priority call need it. The
        // block ends before OV_ResumeThread is called, which locks the same non-recursive mutex.
        std::unique_lock<std::mutex> lk(rec->gateLock);
        rec->gateCv.wait(lk, [rec] { return rec->started; });
    }
    if (threadId != nullptr)
        *threadId = rec->tid;
    if (setPriority) {
        OV_SetThreadPriority(rec, priority);
        if (!callerSuspended)
            OV_ResumeThread(rec);
    }
    if (handle != nullptr) {
        *handle = rec;
    } else {
        // Nobody will join it: let it run detached and give up our share of the record.
        pthread_detach(rec->thread);
        dropOwner(rec);
    }
    return 0;
}

int OV_ResumeThread(OV_ThreadHandle handle)
{
    if (handle == nullptr)
        return -1;
    std::lock_guard<std::mutex> lk(handle->gateLock);
    if (!handle->held)
        return -1;
    // Cleared under the lock the waiting thread tests it with. A second resume finds the flag down
    // and returns -1.
    handle->held = false;
    handle->gateCv.notify_all();
    return 0;
}

int OV_SetThreadPriority(OV_ThreadHandle handle, int priority)
{
    if (handle == nullptr)
        return -1;
    // Linux keeps a nice value for each thread, so passing a kernel thread id here changes that
    // thread alone.
    return setpriority(PRIO_PROCESS, handle->tid, priorityToNice(priority)) == 0 ? 0 : -1;
}

int OV_GetThreadPriority(OV_ThreadHandle handle)
{
    if (handle == nullptr)
        return 0;
    // getpriority can return -1 as a real nice value, so only errno, cleared first, tells a
    // failure apart. A failure reads as 0, the same as normal priority.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, handle->tid);
    return errno != 0 ? 0 : niceToPriority(nice);
}

int OV_JoinThread(OV_ThreadHandle handle, uint32_t* exitCode)
{
    if (handle == nullptr)
        return -1;
    // A failed join leaves the handle's share in place, so the handle stays valid.
    if (pthread_join(handle->thread, nullptr) != 0)
        return -1;
    // Read only after the join, when the thread has finished writing it, and copied out before
    // dropOwner frees the record.
    uint32_t code = handle->exitCode;
    if (exitCode != nullptr)
        *exitCode = code;
    dropOwner(handle);
    return 0;
}

int OV_Sleep(uint32_t milliseconds)
{
    timespec ts{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    // An interrupted sleep writes the time left back into ts, so the loop resumes with the
    // remainder and not the full time.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
    return 0;
}

int64_t OV_GetMilliseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

uint32_t OV_GetCurrentThreadId()
{
    return static_cast<uint32_t>(syscall(SYS_gettid));
}

bool OV_IsCurrentThread(uint32_t threadId)
{
    return threadId == OV_GetCurrentThreadId();
}

void OV_SetCurrentThreadName(const char* name)
{
    if (name == nullptr)
        return;
    // Linux refuses names longer than 15 characters plus the terminator, so a long name is cut
    // here instead of failing.
    char shortName[16] = {};
    for (size_t i = 0; i < sizeof(shortName) - 1 && name[i] != '\0'; ++i)
        shortName[i] = name[i];
    pthread_setname_np(pthread_self(), shortName);
}

int64_t OV_GetUtcMilliseconds()
{
    // The pointer is loaded once, so a clock removed by another thread between the test and the
    // call cannot lead to a null call.
    if (OV_WallClock clock = g_wallClock.load())
        return clock();
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

OV_DateTime OV_ToLocalTime(int64_t utcMilliseconds)
{
    int64_t seconds = utcMilliseconds / 1000;
    int64_t millis = utcMilliseconds % 1000;
    // Division rounds toward zero, so times before 1970 need a borrow: -1 gives second 0 and -1
    // ms, which becomes second -1 and 999 ms.
    if (millis < 0) {
        millis += 1000;
        seconds -= 1;
    }
    const time_t t = static_cast<time_t>(seconds);
    tm local{};
    localtime_r(&t, &local);
    return OV_DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,           local.tm_hour,
                       local.tm_min,         local.tm_sec,     static_cast<int>(millis)};
}

OV_DateTime OV_GetLocalTime()
{
    return OV_ToLocalTime(OV_GetUtcMilliseconds());
}

void OV_SetWallClock(OV_WallClock clock)
{
    g_wallClock.store(clock);
}
