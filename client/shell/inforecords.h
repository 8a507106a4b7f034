// The information centre's records: a released record is handed out again (oldest first, with its
// id) before a new id is made. UI thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>

// The alarm types of the alarm records (event 13) and of the information records made of them.
enum AlarmRecordType : int32_t {
    ALARM_RECORD_VIDEO_LOST = 1,
    ALARM_RECORD_EXTERNAL = 2,
    ALARM_RECORD_MOTION = 3,
    ALARM_RECORD_VIDEO_COVER = 4,
    ALARM_RECORD_DISK_FULL = 5,
    ALARM_RECORD_DISK_FAULT = 6,
    ALARM_RECORD_FIBER = 7,
    ALARM_RECORD_SYSTEM_MESSAGE = 100,  // not an alarm: a line of the client's own
    ALARM_RECORD_INTELLIGENT = 101,
};

// One line of the information centre: an alarm or a system message. The pool hands records out
// fresh (alarm state 1, not handled, detached, texts empty, numbers 0) and keeps the id.
struct INFO_RECORD {
    int32_t id = 0;
    int64_t time = 0;  // seconds since the epoch
    int32_t type = 0;  // the alarm type; 100 is a system text line
    std::string text;
    uint8_t kind = 1;               // alarm state: 1 the alarm begins (alarm colour), 2 a normal record
    uint8_t handled = 0;            // 0 not confirmed, 1 confirmed (looked at), 2 handled (answered)
    uint8_t detached = 1;           // 1 while no list of the information centre holds the record
    char deviceId[32] = {};         // the device that raised the alarm, NUL-terminated
    uint8_t channel = 0;            // channel, or the zero-based alarm input for type 2
    uint8_t grade = 0;              // 1 to 3: the alert grade of an alarm input; 0 not yet known
    char lastSuggestion[129] = {};  // the suggestion of the last accepted handling
    int32_t handledTextLength = 0;  // characters of all handling texts sent for the record
    int32_t ivsAlarmId = 0;         // type 101: the data store's id of the picture and IVS record files
};

class CInfoRecords {
public:
    // A released record (its content reset) or a new one with the next id; registered under its id.
    INFO_RECORD* New();
    // Moves the record to the end of the free list; -1 when not registered.
    int Release(int id);
    INFO_RECORD* Find(int id);

private:
    std::map<int, std::unique_ptr<INFO_RECORD>> records_;
    std::deque<std::unique_ptr<INFO_RECORD>> free_;
    int lastId_ = 0;
};
