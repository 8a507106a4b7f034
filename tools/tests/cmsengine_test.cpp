// The logic module against the simulated CMS in one process: after the login the organisation is
// in the logic module's data store, and the requests that read what the UI parked there (queries,
// playbacks, the monitor scheme, the first department) go to the server and leave their answers
// in the store.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "base/test/temp_dir.h"
#include "logic/cms/cmscommmdl.h"
#include "logic/core/logicmdl.h"
#include "logic/core/responseobject.h"
#include "model/datastore/datacenter.h"
#include "tools/simplatform/simcms.h"

namespace {

constexpr int32_t kWaitMs = 10000;
const char* const kPassword = "engine-pw";

struct Answers {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<LOGIC_MESSAGE> received;
};
Answers* g_answers = nullptr;

int Collect(int32_t, LOGIC_MESSAGE* msg, int32_t)
{
    std::lock_guard<std::mutex> guard(g_answers->lock);
    g_answers->received.push_back(*msg);
    g_answers->changed.notify_all();
    return 0;
}

class CmsEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_answers = &answers_;
        SimCmsConfig config;
        config.password = kPassword;
        config.groups = 2;
        sim_ = std::make_unique<CSimCms>(config);
        ASSERT_EQ(sim_->Start(), 0);
        StartSimThread();
        logic_.SetCallback(Collect, 0);
        logic_.Start();
        store_ = logic_.GetDataCenter();
    }

    void TearDown() override
    {
        logic_.Stop();
        stopSim_.store(true);
        simThread_.join();
        g_answers = nullptr;
        CCMSCommMdl::SetAnswerTimeoutMs(0);
    }

    void StartSimThread()
    {
        stopSim_.store(false);
        simThread_ = std::thread([this] {
            while (!stopSim_.load()) {
                sim_->Poll(5);
            }
        });
    }

    // A control line to the simulated CMS, between two of its polls.
    void Control(const std::string& line)
    {
        stopSim_.store(true);
        simThread_.join();
        EXPECT_TRUE(sim_->Control(line)) << line;
        StartSimThread();
    }

    // Posts a UI command and waits for its answer.
    LOGIC_MESSAGE Ask(LOGIC_COMMAND command)
    {
        command.kind = LK_REQUEST;
        command.seq = ++seq_;
        logic_.PostRequest(command);
        std::unique_lock<std::mutex> guard(answers_.lock);
        LOGIC_MESSAGE found;
        std::memset(&found, 0, sizeof(found));
        found.result = -1;
        answers_.changed.wait_for(guard, std::chrono::milliseconds(kWaitMs), [&] {
            for (const LOGIC_MESSAGE& m : answers_.received) {
                if (m.kind == LK_RESPONSE && m.seq == command.seq && m.id == command.id) {
                    found = m;
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    static LOGIC_COMMAND Command(int32_t id, int32_t param0 = 0)
    {
        LOGIC_COMMAND c;
        std::memset(&c, 0, sizeof(c));
        c.id = id;
        c.param[0] = param0;
        return c;
    }

    // Login, groups and each group's organisation, then the rebuild the client's shell does.
    void LogIn()
    {
        LOGIC_COMMAND login = Command(LOT_Cms_Login, sim_->Port());
        std::strcpy(login.text1, "127.0.0.1");
        std::strcpy(login.text2, "admin");
        std::strcpy(login.text2 + 128, kPassword);
        ASSERT_EQ(Ask(login).result, 0);
        ASSERT_EQ(Ask(Command(LOT_Cms_GetUserGroups)).result, 0);
        ASSERT_EQ(store_->UserGroupCount(), 2);
        for (int32_t g = 0; g < store_->UserGroupCount(); ++g) {
            ASSERT_EQ(Ask(Command(LOT_Cms_GetOrganization, store_->UserGroupAt(g))).result, 0);
        }
        ASSERT_EQ(store_->RebuildOrganizationIndex(), 0);
    }

    Answers answers_;
    std::unique_ptr<CSimCms> sim_;
    std::thread simThread_;
    std::atomic<bool> stopSim_{false};
    CLogicMdl logic_{0};
    CDataCenter* store_ = nullptr;
    int32_t seq_ = 0;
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
    {
        store_->ForEachDevice([&devices](const DEVICE_INFO&) { ++devices; });
    }
    EXPECT_EQ(devices, 12u);  // 2 groups x 2 departments x 3 devices
}

TEST_F(CmsEngineTest, RequestsOverWhatTheStoreKeeps)
{
    LogIn();
    // The map document of the first department and the server files 6 and 7.
    EXPECT_EQ(Ask(Command(LOT_Cms_GetMapDocument)).result, 0);
    EXPECT_EQ(store_->IsEMapXmlLoaded(), 1);
    EXPECT_EQ(Ask(Command(LOT_Cms_GetServerFile6)).result, 0);
    int32_t loaded = 0;
    EXPECT_NE(store_->GetServerFile6(&loaded), "");

    // A record query of a channel, answered twice: the entries add up.
    RECORD_QUERY query{};
    std::strcpy(query.id, "ch1_1_2");
    query.beginTime = 100;
    query.endTime = 200;
    store_->SetRecordQuery(7, query);
    for (int32_t round = 1; round <= 2; ++round) {
        const LOGIC_MESSAGE answer = Ask(Command(LOT_Cms_QueryRecord, 7));
        ASSERT_EQ(answer.result, 0);
        EXPECT_EQ(answer.param[0], 200);
    }
    RECORD_QUERY_RESULT records;
    ASSERT_EQ(store_->GetRecordQueryResult(7, &records), 0);
    EXPECT_EQ(records.total, 6);
    EXPECT_EQ(records.added, 3);
    EXPECT_EQ(records.endTime, 200);

    // A file playback of one of those records.
    PLAYBACK_FILE_REQUEST file;
    std::strcpy(file.id, "ch1_1_2");
    file.files.assign(records.entries->begin(), records.entries->end());
    store_->SetFilePlayback(3, file);
    LOGIC_COMMAND playback = Command(LOT_Cms_StartPlayback, 3);
    LOGIC_MESSAGE started = Ask(playback);
    EXPECT_EQ(started.result, 0);
    // The answer holds a response object for its receiver, which gives it back.
    ASSERT_NE(started.param[2], 0);
    DiscardResponseObject(started);

    // Alarm, records-by-alarm and tag queries.
    ALARM_QUERY alarm{};
    std::strcpy(alarm.deviceId, "dev1_1");
    store_->SetAlarmQuery(4, alarm);
    EXPECT_EQ(Ask(Command(LOT_Cms_QueryAlarm, 4)).result, 0);
    ALARM_QUERY_RESULT alarms;
    ASSERT_EQ(store_->GetAlarmQueryResult(4, &alarms), 0);
    EXPECT_EQ(alarms.count, 1);
    store_->SetRecordByAlarmQuery(5, RECORD_BY_ALARM_QUERY{1700000000, 2, 0});
    EXPECT_EQ(Ask(Command(LOT_Cms_QueryRecordByAlarm, 5)).result, 0);
    ASSERT_EQ(store_->GetRecordQueryResult(5, &records), 0);
    EXPECT_EQ(records.total, 3);
    EXPECT_EQ(records.added, 0);
    store_->AddQueryVideoTags(6, VIDEO_TAG_QUERY{});
    EXPECT_EQ(Ask(Command(LOT_Cms_QueryTag, 6)).result, 0);
    VIDEO_TAG_RESULT tags;
    ASSERT_EQ(store_->GetVideoTagResult(6, &tags), 0);
    EXPECT_EQ(tags.total, 2);

    // A matrix start of a task of the monitor scheme the server gave.
    ASSERT_EQ(Ask(Command(LOT_Cms_GetMonitorScheme)).result, 0);
    LOGIC_COMMAND matrix = Command(LOT_Cms_StartMatrix, 1);
    matrix.param[1] = 1;  // the task id
    std::strcpy(matrix.text1, "matrix1");
    EXPECT_EQ(Ask(matrix).result, 0);
    LOGIC_COMMAND project = Command(LOT_Cms_StartMatrix, 1);
    project.param[4] = 1;
    std::strcpy(project.text2, "Daily");
    EXPECT_EQ(Ask(project).result, 0);

    // The alarm count with the zeroed query goes out too.
    EXPECT_EQ(Ask(Command(LOT_Cms_QueryAlarmCount)).result, 0);
}

}  // namespace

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
