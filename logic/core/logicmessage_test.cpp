/*
 * Checks three helpers of the message layer: the module a UI command id is routed to, the result a
 * caller hears when a route request fails, and the addressed message made from a UI command. The
 * first two run over tables, and each failure prints the id or result of its row, so a new range
 * or code is covered by adding one.
 */
#include "logic/core/logicmessage.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(RouteUiCode, EveryRangeAndItsEdges)
{
    struct Case {
        int32_t id;
        int32_t module;
    };
    // Ranges are checked at both ends and just outside them: 1002 and 1199 go to LM_LIVE_VIEW,
    // while 1001 and 1200 fall to LM_LOGIC. The range from 2502 to 2599 gives LM_NONE instead of
    // that fallback.
    const Case cases[] = {
        {0, LM_LOGIC},           {951, LM_LOGIC},  {1001, LM_LOGIC},    {1002, LM_LIVE_VIEW}, {1199, LM_LIVE_VIEW},
        {1200, LM_LOGIC},        {1201, LM_LOGIC}, {1202, LM_PLAYBACK}, {1399, LM_PLAYBACK},  {1400, LM_LOGIC},
        {1401, LM_LOGIC},        {1402, LM_PTZ},   {1599, LM_PTZ},      {1600, LM_LOGIC},     {1601, LM_LOGIC},
        {1602, LM_CMS},          {1799, LM_CMS},   {1800, LM_LOGIC},    {1801, LM_LOGIC},     {1802, LM_DMS},
        {1850, LM_DMS},          {1899, LM_DMS},   {1900, LM_LOGIC},    {1904, LM_LOGIC},     {2101, LM_LOGIC},
        {2102, LM_TALK},         {2199, LM_TALK},  {2200, LM_LOGIC},    {2301, LM_LOGIC},     {2302, LM_ALARM_SEARCH},
        {2399, LM_ALARM_SEARCH}, {2400, LM_LOGIC}, {2450, LM_LOGIC},    {2501, LM_LOGIC},     {2502, LM_NONE},
        {2599, LM_NONE},         {2600, LM_LOGIC}, {2601, LM_LOGIC},    {2602, LM_RTSP},      {2699, LM_RTSP},
        {2700, LM_LOGIC},        {2701, LM_LOGIC}, {2702, LM_IVS},      {2799, LM_IVS},       {2800, LM_LOGIC},
        {-1, LM_LOGIC},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RouteUiCode(c.id), c.module) << "id " << c.id;
    }
}

// A route request that never came back keeps its own result, so the window says a time-out or a
// loss; a route refused or unreadable is the caller's refusal.
TEST(RouteFailureResult, ARouteThatNeverCameIsPassedOnAsItWas)
{
    constexpr int32_t kRefused = 99;
    const struct {
        int32_t result;
        int32_t heard;
    } cases[] = {
        {LR_TIMED_OUT, LR_TIMED_OUT}, {LR_CONNECTION_LOST, LR_CONNECTION_LOST},
        {LR_HTTP_STATUS, kRefused},   {LR_BAD_ANSWER, kRefused},
        {LR_NO_DMS_ROUTE, kRefused},  {LR_ENCODE_FAILED, kRefused},
        {LR_RTSP_STATUS, kRefused},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RouteFailureResult(c.result, kRefused), c.heard) << c.result;
}

TEST(MakeUiMessage, CopiesTheCommandAndAddressesByRange)
{
    LOGIC_COMMAND cmd;
    // The nonzero fill gives every byte a value to compare, so a part of the command that was
    // zeroed instead of copied fails the memcmp below.
    std::memset(&cmd, 0x5A, sizeof(cmd));
    cmd.id = 1009;
    LOGIC_MESSAGE msg = MakeUiMessage(cmd);
    EXPECT_EQ(std::memcmp(&msg, &cmd, sizeof(cmd)), 0);
    EXPECT_EQ(msg.src.module, LM_UI);
    EXPECT_EQ(msg.src.key, 0);
    EXPECT_EQ(msg.dst.module, LM_LIVE_VIEW);
    EXPECT_EQ(msg.dst.key, 0);
}

}  // namespace
