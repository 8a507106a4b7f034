/*
 * Checks that CAnswerWaits matches answers to waits by number, gives each out once and limits how
 * many it keeps.
 */
#include "client/config/answerwaits.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

LOGIC_COMMAND AnswerOf(int32_t seq, int32_t result = 0)
{
    LOGIC_COMMAND answer{};
    answer.seq = seq;
    answer.kind = LK_RESPONSE;
    answer.result = result;
    return answer;
}

TEST(AnswerWaits, AnAnswerThatCameBeforeItsWaitIsTakenOnce)
{
    CAnswerWaits waits;
    waits.Keep(AnswerOf(5, 3));
    LOGIC_COMMAND answer{};
    ASSERT_TRUE(waits.Wait(5, 10000, &answer));
    EXPECT_EQ(answer.result, 3);
    // The first wait removed the answer, so this one runs out after 1 ms.
    EXPECT_FALSE(waits.Wait(5, 1, &answer));
}

TEST(AnswerWaits, ALateAnswerOfAnotherRequestDoesNotEndTheWait)
{
    CAnswerWaits waits;
    waits.Keep(AnswerOf(1));
    LOGIC_COMMAND answer{};
    EXPECT_FALSE(waits.Wait(2, 20, &answer));
    // The thread plays the logic thread, so the answer may come before or during the wait; both
    // must work.
    std::thread logic([&] { waits.Keep(AnswerOf(2, 6)); });
    ASSERT_TRUE(waits.Wait(2, 10000, &answer));
    logic.join();
    EXPECT_EQ(answer.seq, 2);
    EXPECT_EQ(answer.result, 6);
}

TEST(AnswerWaits, AnswersNobodyTakesAreDroppedOldestFirstBeyondSixteen)
{
    CAnswerWaits waits;
    // Seventeen is one over the limit: 1 must be gone, while 2 and 17, the two ends of what
    // remains, are still there.
    for (int32_t seq = 1; seq <= 17; ++seq)
        waits.Keep(AnswerOf(seq));
    LOGIC_COMMAND answer{};
    EXPECT_FALSE(waits.Wait(1, 1, &answer));
    EXPECT_TRUE(waits.Wait(2, 1, &answer));
    EXPECT_TRUE(waits.Wait(17, 1, &answer));
}

}  // namespace
