#include "tools/simplatform/simalarmlog.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "protocol/clientops2/alarmrecordentry.h"

namespace {

// The start of the local day of t.
int64_t DayStart(int64_t t)
{
    const time_t at = static_cast<time_t>(t);
    std::tm local{};
    localtime_r(&at, &local);
    local.tm_hour = 0;
    local.tm_min = 0;
    local.tm_sec = 0;
    local.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&local));
}

size_t Found(const CSimAlarmLog& log, int64_t from, int64_t to)
{
    SimAlarmQuery query;
    query.device = "dev1_1";
    query.number = 2;
    query.from = from;
    query.to = to;
    return log.QueryBody(query).size() / sizeof(ALARM_RECORD_ENTRY);
}

// A fill just after midnight stays inside the day a search of today covers; later in the day it
// ends at the time it was given.
TEST(SimAlarmLog, AFillStaysInsideTheDayOfItsLastAlarm)
{
    const int64_t day = DayStart(static_cast<int64_t>(std::time(nullptr)));
    struct Case {
        int64_t last;
        int32_t count;
    };
    const Case cases[] = {{day + 10, 2000}, {day + 12 * 3600, 2000}, {day, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last - day);
        CSimAlarmLog log;
        log.Fill(c.count, "dev1_1", 3, 2, c.last, false);
        EXPECT_EQ(Found(log, day, day + 86399), static_cast<size_t>(c.count));
        EXPECT_EQ(Found(log, 0, day - 1), 0u);
        if (c.last - day >= c.count)
            EXPECT_EQ(Found(log, c.last - c.count + 1, c.last), static_cast<size_t>(c.count));
    }
}

}  // namespace
