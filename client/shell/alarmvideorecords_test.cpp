#include "client/shell/alarmvideorecords.h"

#include <gtest/gtest.h>

namespace {

TEST(AlarmVideoRecords, AlarmVideoRecordsAreNumberedAndTakenOnce)
{
    CAlarmVideoRecords records;
    ALARM_VIDEO_RECORD record;
    record.alarm.id = 14;
    const int id = records.Store(record);
    EXPECT_EQ(record.id, id);
    EXPECT_EQ(records.Store(record), id + 1);
    ALARM_VIDEO_RECORD out;
    EXPECT_EQ(records.Take(id, out), 0);
    EXPECT_EQ(out.id, id);
    EXPECT_EQ(out.alarm.id, 14);
    out.id = -5;
    EXPECT_EQ(records.Take(id, out), -1);
    EXPECT_EQ(out.id, -5);  // untouched
}

}  // namespace
