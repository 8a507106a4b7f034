// What the CMS asks of the client on its own, against the simulated CMS in one process: function
// messages and their effects on the grants and DMS sessions (by the codes' one list), system alarms, tag types and the
// time synchronisation. Two devices are granted on a simulated DMS polled beside the CMS.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "base/ov_api/ov_os.h"
#include "base/ov_api/ov_string.h"
#include "base/test/wait_until.h"
#include "logic/cms/cmscommmdl.h"
#include "logic/core/cmsfunctioncodes.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/records.h"
#include "tools/simplatform/simdms.h"
#include "tools/tests/cmsenginefixture.h"

namespace {

class CmsServerMessagesTest : public CmsEngineTest {
protected:
    void SetUp() override
    {
        CmsEngineTest::SetUp();
        ASSERT_EQ(dms_.Start(), 0);
        dmsThread_ = std::thread([this] {
            while (!stopDms_.load()) {
                dms_.Poll(5);
            }
        });
    }
    void TearDown() override
    {
        CmsEngineTest::TearDown();
        stopDms_.store(true);
        dmsThread_.join();
        CCMSCommMdl::SetClockOffsetHook(nullptr);
    }

    // Logs in and grants dev1_1 and dev1_2 on the simulated DMS (the other devices are refused).
    void LogInAndGrant()
    {
        LogIn();
        const std::string list = "127.0.0.1:" + std::to_string(dms_.Port());
        Control("grant-dms dev1_1 " + list);
        Control("grant-dms dev1_2 " + list);
        LOGIC_COMMAND start = Command(LOT_Cms_StartGrants);
        start.kind = LK_NOTIFY;
        logic_.PostRequest(start);
        ASSERT_TRUE(WaitUntil([&] { return Routes() == 2 && dms_.RegisteredCount() == 1; }, kWaitMs));
        EXPECT_EQ(logic_.Imp()->DmsSessionCount(), 1u);  // one address set, one session
    }

    size_t Routes()
    {
        CQueryStore::RouteMap routes;
        store_->CopyDmsRoutes(&routes);
        return routes.size();
    }

    std::vector<LOGIC_MESSAGE> Notices(int32_t id) const { return answers_.OfKind(LK_NOTIFY, id); }

    CSimDms dms_{"dms1"};
    std::thread dmsThread_;
    std::atomic<bool> stopDms_{false};
};

TEST_F(CmsServerMessagesTest, GroupModifiedResetsEveryGrantBeforeTheUiHearsOfIt)
{
    LogInAndGrant();
    Control("notify 3 12");
    ASSERT_TRUE(WaitUntil([&] { return !Notices(LOT_Ui_GroupChanged).empty(); }, kWaitMs));
    const LOGIC_MESSAGE note = Notices(LOT_Ui_GroupChanged)[0];
    EXPECT_EQ(records::CmsFunctionNote::Read(note), (records::CmsFunctionNote{.code = 3, .value = 12}));
    EXPECT_EQ(Routes(), 0u);
    // Both grants are cancelled on the server; the DMS session stays (only 29 closes them).
    EXPECT_TRUE(WaitUntil([&] { return sim_->ReceivedOf("cuCancelGrant").size() == 2; }, kWaitMs));
    EXPECT_EQ(logic_.Imp()->DmsSessionCount(), 1u);
}

TEST_F(CmsServerMessagesTest, UserLockedOnlyTellsTheUiAndOrganisationModified29AlsoClosesEveryDmsSession)
{
    LogInAndGrant();
    // The user locked (17): the UI alone acts (it stops the session); grants and DMS sessions stay.
    Control("notify " + std::to_string(FUN_USER_LOCKED));
    ASSERT_TRUE(WaitUntil([&] { return Notices(LOT_Ui_GroupChanged).size() == 1; }, kWaitMs));
    EXPECT_EQ(records::CmsFunctionNote::Read(Notices(LOT_Ui_GroupChanged)[0]).code, 17);
    EXPECT_EQ(Routes(), 2u);
    EXPECT_EQ(logic_.Imp()->DmsSessionCount(), 1u);
    EXPECT_TRUE(sim_->ReceivedOf("cuCancelGrant").empty());
    // The organisation modified (29): every grant is reset and every DMS session closed first.
    Control("notify " + std::to_string(FUN_ORGANIZATION_MODIFIED_29));
    ASSERT_TRUE(WaitUntil([&] { return Notices(LOT_Ui_GroupChanged).size() == 2; }, kWaitMs));
    EXPECT_EQ(records::CmsFunctionNote::Read(Notices(LOT_Ui_GroupChanged)[1]).code, 29);
    EXPECT_TRUE(WaitUntil([&] { return logic_.Imp()->DmsSessionCount() == 0 && Routes() == 0; }, kWaitMs));
    EXPECT_TRUE(WaitUntil([&] { return dms_.RegisteredCount() == 0; }, kWaitMs));
}

TEST_F(CmsServerMessagesTest, DmsMovedDropsItsSessionWithoutCancelling)
{
    LogInAndGrant();
    Control("notify 71 0 0 dms|127.0.0.1:" + std::to_string(dms_.Port()));
    ASSERT_TRUE(WaitUntil([&] { return logic_.Imp()->DmsSessionCount() == 0 && Routes() == 0; }, kWaitMs));
    // The function message is handled whole on the CMS session's thread, inside the poll that read
    // it; this query, asked once its effects show, leaves the session's queue only after that poll.
    // A wrong cancel would be queued on the same connection before the query, so the server records
    // it before it answers the query; a wrong notice would be posted to the router before the
    // query's answer, which the UI sees only after it.
    ASSERT_EQ(Ask(Command(LOT_Cms_QueryAlarmCount)).result, LR_OK);
    EXPECT_EQ(sim_->ReceivedOf("cuQueryAlarmCount").size(), 1u);
    EXPECT_TRUE(sim_->ReceivedOf("cuCancelGrant").empty());
    EXPECT_TRUE(Notices(LOT_Ui_GroupChanged).empty());
}

TEST_F(CmsServerMessagesTest, NoticesFanOutAndADeviceMoveTakesItsRoute)
{
    LogInAndGrant();
    Control("notify 72 0 0 first second");
    Control("notify 73 0 0 third fourth");
    Control("notify 74 0 0 dev1_1");
    Control("notify 76 0 1 nosuchdecoder");
    Control("notify 999");
    ASSERT_TRUE(WaitUntil([&] { return !Notices(LOT_Ui_MapChanged).empty(); }, kWaitMs));
    ASSERT_EQ(Notices(LOT_Ui_LiveNotice).size(), 1u);
    EXPECT_EQ(records::CmsServerNotice::Read(Notices(LOT_Ui_LiveNotice)[0]),
              (records::CmsServerNotice{.first = "first", .second = "second"}));
    ASSERT_EQ(Notices(LOT_Ui_PlaybackNotice).size(), 1u);
    EXPECT_EQ(records::CmsServerNotice::Read(Notices(LOT_Ui_PlaybackNotice)[0]),
              (records::CmsServerNotice{.first = "third", .second = "fourth"}));
    EXPECT_EQ(records::CmsMapChanged::Read(Notices(LOT_Ui_MapChanged)[0]),
              (records::CmsMapChanged{.deviceId = "dev1_1"}));
    EXPECT_EQ(Routes(), 1u);  // dev1_1's route went; it is asked for again in the next pass
    DMS_ROUTE route;
    EXPECT_NE(store_->GetDmsRoute("dev1_1", &route), 0);
    EXPECT_TRUE(Notices(LOT_Ui_DeviceStatus).empty());  // an unknown decoder changes nothing
    EXPECT_TRUE(Notices(LOT_Ui_GroupChanged).empty());  // 999 is no one's
}

TEST_F(CmsServerMessagesTest, SystemAlarmsAndTagTypes)
{
    LogIn();
    Control("system-alarm 77 5 6 3 1700000000 1");
    Control("tag-types 1:door 2:fence");
    ASSERT_TRUE(WaitUntil([&] { return !Notices(LOT_Ui_SystemAlarm).empty(); }, kWaitMs));
    const LOGIC_MESSAGE alarm = Notices(LOT_Ui_SystemAlarm)[0];
    EXPECT_EQ(
        records::CmsSystemAlarm::Read(alarm),
        (records::CmsSystemAlarm{.type = 5, .subType = 6, .level = 3, .time = 1700000000, .status = 1, .alarmId = 77}));
    ASSERT_TRUE(WaitUntil([&] { return store_->GetVideoTagTypes().size() == 2; }, kWaitMs));
    EXPECT_EQ(store_->GetVideoTagTypes()[2], "fence");
}

TEST_F(CmsServerMessagesTest, TimeSynchronisationRecordsTheOffsetAndNeverSetsTheClock)
{
    LogIn();
    static std::atomic<int64_t> hooked{-1};
    CCMSCommMdl::SetClockOffsetHook([](int64_t offset) { hooked.store(offset); });
    const int64_t now = OV_GetUtcMilliseconds() / 1000;
    // The server runs 100 s ahead: the offset is 100.
    Control("sync-time 1 " + std::to_string(now + 100));
    ASSERT_TRUE(WaitUntil([&] { return sim_->ReceivedOf("answer:syncTime").size() == 1; }, kWaitMs));
    Control("sync-time 3 " + std::to_string(now + 100));
    ASSERT_TRUE(WaitUntil([&] { return hooked.load() != -1; }, kWaitMs));
    // Less by the seconds the message took on a busy machine, never more.
    EXPECT_LE(hooked.load(), 102);
    EXPECT_GE(hooked.load(), 70);
    EXPECT_LE(CCMSCommMdl::ClockOffsetSeconds(), 102);
    EXPECT_GE(CCMSCommMdl::ClockOffsetSeconds(), 70);
    const std::vector<CSimCms::Received> answers = sim_->ReceivedOf("answer:syncTime");
    ASSERT_GE(answers.size(), 1u);
    EXPECT_NE(answers[0].body.find("2"), std::string::npos) << answers[0].body;  // step 1 + 1

    // With the setting off every exchange ends at once with step 4.
    store_->SetSyncTime(0);
    Control("sync-time 1 " + std::to_string(now));
    ASSERT_TRUE(WaitUntil([&] { return sim_->ReceivedOf("answer:syncTime").size() == 3; }, kWaitMs));
    EXPECT_NE(sim_->ReceivedOf("answer:syncTime")[2].body.find("4"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(CmsServerMessagesTest, AGrantCarriesTheDevicesPtzConfigurationAlarmAndVideoRights)
{
    // The simulated organisation grants 9001, 9002, 9004, 9009 and 9021 on every channel of each
    // device and the configuration right 9006 as a flag; 9005 and 9007 are not granted.
    LogInAndGrant();
    std::string body;
    for (const auto& request : sim_->ReceivedOf("cuDeviceGrant")) {
        if (request.body.find("id=dev1_1&") == 0)
            body = request.body;
    }
    ASSERT_FALSE(body.empty());
    EXPECT_NE(body.find("&ptzRight=1&ptzChannel=11"), std::string::npos) << body;
    EXPECT_NE(body.find("&configRight=1&configChannel=0&"), std::string::npos) << body;
    EXPECT_NE(body.find("&alarmRight=0&alarmChannel=0&"), std::string::npos) << body;
    EXPECT_NE(body.find("&statusRight=1&videoRight=1&videoChannel=11"), std::string::npos) << body;
}

TEST_F(CmsServerMessagesTest, GrantsOfUnknownDoorControllersAlarmHostsAndPeDevicesAnswerOne)
{
    LogIn();
    for (int32_t code : {LOT_Cms_DoorGrant, LOT_Cms_AlarmHostGrant, LOT_Cms_PeDeviceGrant}) {
        EXPECT_EQ(Ask(Command(code, records::CmsDeviceGrant{.deviceId = "nosuchrecord"})).result, LR_BAD_PARAM) << code;
    }
    EXPECT_TRUE(sim_->ReceivedOf("cuDeviceGrant").empty());
}

}  // namespace

namespace {

TEST_F(CmsServerMessagesTest, AGrantWithoutAUsableDmsAddressIsReportedAndLeftOut)
{
    LogIn();
    Control("grant-dms dev1_1 no-port-here|:0");
    Control("grant-dms dev1_2 127.0.0.1:" + std::to_string(dms_.Port()));
    LOGIC_COMMAND start = Command(LOT_Cms_StartGrants);
    start.kind = LK_NOTIFY;
    logic_.PostRequest(start);
    ASSERT_TRUE(WaitUntil([&] { return Routes() == 1; }, kWaitMs));
    // dev1_1's grant is given back and the device is not asked for again until the next start.
    EXPECT_TRUE(WaitUntil([&] { return sim_->ReceivedOf("cuCancelGrant").size() == 1; }, kWaitMs));
    DMS_ROUTE route;
    EXPECT_NE(store_->GetDmsRoute("dev1_1", &route), 0);
    EXPECT_EQ(store_->GetDmsRoute("dev1_2", &route), 0);
    EXPECT_EQ(logic_.Imp()->DmsSessionCount(), 1u);
}

}  // namespace

namespace {

// The PTZ processor between the UI and the DMS sessions the grants opened.
TEST_F(CmsServerMessagesTest, PtzCommandsFindTheirDeviceAndItsDms)
{
    LogInAndGrant();
    // 1407 for channel ch1_1_2 (channel 1 of dev1_1).
    const auto moveOf = [](const char* channel) {
        return Command(LOT_Ptz_Move, records::PtzMove{.code = 4, .value = 7, .cameraId = channel});
    };
    EXPECT_EQ(Ask(moveOf("ch1_1_2")).result, LR_OK);
    ASSERT_EQ(dms_.ReceivedOf("cuPtz").size(), 1u);
    EXPECT_EQ(dms_.ReceivedOf("cuPtz")[0].rfind("id=dev1_1 channelno=1 direct=4 stepX=7 ", 0), 0u);

    // A lock that succeeds is kept for the channel; a lock held by another user names them.
    EXPECT_EQ(Ask(Command(LOT_Ptz_Lock, records::PtzLock{.command = 1, .cameraId = "ch1_1_2"})).result, LR_OK);
    EXPECT_EQ(store_->IsPtzLocked("ch1_1_2"), 0);
    auto control = [this](const std::string& line) {
        stopDms_.store(true);
        dmsThread_.join();
        const bool taken = dms_.Control(line);
        stopDms_.store(false);
        dmsThread_ = std::thread([this] {
            while (!stopDms_.load()) {
                dms_.Poll(5);
            }
        });
        return taken;
    };
    ASSERT_TRUE(control("ptz-lock dev1_2 carol"));
    const LOGIC_MESSAGE refused =
        Ask(Command(LOT_Ptz_PresetGoto, records::PtzGotoPreset{.preset = 2, .cameraId = "ch1_2_3"}));
    EXPECT_EQ(refused.result, LR_HTTP_STATUS);
    const auto refusal = records::PtzAnswer::Read(refused);
    EXPECT_EQ(refusal.status, 524);
    EXPECT_EQ(refusal.holder, "carol");
    EXPECT_EQ(refusal.channelId, "ch1_2_3");  // the channel of the answer's device and number

    // A refused move names the holder and its grade; a name longer than the answer's field comes
    // cut before the character that does not fit.
    ASSERT_TRUE(control("ptz-lock dev1_2 " + std::string(62, 'b') + "\xE2\x82\xAC 4"));
    const LOGIC_MESSAGE moveRefused = Ask(moveOf("ch1_2_3"));
    EXPECT_EQ(moveRefused.result, LR_HTTP_STATUS);
    const auto moveRefusal = records::PtzAnswer::Read(moveRefused);
    EXPECT_EQ(moveRefusal.status, 524);
    EXPECT_EQ(moveRefusal.holder, std::string(62, 'b'));
    EXPECT_EQ(moveRefusal.level, 4);

    // An unknown channel is answered 1; a device without a route is answered 36 at once, with no
    // server status.
    EXPECT_EQ(Ask(moveOf("nosuchchannel")).result, LR_BAD_PARAM);
    const LOGIC_MESSAGE noRoute = Ask(moveOf("ch1_3_1"));  // dev1_3's grant is refused
    EXPECT_EQ(noRoute.result, LR_NO_DMS_ROUTE);
    EXPECT_EQ(records::PtzAnswer::Read(noRoute).status, 0);
    // 1404 without a route is answered 1.
    EXPECT_EQ(Ask(Command(LOT_Ptz_Preset, records::PtzPreset{.cameraId = "ch1_3_1"})).result, LR_BAD_PARAM);
}

}  // namespace

namespace {

TEST_F(CmsServerMessagesTest, ALoadedCruiseDocumentIsKeptForItsChannel)
{
    LogIn();
    EXPECT_EQ(Ask(Command(LOT_Ptz_LoadCruise, records::PtzQuery{.cameraId = "ch1_1_2"})).result, LR_OK);
    EXPECT_TRUE(WaitUntil([&] { return store_->GetCruiseConfig("ch1_1_2") != nullptr; }, kWaitMs));
}

}  // namespace

namespace {

TEST_F(CmsServerMessagesTest, AnAlarmCountIsNeverAnsweredButItsKeptCommandGoes)
{
    LogIn();
    const LOGIC_COMMAND count = Command(LOT_Ivs_AlarmCount, records::IvsAlarmCount{.deviceId = "dev1_1"});
    LOGIC_MESSAGE none;
    EXPECT_FALSE(driver_->Ask(count, 500, &none));
    CProcessorBase* ivs = logic_.Imp()->ProcessorOf(LM_IVS);
    ASSERT_NE(ivs, nullptr);
    EXPECT_EQ(sim_->ReceivedOf("cuQueryAlarmCount").size(), 1u);
    EXPECT_TRUE(WaitUntil([&] { return ivs->KeptCount() == 0; }, kWaitMs));
}

}  // namespace
