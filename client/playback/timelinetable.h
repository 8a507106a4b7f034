// The time line's table of a day: one colour per second (86,400 cells, index hour * 3600 +
// minute * 60 + second), painted from the records of one record query, and the arithmetic the
// bars share (run rectangles, a position on a bar as seconds). No windows: the time line dialog
// and its bars draw what this computes. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/ui/wintypes.h"
#include "protocol/clientops2/recordentry.h"

namespace timeline {

inline constexpr int kSecondsPerHour = 3600;
inline constexpr int kSecondsPerDay = 86400;

inline constexpr COLORREF kNoRecord = RGB(0, 0, 0);
inline constexpr COLORREF kAlarmColour = RGB(255, 0, 0);
inline constexpr COLORREF kMotionColour = RGB(0, 0, 255);
inline constexpr COLORREF kVideoLossColour = RGB(255, 255, 0);
inline constexpr COLORREF kVideoCoverColour = RGB(0, 255, 255);
inline constexpr COLORREF kNormalColour = RGB(0, 255, 0);

// The type filters of the playback window's type buttons.
enum TypeFilter {
    kFilterAll = 0,
    kFilterNormal = 1,
    kFilterAlarm = 2,
    kFilterMotion = 3,
    kFilterVideoLoss = 4,
    kFilterVideoCover = 5
};

// The colour a record of `type` shows in under `filter`; false when it is not shown (type 5, a
// type outside 1..8, or another filter's type).
bool ColourOfType(int type, int filter, COLORREF* colour);

// One (start, end) pair per shown record, in the order shown.
struct Segment {
    int64_t start = 0;
    int64_t end = 0;
};

class DayTable {
public:
    using Cells = std::array<COLORREF, kSecondsPerDay>;

    DayTable() { cells_.fill(kNoRecord); }

    // Repaints the whole table from entries (the base day is the local day of month of
    // queryStart); every shown entry is handed to `shown` (the segment map), painted or not.
    void Paint(const RECORD_FILE_ENTRY* entries, size_t count, int64_t queryStart, int filter,
               const std::function<void(const Segment&)>& shown);
    void Clear() { cells_.fill(kNoRecord); }

    const Cells& cells() const { return cells_; }
    const COLORREF* Hour(int hour) const { return cells_.data() + hour * kSecondsPerHour; }
    COLORREF At(int second) const { return cells_[static_cast<size_t>(second)]; }

private:
    void PaintRun(int first, int64_t duration, COLORREF colour);

    Cells cells_;
};

// A run of equal cells and the pixels it covers on a bar `width` pixels wide.
struct Run {
    int first = 0;
    int last = 0;
    COLORREF colour = 0;
    int left = 0;
    int right = 0;
};
std::vector<Run> RunsOf(const COLORREF* cells, int count, int width);

// Seconds for x on a bar of `width` pixels that spans `span` seconds; -1 for a bar of width 0.
int SecondsAt(int x, int width, int span);

// A seek target: the time line's 24:00 (the right end of the day) is the day's last second.
struct ClockTime {
    int hour = 0;
    int minute = 0;
    int second = 0;
};
ClockTime ClockOf(int secondsOfDay);

}  // namespace timeline
