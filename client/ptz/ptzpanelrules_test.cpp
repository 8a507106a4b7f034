// The PTZ panel's decisions as tables: what a refresh for a window applies to, which windows are
// refreshed for what asked, the state buttons of a camera's window and the panel's height.
#include "client/ptz/ptzpanelrules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Target = PtzPanelRules::Target;
using Height = PtzPanelRules::Height;

// Made from 0 and then given just busy and kind, so a table row can name a window by two numbers.
WND_VIDEO_INFO Window(int busy, int kind)
{
    WND_VIDEO_INFO record(0);
    record.busy = busy;
    record.kind = kind;
    return record;
}

TEST(PtzPanelRules, ARefreshResetsForNoWindowOrAGroupAndLooksAtOtherCameras)
{
    const WND_VIDEO_INFO live = Window(1, 1);
    const WND_VIDEO_INFO group = Window(1, 4);
    const WND_VIDEO_INFO idleGroup = Window(0, 4);
    // Each row pairs a window number with a record, and the order of the checks shows in them.
    // Window -1 resets even with a live record beside it, while window 2 with no record does
    // nothing. Kind 4 resets only while busy is 1: the idle group, busy 0 and kind 4, counts as a
    // camera.
    const struct {
        int window;
        const WND_VIDEO_INFO* record;
        Target target;
    } cases[] = {
        {-1, &live, Target::kReset},    {-1, nullptr, Target::kReset}, {2, &group, Target::kReset},
        {2, nullptr, Target::kNothing}, {2, &live, Target::kCamera},   {2, &idleGroup, Target::kCamera},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PtzPanelRules::TargetOf(c.window, c.record), c.target) << c.window;
}

TEST(PtzPanelRules, OnlyLiveWindowsAreRefreshedAndEachAskTakesItsKind)
{
    // With neither flag set, busy windows of kind 1 and 3 are refreshed and kind 2 is not.
    // videoStarted narrows that to kind 1 and projectOnly to kind 3, so {1, 3} passes with
    // projectOnly and fails with videoStarted. No row sets both flags.
    const struct {
        int busy, kind;
        bool videoStarted, projectOnly, refreshed;
    } cases[] = {
        {1, 1, false, false, true},  {1, 3, false, false, true}, {1, 2, false, false, false},
        {0, 1, false, false, false}, {1, 1, true, false, true},  {1, 3, true, false, false},
        {1, 3, false, true, true},   {1, 1, false, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PtzPanelRules::Refreshes(Window(c.busy, c.kind), c.videoStarted, c.projectOnly), c.refreshed)
            << c.busy << " " << c.kind << " " << c.videoStarted << c.projectOnly;
}

TEST(PtzPanelRules, TheStateButtonsFollowTheWindowTheCruiseAndTheLock)
{
    WND_VIDEO_INFO record = Window(1, 1);
    record.simulateMode = 1;
    record.lightOn = 1;
    // The second argument is the cruise and the third the lock; the later call swaps the two
    // values, so a mix-up of them would fail here.
    PtzPanelRules::Buttons buttons = PtzPanelRules::ButtonsOf(record, false, true);
    EXPECT_TRUE(buttons.simulate);
    EXPECT_FALSE(buttons.sit);
    EXPECT_FALSE(buttons.wiper);
    EXPECT_TRUE(buttons.light);
    EXPECT_FALSE(buttons.cruise);
    EXPECT_TRUE(buttons.lock);
    // Through std::string the characters are compared; two plain char pointers would be compared
    // by address.
    EXPECT_EQ(std::string(buttons.cruiseText), "Start");
    record.sitMode = 1;
    record.rainBrushOn = 1;
    buttons = PtzPanelRules::ButtonsOf(record, true, false);
    EXPECT_TRUE(buttons.sit);
    EXPECT_TRUE(buttons.wiper);
    EXPECT_TRUE(buttons.cruise);
    EXPECT_FALSE(buttons.lock);
    EXPECT_EQ(std::string(buttons.cruiseText), "Stop");
    EXPECT_EQ(std::string(PtzPanelRules::AutoFlipText(record)), "Auto-Flip");
    // The same record gives the other text once this one field changes.
    record.autoFlipOn = 1;
    EXPECT_EQ(std::string(PtzPanelRules::AutoFlipText(record)), "Stop");
}

TEST(PtzPanelRules, ThePanelIsTallForTheAdvancedRightAndShortAgainForThePtzRightAlone)
{
    // The current height decides whether there is anything to do: the advanced right asks for
    // kTall only when the panel is not tall yet. The PTZ right alone shortens a tall panel, but
    // with neither right a tall panel keeps its height.
    const struct {
        bool advanced, ptz, tall;
        Height height;
    } cases[] = {
        {true, true, false, Height::kTall},   {true, false, false, Height::kTall}, {true, true, true, Height::kKeep},
        {false, true, true, Height::kShort},  {false, true, false, Height::kKeep}, {false, false, true, Height::kKeep},
        {false, false, false, Height::kKeep},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PtzPanelRules::HeightFor(c.advanced, c.ptz, c.tall), c.height) << c.advanced << c.ptz << c.tall;
}

}  // namespace
