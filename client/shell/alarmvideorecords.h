// An alarm's linked live video waiting for the alarm video window, by key. Any thread; guarded by
// lock_, the key counter taken before it.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "model/documents/xmlalarmlinkparser.h"

// An alarm's linked live video, waiting for the alarm video window: the payload of the alarm
// video event. The link entry is the window's own copy of the scheme's linkage; it passes with the
// record to whoever takes it from the store.
struct ALARM_VIDEO_INFO {
    int32_t key = 0;         // given when stored
    char deviceId[32] = {};  // as the notification gave it
    int32_t channel = 0;     // channel or alarm-input number
    int32_t alarmType = 0;
    std::unique_ptr<AlarmLinkTypeEntry> link;
};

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
