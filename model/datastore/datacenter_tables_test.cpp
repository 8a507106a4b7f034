/*
 * Checks the return codes and the copy, overwrite and removal rules of the tables in CDataCenter.
 * Tests that need a store build their own, so no entries pass from one to the next;
 * g_defaultPlayMode is a global, and the test that changes it puts it back. The usual path is to
 * set an entry, read it, remove it and ask again, expecting -1 or null. Where a reader receives
 * shared or copied data, the test keeps hold of it, then replaces or removes the entry and checks
 * that the held data is unchanged. Tables differ on a repeated key: some overwrite, some keep the
 * first entry and some allow duplicates, so each rule is pinned separately.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/ov_api/ov_string.h"
#include "base/test/temp_dir.h"
#include "model/datastore/datacenter.h"
#include "model/organization/ruddevice.h"

namespace {

// The token follows from the session, and fields not set here stay zero. The key is what
// TakeDmsRoutesOf selects by.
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

// Each entry carries its own index as beginTime, so a test can tell which one it is looking at:
// entry 2 has beginTime 2. The count must not be negative, as it is cast to size_t.
RECORD_QUERY_RESULT RecordResult(int count)
{
    RECORD_QUERY_RESULT result;
    auto entries = std::make_shared<std::vector<RECORD_FILE_ENTRY>>(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        (*entries)[static_cast<size_t>(i)].beginTime = static_cast<uint32_t>(i);
    result.total = count;
    result.added = count;
    result.entries = entries;
    return result;
}

// F_OK asks only whether the path exists, not whether it can be read.
bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Stands in for the real overlay. It keeps one pair of flags for all keys, and known alone decides
// whether calls report success.
class FakeOverlay : public IIvsOverlay {
public:
    int32_t RemoveChannel(const char* key, int32_t window) override
    {
        // The arguments are stored before the result is chosen, so they can be inspected even when
        // the call reports -1.
        lastKey = key;
        lastWindow = window;
        return known ? 0 : -1;
    }
    // Here kind is a bit mask: 1 writes first, 2 writes second and 3 writes both. The flags change
    // even when known is false.
    bool SetDisplayFlag(const char*, bool value, int32_t kind) override
    {
        if (kind & 1)
            first = value;
        if (kind & 2)
            second = value;
        return known;
    }
    // Unlike the setter, this compares kind as a whole: 1 reads first, and every other value, 3
    // included, reads second.
    bool GetDisplayFlag(const char*, bool* value, int32_t kind) override
    {
        *value = kind == 1 ? first : second;
        return known;
    }
    bool known = true;
    bool first = false;
    bool second = false;
    // Held as a string, so the key stays readable after the caller's pointer is gone.
    std::string lastKey;
    int32_t lastWindow = -1;
};

}  // namespace

// ---- Routes ----------------------------------------------------------------------------------

TEST(DataCenterRoutes, SetGetRemoveAndCopy)
{
    CDataCenter store;
    EXPECT_EQ(store.SetDmsRoute("a", Route(1, 100)), 0);
    EXPECT_EQ(store.SetDmsRoute("a", Route(2, 100)), 0);  // a newer answer overwrites
    DMS_ROUTE route{};
    ASSERT_EQ(store.GetDmsRoute("a", &route), 0);
    EXPECT_EQ(route.session, 2);
    EXPECT_STREQ(route.addresses[0], "10.1.1.1");
    EXPECT_EQ(store.GetDmsRoute("b", &route), -1);

    CDataCenter::RouteMap copy;
    // The copy must replace the target's contents, so this entry has to be gone afterwards.
    copy["stale"] = Route(9, 9);
    store.CopyDmsRoutes(&copy);
    ASSERT_EQ(copy.size(), 1u);
    EXPECT_EQ(copy.count("a"), 1u);

    EXPECT_EQ(store.RemoveDmsRoute("a"), 0);
    // The first removal took the entry, so the second reports it missing.
    EXPECT_EQ(store.RemoveDmsRoute("a"), -1);
    store.SetDmsRoute("c", Route(3, 1));
    store.ClearDmsRoutes();
    EXPECT_EQ(store.GetDmsRoute("c", &route), -1);

    // The further route tables are empty and drain like the first.
    CDataCenter::RouteMap other;
    // One leftover entry, which has to be gone once the empty tables have been copied into the
    // map.
    other["x"] = Route(1, 1);
    store.CopyRoutes2(&other);
    store.CopyRoutes3(&other);
    store.CopyRoutes4(&other);
    EXPECT_TRUE(other.empty());
    store.ClearRoutes2();
    store.ClearRoutes3();
    store.ClearRoutes4();
}

TEST(DataCenterRoutes, TakeByConnectionMovesExactlyThatConnectionsRoutes)
{
    CDataCenter store;
    // The keys need all 64 bits compared. Cut to 32 bits, all three would be 1 and "c" would be
    // taken too.
    store.SetDmsRoute("a", Route(1, 0x100000001LL));
    store.SetDmsRoute("b", Route(2, 0x100000001LL));
    store.SetDmsRoute("c", Route(3, 0x000000001LL));  // equal low half, other connection
    CDataCenter::RouteMap taken;
    // An entry already in the target, to show that taking adds to the map where CopyDmsRoutes
    // replaces it.
    taken["kept"] = Route(7, 7);

    // No route has key 42, so nothing moves and the size stays 1.
    store.TakeDmsRoutesOf(42, &taken);
    EXPECT_EQ(taken.size(), 1u);

    store.TakeDmsRoutesOf(0x100000001LL, &taken);
    EXPECT_EQ(taken.size(), 3u);  // not emptied first
    EXPECT_EQ(taken.count("a") + taken.count("b"), 2u);
    DMS_ROUTE route{};
    // Taken routes leave the store, while the one with the other key remains.
    EXPECT_EQ(store.GetDmsRoute("a", &route), -1);
    EXPECT_EQ(store.GetDmsRoute("c", &route), 0);
}

TEST(DataCenterRoutes, CollectDeviceIdsGivesOneZeroedEntryPerDevice)
{
    CDataCenter store;
    // The tree is built by hand with only ids set. The device goes to the organisation and the
    // organisation to the store; the test deletes neither.
    auto* org = new RUDOrganization();
    for (const char* id : {"b", "a"}) {
        auto* device = new RUDDevice(nullptr);
        OV_CopyString(device->id, id);
        org->AddDevice(id, device);
    }
    store.SetOrganization(1, org);
    ASSERT_EQ(store.RebuildOrganizationIndex(), 0);
    CDataCenter::DeviceDmsMap ids;
    DEVICE_DMS_ENTRY stale{};
    // A non-zero value under an id the tree does not have. The size of 2 below shows that the map
    // is replaced, not merged.
    stale.values[0] = 5;
    ids["old"] = stale;
    store.CollectDeviceIds(&ids);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_STREQ(ids["a"].deviceId, "a");
    for (int v : ids["b"].values)
        EXPECT_EQ(v, 0);
}

// ---- Parked queries --------------------------------------------------------------------------

TEST(DataCenterQueries, RecordQueryAndBeginTime)
{
    CDataCenter store;
    RECORD_QUERY query{};
    OV_CopyString(query.id, "dev$1");
    query.endTime = 99;
    // A begin time above 32 bits, so that a leftover upper half would show after the update below.
    query.beginTime = 0x100000005LL;
    // The begin time can only be changed on a parked query; with none under 3 the call fails and
    // creates nothing that would make it succeed.
    EXPECT_EQ(store.SetRecordQueryBeginTime(3, 7), -1);
    EXPECT_EQ(store.SetRecordQuery(3, query), 0);
    // As 32 bits, -1 is 0xffffffff. Sign extension would give -1 in the 64-bit field, and keeping
    // the old upper half would give 0x1ffffffff.
    EXPECT_EQ(store.SetRecordQueryBeginTime(3, -1), 0);
    RECORD_QUERY out{};
    ASSERT_EQ(store.GetRecordQuery(3, &out), 0);
    EXPECT_EQ(out.beginTime, 0xffffffffLL);  // the upper half is 0
    // Only the begin time was replaced; the rest of the query is as it was set.
    EXPECT_EQ(out.endTime, 99);
    EXPECT_STREQ(out.id, "dev$1");
    EXPECT_EQ(store.RemoveRecordQuery(3), 0);
    EXPECT_EQ(store.GetRecordQuery(3, &out), -1);
    EXPECT_EQ(store.RemoveRecordQuery(3), -1);
}

TEST(DataCenterQueries, ResultsStayValidForAReaderAfterRemoveAndReplace)
{
    CDataCenter store;
    EXPECT_EQ(store.SetRecordQueryResult(1, RecordResult(3)), 0);
    // Holding the result means sharing its entry vector, which is why later changes must not be
    // made in place.
    RECORD_QUERY_RESULT held;
    ASSERT_EQ(store.GetRecordQueryResult(1, &held), 0);
    EXPECT_EQ(held.total, 3);

    // The accumulating writer: old entries followed by the new ones.
    auto grown = std::make_shared<std::vector<RECORD_FILE_ENTRY>>(*held.entries);
    // Growing the separate vector from 3 to 5 leaves the held one alone. Resizing the shared
    // vector instead would make held show 5 entries beside a total of 3.
    grown->resize(5);
    RECORD_QUERY_RESULT next = held;
    next.total = 5;
    // total counts the whole list and added just the newest batch: 5 entries, 2 of them new.
    next.added = 2;
    next.entries = grown;
    store.SetRecordQueryResult(1, next);
    EXPECT_EQ(store.RemoveRecordQueryResult(1), 0);
    EXPECT_EQ(store.GetRecordQueryResult(1, &next), -1);
    EXPECT_EQ(store.RemoveRecordQueryResult(1), -1);

    // What the reader got before is still whole.
    ASSERT_EQ(held.entries->size(), 3u);
    // The last of the original entries still has the index that RecordResult gave it.
    EXPECT_EQ((*held.entries)[2].beginTime, 2u);
}

TEST(DataCenterQueries, AlarmAndRecordByAlarmQueries)
{
    CDataCenter store;
    ALARM_QUERY query{};
    OV_CopyString(query.deviceId, "dev");
    query.alarmType = 4;
    // Queries and their results are set and removed separately, though both use key 8 here.
    store.SetAlarmQuery(8, query);
    ALARM_QUERY out{};
    ASSERT_EQ(store.GetAlarmQuery(8, &out), 0);
    EXPECT_EQ(out.alarmType, 4);
    EXPECT_EQ(store.RemoveAlarmQuery(8), 0);
    EXPECT_EQ(store.GetAlarmQuery(8, &out), -1);

    ALARM_QUERY_RESULT result;
    result.count = 2;
    result.records = std::make_shared<std::vector<ALARM_RECORD_ENTRY>>(2);
    store.SetAlarmQueryResult(8, result);
    ALARM_QUERY_RESULT got;
    ASSERT_EQ(store.GetAlarmQueryResult(8, &got), 0);
    EXPECT_EQ(got.count, 2);
    EXPECT_EQ(store.RemoveAlarmQueryResult(8), 0);
    EXPECT_EQ(store.RemoveAlarmQueryResult(8), -1);
    // The entry is gone from the store, but got still shares the vector and keeps it alive.
    EXPECT_EQ(got.records->size(), 2u);

    // The fields are filled in declaration order; the 12 is read back as planId below.
    RECORD_BY_ALARM_QUERY byAlarm{1700000000, 12, 0};
    store.SetRecordByAlarmQuery(2, byAlarm);
    RECORD_BY_ALARM_QUERY byAlarmOut{};
    ASSERT_EQ(store.GetRecordByAlarmQuery(2, &byAlarmOut), 0);
    EXPECT_EQ(byAlarmOut.planId, 12);
    EXPECT_EQ(store.RemoveRecordByAlarmQuery(2), 0);
    EXPECT_EQ(store.RemoveRecordByAlarmQuery(2), -1);
}

TEST(DataCenterQueries, PlaybackRequestsAreDeepCopiesAndOverwritesReplaceEverything)
{
    CDataCenter store;
    // An absent request comes back as null, not as an error code.
    EXPECT_EQ(store.GetTimePlayback(1), nullptr);
    EXPECT_EQ(store.RemoveTimePlayback(1), 0);  // absent: still 0
    PLAYBACK_TIME_REQUEST time;
    EXPECT_EQ(time.handle, -1);
    time.text = "first";
    time.beginTime = 10;
    store.SetTimePlayback(1, time);
    // Changing the caller's object after the set must not reach the stored one, so the store has
    // to have its own copy.
    time.text = "changed after the set";
    auto kept = store.GetTimePlayback(1);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->text, "first");
    EXPECT_EQ(kept->beginTime, 10);
    store.RemoveTimePlayback(1);
    EXPECT_EQ(store.GetTimePlayback(1), nullptr);
    EXPECT_EQ(kept->text, "first");  // the reader's share outlives the entry

    PLAYBACK_FILE_REQUEST files;
    EXPECT_EQ(files.value1, -1);
    files.files.resize(3);
    // A distinctive handle in the third file; no trace of it may survive the overwrite.
    files.files[2].handle = 77;
    files.text = "old";
    store.SetFilePlayback(4, files);
    PLAYBACK_FILE_REQUEST second;
    second.files.resize(1);
    second.text = "new";
    store.SetFilePlayback(4, second);
    auto got = store.GetFilePlayback(4);
    ASSERT_NE(got, nullptr);
    // One file, not three: the new request replaces the old list instead of being merged into it.
    ASSERT_EQ(got->files.size(), 1u);
    // The handle nobody set reads 0.
    EXPECT_EQ(got->files[0].handle, 0u);
    EXPECT_EQ(got->text, "new");
    EXPECT_EQ(store.RemoveFilePlayback(4), 0);
    // Removing an absent request still returns 0, as for time playback, while the query tables
    // return -1.
    EXPECT_EQ(store.RemoveFilePlayback(4), 0);
}

// ---- Server files and documents --------------------------------------------------------------

TEST(DataCenterFiles, TextSlotsKeepACopyWithANul)
{
    CDataCenter store;
    // Starting at -5 shows that a miss really writes 0 to the length.
    int32_t length = -5;
    EXPECT_EQ(store.GetEMapXml(&length), nullptr);
    EXPECT_EQ(length, 0);
    store.SetEMapXml(5, "first text");
    // The length decides, not the terminator: 3 of the 6 characters are kept and a NUL is added,
    // giving "abc".
    store.SetEMapXml(3, "abcdef");
    // GetEMapXml hands out a bare pointer, so the text is read with the lock held. The getter must
    // therefore work while its caller already holds that lock.
    store.LockServerFiles();
    const char* text = store.GetEMapXml(&length);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(length, 3);
    store.UnlockServerFiles();
    EXPECT_EQ(store.IsEMapXmlLoaded(), 1);

    // With length 0 no text is kept, yet the slot counts as loaded.
    store.SetServerFile6(0, "ignored");
    int32_t loaded = 0;
    EXPECT_EQ(store.GetServerFile6(&loaded), "");
    EXPECT_EQ(loaded, 1);
    store.SetServerFile7(2, "xyz");
    EXPECT_EQ(store.GetServerFile7(&loaded), "xy");
    EXPECT_STREQ(store.GetEMapXml(&length), "abc");  // untouched by the other slots

    store.FreeEMapXml();
    EXPECT_EQ(store.GetEMapXml(&length), nullptr);
    EXPECT_EQ(store.IsEMapXmlLoaded(), 0);
    store.FreeServerFiles67();
    // Empty text alone is ambiguous: after a set with length 0 loaded was 1, after the free it is
    // 0.
    EXPECT_EQ(store.GetServerFile7(&loaded), "");
    EXPECT_EQ(loaded, 0);

    store.SetServerFile5(4, "map5");
    // Both the getter and the free run while this thread holds the lock, so neither may block on
    // it.
    store.LockServerFiles();
    EXPECT_STREQ(store.GetServerFile5(&length), "map5");
    store.FreeServerFile5();
    EXPECT_EQ(store.GetServerFile5(&length), nullptr);
    EXPECT_EQ(length, 0);
    store.UnlockServerFiles();
}

TEST(DataCenterFiles, SchemeDocumentsInsertIfAbsentAndRemove)
{
    CDataCenter store;
    auto* link = new XMLAlarmLinkParser();
    EXPECT_EQ(store.SetSchemeAlarmLink(1, link), 0);
    // This one lives on the stack. A store that took ownership despite returning -1 would later
    // delete an object that was never allocated with new.
    XMLAlarmLinkParser second;
    EXPECT_EQ(store.SetSchemeAlarmLink(1, &second), -1);  // the caller keeps it
    EXPECT_EQ(store.GetSchemeAlarmLink(1), link);
    EXPECT_EQ(store.SetSchemeAlarmGlobal(1, new XMLAlarmGlobalParser()), 0);
    // Filed under 2 while the others are under 1, so the removal below can be seen to go by id.
    EXPECT_EQ(store.SetSchemeAlarmEnable(2, new XMLAlarmEnableParser()), 0);
    // An id without documents is not an error.
    EXPECT_EQ(store.RemoveSchemeDocuments(99), 0);
    // One call removes the documents of every kind filed under the id, here a link and a global
    // one.
    EXPECT_EQ(store.RemoveSchemeDocuments(1), 0);
    EXPECT_EQ(store.GetSchemeAlarmLink(1), nullptr);
    EXPECT_EQ(store.GetSchemeAlarmGlobal(1), nullptr);
    EXPECT_NE(store.GetSchemeAlarmEnable(2), nullptr);

    store.ClearSchemeDocuments();
    CDataCenter::SchemeGlobalMap global{{5, new XMLAlarmGlobalParser()}};
    CDataCenter::SchemeEnableMap enable;
    CDataCenter::SchemeLinkMap links{{6, new XMLAlarmLinkParser()}};
    // The pointers themselves are handed over, not clones, which the comparisons below confirm.
    // The enable map is empty, so id 2 has no document afterwards.
    EXPECT_EQ(store.AssignSchemeDocuments(global, enable, links), 0);
    EXPECT_EQ(store.GetSchemeAlarmGlobal(5), global[5]);
    EXPECT_EQ(store.GetSchemeAlarmEnable(2), nullptr);
    EXPECT_EQ(store.GetSchemeAlarmLink(6), links[6]);
}

TEST(DataCenterFiles, FileBodiesAreNumberedFromOne)
{
    CDataCenter store;
    // Null data is refused with 0, and no number is used up: the next body gets 1.
    EXPECT_EQ(store.AddServerFileData(nullptr, 4), 0);
    EXPECT_EQ(store.AddServerFileData("body", 4), 1);
    // An empty body is accepted and takes a number of its own.
    EXPECT_EQ(store.AddServerFileData("", 0), 2);
    SERVER_FILE_BODY body;
    ASSERT_EQ(store.GetServerFileData(1, &body), 0);
    EXPECT_EQ(body.length, 4);
    EXPECT_STREQ(body.data.get(), "body");
    ASSERT_EQ(store.GetServerFileData(2, &body), 0);
    // A zero-length body is found but has null data, so callers must look at the length before
    // reading it.
    EXPECT_EQ(body.data, nullptr);
    EXPECT_EQ(store.RemoveServerFileData(2), 0);
    EXPECT_EQ(store.RemoveServerFileData(2), -1);
    EXPECT_EQ(store.GetServerFileData(9, &body), -1);
    ASSERT_EQ(store.GetServerFileData(1, &body), 0);
    store.ClearServerFileData();
    EXPECT_STREQ(body.data.get(), "body");  // shared with the reader
    // Numbering goes on after a clear. Body 2 was the last one added, so this is 3, and an old
    // number cannot start to mean a different file.
    EXPECT_EQ(store.AddServerFileData("x", 1), 3);
}

// ---- Channel settings, PTZ locks, proxies, cruises -------------------------------------------

TEST(DataCenterChannels, PlayModeFollowsTheDefaultUntilSet)
{
    CDataCenter store;
    // Without an entry of its own, a channel reports the global default.
    EXPECT_EQ(store.GetPlayMode("c"), 1);
    g_defaultPlayMode = 2;
    EXPECT_EQ(store.GetPlayMode("c"), 2);
    // The default is global to the process, so it is put back for the tests that follow.
    g_defaultPlayMode = 1;
    // Setting the record flag creates an entry with play mode 0, and from then on the channel no
    // longer follows the default.
    store.SetLocalRecordFlag("c", 1);
    EXPECT_EQ(store.GetPlayMode("c"), 0);  // the new entry starts at {0, 0}
    EXPECT_EQ(store.GetLocalRecordFlag("c"), 1);
    store.SetPlayMode("d", 2);
    EXPECT_EQ(store.GetPlayMode("d"), 2);
    // The reverse case: an entry made by setting the play mode has record flag 0.
    EXPECT_EQ(store.GetLocalRecordFlag("d"), 0);
    EXPECT_EQ(store.GetLocalRecordFlag("none"), 0);
}

TEST(DataCenterChannels, PtzLocksAllowDuplicates)
{
    CDataCenter store;
    EXPECT_EQ(store.IsPtzLocked("c"), -1);
    // The same channel is locked twice and both locks are kept.
    store.AddPtzLock("c");
    store.AddPtzLock("c");
    store.AddPtzLock("d");
    // A removal takes away one lock, so "c" is still locked by the other. IsPtzLocked answers 0
    // for locked and -1 for not locked.
    EXPECT_EQ(store.RemovePtzLock("c"), 0);
    EXPECT_EQ(store.IsPtzLocked("c"), 0);
    EXPECT_EQ(store.TouchPtzLock("c"), 0);
    EXPECT_EQ(store.TouchPtzLock("x"), -1);
    PtzLockList list = store.GetPtzLockList();
    // Three locks added and one removed leave one for "c" and one for "d".
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.front().channelId, "c");
    // The caller gives only a channel id; the store fills in the time.
    EXPECT_GT(list.front().lockTime, 0);
    store.ClearPtzLocks();
    EXPECT_EQ(store.RemovePtzLock("d"), -1);
    EXPECT_EQ(list.size(), 2u);  // the copy stays
}

TEST(DataCenterChannels, ProxyValuesAndSyncTime)
{
    CDataCenter store;
    EXPECT_EQ(store.GetProxyChannel("dev$0"), -1);
    store.SetProxyChannel("dev$0", 3);
    // A second value for the same channel overwrites the first.
    store.SetProxyChannel("dev$0", 4);
    EXPECT_EQ(store.GetProxyChannel("dev$0"), 4);
    EXPECT_EQ(store.RemoveProxyChannel("dev$0"), 0);
    EXPECT_EQ(store.GetProxyChannel("dev$0"), -1);
    // The value is 1 before anyone sets it.
    EXPECT_EQ(store.GetSyncTime(), 1);
    store.SetSyncTime(0);
    EXPECT_EQ(store.GetSyncTime(), 0);
}

TEST(DataCenterChannels, CruiseDocumentsAreHandedOutAsCopies)
{
    CDataCenter store;
    EXPECT_EQ(store.GetCruiseConfig("c"), nullptr);
    auto document = std::make_unique<XMLCruiseConfigParser>();
    ASSERT_EQ(document->ParseString("<CruiseConfig><Cruise id=\"3\" name=\"gate\" pointId=\"9\">"
                                    "<PrePoint id=\"4\" code=\"1\" stay=\"5\"/><PrePoint id=\"8\" code=\"2\" stay=\"6\"/>"
                                    "</Cruise></CruiseConfig>"),
              0);
    // The document is moved into the store, so the test no longer has a pointer to it and must ask
    // for a copy.
    EXPECT_EQ(store.SetCruiseConfig("c", std::move(document)), 0);
    auto copy = store.GetCruiseConfig("c");
    ASSERT_NE(copy, nullptr);
    PtzCruise* cruise = copy->GetFirstCruise();
    ASSERT_NE(cruise, nullptr);
    EXPECT_EQ(cruise->id, 3);
    EXPECT_STREQ(cruise->name, "gate");
    EXPECT_EQ(cruise->pointId, 11);  // as the parsed document counts it: 9 and two points
    ASSERT_EQ(cruise->GetPointCount(), 2);
    // Points are walked with a cursor inside the cruise: GetFirstPoint starts the walk and each
    // GetNextPoint moves on by one.
    PtzCruisePoint* point = cruise->GetFirstPoint();
    EXPECT_EQ(point->id, 4);
    point = cruise->GetNextPoint();
    EXPECT_EQ(point->id, 8);
    EXPECT_EQ(point->code, 2);
    EXPECT_EQ(point->stay, 6);

    copy->ClearCruises();  // the reader's copy is its own
    EXPECT_NE(store.GetCruiseConfig("c")->GetFirstCruise(), nullptr);
    // Replacing the document with an empty one leaves the channel with a configuration that has no
    // cruises, which differs from the null of an unknown channel.
    EXPECT_EQ(store.SetCruiseConfig("c", std::make_unique<XMLCruiseConfigParser>()), 0);
    EXPECT_EQ(store.GetCruiseConfig("c")->GetFirstCruise(), nullptr);

    CDataCenter::PresetMap presets;
    presets[1] = PRESET_POINT{1, {}, "door"};
    store.SetPresetPoints(presets);
    // The running-cruise map is a public member, so the test writes to it directly.
    store.m_mapRunningCruise["c"] = 1;
    EXPECT_EQ(store.GetPresetPoints().size(), 1u);
    // One call empties three tables: cruise documents, preset points and running cruises.
    store.ClearCruiseConfigs();
    EXPECT_EQ(store.GetCruiseConfig("c"), nullptr);
    EXPECT_TRUE(store.GetPresetPoints().empty());
    EXPECT_TRUE(store.m_mapRunningCruise.empty());
}

// ---- IVS, face and video-tag records ---------------------------------------------------------

TEST(DataCenterIvs, PicturePairsKeepTheFirstAndDeleteTheirFiles)
{
    TempDir dir;
    const std::string picture = dir.path() + "/a.jpg";
    const std::string data = picture + ".ivs";
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // store is asked to delete it.
    std::ofstream(picture) << "jpeg";
    std::ofstream(data) << "ivs";
    CDataCenter store;
    IVS_PICTURE_FILES paths{};
    OV_CopyString(paths.picturePath, picture.c_str());
    OV_CopyString(paths.ivsDataPath, data.c_str());
    EXPECT_EQ(store.AddIvsPictureFiles(nullptr, 1), -1);
    EXPECT_EQ(store.AddIvsPictureFiles(&paths, 1), 0);
    IVS_PICTURE_FILES other{};
    OV_CopyString(other.picturePath, "/nonexistent/other.jpg");
    // A second pair under the same id returns 0 as well, but the first pair is kept, as the path
    // read back shows.
    EXPECT_EQ(store.AddIvsPictureFiles(&other, 1), 0);
    IVS_PICTURE_FILES out{};
    EXPECT_EQ(store.GetIvsPictureFiles(1, nullptr), -1);
    ASSERT_EQ(store.GetIvsPictureFiles(1, &out), 0);
    EXPECT_EQ(std::string(out.picturePath), picture);

    // Nothing is filed under 2, so the call fails and the files of id 1 stay.
    EXPECT_EQ(store.DeleteIvsPictureFiles(2), -1);
    EXPECT_TRUE(Exists(picture));
    // Deleting removes the picture, its data file and the entry together.
    EXPECT_EQ(store.DeleteIvsPictureFiles(1), 0);
    EXPECT_FALSE(Exists(picture));
    EXPECT_FALSE(Exists(data));
    EXPECT_EQ(store.GetIvsPictureFiles(1, &out), -1);
}

TEST(DataCenterIvs, FaceRecordsKeepTheFirst)
{
    CDataCenter store;
    FACE_DETECT_RECORD face{};
    face.channel = 2;
    store.AddFaceDetectRecord(5, face);
    face.channel = 3;
    // The second record under 5 is dropped without notice: channel stays 2, not 3.
    store.AddFaceDetectRecord(5, face);
    FACE_DETECT_RECORD out{};
    ASSERT_EQ(store.GetFaceDetectRecord(5, &out), 0);
    EXPECT_EQ(out.channel, 2);
    EXPECT_EQ(store.RemoveFaceDetectRecord(5), 0);
    EXPECT_EQ(store.RemoveFaceDetectRecord(5), -1);

    FACE_RECOGNITION_RECORD recognition{};
    recognition.candidateCount = 1;
    store.AddFaceRecognitionRecord(6, recognition);
    FACE_RECOGNITION_RECORD got{};
    ASSERT_EQ(store.GetFaceRecognitionRecord(6, &got), 0);
    EXPECT_EQ(got.candidateCount, 1);
    EXPECT_EQ(store.RemoveFaceRecognitionRecord(6), 0);
    EXPECT_EQ(store.GetFaceRecognitionRecord(6, &got), -1);
}

TEST(DataCenterIvs, PicturePathIsACopyWithoutTraces)
{
    CDataCenter store;
    EXPECT_EQ(store.GetPicturePath(), "");
    // Null is refused, where an empty path is simply the starting value.
    EXPECT_EQ(store.SetPicturePath(nullptr), -1);
    store.SetPicturePath("/var/pictures/long/folder");
    std::string before = store.GetPicturePath();
    // A much shorter path follows a long one, so any leftover tail of the old text would show in
    // the result.
    store.SetPicturePath("/tmp");
    EXPECT_EQ(store.GetPicturePath(), "/tmp");
    EXPECT_EQ(before, "/var/pictures/long/folder");
    // An overlong path is cut rather than refused: of 400 characters, 259 remain.
    store.SetPicturePath(std::string(400, 'p').c_str());
    EXPECT_EQ(store.GetPicturePath().size(), 259u);
}

TEST(DataCenterIvs, FormatIndexedName)
{
    char buffer[32] = "untouched";
    struct Case {
        int32_t index;
        bool ok;
        const char* text;
    };
    // The index counts from 0 and the name from 1, padded to three digits, so 0 gives 001 and 256
    // gives 257. Index 257 is refused and leaves the buffer alone. The order matters: the last
    // case expects the text written by the one before it.
    const Case cases[] = {{0, true, "rule001"}, {256, true, "rule257"}, {257, false, "rule257"}};
    for (const Case& c : cases) {
        EXPECT_EQ(FormatIndexedName(buffer, sizeof(buffer), c.index, "rule"), c.ok) << c.index;
        EXPECT_STREQ(buffer, c.text) << c.index;
    }
    EXPECT_FALSE(FormatIndexedName(nullptr, 8, 0, "rule"));
    // "rule002" needs 8 bytes with its NUL. In 5 bytes it is cut to "rule", and the call still
    // returns true.
    char small[5];
    EXPECT_TRUE(FormatIndexedName(small, sizeof(small), 1, "rule"));
    EXPECT_STREQ(small, "rule");
}

TEST(DataCenterIvs, OverlayForwards)
{
    CDataCenter store;
    bool flag = true;
    // Without an overlay the calls fail quietly with -1 or false.
    EXPECT_EQ(store.RemoveIvsChannel("dev$0", 0), -1);  // no overlay yet
    EXPECT_FALSE(store.SetIvsDisplayFlags("dev$0", true, 3));
    EXPECT_FALSE(store.GetIvsDisplayFlag("dev$0", &flag, 1));

    auto overlay = std::make_unique<FakeOverlay>();
    // The raw pointer is taken before the move, as overlay is null afterwards. It is valid only
    // while the store keeps the overlay.
    FakeOverlay* fake = overlay.get();
    store.SetIvsOverlay(std::move(overlay));
    EXPECT_EQ(store.RemoveIvsChannel("dev$0", 2), 0);
    EXPECT_EQ(fake->lastKey, "dev$0");
    EXPECT_EQ(fake->lastWindow, 2);
    EXPECT_TRUE(store.SetIvsDisplayFlags("dev$0", true, 2));
    // Kind 2 set the second flag, and the fake reads that one for kind 3.
    ASSERT_TRUE(store.GetIvsDisplayFlag("dev$0", &flag, 3));
    EXPECT_TRUE(flag);
    // The fake now reports failure, and the store has to pass its -1 on.
    fake->known = false;
    EXPECT_EQ(store.RemoveIvsChannel("dev$0", 0), -1);
}

TEST(DataCenterTags, RequestsResultsAndTypes)
{
    CDataCenter store;
    VIDEO_TAG_SAVE_REQUEST save{};
    OV_CopyString(save.subject, "s");
    store.AddSaveVideoTag(1, save);
    OV_CopyString(save.subject, "t");
    store.AddSaveVideoTag(1, save);  // overwrites
    VIDEO_TAG_SAVE_REQUEST saveOut{};
    ASSERT_EQ(store.GetSaveVideoTag(1, &saveOut), 0);
    EXPECT_STREQ(saveOut.subject, "t");
    EXPECT_EQ(store.RemoveSaveVideoTag(1), 0);
    EXPECT_EQ(store.RemoveSaveVideoTag(1), -1);

    VIDEO_TAG_QUERY query{};
    query.endTime2 = 5;
    store.AddQueryVideoTags(2, query);
    VIDEO_TAG_QUERY queryOut{};
    ASSERT_EQ(store.GetQueryVideoTags(2, &queryOut), 0);
    EXPECT_EQ(queryOut.endTime2, 5);
    EXPECT_EQ(store.RemoveQueryVideoTags(2), 0);
    EXPECT_EQ(store.GetQueryVideoTags(2, &queryOut), -1);

    VIDEO_TAG_RESULT result;
    result.total = result.added = 1;
    // The entries are shared, so got still has its one entry after the removal below.
    result.entries = std::make_shared<std::vector<VIDEO_TAG_ENTRY>>(1);
    store.SetVideoTagResult(3, result);
    VIDEO_TAG_RESULT got;
    ASSERT_EQ(store.GetVideoTagResult(3, &got), 0);
    EXPECT_EQ(store.RemoveVideoTagResult(3), 0);
    EXPECT_EQ(store.RemoveVideoTagResult(3), -1);
    EXPECT_EQ(got.entries->size(), 1u);

    store.SetVideoTagType(2, "b");
    store.SetVideoTagType(1, "a");
    // Type 2 is set twice and the later name wins, leaving two types in the map.
    store.SetVideoTagType(2, "c");
    auto types = store.GetVideoTagTypes();
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types[2], "c");
    store.ClearVideoTagTypes();
    EXPECT_TRUE(store.GetVideoTagTypes().empty());
}
