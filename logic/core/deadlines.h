// The deadlines of a request, from the server to the window that sent it, each longer than the one
// before it so that the nearer end reports a silence first:
//   1. a CMS or DMS session answers a request its server has not answered with LR_TIMED_OUT;
//   2. a processor answers a request it keeps pending with LR_TIMED_OUT (what no session answers:
//      a module gone or a message dropped on its way);
//   3. the main window's copy of a request (or of an event for the UI thread) goes, since the
//      answer it waits for will not come (the time-out answer of 2 found it before).
// All three run on the deadline clock (logic/core/deadlineclock.h).
#pragma once

#include <cstdint>

inline constexpr int32_t kServerAnswerTimeoutMs = 60000;
inline constexpr int32_t kPendingRequestTimeoutMs = 90000;
inline constexpr int64_t kWindowCopyLifetimeMs = 120000;

static_assert(kServerAnswerTimeoutMs < kPendingRequestTimeoutMs,
              "a processor's pending request outlasts its session's answer time-out");
static_assert(kPendingRequestTimeoutMs < kWindowCopyLifetimeMs,
              "the main window's copy outlasts the processor's time-out answer");
