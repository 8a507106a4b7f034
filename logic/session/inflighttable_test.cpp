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
    EXPECT_EQ(table.Take(7, RUDOP_cuGetUserGroups, &sent), CInFlightTable::kNotAwaited);
    ASSERT_EQ(table.Take(8, RUDOP_cuHeartbeat, &sent), CInFlightTable::kMatched);
    EXPECT_FALSE(sent.hasRequester);
    EXPECT_EQ(table.Size(), 0u);
}

TEST(InFlightTable, TimeOutTakesWhatIsOldEnoughAlsoFromALostConnection)
{
    CInFlightTable table;
    const LOGIC_MESSAGE asked = Requester(LOT_Cms_Login, 1);
    table.Add(1, RUDOP_cuLogin, &asked, 1000);
    table.Add(2, RUDOP_cuGetUserGroups, nullptr, 5000);
    table.MarkConnectionLost();
    RUD_IN_FLIGHT sent;
    EXPECT_EQ(table.Take(1, RUDOP_cuLogin, &sent), CInFlightTable::kNotAwaited);  // the connection went
    table.Add(3, RUDOP_cuGetFile, nullptr, 5500);

    std::vector<RUD_IN_FLIGHT> expired;
    table.TakeExpired(5999, 5000, &expired);
    EXPECT_TRUE(expired.empty());
    table.TakeExpired(6000, 5000, &expired);
    ASSERT_EQ(expired.size(), 1u);
    EXPECT_EQ(expired[0].sequence, 1u);
    EXPECT_EQ(expired[0].requester.id, LOT_Cms_Login);
    table.TakeExpired(10500, 5000, &expired);
    ASSERT_EQ(expired.size(), 3u);
    EXPECT_EQ(table.Size(), 0u);
}

}  // namespace
