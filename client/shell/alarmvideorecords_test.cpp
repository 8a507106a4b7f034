/*
 * Checks that keys rise by one, that a record comes out once with its link entry, and that a
 * failed take leaves the caller's record as it was.
 */
#include "client/shell/alarmvideorecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

namespace {

TEST(AlarmVideoRecords, RecordsAreKeyedAndTakenOnceWithTheirLinkEntry)
{
    CAlarmVideoRecords records;
    ALARM_VIDEO_INFO record;
    std::strcpy(record.deviceId, "dev-1");
    record.alarmType = 3;
    record.link = std::make_unique<AlarmLinkTypeEntry>(3);
    record.link->SetSoundFile("ring.wav");
    const int key = records.Store(std::move(record));
    ALARM_VIDEO_INFO second;
    EXPECT_EQ(records.Store(std::move(second)), key + 1);

    ALARM_VIDEO_INFO out;
    EXPECT_EQ(records.Take(key, out), 0);
    EXPECT_EQ(out.key, key);
    EXPECT_STREQ(out.deviceId, "dev-1");
    ASSERT_NE(out.link, nullptr);
    EXPECT_STREQ(out.link->GetSoundFile(), "ring.wav");
    // No stored key is negative, so a failed Take that wrote to out would show.
    out.key = -5;
    EXPECT_EQ(records.Take(key, out), -1);
    EXPECT_EQ(out.key, -5);  // untouched
    EXPECT_EQ(records.Count(), 1u);
}

}  // namespace
