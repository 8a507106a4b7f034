/*
 * Checks that CRtspConnectionPool keys its connections by address set and that an answer finds its
 * way back to the owning processor. The first test needs no server, as it looks only at keys,
 * lookups and refusals after a drop. The second starts the owner, points a pool at a silent
 * loopback server and lets the time-out produce the answer.
 */
#include "logic/media/rtspconnectionpool.h"

#include <gtest/gtest.h>

#include <cstring>

#include "logic/core/records/records.h"
#include "logic/test/collectingprocessor.h"
#include "logic/test/silentmediaserver.h"

namespace {

LOGIC_MESSAGE SetupRequest()
{
    LOGIC_MESSAGE m;
    // Cleared before anything is filled in: a later memset would wipe the id, the kind and the
    // written record.
    std::memset(&m, 0, sizeof(m));
    m.id = LOT_Rtsp_Setup;
    m.kind = LK_REQUEST;
    records::RtspRequest{.url = "rtsp://127.0.0.1/cam"}.Write(m);
    return m;
}

// One connection per address set, found again by its addresses; a dropped one takes no request.
TEST(RtspConnectionPool, OneConnectionPerAddressSet)
{
    CollectingProcessor owner("pool-owner");
    CRtspConnectionPool pool(&owner);
    RtspAddressList a;
    ParseRtspAddressList("rtsp://127.0.0.1:1/a|127.0.0.1:2", &a);
    RtspAddressList sameAsA;
    // The same two host and port pairs as a, but with the scheme and path on the other entry, so
    // neither may affect the key.
    ParseRtspAddressList("127.0.0.1:1|rtsp://127.0.0.1:2/b", &sameAsA);
    RtspAddressList b;
    ParseRtspAddressList("rtsp://127.0.0.1:3/a", &b);
    const int64_t keyA = pool.Acquire(a);
    EXPECT_NE(keyA, 0);
    EXPECT_EQ(pool.Acquire(sameAsA), keyA);
    const int64_t keyB = pool.Acquire(b);
    EXPECT_NE(keyB, keyA);
    EXPECT_EQ(pool.Count(), 2u);
    EXPECT_EQ(pool.FindMatching(b), keyB);
    pool.Drop(keyB);
    EXPECT_EQ(pool.FindMatching(b), 0);
    EXPECT_FALSE(pool.Has(keyB));
    EXPECT_EQ(pool.Send(keyB, SetupRequest()), -1);
    char address[20];
    EXPECT_FALSE(pool.CurrentAddress(keyB, address, sizeof(address)));
    pool.Clear();
    EXPECT_EQ(pool.Count(), 0u);
}

// A request sent through the pool is kept pending with the owner and answered to it: here by the
// answer time-out, because the server never answers.
TEST(RtspConnectionPool, AnswersComeBackToTheOwner)
{
    SilentMediaServer server;
    SetRtspAnswerTimeoutMs(300);
    CollectingProcessor owner("pool-owner");
    owner.start();
    {
        // The inner block ends the pool while the owner and server still exist, and before the
        // default time-out is put back.
        CRtspConnectionPool pool(&owner);
        RtspAddressList list;
        std::string route = "rtsp://127.0.0.1:" + std::to_string(server.port()) + "/cam";
        ParseRtspAddressList(route.c_str(), &list);
        const int64_t key = pool.Acquire(list);
        const int32_t seq = pool.Send(key, SetupRequest());
        EXPECT_GT(seq, 0);
        ASSERT_TRUE(owner.Received().WaitFor(1, 20000));
        const LOGIC_MESSAGE answer = owner.Received().Message(0);
        EXPECT_EQ(answer.seq, seq);
        EXPECT_EQ(answer.result, LR_RTSP_STATUS);
        EXPECT_EQ(records::RtspAnswerFrom::Read(answer).connection, key);
        EXPECT_EQ(owner.PendingCount(), 0u);
        EXPECT_EQ(server.Count("SETUP"), 1u);
    }
    SetRtspAnswerTimeoutMs(kDefaultRtspAnswerTimeoutMs);
}

}  // namespace
