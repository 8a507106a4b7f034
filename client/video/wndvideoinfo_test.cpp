// The video window record: reset values, what Reset keeps, the restore camera and the sub-items.
#include "client/video/wndvideoinfo.h"

#include <gtest/gtest.h>

namespace {

// Checks the defaults through the constructor, which runs Reset itself, then dirties a record and
// resets it again to separate the four kept fields from the cleared ones.
TEST(WndVideoInfo, ResetKeepsIndexPatternAndRecordSource)
{
    WND_VIDEO_INFO fresh(7);
    EXPECT_EQ(fresh.windowIndex, 7);
    EXPECT_EQ(fresh.runNumber, -1);
    EXPECT_EQ(fresh.runActive, 0);
    EXPECT_EQ(fresh.streamType, 1);
    EXPECT_EQ(fresh.playSpeed, 1024);
    EXPECT_EQ(fresh.savedSpeed, 1024);
    EXPECT_EQ(fresh.seekAnswered, 1);
    EXPECT_EQ(fresh.hue, 64);

    // The kept fields get values other than their defaults (runNumber 2 instead of -1, for
    // instance), so a Reset that lost them would show.
    WND_VIDEO_INFO r(3);
    r.runNumber = 2;
    r.runActive = 1;
    r.recordSource = 2;
    r.busy = 1;
    r.kind = 2;
    r.cameraId = "ch1";
    r.playSpeed = 4096;
    r.seekAnswered = 0;
    r.reopen = 1;
    r.brightness = 10;
    r.SetSubItem(1, 0x10005, "ch2");
    r.Reset();
    EXPECT_EQ(r.windowIndex, 3);
    EXPECT_EQ(r.runNumber, 2);
    EXPECT_EQ(r.runActive, 1);
    EXPECT_EQ(r.recordSource, 2);
    EXPECT_EQ(r.busy, 0);
    EXPECT_EQ(r.kind, 0);
    EXPECT_EQ(r.cameraId, "");
    EXPECT_EQ(r.playSpeed, 1024);
    EXPECT_EQ(r.seekAnswered, 1);
    EXPECT_EQ(r.reopen, 0);
    EXPECT_EQ(r.brightness, 64);
    EXPECT_EQ(r.GetSubItemCount(), 0);
}

// The restore values differ from both the defaults and the current camera, so each assertion
// proves a copy took place. The colours have no restore fields and return to 64 whatever they
// were.
TEST(WndVideoInfo, RestoreCameraBringsBackTheCameraAndNeutralColours)
{
    WND_VIDEO_INFO r(0);
    r.cameraId = "alarm";
    r.restoreCameraId = "ch9";
    r.restoreIsDeviceId = 1;
    r.restoreStreamType = 2;
    r.restoreAudioOn = 1;
    r.brightness = 1;
    r.contrast = 2;
    r.saturation = 3;
    r.hue = 4;
    r.RestoreCamera();
    EXPECT_EQ(r.cameraId, "ch9");
    EXPECT_EQ(r.isDeviceId, 1);
    EXPECT_EQ(r.streamType, 2);
    EXPECT_EQ(r.audioOn, 1);
    EXPECT_EQ(r.brightness + r.contrast + r.saturation + r.hue, 4 * 64);
    EXPECT_EQ(r.restoreCameraId, "ch9");  // kept until ClearRestoreCamera
    r.ClearRestoreCamera();
    EXPECT_EQ(r.restoreCameraId, "");
    EXPECT_EQ(r.restoreStreamType, 1);
}

// Covers the miss, insert and replace paths of the sub-item map, the exact camera match, and the
// independence of copied records.
TEST(WndVideoInfo, SubItemsAreFoundExactlyAndCopiedDeeply)
{
    WND_VIDEO_INFO r(0);
    int32_t handle = 77;
    std::string camera = "untouched";
    // A miss must leave both outputs alone, hence the recognisable start values.
    EXPECT_EQ(r.GetSubItem(3, &handle, &camera), -1);
    EXPECT_EQ(handle, 77);
    EXPECT_EQ(camera, "untouched");
    EXPECT_EQ(r.SetSubItem(3, 0x10001, "Cam1"), 0);
    EXPECT_EQ(r.SetSubItem(3, 0x10002, "Cam2"), 0);  // replaces
    EXPECT_EQ(r.GetSubItem(3, &handle, &camera), 0);
    EXPECT_EQ(handle, 0x10002);
    EXPECT_EQ(camera, "Cam2");
    EXPECT_TRUE(r.FindSubItemByCamera("Cam2"));
    // The comparison is case-sensitive and covers the whole string, so neither "cam2" nor the
    // prefix "Cam" matches.
    EXPECT_FALSE(r.FindSubItemByCamera("cam2"));
    EXPECT_FALSE(r.FindSubItemByCamera("Cam"));

    // The map is held by value, so adding index 4 to the copy gives it two entries while the
    // source keeps one.
    WND_VIDEO_INFO copy(r);
    copy.SetSubItem(4, 1, "other");
    EXPECT_EQ(copy.GetSubItemCount(), 2);
    EXPECT_EQ(r.GetSubItemCount(), 1);
}

// Probes the bounds on both sides of 0..35 and then swaps a filled live record with an untouched
// one.
TEST(WndVideoInfo, TableHasThirtySixOfEachAndSwapsKeepTheirIndexes)
{
    CVideoWindowRecords records;
    EXPECT_EQ(records.GetWindowInfo(36), nullptr);
    EXPECT_EQ(records.GetWindowInfo(-1), nullptr);
    EXPECT_EQ(records.GetPlaybackWindowInfo(36), nullptr);
    ASSERT_NE(records.GetPlaybackWindowInfo(35), nullptr);
    // The same index in the two grids must give separate records.
    EXPECT_NE(records.GetPlaybackWindowInfo(0), records.GetWindowInfo(0));
    records.GetWindowInfo(2)->cameraId = "a";
    records.GetWindowInfo(2)->busy = 1;
    records.SwapWindowInfo(2, 9);
    EXPECT_EQ(records.GetWindowInfo(9)->cameraId, "a");
    EXPECT_EQ(records.GetWindowInfo(9)->windowIndex, 9);
    // Window 9 was idle before the swap, so a 0 here shows that the records were exchanged and not
    // just copied one way.
    EXPECT_EQ(records.GetWindowInfo(2)->busy, 0);
    EXPECT_EQ(records.GetWindowInfo(2)->windowIndex, 2);
}

}  // namespace
