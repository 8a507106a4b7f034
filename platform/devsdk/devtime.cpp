/*
 * Converts between local calendar fields and seconds since 1970 through the C library, so both
 * directions follow the time zone of the running system.
 */
#include "platform/devsdk/devtime.h"

#include <time.h>

namespace devsdk {

int64_t LocalSeconds(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute, uint32_t second)
{
    // Second 60 passes because struct tm allows it for a leap second.
    if (year < 1970 || year > 2200 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
        second > 60) {
        return -1;
    }
    struct tm t {};
    t.tm_year = static_cast<int>(year) - 1900;
    t.tm_mon = static_cast<int>(month) - 1;
    t.tm_mday = static_cast<int>(day);
    t.tm_hour = static_cast<int>(hour);
    t.tm_min = static_cast<int>(minute);
    t.tm_sec = static_cast<int>(second);
    // A negative value makes mktime work out whether summer time applies; a fixed 0 would put
    // summer dates an hour off.
    t.tm_isdst = -1;
    const time_t s = mktime(&t);
    return s == static_cast<time_t>(-1) ? -1 : static_cast<int64_t>(s);
}

void LocalDate(int64_t seconds, uint32_t* year, uint32_t* month, uint32_t* day, uint32_t* hour, uint32_t* minute,
               uint32_t* second)
{
    // Negative counts become 0, so the -1 of a failed LocalSeconds comes out as the epoch in local
    // time.
    const time_t s = static_cast<time_t>(seconds < 0 ? 0 : seconds);
    struct tm t {};
    localtime_r(&s, &t);
    *year = static_cast<uint32_t>(t.tm_year + 1900);
    *month = static_cast<uint32_t>(t.tm_mon + 1);
    *day = static_cast<uint32_t>(t.tm_mday);
    *hour = static_cast<uint32_t>(t.tm_hour);
    *minute = static_cast<uint32_t>(t.tm_min);
    *second = static_cast<uint32_t>(t.tm_sec);
}

}  // namespace devsdk
