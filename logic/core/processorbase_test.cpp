/*
 * Tests the queue, pending and kept-message rules, mostly without threads: Drain pumps DispatchOne
 * on the test's own thread, and ExpirePending is given a chosen time instead of waiting for one.
 * Small processors play the requester, router, forwarder and silent target, and record or count
 * what their handlers receive. Three tests start real threads, for time-outs, queue order and
 * fairness between managed processors. They use atomics for what is read while threads run, and
 * read the plain vectors only while no thread is running.
 */
#include "logic/core/processorbase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "base/ov_api/ov_os.h"
#include "base/ov_api/ov_string.h"
#include "base/test/wait_until.h"
#include "logic/core/records/corerecords.h"

namespace {

// Zeroes the whole message, so addresses and slots a test does not set are 0. A Recorder given
// such a request returns 0 and thus sends no answer.
LOGIC_MESSAGE Msg(int32_t id, int32_t kind, int32_t seq = 0)
{
    LOGIC_MESSAGE m;
    std::memset(&m, 0, sizeof(m));
    m.id = id;
    m.kind = kind;
    m.seq = seq;
    return m;
}

// Records what reaches each handler; OnRequest answers with the request's first slot.
class Recorder : public CProcessorBase {
public:
    explicit Recorder(CProcessorBase* parent = nullptr) : CProcessorBase(parent) {}
    // Stops the thread before the vectors are destroyed, since the handlers append to them.
    ~Recorder() override { stop(); }
    std::vector<LOGIC_MESSAGE> requests, responses, stored, notes;

protected:
    int32_t OnRequest(const LOGIC_MESSAGE& m) override
    {
        requests.push_back(m);
        return records::CommandSlots::Read(m).p0;
    }
    int32_t OnResponse(const LOGIC_MESSAGE& a, const LOGIC_MESSAGE& r) override
    {
        // Both vectors grow together, so responses[i] is the answer to the request in stored[i].
        responses.push_back(a);
        stored.push_back(r);
        return 0;
    }
    int32_t OnNotify(const LOGIC_MESSAGE& m) override
    {
        notes.push_back(m);
        return 0;
    }
};

// Handles messages on the calling thread until the queue is empty, including any that handlers
// post to p meanwhile. The processor must not be running on a thread of its own at the same time.
void Drain(CProcessorBase& p)
{
    while (p.DispatchOne() == 0) {
    }
}

// A router: every message whatever its kind reaches OnMessage.
class RouterRecorder : public CProcessorBase {
public:
    // It is its own parent, and the nonzero router flag makes Hand skip the switch on the kind.
    // The base only stores the pointer, so passing this during construction is fine.
    RouterRecorder() : CProcessorBase(this, nullptr, 1) {}
    std::vector<LOGIC_MESSAGE> seen;

protected:
    int32_t OnMessage(const LOGIC_MESSAGE& m) override
    {
        seen.push_back(m);
        return 0;
    }
};

TEST(CProcessorBase, NonzeroRequestResultIsAnsweredWithParametersAndTextsUnchanged)
{
    RouterRecorder parent;
    Recorder worker(&parent);
    LOGIC_MESSAGE req = Msg(2450, LK_REQUEST, 17);
    // p0 becomes the handler's result and so triggers the framework's answer; the other slots hold
    // distinct values to show that they come back unchanged.
    const records::CommandSlots slots{
        .p0 = LR_NOT_HANDLED, .p1 = 1, .p5 = 77, .p9 = -5, .first = "first", .second = "second", .origin = 12};
    slots.Write(req);
    req.src = {LM_UI, 0};
    req.dst = {LM_PTZ, 3};
    worker.PutMessage(req);
    // The order matters: draining the worker puts the answer into the parent's queue, and draining
    // the parent then records it.
    Drain(worker);
    Drain(parent);
    ASSERT_EQ(parent.seen.size(), 1u);
    const LOGIC_MESSAGE& answer = parent.seen[0];
    EXPECT_EQ(answer.kind, LK_RESPONSE);
    EXPECT_EQ(answer.result, LR_NOT_HANDLED);
    EXPECT_EQ(answer.id, 2450);
    EXPECT_EQ(answer.seq, 17);
    EXPECT_EQ(records::CommandSlots::Read(answer), slots);
    EXPECT_EQ(answer.src.module, LM_PTZ);
    EXPECT_EQ(answer.src.key, 3);
    EXPECT_EQ(answer.dst.module, LM_UI);
    EXPECT_EQ(answer.dst.key, 0);
}

TEST(CProcessorBase, RouterFlagSendsEveryKindToOnMessage)
{
    RouterRecorder router;
    // Kind 1 is an answer whose number 3 nobody awaits. A plain processor would drop it in
    // TakeAnswered, but a router gets it like the rest, so all four arrive.
    for (int32_t kind : {0, 1, 2, 7}) {
        router.PutMessage(Msg(1, kind, 3));
    }
    Drain(router);
    EXPECT_EQ(router.seen.size(), 4u);
}

TEST(CProcessorBase, ZeroRequestResultSendsNoAnswer)
{
    Recorder parent;
    Recorder worker(&parent);
    worker.PutMessage(Msg(1002, LK_REQUEST, 1));
    Drain(worker);
    EXPECT_EQ(worker.requests.size(), 1u);
    // The parent is not drained, so an answer sent by mistake would still be counted in its queue.
    EXPECT_EQ(parent.QueuedCount(), 0u);
}

TEST(CProcessorBase, RequestAnswerRoundTripThroughPending)
{
    Recorder target;
    Recorder requester;
    LOGIC_MESSAGE req = Msg(LOT_Cms_RequestVideo, LK_REQUEST);
    records::CommandSlots{.p0 = 7}.Write(req);  // target answers with result 7 ...
    ASSERT_EQ(requester.SendRequest(&target, req), 0);
    EXPECT_EQ(requester.PendingCount(), 1u);
    LOGIC_MESSAGE delivered;
    ASSERT_EQ(target.DispatchOne(), 0);
    // The number is read from the delivered copy because SendRequest takes its message by value:
    // req in this test still has seq 0.
    delivered = target.requests.at(0);
    EXPECT_EQ(delivered.seq, 1);  // the first number of a fresh processor
    // The target has no parent, so its result 7 posts no answer by itself. The test builds that
    // answer and puts it straight into the requester's queue.
    requester.PutMessage(CProcessorBase::BuildResponse(delivered, 7));
    Drain(requester);
    ASSERT_EQ(requester.responses.size(), 1u);
    EXPECT_EQ(requester.responses[0].result, 7);
    EXPECT_EQ(requester.stored[0].id, LOT_Cms_RequestVideo);
    EXPECT_EQ(requester.PendingCount(), 0u);
    // ... and the same answer again finds nothing pending.
    requester.PutMessage(CProcessorBase::BuildResponse(delivered, 7));
    Drain(requester);
    EXPECT_EQ(requester.responses.size(), 1u);
}

// A request whose target never answers is answered LR_TIMED_OUT by its sender once its deadline
// passes, on the sender's loop; the answer that comes after that finds nothing and is dropped.
TEST(CProcessorBase, AnUnansweredRequestTimesOutAtItsDeadlineAndALateAnswerIsDropped)
{
    Recorder silent;  // takes requests and never answers them
    Recorder requester;
    // Long enough that the real clock does not expire the request during Drain; only the times
    // passed to ExpirePending decide.
    requester.SetPendingTimeoutMs(60000);
    // Read before the send, so the deadline is no earlier than sent + 60000 and a check at sent +
    // 59000 must expire nothing. The later check adds 60000 to a fresh reading, which is at or
    // past the deadline. This counts on the deadline clock agreeing with OV_GetMilliseconds.
    const int64_t sent = OV_GetMilliseconds();
    LOGIC_MESSAGE req = Msg(LOT_Cms_RequestVideo, LK_REQUEST);
    records::CommandSlots{.p2 = 12345}.Write(req);  // where an answer's response handle goes
    req.src = {LM_PLAYBACK, 0};
    req.dst = {LM_CMS, 0};
    ASSERT_EQ(requester.SendRequest(&silent, req), 0);
    Drain(silent);
    const LOGIC_MESSAGE delivered = silent.requests.at(0);

    EXPECT_EQ(requester.ExpirePending(sent + 59000), 0u);  // not yet
    EXPECT_EQ(requester.PendingCount(), 1u);
    EXPECT_EQ(requester.ExpirePending(OV_GetMilliseconds() + 60000), 1u);
    EXPECT_EQ(requester.PendingCount(), 0u);
    ASSERT_EQ(requester.responses.size(), 1u);
    const LOGIC_MESSAGE& timedOut = requester.responses[0];
    EXPECT_EQ(timedOut.id, LOT_Cms_RequestVideo);
    EXPECT_EQ(timedOut.kind, LK_RESPONSE);
    EXPECT_EQ(timedOut.seq, delivered.seq);
    EXPECT_EQ(timedOut.result, LR_TIMED_OUT);
    EXPECT_EQ(timedOut.src.module, LM_CMS);  // as if the target had answered
    EXPECT_EQ(timedOut.dst.module, LM_PLAYBACK);
    EXPECT_EQ(records::ResponseHandle::Read(timedOut).handle, 0);  // no response object with it
    EXPECT_EQ(requester.stored.at(0).seq, delivered.seq);

    requester.PutMessage(CProcessorBase::BuildResponse(delivered, 0));  // the late answer
    Drain(requester);
    EXPECT_EQ(requester.responses.size(), 1u);
    EXPECT_EQ(requester.ExpirePending(OV_GetMilliseconds() + 600000), 0u);  // nothing is left to expire
}

// Acts for its requester: keeps the request, asks the next module and answers the kept request
// with the next module's result. Counts the time-outs it hears of.
class Forwarder : public CProcessorBase {
public:
    Forwarder(CProcessorBase* parent, CProcessorBase* next) : CProcessorBase(parent, "forwarder"), next_(next) {}
    ~Forwarder() override { stop(); }
    std::atomic<int> timeouts{0};

protected:
    int32_t OnRequest(const LOGIC_MESSAGE& m) override
    {
        LOGIC_MESSAGE onward = m;
        records::CommandSlots slots = records::CommandSlots::Read(m);
        // The key of the kept message travels in the origin slot. OnResponse reads it back from
        // the stored request, not from the answer, so it is found whatever the answer holds.
        slots.origin = PushOriginalMsg(m);
        slots.Write(onward);
        onward.src = {LM_PLAYBACK, 0};
        onward.dst = {LM_CMS, 0};
        SendRequest(next_, onward);
        // Zero because the real answer follows in OnResponse; a nonzero result would make the base
        // answer the requester now as well.
        return 0;
    }
    int32_t OnResponse(const LOGIC_MESSAGE& a, const LOGIC_MESSAGE& r) override
    {
        if (a.result == LR_TIMED_OUT) {
            ++timeouts;
        }
        LOGIC_MESSAGE original;
        // A key can be popped once, so each kept request is answered at most once. The answer is
        // built from the original and so carries the requester's own sequence number, not the one
        // this processor gave the onward request.
        if (PopOriginalMsg(records::CommandSlots::Read(r).origin, &original) == 0 && Parent() != nullptr) {
            Parent()->PutMessage(BuildResponse(original, a.result));
        }
        return 0;
    }

private:
    CProcessorBase* next_;
};

// Takes requests and never answers them.
class SilentTarget : public CProcessorBase {
public:
    // Needs no handler of its own: the base OnRequest returns 0, which sends no answer.
    SilentTarget() : CProcessorBase(nullptr, "silent") {}
    ~SilentTarget() override { stop(); }
};

// A router that counts the answers it is sent (any thread reads the counts).
class AnswerCounter : public CProcessorBase {
public:
    AnswerCounter() : CProcessorBase(this, "answers", 1) {}
    ~AnswerCounter() override { stop(); }
    std::atomic<int> timedOut{0};
    std::atomic<int> other{0};

protected:
    int32_t OnMessage(const LOGIC_MESSAGE& m) override
    {
        if (m.kind == LK_RESPONSE) {
            (m.result == LR_TIMED_OUT ? timedOut : other)++;
        }
        return 0;
    }
};

// The running loop meets the deadline by itself (its idle wait ends there, on its own thread or
// on the manager's), the original requester is answered LR_TIMED_OUT, and a long run of silent
// requests leaves nothing pending or kept behind.
TEST(CProcessorBase, ManyUnansweredRequestsAreAnsweredTimedOutAndLeaveNothingBehind)
{
    for (const bool managed : {false, true}) {
        SCOPED_TRACE(managed ? "managed" : "own thread");
        // The parent and the silent target are declared before the forwarder and the manager, so
        // they outlive the thread that posts to them.
        AnswerCounter parent;
        SilentTarget silent;
        Forwarder forwarder(&parent, &silent);
        // Every round has to wait out at least this time, so it is kept short.
        forwarder.SetPendingTimeoutMs(20);
        CProcessorManager manager;
        if (managed) {
            manager.Add(&forwarder);
        }
        ASSERT_TRUE(parent.start());
        ASSERT_TRUE(silent.start());
        ASSERT_TRUE(managed ? manager.start() : forwarder.start());
        constexpr int kRounds = 20;
        constexpr int kPerRound = 100;
        for (int round = 0; round < kRounds; ++round) {
            for (int i = 0; i < kPerRound; ++i) {
                // Gives each request of the run its own number: round 3 with i = 7 sends 307.
                forwarder.PutMessage(Msg(LOT_Play_QueryRecord, LK_REQUEST, round * kPerRound + i));
            }
            // Each round is answered before the next one starts: the maps stay flat.
            ASSERT_TRUE(WaitUntil([&] { return parent.timedOut.load() == (round + 1) * kPerRound; }))
                << parent.timedOut.load();
            // Both maps are already empty once the last answer is counted: ExpirePending erases
            // the entries before handing them over, and OnResponse pops the kept message before it
            // posts the answer.
            EXPECT_EQ(forwarder.PendingCount(), 0u);
            EXPECT_EQ(forwarder.KeptCount(), 0u);
        }
        // 20 rounds of 100 make 2000 time-outs, one for each request sent.
        EXPECT_EQ(forwarder.timeouts.load(), kRounds * kPerRound);
        EXPECT_EQ(parent.other.load(), 0);
        ASSERT_TRUE(managed ? manager.stop() : forwarder.stop());
    }
}

TEST(CProcessorBase, ThePendingTimeOutIsThePreviousOneUntilSetAndZeroPutsTheDefaultBack)
{
    Recorder p;
    EXPECT_EQ(p.PendingTimeoutMs(), CProcessorBase::kPendingTimeoutMs);
    p.SetPendingTimeoutMs(250);
    EXPECT_EQ(p.PendingTimeoutMs(), 250);
    p.SetPendingTimeoutMs(0);
    EXPECT_EQ(p.PendingTimeoutMs(), CProcessorBase::kPendingTimeoutMs);
}

TEST(CProcessorBase, AnswerWithNeverSentSeqReachesNoHandler)
{
    Recorder p;
    // Number 99 was never handed out, so TakeAnswered finds no entry and OnResponse is not called.
    p.PutMessage(Msg(LOT_Cms_Login, LK_RESPONSE, 99));
    Drain(p);
    EXPECT_TRUE(p.responses.empty());
}

TEST(CProcessorBase, StrayAnswerWithCollidingSeqIsDroppedAndTheRequestStaysPending)
{
    Recorder p;
    LOGIC_MESSAGE sent = Msg(LOT_Cms_GetOrganization, LK_REQUEST, 5);
    // Stored directly so the test can choose number 5; SendRequest would replace it with the next
    // one from the counter.
    p.StorePending(sent);
    p.PutMessage(Msg(LOT_Cms_GetMonitorScheme, LK_RESPONSE, 5));  // another request's answer with the same number
    Drain(p);
    EXPECT_TRUE(p.responses.empty());
    EXPECT_EQ(p.PendingCount(), 1u);
    p.PutMessage(Msg(LOT_Cms_GetOrganization, LK_RESPONSE, 5));
    Drain(p);
    ASSERT_EQ(p.responses.size(), 1u);
    EXPECT_EQ(p.stored[0].id, LOT_Cms_GetOrganization);
}

TEST(CProcessorBase, StorePendingWithTheSameSeqKeepsTheLater)
{
    Recorder p;
    LOGIC_MESSAGE a = Msg(LOT_Cms_Login, LK_REQUEST, 4);
    records::CommandSlots{.p1 = 1}.Write(a);
    // The copy shares id and number 4 with the first message and differs only in p1, which shows
    // which of the two was kept.
    LOGIC_MESSAGE b = a;
    records::CommandSlots{.p1 = 2}.Write(b);
    p.StorePending(a);
    p.StorePending(b);
    LOGIC_MESSAGE out;
    ASSERT_EQ(p.TakePending(4, &out), 0);
    EXPECT_EQ(records::CommandSlots::Read(out).p1, 2);
    // The second store replaced the first instead of adding to it, so one take leaves nothing
    // under the number.
    EXPECT_EQ(p.TakePending(4, &out), -1);
}

TEST(CProcessorBase, KeptOriginalsStartAtOneAndPopOnce)
{
    Recorder p;
    LOGIC_MESSAGE r = Msg(LOT_Ptz_QueryPoint, LK_REQUEST, 8);
    records::CommandSlots{.first = "camera"}.Write(r);
    EXPECT_EQ(p.PushOriginalMsg(r), 1);
    // The key comes from a counter and not from the message, so keeping the same message twice
    // makes two entries.
    EXPECT_EQ(p.PushOriginalMsg(r), 2);
    LOGIC_MESSAGE out;
    ASSERT_EQ(p.PopOriginalMsg(1, &out), 0);
    EXPECT_EQ(records::CommandSlots::Read(out).first, "camera");
    EXPECT_EQ(out.seq, 8);
    EXPECT_EQ(p.PopOriginalMsg(1, &out), -1);
    EXPECT_EQ(p.PopOriginalMsg(77, &out), -1);
    // Key 2 is still kept; the two failed pops removed nothing.
    EXPECT_EQ(p.KeptCount(), 1u);
}

TEST(CProcessorBase, NotificationsPassUnnumberedAndUnkept)
{
    Recorder target;
    Recorder sender;
    LOGIC_MESSAGE n = Msg(LOT_Live_RightsChanged, LK_NOTIFY);
    ASSERT_EQ(sender.SendRequest(&target, n), 0);
    EXPECT_EQ(sender.PendingCount(), 0u);
    Drain(target);
    ASSERT_EQ(target.notes.size(), 1u);
    // SendRequest numbers only requests, so the notification arrives with the 0 that Msg gave it.
    EXPECT_EQ(target.notes[0].seq, 0);
}

TEST(CProcessorBase, SendWithoutTargetOrParentFails)
{
    Recorder orphan;
    EXPECT_EQ(orphan.SendRequest(nullptr, Msg(1, LK_REQUEST)), -1);
    // The missing target is noticed before anything is stored, so a failed send leaves no entry
    // that would time out later.
    EXPECT_EQ(orphan.PendingCount(), 0u);
}

TEST(CProcessorBase, UnknownKindIsIgnored)
{
    Recorder p;
    // Kind 9 ends in the default branch of Hand: it is taken off the queue, which lets Drain
    // finish, and reaches no handler.
    p.PutMessage(Msg(5, 9));
    Drain(p);
    EXPECT_TRUE(p.requests.empty() && p.responses.empty() && p.notes.empty());
}

TEST(CProcessorBase, OwnThreadHandlesInQueueOrderAndStops)
{
    Recorder p;
    // All 100 are queued before the thread starts, so the order seen below is that of the queue
    // and not of a race between sender and worker.
    for (int i = 1; i <= 100; ++i) {
        p.PutMessage(Msg(i, LK_NOTIFY));
    }
    ASSERT_TRUE(p.start());
    // The count falls to 0 when the last message is taken out, which can be before its handler has
    // run. That is why notes is read only after stop().
    WaitUntil([&] { return p.QueuedCount() == 0; });
    ASSERT_TRUE(p.stop());
    ASSERT_EQ(p.notes.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(p.notes[i].id, i + 1);
    }
}

// Counts its own handled messages in a shared trace.
class Tracer : public CProcessorBase {
public:
    Tracer(int tag, std::vector<int>* trace) : CProcessorBase(nullptr), tag_(tag), trace_(trace) {}

protected:
    int32_t OnNotify(const LOGIC_MESSAGE&) override
    {
        // Both tracers write to one vector, so it shows how their messages were interleaved.
        trace_->push_back(tag_);
        return 0;
    }

private:
    int tag_;
    std::vector<int>* trace_;
};

TEST(CProcessorManager, BurstForOneDoesNotStarveTheOther)
{
    std::vector<int> trace;  // written only on the manager's thread
    Tracer busy(1, &trace);
    Tracer quiet(2, &trace);
    CProcessorManager manager;
    manager.Add(&busy);
    manager.Add(&quiet);
    for (int i = 0; i < 50; ++i) {
        busy.PutMessage(Msg(i, LK_NOTIFY));
    }
    for (int i = 0; i < 3; ++i) {
        quiet.PutMessage(Msg(i, LK_NOTIFY));
    }
    // One pass by hand: one message from each.
    manager.run();
    // Within a pass the processors are served in the order they were added, so busy comes first.
    ASSERT_EQ(trace, (std::vector<int>{1, 2}));
    ASSERT_TRUE(manager.start());
    WaitUntil([&] { return busy.QueuedCount() + quiet.QueuedCount() == 0; });
    ASSERT_TRUE(manager.stop());
    // 50 and 3 messages make 53 entries. The passes give 1,2 then 1,2 then 1,2, which puts the
    // quiet processor at indexes 1, 3 and 5; from index 6 on only the busy one has messages left.
    ASSERT_EQ(trace.size(), 53u);
    // The quiet processor's three messages go in the first three passes.
    EXPECT_EQ(trace[3], 2);
    EXPECT_EQ(trace[5], 2);
    EXPECT_EQ(trace[6], 1);
    EXPECT_EQ(busy.state(), ThreadBase::kIdle);  // managed processors have no thread of their own
}

}  // namespace

TEST(ProcessorQueue, AFullQueueRefusesTheNewMessageAndKeepsTheQueuedOnes)
{
    // The base class can be used directly because its handlers have empty bodies. No thread is
    // started, so nothing leaves the queue while it is being filled.
    CProcessorBase p(nullptr, "full");
    p.SetQueueLimit(3);
    LOGIC_MESSAGE m;
    std::memset(&m, 0, sizeof(m));
    m.kind = LK_NOTIFY;
    for (int32_t i = 1; i <= 3; ++i) {
        m.id = i;
        EXPECT_EQ(p.PutMessage(m), 0);
    }
    m.id = 4;
    EXPECT_EQ(p.PutMessage(m), -1);
    EXPECT_EQ(p.QueuedCount(), 3u);
    // Takes one message out, from 3 down to 2, so the message refused above is accepted when it is
    // put again.
    EXPECT_EQ(p.DispatchOne(), 0);
    EXPECT_EQ(p.PutMessage(m), 0);  // room again
    EXPECT_EQ(p.QueuedCount(), 3u);
}
