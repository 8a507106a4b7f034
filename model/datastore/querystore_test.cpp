/*
 * Covers the store's tables one kind after another: what a set overwrites, what an absent key
 * gives and what a remove leaves behind. Much of it is about lifetime: a test reads an answer or a
 * playback request, then replaces, updates or removes the entry, and checks that what it read
 * first is unchanged. Route and RecordResult build records whose fields follow from their
 * arguments, so a check can tell which record came back.
 */
#include "model/datastore/querystore.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/ov_api/ov_string.h"

namespace {

DMS_ROUTE Route(int32_t session, int64_t key)
{
    DMS_ROUTE route{};
    route.session = session;
    route.token = session * 10;
    OV_CopyString(route.addresses[0], "10.1.1.1");
    route.ports[0] = 9000;
    route.connectionKey = key;
    return route;
}

RECORD_QUERY_RESULT RecordResult(int count)
{
    RECORD_QUERY_RESULT result;
    auto entries = std::make_shared<std::vector<RECORD_FILE_ENTRY>>(static_cast<size_t>(count));
    // An entry's beginTime is its own index, so a check can tell the entries apart: with count 3
    // the last one holds 2.
    for (int i = 0; i < count; ++i)
        (*entries)[static_cast<size_t>(i)].beginTime = static_cast<uint32_t>(i);
    result.total = count;
    result.added = count;
    result.entries = entries;
    return result;
}

}  // namespace

// ---- Routes ----------------------------------------------------------------------------------

TEST(QueryStoreRoutes, SetGetRemoveAndCopy)
{
    CQueryStore store;
    EXPECT_EQ(store.SetDmsRoute("a", Route(1, 100)), 0);
    EXPECT_EQ(store.SetDmsRoute("a", Route(2, 100)), 0);  // a newer answer overwrites
    DMS_ROUTE route{};
    ASSERT_EQ(store.GetDmsRoute("a", &route), 0);
    EXPECT_EQ(route.session, 2);
    EXPECT_STREQ(route.addresses[0], "10.1.1.1");
    EXPECT_EQ(store.GetDmsRoute("b", &route), -1);

    CQueryStore::RouteMap copy;
    // An entry the store does not have; the single route left after the copy shows that the map is
    // replaced, not added to.
    copy["stale"] = Route(9, 9);
    store.CopyDmsRoutes(&copy);
    ASSERT_EQ(copy.size(), 1u);
    EXPECT_EQ(copy.count("a"), 1u);

    EXPECT_EQ(store.RemoveDmsRoute("a"), 0);
    EXPECT_EQ(store.RemoveDmsRoute("a"), -1);
    store.SetDmsRoute("c", Route(3, 1));
    store.ClearDmsRoutes();
    EXPECT_EQ(store.GetDmsRoute("c", &route), -1);

    // The further route tables are empty and drain like the first.
    CQueryStore::RouteMap other;
    // x goes with the first copy; the two copies that follow must leave the map empty.
    other["x"] = Route(1, 1);
    store.CopyRoutes2(&other);
    store.CopyRoutes3(&other);
    store.CopyRoutes4(&other);
    EXPECT_TRUE(other.empty());
    store.ClearRoutes2();
    store.ClearRoutes3();
    store.ClearRoutes4();
}

// Runs two takes into the same map to show that it accumulates: a key without routes leaves it at
// 1 entry, the next take adds a and b for 3.
TEST(QueryStoreRoutes, TakeByConnectionMovesExactlyThatConnectionsRoutes)
{
    CQueryStore store;
    store.SetDmsRoute("a", Route(1, 0x100000001LL));
    store.SetDmsRoute("b", Route(2, 0x100000001LL));
    store.SetDmsRoute("c", Route(3, 0x000000001LL));  // equal low half, other connection
    CQueryStore::RouteMap taken;
    taken["kept"] = Route(7, 7);

    store.TakeDmsRoutesOf(42, &taken);
    EXPECT_EQ(taken.size(), 1u);

    store.TakeDmsRoutesOf(0x100000001LL, &taken);
    EXPECT_EQ(taken.size(), 3u);  // not emptied first
    EXPECT_EQ(taken.count("a") + taken.count("b"), 2u);
    DMS_ROUTE route{};
    EXPECT_EQ(store.GetDmsRoute("a", &route), -1);
    // The keys 0x1 and 0x100000001 are equal once cut to 32 bits, so c stays only if the whole key
    // is compared.
    EXPECT_EQ(store.GetDmsRoute("c", &route), 0);
}

// ---- Parked queries --------------------------------------------------------------------------

TEST(QueryStore, RecordQueryAndBeginTime)
{
    CQueryStore store;
    RECORD_QUERY query{};
    OV_CopyString(query.id, "dev$1");
    query.endTime = 99;
    // The upper half is set beforehand so that clearing it can be seen: writing the low 32 bits
    // alone would leave 0x1ffffffff.
    query.beginTime = 0x100000005LL;
    // No query is parked under 3 yet, so there is no begin time to change.
    EXPECT_EQ(store.SetRecordQueryBeginTime(3, 7), -1);
    EXPECT_EQ(store.SetRecordQuery(3, query), 0);
    EXPECT_EQ(store.SetRecordQueryBeginTime(3, -1), 0);
    RECORD_QUERY out{};
    ASSERT_EQ(store.GetRecordQuery(3, &out), 0);
    EXPECT_EQ(out.beginTime, 0xffffffffLL);  // the upper half is 0
    EXPECT_EQ(out.endTime, 99);
    EXPECT_STREQ(out.id, "dev$1");
    EXPECT_EQ(store.RemoveRecordQuery(3), 0);
    EXPECT_EQ(store.GetRecordQuery(3, &out), -1);
    EXPECT_EQ(store.RemoveRecordQuery(3), -1);
}

// Sets a reader against a writer that adds entries: the answer held from the first read must
// survive both a replacement and a removal.
TEST(QueryStore, ResultsStayValidForAReaderAfterRemoveAndReplace)
{
    CQueryStore store;
    EXPECT_EQ(store.SetRecordQueryResult(1, RecordResult(3)), 0);
    RECORD_QUERY_RESULT held;
    ASSERT_EQ(store.GetRecordQueryResult(1, &held), 0);
    EXPECT_EQ(held.total, 3);

    // The accumulating writer: old entries followed by the new ones.
    auto grown = std::make_shared<std::vector<RECORD_FILE_ENTRY>>(*held.entries);
    // Grows a copy of the vector; held.entries still points to the first one, with its three
    // entries.
    grown->resize(5);
    RECORD_QUERY_RESULT next = held;
    next.total = 5;
    // total covers the entries so far, 3 + 2 = 5, and added those that came with this step.
    next.added = 2;
    next.entries = grown;
    store.SetRecordQueryResult(1, next);
    EXPECT_EQ(store.RemoveRecordQueryResult(1), 0);
    EXPECT_EQ(store.GetRecordQueryResult(1, &next), -1);
    EXPECT_EQ(store.RemoveRecordQueryResult(1), -1);

    // What the reader got before is still whole.
    ASSERT_EQ(held.entries->size(), 3u);
    EXPECT_EQ((*held.entries)[2].beginTime, 2u);
}

TEST(QueryStore, AlarmAndRecordByAlarmQueries)
{
    CQueryStore store;
    ALARM_QUERY query{};
    OV_CopyString(query.deviceId, "dev");
    query.alarmType = 4;
    store.SetAlarmQuery(8, query);
    ALARM_QUERY out{};
    ASSERT_EQ(store.GetAlarmQuery(8, &out), 0);
    EXPECT_EQ(out.alarmType, 4);
    EXPECT_EQ(store.RemoveAlarmQuery(8), 0);
    EXPECT_EQ(store.GetAlarmQuery(8, &out), -1);

    ALARM_QUERY_RESULT result;
    result.count = 2;
    result.records = std::make_shared<std::vector<ALARM_RECORD_ENTRY>>(2);
    // Key 8 served the query above as well: queries and answers are separate tables, so the same
    // number does not clash.
    store.SetAlarmQueryResult(8, result);
    ALARM_QUERY_RESULT got;
    ASSERT_EQ(store.GetAlarmQueryResult(8, &got), 0);
    EXPECT_EQ(got.count, 2);
    EXPECT_EQ(store.RemoveAlarmQueryResult(8), 0);
    EXPECT_EQ(store.RemoveAlarmQueryResult(8), -1);
    EXPECT_EQ(got.records->size(), 2u);

    RECORD_BY_ALARM_QUERY byAlarm{1700000000, 12, 0};
    store.SetRecordByAlarmQuery(2, byAlarm);
    RECORD_BY_ALARM_QUERY byAlarmOut{};
    ASSERT_EQ(store.GetRecordByAlarmQuery(2, &byAlarmOut), 0);
    EXPECT_EQ(byAlarmOut.planId, 12);
    EXPECT_EQ(store.RemoveRecordByAlarmQuery(2), 0);
    EXPECT_EQ(store.RemoveRecordByAlarmQuery(2), -1);
}

// The argument is changed after one set, and a longer request is overwritten by a shorter one:
// neither the change nor a leftover may show in what is read.
TEST(QueryStore, PlaybackRequestsAreDeepCopiesAndOverwritesReplaceEverything)
{
    CQueryStore store;
    EXPECT_EQ(store.GetTimePlayback(1), nullptr);
    EXPECT_EQ(store.RemoveTimePlayback(1), 0);  // absent: still 0
    PLAYBACK_TIME_REQUEST time;
    EXPECT_EQ(time.handle, -1);
    time.text = "first";
    time.beginTime = 10;
    store.SetTimePlayback(1, time);
    time.text = "changed after the set";
    auto kept = store.GetTimePlayback(1);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->text, "first");
    EXPECT_EQ(kept->beginTime, 10);
    store.RemoveTimePlayback(1);
    EXPECT_EQ(store.GetTimePlayback(1), nullptr);
    EXPECT_EQ(kept->text, "first");  // the reader's share outlives the entry

    PLAYBACK_FILE_REQUEST files;
    EXPECT_EQ(files.window, -1);
    files.files.resize(3);
    // Marks the third of three files; after the overwrite with a single file, neither it nor its
    // handle may remain.
    files.files[2].handle = 77;
    files.text = "old";
    store.SetFilePlayback(4, files);
    PLAYBACK_FILE_REQUEST second;
    second.files.resize(1);
    second.text = "new";
    store.SetFilePlayback(4, second);
    auto got = store.GetFilePlayback(4);
    ASSERT_NE(got, nullptr);
    ASSERT_EQ(got->files.size(), 1u);
    EXPECT_EQ(got->files[0].handle, 0u);
    EXPECT_EQ(got->text, "new");
    EXPECT_EQ(store.RemoveFilePlayback(4), 0);
    EXPECT_EQ(store.RemoveFilePlayback(4), 0);
}

// An update runs on a copy, which shows in three places: the record read before it, the record
// read after it and the fields the change did not touch.
TEST(QueryStore, PlaybackUpdatesLandInTheHeldRequestAndSpareEarlierReaders)
{
    CQueryStore store;
    EXPECT_EQ(store.UpdateTimePlayback(1, [](PLAYBACK_TIME_REQUEST&) {}), -1);  // nothing held
    EXPECT_EQ(store.UpdateFilePlayback(1, [](PLAYBACK_FILE_REQUEST&) {}), -1);

    PLAYBACK_TIME_REQUEST time;
    time.beginTime = 10;
    store.SetTimePlayback(1, time);
    auto before = store.GetTimePlayback(1);
    ASSERT_EQ(store.UpdateTimePlayback(1, [](PLAYBACK_TIME_REQUEST& r) { r.text = "download.dav"; }), 0);
    auto after = store.GetTimePlayback(1);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->text, "download.dav");
    EXPECT_EQ(after->beginTime, 10);  // the rest stays
    EXPECT_EQ(before->text, "");      // a reader's earlier record is not changed under it

    PLAYBACK_FILE_REQUEST files;
    files.files.resize(2);
    store.SetFilePlayback(4, files);
    ASSERT_EQ(store.UpdateFilePlayback(4, [](PLAYBACK_FILE_REQUEST& r) { r.text = "part1"; }), 0);
    auto got = store.GetFilePlayback(4);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->text, "part1");
    // The change set text alone; the copy it ran on brought both files along.
    EXPECT_EQ(got->files.size(), 2u);
}
