#include "client/shell/alarmvideorecords.h"

int CAlarmVideoRecords::Store(ALARM_VIDEO_RECORD& record)
{
    const int id = ++lastId_;
    record.id = id;
    std::lock_guard lock(lock_);
    records_[id] = record;
    return id;
}

int CAlarmVideoRecords::Take(int id, ALARM_VIDEO_RECORD& out)
{
    std::lock_guard lock(lock_);
    auto it = records_.find(id);
    if (it == records_.end())
        return -1;
    out = std::move(it->second);
    records_.erase(it);
    return 0;
}
