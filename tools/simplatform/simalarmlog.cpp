/*
 * Keeps alarm entries in memory and answers searches over them with a body of packed
 * ALARM_RECORD_ENTRY records. Entries come in singly, from recording files or as a generated
 * series, and QueryBody filters, sorts and encodes them. An entry made from a recording carries a
 * plan id, which RecordingsOf turns back into the file. The entries and recordings are guarded by
 * one mutex.
 */
#include "tools/simplatform/simalarmlog.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "protocol/clientops2/alarmrecordentry.h"

namespace {

constexpr size_t kPlanOffset = 44;  // the four bytes after the number
constexpr int32_t kLogged = 1;

}  // namespace

void CSimAlarmLog::Add(const SimAlarmEntry& entry)
{
    std::lock_guard<std::mutex> guard(lock_);
    entries_.push_back(Kept{entry, false});
}

// Only alarm and motion recordings are taken; the return value counts them. Linking the same files
// again adds them again under new plan ids.
size_t CSimAlarmLog::LinkRecordings(const std::vector<SimRecordingFile>& files)
{
    std::lock_guard<std::mutex> guard(lock_);
    size_t linked = 0;
    for (const SimRecordingFile& f : files) {
        if (f.type != kAlarmRecord && f.type != kMotionRecord) {
            continue;
        }
        recordings_.push_back(f);
        SimAlarmEntry entry;
        entry.device = f.deviceId;
        entry.number = f.channel;
        entry.type = f.type == kAlarmRecord ? kOuterAlarm : kMotion;
        entry.time = f.start;
        // The plan id is the recording's place counted from 1, taken after the push, so 0 stays
        // free for no recording. Removing or reordering recordings_ would break ids already handed
        // out.
        entry.plan = static_cast<uint32_t>(recordings_.size());
        entry.description = (f.type == kAlarmRecord ? "alarm recorded in " : "motion recorded in ") + f.name;
        entries_.push_back(Kept{entry, false});
        ++linked;
    }
    return linked;
}

void CSimAlarmLog::Fill(int32_t count, const std::string& device, int32_t type, int32_t number, int64_t last, bool wide)
{
    // One a second up to last, but never before the local day of last began, so a search of that
    // day finds them all at any hour (a fill just after midnight goes on past last instead).
    const time_t at = static_cast<time_t>(last);
    std::tm local{};
    localtime_r(&at, &local);
    const int64_t dayStart = last - (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
    // With count 5 and last at 12:00:00 the entries run from 11:59:56 to 12:00:00. With last at
    // 00:00:02 they start at 00:00:00 and run to 00:00:04.
    const int64_t first = std::max<int64_t>(last - count + 1, dayStart);
    std::lock_guard<std::mutex> guard(lock_);
    for (int32_t n = 1; n <= count; ++n) {
        SimAlarmEntry entry;
        entry.device = device;
        entry.number = number;
        entry.type = type;
        entry.time = first + n - 1;
        entry.description = "filled " + std::to_string(n);
        entries_.push_back(Kept{entry, wide});
    }
}

// An empty device switches off the number filter too. Type -1 matches any type, a `to` of 0 means
// no upper limit, and both ends of the time range are included.
bool CSimAlarmLog::Matches(const SimAlarmEntry& entry, const SimAlarmQuery& query)
{
    if (!query.device.empty() && (entry.device != query.device || entry.number != query.number)) {
        return false;
    }
    if (query.type != -1 && entry.type != query.type) {
        return false;
    }
    return entry.time >= query.from && (query.to == 0 || entry.time <= query.to);
}

std::string CSimAlarmLog::QueryBody(const SimAlarmQuery& query) const
{
    std::vector<const Kept*> found;
    // Held until the body is built, because found points into entries_, which another thread's
    // insertion could move.
    std::lock_guard<std::mutex> guard(lock_);
    for (const Kept& kept : entries_) {
        if (Matches(kept.entry, query)) {
            found.push_back(&kept);
        }
    }
    // Stable, so entries of the same second stay in the order they were added.
    std::stable_sort(found.begin(), found.end(),
                     [](const Kept* a, const Kept* b) { return a->entry.time < b->entry.time; });
    std::string body;
    body.reserve(found.size() * sizeof(ALARM_RECORD_ENTRY));
    for (const Kept* kept : found) {
        const SimAlarmEntry& e = kept->entry;
        ALARM_RECORD_ENTRY record{};
        record.alarmType = e.type;
        record.state = kLogged;
        // The record starts zeroed and one byte is left over, so a long id is cut but still
        // terminated.
        std::memcpy(record.deviceId, e.device.data(), std::min(e.device.size(), sizeof(record.deviceId) - 1));
        record.number = e.number;
        static_assert(offsetof(ALARM_RECORD_ENTRY, reserved1) == kPlanOffset, "the plan id's place");
        std::memcpy(record.reserved1, &e.plan, sizeof(e.plan));
        record.alarmTime = e.time;
        // A wide entry fills the whole field: the padding goes in first, the text over its
        // beginning, and no terminator is kept.
        if (kept->wide) {
            std::memset(record.description, 'w', sizeof(record.description));
        }
        std::memcpy(record.description, e.description.data(),
                    std::min(e.description.size(), sizeof(record.description) - (kept->wide ? 0 : 1)));
        body.append(reinterpret_cast<const char*>(&record), sizeof(record));
    }
    return body;
}

std::vector<SimRecordingFile> CSimAlarmLog::RecordingsOf(uint32_t plan) const
{
    std::lock_guard<std::mutex> guard(lock_);
    // Ids count from 1, so 0 and ids past the end give an empty list.
    if (plan == 0 || plan > recordings_.size()) {
        return {};
    }
    return {recordings_[plan - 1]};
}

size_t CSimAlarmLog::Size() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return entries_.size();
}
