// A DMS session of the logic module against the simulated DMS in one process: registration on the
// first reachable address, PTZ and alarm-output requests, refusals naming the lock holder,
// alarms, status changes and lock notices pushed by the DMS, heartbeats, and the notice to the CMS
// session when the DMS goes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/ov_api/ov_string.h"
#include "base/test/temp_dir.h"
#include "base/test/wait_until.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/records.h"
#include "logic/core/responseobject.h"
#include "logic/dms/dmscommmdl.h"
#include "logic/ivs/ivslogic.h"
#include "logic/login/logicdriver.h"
#include "logic/test/collectingprocessor.h"
#include "logic/test/logicundertest.h"
#include "model/datastore/datacenter.h"
#include "protocol/clientops/ptzops.h"
#include "tools/simplatform/simdms.h"

namespace {

constexpr int32_t kWaitMs = 30000;

class DmsEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(dms_.Start(), 0);
        StartSimThread();
        // Stands in for the CMS session: keeps the notices the DMS sessions send it.
        auto recorder = std::make_unique<CollectingProcessor>("cms-stand-in");
        cms_ = recorder.get();
        logic_.Imp()->InstallProcessor(LM_CMS, std::move(recorder));
        driver_ = std::make_unique<LogicDriver>(&logic_, [this](const LOGIC_MESSAGE& msg) { seen_.AddMessage(msg); });
        logic_.Start();
    }

    void TearDown() override
    {
        logic_.Imp()->RemoveAllDmsSessions();
        logic_.Stop();
        driver_.reset();
        stopSim_.store(true);
        simThread_.join();
        CDMSCommMdl::SetHeartbeatMs(0);
    }

    void StartSimThread()
    {
        stopSim_.store(false);
        simThread_ = std::thread([this] {
            while (!stopSim_.load()) {
                dms_.Poll(5);
            }
        });
    }

    void Control(const std::string& line)
    {
        stopSim_.store(true);
        simThread_.join();
        EXPECT_TRUE(dms_.Control(line)) << line;
        StartSimThread();
    }

    int64_t CreateSession()
    {
        DmsAddressSet set;
        ParseDmsAddressList(("127.0.0.1:" + std::to_string(dms_.Port())).c_str(), &set);
        CLogicMdlImp* imp = logic_.Imp();
        return imp->CreateDmsSession(set, [imp](int64_t key, const DmsAddressSet& addresses) {
            return std::make_unique<CDMSCommMdl>(imp, key, addresses);
        });
    }

    // Sends a request from the UI to the DMS session of key and waits for its answer.
    LOGIC_MESSAGE Ask(int64_t key, const LOGIC_COMMAND& command)
    {
        LOGIC_MESSAGE answer;
        std::memset(&answer, 0, sizeof(answer));
        answer.result = -1;
        driver_->Ask(command, kWaitMs, &answer, [this, key](const LOGIC_COMMAND& numbered) {
            LOGIC_MESSAGE msg = MakeUiMessage(numbered);
            msg.dst.module = LM_DMS;
            msg.dst.key = key;
            logic_.Imp()->PutMessage(msg);
        });
        return answer;
    }

    static LOGIC_COMMAND Command(int32_t id)
    {
        LOGIC_COMMAND c;
        std::memset(&c, 0, sizeof(c));
        c.id = id;
        return c;
    }

    // Connects the session of key to the simulated DMS (an unreachable address first).
    void Register(int64_t key)
    {
        LOGIC_COMMAND connect = Command(LOT_Dms_Connect);
        records::DmsConnect{
            .token = 77, .loginId = 1234, .addresses = "127.0.0.1:1|127.0.0.1:" + std::to_string(dms_.Port())}
            .Write(connect);
        const LOGIC_MESSAGE answer = Ask(key, connect);
        ASSERT_EQ(answer.result, LR_OK);
    }

    std::vector<LOGIC_MESSAGE> Seen(int32_t id, int32_t kind = LK_NOTIFY) const { return seen_.OfKind(kind, id); }

    // The notices the CMS session's stand-in received.
    std::vector<LOGIC_MESSAGE> CmsNotices()
    {
        return cms_->Received().Where([](const LOGIC_MESSAGE& m) { return m.kind == LK_NOTIFY; });
    }
    // The answers the CMS session's stand-in received.
    std::vector<LOGIC_MESSAGE> CmsAnswers()
    {
        return cms_->Received().Where([](const LOGIC_MESSAGE& m) { return m.kind == LK_RESPONSE; });
    }
    // Sends a request from the CMS session's stand-in to the session of key, as the CMS session
    // does (its answer comes back to the stand-in).
    void AskFromCms(int64_t key, const LOGIC_COMMAND& command)
    {
        LOGIC_MESSAGE request = MakeUiMessage(command);
        request.kind = LK_REQUEST;
        request.src.module = LM_CMS;
        request.dst.module = LM_DMS;
        request.dst.key = key;
        ASSERT_EQ(cms_->SendRequest(logic_.Imp(), request), 0);
    }

    CSimDms dms_{"dms1"};
    std::thread simThread_;
    std::atomic<bool> stopSim_{false};
    LogicUnderTest logic_{0, false};
    CollectingProcessor* cms_ = nullptr;
    std::unique_ptr<LogicDriver> driver_;
    CollectedMessages seen_;
};

TEST_F(DmsEngineTest, RegistersOnTheFirstReachableAddressAndSendsHeartbeats)
{
    CDMSCommMdl::SetHeartbeatMs(100);
    const int64_t key = CreateSession();
    ASSERT_NE(key, 0);
    Register(key);
    const std::vector<std::string> connects = dms_.ReceivedOf("cuConnectToDMS");
    ASSERT_EQ(connects.size(), 1u);
    EXPECT_EQ(connects[0], "clientid=1234 token=77");
    EXPECT_TRUE(WaitUntil([&] { return dms_.ReceivedOf("cuHeartbeat").size() >= 2; }, kWaitMs));
    EXPECT_EQ(dms_.ReceivedOf("cuHeartbeat")[0].rfind("id=1234 ", 0), 0u);
}

TEST_F(DmsEngineTest, NoReachableAddressAnswersThree)
{
    const int64_t key = CreateSession();
    LOGIC_COMMAND connect = Command(LOT_Dms_Connect);
    records::DmsConnect{.addresses = "127.0.0.1:1|bad|127.0.0.1:0"}.Write(connect);
    EXPECT_EQ(Ask(key, connect).result, LR_NO_CONNECTION);
    EXPECT_TRUE(dms_.ReceivedOf("cuConnectToDMS").empty());
}

TEST_F(DmsEngineTest, PtzGoesThroughAndALockHeldByAnotherUserIsRefusedWithTheHolder)
{
    const int64_t key = CreateSession();
    Register(key);
    // Direction 3 at speed 5 on channel 2, as the PTZ processor sends it on.
    LOGIC_COMMAND ptz = Command(LOT_Ptz_Move);
    records::PtzMove{.code = 3, .value = 5}.Write(ptz);
    records::PtzDeviceRoute{.channel = 2, .deviceId = "dev1_1"}.Write(ptz);
    EXPECT_EQ(Ask(key, ptz).result, LR_OK);
    ASSERT_EQ(dms_.ReceivedOf("cuPtz").size(), 1u);
    EXPECT_EQ(dms_.ReceivedOf("cuPtz")[0], "id=dev1_1 channelno=2 direct=3 stepX=5 stop=0 clientid=1234");

    Control("ptz-lock dev1_1$2 bob");
    const LOGIC_MESSAGE refused = Ask(key, ptz);
    EXPECT_EQ(refused.result, LR_HTTP_STATUS);
    EXPECT_EQ(records::PtzAnswer::Read(refused).status, 524);
    RUDMessage* object = TakeResponseObject(refused);
    ASSERT_NE(object, nullptr);
    auto* holder = dynamic_cast<RUDPtzAnswer*>(object);
    ASSERT_NE(holder, nullptr);
    EXPECT_STREQ(holder->clientname, "bob");
    object->release();

    // A holder's name longer than the answer's 63 bytes, cut inside its last character.
    Control("ptz-lock dev1_1$2 " + std::string(62, 'b') + "\xE2\x82\xAC 4");
    const LOGIC_MESSAGE longName = Ask(key, ptz);
    EXPECT_EQ(records::PtzAnswer::Read(longName).status, 524);
    object = TakeResponseObject(longName);
    ASSERT_NE(object, nullptr);
    holder = dynamic_cast<RUDPtzAnswer*>(object);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(std::string(holder->clientname).substr(0, 62), std::string(62, 'b'));
    EXPECT_EQ(holder->level, 4);
    object->release();

    // Another channel of the same device is free.
    records::PtzDeviceRoute{.channel = 1, .deviceId = "dev1_1"}.Write(ptz);
    EXPECT_EQ(Ask(key, ptz).result, LR_OK);
}

// A request in flight when the DMS's connection goes, or when the session is removed with its
// connection (the CMS's loss, a DMS moved), is answered then as the loss, not at the time-out.
TEST_F(DmsEngineTest, RequestsInFlightEndAsLostWhenTheConnectionGoesOrTheSessionIsRemoved)
{
    LOGIC_COMMAND ptz = Command(LOT_Ptz_Move);
    records::PtzMove{.code = 3, .value = 5}.Write(ptz);
    records::PtzDeviceRoute{.channel = 2, .deviceId = "dev1_1"}.Write(ptz);

    const int64_t cut = CreateSession();
    Register(cut);
    Control("dms-cut cuPtz");  // half the answer, then the connection closed
    EXPECT_EQ(Ask(cut, ptz).result, LR_CONNECTION_LOST);
    EXPECT_TRUE(WaitUntil([&] { return !CmsNotices().empty(); }, kWaitMs));

    const int64_t removed = CreateSession();
    Register(removed);
    Control("dms-silent cuPtz");
    const size_t sent = dms_.ReceivedOf("cuPtz").size();
    LOGIC_MESSAGE answer{};
    std::thread asking([&] { answer = Ask(removed, ptz); });
    EXPECT_TRUE(WaitUntil([&] { return dms_.ReceivedOf("cuPtz").size() > sent; }, kWaitMs));
    logic_.Imp()->RemoveDmsSession(removed);
    asking.join();
    EXPECT_EQ(answer.result, LR_CONNECTION_LOST);
}

TEST_F(DmsEngineTest, PresetsLockAndAlarmOutputs)
{
    const int64_t key = CreateSession();
    Register(key);
    // Store preset 4 as "door" on channel 1.
    LOGIC_COMMAND preset = Command(LOT_Ptz_Preset);
    records::PtzPreset{.preset = 4, .operation = 2, .name = "door"}.Write(preset);
    records::PtzPointRoute{.channel = 1, .deviceId = "dev1_1"}.Write(preset);
    EXPECT_EQ(Ask(key, preset).result, LR_OK);
    EXPECT_EQ(dms_.ReceivedOf("cuPrePoint").at(0), "devid=dev1_1 channelno=1 type=2 point=4 filename=door");

    LOGIC_COMMAND lock = Command(LOT_Ptz_Lock);
    records::PtzDeviceRoute{.deviceId = "dev1_1"}.Write(lock);
    records::PtzLock{.command = 7}.Write(lock);  // no such command
    EXPECT_EQ(Ask(key, lock).result, LR_BAD_PARAM);
    records::PtzLock{.command = 1}.Write(lock);
    EXPECT_EQ(Ask(key, lock).result, LR_OK);
    EXPECT_EQ(dms_.ReceivedOf("cuPtzArrange").size(), 1u);

    LOGIC_COMMAND out = Command(LOT_Dms_ControlOut);
    records::AlarmControlOut{.channel = 3, .command = 1, .deviceId = "dev1_1"}.Write(out);
    EXPECT_EQ(Ask(key, out).result, LR_OK);
    EXPECT_EQ(dms_.ReceivedOf("cuControlOut").at(0), "id=dev1_1 channelno=3 command=1");
    Control("dms-status cuControlOut 500");
    const LOGIC_MESSAGE refused = Ask(key, out);
    EXPECT_EQ(refused.result, LR_HTTP_STATUS);
    EXPECT_EQ(records::AnswerStatus::Read(refused).status, 500);
    EXPECT_EQ(records::ResponseHandle::Read(refused).handle, 0);  // no object for alarm outputs
}

TEST_F(DmsEngineTest, PushedAlarmsStatusesAndLockNoticesReachTheUi)
{
    const int64_t key = CreateSession();
    Register(key);
    Control("alarm dev1_1 3 2 4");
    Control("alarm dev1_1 8 0");
    ASSERT_TRUE(WaitUntil([&] { return !Seen(LOT_Ui_DeviceAlarm).empty(); }, kWaitMs));
    const auto alarm = records::DeviceAlarm::Read(Seen(LOT_Ui_DeviceAlarm)[0]);
    EXPECT_EQ(alarm.deviceId, "dev1_1");
    EXPECT_EQ(alarm.channel, 2);
    EXPECT_EQ(alarm.type, 3);
    EXPECT_EQ(alarm.status, 1);
    EXPECT_GT(alarm.time, 0);
    EXPECT_LT(alarm.time, int64_t{1} << 31);  // seconds, in the low word
    EXPECT_EQ(alarm.level, 4);
    ASSERT_TRUE(WaitUntil([&] { return !Seen(LOT_Ui_DeviceMessage).empty(); }, kWaitMs));
    EXPECT_EQ(records::DeviceMessage::Read(Seen(LOT_Ui_DeviceMessage)[0]).message, "device message");
    EXPECT_EQ(Seen(LOT_Ui_DeviceAlarm).size(), 1u);  // type 8 is a message, not an alarm

    // A status is announced once; the repeat is only answered.
    Control("status dev1_1 1");
    Control("status dev1_1 1");
    Control("status dev1_1 0");
    ASSERT_TRUE(WaitUntil([&] { return Seen(LOT_Ui_DeviceStatus).size() >= 2; }, kWaitMs));
    Control("ptz-notify dev1_1 2 alice");
    ASSERT_TRUE(WaitUntil([&] { return !Seen(LOT_Ui_PtzNotice).empty(); }, kWaitMs));
    const std::vector<LOGIC_MESSAGE> statuses = Seen(LOT_Ui_DeviceStatus);
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_EQ(records::DeviceStatus::Read(statuses[0]).status, 1);
    EXPECT_EQ(records::DeviceStatus::Read(statuses[1]).status, 0);
    EXPECT_EQ(logic_.GetDataCenter()->GetDeviceStatus("dev1_1"), 0);
    const auto notice = records::PtzNotice::Read(Seen(LOT_Ui_PtzNotice)[0]);
    EXPECT_EQ(notice.deviceId, "dev1_1");
    EXPECT_EQ(notice.client, "alice");
    EXPECT_EQ(notice.channel, 2);
}

TEST_F(DmsEngineTest, TheDmsClosingSendsOneNoticeWithTheSessionKeyToTheCmsSession)
{
    const int64_t key = CreateSession();
    Register(key);
    Control("dms-close");
    ASSERT_TRUE(WaitUntil([&] { return !CmsNotices().empty(); }, kWaitMs));
    // The CMS session's stand-in asks the session twice for a PTZ move, the second once the first
    // is answered. With no connection each is refused at once on the session's thread, between two
    // polls of its connection, so the second answer is posted after at least one whole poll that
    // followed the one that reported the loss. It travels the notice's path (the router, then the
    // stand-in's queue): a second notice from the lost connection would be in the list before it.
    LOGIC_COMMAND ptz = Command(LOT_Ptz_Move);
    records::PtzMove{.code = 3, .value = 5}.Write(ptz);
    records::PtzDeviceRoute{.channel = 2, .deviceId = "dev1_1"}.Write(ptz);
    for (int32_t asked = 1; asked <= 2; ++asked) {
        AskFromCms(key, ptz);
        ASSERT_TRUE(WaitUntil([&] { return CmsAnswers().size() == static_cast<size_t>(asked); }, kWaitMs));
    }
    EXPECT_EQ(CmsAnswers()[1].result, LR_QUEUE_FAILED);
    const std::vector<LOGIC_MESSAGE> notices = CmsNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].id, LOT_Dms_ConnectionGone);
    EXPECT_EQ(notices[0].src.module, LM_DMS);
    EXPECT_EQ(notices[0].src.key, key);
    EXPECT_EQ(records::DmsConnectionGone::Read(notices[0]).sessionKey, key);
}

}  // namespace

namespace {

TEST_F(DmsEngineTest, RulesAreParsedAndACountByteOf200IsReadUnsigned)
{
    const int64_t key = CreateSession();
    Register(key);
    LOGIC_COMMAND rules = Command(LOT_Dms_GetIvsRule);
    records::DmsIvsRule{.channel = 0, .deviceId = "dev1_1"}.Write(rules);
    EXPECT_EQ(Ask(key, rules).result, LR_OK);  // two rules behind a count of 2

    // 200 rules announced, two there: read as 200 (not -56), the list parses within the body.
    Control("ivs-rules 200");
    EXPECT_EQ(Ask(key, rules).result, LR_OK);
    // One announced, two there: more rules than room.
    Control("ivs-rules 1");
    EXPECT_EQ(Ask(key, rules).result, LR_BAD_ANSWER);
    // None announced: no answer (the request times out on the driver's side only).
    Control("ivs-rules 0");
    LOGIC_MESSAGE none;
    EXPECT_FALSE(driver_->Ask(rules, 300, &none, [this, key](const LOGIC_COMMAND& numbered) {
        LOGIC_MESSAGE msg = MakeUiMessage(numbered);
        msg.dst.module = LM_DMS;
        msg.dst.key = key;
        logic_.Imp()->PutMessage(msg);
    }));
}

TEST_F(DmsEngineTest, AnalyticsAlarmsReachTheUiAndFaceRecognitionWaitsForItsPicture)
{
    const int64_t key = CreateSession();
    Register(key);
    Control("ivs-alarm dev1_1 279 1 41");  // face recognition: kept, not announced
    Control("ivs-alarm dev1_1 5 2 42");
    // The DMS pushes both alarms on one connection and the session handles them in turn on its own
    // thread, posting through the router: a wrong notice of the face alarm would come before 42's.
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::vector<LOGIC_MESSAGE> seen = Seen(LOT_Ui_DeviceAlarm);
            return !seen.empty() && records::DeviceAlarm::Read(seen.back()).alarmNumber == 42;
        },
        kWaitMs));
    const std::vector<LOGIC_MESSAGE> alarms = Seen(LOT_Ui_DeviceAlarm);
    ASSERT_EQ(alarms.size(), 1u);
    const auto alarm = records::DeviceAlarm::Read(alarms[0]);
    EXPECT_EQ(alarm.deviceId, "dev1_1");
    EXPECT_EQ(alarm.channel, 2);
    EXPECT_EQ(alarm.type, CDMSCommMdl::kIvsAlarmType);
    EXPECT_EQ(alarm.level, 2);
    EXPECT_EQ(alarm.alarmNumber, 42);
    EXPECT_EQ(alarm.ruleName, "fence");  // the rule the event names
}

}  // namespace

namespace {

TEST_F(DmsEngineTest, AnAlarmPictureIsWrittenToThePictureFolder)
{
    TempDir dir;
    logic_.GetDataCenter()->SetPicturePath(dir.path().c_str());
    const int64_t key = CreateSession();
    Register(key);
    LOGIC_COMMAND picture = Command(LOT_Dms_IvsPicture);
    records::DmsIvsPicture{.deviceId = "dev1_1", .url = "ivs/42.jpg"}.Write(picture);
    EXPECT_EQ(Ask(key, picture).result, LR_OK);
    const std::string path = dir.path() + "/IVS/ivs_alarm_picture.jpg";
    std::ifstream jpeg(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(jpeg)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, "\xFF\xD8simulated picture\xFF\xD9");
    std::ifstream data(path + ".ivs", std::ios::binary);
    std::string ivs((std::istreambuf_iterator<char>(data)), std::istreambuf_iterator<char>());
    EXPECT_EQ(ivs, "IVSDATA");
}

}  // namespace

namespace {

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The rules a DMS gives reach the overlay under the channel's key; an analytics alarm makes its rule
// blink and marks its object; the picture that follows lands on disk beside the alarm's ".ivs"
// record, is registered with the store, and the UI hears of the alarm and of its picture.
TEST_F(DmsEngineTest, AnAnalyticsAlarmAndItsPictureLandOnDiskWithTheirRecord)
{
    CIvsLogic& ivs = GetIvsLogic();
    ivs.Clear();
    TempDir dir;
    CDataCenter* store = logic_.GetDataCenter();
    store->SetPicturePath(dir.path().c_str());
    const int64_t key = CreateSession();
    Register(key);
    LOGIC_COMMAND rules = Command(LOT_Dms_GetIvsRule);
    records::DmsIvsRule{.channel = 0, .deviceId = "dev1_1"}.Write(rules);
    ASSERT_EQ(Ask(key, rules).result, LR_OK);
    {
        std::lock_guard lock(ivs.Lock());
        const CDrawIvsChnl* channel = ivs.GetChannel("dev1_1001");
        ASSERT_NE(channel, nullptr);
        ASSERT_EQ(channel->rules.size(), 2u);
        EXPECT_EQ(channel->rules.begin()->first, "door");
        EXPECT_EQ(channel->rules.at("fence")->Type(), 2);
    }

    Control("ivs-alarm dev1_1 2 0 17");
    ASSERT_TRUE(WaitUntil([&] { return !Seen(LOT_Ui_DeviceAlarm).empty(); }, kWaitMs));
    {
        std::lock_guard lock(ivs.Lock());
        const CDrawIvsChnl* channel = ivs.GetChannel("dev1_1001");
        // Set to 20 ticks by the alarm; the engine's drawing timer may have ticked since.
        EXPECT_GT(channel->rules.at("fence")->blinkCounter, 0);
        EXPECT_LE(channel->rules.at("fence")->blinkCounter, 20);
        ASSERT_EQ(channel->objects.count(7), 1u);
        EXPECT_GT(channel->objects.at(7).alarm, 0);
        EXPECT_LE(channel->objects.at(7).alarm, 20);
    }
    Control("ivs-picture dev1_1 18");  // belongs to no alarm: dropped
    Control("ivs-picture dev1_1 17");
    // Then an alarm of an event whose picture is announced but not saved (1), and its picture. The
    // session hands the pictures to its one picture worker in the order the DMS sent them, and the
    // worker takes them in turn and posts through the router: once the UI has the notice of 19's
    // picture, any notice of the two before it has come (both would carry the alarm 17).
    Control("ivs-alarm dev1_1 1 0 19");
    Control("ivs-picture dev1_1 19");
    const auto alarmNotes = [&](int32_t number) {
        std::vector<LOGIC_MESSAGE> of;
        for (const LOGIC_MESSAGE& message : Seen(LOT_Ui_DeviceAlarm)) {
            if (records::DeviceAlarm::Read(message).alarmNumber == number)
                of.push_back(message);
        }
        return of;
    };
    ASSERT_TRUE(WaitUntil([&] { return alarmNotes(19).size() == 2; }, kWaitMs));  // the alarm and its picture
    const std::vector<LOGIC_MESSAGE> notes = alarmNotes(17);
    ASSERT_EQ(notes.size(), 2u);  // the alarm, then its saved picture
    for (const LOGIC_MESSAGE& message : notes) {
        const auto note = records::DeviceAlarm::Read(message);
        EXPECT_EQ(note.deviceId, "dev1_1");
        EXPECT_EQ(note.ruleName, "fence");
        EXPECT_EQ(note.type, CDMSCommMdl::kIvsAlarmType);
        EXPECT_EQ(note.alarmNumber, 17);
    }

    CIvsAlarmStore::Entry entry;
    ASSERT_EQ(store->IvsAlarms().Get(17, &entry), 0);
    EXPECT_EQ(entry.type, 2);
    EXPECT_EQ(entry.url, "ivs/17.jpg");
    IVS_PICTURE_FILES files{};
    ASSERT_EQ(store->GetIvsPictureFiles(17, &files), 0);
    const std::string picture = files.picturePath;
    const std::string folder = dir.path() + "/IVS/dev1_1/1/";
    ASSERT_EQ(picture.rfind(folder, 0), 0u) << picture;
    const std::string name = picture.substr(folder.size());
    EXPECT_EQ(name.size(), std::string("/[2026-12-13]_[00_10_00]_[2]_[17].jpg").size()) << name;
    EXPECT_EQ(name.substr(name.size() - 13), "_[2]_[17].jpg") << name;
    EXPECT_EQ(std::string(files.ivsDataPath), picture + ".ivs");
    const std::string jpeg = FileText(picture);
    ASSERT_GT(jpeg.size(), 100u);
    EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
    const std::string record = FileText(picture + ".ivs");
    ASSERT_EQ(record.size(), 91136u);
    EXPECT_STREQ(record.data(), "dev1_1");
    uint32_t seq = 0;
    int32_t type = 0;
    std::memcpy(&seq, record.data() + 32, 4);
    std::memcpy(&type, record.data() + 48, 4);
    EXPECT_EQ(seq, 17u);
    EXPECT_EQ(type, 2);
    EXPECT_STREQ(record.data() + 56 + 4, "fence");
    size_t filesOnDisk = 0;
    for (const auto& file : std::filesystem::recursive_directory_iterator(dir.path())) {
        filesOnDisk += file.is_regular_file() ? 1 : 0;
    }
    EXPECT_EQ(filesOnDisk, 2u);
    ivs.Clear();
}

}  // namespace

namespace {

// A face alarm is not announced by itself: its picture, once it arrives, is announced as a face
// without candidates (104) when its data lists none.
TEST_F(DmsEngineTest, AFaceAlarmIsAnnouncedWithItsPicture)
{
    TempDir dir;
    logic_.GetDataCenter()->SetPicturePath(dir.path().c_str());
    const int64_t key = CreateSession();
    Register(key);
    Control("ivs-alarm dev1_1 279 0 41");
    // A device message pushed after the alarm on the same connection: the session handles the two in
    // turn on its own thread and posts through the router, so the face alarm, wrongly announced
    // alone, would reach the UI before the message.
    Control("alarm dev1_1 8 0");
    ASSERT_TRUE(WaitUntil([&] { return !Seen(LOT_Ui_DeviceMessage).empty(); }, kWaitMs));
    EXPECT_TRUE(Seen(LOT_Ui_DeviceAlarm).empty());
    Control("ivs-picture dev1_1 41");
    ASSERT_TRUE(WaitUntil([&] { return !Seen(LOT_Ui_DeviceAlarm).empty(); }, kWaitMs));
    const std::vector<LOGIC_MESSAGE> notes = Seen(LOT_Ui_DeviceAlarm);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(records::DeviceAlarm::Read(notes[0]).type, 104);
    EXPECT_EQ(records::DeviceAlarm::Read(notes[0]).alarmNumber, 41);
}

}  // namespace
