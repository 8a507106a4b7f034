/*
 * Checks how sent requests are paired with answers by sequence number and operation, and how
 * entries leave the table: by a matching answer, by age, or all together. Times are passed in as
 * plain numbers, so no test waits for a clock. Each test fills a table of its own.
 */
#include "logic/session/inflighttable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "protocol/rud/rudoperationid.h"

namespace {

LOGIC_MESSAGE Requester(int32_t id, int32_t seq)
{
    LOGIC_MESSAGE m;
    std::memset(&m, 0, sizeof(m));
    m.id = id;
    m.seq = seq;
    return m;
}

TEST(InFlightTable, AnswerTakesItsEntryOnceWithTheRequester)
{
    CInFlightTable table;
    const LOGIC_MESSAGE asked = Requester(LOT_Cms_GetUserGroups, 5);
    table.Add(7, RUDOP_cuGetUserGroups, &asked, 1000);
    table.Add(8, RUDOP_cuHeartbeat, nullptr, 1000);
    RUD_IN_FLIGHT sent;
    EXPECT_EQ(table.Take(7, RUDOP_cuEnvQuery, &sent), CInFlightTable::kStrayAnswer);  // stays for its own
    ASSERT_EQ(table.Take(7, RUDOP_cuGetUserGroups, &sent), CInFlightTable::kMatched);
    EXPECT_TRUE(sent.hasRequester);
    EXPECT_EQ(sent.requester.seq, 5);
    // The match above removed the entry, so a repeated answer finds nothing.
    EXPECT_EQ(table.Take(7, RUDOP_cuGetUserGroups, &sent), CInFlightTable::kNotAwaited);
    ASSERT_EQ(table.Take(8, RUDOP_cuHeartbeat, &sent), CInFlightTable::kMatched);
    EXPECT_FALSE(sent.hasRequester);
    EXPECT_EQ(table.Size(), 0u);
}

TEST(InFlightTable, TimeOutTakesWhatIsOldEnough)
{
    CInFlightTable table;
    const LOGIC_MESSAGE asked = Requester(LOT_Cms_Login, 1);
    table.Add(1, RUDOP_cuLogin, &asked, 1000);
    table.Add(2, RUDOP_cuGetUserGroups, nullptr, 5000);
    table.Add(3, RUDOP_cuGetFile, nullptr, 5500);

    std::vector<RUD_IN_FLIGHT> expired;
    // The request added at 1000 is 4999 ms old here and stays; at 6000 it is exactly 5000 and
    // goes, so the limit is inclusive.
    table.TakeExpired(5999, 5000, &expired);
    EXPECT_TRUE(expired.empty());
    table.TakeExpired(6000, 5000, &expired);
    ASSERT_EQ(expired.size(), 1u);
    EXPECT_EQ(expired[0].sequence, 1u);
    EXPECT_EQ(expired[0].requester.id, LOT_Cms_Login);
    // The ages are now 5500 and 5000, so both go. They are appended to the entry already in the
    // list, which makes three.
    table.TakeExpired(10500, 5000, &expired);
    ASSERT_EQ(expired.size(), 3u);
    EXPECT_EQ(table.Size(), 0u);
}

// A lost connection: every entry goes at once, whatever its age, and no later answer finds one.
TEST(InFlightTable, ALostConnectionTakesEveryEntry)
{
    CInFlightTable table;
    const LOGIC_MESSAGE asked = Requester(LOT_Cms_Login, 1);
    table.Add(4, RUDOP_cuLogin, &asked, 1000);
    table.Add(2, RUDOP_cuGetUserGroups, nullptr, 5000);
    std::vector<RUD_IN_FLIGHT> lost;
    table.TakeAll(&lost);
    ASSERT_EQ(lost.size(), 2u);
    // Number 4 was added first, yet 2 comes out first: the order is by sequence number.
    EXPECT_EQ(lost[0].sequence, 2u);
    EXPECT_EQ(lost[1].sequence, 4u);
    EXPECT_TRUE(lost[1].hasRequester);
    EXPECT_EQ(lost[1].requester.id, LOT_Cms_Login);
    EXPECT_EQ(table.Size(), 0u);
    RUD_IN_FLIGHT sent;
    EXPECT_EQ(table.Take(4, RUDOP_cuLogin, &sent), CInFlightTable::kNotAwaited);
}

}  // namespace
