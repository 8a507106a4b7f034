// The logic module against a simulated CMS that takes some requests and never answers them: the
// processor that sent such a request on answers its requester with the time-out at its own
// deadline, forgets it, drops the server's answer when that comes later, and serves the next one.
#include <cstring>
#include <string>
#include <vector>

#include "base/test/wait_until.h"
#include "logic/cms/cmscommmdl.h"
#include "logic/core/logiccodes.h"
#include "logic/core/logicmdlimp.h"
#include "logic/core/records/records.h"
#include "logic/core/responseobject.h"
#include "tools/tests/cmsenginefixture.h"

namespace {

class SilentServerTest : public CmsEngineTest {
protected:
    void SetUp() override
    {
        CmsEngineTest::SetUp();
        LogIn();
        RECORD_QUERY query{};
        std::strcpy(query.id, "ch1_1_2");
        query.beginTime = 100;
        query.endTime = 200;
        store_->SetRecordQuery(7, query);
        store_->AddQueryVideoTags(6, VIDEO_TAG_QUERY{});
    }

    CProcessorBase* Processor(int32_t module) { return logic_.Imp()->ProcessorOf(module); }
    CCMSCommMdl* Cms() { return static_cast<CCMSCommMdl*>(Processor(LM_CMS)); }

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

const std::vector<SilentCase>& Cases()
{
    static const std::vector<SilentCase> cases = {
        {"record query", "cuQueryRecord", LM_PLAYBACK,
         Request(LOT_Play_QueryRecord, records::PlayQueryRecord{.queryId = 7})},
        {"tag search", "cuQueryVideoTag", LM_PLAYBACK, Request(LOT_Play_QueryTags, records::KeyedRequest{.key = 6})},
        {"PTZ preset query", "cuQueryPoint", LM_PTZ,
         Request(LOT_Ptz_QueryPoint, records::PtzQuery{.cameraId = "ch1_1_2"})},
    };
    return cases;
}

TEST_F(SilentServerTest, ARequestTheServerNeverAnswersIsAnsweredTimedOutAndTheNextIsServed)
{
    // The processors' deadline falls well before the session's own answer time-out, whose answer
    // then comes late and must be dropped.
    CCMSCommMdl::SetAnswerTimeoutMs(5000);
    for (const SilentCase& c : Cases()) {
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
        // The session's own time-out answer reaches the processor later (before the next answer,
        // which takes the same queues after it) and goes no further.
        ASSERT_TRUE(WaitUntil([&] { return Cms()->InFlightCount() == 0; }));

        Control(std::string("unsilent ") + c.operation);
        processor->SetPendingTimeoutMs(0);
        const LOGIC_MESSAGE served = Ask(c.command);
        EXPECT_EQ(served.result, LR_OK);
        DiscardResponseObject(served);
        EXPECT_EQ(processor->PendingCount(), 0u);
        EXPECT_EQ(AnswersTo(c.command.id, timedOut.seq), 1u);
    }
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
    // The short deadlines were for the silent run: an answered request may take longer on a
    // loaded machine.
    playback->SetPendingTimeoutMs(0);
    CCMSCommMdl::SetAnswerTimeoutMs(0);
    EXPECT_EQ(Ask(Request(LOT_Play_QueryRecord, records::PlayQueryRecord{.queryId = 7})).result, LR_OK);
    EXPECT_EQ(playback->PendingCount(), 0u);
    EXPECT_EQ(playback->KeptCount(), 0u);
    EXPECT_EQ(AnswersOf(LOT_Play_QueryRecord).size(), static_cast<size_t>(kRequests + 1));
}

}  // namespace
