#include "logic/cms/cmscommmdl.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <vector>

#include "base/test/loopback_socket.h"
#include "logic/cms/cmsdatastore.h"
#include "logic/core/logicmdl.h"
#include "logic/core/records/records.h"
#include "logic/test/collectedmessages.h"
#include "logic/test/logicundertest.h"
#include "model/datastore/datacenter.h"

namespace {

LOGIC_COMMAND Command(int32_t id, int32_t seq)
{
    LOGIC_COMMAND c;
    std::memset(&c, 0, sizeof(c));
    c.id = id;
    c.kind = LK_REQUEST;
    c.seq = seq;
    return c;
}

// Straight to the CMS session, as the PTZ processor forwards its 14xx codes.
void PostToCms(LogicUnderTest& logic, const LOGIC_COMMAND& command)
{
    LOGIC_MESSAGE m = MakeUiMessage(command);
    m.dst.module = LM_CMS;
    logic.Imp()->PutMessage(m);
}

class CmsSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        received_.Install();
        logic_.SetCallback(CollectedMessages::Collect, 0);
        cms_ = dynamic_cast<CCMSCommMdl*>(logic_.Imp()->ProcessorOf(LM_CMS));
        ASSERT_NE(cms_, nullptr);
        store_ = dynamic_cast<CCmsDataStore*>(cms_->Store());
        ASSERT_NE(store_, nullptr);
        ASSERT_EQ(store_->Store(), logic_.GetDataCenter());
        logic_.Start();
    }
    void TearDown() override
    {
        logic_.Stop();
        CollectedMessages::Uninstall();
    }
    std::vector<LOGIC_MESSAGE> Notifications(int32_t id) { return received_.OfKind(LK_NOTIFY, id); }

    CollectedMessages received_;
    LogicUnderTest logic_{0};
    CCMSCommMdl* cms_ = nullptr;
    CCmsDataStore* store_ = nullptr;
};

// The media transport setting, as the application sets it in the data store.
void SetMediaTransport(CCmsDataStore* store, int32_t value)
{
    store->Store()->SetMediaTransport(value);
}

TEST_F(CmsSessionTest, AutomaticTransportSwitchesToTcpAfterTwoLostUdpProbesAndBack)
{
    SetMediaTransport(store_, 0);
    cms_->onEchoResult(0, 2000);
    EXPECT_EQ(store_->TcpTransportFlag(), 0);
    cms_->onEchoResult(0, 2000);
    EXPECT_EQ(store_->TcpTransportFlag(), 1);
    EXPECT_EQ(store_->DelayLevel(), 9);
    cms_->onEchoResult(0, 2000);  // still bad: no second notification
    cms_->onEchoResult(0, 50);
    EXPECT_EQ(store_->TcpTransportFlag(), 0);
    EXPECT_EQ(store_->DelayLevel(), 2);
    ASSERT_TRUE(received_.WaitFor(2));
    const std::vector<LOGIC_MESSAGE> notes = Notifications(LOT_Ui_TransportSwitch);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(records::TransportSwitch::Read(notes[0]).tcp, 1);
    EXPECT_EQ(records::TransportSwitch::Read(notes[1]).tcp, 0);
    EXPECT_EQ(notes[0].src.module, LM_CMS);
}

TEST_F(CmsSessionTest, ALostProbeBetweenGoodOnesDoesNotSwitch)
{
    SetMediaTransport(store_, 0);
    for (int64_t ms : {2000, 10, 2000, 10}) {
        cms_->onEchoResult(0, ms);
    }
    EXPECT_EQ(store_->TcpTransportFlag(), 0);
}

TEST_F(CmsSessionTest, FixedTransportSettingsNeverChangeTheFlag)
{
    struct Case {
        int32_t setting;
        int32_t echoId;
        int64_t ms;
        int32_t levelAfter;  // the stored delay level (starts at 0)
    };
    const Case cases[] = {
        {1, 0, 2000, 9},  // UDP setting: the UDP probe's level is stored
        {1, 1, 300, 0},   // UDP setting: the TCP probe is ignored
        {2, 0, 2000, 0},  // TCP setting: the UDP probe is ignored
        {2, 1, 300, 4},   // TCP setting: the TCP probe's level is stored
        {0, 1, 300, 0},   // automatic over UDP: the TCP probe is ignored
    };
    for (const Case& c : cases) {
        SetMediaTransport(store_, c.setting);
        store_->SetDelayLevel(0);
        for (int i = 0; i < 3; ++i) {
            cms_->onEchoResult(c.echoId, c.ms);
        }
        EXPECT_EQ(store_->TcpTransportFlag(), 0) << c.setting << " " << c.echoId;
        EXPECT_EQ(store_->DelayLevel(), c.levelAfter) << c.setting << " " << c.echoId;
    }
}

TEST_F(CmsSessionTest, RequestsAnsweredAtOnceWithTheirResult)
{
    struct Case {
        int32_t id;
        int32_t result;
    };
    const Case cases[] = {
        {LOT_Cms_GrantPass, LR_NOT_HANDLED},  // a notification code sent as a request
        {LOT_Cms_Logout, LR_NOT_HANDLED},
        {1641, LR_NOT_HANDLED},
        {LOT_Cms_GetServerFile5, LR_BAD_PARAM},              // no file name
        {LOT_Cms_GetMapDocument, CMS_RESULT_NO_DEPARTMENT},  // no organisation with a department
        {LOT_Cms_SaveData, LR_BAD_PARAM},                    // no kept body under 0
        {LOT_Cms_QueryRecord, LR_BAD_PARAM},                 // no kept query
        {LOT_Cms_StartPlayback, LR_BAD_PARAM},               // no playback named
        {LOT_Cms_QueryAlarm, LR_BAD_PARAM},
        {LOT_Cms_QueryRecordByAlarm, LR_BAD_PARAM},
        {LOT_Cms_SaveTag, LR_BAD_PARAM},  // no kept tag
        {LOT_Cms_QueryTag, LR_BAD_PARAM},
        {LOT_Ptz_SaveCruise, LR_BAD_PARAM},        // no cruise document
        {LOT_Cms_StartMatrix, LR_BAD_PARAM},       // no project or task
        {LOT_Cms_GetUserGroups, LR_QUEUE_FAILED},  // not connected
    };
    int32_t seq = 0;
    for (const Case& c : cases) {
        PostToCms(logic_, Command(c.id, ++seq));
    }
    ASSERT_TRUE(received_.WaitFor(std::size(cases)));
    const std::vector<LOGIC_MESSAGE> messages = received_.Messages();
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(messages[i].id, cases[i].id);
        EXPECT_EQ(messages[i].kind, LK_RESPONSE);
        EXPECT_EQ(messages[i].result, cases[i].result) << cases[i].id;
    }
}

TEST_F(CmsSessionTest, LoginToAClosedPortAnswersThree)
{
    const int32_t freePort = FreeLoopbackPort();
    ASSERT_NE(freePort, 0);
    LOGIC_COMMAND login = Command(LOT_Cms_Login, 1);
    records::CmsLogin{.port = freePort, .address = "127.0.0.1", .userName = "admin", .password = "pw"}.Write(login);
    logic_.PostRequest(login);
    ASSERT_TRUE(received_.WaitFor(1));
    const std::vector<LOGIC_MESSAGE> messages = received_.Messages();
    EXPECT_EQ(messages[0].result, LR_NO_CONNECTION);
    // The answer does not carry the password back.
    const records::CmsLogin answered = records::CmsLogin::Read(messages[0]);
    EXPECT_EQ(answered.password, "");
    EXPECT_EQ(answered.userName, "admin");
}

// Kept records and playback routes whose channel the organisation does not know, and a cruise
// document too long to be written.
TEST_F(CmsSessionTest, KeptRecordsThatCannotBeUsedAnswerTheirResults)
{
    CDataCenter* store = logic_.GetDataCenter();
    RECORD_QUERY query{};
    std::strcpy(query.id, "channel-nobody-knows");
    store->SetRecordQuery(1, query);
    auto cruise = std::make_unique<XMLCruiseConfigParser>();
    for (int32_t i = 0; i < 200; ++i) {
        cruise->AddCruise(i, "a cruise with a rather long name")->AddPoint(i, 10);
    }
    store->SetCruiseConfig("ch1", std::move(cruise));

    // A route request carries its channel (the playback processor read it from the stored request).
    const auto playback = [](int32_t key, int32_t mode) {
        return [=](LOGIC_COMMAND& c) {
            records::CmsStartPlayback{.playbackId = key, .mode = mode, .id = "channel-nobody-knows"}.Write(c);
        };
    };
    const auto cruiseOf = [](const char* channel) {
        return [=](LOGIC_COMMAND& c) { records::PtzQuery{.cameraId = channel}.Write(c); };
    };
    struct Case {
        int32_t id;
        std::function<void(LOGIC_COMMAND&)> fill;
        int32_t result;
    };
    const Case cases[] = {
        {LOT_Cms_StartPlayback, playback(1, 0), CMS_RESULT_NO_PLAYBACK_CHANNEL},  // file playback
        {LOT_Cms_StartPlayback, playback(2, 4), CMS_RESULT_NO_PLAYBACK_CHANNEL},  // the other file mode
        {LOT_Cms_StartPlayback, playback(1, 1), CMS_RESULT_NO_PLAYBACK_CHANNEL},  // time playback
        {LOT_Cms_StartPlayback, playback(1, 2), CMS_RESULT_NO_PLAYBACK_CHANNEL},  // download of a file
        {LOT_Cms_StartPlayback, playback(3, 3), CMS_RESULT_NO_PLAYBACK_CHANNEL},  // download of a time span
        {LOT_Cms_QueryRecord, [](LOGIC_COMMAND& c) { records::KeyedRequest{.key = 1}.Write(c); },
         LR_BAD_PARAM},                                           // record query of an unknown channel
        {LOT_Ptz_SaveCruise, cruiseOf("ch1"), LR_ENCODE_FAILED},  // cruise document that cannot be written
        {LOT_Ptz_SaveCruise, cruiseOf("ch2"), LR_BAD_PARAM},      // no cruise document
    };
    int32_t seq = 0;
    for (const Case& c : cases) {
        LOGIC_COMMAND command = Command(c.id, ++seq);
        c.fill(command);
        PostToCms(logic_, command);
    }
    ASSERT_TRUE(received_.WaitFor(std::size(cases)));
    const std::vector<LOGIC_MESSAGE> messages = received_.Messages();
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(messages[i].result, cases[i].result) << i;
    }
}

TEST(AccumulateEntries, AnswersOfAQueryAddUp)
{
    const std::string first(480, 'a');   // three records
    const std::string second(160, 'b');  // one more
    CmsEntryResult kept = AccumulateEntries(nullptr, first.data(), static_cast<int32_t>(first.size()), 160);
    EXPECT_EQ(kept.total, 3);
    EXPECT_EQ(kept.added, 3);
    CmsEntryResult both = AccumulateEntries(&kept, second.data(), static_cast<int32_t>(second.size()), 160);
    EXPECT_EQ(both.total, 4);
    EXPECT_EQ(both.added, 1);
    ASSERT_EQ(both.entries.size(), 640u);
    EXPECT_EQ(both.entries[479], 'a');
    EXPECT_EQ(both.entries[480], 'b');
}

TEST(AccumulateEntries, PartialAndEmptyBodies)
{
    struct Case {
        int32_t length;
        size_t entrySize;
        int32_t total;
    };
    const Case cases[] = {
        {159, 160, 0},              // less than one record
        {0, 160, 0},                // empty answer
        {4424 * 3 + 100, 4424, 3},  // alarm entries with a remainder
        {1304 * 2, 1304, 2},        // tag entries
    };
    for (const Case& c : cases) {
        const std::string body(static_cast<size_t>(c.length), 'x');
        CmsEntryResult r = AccumulateEntries(nullptr, body.data(), c.length, c.entrySize);
        EXPECT_EQ(r.total, c.total) << c.length;
        EXPECT_EQ(r.entries.size(), static_cast<size_t>(c.total) * c.entrySize) << c.length;
    }
    CmsEntryResult kept = AccumulateEntries(nullptr, std::string(320, 'k').data(), 320, 160);
    CmsEntryResult after = AccumulateEntries(&kept, "", 0, 160);  // an empty answer keeps the old entries
    EXPECT_EQ(after.total, 2);
    EXPECT_EQ(after.added, 0);
}

TEST(SplitFileServerUrl, Cases)
{
    struct Case {
        const char* url;
        bool ok;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {"scheme://A:80;B:81/files", true, "scheme://A:80/files", "scheme://B:81/files"},
        {"http://host:8080/files", true, "http://host:8080/files", ""},
        {"", true, "", ""},
        {"http:A;B", false, "", ""},                     // ";" without "//"
        {"http://A:1;B:2", false, "", ""},               // no "/" after the hosts
        {"http://A:1/x;y", true, "http://A:1/x;y", ""},  // ";" inside the path: one URL
    };
    for (const Case& c : cases) {
        std::string first, second;
        EXPECT_EQ(SplitFileServerUrl(c.url, &first, &second), c.ok) << c.url;
        if (c.ok) {
            EXPECT_EQ(first, c.first) << c.url;
            EXPECT_EQ(second, c.second) << c.url;
        }
    }
}

}  // namespace
