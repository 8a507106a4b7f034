/*
 * Turns record entries into one colour per second of a day, and such cells into pixel runs. Paint
 * takes the entries in order, skips those without length or colour, adjusts those that cross
 * midnight at the base day and hands them to PaintRun. Order matters there: a later event
 * overwrites an earlier one, while normal recording fills only empty seconds. SecondsAt and
 * ClockOf go the other way, from a pixel to a time of day.
 */
#include "client/playback/timelinetable.h"

#include <algorithm>
#include <ctime>

namespace timeline {

namespace {

// The local day of month and the second of that day of a time.
struct LocalDay {
    int day = 0;
    int second = 0;
};

LocalDay LocalDayOf(int64_t t)
{
    const time_t value = static_cast<time_t>(t);
    struct tm parts {};
    // A time that cannot be converted gives day 0, which equals no real day of the month.
    if (localtime_r(&value, &parts) == nullptr)
        return {};
    return {parts.tm_mday, parts.tm_hour * kSecondsPerHour + parts.tm_min * 60 + parts.tm_sec};
}

}  // namespace

bool ColourOfType(int type, int filter, COLORREF* colour)
{
    struct Row {
        int type;
        COLORREF colour;
        int filter;
    };
    static constexpr Row kRows[] = {
        {2, kAlarmColour, kFilterAlarm},         {3, kMotionColour, kFilterMotion},
        {7, kVideoLossColour, kFilterVideoLoss}, {8, kVideoCoverColour, kFilterVideoCover},
        {1, kNormalColour, kFilterNormal},       {4, kNormalColour, kFilterNormal},
        {6, kNormalColour, kFilterNormal},
    };
    // The first row of the type decides, and *colour is written only on success. Under
    // kFilterNormal types 1, 4 and 6 pass, while type 2 returns false.
    for (const Row& row : kRows) {
        if (row.type != type)
            continue;
        if (filter != kFilterAll && filter != row.filter)
            return false;
        *colour = row.colour;
        return true;
    }
    return false;  // 5 (card) never shows, nor a type outside 1..8
}

void DayTable::PaintRun(int first, int64_t duration, COLORREF colour)
{
    if (first < 0)
        return;
    // The end is exclusive and summed in 64 bits, then cut at midnight: first 86000 with duration
    // 1000 stops after cell 86399.
    const int64_t end = std::min<int64_t>(static_cast<int64_t>(first) + duration, kSecondsPerDay);
    for (int64_t i = first; i < end; ++i) {
        COLORREF& cell = cells_[static_cast<size_t>(i)];
        // Normal recording never hides an event recorded in the same second.
        if (colour == kNormalColour && cell != kNoRecord)
            continue;
        cell = colour;
    }
}

void DayTable::Paint(const RECORD_FILE_ENTRY* entries, size_t count, int64_t queryStart, int filter,
                     const std::function<void(const Segment&)>& shown)
{
    cells_.fill(kNoRecord);
    const int baseDay = LocalDayOf(queryStart).day;
    for (size_t i = 0; i < count; ++i) {
        const RECORD_FILE_ENTRY& e = entries[i];
        COLORREF colour = kNoRecord;
        if (e.fileLength <= 0 || !ColourOfType(e.type, filter, &colour))
            continue;
        const int64_t start = e.beginTime;
        const int64_t end = e.endTime;
        if (shown)
            shown({start, end});
        int64_t duration = end - start;
        if (duration < 0)
            continue;
        const LocalDay from = LocalDayOf(start);
        const LocalDay to = LocalDayOf(end);
        int first = from.second;
        if (to.day == from.day) {
            // painted from its start
        } else if (to.day == baseDay) {
            // began before the base day: from midnight, without the part before it
            duration -= kSecondsPerDay - from.second;
            // With the base day as the end day, 23:50:00 to 00:10:00 lasts 1200 s; 86400 - 85800 =
            // 600 comes off, and cells 0 to 599 are painted.
            first = 0;
        } else if (from.day == baseDay) {
            // With the base day as the start day, the same record keeps its 600 s before midnight,
            // cells 85800 to 86399.
            duration = kSecondsPerDay - from.second;
        }
        PaintRun(first, duration, colour);
    }
}

std::vector<Run> RunsOf(const COLORREF* cells, int count, int width)
{
    std::vector<Run> runs;
    if (count <= 0 || width < 0)
        return runs;
    const uint64_t w = static_cast<uint64_t>(width);
    const uint64_t n = static_cast<uint64_t>(count);
    int first = 0;
    // Going one step past the last cell closes the final run inside the loop.
    for (int i = 1; i <= count; ++i) {
        if (i < count && cells[i] == cells[first])
            continue;
        Run run;
        run.first = first;
        run.last = i - 1;
        run.colour = cells[first];
        // Both edges use the same formula, so a run's right edge is the start of the next before
        // any widening. Cell 43200 of 86400 on 400 pixels lands at 200.
        run.left = static_cast<int>(static_cast<uint64_t>(first) * w / n);
        run.right = static_cast<int>(static_cast<uint64_t>(i) * w / n);
        // A run of several cells narrower than a pixel still shows.
        if (run.right == run.left && run.last > run.first)
            run.left -= 1;
        runs.push_back(run);
        first = i;
    }
    return runs;
}

int SecondsAt(int x, int width, int span)
{
    if (width <= 0)
        return -1;
    // The product is taken in 64 bits before dividing: x 100 on 400 pixels spanning 86400 s gives
    // 21600, or 06:00.
    return static_cast<int>(static_cast<int64_t>(x) * span / width);
}

ClockTime ClockOf(int secondsOfDay)
{
    if (secondsOfDay >= kSecondsPerDay)
        secondsOfDay = kSecondsPerDay - 1;
    if (secondsOfDay < 0)
        secondsOfDay = 0;
    return {secondsOfDay / kSecondsPerHour, secondsOfDay % kSecondsPerHour / 60, secondsOfDay % 60};
}

}  // namespace timeline
