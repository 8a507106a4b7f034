#include "logic/core/logicmdl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "base/ov_api/ov_string.h"
#include "base/test/wait_until.h"
#include "base/utils/ov_timerservice.h"
#include "logic/core/records/corerecords.h"
#include "logic/ivs/ivslogic.h"
#include "logic/test/collectedmessages.h"
#include "logic/test/logicundertest.h"
#include "model/datastore/datacenter.h"

namespace {

// Zeroes the whole command first, so that parameters and texts a test does not set are empty and
// can be compared.
LOGIC_COMMAND Command(int32_t id, int32_t kind = LK_REQUEST, int32_t seq = 1)
{
    LOGIC_COMMAND c;
    std::memset(&c, 0, sizeof(c));
    c.id = id;
    c.kind = kind;
    c.seq = seq;
    return c;
}

// Shared log of thread starts and stops, to check the orders.
std::mutex g_orderLock;
std::vector<std::string> g_order;

void Note(const std::string& what)
{
    std::lock_guard<std::mutex> g(g_orderLock);
    g_order.push_back(what);
}

// A stand-in processor: notes its starts, stops and messages; answers requests with
// result 0 and 77 in the first slot, notifications are recorded.
class FakeProcessor : public CProcessorBase {
public:
    FakeProcessor(CProcessorBase* parent, std::string name) : CProcessorBase(parent), name_(std::move(name)) {}
    // Stops here and not only in the base class, because the thread may still be in OnNotify,
    // which uses this class's lock and list.
    ~FakeProcessor() override { stop(); }
    bool start() override
    {
        Note("start " + name_);
        return CProcessorBase::start();
    }
    bool stop() override
    {
        // A processor that is already idle adds no entry, so the stop in the destructor does not
        // show up a second time in the order.
        if (state() != kIdle) {
            Note("stop " + name_);
        }
        return CProcessorBase::stop();
    }
    std::vector<LOGIC_MESSAGE> Notes()
    {
        // The copy is made under the lock, as the test thread reads while the processor's thread
        // may still be adding.
        std::lock_guard<std::mutex> g(lock_);
        return notes_;
    }

protected:
    int32_t OnRequest(const LOGIC_MESSAGE& m) override
    {
        LOGIC_MESSAGE answer = BuildResponse(m, LR_OK);
        // The slots are read from the answer and written back with only p0 changed, so the
        // request's other values travel back with it.
        records::CommandSlots slots = records::CommandSlots::Read(answer);
        slots.p0 = 77;
        slots.Write(answer);
        // The answer goes through the parent's queue like any other message, so the tests cover
        // the way back to the UI as well.
        Parent()->PutMessage(answer);
        return 0;
    }
    int32_t OnNotify(const LOGIC_MESSAGE& m) override
    {
        std::lock_guard<std::mutex> g(lock_);
        notes_.push_back(m);
        return 0;
    }

private:
    std::string name_;
    std::mutex lock_;
    std::vector<LOGIC_MESSAGE> notes_;
};

// Builds a list of one or two addresses. The defaults leave the second entry empty with port 0,
// and the zeroed rest makes two lists built from the same arguments equal as a whole.
DmsAddressSet Addresses(const char* first, int32_t port, const char* second = "", int32_t port2 = 0)
{
    DmsAddressSet set;
    std::memset(&set, 0, sizeof(set));
    OV_CopyString(set.address[0], first);
    set.port[0] = port;
    OV_CopyString(set.address[1], second);
    set.port[1] = port2;
    return set;
}

// Installs a fresh collector for each test. The callback is a plain function without an object, so
// the collector has to be installed before the module can call it and is taken out again
// afterwards.
class LogicMdlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        received_.Install();
        std::lock_guard<std::mutex> g(g_orderLock);
        g_order.clear();
    }
    void TearDown() override { CollectedMessages::Uninstall(); }
    CollectedMessages received_;
};

// Code 2450 has no processor to handle it, so the module itself turns the request into an answer.
// Each slot carries a different number, which would show up two slots being swapped or one being
// lost.
TEST_F(LogicMdlTest, UnhandledCodeAnswersTwoWithParametersAndTextsUnchanged)
{
    CLogicMdl logic(42);
    logic.SetCallback(CollectedMessages::Collect, 9);
    logic.Start();
    LOGIC_COMMAND c = Command(2450, LK_REQUEST, 31);
    const records::CommandSlots slots{.p0 = -3,
                                      .p1 = 997,
                                      .p2 = 1997,
                                      .p3 = 2997,
                                      .p4 = 3997,
                                      .p5 = 4997,
                                      .p6 = 5997,
                                      .p7 = 6997,
                                      .p8 = 7997,
                                      .p9 = 8997,
                                      .first = "text one",
                                      .second = "text two",
                                      .origin = 5};
    slots.Write(c);
    logic.PostRequest(c);
    // Waited for before the stop, since the answer is delivered on the logic thread and a stop
    // could leave it in the queue.
    ASSERT_TRUE(received_.WaitFor(1));
    logic.Stop();
    const LOGIC_MESSAGE m = received_.Message(0);
    EXPECT_EQ(m.kind, LK_RESPONSE);
    EXPECT_EQ(m.result, LR_NOT_HANDLED);
    EXPECT_EQ(m.id, 2450);
    EXPECT_EQ(m.seq, 31);
    records::CommandSlots answered = records::CommandSlots::Read(m);
    answered.origin = slots.origin;  // every slot and both texts; the origin is not compared
    EXPECT_EQ(answered, slots);
    EXPECT_EQ(m.dst.module, LM_UI);
    EXPECT_EQ(received_.At(0).serverKey, 42);  // the facade's key, not the message's source key
    EXPECT_EQ(received_.At(0).userValue, 9);
}

// Probes the ends and some inner codes of the ranges. With the processors taken out, most ranges
// answer that the code is not handled, while the 18xx, 25xx and 26xx codes vanish without an
// answer.
TEST_F(LogicMdlTest, EveryRangeWithoutItsProcessorAnswersTwoOrIsDropped)
{
    struct Case {
        int32_t id;
        bool answered;
    };
    const Case cases[] = {
        {1, true},     {1002, true},  {1199, true},  {1202, true},  {1402, true}, {1602, true}, {1799, true},
        {1802, false}, {1850, false}, {1899, false}, {1904, true},  {2102, true}, {2302, true}, {2402, true},
        {2502, false}, {2599, false}, {2602, false}, {2699, false}, {2702, true}, {2799, true}, {2800, true},
    };
    LogicUnderTest logic(1);
    // The CMS session would try to connect for 1602; its range, and those of the processors that
    // answer at once, are checked with the slots empty.
    for (int32_t module : {LM_CMS, LM_PTZ, LM_ALARM_SEARCH, LM_IVS, LM_LIVE_VIEW, LM_PROXY, LM_TALK, LM_PLAYBACK}) {
        // A null processor empties the slot that the module's construction filled.
        logic.Imp()->InstallProcessor(module, nullptr);
    }
    logic.SetCallback(CollectedMessages::Collect, 0);
    logic.Start();
    size_t expected = 0;
    for (const Case& c : cases) {
        // The sequence number equals the code, so each answer can be matched to its request below.
        logic.PostRequest(Command(c.id, LK_REQUEST, c.id));
        expected += c.answered ? 1 : 0;
    }
    // A final request the logic module itself answers marks the end of the burst.
    logic.PostRequest(Command(999, LK_REQUEST, 999));
    // Of the 21 cases 14 are answered, so with the closing request 15 messages are awaited.
    ASSERT_TRUE(received_.WaitFor(expected + 1));
    logic.Stop();
    std::vector<int32_t> answeredIds;
    for (const LOGIC_MESSAGE& m : received_.Messages()) {
        EXPECT_EQ(m.result, LR_NOT_HANDLED);
        EXPECT_EQ(m.seq, m.id);
        answeredIds.push_back(m.id);
    }
    std::vector<int32_t> want;
    for (const Case& c : cases) {
        if (c.answered) {
            want.push_back(c.id);
        }
    }
    want.push_back(999);
    // Comparing the lists in order also checks that the answers come back in the order the
    // requests were posted.
    EXPECT_EQ(answeredIds, want);
}

// Only requests are owed an answer: a notification or a response that nobody handles must not
// produce a message to the UI.
TEST_F(LogicMdlTest, NotificationsAndResponsesForTheLogicModuleProduceNothing)
{
    CLogicMdl logic(1);
    logic.SetCallback(CollectedMessages::Collect, 0);
    logic.Start();
    logic.PostRequest(Command(952, LK_NOTIFY));
    logic.PostRequest(Command(953, LK_RESPONSE, 4));
    logic.PostRequest(Command(1199, LK_NOTIFY));  // a live-view code live view does not know: dropped
    logic.PostRequest(Command(999, LK_REQUEST, 8));
    ASSERT_TRUE(received_.WaitFor(1));
    logic.Stop();
    // The closing request was posted last, so an answer to one of the three before it would have
    // been counted here.
    ASSERT_EQ(received_.Count(), 1u);
    EXPECT_EQ(received_.Message(0).id, 999);
}

// One notification from the UI becomes three, one for each processor that holds streams or talks,
// each under that processor's own code.
TEST_F(LogicMdlTest, RightsChangedFansOutExactlyThreeNotifications)
{
    LogicUnderTest logic(1);
    CLogicMdlImp* imp = logic.Imp();
    auto live = std::make_unique<FakeProcessor>(imp, "live");
    auto play = std::make_unique<FakeProcessor>(imp, "playback");
    auto talk = std::make_unique<FakeProcessor>(imp, "talk");
    // Plain pointers are kept because the module takes ownership below; they are valid as long as
    // the module keeps the processors.
    FakeProcessor* l = live.get();
    FakeProcessor* p = play.get();
    FakeProcessor* t = talk.get();
    imp->InstallProcessor(LM_LIVE_VIEW, std::move(live));
    imp->InstallProcessor(LM_PLAYBACK, std::move(play));
    imp->InstallProcessor(LM_TALK, std::move(talk));
    logic.SetCallback(CollectedMessages::Collect, 0);
    logic.Start();
    LOGIC_COMMAND c = Command(951, LK_NOTIFY, 0);
    // A value that must not be passed on: the notifications are checked further down to have empty
    // slots.
    records::CommandSlots{.p0 = 5}.Write(c);
    logic.PostRequest(c);
    logic.PostRequest(Command(999, LK_REQUEST));  // answered after the fan-out was routed
    ASSERT_TRUE(received_.WaitFor(1));
    // The answer to 999 shows only that the three were routed. The processors take them from their
    // own queues on other threads, so their arrival is awaited separately.
    WaitUntil([&] { return !l->Notes().empty() && !p->Notes().empty() && !t->Notes().empty(); });
    logic.Stop();
    struct Want {
        FakeProcessor* processor;
        int32_t id;
    };
    for (const Want& w :
         {Want{l, LOT_Live_RightsChanged}, Want{p, LOT_Play_RightsChanged}, Want{t, LOT_Talk_RightsChanged}}) {
        auto notes = w.processor->Notes();
        // The wait above ends with the first note of each processor; the exact count catches a
        // notification sent twice.
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].id, w.id);
        EXPECT_EQ(notes[0].kind, LK_NOTIFY);
        EXPECT_EQ(notes[0].src.module, LM_LOGIC);
        EXPECT_EQ(records::CommandSlots::Read(notes[0]), records::CommandSlots{});  // built on an all-zero message
    }
    EXPECT_EQ(received_.Count(), 1u);  // nothing of the fan-out reaches the UI
}

// Covers both ways a processor is run, on the manager's shared thread and on its own. The two
// answers may come in either order, so the loop checks only what they have in common.
TEST_F(LogicMdlTest, RequestReachesItsProcessorAndTheAnswerComesBack)
{
    LogicUnderTest logic(3);
    CLogicMdlImp* imp = logic.Imp();
    imp->InstallProcessor(LM_PTZ, std::make_unique<FakeProcessor>(imp, "ptz"));  // managed
    imp->InstallProcessor(LM_CMS, std::make_unique<FakeProcessor>(imp, "cms"));  // own thread
    logic.SetCallback(CollectedMessages::Collect, 0);
    logic.Start();
    logic.PostRequest(Command(LOT_Ptz_QueryPoint, LK_REQUEST, 10));
    logic.PostRequest(Command(LOT_Cms_Login, LK_REQUEST, 11));
    ASSERT_TRUE(received_.WaitFor(2));
    logic.Stop();
    for (const LOGIC_MESSAGE& m : received_.Messages()) {
        EXPECT_EQ(m.result, LR_OK);
        EXPECT_EQ(records::CommandSlots::Read(m).p0, 77);
        EXPECT_EQ(m.dst.module, LM_UI);
    }
}

// Follows a DMS session from its creation to its removal. Messages reach it by the key in their
// destination, and those without a live session are dropped without an answer.
TEST_F(LogicMdlTest, DmsMessagesGoByKeyAndKeyZeroIsDropped)
{
    LogicUnderTest logic(1);
    CLogicMdlImp* imp = logic.Imp();
    logic.SetCallback(CollectedMessages::Collect, 0);
    logic.Start();
    int64_t key = imp->CreateDmsSession(Addresses("10.0.0.1", 9000), [imp](int64_t k, const DmsAddressSet&) {
        return std::make_unique<FakeProcessor>(imp, "dms" + std::to_string(k));
    });
    EXPECT_EQ(key, 1);
    // A factory that returns null creates no session, and the caller gets key 0, which is never a
    // valid one.
    EXPECT_EQ(imp->CreateDmsSession(Addresses("10.0.0.9", 1),
                                    [](int64_t, const DmsAddressSet&) { return std::unique_ptr<CProcessorBase>(); }),
              0);
    logic.PostRequest(Command(LOT_Dms_Connect, LK_REQUEST, 1));  // key 0: dropped
    LOGIC_MESSAGE toDms;
    std::memset(&toDms, 0, sizeof(toDms));
    toDms.id = 1803;
    toDms.seq = 2;
    toDms.src = {LM_UI, 0};
    toDms.dst = {LM_DMS, key};
    // Put into the module directly, because the destination key has to be set by hand; the command
    // posted above went out with key 0.
    imp->PutMessage(toDms);
    // The answer must be in before the session is removed below, or the request could be dropped
    // with it.
    ASSERT_TRUE(received_.WaitFor(1));
    EXPECT_EQ(received_.Message(0).id, 1803);
    EXPECT_EQ(received_.Message(0).src.module, LM_DMS);
    EXPECT_EQ(received_.Message(0).src.key, key);
    EXPECT_EQ(imp->RemoveDmsSession(key), 0);
    // The second removal finds nothing and says so with -1.
    EXPECT_EQ(imp->RemoveDmsSession(key), -1);
    EXPECT_EQ(imp->FindDmsSession(key), nullptr);
    imp->PutMessage(toDms);  // no session any more: dropped
    logic.PostRequest(Command(999, LK_REQUEST));
    ASSERT_TRUE(received_.WaitFor(2));
    logic.Stop();
    // The second message is the closing one, so the request sent to the removed session produced
    // no answer.
    EXPECT_EQ(received_.Message(1).id, 999);
}

// Two sessions share their first address, and only the complete list of addresses and ports tells
// them apart.
TEST_F(LogicMdlTest, DmsSessionsAreFoundAndRemovedByTheirWholeAddressList)
{
    LogicUnderTest logic(1);
    CLogicMdlImp* imp = logic.Imp();
    auto make = [imp](int64_t, const DmsAddressSet& set) {
        return std::make_unique<FakeProcessor>(imp, std::string("dms ") + set.address[0]);
    };
    const int64_t a = imp->CreateDmsSession(Addresses("10.0.0.1", 9000, "10.0.0.2", 9000), make);
    const int64_t b = imp->CreateDmsSession(Addresses("10.0.0.1", 9000), make);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    // Session a starts with the same address and was created first, but its list has a second
    // entry, so the search must pass it over and return b.
    EXPECT_EQ(imp->FindDmsSessionByAddress(Addresses("10.0.0.1", 9000)), b);
    EXPECT_EQ(imp->FindDmsSessionByAddress(Addresses("10.0.0.1", 9000, "10.0.0.2", 9000)), a);
    EXPECT_EQ(imp->FindDmsSessionByAddress(Addresses("10.0.0.1", 9001)), 0);  // same address, other port
    EXPECT_EQ(imp->RemoveDmsSessionByAddress(Addresses("10.0.0.1", 9000)), b);
    // By address, "not found" is 0, while removal by key reports it as -1.
    EXPECT_EQ(imp->RemoveDmsSessionByAddress(Addresses("10.0.0.1", 9000)), 0);
    EXPECT_EQ(imp->DmsSessionCount(), 1u);
    // Keys are never reused.
    EXPECT_EQ(imp->CreateDmsSession(Addresses("10.0.0.3", 1), make), 3);
    // Removes a and the session just created, the two that are left.
    imp->RemoveAllDmsSessions();
    EXPECT_EQ(imp->DmsSessionCount(), 0u);
}

// Checks the sequence in which the threads are started and stopped. Both run CMS, live view,
// playback, proxy and then DMS; the managed processors are missing from it because they have no
// thread of their own.
TEST_F(LogicMdlTest, StartAndStopFollowTheFixedOrdersAndLeaveNoThreadRunning)
{
    std::vector<FakeProcessor*> all;
    {
        LogicUnderTest logic(1);
        CLogicMdlImp* imp = logic.Imp();
        // The order of this table matters: the check after the start picks the managed processors
        // by their index, 3 for ptz, 4 for talk, 5 for alarm and 7 for ivs.
        const std::pair<int32_t, const char*> slots[] = {
            {LM_CMS, "cms"},   {LM_LIVE_VIEW, "live"},     {LM_PLAYBACK, "playback"}, {LM_PTZ, "ptz"},
            {LM_TALK, "talk"}, {LM_ALARM_SEARCH, "alarm"}, {LM_PROXY, "proxy"},       {LM_IVS, "ivs"},
        };
        for (const auto& s : slots) {
            auto p = std::make_unique<FakeProcessor>(imp, s.second);
            // Noted before the move, which leaves p empty.
            all.push_back(p.get());
            imp->InstallProcessor(s.first, std::move(p));
        }
        // Created before the start, so that the module's own start has a session to bring up as
        // its last step. It is not in the list of processors checked one by one.
        imp->CreateDmsSession(Addresses("10.0.0.1", 9000), [imp](int64_t, const DmsAddressSet&) {
            return std::make_unique<FakeProcessor>(imp, "dms");
        });
        {
            // Drops whatever was noted during the set-up, so that the comparison sees the start
            // alone.
            std::lock_guard<std::mutex> g(g_orderLock);
            g_order.clear();
        }
        logic.Start();
        EXPECT_EQ(imp->state(), ThreadBase::kRunning);
        EXPECT_EQ(g_order,
                  (std::vector<std::string>{"start cms", "start live", "start playback", "start proxy", "start dms"}));
        for (FakeProcessor* p : all) {
            // Managed processors run on the manager's thread, never on their own.
            bool managed = p == all[3] || p == all[4] || p == all[5] || p == all[7];
            EXPECT_EQ(p->state(), managed ? ThreadBase::kIdle : ThreadBase::kRunning);
        }
        {
            // Emptied again, so that the next comparison holds only the stops.
            std::lock_guard<std::mutex> g(g_orderLock);
            g_order.clear();
        }
        logic.Stop();
        EXPECT_EQ(g_order,
                  (std::vector<std::string>{"stop cms", "stop live", "stop playback", "stop proxy", "stop dms"}));
        EXPECT_EQ(imp->state(), ThreadBase::kIdle);
        for (FakeProcessor* p : all) {
            EXPECT_EQ(p->state(), ThreadBase::kIdle);
        }
        // A second start and stop works the same way (nothing is added to the manager twice).
        logic.Start();
        logic.Stop();
    }
}

// The queue outlives a stop: commands posted before the start or between two runs are kept and
// answered in their order.
TEST_F(LogicMdlTest, CommandsPostedWhileStoppedAreAnsweredAfterStart)
{
    LogicUnderTest logic(1);
    logic.SetCallback(CollectedMessages::Collect, 0);
    logic.PostRequest(Command(2450, LK_REQUEST, 1));
    logic.Start();
    logic.Stop();
    logic.PostRequest(Command(2451, LK_REQUEST, 2));
    // Only the module's own thread takes requests from its queue, and the stop has joined it: the
    // second request (and the first, unless it was answered before the stop) is still queued.
    EXPECT_EQ(logic.Imp()->state(), ThreadBase::kIdle);
    const size_t answered = received_.Count();
    EXPECT_LE(answered, 1u);
    // If the first request was answered before the stop, one is left in the queue; if not, both
    // are.
    EXPECT_EQ(logic.Imp()->QueuedCount(), 2u - answered);
    logic.Start();
    ASSERT_TRUE(received_.WaitFor(2));
    logic.Stop();
    EXPECT_EQ(received_.Message(0).id, 2450);
    EXPECT_EQ(received_.Message(1).id, 2451);
}

// A message for the UI that finds no callback is lost and not kept for a later one.
TEST_F(LogicMdlTest, WithoutCallbackUiMessagesAreDropped)
{
    // The router is driven by hand, so that the first answer is surely handled before the
    // callback is set.
    LogicUnderTest logic(1);
    // DispatchOne returns 0 as long as it found a message, so the loop also handles the answers
    // that routing a request adds to the queue. The module is not started here, so no other thread
    // takes from the queue.
    auto routeAll = [&] {
        while (logic.Imp()->DispatchOne() == 0) {
        }
    };
    logic.PostRequest(Command(2450));
    routeAll();
    logic.SetCallback(CollectedMessages::Collect, 0);
    logic.PostRequest(Command(2451));
    routeAll();
    // Exactly one message: setting the callback did not bring back the answer to 2450.
    EXPECT_EQ(received_.Count(), 1u);
    EXPECT_EQ(received_.Message(0).id, 2451);
}

// The module makes its store when it is built, so it is there without a start. With no records in
// it, a device that nobody added has status 2.
TEST_F(LogicMdlTest, OwnsAnEmptyDataStore)
{
    CLogicMdl logic(1);
    CDataCenter* store = logic.GetDataCenter();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->RebuildOrganizationIndex(), 1);  // no group tree yet
    EXPECT_EQ(store->GetDeviceStatus("any"), 2);
}

// The store's IVS display switches are those of the analytics registry: a channel is known once
// its rule set arrived (even an empty one), and the window menu's switches reach the registry.
TEST_F(LogicMdlTest, TheStoresIvsSwitchesAreTheRegistrys)
{
    CLogicMdl logic(1);
    CDataCenter* store = logic.GetDataCenter();
    char key[64] = {};
    // The registry is shared by the whole process, so the test uses a device name of its own to
    // keep clear of other channels.
    CDataCenter::MakeIvsChannelKey(key, sizeof key, 2, "ivs-store-dev");
    bool shown = true;
    // Before the rule set arrives the channel is unknown, and reading, setting and removing are
    // all refused.
    EXPECT_FALSE(store->GetIvsDisplayFlag(key, &shown, 1));
    EXPECT_FALSE(store->SetIvsDisplayFlags(key, true, 1));
    EXPECT_EQ(store->RemoveIvsChannel(key, 0), -1);

    ASSERT_EQ(GetIvsLogic().ParseRules(key, 0, nullptr, 0), 0);
    // Kinds 1 and 2 are set to opposite values, which shows that the two switches do not affect
    // each other.
    EXPECT_TRUE(store->SetIvsDisplayFlags(key, false, 1));
    EXPECT_TRUE(store->SetIvsDisplayFlags(key, true, 2));
    // Each variable starts as the opposite of the value expected, so a call that returned true
    // without writing it would fail the test.
    bool rules = true;
    bool objects = false;
    EXPECT_TRUE(store->GetIvsDisplayFlag(key, &rules, 1));
    EXPECT_TRUE(store->GetIvsDisplayFlag(key, &objects, 2));
    EXPECT_FALSE(rules);
    EXPECT_TRUE(objects);
    bool registry = true;
    // Asks the registry itself, to show that the store passed the switch on and did not just
    // remember it.
    EXPECT_TRUE(GetIvsLogic().GetDisplayFlag(key, &registry, CIvsLogic::IVS_SHOW_RULES));
    EXPECT_FALSE(registry);
    EXPECT_FALSE(store->GetIvsDisplayFlag(nullptr, &rules, 1));

    // Takes the channel out again, as the registry lives on after this test; the key is then as
    // unknown as at the start.
    EXPECT_EQ(store->RemoveIvsChannel(key, 0), 0);
    EXPECT_FALSE(store->GetIvsDisplayFlag(key, &rules, 1));
}

// While a data store lives the registry's overlays age on its 100 ms tick: a second tick is refused.
TEST_F(LogicMdlTest, TheRegistryTicksWhileADataStoreLives)
{
    CLogicMdl logic(1);
    ASSERT_NE(logic.GetDataCenter(), nullptr);
    OV_TimerService other;
    // The registry runs one timer at a time. Building the module created a store, which started
    // the tick, so this service is turned away with -1.
    EXPECT_EQ(GetIvsLogic().StartTimer(other), -1);
}

}  // namespace
