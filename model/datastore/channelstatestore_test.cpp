/*
 * Exercises the store from a single thread: what is read before anything is set, what setters
 * change, and that lists and documents handed out are independent copies. Each test has its own
 * store, but the default play mode is a global they share.
 */
#include "model/datastore/channelstatestore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// ---- Channel settings, PTZ locks, proxies, cruises -------------------------------------------

TEST(ChannelStateStore, PlayModeFollowsTheDefaultUntilSet)
{
    CChannelStateStore store;
    EXPECT_EQ(store.GetPlayMode("c"), 1);
    g_defaultPlayMode = 2;
    EXPECT_EQ(store.GetPlayMode("c"), 2);
    // Put back to 1, because the global outlives this store and would change what later tests in
    // the process read.
    g_defaultPlayMode = 1;
    store.SetLocalRecordFlag("c", 1);
    EXPECT_EQ(store.GetPlayMode("c"), 0);  // the new entry starts at {0, 0}
    EXPECT_EQ(store.GetLocalRecordFlag("c"), 1);
    store.SetPlayMode("d", 2);
    EXPECT_EQ(store.GetPlayMode("d"), 2);
    EXPECT_EQ(store.GetLocalRecordFlag("d"), 0);
    EXPECT_EQ(store.GetLocalRecordFlag("none"), 0);
}

TEST(ChannelStateStore, PtzLocksAllowDuplicates)
{
    CChannelStateStore store;
    EXPECT_EQ(store.IsPtzLocked("c"), -1);
    store.AddPtzLock("c");
    store.AddPtzLock("c");
    store.AddPtzLock("d");
    // Takes away one of the two entries for c, so the channel still counts as locked.
    EXPECT_EQ(store.RemovePtzLock("c"), 0);
    EXPECT_EQ(store.IsPtzLocked("c"), 0);
    EXPECT_EQ(store.TouchPtzLock("c"), 0);
    EXPECT_EQ(store.TouchPtzLock("x"), -1);
    PtzLockList list = store.GetPtzLockList();
    // The entries left are c and d, in the order they were added.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.front().channelId, "c");
    EXPECT_GT(list.front().lockTime, 0);
    store.ClearPtzLocks();
    EXPECT_EQ(store.RemovePtzLock("d"), -1);
    EXPECT_EQ(list.size(), 2u);  // the copy stays
}

TEST(ChannelStateStore, ProxyValuesAndSyncTime)
{
    CChannelStateStore store;
    EXPECT_EQ(store.GetProxyChannel("dev$0"), -1);
    store.SetProxyChannel("dev$0", 3);
    // The second value replaces the first; proxy values do not pile up as locks do.
    store.SetProxyChannel("dev$0", 4);
    EXPECT_EQ(store.GetProxyChannel("dev$0"), 4);
    EXPECT_EQ(store.RemoveProxyChannel("dev$0"), 0);
    EXPECT_EQ(store.GetProxyChannel("dev$0"), -1);
    EXPECT_EQ(store.GetSyncTime(), 1);
    store.SetSyncTime(0);
    EXPECT_EQ(store.GetSyncTime(), 0);
}

TEST(ChannelStateStore, CruiseDocumentsAreHandedOutAsCopies)
{
    CChannelStateStore store;
    EXPECT_EQ(store.GetCruiseConfig("c"), nullptr);
    // The point ids 4 and 8 are not consecutive, so a copy that numbered its points itself would
    // be noticed.
    auto document = std::make_unique<XMLCruiseConfigParser>();
    ASSERT_EQ(
        document->ParseString("<CruiseConfig><Cruise id=\"3\" name=\"gate\" pointId=\"9\">"
                              "<PrePoint id=\"4\" code=\"1\" stay=\"5\"/><PrePoint id=\"8\" code=\"2\" stay=\"6\"/>"
                              "</Cruise></CruiseConfig>"),
        0);
    EXPECT_EQ(store.SetCruiseConfig("c", std::move(document)), 0);
    auto copy = store.GetCruiseConfig("c");
    ASSERT_NE(copy, nullptr);
    PtzCruise* cruise = copy->GetFirstCruise();
    ASSERT_NE(cruise, nullptr);
    EXPECT_EQ(cruise->id, 3);
    EXPECT_STREQ(cruise->name, "gate");
    // The copy must carry the same number and not count the points once more.
    EXPECT_EQ(cruise->pointId, 11);  // as the parsed document counts it: 9 and two points
    ASSERT_EQ(cruise->GetPointCount(), 2);
    PtzCruisePoint* point = cruise->GetFirstPoint();
    EXPECT_EQ(point->id, 4);
    point = cruise->GetNextPoint();
    EXPECT_EQ(point->id, 8);
    EXPECT_EQ(point->code, 2);
    EXPECT_EQ(point->stay, 6);

    copy->ClearCruises();  // the reader's copy is its own
    // Each call makes a new copy that lives until the end of the statement, so its cruise pointer
    // is only compared here and not kept.
    EXPECT_NE(store.GetCruiseConfig("c")->GetFirstCruise(), nullptr);
    // A document without cruises is still a document: the channel keeps its entry and gets a copy
    // that is empty, not null.
    EXPECT_EQ(store.SetCruiseConfig("c", std::make_unique<XMLCruiseConfigParser>()), 0);
    EXPECT_EQ(store.GetCruiseConfig("c")->GetFirstCruise(), nullptr);

    CChannelStateStore::PresetMap presets;
    presets[1] = PRESET_POINT{1, {}, "door"};
    store.SetPresetPoints(presets);
    store.SetRunningCruise("c", 1);
    EXPECT_EQ(store.RunningCruise("c"), 1);
    EXPECT_EQ(store.GetPresetPoints().size(), 1u);
    // One call must empty all three: the documents, the preset points and the running cruises.
    store.ClearCruiseConfigs();
    EXPECT_EQ(store.GetCruiseConfig("c"), nullptr);
    EXPECT_TRUE(store.GetPresetPoints().empty());
    EXPECT_EQ(store.RunningCruise("c"), 0);
}
