// The device tree panel's decisions as tables: which items refuse to expand on each tree, and what
// opening a camera comes to with the message of each refusal.
#include "client/devtree/devictreerules.h"

#include <gtest/gtest.h>

#include "ui/toolkit/devicetree.h"

namespace {

using Tree = DevicTreeRules::Tree;
using Shown = DevicTreeRules::Shown;

// Compares neighbouring rows that differ in one value, so a failure points to the rule behind it:
// an offline device on the organisation tree is refused, and is allowed again by either online or
// editing alone.
TEST(DevicTreeRules, OfflineDevicesRefuseToExpandUnlessAProjectIsBeingEdited)
{
    constexpr int kDevice = IOrganizationView::kDevice;
    constexpr int kMatrix = IOrganizationView::kMatrix;
    constexpr int kDecoder = IOrganizationView::kDecoder;
    constexpr int kChannel = IOrganizationView::kChannel;
    // An offline matrix is refused on the organisation tree but not on the result tree; an offline
    // decoder is refused on both of those, yet not on the alarm-output tree.
    const struct {
        Tree tree;
        int type;
        bool online, editing, refused;
    } cases[] = {
        {Tree::kOrganization, kDevice, false, false, true},   {Tree::kOrganization, kDevice, true, false, false},
        {Tree::kOrganization, kDevice, false, true, false},   {Tree::kOrganization, kMatrix, false, false, true},
        {Tree::kOrganization, kChannel, false, false, false}, {Tree::kOrganization, kDecoder, false, true, true},
        {Tree::kResult, kDevice, false, false, true},         {Tree::kResult, kDevice, false, true, false},
        {Tree::kResult, kMatrix, false, false, false},        {Tree::kResult, kDecoder, false, false, true},
        {Tree::kAlarmOut, kDevice, false, true, true},        {Tree::kAlarmOut, kDevice, true, false, false},
        {Tree::kAlarmOut, kDecoder, false, false, false},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports each wrong row,
    // identified by the streamed values.
    for (const auto& c : cases)
        EXPECT_EQ(DevicTreeRules::RefusesExpand(c.tree, c.type, c.online, c.editing), c.refused)
            << static_cast<int>(c.tree) << " type " << c.type << " online " << c.online << " editing " << c.editing;
}

TEST(DevicTreeRules, OpeningNeedsAWindowNoRunningProjectAnOnlineCameraAndTheRight)
{
    // Open is filled by position: window, projectRunning, online, right. Each refusing row also
    // fails the checks that come after its own, so swapping two neighbouring checks in CheckOpen
    // would change an expected answer.
    const struct {
        DevicTreeRules::Open open;
        Shown shown;
        const char* message;
    } cases[] = {
        {{3, false, true, true}, Shown::kOpened, ""},
        {{-1, true, false, false}, Shown::kBox, "Please select a window!"},  // the window first
        {{0, true, false, false}, Shown::kWindowText, "Monitor project is running"},
        {{0, false, false, false}, Shown::kNothing, ""},
        {{0, false, true, false}, Shown::kWindowText, "No right to monitor"},
    };
    for (const auto& c : cases) {
        const DevicTreeRules::OpenStep step = DevicTreeRules::CheckOpen(c.open);
        EXPECT_EQ(step.shown, c.shown) << c.open.window << c.open.projectRunning << c.open.online << c.open.right;
        // The message is a std::string, so this compares characters and not pointers.
        EXPECT_EQ(step.message, c.message) << c.open.window << c.open.projectRunning << c.open.online;
    }
}

}  // namespace
