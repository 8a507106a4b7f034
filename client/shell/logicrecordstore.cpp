#include "client/shell/logicrecordstore.h"

#include <chrono>
#include <utility>

namespace {

int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

CLogicRecordStore::CLogicRecordStore(std::function<int64_t()> clockMs)
    : clockMs_(clockMs ? std::move(clockMs) : std::function<int64_t()>(SteadyMs))
{
}

int CLogicRecordStore::Keep(LOGIC_COMMAND& record, bool numberSeq)
{
    const int64_t now = clockMs_();
    std::lock_guard lock(lock_);
    while (!records_.empty() && now - records_.begin()->second.keptMs >= kCopyLifetimeMs)
        records_.erase(records_.begin());
    const int number = ++last_;
    if (numberSeq)
        record.seq = number;
    records_.insert_or_assign(number, Copy{records::CommandCopy(record), now});
    return number;
}

int CLogicRecordStore::Take(int number, LOGIC_COMMAND& out)
{
    std::lock_guard lock(lock_);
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
    std::lock_guard lock(lock_);
    return records_.size();
}
