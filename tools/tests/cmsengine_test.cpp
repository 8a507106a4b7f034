// The logic module against the simulated CMS in one process: after the login the organisation is
// in the logic module's data store, and the requests that read what the UI parked there (queries,
// playbacks, the monitor scheme, the first department) go to the server and leave their answers
// in the store.
#include <optional>
#include <string>
#include <vector>

#include "base/test/temp_dir.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/records.h"
#include "logic/core/responseobject.h"
#include "model/documents/xmlmonitorschemeparser.h"
#include "protocol/rud/rudmessage.h"
#include "tools/tests/cmsenginefixture.h"

namespace {

class CmsEngineQueryTest : public CmsEngineTest {
protected:
    // Asks the server rounds times for the records of channel ch1_1_2 between 100 and 200 (the
    // query kept under key 7); each answer is a success. What the store gathered, or nothing when
    // it kept none.
    std::optional<RECORD_QUERY_RESULT> QueryRecords(int32_t rounds)
    {
        RECORD_QUERY query{};
        std::strcpy(query.id, "ch1_1_2");
        query.beginTime = 100;
        query.endTime = 200;
        store_->SetRecordQuery(7, query);
        for (int32_t round = 1; round <= rounds; ++round) {
            const LOGIC_MESSAGE answer = Ask(Command(LOT_Cms_QueryRecord, records::KeyedRequest{.key = 7}));
            EXPECT_EQ(answer.result, 0);
            EXPECT_EQ(records::AnswerStatus::Read(answer).status, 200);
        }
        RECORD_QUERY_RESULT result;
        if (store_->GetRecordQueryResult(7, &result) != 0)
            return std::nullopt;
        return result;
    }
};

// The server with three recordings of channel ch1_1_2 (device dev1_1, channel 1) between 100 and 200.
class CmsEngineRecordingsTest : public CmsEngineQueryTest {
protected:
    CmsEngineRecordingsTest()
    {
        recordings_ = std::make_shared<CSimRecordings>();
        std::vector<SimRecordingFile> files;
        for (int64_t start : {100, 140, 170})
            files.push_back(SimRecordingFile{.deviceId = "dev1_1",
                                             .channel = 1,
                                             .start = start,
                                             .end = start + 25,
                                             .size = 4096,
                                             .name = "rec" + std::to_string(start) + ".kvr",
                                             .type = 6});
        recordings_->Set(std::move(files));
    }
};

TEST_F(CmsEngineTest, LoginLeavesEveryGroupsOrganisationInTheStore)
{
    LogIn();
    // Both groups' devices under the shared departments; channels numbered from 0.
    DEVICE_INFO device;
    ASSERT_EQ(store_->GetDeviceInfo("dev1_1", &device), 0);
    EXPECT_EQ(device.channelCount, 4);
    EXPECT_STREQ(device.channelIds[3], "ch1_1_4");
    EXPECT_EQ(store_->GetDeviceInfo("dev2_6", &device), 0);
    CHANNEL_INFO channel;
    ASSERT_EQ(store_->GetChannelInfo("ch2_6_2", &channel), 0);
    EXPECT_STREQ(channel.deviceId, "dev2_6");
    EXPECT_EQ(channel.number, 1);
    size_t devices = 0;
    store_->ForEachDevice([&devices](const DEVICE_INFO&) { ++devices; });
    EXPECT_EQ(devices, 12u);  // 2 groups x 2 departments x 3 devices
}

TEST_F(CmsEngineTest, LoginParsesEveryDocumentAndRemovesTheKeptBodies)
{
    LogIn();
    // Each group's TV-wall organisation, kept for the client's configuration.
    ASSERT_EQ(documents_.tvWallOrganizations.size(), 2u);
    EXPECT_EQ(documents_.tvWallOrganizations.count(1), 1u);
    EXPECT_EQ(documents_.tvWallOrganizations.count(2), 1u);
    // Their merge: the shared department with both groups' walls.
    ASSERT_EQ(documents_.tvWalls.departments.Size(), 1u);
    const TVWallDepartment* room = documents_.tvWalls.departments.First();
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->tvWalls.Size(), 2u);
    // Every kept body was removed once parsed.
    std::vector<int32_t> kept;
    for (const LOGIC_MESSAGE& m : AnswersOf(LOT_Cms_GetTvWallOrganization))
        kept.push_back(static_cast<int32_t>(records::CmsTvWallFile::Read(m).fileKey));
    const std::vector<LOGIC_MESSAGE> documents = AnswersOf(LOT_Cms_LoadData);
    ASSERT_EQ(documents.size(), 6u);
    for (const LOGIC_MESSAGE& m : documents)
        kept.push_back(records::CmsDataFile::Read(m).fileKey);
    ASSERT_EQ(kept.size(), 8u);
    for (int32_t sequence : kept) {
        SERVER_FILE_BODY body;
        EXPECT_NE(sequence, 0);
        EXPECT_EQ(store_->GetServerFileData(sequence, &body), -1) << sequence;
    }
}

TEST_F(CmsEngineRecordingsTest, RequestsOverWhatTheStoreKeeps)
{
    LogIn();
    // The map document of the first department and the server files 6 and 7.
    EXPECT_EQ(Ask(Command(LOT_Cms_GetMapDocument)).result, 0);
    EXPECT_EQ(store_->IsEMapXmlLoaded(), 1);
    {
        // The demo site made for the organisation, its pictures on the picture server.
        store_->LockServerFiles();
        int32_t length = 0;
        const char* map = store_->GetEMapXml(&length);
        const std::string text = map != nullptr ? std::string(map, static_cast<size_t>(length)) : "";
        store_->UnlockServerFiles();
        EXPECT_NE(text.find("name=\"Campus\""), std::string::npos) << text;
        EXPECT_NE(text.find("<Camera id=\"ch1_1_1\""), std::string::npos) << text;
    }
    EXPECT_EQ(Ask(Command(LOT_Cms_GetServerFile6)).result, 0);
    int32_t loaded = 0;
    EXPECT_NE(store_->GetServerFile6(&loaded), "");

    // A record query of a channel, answered twice: the entries add up.
    const std::optional<RECORD_QUERY_RESULT> found = QueryRecords(2);
    ASSERT_TRUE(found.has_value());
    RECORD_QUERY_RESULT records = *found;
    EXPECT_EQ(records.total, 6);
    EXPECT_EQ(records.added, 3);
    EXPECT_EQ(records.endTime, 200);

    // A file playback of one of those records.
    PLAYBACK_FILE_REQUEST file;
    std::strcpy(file.id, "ch1_1_2");
    file.files.assign(records.entries->begin(), records.entries->end());
    store_->SetFilePlayback(3, file);
    const LOGIC_MESSAGE started = Ask(Command(LOT_Cms_StartPlayback, records::CmsStartPlayback{.playbackId = 3}));
    EXPECT_EQ(started.result, 0);
    // The answer holds a response object for its receiver, which gives it back.
    RUDMessage* object = TakeResponseObject(started);
    ASSERT_NE(object, nullptr);
    object->release();

    // Alarm, records-by-alarm and tag queries, answered from what the server logged and keeps.
    Control("alarm-fill 1 dev1_1 3 0");
    Control("tag-fill 2 dev1_1$0");
    ALARM_QUERY alarm{};
    std::strcpy(alarm.deviceId, "dev1_1");
    alarm.alarmType = -1;
    store_->SetAlarmQuery(4, alarm);
    EXPECT_EQ(Ask(Command(LOT_Cms_QueryAlarm, records::KeyedRequest{.key = 4})).result, 0);
    ALARM_QUERY_RESULT alarms;
    ASSERT_EQ(store_->GetAlarmQueryResult(4, &alarms), 0);
    EXPECT_EQ(alarms.count, 1);
    store_->SetRecordByAlarmQuery(5, RECORD_BY_ALARM_QUERY{1700000000, 2, 0});
    EXPECT_EQ(Ask(Command(LOT_Cms_QueryRecordByAlarm, records::KeyedRequest{.key = 5})).result, 0);
    ASSERT_EQ(store_->GetRecordQueryResult(5, &records), 0);
    EXPECT_EQ(records.total, 0);  // no recording of that plan
    EXPECT_EQ(records.added, 0);
    store_->AddQueryVideoTags(6, VIDEO_TAG_QUERY{});
    EXPECT_EQ(Ask(Command(LOT_Cms_QueryTag, records::KeyedRequest{.key = 6})).result, 0);
    VIDEO_TAG_RESULT tags;
    ASSERT_EQ(store_->GetVideoTagResult(6, &tags), 0);
    EXPECT_EQ(tags.total, 2);

    // A matrix start of a task, and of a project, of the monitor scheme the server gave, handed to
    // the decoder through the pending tasks.
    ASSERT_EQ(Ask(Command(LOT_Cms_GetMonitorScheme)).result, 0);
    std::string scheme;
    store_->WithMonitorScheme([&](XMLMonitorSchemeParser& inForce) {
        std::vector<char> text(XMLMonitorSchemeParser::kTextLimit);
        int length = 0;
        ASSERT_EQ(inForce.ToString(text.data(), &length), 0);
        scheme.assign(text.data(), static_cast<size_t>(length));
    });
    store_->WithPendingDecoderTasks(
        [&](XMLMonitorSchemeParser& pending) { ASSERT_EQ(pending.ParseString(scheme.c_str()), 0); });
    const records::CmsStartMatrix task{.outputs = 1, .taskId = 1, .decoderId = "matrix1"};
    EXPECT_EQ(Ask(Command(LOT_Cms_StartMatrix, task)).result, 0);
    const records::CmsStartMatrix project{.outputs = 1, .byProject = 1, .project = "Daily"};
    EXPECT_EQ(Ask(Command(LOT_Cms_StartMatrix, project)).result, 0);

    // The alarm count with the zeroed query goes out too.
    EXPECT_EQ(Ask(Command(LOT_Cms_QueryAlarmCount)).result, 0);
}

}  // namespace

TEST_F(CmsEngineQueryTest, ARecordQueryOfAServerWithoutRecordingsFindsNone)
{
    LogIn();
    const std::optional<RECORD_QUERY_RESULT> records = QueryRecords(1);
    ASSERT_TRUE(records.has_value());
    EXPECT_EQ(records->total, 0);
    EXPECT_EQ(records->added, 0);
}

TEST_F(CmsEngineTest, ASilentServerAnswersTheRequesterWithTheTimeOut)
{
    LogIn();
    CCMSCommMdl::SetAnswerTimeoutMs(300);
    Control("silent cuGetUserGroups");
    EXPECT_EQ(Ask(Command(LOT_Cms_GetUserGroups)).result, LR_TIMED_OUT);
    Control("unsilent cuGetUserGroups");
    EXPECT_EQ(Ask(Command(LOT_Cms_GetUserGroups)).result, 0);  // the session goes on
}

TEST_F(CmsEngineTest, AFileServerListThatDoesNotSplitIsAnsweredAsUnreadable)
{
    TempDir folder;
    CCMSCommMdl::SetProgramFolder((folder.path() + "/").c_str());
    LogIn();
    Control("filesvr-url http:A;B");  // a ";" without "//"
    EXPECT_EQ(Ask(Command(LOT_Cms_QueryFile)).result, LR_BAD_ANSWER);
    Control("filesvr-url -");
    EXPECT_EQ(Ask(Command(LOT_Cms_QueryFile)).result, 0);
    CCMSCommMdl::SetProgramFolder("");
}
