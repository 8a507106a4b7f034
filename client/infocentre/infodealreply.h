// The CMS's answer to a handling request (1626): the information centre owns one, the logic
// thread signals it when the answer arrives, and the handling dialogs wait on it.
//
// Threads: Signal from the logic thread; Reset and Wait from the UI thread. It is made with the
// centre, not signalled and auto-reset: an answer with no dialog waiting leaves it set, and the
// next sending's Reset clears it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

struct InfoDealAnswer {
    int result = 0;    // 0 when the CMS took the handling
    std::string text;  // the answer's event text, shown when it refused
};

class CInfoDealReply {
public:
    void Reset()
    {
        std::lock_guard<std::mutex> guard(lock_);
        signalled_ = false;
    }
    void Signal(int result, std::string text)
    {
        {
            std::lock_guard<std::mutex> guard(lock_);
            answer_ = {result, std::move(text)};
            signalled_ = true;
        }
        cond_.notify_all();
    }
    // True with the answer when it came within the time (the event is then cleared), false after
    // the time-out.
    bool Wait(uint32_t milliseconds, InfoDealAnswer& answer)
    {
        std::unique_lock<std::mutex> guard(lock_);
        if (!cond_.wait_for(guard, std::chrono::milliseconds(milliseconds), [this] { return signalled_; }))
            return false;
        signalled_ = false;
        answer = answer_;
        return true;
    }

private:
    std::mutex lock_;
    std::condition_variable cond_;
    bool signalled_ = false;  // guarded by lock_
    InfoDealAnswer answer_;   // guarded by lock_
};
