// The wait for the answer to a cruise-document save (request 1405): the UI thread sends the
// request and blocks for at most the time-out; the answer arrives on the logic thread. Only the
// answer to the request being waited for ends the wait: a late answer to an earlier save (after
// its time-out) is dropped instead of satisfying the next one.
//
// Threads: Deliver from any thread (the logic thread); Begin and Wait on one thread (the UI).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

#include "logic/core/logicmessage.h"

class CCruiseSaveWait {
public:
    // Drops any answer kept and starts keeping answers; call before sending the request, so an
    // answer that comes back before Wait is not lost.
    void Begin();
    // Keeps an answer for the waiting thread; -1 when no wait was ever begun (nothing kept).
    int Deliver(const LOGIC_COMMAND& answer);
    // Blocks until the answer with this sequence number arrives (true, copied to *answer) or the
    // time-out in milliseconds has passed (false). Other answers are dropped.
    bool Wait(int32_t seq, int timeoutMs, LOGIC_COMMAND* answer);

private:
    std::mutex lock_;
    std::condition_variable arrived_;
    std::deque<LOGIC_COMMAND> answers_;
    bool begun_ = false;
};
