#include "client/shell/logicrecordstore.h"

int CLogicRecordStore::Keep(LOGIC_COMMAND& record, bool numberSeq)
{
    std::lock_guard lock(lock_);
    const int number = ++last_;
    if (numberSeq)
        record.seq = number;
    records_[number] = record;
    return number;
}

int CLogicRecordStore::Take(int number, LOGIC_COMMAND& out)
{
    std::lock_guard lock(lock_);
    auto it = records_.find(number);
    if (it == records_.end())
        return -1;
    out = it->second;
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
