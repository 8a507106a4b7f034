// The answers that operations waiting on the UI thread take: a copy of each answer by its request's
// number, so an answer that arrives before its wait starts is kept and a late answer of an earlier
// request never ends a new wait.
//
// Threads: Keep on the logic thread; Wait on the UI thread; the rest on any. Guarded by lock_.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>

#include "logic/core/logicmessage.h"

class CAnswerWaits {
public:
    void Keep(const LOGIC_COMMAND& answer);
    // Waits at most ms for the answer of the request numbered seq; true (and the answer taken out)
    // when it came.
    bool Wait(int32_t seq, int ms, LOGIC_COMMAND* answer);
    // Whether a fetch that waits is under way: only then are alarm-scheme part answers kept.
    void SetWaiting(bool waiting);
    bool Waiting();

private:
    std::mutex lock_;
    std::condition_variable cv_;
    std::map<int32_t, LOGIC_COMMAND> answers_;
    bool waiting_ = false;
};
