/*
 * Works out record selection, local times, sizes, progress and command routing for playback,
 * keeping no state between calls. A filter becomes a record type, which OverFilesList uses to
 * build a file list and FindFileForTime uses to pick an index in one. Spans are half-open
 * throughout: a begin belongs to its file or segment, an end does not. Times of day pass through
 * the process's local time zone, so results depend on its daylight saving rules. The two route
 * functions only classify a message; acting on it is left to the caller.
 */
#include "client/playback/playbackanswers.h"

#include <algorithm>
#include <ctime>

#include "logic/core/logiccodes.h"
#include "logic/core/records/devicerecords.h"
#include "logic/playback/decodechannel.h"

namespace playbackrules {

namespace {

constexpr uint8_t kPlatformLocation = 3;

}  // namespace

// All has no type of its own: it falls to the default and yields 6, as Normal and unknown values
// do. OverFilesList makes up for this by trying the other types.
uint8_t RecordTypeOfFilter(int filter)
{
    switch (filter) {
        case kFilterOutAlarm:
            return 2;
        case kFilterMotion:
            return 3;
        case kFilterVideoLose:
            return 7;
        case kFilterVideoCover:
            return 8;
        default:
            return 6;
    }
}

bool TypeMatches(uint8_t entryType, uint8_t wanted)
{
    return wanted == 1 || entryType == wanted;
}

int WindowForOffset(int selected, int offset)
{
    if (selected < 0)
        return -1;
    // The sum is taken in 64 bits so that a large offset cannot overflow; window 3 with offset 2
    // gives 5 % 4 = 1.
    if (offset < 0)
        return selected;
    // Offsets past one turn of the grid wrap around it again.
    return static_cast<int>((static_cast<int64_t>(selected) + offset) % kGridWindows);
}

int FindFileForTime(const std::vector<RECORD_FILE_ENTRY>& files, int64_t time, uint8_t type)
{
    if (files.empty())
        return -1;
    // A file holding the time wins over a nearer start, so this pass must finish first. Where
    // files overlap, the first in list order is taken.
    for (size_t i = 0; i < files.size(); ++i) {
        const RECORD_FILE_ENTRY& f = files[i];
        if (TypeMatches(f.type, type) && f.beginTime <= time && time < f.endTime)
            return static_cast<int>(i);
    }
    // Only files that start at or after the time are candidates: one that lies before it would
    // play a time the operator did not choose.
    int best = -1;
    for (size_t i = 0; i < files.size(); ++i) {
        const RECORD_FILE_ENTRY& f = files[i];
        if (!TypeMatches(f.type, type) || f.beginTime < time)
            continue;
        if (best < 0 || f.beginTime < files[static_cast<size_t>(best)].beginTime)
            best = static_cast<int>(i);
    }
    // Index 0 also stands for no match, so a caller cannot conclude from it that the first file
    // holds the time or has the wanted type.
    return best < 0 ? 0 : best;
}

// Walks the segments in key order and relies on their times rising with the keys, as a gap is only
// seen between neighbours. With segments 100-200 and 300-400, 250 and 200 both give 300, while 50
// and 400 give 100.
int64_t SnapToSegment(const SegmentMap& segments, int64_t time)
{
    if (segments.empty())
        return -1;
    const std::pair<int64_t, int64_t>* previous = nullptr;
    for (const auto& [key, segment] : segments) {
        (void)key;
        if (time >= segment.first && time < segment.second)
            return time;
        if (previous != nullptr && time >= previous->second && time < segment.first)
            return segment.first;
        previous = &segment;
    }
    return segments.begin()->second.first;
}

int64_t TimeOnDayOf(int64_t dayTime, int secondsOfDay)
{
    std::time_t t = static_cast<std::time_t>(dayTime);
    std::tm local{};
    localtime_r(&t, &local);
    local.tm_hour = secondsOfDay / 3600;
    local.tm_min = secondsOfDay / 60 % 60;
    local.tm_sec = secondsOfDay % 60;
    // With -1, mktime decides itself whether daylight saving applies at the new time. Keeping the
    // flag of dayTime could shift the result by an hour on a changeover day.
    local.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&local));
}

// Only hour and minute are clamped: 10:60:05 becomes 10:59:59, while a second of 60 carries into
// the next minute.
int64_t SeekTargetOf(int hour, int minute, int second, int64_t dayTime)
{
    if (hour >= 24) {
        hour = 23;
        minute = 59;
        second = 59;
    } else if (minute >= 60) {
        minute = 59;
        second = 59;
    }
    return TimeOnDayOf(dayTime, hour * 3600 + minute * 60 + second);
}

std::vector<RECORD_FILE_ENTRY> OverFilesList(const std::vector<RECORD_FILE_ENTRY>& entries, int64_t start, int64_t end,
                                             int filter)
{
    auto collect = [&](uint8_t type) {
        std::vector<RECORD_FILE_ENTRY> out;
        for (const RECORD_FILE_ENTRY& e : entries) {
            if (e.source == kPlatformLocation && TypeMatches(e.type, type) && e.fileLength > 0 && e.beginTime < end &&
                e.endTime > start)
                out.push_back(e);
        }
        return out;
    };
    std::vector<RECORD_FILE_ENTRY> list = collect(RecordTypeOfFilter(filter));
    // The fallback stops at the first type that has files, so the list holds a single type and
    // never a mix.
    if (list.empty() && filter == kFilterAll) {
        for (int other : {kFilterOutAlarm, kFilterMotion, kFilterVideoLose, kFilterVideoCover}) {
            list = collect(RecordTypeOfFilter(other));
            if (!list.empty())
                break;
        }
    }
    return list;
}

bool NeedsNextPage(const RECORD_QUERY_RESULT& result, const RECORD_QUERY& query, int64_t* nextStart)
{
    if (result.added < kPageEntries || !result.entries || result.entries->empty())
        return false;
    // The last entry's end is taken as how far the page reached, so the entries must be in time
    // order. Requiring the next start to lie after the query's begin keeps paging moving forward.
    // *nextStart is left untouched when the result is false.
    const int64_t next = static_cast<int64_t>(result.entries->back().endTime) + 1;
    if (next >= query.endTime || next <= query.beginTime)
        return false;
    if (nextStart != nullptr)
        *nextStart = next;
    return true;
}

int64_t SpanSizeKb(const std::vector<RECORD_FILE_ENTRY>& entries, int64_t start, int64_t end)
{
    int64_t total = 0;
    for (const RECORD_FILE_ENTRY& e : entries) {
        const int64_t b = e.beginTime;
        const int64_t f = e.endTime;
        const int64_t size = e.fileLength;
        if (f <= b) {
            total += size;
            continue;
        }
        const int64_t from = std::max(b, start);
        const int64_t to = std::min(f, end);
        if (to <= from)
            continue;
        // Multiplying before dividing keeps the fraction: 1000 KB over 100-200 with a span of
        // 150-300 counts 1000 * 50 / 100 = 500. Each entry's share is rounded down.
        total += size * (to - from) / (f - b);
    }
    return total;
}

int32_t DownloadPercent(int64_t bytes, int64_t sizeKb)
{
    if (sizeKb <= 0 || bytes <= 0)
        return 0;
    // Bytes are cut to whole KB first: 512000 bytes of 1000 KB are 500 KB, so 50. The cap holds
    // the result at 100 when more arrives than the size given.
    return static_cast<int32_t>(std::min<int64_t>(bytes / 1024 * 100 / sizeKb, 100));
}

int SpeedSteps(int savedSpeed)
{
    if (savedSpeed == kNormalSpeed)
        return 0;
    int steps = 0;
    if (savedSpeed > kNormalSpeed && savedSpeed <= kFastestSpeed) {
        // Each halving that starts at 2048 or more is one step, so 4096 counts as 2.
        for (int v = savedSpeed; v >= 2048; v /= 2)
            ++steps;
        return steps;
    }
    if (savedSpeed >= kSlowestSpeed && savedSpeed < kNormalSpeed) {
        // Counts the doublings up to normal speed, so a quarter of it gives -2. The lower bound
        // must stay above 0, since doubling 0 would never end the loop.
        for (int v = savedSpeed; v < kNormalSpeed; v *= 2)
            ++steps;
        return -steps;
    }
    return 0;
}

int64_t ChannelPlayedTime(CDecodeChannel& channel, int window)
{
    int32_t fields[6] = {};
    int32_t size = 0;
    if (channel.GetPlayedTime(window, 1, fields, sizeof(fields), &size) == 0)
        return 0;
    std::tm when{};
    // std::tm counts years from 1900 and months from 0, while the channel reports calendar
    // numbers.
    when.tm_year = fields[0] - 1900;
    when.tm_mon = fields[1] - 1;
    when.tm_mday = fields[2];
    when.tm_hour = fields[3];
    when.tm_min = fields[4];
    when.tm_sec = fields[5];
    when.tm_isdst = -1;
    const int64_t played = static_cast<int64_t>(std::mktime(&when));
    // Turns mktime's failure value of -1, and any time before 1970, into the 0 that means no time.
    return played > 0 ? played : 0;
}

int LocalFilePlayer(const std::string& path)
{
    // Without this check size() - 4 would wrap around and substr would throw on a short path.
    if (path.size() < 4)
        return 0;
    const std::string tail = path.substr(path.size() - 4);
    if (tail == ".Kvr" || tail == ".kvr" || tail == ".264")
        return 1;
    if (tail == ".hav")
        return 2;
    return 0;
}

AnswerRoute RouteAnswer(int32_t code)
{
    switch (code) {
        case LOT_Play_QueryRecord:
            return AnswerRoute::RecordQuery;
        case LOT_Play_Start:
            return AnswerRoute::Start;
        case LOT_Play_Stop:
            return AnswerRoute::Stop;
        case LOT_Play_Seek:
            return AnswerRoute::Seek;
        case LOT_Play_SaveTag:
            return AnswerRoute::TagSave;
        case LOT_Play_QueryTags:
            return AnswerRoute::TagQuery;
        case LOT_Cms_DeviceStatus:
            return AnswerRoute::DeviceStatus;
        case LOT_Alarm_Query:
            return AnswerRoute::AlarmQuery;
        case LOT_Alarm_RecordByAlarm:
            return AnswerRoute::RecordsByAlarm;
        default:
            return AnswerRoute::Ignore;
    }
}

// The record is read as a particular type only after its id has selected that type. Of the
// connection states only 0 is passed on, and of the relogin results only those with failed equal
// to 0.
NotifyRoute RouteNotify(const LOGIC_COMMAND& record)
{
    switch (record.id) {
        case LOT_Ui_ConnectionState:
            return records::ConnectionState::Read(record).state == 0 ? NotifyRoute::ConnectionLost
                                                                     : NotifyRoute::Ignore;
        case LOT_Ui_ReloginResult:
            return records::ReloginResult::Read(record).failed == 0 ? NotifyRoute::Relogin : NotifyRoute::Ignore;
        case LOT_Ui_DeviceStatus:
            return NotifyRoute::DeviceStatus;
        case LOT_Ui_PlaybackEvent:
            return NotifyRoute::StreamEvent;
        case LOT_Ui_DownloadPartDone:
            return NotifyRoute::DownloadPartClosed;
        case LOT_Ui_DownloadPartStarted:
            return NotifyRoute::DownloadTempFile;
        default:
            return NotifyRoute::Ignore;
    }
}

}  // namespace playbackrules
