/*
 * Pins down the ownership, copying and cursor rules of the TV-wall task records, using objects
 * built in memory. The window and sub-TV tests cover replacing against appending, the size limits
 * and the two kinds of position, cursor and index. The copy tests check which fields Clone and
 * CopyFrom carry over, and the last ones cover item defaults and the login record list.
 */
#include "model/documents/tvwalltask.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TVWallTask, CreateWindowsReplacesAllWindowsByFreshOnes)
{
    TVWallTask task("wall", 1, 9, 7);
    ASSERT_EQ(task.CreateWindows(9), 0);
    // Marks the old window 2, so that a sub-TV count of 0 after the next call proves the window
    // was replaced and not kept.
    task.GetWindow(2)->CreateSubTvs(4);
    ASSERT_EQ(task.CreateWindows(4), 0);
    EXPECT_EQ(task.windowCount, 4);
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(task.GetWindow(i), nullptr);
        EXPECT_EQ(task.GetWindow(i)->index, i);
        EXPECT_EQ(task.GetWindow(i)->GetSubTvCount(), 0u);
    }
    EXPECT_EQ(task.GetWindow(4), nullptr);
    EXPECT_EQ(task.GetWindow(-1), nullptr);
    ASSERT_EQ(task.CreateWindows(0), 0);
    EXPECT_EQ(task.windowCount, 0);
    EXPECT_EQ(task.GetWindow(0), nullptr);
}

// The count 2000000000 is far above the limit of 1024. It is stored all the same, and Clone has to
// size its sequence by the windows that exist, here none, not by the count.
TEST(TVWallTask, HugeWindowCountIsKeptWithoutWindows)
{
    TVWallTask task("wall", 1, 0, 0);
    EXPECT_EQ(task.CreateWindows(2000000000), -1);
    EXPECT_EQ(task.windowCount, 2000000000);
    EXPECT_EQ(task.GetWindow(0), nullptr);
    auto copy = task.Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->windowCount, 2000000000);
    EXPECT_EQ(copy->GetSequenceLength(), 0u);
}

TEST(TVWallTask, SetDecoderWithoutIdKeepsTheOldId)
{
    TVWallWindow w(0);
    EXPECT_EQ(w.visitorMode, -1);
    // This id has 40 characters, so 31 of them and the terminator fill the 32-byte field.
    w.SetDecoder("decoder-with-a-very-long-identifier-text", 1, 4, 0);
    EXPECT_EQ(std::string(w.decoderId), std::string("decoder-with-a-very-long-identifier-text").substr(0, 31));
    w.SetDecoder(nullptr, 2, 9, 1);
    EXPECT_EQ(std::string(w.decoderId).size(), 31u);
    EXPECT_EQ(w.tvIdx, 2);
    EXPECT_EQ(w.splitNum, 9);
    EXPECT_EQ(w.visitorMode, 1);
    // SetDecoder stores the split of 9 but creates no sub-TVs.
    EXPECT_EQ(w.GetSubTvCount(), 0u);
}

TEST(TVWallTask, CreateSubTvsTwiceGivesTwoRunsAddressedByPosition)
{
    TVWallWindow w(0);
    ASSERT_EQ(w.CreateSubTvs(2), 0);
    ASSERT_EQ(w.CreateSubTvs(3), 0);
    ASSERT_EQ(w.GetSubTvCount(), 5u);
    EXPECT_EQ(w.GetSubTv(1)->GetId(), 1);
    // Position 2 is the first sub-TV of the second run, whose numbering starts again at 0.
    EXPECT_EQ(w.GetSubTv(2)->GetId(), 0);
    EXPECT_EQ(w.GetSubTv(5), nullptr);
    // A split beyond what a window holds makes nothing.
    EXPECT_EQ(w.CreateSubTvs(static_cast<int32_t>(TVWallWindow::kMaxSubTvs)), -1);
    EXPECT_EQ(w.GetSubTvCount(), 5u);
}

// Reaching the end is a lasting state: further calls to GetNextSubTv give null until GetFirstSubTv
// is called.
TEST(TVWallTask, SubTvCursorEndsAndRestartsAfterClear)
{
    TVWallWindow w(0);
    EXPECT_EQ(w.GetFirstSubTv(), nullptr);
    w.CreateSubTvs(2);
    EXPECT_EQ(w.GetNextSubTv(), nullptr);  // the cursor stood at the end
    EXPECT_EQ(w.GetFirstSubTv(), w.GetSubTv(0));
    EXPECT_EQ(w.GetNextSubTv(), w.GetSubTv(1));
    EXPECT_EQ(w.GetNextSubTv(), nullptr);
    EXPECT_EQ(w.GetNextSubTv(), nullptr);
    // Leaves the cursor on position 0, so the last check fails if ClearSubTvs does not move it to
    // the end: GetNextSubTv would then return the new sub-TV 1.
    w.GetFirstSubTv();
    w.ClearSubTvs();
    w.CreateSubTvs(2);
    EXPECT_EQ(w.GetNextSubTv(), nullptr);
}

// Items are placed in sub-TVs 0 and 2 only, so the checks on 1 and 3 show that copies land at the
// same position and empty sub-TVs stay empty.
TEST(TVWallTask, CloneCopiesSplitAndItemsOfPresentSubTvs)
{
    TVWallTask task("tour", 5, 3, 8);
    task.CreateWindows(3);
    TVWallWindow* w = task.GetWindow(1);
    w->SetDecoder("dec", 2, 4, 1);
    w->CreateSubTvs(4);
    w->GetSubTv(0)->AddItem("c1", "d1", 3, 1, 10, 2, 0);
    w->GetSubTv(0)->AddItem("c2", "d1", 4, 0, 20, -1, 0);
    w->GetSubTv(2)->AddItem("c3", "d2", 5, 1, 30, 7, 3);

    std::unique_ptr<TVWallTask> copy = task.Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->name, "tour");
    EXPECT_EQ(copy->id, 5);
    EXPECT_EQ(copy->tvWallCfgId, 8);
    EXPECT_EQ(copy->windowCount, 3);
    TVWallWindow* cw = copy->GetWindow(1);
    ASSERT_NE(cw, nullptr);
    // A different address shows a deep copy, not a shared window.
    EXPECT_NE(cw, w);
    EXPECT_STREQ(cw->decoderId, "dec");
    EXPECT_EQ(cw->GetSubTvCount(), 4u);
    TVWallTaskItem* i = cw->GetSubTv(0)->GetFirstItem();
    ASSERT_NE(i, nullptr);
    EXPECT_STREQ(i->channelId, "c1");
    EXPECT_EQ(i->number, 3);
    EXPECT_EQ(i->preset, 2);
    EXPECT_STREQ(cw->GetSubTv(0)->GetNextItem()->channelId, "c2");
    EXPECT_EQ(cw->GetSubTv(0)->GetNextItem(), nullptr);
    EXPECT_EQ(cw->GetSubTv(1)->GetFirstItem(), nullptr);
    EXPECT_EQ(cw->GetSubTv(2)->GetFirstItem()->alarmType, 3);
    EXPECT_EQ(cw->GetSubTv(3)->GetFirstItem(), nullptr);
}

TEST(TVWallTask, CopyFromKeepsNameIdAndConfiguration)
{
    TVWallTask source("a", 1, 2, 3);
    source.CreateWindows(2);
    TVWallTask target("b", 9, 5, 6);
    target.CreateWindows(5);
    // Null is refused before the target is touched.
    EXPECT_EQ(target.CopyFrom(nullptr), -1);
    ASSERT_EQ(target.CopyFrom(&source), 0);
    EXPECT_STREQ(target.name, "b");
    EXPECT_EQ(target.id, 9);
    EXPECT_EQ(target.tvWallCfgId, 6);
    // The target shrinks from 5 windows to 2, so its old windows 2 to 4 must be gone.
    EXPECT_EQ(target.windowCount, 2);
    EXPECT_NE(target.GetWindow(1), nullptr);
    EXPECT_EQ(target.GetWindow(2), nullptr);
    // Copying a task to itself has to return early; clearing first would destroy the windows it is
    // about to copy.
    EXPECT_EQ(target.CopyFrom(&target), 0);
    EXPECT_NE(target.GetWindow(1), nullptr);
}

TEST(TVWallTask, NewItemDefaults)
{
    TVWallTaskItem item;
    EXPECT_EQ(item.preset, -1);
    EXPECT_EQ(item.number, -1);
    EXPECT_EQ(item.streamType, 0);
    EXPECT_EQ(item.deviceType, 0);
    EXPECT_EQ(item.alarmType, 0);
    EXPECT_STREQ(item.channelId, "");
}

TEST(TVWallTask, ChannelExternAddKeepsTheFirstRecordPerId)
{
    ChannelExternList list;
    ChannelExtern* first = list.Add("cam$0", "10.0.0.1", 8000, "admin", "one", 2);
    ChannelExtern* again = list.Add("cam$0", "10.0.0.2", 9000, "root", "two", 3);
    EXPECT_EQ(first, again);
    EXPECT_EQ(first->password, "one");
    EXPECT_EQ(first->port, 8000);
    EXPECT_TRUE(list.Contains("cam$0"));
    // Channel ids are compared with case.
    EXPECT_FALSE(list.Contains("CAM$0"));
    EXPECT_EQ(list.Find(nullptr), nullptr);
    list.Add("cam$1", nullptr, 1, nullptr, nullptr, -1);
    EXPECT_EQ(list.GetFirst(), first);
    EXPECT_STREQ(list.GetNext()->channelId, "cam$1");
    EXPECT_EQ(list.GetNext(), nullptr);
    list.Clear();
    EXPECT_TRUE(list.Empty());
    // After Clear the cursor must not refer to a freed record.
    EXPECT_EQ(list.GetNext(), nullptr);
}

}  // namespace
