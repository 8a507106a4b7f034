/*
 * Checks the switch with fixed round trips: one sequence run through a single object, where the
 * bad count and flag carry over, and a table of single probes on fresh objects.
 */
#include "logic/session/transportswitch.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t kGood = 10;   // level below 9
constexpr int64_t kBad = 2000;  // level 9

TEST(TransportSwitch, AutomaticGoesToTcpAfterTwoBadUdpMeasuresAndBackAfterAGoodOne)
{
    CTransportSwitch sw;
    using S = CTransportSwitch;
    int32_t flag = 0;
    // The good second step clears the first bad one, so the switch to TCP comes at the fourth
    // step, not the third. The last bad measure gives -1 because the count starts again after the
    // return to UDP.
    const struct {
        int64_t ms;
        int32_t newFlag;
    } kSteps[] = {{kBad, -1}, {kGood, -1}, {kBad, -1}, {kBad, 1}, {kBad, -1}, {kGood, 0}, {kBad, -1}};
    for (const auto& step : kSteps) {
        const S::Outcome out = sw.OnProbe(S::kUdpProbe, step.ms, S::kAutomatic, flag);
        EXPECT_TRUE(out.storeLevel);
        EXPECT_EQ(out.newTcpFlag, step.newFlag) << step.ms;
        if (out.newTcpFlag >= 0) {
            flag = out.newTcpFlag;
        }
    }
}

TEST(TransportSwitch, WhichProbeGivesTheLevel)
{
    using S = CTransportSwitch;
    const struct {
        int32_t probe;
        int32_t setting;
        int32_t tcpFlag;
        bool stores;
    } kCases[] = {
        {S::kUdpProbe, S::kUdp, 0, true},       {S::kUdpProbe, S::kTcp, 0, false},
        {S::kTcpProbe, S::kTcp, 0, true},       {S::kTcpProbe, S::kUdp, 1, false},
        {S::kTcpProbe, S::kAutomatic, 1, true}, {S::kTcpProbe, S::kAutomatic, 0, false},
        {S::kUdpProbe, S::kAutomatic, 1, true}, {7, S::kAutomatic, 0, false},
    };
    for (const auto& c : kCases) {
        // A new object for each case keeps the bad count at 1 or below.
        CTransportSwitch sw;
        const S::Outcome out = sw.OnProbe(c.probe, kBad, c.setting, c.tcpFlag);
        EXPECT_EQ(out.storeLevel, c.stores) << c.probe << " " << c.setting << " " << c.tcpFlag;
        if (c.setting != S::kAutomatic) {
            EXPECT_EQ(out.newTcpFlag, -1);
        }
    }
}

}  // namespace
