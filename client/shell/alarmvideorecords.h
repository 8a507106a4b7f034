// An alarm's linked live video waiting for the alarm video window, by id. Any thread; guarded by
// lock_, the id counter taken before it.
#pragma once

#include <atomic>
#include <map>
#include <mutex>

#include "client/shell/clientconfigrecords.h"

class CAlarmVideoRecords {
public:
    // Writes the next id (the first is 1) into the record and keeps a copy; the id.
    int Store(ALARM_VIDEO_RECORD& record);
    // Moves the record out and forgets it; -1 (out untouched) when none is kept.
    int Take(int id, ALARM_VIDEO_RECORD& out);

private:
    std::mutex lock_;
    std::map<int, ALARM_VIDEO_RECORD> records_;
    std::atomic<int> lastId_{0};
};
