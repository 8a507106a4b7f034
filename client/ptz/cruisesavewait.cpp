#include "client/ptz/cruisesavewait.h"

#include <chrono>

namespace {
// Answers kept while nobody has taken them: a few late ones at most.
constexpr size_t kMaxKept = 16;
}  // namespace

void CCruiseSaveWait::Begin()
{
    std::lock_guard<std::mutex> guard(lock_);
    answers_.clear();
    begun_ = true;
}

int CCruiseSaveWait::Deliver(const LOGIC_COMMAND& answer)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!begun_)
            return -1;
        if (answers_.size() >= kMaxKept)
            answers_.pop_front();
        answers_.push_back(answer);
    }
    arrived_.notify_all();
    return 0;
}

bool CCruiseSaveWait::Wait(int32_t seq, int timeoutMs, LOGIC_COMMAND* answer)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        while (!answers_.empty()) {
            const LOGIC_COMMAND front = answers_.front();
            answers_.pop_front();
            if (front.seq == seq) {
                if (answer != nullptr)
                    *answer = front;
                return true;
            }
            // An answer to an earlier save that timed out: it must not end this wait.
        }
        if (arrived_.wait_until(guard, deadline) == std::cv_status::timeout && answers_.empty())
            return false;
    }
}
