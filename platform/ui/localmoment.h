// Local moments from the fields of a date and a time, as the pickers trade them: seconds since
// 1970, daylight saving as the system decides.
#pragma once

#include <cstdint>
#include <ctime>

#include "platform/ui/datetimectrl.h"

// A SYSTEMTIME holding the given fields (the day of the week and the milliseconds zero).
inline SYSTEMTIME MakeSystemTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(year);
    t.wMonth = static_cast<WORD>(month);
    t.wDay = static_cast<WORD>(day);
    t.wHour = static_cast<WORD>(hour);
    t.wMinute = static_cast<WORD>(minute);
    t.wSecond = static_cast<WORD>(second);
    return t;
}

// The local moment of a day and a time of day; -1 where the C library cannot represent it. Fields
// out of range carry over as mktime carries them (the 32nd of March is the 1st of April).
inline int64_t LocalMoment(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&t));
}

// The local moment of a date's day at a time's hour, minute and second.
inline int64_t LocalMoment(const SYSTEMTIME& date, const SYSTEMTIME& time)
{
    return LocalMoment(date.wYear, date.wMonth, date.wDay, time.wHour, time.wMinute, time.wSecond);
}

// The local moment of today at a time of day.
inline int64_t LocalMomentToday(int hour, int minute, int second)
{
    const std::time_t now = std::time(nullptr);
    std::tm day{};
    localtime_r(&now, &day);
    return LocalMoment(day.tm_year + 1900, day.tm_mon + 1, day.tm_mday, hour, minute, second);
}
