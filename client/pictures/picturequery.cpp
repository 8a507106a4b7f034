/*
 * Turns the values of four date and time pickers into a checked query range, and formats paths,
 * stored times and row numbers for display. PictureQueryRange checks the years first, then
 * converts both ends through PictureQueryMoment and compares them; PictureRangeText gives the
 * message for its result. The other functions are plain text conversions that need no earlier
 * call.
 */
#include "client/pictures/picturequery.h"

#include <cstdio>

#include "platform/ui/localmoment.h"

namespace {

constexpr int kFirstYear = 1970;
constexpr int kLastYear = 2099;
// Days before 1980 are queried from this hour on.
constexpr int kEarlyYearsLast = 1979;
constexpr int kEarlyYearsHour = 8;
}  // namespace

const char* PictureRangeText(PictureRangeCheck check)
{
    switch (check) {
        case PictureRangeCheck::kYearOutOfRange:
            return "Year should be between 1970 and 2099!";
        case PictureRangeCheck::kStartNotBeforeEnd:
            return "Time start time be less than end time!";
        default:
            return "";
    }
}

time_t PictureQueryMoment(const SYSTEMTIME& date, const SYSTEMTIME& time)
{
    // Only the hour is replaced: 1975-06-01 03:20:10 becomes 08:20:10.
    const int hour = date.wYear <= kEarlyYearsLast ? kEarlyYearsHour : time.wHour;
    return static_cast<time_t>(LocalMoment(date.wYear, date.wMonth, date.wDay, hour, time.wMinute, time.wSecond));
}

PictureRangeCheck PictureQueryRange(const SYSTEMTIME& startDate, const SYSTEMTIME& startTime, const SYSTEMTIME& endDate,
                                    const SYSTEMTIME& endTime, time_t* from, time_t* to)
{
    // Only the date pickers' years are checked; the time pickers' own dates play no part.
    for (const SYSTEMTIME* date : {&startDate, &endDate})
        if (date->wYear < kFirstYear || date->wYear > kLastYear)
            return PictureRangeCheck::kYearOutOfRange;
    const time_t start = PictureQueryMoment(startDate, startTime);
    const time_t end = PictureQueryMoment(endDate, endTime);
    // Equal moments are refused too, since a range must have some length.
    if (start >= end)
        return PictureRangeCheck::kStartNotBeforeEnd;
    // Reached only for a valid range, so a refused one leaves the caller's values untouched.
    // Either pointer may be null.
    if (from != nullptr)
        *from = start;
    if (to != nullptr)
        *to = end;
    return PictureRangeCheck::kValid;
}

std::string PictureFileName(const std::string& path)
{
    const size_t separator = path.find_last_of("/\\");
    // Both separators count because snapshots are stored with a backslash. A path ending in a
    // separator gives an empty name.
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string PictureCaptureTimeText(const std::string& stored)
{
    // The stored text has no separator between the day and the hour: the third number is
    // day * 100 + hour.
    int year = 0, month = 0, dayHour = 0, minute = 0, second = 0;
    // "2012-03-0509:07:03" reads as 2012, 3, 509, 7, 3, and 509 splits into day 5 and hour 9.
    // Numbers that cannot be read stay 0.
    std::sscanf(stored.c_str(), "%d-%d-%d:%d:%d", &year, &month, &dayHour, &minute, &second);
    char text[96];
    std::snprintf(text, sizeof text, "%02d-%02d-%02d %02d:%02d:%02d", year, month, dayHour / 100, dayHour % 100, minute,
                  second);
    return text;
}

std::string PictureRowNumbersText(const std::vector<int32_t>& numbers)
{
    std::string text;
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (i != 0)
            text += ",";
        text += std::to_string(numbers[i]);
    }
    return text;
}
