// The rules of the playback window that need no window: which window a file list plays in, which
// record file holds a time, where a time lands on the record segments, the seek target of a time
// of day, the file list of a playback by time over files, the pages of a record answer, the
// prorated size of a time span, the progress of a download, the speed steps after a file switch,
// the player of a local file, a decode channel's played time, and the two dispatch tables of answers and notifications.
// Each is a plain function of its inputs so that the window and its tests share one copy.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "client/video/wndvideoinfo.h"
#include "logic/core/logicmessage.h"
#include "model/datastore/datastorerecords.h"
#include "protocol/clientops2/recordentry.h"

class CDecodeChannel;

namespace playbackrules {

constexpr int kGridWindows = 4;
constexpr int32_t kPageEntries = 500;  // a record answer this full asks for the next page

// The type filter buttons: 0 All, 1 Normal, 2 OutAlarm, 3 Motion, 4 Video Lose, 5 Video Cover.
enum TypeFilter : int {
    kFilterAll,
    kFilterNormal,
    kFilterOutAlarm,
    kFilterMotion,
    kFilterVideoLose,
    kFilterVideoCover
};
// The record type of a filter (type 1 matches every type).
uint8_t RecordTypeOfFilter(int filter);
bool TypeMatches(uint8_t entryType, uint8_t wanted);

// The window a file list plays in: (selected + offset) mod 4 for an offset of 0 or more, the
// selected window otherwise; -1 when none is selected.
int WindowForOffset(int selected, int offset);

// The file of a list that holds `time` (start <= time < end, the type matching); else the nearest
// one that starts at or after it; 0 when none does; -1 for an empty list.
int FindFileForTime(const std::vector<RECORD_FILE_ENTRY>& files, int64_t time, uint8_t type);

// The record segments of the time line, in record order (start, end).
using SegmentMap = std::map<int32_t, std::pair<int64_t, int64_t>>;
// A time inside a segment is kept; one in a gap gives the next segment's start; one before the first
// or after the last gives the first segment's start; -1 for an empty map.
int64_t SnapToSegment(const SegmentMap& segments, int64_t time);

// The seek target of a time of day on the day of dayTime: hour 24 becomes 23:59:59, minute 60
// becomes minute 59 second 59; seconds since 1970 (local time).
int64_t SeekTargetOf(int hour, int minute, int second, int64_t dayTime);
// A time of day on the day of dayTime.
int64_t TimeOnDayOf(int64_t dayTime, int secondsOfDay);

// The file list of a playback by time over platform files: entries of location 3 with the
// filter's type (any for type 1), a size above 0 and overlapping [start, end). An empty list under
// the All filter tries the types of filters 2, 3, 4 and 5 in turn.
std::vector<RECORD_FILE_ENTRY> OverFilesList(const std::vector<RECORD_FILE_ENTRY>& entries, int64_t start, int64_t end,
                                             int filter);

// A record answer asks for a further page when the last page was full (500 or more added), the
// page's last record ends more than a second before the query's end, and the next start lies
// after the query's. The next start (last end + 1) goes to *nextStart.
bool NeedsNextPage(const RECORD_QUERY_RESULT& result, const RECORD_QUERY& query, int64_t* nextStart);

// The size in KB of a time span over record entries: each entry counted for its overlap with the
// span (an entry without length whole), 64-bit throughout.
int64_t SpanSizeKb(const std::vector<RECORD_FILE_ENTRY>& entries, int64_t start, int64_t end);

// A download's progress in percent: bytes received of a size in KB; 0 for a size of 0 or less.
int32_t DownloadPercent(int64_t bytes, int64_t sizeKb);

// The decode channel's steps to bring a saved speed back after a file switch: fast steps (> 0),
// slow steps (< 0) or 0 (none, or a value that is no speed).
int SpeedSteps(int savedSpeed);

// The player of a local record file by its last four characters (exact case): 1 for ".Kvr",
// ".kvr" and ".264", 2 for ".hav", 0 for any other.
int LocalFilePlayer(const std::string& path);

// The played time a window's decode channel reports (six numbers: year, month, day, hour, minute,
// second of the local time) in seconds since 1970; 0 when it reports none.
int64_t ChannelPlayedTime(CDecodeChannel& channel, int window);

// What the window does with an answer, by its command code.
enum class AnswerRoute {
    Ignore,
    RecordQuery,
    Start,
    Stop,
    Seek,
    TagSave,
    TagQuery,
    DeviceStatus,
    AlarmQuery,
    RecordsByAlarm
};
AnswerRoute RouteAnswer(int32_t code);
// What the window does with a notification, by its event number.
enum class NotifyRoute {
    Ignore,
    ConnectionLost,
    Relogin,
    DeviceStatus,
    StreamEvent,
    DownloadPartClosed,
    DownloadTempFile
};
NotifyRoute RouteNotify(const LOGIC_COMMAND& record);

}  // namespace playbackrules
