// The clock the logic module's deadlines run on: the pending requests of every processor and what
// the CMS, DMS and RTSP sessions have in flight. A steady clock in milliseconds
// (OV_GetMilliseconds) unless a test sets its own, so that an hour of deadlines passes in a
// moment of real time.
//
// Threads: any; the clock is read on every processor's and session's thread.
#pragma once

#include <cstdint>

using DeadlineClockFn = int64_t (*)();

// Now, on the deadline clock.
int64_t DeadlineNowMs();
// Sets the clock (null: the steady clock again). Process-wide; a test sets it before its
// requests go out, to a clock that starts near the steady clock's now and never runs back.
void SetDeadlineClock(DeadlineClockFn clock);
