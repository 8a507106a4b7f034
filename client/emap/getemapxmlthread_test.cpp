/*
 * Tests the map fetcher against a fake main window that numbers the requests, records the timers
 * and can answer from a thread of its own. A test starts a pass, waits for the request or timer to
 * be recorded, hands in an answer where needed and then reads the flags and the text. Requests and
 * timers accumulate over a test, so the waits name a total count, not a count per pass. The fake's
 * lock guards its records and is taken inside the fetcher's lock during a submission.
 */
#include "client/emap/getemapxmlthread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "logic/core/logiccodes.h"
#include "logic/core/records/liverecords.h"

namespace {

// Limits how long a broken test can hang; a passing one goes on as soon as its condition holds.
constexpr auto kBound = std::chrono::seconds(30);

// The main window as the thread sees it: numbered requests and started timers, each waited for.
struct FakeMain {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<LOGIC_COMMAND> sent;
    std::vector<int> timers;
    int nextSeq = 100;
    // One period is longer than kBound, so an unanswered pass cannot time out behind a test's
    // back. Tests that want a timeout set 1 ms.
    int waitMs = 60000;
    // Set: each request is answered at once from another thread with this result and detail.
    bool answerAtOnce = false;
    int result = 0;
    int detail = 0;
    CGetEMapXmlThread* thread = nullptr;
    std::vector<std::thread> answerers;

    // Takes no lock, so it may run only when no pass can add another answerer.
    void JoinAnswerers()
    {
        for (std::thread& t : answerers)
            t.join();
        answerers.clear();
    }

    CGetEMapXmlThread::Services Services()
    {
        CGetEMapXmlThread::Services s;
        s.send = [this](LOGIC_COMMAND& command) {
            // Fetch calls this with the fetcher's lock held. A test must therefore not call a
            // fetcher method that locks while it holds this lock itself, or the two could
            // deadlock.
            std::lock_guard guard(lock);
            command.seq = nextSeq++;
            sent.push_back(command);
            if (answerAtOnce) {
                LOGIC_COMMAND answer = command;
                answer.kind = LK_RESPONSE;
                answer.result = result;
                records::AnswerStatus{.status = detail}.Write(answer);
                // OnAnswer needs the lock that Fetch holds during the submission, so calling it on
                // this thread would block forever. The new thread waits for that lock and delivers
                // once the request is stored.
                answerers.emplace_back([this, answer] { thread->OnAnswer(answer.id, answer); });
            }
            changed.notify_all();
            return 0;
        };
        s.startTimer = [this](int id) {
            std::lock_guard guard(lock);
            timers.push_back(id);
            changed.notify_all();
        };
        s.waitMs = [this] { return waitMs; };
        s.translate = [](const std::string& text) { return text; };
        return s;
    }
    bool WaitSent(size_t count)
    {
        std::unique_lock guard(lock);
        // Tests for "at least", so a request sent before the wait began counts too.
        return changed.wait_for(guard, kBound, [&] { return sent.size() >= count; });
    }
    bool WaitTimers(size_t count)
    {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, kBound, [&] { return timers.size() >= count; });
    }
    // Until the pass's run has returned (its thread waits to be joined).
    static bool WaitEnded(const CGetEMapXmlThread& fetcher)
    {
        // The end of run signals nothing, so the state is polled. Waiting for the timer is not
        // enough, as the pass starts it shortly before run returns.
        const auto until = std::chrono::steady_clock::now() + kBound;
        while (fetcher.state() != ThreadBase::kStopping && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return fetcher.state() == ThreadBase::kStopping;
    }
    LOGIC_COMMAND LastSent()
    {
        std::lock_guard guard(lock);
        // Needs at least one request sent, so wait with WaitSent or WaitTimers first. The copy
        // stays valid while later requests make the vector grow.
        return sent.back();
    }
};

LOGIC_COMMAND AnswerTo(const LOGIC_COMMAND& request, int result, int detail)
{
    // Copying the request carries over its id and sequence number, the two values OnAnswer
    // matches.
    LOGIC_COMMAND answer = request;
    answer.kind = LK_RESPONSE;
    answer.result = result;
    records::AnswerStatus{.status = detail}.Write(answer);
    return answer;
}

class EMapFetchTest : public ::testing::Test {
protected:
    FakeMain main;
    std::unique_ptr<CGetEMapXmlThread> thread;
    void SetUp() override
    {
        thread = std::make_unique<CGetEMapXmlThread>(main.Services());
        main.thread = thread.get();
    }
    void TearDown() override
    {
        // Stopping first ensures that no pass adds an answerer during the joins; the answerers
        // must end before the fetcher they call is destroyed.
        thread->stop();
        main.JoinAnswerers();
    }
};

TEST_F(EMapFetchTest, APassAsksForTheMapOnlyAndHandsEachAnswerToTheMainWindowAsItsText)
{
    // The detail matters only for result 6: 531 and 530 have texts of their own and 17 has none,
    // while 531 under result 3 is ignored.
    const struct {
        int result;
        int detail;
        bool fetched;
        const char* text;
    } cases[] = {
        {0, 0, true, "Success to get electric map XML"},
        {6, 531, false, "Failed to get electric map XML, reason: No map is allocated"},
        {6, 530, false, "Failed to get electric map XML, reason: Access database failed"},
        {6, 17, false, "Failed to get electric map XML, reason: unknown error"},
        {25, 0, false, "Failed to get electric map XML, reason: No organization"},
        {5, 0, false,
         "Failed to get electric map XML, reason: Connection to the server lost, please check the network!"},
        {3, 531, false, "Failed to get electric map XML, reason: unknown error"},
    };
    size_t round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ++round;
        // The stop joins the pass of the previous row, and FetchAll clears its fetched flag;
        // without that, the row after the successful one would send nothing.
        thread->stop();
        thread->FetchAll();
        ASSERT_TRUE(main.WaitSent(round));
        const LOGIC_COMMAND request = main.LastSent();
        EXPECT_EQ(request.id, LOT_Cms_GetMapDocument);
        EXPECT_EQ(request.kind, LK_REQUEST);
        // The fetcher must keep the number that the submission assigned, or the answer below would
        // be dropped.
        EXPECT_EQ(thread->Request(LOT_Cms_GetMapDocument).seq, request.seq);
        thread->OnAnswer(LOT_Cms_GetMapDocument, AnswerTo(request, c.result, c.detail));
        ASSERT_TRUE(main.WaitTimers(round));
        EXPECT_EQ(main.timers.back(), CGetEMapXmlThread::kTimerMap);
        EXPECT_EQ(thread->Arrived(LOT_Cms_GetMapDocument), c.fetched);
        EXPECT_EQ(thread->Fetched(LOT_Cms_GetMapDocument), c.fetched);
        EXPECT_EQ(thread->StatusText(LOT_Cms_GetMapDocument), c.text);
    }
    thread->stop();
    // The pass is stopped by now, so the list of requests is final.
    std::lock_guard guard(main.lock);
    for (const LOGIC_COMMAND& sent : main.sent)
        EXPECT_EQ(sent.id, LOT_Cms_GetMapDocument);  // the door and PE-device maps are never asked for
}

TEST_F(EMapFetchTest, AnswersOfKindsNotAskedForAreNotTaken)
{
    // The door and PE-device maps are kept only against their own request; none was sent.
    LOGIC_COMMAND door{};
    // The number stays 0, equal to that of the door map's cleared request, so only the id check
    // can reject this answer.
    door.id = LOT_Cms_GetServerFile6;
    thread->FetchAll();
    ASSERT_TRUE(main.WaitSent(1));
    thread->OnAnswer(LOT_Cms_GetServerFile6, door);
    EXPECT_EQ(thread->IsFetched(LOT_Cms_GetServerFile6), 0);
    EXPECT_EQ(thread->IsFetched(LOT_Cms_GetServerFile7), 0);
    EXPECT_EQ(thread->Refetch(LOT_Cms_GetOrganization), -1);
    EXPECT_EQ(thread->GetResultText(LOT_Cms_GetOrganization), "");
}

TEST_F(EMapFetchTest, NoAnswerWithinTheTenWaitsIsATimeoutAndALateAnswerIsNotUsed)
{
    // Ten waits of 1 ms let the pass time out almost at once.
    main.waitMs = 1;
    thread->FetchAll();
    ASSERT_TRUE(main.WaitTimers(1));
    EXPECT_EQ(thread->IsFetched(LOT_Cms_GetMapDocument), 0);
    EXPECT_EQ(thread->GetResultText(LOT_Cms_GetMapDocument), "Failed to get electric map XML, reason: Timeout");
    // The number still matches, so this success is stored, but the timeout mark stays set and
    // outweighs it.
    thread->OnAnswer(LOT_Cms_GetMapDocument, AnswerTo(main.LastSent(), 0, 0));
    EXPECT_EQ(thread->IsFetched(LOT_Cms_GetMapDocument), 0);
    EXPECT_FALSE(thread->Fetched(LOT_Cms_GetMapDocument));
}

TEST_F(EMapFetchTest, AnAnswerToAnEarlierRequestIsDropped)
{
    main.waitMs = 1;
    thread->FetchAll();
    ASSERT_TRUE(main.WaitTimers(1));
    const LOGIC_COMMAND first = main.LastSent();
    // Set between the passes, as a pass reads the period once at its start. The second pass must
    // not time out before its answer is handed in.
    main.waitMs = 60000;
    ASSERT_EQ(thread->Refetch(LOT_Cms_GetMapDocument), 0);
    ASSERT_TRUE(main.WaitSent(2));
    EXPECT_NE(main.LastSent().seq, first.seq);
    // If this success were taken, the text checked below would report success instead of the
    // missing map.
    thread->OnAnswer(LOT_Cms_GetMapDocument, AnswerTo(first, 0, 0));  // stale: dropped
    thread->OnAnswer(LOT_Cms_GetMapDocument, AnswerTo(main.LastSent(), 6, 531));
    ASSERT_TRUE(main.WaitTimers(2));
    EXPECT_EQ(thread->GetResultText(LOT_Cms_GetMapDocument),
              "Failed to get electric map XML, reason: No map is allocated");
}

TEST_F(EMapFetchTest, RefetchAfterAnEndedPassRunsAnotherPass)
{
    main.waitMs = 1;
    thread->FetchAll();
    ASSERT_TRUE(main.WaitTimers(1));
    // Five refetches after the first pass make the six requests counted below.
    for (size_t retry = 2; retry <= 6; ++retry) {
        ASSERT_EQ(thread->Refetch(LOT_Cms_GetMapDocument), 0);
        ASSERT_TRUE(main.WaitTimers(retry));
    }
    std::lock_guard guard(main.lock);
    EXPECT_EQ(main.sent.size(), 6u);
}

// A new fetch after a pass has ended (without a stop between) runs a pass of its own, and the
// ended pass's thread is joined: by the new fetch, or when the main window takes the result.
TEST_F(EMapFetchTest, AFetchAfterAnEndedPassJoinsItAndRunsAnotherPass)
{
    main.answerAtOnce = true;
    thread->FetchAll();
    ASSERT_TRUE(main.WaitTimers(1));
    ASSERT_TRUE(FakeMain::WaitEnded(*thread));
    thread->FetchAll();
    ASSERT_TRUE(main.WaitSent(2));
    ASSERT_TRUE(main.WaitTimers(2));
    // StatusText joins just a pass that has ended and leaves a running one alone, so the state
    // checked below depends on this wait.
    ASSERT_TRUE(FakeMain::WaitEnded(*thread));
    EXPECT_EQ(thread->StatusText(LOT_Cms_GetMapDocument), "Success to get electric map XML");
    EXPECT_EQ(thread->state(), ThreadBase::kIdle);  // joined: no thread is left behind
}

TEST_F(EMapFetchTest, AnAnswerGivenBeforeTheSubmissionReturnsIsKept)
{
    main.answerAtOnce = true;
    // Whether the answerer runs before the submission returns is a matter of timing, so many
    // rounds are tried. A lost answer would leave the pass in its 60 s wait, and WaitTimers would
    // fail after 30 s.
    for (size_t round = 1; round <= 20; ++round) {
        thread->stop();
        thread->FetchAll();
        ASSERT_TRUE(main.WaitTimers(round));
        ASSERT_EQ(thread->IsFetched(LOT_Cms_GetMapDocument), 1) << round;
    }
}

TEST_F(EMapFetchTest, StoppingWhileWaitingEndsThePassWithoutATimer)
{
    thread->FetchAll();
    ASSERT_TRUE(main.WaitSent(1));
    // The pass has a 60 s period ahead of it; the stop has to wake it and join it, after which no
    // timer can follow.
    EXPECT_TRUE(thread->stop());
    std::lock_guard guard(main.lock);
    EXPECT_TRUE(main.timers.empty());
}

TEST_F(EMapFetchTest, AFetchedMapIsNotAskedForAgainUntilFetchAll)
{
    main.answerAtOnce = true;
    thread->FetchAll();
    ASSERT_TRUE(main.WaitTimers(1));
    thread->stop();
    thread->start();  // a pass with the map fetched does nothing
    // Joins the second pass, so a request it might have sent would already be in the count below.
    thread->stop();
    {
        std::lock_guard guard(main.lock);
        EXPECT_EQ(main.sent.size(), 1u);
    }
    thread->FetchAll();
    ASSERT_TRUE(main.WaitSent(2));
}

}  // namespace
