// The alarm log of the simulated CMS: the alarms the simulated DMSs raised, and one entry for every
// alarm-kind and motion-kind recording of the recorded day, linked to that recording by a plan id.
// cuQueryAlarm answers its entries as 4424-byte alarm records; cuRecQueryByAlarm answers the
// recordings of a plan (none for plan 0, the plan of an alarm without recording).
//
// An alarm record carries its plan id in the four bytes at offset 44 (after the number), where the
// client reads it; its state is 1 (a logged alarm).
//
// Threads: any; one lock.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "tools/simplatform/simdevices.h"

struct SimAlarmEntry {
    std::string device;
    int32_t number = 0;  // the channel, or for type 2 the alarm input
    int32_t type = 0;    // 1 video loss, 2 outer alarm, 3 motion, 4 video cover, ...
    int64_t time = 0;    // seconds since 1970
    uint32_t plan = 0;   // 0: no linked recording
    std::string description;
};

struct SimAlarmQuery {
    std::string device;  // empty: every device, whatever the number
    int32_t number = 0;
    int64_t from = 0;
    int64_t to = 0;     // 0: no end
    int32_t type = -1;  // -1: any
};

class CSimAlarmLog {
public:
    // The alarm types of the linked recordings' entries.
    static constexpr int32_t kOuterAlarm = 2;
    static constexpr int32_t kMotion = 3;
    // The CMS's record types of alarm and motion recordings.
    static constexpr uint8_t kAlarmRecord = 2;
    static constexpr uint8_t kMotionRecord = 3;

    void Add(const SimAlarmEntry& entry);
    // One entry for every alarm-kind and motion-kind recording of files (their CMS record type 2
    // or 3), at its start, numbered as the client numbers channels (from 0, as the recordings'
    // "$N"), each with a new plan id; returns how many.
    size_t LinkRecordings(const std::vector<SimRecordingFile>& files);
    // count alarms of one kind at times one second apart ending at `last` (starting no earlier than
    // the local day of `last`, so they may run past it just after midnight); with wide, each
    // description fills its field to the last byte without a terminating zero.
    void Fill(int32_t count, const std::string& device, int32_t type, int32_t number, int64_t last, bool wide);

    // The matching entries in time order, as the answer's body.
    std::string QueryBody(const SimAlarmQuery& query) const;
    // The recordings of a plan (none for plan 0 or an unknown one).
    std::vector<SimRecordingFile> RecordingsOf(uint32_t plan) const;
    size_t Size() const;

    static bool Matches(const SimAlarmEntry& entry, const SimAlarmQuery& query);

private:
    struct Kept {
        SimAlarmEntry entry;
        bool wide = false;
    };

    mutable std::mutex lock_;
    std::vector<Kept> entries_;                 // guarded by lock_
    std::vector<SimRecordingFile> recordings_;  // by plan id - 1; guarded by lock_
};
