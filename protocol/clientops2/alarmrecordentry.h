// The alarm record of "cuQueryAlarm" answers: 4424 bytes, little-endian; an answer's body is a
// list of them (entrylist.h). The client reads the fields named here; the description takes the
// rest of the record, so EntryText reads at most its 4360 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

struct ALARM_RECORD_ENTRY {
    int32_t alarmType;  // 1 Video Lose, 2 outer alarm, 3 Motion, 4 Video Cover
    int32_t state;      // the alarm search lists records of state 1
    char deviceId[32];
    int32_t number;  // the channel, or for alarm type 2 the alarm input
    uint8_t reserved1[4];
    int64_t alarmTime;  // seconds since 1970
    uint8_t reserved2[8];
    char description[4360];
};
static_assert(sizeof(ALARM_RECORD_ENTRY) == 4424, "the alarm record is 4424 bytes on the wire");
static_assert(offsetof(ALARM_RECORD_ENTRY, deviceId) == 8 && offsetof(ALARM_RECORD_ENTRY, number) == 40 &&
                  offsetof(ALARM_RECORD_ENTRY, alarmTime) == 48 && offsetof(ALARM_RECORD_ENTRY, description) == 64,
              "alarm record offsets");
