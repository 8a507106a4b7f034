/*
 * Runs the CMS session's store adapter against a real CDataCenter and checks each step from the
 * opposite side: what the adapter writes is read through the data centre, and what the data centre
 * parks is read through the adapter. The helpers above the fixture build small organisation and
 * scheme texts whose ids and counts the tests rely on. Organisation data needs two steps, since a
 * stored group tree shows in device lookups only after RebuildOrganizationIndex. The fixture gives
 * each test a fresh data centre, so keys and numbers such as 1 can be reused between tests.
 */
#include "logic/cms/cmsdatastore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "logic/core/records/records.h"
#include "model/datastore/datacenter.h"
#include "model/organization/ruddepartment.h"

namespace {

// The organisation of one group: one department holding devices with one or two channels. The
// groups of a user see parts of one organisation: a department only a later group has is not
// merged into the resident tree.
std::string Organisation(int32_t departmentId, const std::string& devices)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Organization grade=\"1\" modifiedTime=\"0\">"
           "<Department id=\"" +
           std::to_string(departmentId) + "\" type=\"1\" name=\"D\">" + devices + "</Department></Organization>";
}

// Channel ids are the device id plus "-ch" and a number from 1, so Device("dev1", 2) yields
// dev1-ch1 and dev1-ch2. The lookups in the tests spell these ids out, so the pattern must stay as
// it is.
std::string Device(const std::string& id, int32_t channels)
{
    std::string xml = "<Device id=\"" + id +
                      "\" type=\"1\" ip=\"10.0.0.1\" title=\"T\" desc=\"\" rights=\"1\" model=\"m\" "
                      "manufacturer=\"telvo\" channel=\"" +
                      std::to_string(channels) + "\" port=\"8000\">";
    for (int32_t c = 1; c <= channels; ++c) {
        xml += "<Channel num=\"" + std::to_string(c) + "\" id=\"" + id + "-ch" + std::to_string(c) +
               "\" camera=\"c\" title=\"C\"/>";
    }
    return xml + "</Device>";
}

// Project "Twice" lists task 5, then task 9, then task 5 again, and no Task element has id 9. That
// gives the matrix test both a repeated reference and a dangling one. Task 7 has no windows and
// belongs to no project.
const char* const kScheme =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<MonitorScheme><Tasks idCreator=\"7\">"
    "<Task id=\"5\" name=\"Lobby\" windows=\"1\"><Window wndNO=\"1\"><Channel id=\"dev1$0\" subStream=\"1\" "
    "timeSpan=\"10\" presetPos=\"-1\" /></Window></Task>"
    "<Task id=\"7\" name=\"Wall\" windows=\"4\" /></Tasks><Projects>"
    "<Project name=\"Twice\"><ITask id=\"5\" beginTime=\"100\" endTime=\"0\" /><ITask id=\"9\" beginTime=\"150\" "
    "endTime=\"0\" /><ITask id=\"5\" beginTime=\"200\" endTime=\"0\" /></Project></Projects></MonitorScheme>";

class CmsDataStoreTest : public ::testing::Test {
protected:
    int32_t StoreOrganisation(int64_t key, const std::string& xml)
    {
        return cms_.StoreOrganisation(key, xml.data(), static_cast<int32_t>(xml.size()));
    }
    // The task is looked up inside the callback and only a bool leaves it, so no pointer into the
    // scheme is used after WithMonitorScheme returns.
    bool SchemeHasTask(int32_t id)
    {
        bool found = false;
        data_.WithMonitorScheme([&](XMLMonitorSchemeParser& scheme) { found = scheme.FindTaskById(id) != nullptr; });
        return found;
    }

    // Declared before cms_, which keeps a plain pointer to it: members are built in this order and
    // destroyed in reverse, so the store outlives the adapter.
    CDataCenter data_;
    CCmsDataStore cms_{&data_};
};

TEST_F(CmsDataStoreTest, GroupOrganisationsBecomeGroupTreesAndTheRebuiltResidentTree)
{
    // Both groups share department 101 and dev1, so the rebuild has to merge a duplicate device
    // while still adding dev2 from one group and dev3 from the other.
    ASSERT_EQ(StoreOrganisation(1, Organisation(101, Device("dev1", 2) + Device("dev2", 1))), 0);
    ASSERT_EQ(StoreOrganisation(2, Organisation(101, Device("dev1", 2) + Device("dev3", 1))), 0);
    std::string department;
    EXPECT_FALSE(cms_.FirstDepartmentId(&department));  // nothing resident before the rebuild

    ASSERT_EQ(data_.RebuildOrganizationIndex(), 0);
    DEVICE_INFO device;
    for (const char* id : {"dev1", "dev2", "dev3"}) {
        EXPECT_EQ(data_.GetDeviceInfo(id, &device), 0) << id;
    }
    std::string owner;
    int32_t number = -1;
    ASSERT_TRUE(cms_.ChannelOf("dev1-ch2", &owner, &number));
    EXPECT_EQ(owner, "dev1");
    // The channel number counts from 0 although the XML counts from 1: dev1-ch2 has num 2 and
    // comes back as 1.
    EXPECT_EQ(number, 1);
    EXPECT_FALSE(cms_.ChannelOf("dev9-ch1", &owner, &number));
    ASSERT_TRUE(cms_.FirstDepartmentId(&department));
    EXPECT_EQ(department, "101");

    // A later answer for group 2 replaces its tree only; one that does not parse keeps it.
    ASSERT_EQ(StoreOrganisation(2, Organisation(101, Device("dev4", 1))), 0);
    // The truncated text is refused with a negative result. Group 1 keeps its earlier tree, which
    // is why dev2 is still found after the next rebuild, while dev3, known only from group 2's
    // replaced tree, is not.
    EXPECT_LT(StoreOrganisation(1, "<Organization"), 0);
    ASSERT_EQ(data_.RebuildOrganizationIndex(), 0);
    EXPECT_EQ(data_.GetDeviceInfo("dev2", &device), 0);
    EXPECT_EQ(data_.GetDeviceInfo("dev4", &device), 0);
    EXPECT_EQ(data_.GetDeviceInfo("dev3", &device), -1);

    // A reconnect frees the group trees; the resident tree waits for the application.
    cms_.FreeServerDocuments();
    EXPECT_EQ(data_.GetDeviceInfo("dev2", &device), 0);
    // With the group trees freed, the rebuild has nothing to build from and returns 1 instead of
    // 0. The resident tree is emptied by it as well, so no first department is left.
    EXPECT_EQ(data_.RebuildOrganizationIndex(), 1);
    EXPECT_FALSE(cms_.FirstDepartmentId(&department));
}

TEST_F(CmsDataStoreTest, UserGroupsAreTakenWholeAndCutAtThirtyTwo)
{
    uint32_t ids[40];
    for (uint32_t i = 0; i < 40; ++i) {
        ids[i] = 100 + i;
    }
    cms_.SetUserGroups(ids, 40);
    EXPECT_EQ(cms_.UserGroupCount(), 32);
    EXPECT_EQ(data_.UserGroupCount(), 32);
    // Ids start at 100, so index 31, the last one kept, holds 131. An index outside the list, 32
    // or -1, reads as 0 and does not fail.
    EXPECT_EQ(cms_.UserGroupAt(31), 131u);
    EXPECT_EQ(cms_.UserGroupAt(32), 0u);
    cms_.SetUserGroups(ids, 2);
    EXPECT_EQ(data_.UserGroupAt(1), 101);
    EXPECT_EQ(data_.UserGroupAt(2), 0);  // the rest of the list is cleared
    EXPECT_EQ(cms_.UserGroupAt(-1), 0u);
}

TEST_F(CmsDataStoreTest, MonitorSchemeParsesIntoTheSchemeInForceAndWritesBack)
{
    ASSERT_EQ(cms_.StoreMonitorScheme(kScheme), 0);
    EXPECT_TRUE(SchemeHasTask(5));
    std::string text;
    ASSERT_TRUE(cms_.WriteMonitorScheme(&text));
    EXPECT_NE(text.find("name=\"Lobby\""), std::string::npos);
    cms_.FreeServerDocuments();  // a reconnect keeps the scheme in force
    EXPECT_TRUE(SchemeHasTask(5));
    EXPECT_NE(cms_.StoreMonitorScheme("<NotAScheme/>"), 0);
}

TEST_F(CmsDataStoreTest, MatrixTaskDocuments)
{
    // The documents are built from the tasks handed to the decoders, never from the scheme in force.
    int parsed = -1;
    // parsed starts at -1, so the assertion below also fails if the callback is never run.
    data_.WithPendingDecoderTasks([&](XMLMonitorSchemeParser& pending) { parsed = pending.ParseString(kScheme); });
    ASSERT_EQ(parsed, 0);
    ASSERT_EQ(cms_.StoreMonitorScheme(kScheme), 0);
    struct Case {
        const char* name;
        int32_t project;  // 1: by project
        int32_t taskId;
        const char* projectName;
        int32_t result;
        int32_t tasks;    // in the document
        int32_t entries;  // of its project
    };
    // For "Twice" the entries are 5, 9 and 5: task 9 does not exist and its entry is dropped,
    // leaving one task copy and two entries. Asking for a single task writes no project, hence 0
    // entries. A project or task that is not found gives result 1.
    const Case cases[] = {
        {"project naming a task twice", 1, 0, "Twice", 0, 1, 2},
        {"unknown project", 1, 0, "Nobody", 1, 0, 0},
        {"one task", 0, 7, "", 0, 1, 0},
        {"unknown task", 0, 6, "", 1, 0, 0},
    };
    for (const Case& c : cases) {
        LOGIC_MESSAGE request;
        std::memset(&request, 0, sizeof(request));
        records::CmsStartMatrix{.taskId = c.taskId, .byProject = c.project, .project = c.projectName}.Write(request);
        std::string document;
        ASSERT_EQ(cms_.BuildMatrixTask(request, &document), c.result) << c.name;
        if (c.result != 0) {
            continue;
        }
        // The document is parsed back with the scheme's own parser, so the counts below come from
        // its structure and not from text matches.
        XMLMonitorSchemeParser built;
        ASSERT_EQ(built.ParseString(document.c_str()), 0) << c.name;
        int32_t tasks = 0;
        for (MonitorTask* t = built.GetFirstTask(); t != nullptr; t = built.GetNextTask()) {
            ++tasks;
        }
        EXPECT_EQ(tasks, c.tasks) << c.name;
        MonitorProject* project = built.GetFirstProject();
        EXPECT_EQ(project != nullptr ? project->GetTaskCount() : 0, c.entries) << c.name;
        if (project != nullptr) {
            // Both entries name the one copy, with their own times.
            MonitorProjectTask* first = project->GetFirstTask();
            // The entry after the first is the one that begins at 200, because the entry for task
            // 9 at 150 was left out.
            MonitorProjectTask* second = project->GetNextTask();
            ASSERT_NE(second, nullptr);
            EXPECT_EQ(first->taskId, second->taskId);
            EXPECT_EQ(first->beginTime, 100);
            EXPECT_EQ(second->beginTime, 200);
            EXPECT_EQ(built.GetFirstTask()->id, first->taskId);
        }
        EXPECT_EQ(document.find("OsdTxt"), std::string::npos) << c.name;
    }
    // The scheme in force keeps its tasks.
    EXPECT_TRUE(SchemeHasTask(5));

    // Set only after the loop above, which relies on the settings still being disabled when it
    // checks that OsdTxt is absent.
    OsdTxtSettings osd;
    osd.enable = 1;
    osd.fontSize = 14;
    cms_.SetOsdTextSettings(osd);
    LOGIC_MESSAGE request;
    std::memset(&request, 0, sizeof(request));
    records::CmsStartMatrix{.taskId = 5}.Write(request);
    std::string document;
    ASSERT_EQ(cms_.BuildMatrixTask(request, &document), 0);
    EXPECT_NE(document.find("fontSize=\"14\""), std::string::npos);
}

TEST_F(CmsDataStoreTest, ServerTextsAndStatusGoToTheirSlots)
{
    cms_.StoreServerText(3, "map", 3);
    cms_.StoreServerText(6, "six", 3);
    cms_.StoreServerText(7, "seven", 5);
    cms_.StoreServerText(5, "five", 4);
    int32_t length = 0;
    // The map and file 5 are read as C strings, so the lock is held until both comparisons are
    // done; files 6 and 7 are read without it.
    data_.LockServerFiles();
    EXPECT_STREQ(data_.GetEMapXml(&length), "map");
    EXPECT_STREQ(data_.GetServerFile5(&length), "five");
    data_.UnlockServerFiles();
    int32_t loaded = 0;
    EXPECT_EQ(data_.GetServerFile6(&loaded), "six");
    EXPECT_EQ(data_.GetServerFile7(&loaded), "seven");
    EXPECT_EQ(loaded, 1);
    cms_.FreeServerDocuments();
    EXPECT_EQ(data_.GetServerFile7(&loaded), "");
    EXPECT_EQ(data_.IsEMapXmlLoaded(), 0);

    cms_.StoreDeviceStatus(1, "dev1", 1);
    cms_.StoreDeviceStatus(2, "dec1", 0);
    cms_.StoreDeviceStatus(9, "dev1", 0);  // no such table: nothing changes
    EXPECT_EQ(data_.GetDeviceStatus("dev1"), 1);
    EXPECT_EQ(data_.GetDecoderStatus("dec1"), 0);
    // dec1 was stored in table 2 only, so the device table has no entry for it and answers 2,
    // which differs from both stored values, 0 and 1.
    EXPECT_EQ(data_.GetDeviceStatus("dec1"), 2);
}

TEST_F(CmsDataStoreTest, FileBodiesAreNumberedFromOne)
{
    // Length 4 takes in the literal's terminating null, so the check further down proves that the
    // body is kept by length and not cut at the first null byte.
    const int32_t first = cms_.AddFileBody("abc", 4);
    EXPECT_GE(first, 1);
    EXPECT_EQ(cms_.AddFileBody(nullptr, 0), 0);  // no bytes: nothing kept
    std::string body = "x";
    const int32_t empty = cms_.AddFileBody("xyz", 0);  // an empty document is kept
    ASSERT_GT(empty, first);
    ASSERT_TRUE(cms_.GetFileBody(empty, &body));
    EXPECT_EQ(body, "");
    ASSERT_TRUE(cms_.GetFileBody(first, &body));
    EXPECT_EQ(body, std::string("abc", 4));
    cms_.RemoveFileBody(first);
    EXPECT_FALSE(cms_.GetFileBody(first, &body));
}

TEST_F(CmsDataStoreTest, ParkedQueriesAreReadAsTheSessionSendsThem)
{
    RECORD_QUERY record{};
    std::strcpy(record.id, "dev1");
    // A non-zero value other than 1, to show that it reaches the session as the flag value 1 and
    // not as 5.
    record.wholeDevice = 5;
    record.source = 0x102;  // low byte sent
    record.type = 3;
    std::strcpy(record.cardInfo, "card");
    record.beginTime = 100;
    record.endTime = 200;
    data_.SetRecordQuery(1, record);
    CmsRecordQuery q;
    ASSERT_TRUE(cms_.GetRecordQuery(1, &q));
    EXPECT_STREQ(q.id, "dev1");
    EXPECT_EQ(q.direct, 1);
    EXPECT_EQ(q.source, 2);
    EXPECT_EQ(q.type, 3);
    EXPECT_STREQ(q.cardinfo, "card");
    EXPECT_EQ(q.end, 200);
    EXPECT_FALSE(cms_.GetRecordQuery(2, &q));

    ALARM_QUERY alarm{};
    std::strcpy(alarm.deviceId, "dev2");
    alarm.channelNo = 3;
    alarm.alarmType = 4;
    alarm.deviceType = 5;
    data_.SetAlarmQuery(1, alarm);
    CmsAlarmQuery a;
    ASSERT_TRUE(cms_.GetAlarmQuery(1, &a));
    EXPECT_STREQ(a.devid, "dev2");
    EXPECT_EQ(a.channelno, 3);
    EXPECT_EQ(a.type, 4);
    EXPECT_EQ(a.devtype, 5);

    data_.SetRecordByAlarmQuery(1, RECORD_BY_ALARM_QUERY{1700000000, 9, 0});
    CmsAlarmRecordQuery r;
    ASSERT_TRUE(cms_.GetAlarmRecordQuery(1, &r));
    EXPECT_EQ(r.planId, 9);

    VIDEO_TAG_QUERY tag{};
    std::memset(tag.keywords, 'k', sizeof(tag.keywords));  // not terminated
    std::strcpy(tag.cameraId, "cam");
    data_.AddQueryVideoTags(1, tag);
    CmsTagQuery t;
    ASSERT_TRUE(cms_.GetTagQuery(1, &t));
    // The source has no terminator, so the copy stops after 127 characters and ends the text
    // itself.
    EXPECT_EQ(std::string(t.keywords), std::string(127, 'k'));
    EXPECT_STREQ(t.cameraid, "cam");

    VIDEO_TAG_SAVE_REQUEST save{};
    save.videoTime = -1;  // a 32-bit time goes out as its unsigned 64-bit value
    std::strcpy(save.subject, "subject");
    save.tagTypeId = 6;
    data_.AddSaveVideoTag(1, save);
    VIDEO_TAG_ENTRY entry;
    ASSERT_TRUE(cms_.GetSaveTag(1, &entry));
    // Sign extension would give 18446744073709551615 here; the value has to pass through an
    // unsigned 32-bit type before it is widened.
    EXPECT_EQ(entry.videoTime, 4294967295u);
    EXPECT_STREQ(entry.subject, "subject");
    EXPECT_EQ(entry.tagTypeId, 6u);

    std::string devid = "x";
    int32_t devtype = -1;
    ASSERT_TRUE(cms_.GetAlarmCountQuery(&devid, &devtype));  // zeroed until the UI fills it
    EXPECT_EQ(devid, "");
    EXPECT_EQ(devtype, 0);
    ALARM_COUNT_QUERY count{};
    std::strcpy(count.deviceId, "dev7");
    count.deviceType = 2;
    data_.SetAlarmCountQuery(count);
    ASSERT_TRUE(cms_.GetAlarmCountQuery(&devid, &devtype));
    EXPECT_EQ(devid, "dev7");
    EXPECT_EQ(devtype, 2);
}

TEST_F(CmsDataStoreTest, ResultsAreKeptAsTypedEntries)
{
    // An entry is 160 bytes, so 480 bytes make three. The source string is a temporary that dies
    // at the end of the statement, so the result must hold its own copy of the bytes.
    CmsEntryResult first = AccumulateEntries(nullptr, std::string(480, 'a').data(), 480, sizeof(RECORD_FILE_ENTRY));
    first.begin = 100;
    first.end = 200;
    cms_.SetRecordResult(1, first);
    CmsEntryResult kept;
    ASSERT_TRUE(cms_.GetRecordResult(1, &kept));
    // Passing the kept result appends to it: three entries plus one give a total of 4 with 1
    // added. The begin time of 100 is carried over from the first batch, and index 3 is the new
    // entry, filled with 'b'.
    CmsEntryResult both = AccumulateEntries(&kept, std::string(160, 'b').data(), 160, sizeof(RECORD_FILE_ENTRY));
    cms_.SetRecordResult(1, both);
    RECORD_QUERY_RESULT records;
    ASSERT_EQ(data_.GetRecordQueryResult(1, &records), 0);
    EXPECT_EQ(records.total, 4);
    EXPECT_EQ(records.added, 1);
    EXPECT_EQ(records.beginTime, 100);
    ASSERT_EQ(records.entries->size(), 4u);
    EXPECT_EQ((*records.entries)[3].source, 'b');
    EXPECT_FALSE(cms_.GetRecordResult(2, &kept));

    cms_.SetTagResult(1, AccumulateEntries(nullptr, std::string(1304 * 2, 't').data(), 1304 * 2, 1304));
    VIDEO_TAG_RESULT tags;
    ASSERT_EQ(data_.GetVideoTagResult(1, &tags), 0);
    EXPECT_EQ(tags.total, 2);
    ASSERT_TRUE(cms_.GetTagResult(1, &kept));
    EXPECT_EQ(kept.entries.size(), 1304u * 2);

    // The 100 bytes after the third whole record are too few for another one and are dropped, so
    // 13372 bytes count as 3 records.
    cms_.SetAlarmResult(1, AccumulateEntries(nullptr, std::string(4424 * 3 + 100, 'r').data(), 4424 * 3 + 100, 4424));
    ALARM_QUERY_RESULT alarms;
    ASSERT_EQ(data_.GetAlarmQueryResult(1, &alarms), 0);
    EXPECT_EQ(alarms.count, 3);
    EXPECT_EQ(alarms.records->size(), 3u);
}

TEST_F(CmsDataStoreTest, CruiseDocumentsAreWrittenFromTheChannelsCopy)
{
    std::string xml;
    EXPECT_EQ(cms_.GetCruiseDocument("ch1", &xml), -1);
    auto cruise = std::make_unique<XMLCruiseConfigParser>();
    cruise->AddCruise(1, "tour")->AddPoint(3, 10);
    // The store takes ownership of the parser here, so cruise is null afterwards and must not be
    // used again.
    data_.SetCruiseConfig("ch1", std::move(cruise));
    ASSERT_EQ(cms_.GetCruiseDocument("ch1", &xml), 0);
    EXPECT_NE(xml.find("tour"), std::string::npos);
}

TEST_F(CmsDataStoreTest, TransportValuesAreTheStoresMembers)
{
    data_.SetMediaTransport(2);
    EXPECT_EQ(cms_.MediaTransport(), 2);
    cms_.SetTcpTransportFlag(1);
    EXPECT_EQ(data_.TcpTransportFlag(), 1);
    cms_.SetDelayLevel(7);
    // The delay level has no field of its own in the adapter: it is the data centre's net quality
    // value, so a change on either side is seen by the other.
    EXPECT_EQ(data_.NetQuality(), 7);
    EXPECT_EQ(cms_.DelayLevel(), 7);
}

}  // namespace
