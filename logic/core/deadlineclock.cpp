/*
 * Holds one process-wide clock pointer in an atomic, read and replaced without a lock.
 */
#include "logic/core/deadlineclock.h"

#include <atomic>

#include "base/ov_api/ov_os.h"

namespace {
std::atomic<DeadlineClockFn> g_clock{nullptr};
}  // namespace

int64_t DeadlineNowMs()
{
    // Loaded once, so the null check and the call use the same pointer.
    const DeadlineClockFn clock = g_clock.load();
    return clock != nullptr ? clock() : OV_GetMilliseconds();
}

void SetDeadlineClock(DeadlineClockFn clock)
{
    g_clock.store(clock);
}
