// The logic events on the main window's side: the bridge from the logic thread, the dispatch by
// kind and id, alarm records, the e-map retries and the TV-wall link expiry.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "base/test/captured_log.h"
#include "client/config/confighandler.h"
#include "client/mainwnd/logiccallback.h"
#include "client/mainwnd/mainwndtesting.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/services/servicestesting.h"
#include "client/services/uieventcodes.h"
#include "client/shell/clientconfig.h"
#include "client/shell/inforecords.h"
#include "client/shell/logiccopies.h"
#include "client/shell/logicmodules.h"
#include "client/shell/tvwalldocuments.h"
#include "logic/core/logicmdl.h"
#include "logic/core/records/alarmrecords.h"
#include "logic/core/records/cmsrecords.h"
#include "model/datastore/datacenter.h"
#include "platform/ui/hosts.h"

namespace {

using qel::mainwnd::testing::FakeVideoControl;
using qel::mainwnd::testing::InfoRecorder;
using qel::mainwnd::testing::RecordingSink;

// value: the field the record's route looks at (qel::mainwnd::testing::PutRouteValue).
LOGIC_COMMAND Record(int32_t id, int32_t kind, int32_t value = 0)
{
    // The record is zeroed first, so seq, result and the payload start at zero unless a test sets
    // them. The id and kind go in before PutRouteValue gets the record, because the field that
    // matters depends on the record's route.
    LOGIC_COMMAND record;
    std::memset(&record, 0, sizeof(record));
    record.id = id;
    record.kind = kind;
    qel::mainwnd::testing::PutRouteValue(record, value);
    return record;
}

// These names become the prefix of each line a RecordingSink writes into calls_, as in "monitor
// answer 1002". SetUp registers one sink per entry, so a receiver left out here would take records
// without a trace in the expected lists.
const std::map<EventReceiver, std::string> kReceiverNames = {
    {EventReceiver::MonitorHandler, "monitor"},
    {EventReceiver::AlarmVideo, "alarmvideo"},
    {EventReceiver::DeviceTree, "tree"},
    {EventReceiver::Playback, "playback"},
    {EventReceiver::Ptz, "ptz"},
    {EventReceiver::EMap, "emap"},
    {EventReceiver::TalkWindow, "talkwnd"},
    {EventReceiver::TvWallTask, "tvtask"},
    {EventReceiver::TvWallProject, "tvproject"},
    {EventReceiver::AlarmSchemeConfig, "scheme"},
    {EventReceiver::TalkHandler, "talk"},
};

// Commands the configuration handler sends while the fixture runs.
struct SentCommands {
    // Copies in the order they were sent. Each is taken after StoreRequest has run on the command.
    std::vector<LOGIC_COMMAND> commands;
};

// Runs a real main window with recording sinks in place of its receivers. Deliver and
// DeliverAnswer put records in through the same stores and window message that the program uses.
// The tests then compare calls_, the information lines, the sound player or the commands sent. All
// sinks write into the one calls_ list, so the order between receivers can be checked as well.
class LogicEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CClientConfig* config = &main_.Context().Config();
        main_.Context().LogicModules().AddLogicModule(0);
        store_ = main_.Context().LogicModules().GetCurrentLogicMdl()->GetDataCenter();
        store_->SetCmsOnline(0);
        // The loop flag starts at 0, so an alarm sound plays once until a test sets the flag
        // itself.
        store_->WithAlarmDocuments(
            [](const CDataCenter::AlarmDocuments& documents) { documents.global.playSoundLoop = 0; });
        // Both check times are set before the window is created. The expiry test does not wait for
        // a check to come round but calls CheckTvWallLinkExpiry with a time of its own.
        config->TimeOuts()[TO_Alarm_Scheme_Check] = 60000;
        config->TimeOuts()[TO_Alarm_LinkTvWall_Check] = 60000;
        // Stands in for the logic module. The request is stored as a real send would store it,
        // then recorded, and 0 reports success to the handler. The lambda captures the fixture, so
        // TearDown has to take it out again.
        main_.Context().ConfigHandler()->SetCommandSender([this](LOGIC_COMMAND& command) {
            main_.Context().LogicCopies().StoreRequest(command);
            sent_.commands.push_back(command);
            return 0;
        });
        sound_ = std::make_shared<qel::ui::ScriptedSoundPlayer>();
        qel::ui::Hosts::Set(sound_);
        ASSERT_TRUE(main_.Create(IDD_QELCLIENT_DIALOG));
        // The window gets plain pointers, while sinks_ keeps ownership through unique_ptr. The
        // heap objects stay in place when the vector grows, so pointers already handed out remain
        // valid.
        for (const auto& [receiver, name] : kReceiverNames) {
            sinks_.push_back(std::make_unique<RecordingSink>(name, &calls_));
            main_.SetReceiver(receiver, sinks_.back().get());
        }
        main_.SetVideoControl(&video_);
        main_.SetInfoSinks(&infoCentre_, &infoBox_);
        // Creating the window may already have sent commands. Clearing them here lets a test
        // expect an exact count, such as the single command after the user group answer.
        sent_.commands.clear();
    }
    void TearDown() override
    {
        // The window goes first, while the sender, the map fetcher and the sound player it may use
        // are still set. After that the hooks are emptied, because the sender captures this
        // fixture and the sound host is set globally.
        main_.DestroyWindow();
        main_.Context().ConfigHandler()->SetCommandSender(nullptr);
        main_.Context().ConfigHandler()->SetEMapFetcher(nullptr);
        qel::ui::Hosts::Set(std::shared_ptr<qel::ui::ISoundPlayer>());
    }

    // Stores the record as the logic callback would and hands its key to the main window.
    LRESULT Deliver(const LOGIC_COMMAND& record)
    {
        // Only the key travels in the window message; the record waits in the event store until
        // the window takes it. The tests read the result as 0 for a record that was taken and 1
        // for one whose event or request could not be found.
        const int key = main_.Context().LogicCopies().StoreEvent(record);
        return main_.SendMessage(WM_LOGIC_MESSAGE, static_cast<WPARAM>(key), 0);
    }
    // An answer to a request that was stored.
    LRESULT DeliverAnswer(int32_t id, int32_t result = 0)
    {
        // StoreRequest takes the request by reference and fills in its seq. The answer must carry
        // that same seq, or the window finds no matching request and does not dispatch it.
        LOGIC_COMMAND request = Record(id, LK_REQUEST);
        main_.Context().LogicCopies().StoreRequest(request);
        LOGIC_COMMAND answer = Record(id, LK_RESPONSE);
        answer.seq = request.seq;
        answer.result = result;
        return Deliver(answer);
    }

    // Built with a context like the program's. The stores, the configuration handler and the
    // TV-wall links used by the tests are all reached through main_.Context().
    CQelClientDlg main_{qel::mainwnd::testing::ProgramLikeContext()};
    CDataCenter* store_ = nullptr;
    std::vector<std::string> calls_;
    std::vector<std::unique_ptr<RecordingSink>> sinks_;
    FakeVideoControl video_;
    InfoRecorder infoCentre_;
    InfoRecorder infoBox_;
    SentCommands sent_;
    std::shared_ptr<qel::ui::ScriptedSoundPlayer> sound_;
};

// One record and the exact list of calls it must cause, in order. The value counts only for
// records that are not answers, since EachRecordReachesItsReceiversInOrder passes just the id to
// DeliverAnswer.
struct DispatchCase {
    const char* name;
    int32_t id;
    int32_t kind;
    int32_t value;
    std::vector<std::string> calls;
};

// An empty list means the record is accepted with result 0 but reaches no receiver. Some routes
// also look at the value: LOT_Ui_DeviceStatus with 0 reaches seven receivers, with 1 it leaves out
// the monitor, and LOT_Ui_ConnectionState reaches ten with 0 and none with 1. A new receiver on a
// route must be added at its place in the order, because the lists are compared whole.
const DispatchCase kDispatchCases[] = {
    {"live close answer",
     LOT_Live_CloseWindow,
     LK_RESPONSE,
     0,
     {"monitor answer 1002", "alarmvideo answer 1002", "tree answer 1002"}},
    {"live record stop answer",
     LOT_Live_StopRecord,
     LK_RESPONSE,
     0,
     {"monitor answer 1007", "alarmvideo answer 1007", "tree answer 1007"}},
    {"live answer 1217",
     LOT_Play_EnableIvsDraw,
     LK_RESPONSE,
     0,
     {"monitor answer 1217", "alarmvideo answer 1217", "tree answer 1217"}},
    {"alarm output answer",
     LOT_Alarm_ControlOut,
     LK_RESPONSE,
     0,
     {"monitor answer 2304", "alarmvideo answer 2304", "tree answer 2304"}},
    {"analytics rule answer",
     LOT_Ptz_IvsRule,
     LK_RESPONSE,
     0,
     {"monitor answer 1415", "alarmvideo answer 1415", "tree answer 1415"}},
    {"playback answer", LOT_Play_QueryRecord, LK_RESPONSE, 0, {"playback answer 1202"}},
    {"playback answer 1212", LOT_Play_QueryTags, LK_RESPONSE, 0, {"playback answer 1212"}},
    {"alarm record query answer", LOT_Alarm_Query, LK_RESPONSE, 0, {"playback answer 2302"}},
    {"PTZ answer", LOT_Ptz_Move, LK_RESPONSE, 0, {"ptz answer 1407"}},
    {"PTZ wiper answer", LOT_Ptz_Wiper, LK_RESPONSE, 0, {"ptz answer 1412"}},
    {"device status answer",
     LOT_Cms_DeviceStatus,
     LK_RESPONSE,
     0,
     {"tree answer 1609", "playback answer 1609", "emap answer 1609", "talkwnd answer 1609", "tvtask answer 1609"}},
    {"talk answer", LOT_Talk_StopBroadcast, LK_RESPONSE, 0, {"talk answer 2105"}},
    {"answer nobody takes", LOT_Cms_QueryRecord, LK_RESPONSE, 0, {}},
    {"live state",
     LOT_Ui_LiveState,
     LK_NOTIFY,
     0,
     {"monitor notify 4", "ptz notify 4", "alarmvideo notify 4", "tree notify 4"}},
    {"device status",
     LOT_Ui_DeviceStatus,
     LK_NOTIFY,
     0,
     {"tree notify 5", "emap notify 5", "playback notify 5", "talkwnd notify 5", "tvtask notify 5", "monitor notify 5",
      "talk notify 5"}},
    {"device status of kind 1 skips live video",
     LOT_Ui_DeviceStatus,
     LK_NOTIFY,
     1,
     {"tree notify 5", "emap notify 5", "playback notify 5", "talkwnd notify 5", "tvtask notify 5", "talk notify 5"}},
    {"live ended", LOT_Ui_LiveEnded, LK_NOTIFY, 0, {"monitor notify 7"}},
    {"talk notice", LOT_Ui_TalkEnded, LK_NOTIFY, 0, {"talk notify 10"}},
    {"playback notice", LOT_Ui_PlaybackEvent, LK_NOTIFY, 0, {"playback notify 15"}},
    {"playback notice 18", LOT_Ui_DownloadPartDone, LK_NOTIFY, 0, {"playback notify 18"}},
    {"playback notice 19", LOT_Ui_DownloadPartStarted, LK_NOTIFY, 0, {"playback notify 19"}},
    {"talk window notice", LOT_Ui_TalkMemberFailed, LK_NOTIFY, 0, {"talkwnd notify 17"}},
    {"PTZ lock", LOT_Ui_PtzNotice, LK_NOTIFY, 0, {"ptz notify2 1413"}},
    {"CMS connection lost",
     LOT_Ui_ConnectionState,
     LK_NOTIFY,
     0,
     {"tree notify 2", "emap notify 2", "playback notify 2", "scheme notify 2", "talkwnd notify 2",
      "alarmvideo notify 2", "tvtask notify 2", "tvproject notify 2", "monitor notify 2", "talk notify 2"}},
    {"CMS connection back", LOT_Ui_ConnectionState, LK_NOTIFY, 1, {}},
    {"relogin done", LOT_Ui_ReloginResult, LK_NOTIFY, 0, {"monitor notify 3"}},
    {"relogin failed", LOT_Ui_ReloginResult, LK_NOTIFY, 1, {}},
    {"transport switch", LOT_Ui_TransportSwitch, LK_NOTIFY, 0, {}},
    {"map changed", LOT_Ui_MapChanged, LK_NOTIFY, 0, {}},
    {"unknown notification", 25, LK_NOTIFY, 0, {}},
    {"a request kind", LOT_Ui_LiveState, LK_REQUEST, 0, {}},
};

TEST_F(LogicEventsTest, EachRecordReachesItsReceiversInOrder)
{
    for (const DispatchCase& c : kDispatchCases) {
        SCOPED_TRACE(c.name);
        // All cases share one window and one list, so the calls of the case before must go first.
        calls_.clear();
        // An answer is dispatched only when its request is stored, so it goes through
        // DeliverAnswer. Other kinds need no request and are delivered directly.
        if (c.kind == LK_RESPONSE) {
            EXPECT_EQ(DeliverAnswer(c.id), 0);
        } else {
            EXPECT_EQ(Deliver(Record(c.id, c.kind, c.value)), 0);
        }
        EXPECT_EQ(calls_, c.calls);
    }
}

TEST_F(LogicEventsTest, OrganisationAnswersGoToTheConfigurationHandler)
{
    // With two groups in the store, the answer leads to one organisation request, for the first
    // group, 41. Nothing is asked for 42 at this point, and no receiver sees the answer.
    const int32_t groups[] = {41, 42};
    store_->SetUserGroups(groups, 2);
    EXPECT_EQ(DeliverAnswer(LOT_Cms_GetUserGroups), 0);
    ASSERT_EQ(sent_.commands.size(), 1u);
    EXPECT_EQ(sent_.commands[0].id, LOT_Cms_GetOrganization);
    EXPECT_EQ(records::CmsGroupFile::Read(sent_.commands[0]).groupId, 41);
    EXPECT_TRUE(calls_.empty());
}

TEST_F(LogicEventsTest, AReceiverThatIsNotRegisteredIsSkipped)
{
    // A null pointer unregisters the receiver. This answer would otherwise go to monitor,
    // alarmvideo and tree; the other two must still get it, in the same order.
    main_.SetReceiver(EventReceiver::AlarmVideo, nullptr);
    EXPECT_EQ(DeliverAnswer(LOT_Live_CloseCamera), 0);
    EXPECT_EQ(calls_, (std::vector<std::string>{"monitor answer 1003", "tree answer 1003"}));
}

TEST_F(LogicEventsTest, AnAnswerWithoutItsRequestIsNotDispatched)
{
    LOGIC_COMMAND answer = Record(LOT_Ptz_Move, LK_RESPONSE);
    // No request was stored under this seq, so the event is found but its request is not, and the
    // result is 1. The last check covers the other miss, a key that StoreEvent never handed out.
    answer.seq = 99999;
    EXPECT_EQ(Deliver(answer), 1);
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(main_.SendMessage(WM_LOGIC_MESSAGE, 123456, 0), 1);
}

TEST_F(LogicEventsTest, TheStreamTypeErrorIsShownInTheWindowOfTheRecord)
{
    // The value 3 is the video window the record speaks of; it comes back as the first number in
    // both calls on the video control.
    EXPECT_EQ(Deliver(Record(UEV_StreamTypeError, LK_NOTIFY, 3)), 0);
    EXPECT_EQ(video_.calls, (std::vector<std::string>{"state 3 1", "text 3 The stream type is error 0"}));
}

TEST_F(LogicEventsTest, NoticesWithoutTextAddNoInformationLine)
{
    EXPECT_EQ(Deliver(Record(LOT_Ui_LiveNotice, LK_NOTIFY)), 0);
    EXPECT_EQ(Deliver(Record(LOT_Ui_PlaybackNotice, LK_NOTIFY)), 0);
    EXPECT_TRUE(infoCentre_.lines.empty());
    EXPECT_TRUE(infoBox_.lines.empty());

    // Shows that both information sinks do take a line when there is text, so the empty lists
    // above come from the missing text and not from sinks that were never connected.
    main_.AddInfoText("a line");
    ASSERT_EQ(infoCentre_.lines.size(), 1u);
    ASSERT_EQ(infoBox_.lines.size(), 1u);
    EXPECT_EQ(infoCentre_.records[0].type, 100);
    EXPECT_EQ(infoCentre_.records[0].kind, 2);
    EXPECT_GT(infoCentre_.records[0].time, 0);
}

TEST_F(LogicEventsTest, AnAlarmSoundLoopsAndShowsTheSoundControlOnlyWithTheLoopFlag)
{
    LOGIC_COMMAND alarm = Record(UEV_AlarmRecord, LK_NOTIFY);
    // Bit 16 (65536) asks for the sound and bit 0 for the information centre. Only the first is
    // set here, which is why infoCentre_ must still be empty at the end.
    records::AlarmEvent{.flags = 1 << 16, .soundPath = "/sounds/alarm.wav"}.Write(alarm);  // sound only
    // The main window is shown first, so that the visibility checks below depend on the sound
    // control alone.
    main_.ShowWindow(SW_SHOW);
    CapturedLog log;

    EXPECT_EQ(Deliver(alarm), 0);
    EXPECT_EQ(sound_->played, (std::vector<std::string>{"/sounds/alarm.wav"}));
    EXPECT_FALSE(sound_->looping);
    EXPECT_NE(log.take().find("alarm sound /sounds/alarm.wav played once\n"), std::string::npos);
    EXPECT_FALSE(main_.LoopSoundPlaying());
    EXPECT_FALSE(main_.SoundCtrl()->IsWindowVisible());

    // The flag is changed between two deliveries of the same alarm, so the window has to read it
    // for each alarm and not once at the start. The second delivery must loop the sound and show
    // the control.
    store_->WithAlarmDocuments(
        [](const CDataCenter::AlarmDocuments& documents) { documents.global.playSoundLoop = 1; });
    EXPECT_EQ(Deliver(alarm), 0);
    EXPECT_TRUE(sound_->looping);
    EXPECT_NE(log.take().find("alarm sound /sounds/alarm.wav played looping\n"), std::string::npos);
    EXPECT_TRUE(main_.LoopSoundPlaying());
    EXPECT_TRUE(main_.SoundCtrl()->IsWindowVisible());
    EXPECT_TRUE(infoCentre_.lines.empty());  // the low flag was not set
    // The map is told of the alarm too, whatever the flags ask of sound and information centre.
    // The search allows for other calls in the list.
    EXPECT_NE(std::find(calls_.begin(), calls_.end(), "emap notify 13"), calls_.end());
}

TEST_F(LogicEventsTest, AnAlarmRecordFillsANewInformationRecordAndAddsNoLineWithoutText)
{
    CInfoRecords& records = main_.Context().InfoRecords();
    // New hands out an id and Release gives it back, so the record the window takes for the alarm
    // gets this same id. That is how the test can find it afterwards without the window reporting
    // it.
    const int nextId = records.New()->id;
    records.Release(nextId);  // handed out again first

    LOGIC_COMMAND alarm = Record(UEV_AlarmRecord, LK_NOTIFY);
    // With flags 1 the sound bit is clear, so nothing is played. Type 105 has no event text, so no
    // line is added either, yet the information record must still be filled from the alarm's
    // fields.
    records::AlarmEvent{.channel = 2,
                        .type = 105,  // a face match: the event texts have none
                        .state = 1,
                        .flags = 1,  // information centre only
                        .time = 1700000000,
                        .deviceId = "camera 7",
                        .alarmNumber = 4242}
        .Write(alarm);
    EXPECT_EQ(Deliver(alarm), 0);
    EXPECT_TRUE(sound_->played.empty());
    // The record is looked up by the id learnt above. Its kind is 1 for an alarm, against 2 for a
    // line added with AddInfoText, and handled starts at 0.
    const INFO_RECORD* info = records.Find(nextId);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->deviceId, "camera 7");
    EXPECT_EQ(info->channel, 2);
    EXPECT_EQ(info->detached, 1);
    EXPECT_EQ(info->type, 105);
    EXPECT_EQ(info->kind, 1);
    EXPECT_EQ(info->handled, 0);
    EXPECT_EQ(info->time, 1700000000);
    EXPECT_TRUE(infoCentre_.lines.empty());
    EXPECT_TRUE(infoBox_.lines.empty());
}

TEST_F(LogicEventsTest, ConfigurationAnswersGoToTheHandlerAtOnceAndOthersThroughTheEventStore)
{
    LOGIC_MESSAGE message;
    std::memset(&message, 0, sizeof(message));
    message.id = LOT_Cms_SaveData;
    message.kind = LK_RESPONSE;
    // No request is stored under this seq, so the callback itself reports -1, without waiting for
    // the window.
    message.seq = 424242;
    EXPECT_EQ(LogicResultCallback(0, &message, 0), -1);

    LOGIC_COMMAND request = Record(LOT_Cms_SaveData, LK_REQUEST);
    main_.Context().LogicCopies().StoreRequest(request);
    message.seq = request.seq;
    EXPECT_EQ(LogicResultCallback(0, &message, 0), 0);
    // TakeRequest must fail here, because the handler has already taken the request during the
    // callback. That no message was pumped in between shows the answer was handled at once.
    LOGIC_COMMAND left{};
    EXPECT_NE(main_.Context().LogicCopies().TakeRequest(request.seq, left), 0);

    std::memset(&message, 0, sizeof(message));
    message.id = LOT_Ui_LiveEnded;
    message.kind = LK_NOTIFY;
    EXPECT_EQ(LogicResultCallback(0, &message, 0), 0);
    // A notification takes the other way, through the event store and a message to the window, so
    // messages have to be pumped before the call shows up. The loop ends at the first recorded
    // call, and after 3000 rounds without one the comparison below fails.
    for (int i = 0; i < 3000 && calls_.empty(); ++i)
        qel::ui::ProcessPendingMessages(10);
    EXPECT_EQ(calls_, (std::vector<std::string>{"monitor notify 7"}));
}

// An answer that says the request timed out takes the kept copy and reaches its window as any
// other failed answer does; a second one for the same request finds no copy and is dropped.
TEST_F(LogicEventsTest, ATimedOutAnswerTakesTheKeptCopyAndReachesItsWindow)
{
    // Both ids go to the playback window in kDispatchCases as well; a timed-out answer must take
    // the same route.
    const struct {
        int32_t id;
        const char* call;
    } cases[] = {{LOT_Play_QueryRecord, "playback answer 1202"}, {LOT_Play_QueryTags, "playback answer 1212"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        calls_.clear();
        LOGIC_COMMAND request = Record(c.id, LK_REQUEST);
        main_.Context().LogicCopies().StoreRequest(request);
        LOGIC_COMMAND answer = Record(c.id, LK_RESPONSE);
        answer.seq = request.seq;
        answer.result = LR_TIMED_OUT;
        EXPECT_EQ(Deliver(answer), 0);
        EXPECT_EQ(calls_, (std::vector<std::string>{c.call}));
        LOGIC_COMMAND left{};
        EXPECT_NE(main_.Context().LogicCopies().TakeRequest(request.seq, left), 0);
        EXPECT_EQ(Deliver(answer), 1);  // late: no copy any more
        EXPECT_EQ(calls_.size(), 1u);
    }
}

// The UI thread blocked in one of its waits (a cruise save waits up to 10 s) holds up no alarm:
// the logic thread hands it to the alarm queue itself.
TEST_F(LogicEventsTest, DeviceAlarmsReachTheAlarmQueueOnTheLogicThreadWhileTheUiThreadWaits)
{
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<int32_t> alarms;
    // Starts as true, so the check at the end fails if the queue function never ran.
    bool onUiThread = true;
    // DeviceAlarmQueue() gives access to one shared function object. The lambda refers to locals
    // of this test, so it has to be removed before they go out of scope.
    DeviceAlarmQueue() = [&](const LOGIC_COMMAND& alarm) {
        std::lock_guard<std::mutex> guard(lock);
        alarms.push_back(alarm.id);
        onUiThread = qel::ui::IsUiThread();
        arrived.notify_all();
    };
    LOGIC_MESSAGE message;
    std::memset(&message, 0, sizeof(message));
    message.id = LOT_Ui_DeviceAlarm;
    message.kind = LK_NOTIFY;
    // A value the callback checks do not expect, neither 0 nor -1, so a result that was never
    // written cannot pass for success.
    int result = -2;
    std::thread logic([&] { result = LogicResultCallback(0, &message, 0); });
    {
        // The UI thread waits without taking any message.
        std::unique_lock<std::mutex> guard(lock);
        // The predicate is checked before sleeping, so an alarm that arrives before the wait
        // begins is not missed. If none comes within 30 seconds, the test goes on and fails on the
        // empty list.
        arrived.wait_for(guard, std::chrono::seconds(30), [&] { return !alarms.empty(); });
    }
    // The thread is joined before the queue function is cleared and result is read, so neither is
    // touched by two threads at the same time.
    logic.join();
    DeviceAlarmQueue() = nullptr;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(alarms, (std::vector<int32_t>{LOT_Ui_DeviceAlarm}));
    EXPECT_FALSE(onUiThread);
    EXPECT_FALSE(static_cast<bool>(DeviceAlarmQueue()));
}

// A map fetcher whose document stays missing until a test sets arrived. It only notes the codes it
// is asked to fetch again, so the number of retries can be counted.
class NeverArrivingMap : public IEMapFetcher {
public:
    void FetchAll() override {}
    int Refetch(int code) override
    {
        refetched.push_back(code);
        return 0;
    }
    void Stop() override {}
    void OnAnswer(int, const LOGIC_COMMAND&) override {}
    std::string StatusText(int) override { return "map document not yet there"; }
    bool Arrived(int) override { return arrived; }
    std::vector<int> refetched;
    bool arrived = false;
};

TEST_F(LogicEventsTest, AMapDocumentThatNeverArrivesIsAskedForFiveMoreTimes)
{
    auto owned = std::make_unique<NeverArrivingMap>();
    // The handler takes ownership in the next statement. This plain pointer stays usable because
    // the fetcher is not replaced before TearDown.
    NeverArrivingMap* fetcher = owned.get();
    main_.Context().ConfigHandler()->SetEMapFetcher(std::move(owned));
    // The retry counts live outside the fixture, so they are reset here and again at the end to
    // keep this test and others from affecting each other.
    ResetEMapRetryCounts();
    // Eight ticks give eight information lines but only five new fetches: once the limit is
    // reached, the window still reports the missing document and no longer asks for it.
    for (int tick = 0; tick < 8; ++tick)
        main_.SendMessage(WM_TIMER, TIMER_EMAP_DOCUMENT, 0);
    EXPECT_EQ(fetcher->refetched.size(), 5u);
    EXPECT_EQ(infoCentre_.lines.size(), 8u);

    // When the document is there, the next tick sets the count back to 0, so a later loss would
    // have its full five retries again.
    fetcher->arrived = true;
    main_.SendMessage(WM_TIMER, TIMER_EMAP_DOCUMENT, 0);
    EXPECT_EQ(EMapRetryCount(LOT_Cms_GetMapDocument), 0);
    ResetEMapRetryCounts();
}

TEST_F(LogicEventsTest, ExpiredDecoderWindowsAreGivenBackOnceWithOperationTwo)
{
    CTvWallLinks& uses = main_.Context().TvWalls().DecoderWindowUses();
    uses.Clear();
    const int64_t now = 1700000000;
    // Each use is valid for 60 seconds here. The first is 5 seconds old and stays; the second is
    // exactly 60 seconds old and already counts as expired.
    uses.Enter("decoder-1", 3, 4, now - 5, now - 5, 60);
    uses.Enter("decoder-2", 1, 2, now - 60, now - 60, 60);
    // Entered 100 seconds ahead of now, so its age is negative. It is given back as well and does
    // not wait for the clock to catch up.
    uses.Enter("dec&oder", 5, 6, now + 100, now + 100, 10);  // the clock went back

    main_.CheckTvWallLinkExpiry(now);
    // The second check at the same time must send nothing more, because the first removed the uses
    // it gave back. Two commands in all prove it.
    main_.CheckTvWallLinkExpiry(now);
    ASSERT_EQ(sent_.commands.size(), 2u);
    const records::CmsControlMatrix first = records::CmsControlMatrix::Read(sent_.commands[0]);
    // This use was entered last but comes out first, as its key sorts before the other: '&' is
    // lower than 'o'. The name must also come back whole, although '&' separates the parts of a
    // key.
    EXPECT_EQ(first.matrixId, "dec&oder");
    EXPECT_EQ(first.screen, 5);
    EXPECT_EQ(first.sub, 6);
    EXPECT_EQ(sent_.commands[1].id, LOT_Cms_ControlMatrix);
    const records::CmsControlMatrix second = records::CmsControlMatrix::Read(sent_.commands[1]);
    EXPECT_EQ(second.matrixId, "decoder-2");
    EXPECT_EQ(second.type, 2);
    EXPECT_EQ(second.screen, 1);
    EXPECT_EQ(second.sub, 2);
    const auto left = uses.All();
    ASSERT_EQ(left.size(), 1u);
    // The key is made of decoder, screen and sub window, joined with '&'.
    EXPECT_EQ(left.begin()->first, "decoder-1&3&4");
    uses.Clear();
}

}  // namespace
