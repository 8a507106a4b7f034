// The logic module against a simulated CMS that takes some requests and never answers them: the
// processor that sent such a request on answers its requester with the time-out at its own
// deadline, forgets it, drops the server's answer when that comes later, and serves the next one.
// What goes to the CMS session straight from the UI (a TV-wall start) is answered so at the
// session's answer time-out, and a grant of the session's own cycle that gets no answer is asked
// for again.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/ov_api/ov_os.h"
#include "base/test/loopback_socket.h"
#include "base/test/temp_dir.h"
#include "base/test/wait_until.h"
#include "logic/cms/cmscommmdl.h"
#include "logic/core/deadlineclock.h"
#include "logic/core/logiccodes.h"
#include "logic/core/logicmdlimp.h"
#include "logic/core/records/records.h"
#include "logic/core/responseobject.h"
#include "logic/playback/playbackmode.h"
#include "logic/playback/playbackprocessor.h"
#include "logic/playback/playbackrequests.h"
#include "model/documents/monitortask.h"
#include "model/documents/xmlmonitorschemeparser.h"
#include "tools/tests/cmsenginefixture.h"

namespace {

// The deadline clock of the hour-long run: it moves only when the test moves it.
std::atomic<int64_t> g_simulatedMs{0};
int64_t SimulatedNowMs()
{
    return g_simulatedMs.load();
}

// The download list's number of the download the tests start.
constexpr int32_t kDownloadId = 41;

class SilentServerTest : public CmsEngineTest {
protected:
    void SetUp() override
    {
        CmsEngineTest::SetUp();
        // The media server the CMS names for a playback: a port held here without listening, so
        // a connection to it is refused at once (a port picked by number may be another program's
        // that takes the connection and never answers).
        unserved_ = BoundLoopbackSocket(SOCK_STREAM | SOCK_CLOEXEC, &unservedPort_);
        ASSERT_GE(unserved_, 0);
        sim_->SetMediaPort(unservedPort_);
        LogIn();
        RECORD_QUERY query{};
        std::strcpy(query.id, "ch1_1_2");
        query.beginTime = 100;
        query.endTime = 200;
        store_->SetRecordQuery(7, query);
        store_->AddQueryVideoTags(6, VIDEO_TAG_QUERY{});
        // A download of a time span of ch1_1_2 through the platform, as the download list keeps it.
        PLAYBACK_TIME_REQUEST span;
        std::strcpy(span.id, "ch1_1_2");
        span.beginTime = 1000;
        span.endTime = 1600;
        playbackreq::SetChannel(span, 1);
        playbackreq::SetWindow(span, 0);
        store_->SetTimePlayback(kDownloadId, span);
    }

    void TearDown() override
    {
        CmsEngineTest::TearDown();
        if (unserved_ >= 0) {
            ::close(unserved_);
        }
    }

    CProcessorBase* Processor(int32_t module) { return logic_.Imp()->ProcessorOf(module); }
    CCMSCommMdl* Cms() { return static_cast<CCMSCommMdl*>(Processor(LM_CMS)); }
    // A task of the pending decoder tasks, as the TV-wall window hands the decoder (the monitor
    // scheme the server gives first); its id.
    int32_t TvWallTask()
    {
        EXPECT_EQ(Ask(Command(LOT_Cms_GetMonitorScheme)).result, LR_OK);
        int32_t taskId = 0;
        store_->WithPendingDecoderTasks([&](XMLMonitorSchemeParser& pending) {
            MonitorTask* task = pending.AddTask("", 1);
            ASSERT_NE(task, nullptr);
            ASSERT_EQ(task->CreateWindows(1), 0);
            task->GetWindow(0)->AddItem("ch1_2_1", 1, 10, -1);
            taskId = task->id;
        });
        return taskId;
    }
    CPlaybackProcessor* Playback() { return static_cast<CPlaybackProcessor*>(Processor(LM_PLAYBACK)); }

    TempDir folder_;
    int unserved_ = -1;
    int32_t unservedPort_ = 0;

    // The answers to the UI with this code and sequence number.
    size_t AnswersTo(int32_t id, int32_t seq) const
    {
        size_t count = 0;
        for (const LOGIC_MESSAGE& m : AnswersOf(id))
            count += m.seq == seq ? 1 : 0;
        return count;
    }
};

struct SilentCase {
    const char* what;
    const char* operation;  // what the server stays silent on
    int32_t module;         // the processor that sends the request on to the server
    LOGIC_COMMAND command;
    bool servedOk = true;  // the answered request succeeds (else: it is answered, not timed out)
};

template <class Record>
LOGIC_COMMAND Request(int32_t id, const Record& record)
{
    LOGIC_COMMAND c;
    std::memset(&c, 0, sizeof(c));
    c.id = id;
    record.Write(c);
    return c;
}

const std::vector<SilentCase>& Cases(const std::string& folder)
{
    static const std::vector<SilentCase> cases = {
        {"record query", "cuQueryRecord", LM_PLAYBACK,
         Request(LOT_Play_QueryRecord, records::PlayQueryRecord{.queryId = 7})},
        {"tag search", "cuQueryVideoTag", LM_PLAYBACK, Request(LOT_Play_QueryTags, records::KeyedRequest{.key = 6})},
        {"PTZ preset query", "cuQueryPoint", LM_PTZ,
         Request(LOT_Ptz_QueryPoint, records::PtzQuery{.cameraId = "ch1_1_2"})},
        // The answered start goes on to a media server the simulated CMS names but nothing serves.
        {"download start", "cuStartTimePlayback", LM_PLAYBACK,
         Request(LOT_Play_Start,
                 records::PlayRequest{
                     .playbackId = kDownloadId, .mode = PBM_DOWNLOAD_TIME, .folder = folder, .fileName = "span.kvr"}),
         false},
    };
    return cases;
}

TEST_F(SilentServerTest, ARequestTheServerNeverAnswersIsAnsweredTimedOutAndTheNextIsServed)
{
    // The processors' deadline falls well before the session's own answer time-out, whose answer
    // then comes late and must be dropped.
    CCMSCommMdl::SetAnswerTimeoutMs(5000);
    for (const SilentCase& c : Cases(folder_.path())) {
        SCOPED_TRACE(c.what);
        CProcessorBase* processor = Processor(c.module);
        ASSERT_NE(processor, nullptr);
        processor->SetPendingTimeoutMs(200);
        Control(std::string("silent ") + c.operation);

        const LOGIC_MESSAGE timedOut = Ask(c.command);
        EXPECT_EQ(timedOut.result, LR_TIMED_OUT);
        EXPECT_EQ(Cms()->InFlightCount(), 1u);  // the processor answered, not the session
        EXPECT_EQ(processor->PendingCount(), 0u);
        EXPECT_EQ(processor->KeptCount(), 0u);
        // A timed-out start leaves nothing running behind (the processor forgets it just after
        // its answer).
        EXPECT_TRUE(WaitUntil([&] { return Playback()->TaskCount() == 0; }));
        // The session's own time-out answer reaches the processor later (before the next answer,
        // which takes the same queues after it) and goes no further.
        ASSERT_TRUE(WaitUntil([&] { return Cms()->InFlightCount() == 0; }));

        Control(std::string("unsilent ") + c.operation);
        processor->SetPendingTimeoutMs(0);
        const LOGIC_MESSAGE served = Ask(c.command);
        if (c.servedOk)
            EXPECT_EQ(served.result, LR_OK);
        EXPECT_NE(served.result, -1);
        EXPECT_NE(served.result, LR_TIMED_OUT);
        DiscardResponseObject(served);
        EXPECT_EQ(processor->PendingCount(), 0u);
        EXPECT_EQ(AnswersTo(c.command.id, timedOut.seq), 1u);
    }
}

// What the UI sends the CMS session itself (a TV-wall start) is answered with the time-out at the
// session's answer time-out, and the session serves the next one.
TEST_F(SilentServerTest, ATvWallStartTheServerNeverAnswersIsAnsweredTimedOutAndTheNextIsServed)
{
    const LOGIC_COMMAND start = Command(
        LOT_Cms_StartMatrix, records::CmsStartMatrix{.outputs = 0x1, .taskId = TvWallTask(), .decoderId = "dec1_1"});
    CCMSCommMdl::SetAnswerTimeoutMs(300);
    Control("silent cuStartMatrix");
    const LOGIC_MESSAGE timedOut = Ask(start);
    EXPECT_EQ(timedOut.result, LR_TIMED_OUT);
    EXPECT_EQ(Cms()->InFlightCount(), 0u);

    Control("unsilent cuStartMatrix");
    CCMSCommMdl::SetAnswerTimeoutMs(0);
    EXPECT_EQ(Ask(start).result, LR_OK);
    EXPECT_EQ(Cms()->InFlightCount(), 0u);
    EXPECT_EQ(AnswersTo(LOT_Cms_StartMatrix, timedOut.seq), 1u);
}

// The session's own grant cycle against a server that takes its grant requests and never answers
// them: each unanswered grant goes at the answer time-out and its device is asked for again, so the
// pending grants do not grow and no device is left out for good.
TEST_F(SilentServerTest, AGrantTheServerNeverAnswersIsAskedForAgain)
{
    size_t devices = 0;
    store_->ForEachDevice([&](const DEVICE_INFO& device) { devices += device.deviceId[0] != '\0' ? 1 : 0; });
    ASSERT_GT(devices, 0u);
    CCMSCommMdl::SetAnswerTimeoutMs(300);
    Control("silent cuDeviceGrant");
    LOGIC_COMMAND start = Command(LOT_Cms_StartGrants);
    start.kind = LK_NOTIFY;
    logic_.PostRequest(start);
    ASSERT_TRUE(WaitUntil([&] { return sim_->ReceivedOf("cuDeviceGrant").size() >= devices; }, kWaitMs));
    ASSERT_TRUE(WaitUntil([&] { return Cms()->PendingGrantCount() == 0 && Cms()->ToGrantCount() == devices; }, kWaitMs))
        << Cms()->PendingGrantCount() << " pending, " << Cms()->ToGrantCount() << " to grant";

    // The server answers again (it refuses each grant: no DMS is set up here): the next pass asks
    // for every device once more and each answer is taken.
    Control("unsilent cuDeviceGrant");
    CCMSCommMdl::SetAnswerTimeoutMs(0);
    const size_t asked = sim_->ReceivedOf("cuDeviceGrant").size();
    LOGIC_COMMAND pass = Command(LOT_Cms_GrantPass);
    pass.kind = LK_NOTIFY;
    logic_.PostRequest(pass);
    // Each refusal puts its device back on the list after its pending grant goes: waited for.
    EXPECT_TRUE(WaitUntil(
        [&] {
            return sim_->ReceivedOf("cuDeviceGrant").size() >= asked + devices && Cms()->PendingGrantCount() == 0 &&
                   Cms()->InFlightCount() == 0 && Cms()->ToGrantCount() == devices;
        },
        kWaitMs))
        << Cms()->PendingGrantCount() << " pending, " << Cms()->ToGrantCount() << " to grant";
}

// A silent server over a long run with a short deadline: every request is answered once, nothing
// piles up in the processor, and the session's own time-out answers, all late, are dropped.
TEST_F(SilentServerTest, ALongRunOfUnansweredRequestsLeavesNothingBehind)
{
    CProcessorBase* playback = Processor(LM_PLAYBACK);
    playback->SetPendingTimeoutMs(20);
    Control("silent cuQueryRecord");
    constexpr int kRequests = 100;
    for (int i = 0; i < kRequests; ++i) {
        const LOGIC_MESSAGE answer = Ask(Request(LOT_Play_QueryRecord, records::PlayQueryRecord{.queryId = 7}));
        ASSERT_EQ(answer.result, LR_TIMED_OUT) << i;
        EXPECT_EQ(playback->PendingCount(), 0u);
        EXPECT_EQ(playback->KeptCount(), 0u);
    }
    EXPECT_EQ(Cms()->InFlightCount(), static_cast<size_t>(kRequests));  // the session waits longer
    CCMSCommMdl::SetAnswerTimeoutMs(1);
    ASSERT_TRUE(WaitUntil([&] { return Cms()->InFlightCount() == 0; }));
    Control("unsilent cuQueryRecord");
    // The answered request has the usual deadlines: on a loaded machine the server's answer may
    // take longer than the short ones above.
    CCMSCommMdl::SetAnswerTimeoutMs(0);
    playback->SetPendingTimeoutMs(0);
    EXPECT_EQ(Ask(Request(LOT_Play_QueryRecord, records::PlayQueryRecord{.queryId = 7})).result, LR_OK);
    EXPECT_EQ(playback->PendingCount(), 0u);
    EXPECT_EQ(playback->KeptCount(), 0u);
    EXPECT_EQ(AnswersOf(LOT_Play_QueryRecord).size(), static_cast<size_t>(kRequests + 1));
}

// An hour of a silent server on a simulated clock (no real waiting): a record query, a tag
// search, a PTZ preset query and a TV-wall start every 30 s, none of them ever answered by the
// server. Each is answered with the time-out within a minute and a half of its sending, so what the
// processors hold pending, what the CMS session holds in flight and the requests the UI still
// waits for (what it keeps a copy of) stay within the last deadline's worth of requests for the
// whole hour, and all go once the clock has moved past the last deadline.
TEST_F(SilentServerTest, AnHourOfASilentServerLeavesThePendingRequestsAndTheCopiesFlat)
{
    struct ClockGuard {
        ClockGuard()
        {
            g_simulatedMs.store(OV_GetMilliseconds());
            SetDeadlineClock(&SimulatedNowMs);
        }
        ~ClockGuard() { SetDeadlineClock(nullptr); }
    } clock;
    const LOGIC_COMMAND asked[] = {
        Request(LOT_Play_QueryRecord, records::PlayQueryRecord{.queryId = 7}),
        Request(LOT_Play_QueryTags, records::KeyedRequest{.key = 6}),
        Request(LOT_Ptz_QueryPoint, records::PtzQuery{.cameraId = "ch1_1_2"}),
        Request(LOT_Cms_StartMatrix,
                records::CmsStartMatrix{.outputs = 0x1, .taskId = TvWallTask(), .decoderId = "dec1_1"}),
    };
    const char* const operations[] = {"cuQueryRecord", "cuQueryVideoTag", "cuQueryPoint", "cuStartMatrix"};
    for (const char* operation : operations)
        Control(std::string("silent ") + operation);

    constexpr int64_t kStepMs = 30000;
    constexpr int kSteps = 120;  // an hour
    // The longest a request waits for its answer: the session's answer time-out, then the
    // processor's deadline (which follows it).
    constexpr int64_t kLongestWaitMs = CProcessorBase::kPendingTimeoutMs;
    constexpr size_t kPerStep = std::size(asked);
    constexpr size_t kBound = kPerStep * (kLongestWaitMs / kStepMs + 1);

    std::set<int32_t> waiting;  // the UI's requests not answered yet, by sequence number
    size_t seen = answers_.Count();
    const auto takeAnswers = [&] {
        for (const size_t count = answers_.Count(); seen < count; ++seen) {
            const LOGIC_MESSAGE m = answers_.Message(seen);
            if (m.kind == LK_RESPONSE && waiting.erase(m.seq) != 0)
                EXPECT_EQ(m.result, LR_TIMED_OUT) << m.id;
        }
    };
    std::vector<int64_t> sentAt;  // simulated time of each request, by sequence number - kFirstSeq
    constexpr int32_t kFirstSeq = 100000;
    size_t mostWaiting = 0;
    size_t mostPending = 0;
    size_t mostInFlight = 0;
    for (int step = 0; step < kSteps; ++step) {
        for (LOGIC_COMMAND command : asked) {
            command.seq = kFirstSeq + static_cast<int32_t>(sentAt.size());
            sentAt.push_back(g_simulatedMs.load());
            waiting.insert(command.seq);
            ASSERT_EQ(logic_.PostRequest(command), 0);
        }
        // The clock moves on only once the requests are on their way to the server, so each is
        // held from the time it was sent.
        ASSERT_TRUE(WaitUntil([&] {
            return std::all_of(std::begin(operations), std::end(operations), [&](const char* operation) {
                return sim_->ReceivedOf(operation).size() == static_cast<size_t>(step) + 1;
            });
        })) << "step "
            << step;
        g_simulatedMs.fetch_add(kStepMs);
        // Every request whose longest wait has passed is answered.
        const int64_t now = g_simulatedMs.load();
        ASSERT_TRUE(WaitUntil([&] {
            takeAnswers();
            return std::none_of(waiting.begin(), waiting.end(),
                                [&](int32_t seq) { return now - sentAt[seq - kFirstSeq] > kLongestWaitMs; });
        })) << "step "
            << step << ": " << waiting.size() << " waiting, " << Cms()->InFlightCount() << " in flight, "
            << Processor(LM_PLAYBACK)->PendingCount() << "+" << Processor(LM_PTZ)->PendingCount() << " pending";
        const size_t pending = Processor(LM_PLAYBACK)->PendingCount() + Processor(LM_PTZ)->PendingCount();
        mostWaiting = std::max(mostWaiting, waiting.size());
        mostPending = std::max(mostPending, pending);
        mostInFlight = std::max(mostInFlight, Cms()->InFlightCount());
        ASSERT_LE(waiting.size(), kBound) << "step " << step;
        ASSERT_LE(pending, kBound) << "step " << step;
        ASSERT_LE(Cms()->InFlightCount(), kBound) << "step " << step;
        ASSERT_LE(Processor(LM_PLAYBACK)->KeptCount() + Processor(LM_PTZ)->KeptCount(), kBound) << "step " << step;
    }
    g_simulatedMs.fetch_add(kLongestWaitMs + kStepMs);
    EXPECT_TRUE(WaitUntil([&] {
        takeAnswers();
        return waiting.empty() && Cms()->InFlightCount() == 0 && Processor(LM_PLAYBACK)->PendingCount() == 0 &&
               Processor(LM_PTZ)->PendingCount() == 0;
    })) << waiting.size()
        << " waiting";
    EXPECT_EQ(Processor(LM_PLAYBACK)->KeptCount() + Processor(LM_PTZ)->KeptCount(), 0u);
    EXPECT_EQ(sentAt.size(), kPerStep * kSteps);
    EXPECT_GT(mostWaiting, 0u);
    RecordProperty("most_waiting", static_cast<int>(mostWaiting));
    RecordProperty("most_pending", static_cast<int>(mostPending));
    RecordProperty("most_in_flight", static_cast<int>(mostInFlight));
}

}  // namespace
