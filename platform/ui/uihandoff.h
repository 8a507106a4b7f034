// Hand-offs between a worker thread and the UI thread through Qt's event queue.
//
// Qt passes a posted event (and a blocking queued call) to the UI thread under its own locks. The
// system's Qt is not built with ThreadSanitizer, so in such a build those locks are invisible and
// every field of a posted event looks raced. These calls state the hand-off for that build (a
// release by the sender before posting, an acquire by the UI thread before the first read); in
// every other build they are empty.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define QEL_UI_HANDOFF_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QEL_UI_HANDOFF_TSAN 1
#endif
#endif

#ifdef QEL_UI_HANDOFF_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace qel::ui {

// The sender's writes to *object so far are seen by the thread that acquires it.
inline void ReleaseHandoff([[maybe_unused]] const void* object)
{
#ifdef QEL_UI_HANDOFF_TSAN
    __tsan_release(const_cast<void*>(object));
#endif
}

inline void AcquireHandoff([[maybe_unused]] const void* object)
{
#ifdef QEL_UI_HANDOFF_TSAN
    __tsan_acquire(const_cast<void*>(object));
#endif
}

}  // namespace qel::ui
