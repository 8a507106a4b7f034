/*
 * Holds move-only records in a map, so a record's link entry has one owner all the way from Store
 * to Take.
 */
#include "client/shell/alarmvideorecords.h"

#include <utility>

int CAlarmVideoRecords::Store(ALARM_VIDEO_INFO&& record)
{
    // Atomic, so two threads storing at once get different keys before either holds the lock.
    const int key = ++lastKey_;
    record.key = key;
    std::lock_guard lock(lock_);
    records_[key] = std::move(record);
    return key;
}

int CAlarmVideoRecords::Take(int key, ALARM_VIDEO_INFO& out)
{
    std::lock_guard lock(lock_);
    auto it = records_.find(key);
    if (it == records_.end())
        return -1;
    out = std::move(it->second);
    records_.erase(it);
    return 0;
}

size_t CAlarmVideoRecords::Count()
{
    std::lock_guard lock(lock_);
    return records_.size();
}
