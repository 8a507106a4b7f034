/*
 * Keeps numbered copies in a map under one lock: Keep numbers and inserts, Take copies out and
 * erases. Both, like Size, read the clock before locking and drop expired copies first, so an
 * expired copy is not found even when nothing new was kept.
 */
#include "client/shell/logicrecordstore.h"

#include <utility>

#include "logic/core/deadlineclock.h"

CLogicRecordStore::CLogicRecordStore(std::function<int64_t()> clockMs)
    : clockMs_(clockMs ? std::move(clockMs) : std::function<int64_t()>(DeadlineNowMs))
{
}

// Stops at the first copy still within its lifetime; one kept at 0 goes once now equals
// kCopyLifetimeMs.
void CLogicRecordStore::DropExpired(int64_t now)
{
    // By number is by age: the oldest come first.
    while (!records_.empty() && now - records_.begin()->second.keptMs >= kCopyLifetimeMs)
        records_.erase(records_.begin());
}

int CLogicRecordStore::Keep(LOGIC_COMMAND& record, bool numberSeq)
{
    const int64_t now = clockMs_();
    std::lock_guard lock(lock_);
    DropExpired(now);
    const int number = ++last_;
    // Set before the copy is made, so that the kept copy carries the number too.
    if (numberSeq)
        record.seq = number;
    records_.insert_or_assign(number, Copy{records::CommandCopy(record), now});
    return number;
}

int CLogicRecordStore::Take(int number, LOGIC_COMMAND& out)
{
    const int64_t now = clockMs_();
    std::lock_guard lock(lock_);
    DropExpired(now);
    auto it = records_.find(number);
    if (it == records_.end())
        return -1;
    it->second.record.CopyTo(out);
    records_.erase(it);
    return 0;
}

size_t CLogicRecordStore::Clear()
{
    std::lock_guard lock(lock_);
    const size_t count = records_.size();
    records_.clear();
    return count;
}

size_t CLogicRecordStore::Size()
{
    const int64_t now = clockMs_();
    std::lock_guard lock(lock_);
    DropExpired(now);
    return records_.size();
}
