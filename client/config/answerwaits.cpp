/*
 * Passes answers between threads through a map keyed by request number, with a condition variable
 * to wake the waiting side.
 */
#include "client/config/answerwaits.h"

#include <chrono>

namespace {

// An answer nobody waits for is dropped beyond this many.
constexpr size_t kKeptAnswers = 16;

}  // namespace

void CAnswerWaits::Keep(const LOGIC_COMMAND& answer)
{
    {
        std::lock_guard lock(lock_);
        answers_[answer.seq] = answer;
        // The map is sorted, so the entry dropped is the lowest request number.
        while (answers_.size() > kKeptAnswers)
            answers_.erase(answers_.begin());
    }
    cv_.notify_all();
}

bool CAnswerWaits::Wait(int32_t seq, int ms, LOGIC_COMMAND* answer)
{
    std::unique_lock lock(lock_);
    // The condition is checked before sleeping and after each wake-up, so an answer already kept
    // returns at once.
    const bool came =
        cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return answers_.find(seq) != answers_.end(); });
    if (!came)
        return false;
    *answer = answers_[seq];
    answers_.erase(seq);
    return true;
}

void CAnswerWaits::SetWaiting(bool waiting)
{
    std::lock_guard lock(lock_);
    waiting_ = waiting;
}

bool CAnswerWaits::Waiting()
{
    std::lock_guard lock(lock_);
    return waiting_;
}
