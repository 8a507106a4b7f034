// An alarm's linked live video waiting for the alarm video window, by key. Any thread; guarded by
// lock_, the key counter taken before it.
#pragma once

#include <atomic>
#include <map>
#include <mutex>

#include "client/shell/clientconfigrecords.h"

class CAlarmVideoRecords {
public:
    // Writes the next key (the first is 1) into the record and keeps it (with its link entry); the key.
    int Store(ALARM_VIDEO_INFO&& record);
    // Moves the record out and forgets it; -1 (out untouched) when none is kept.
    int Take(int key, ALARM_VIDEO_INFO& out);
    size_t Count();

private:
    std::mutex lock_;
    std::map<int, ALARM_VIDEO_INFO> records_;
    std::atomic<int> lastKey_{0};
};
