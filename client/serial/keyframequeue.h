// CKeyFrameQueue: the key frames read off the port and not yet acted on, between the port's
// thread and the UI thread. It holds at most its capacity: when it is full the port's thread
// waits for room and the port's own buffer holds what comes meanwhile, so that a flood on the
// line costs bounded memory, and the UI thread is handed one drain at a time, never one posted
// piece of work per frame. While coalescing is on, a layout command (the layout key, its digits
// and Enter) queued right behind another one replaces it: only the newest layout would stay on
// the screen.
//
// Threads: Push on the port's thread; Take and SetCoalescing on the UI thread; Wake from
// the thread that stops the port's. Guarded by its own lock.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "client/serial/keyframe.h"

class CKeyFrameQueue {
public:
    enum class PushResult {
        kQueued,    // a drain is already due
        kDrainDue,  // queued into an idle queue: the caller posts a drain
        kStopped,   // stopping() held while the queue was full: the frame was not queued
    };

    explicit CKeyFrameQueue(size_t capacity) : capacity_(capacity > 0 ? capacity : 1) {}

    // Appends a frame, first waiting while the queue is full until a Take makes room or
    // stopping() holds (checked again after each Wake).
    PushResult Push(KeyFrame frame, const std::function<bool()>& stopping);
    // Takes up to max frames from the front. *more: frames remain, the drain stays due and the
    // caller posts it again; otherwise the next Push posts the next one.
    std::vector<KeyFrame> Take(size_t max, bool* more);
    // Wakes a Push waiting for room so that it checks stopping() again.
    void Wake();
    // Whether the keys act where a layout command is only a layout change (the main view, not
    // locked): the UI thread says so after each drain.
    void SetCoalescing(bool on);

    size_t Size() const;
    size_t Capacity() const { return capacity_; }
    // Layout commands replaced by a newer one since the start.
    uint64_t Coalesced() const;

private:
    // Removes a whole layout command queued right before the one the newest frame completed.
    void CoalesceTail();

    const size_t capacity_;
    mutable std::mutex lock_;
    std::condition_variable room_;
    std::deque<KeyFrame> frames_;  // guarded by lock_
    bool drainDue_ = false;        // guarded by lock_
    bool coalescing_ = false;      // guarded by lock_
    uint64_t coalesced_ = 0;       // guarded by lock_
};
