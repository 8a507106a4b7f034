// The alarm video window's decisions as tables.
#include "client/alarmwnd/alarmvideorules.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using alarmvideorules::ChooseWindow;
using alarmvideorules::Windows;

// Each row makes one ChooseWindow call and checks the window as well as the rotation left behind,
// since the next call in turn continues from that value.
TEST(AlarmVideoRules, AVideoGoesToTheAskedOrFirstFreeWindowElseInTurnOrBehindTheShortestQueue)
{
    const struct {
        const char* what;
        std::vector<bool> busy;
        std::vector<size_t> waiting;
        int talk;
        int asked;
        bool autoSelect;
        bool cover;
        // Starting values differ from the expected ones where a change matters: "first free"
        // starts at 3 and must end at 0, while "asked" starts at 1 and must keep it.
        int rotation;
        int window;
        // In "past the talk" the turn stands at 1, the talk's own window, so it moves on to 2,
        // returns that and wraps to 0.
        int rotationAfter;
    } cases[] = {
        {"no window", {}, {}, -1, 0, true, true, 0, -1, 0},
        {"asked", {true, true, true, true}, {0, 0, 0, 0}, -1, 2, false, true, 1, 2, 1},
        {"asked beyond", {false, false}, {0, 0}, -1, 2, false, true, 1, -1, 1},
        {"first free", {true, false, false, true}, {0, 0, 0, 0}, -1, 0, true, false, 3, 1, 0},
        {"in turn", {true, true, true, true}, {0, 0, 0, 0}, -1, 0, true, true, 1, 1, 2},
        {"in turn wraps", {true, true, true, true}, {0, 0, 0, 0}, -1, 0, true, true, 3, 3, 0},
        {"in turn from beyond", {true, true}, {0, 0}, -1, 0, true, true, 5, 0, 1},
        {"past the talk", {true, true, true}, {0, 0, 0}, 1, 0, true, true, 1, 2, 0},
        {"only the talk", {true}, {0}, 0, 0, true, true, 0, 0, 0},
        {"shortest queue", {true, true, true}, {3, 1, 1}, -1, 0, true, false, 0, 1, 0},
        {"first of the shortest", {true, true}, {2, 2}, -1, 0, true, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        Windows windows;
        windows.busy = c.busy;
        windows.waiting = c.waiting;
        windows.talkWindow = c.talk;
        // A copy, because the rows are const and the call writes through the pointer.
        int rotation = c.rotation;
        EXPECT_EQ(ChooseWindow(windows, c.asked, c.autoSelect, c.cover, &rotation), c.window) << c.what;
        EXPECT_EQ(rotation, c.rotationAfter) << c.what;
    }
}

// The text follows running alone, while enabled needs a target in every case. The with flag
// matters only while a talk runs, so the rows without one leave it false.
TEST(AlarmVideoRules, TheTalkButtonStartsATalkWithTheWindowsCameraOrStopsItsOwn)
{
    const struct {
        bool running;
        bool target;
        bool with;
        const char* text;
        bool enabled;
    } cases[] = {
        {false, false, false, "StartTalk", false}, {false, true, false, "StartTalk", true},
        {true, true, false, "StopTalk", false},    {true, true, true, "StopTalk", true},
        {true, false, false, "StopTalk", false},
    };
    for (const auto& c : cases) {
        const alarmvideorules::TalkButton button = alarmvideorules::TalkButtonOf(c.running, c.target, c.with);
        // The flags are printed in the order running, target, with, which identifies the failing
        // row.
        EXPECT_EQ(button.text, c.text) << c.running << c.target << c.with;
        EXPECT_EQ(button.enabled, c.enabled) << c.running << c.target << c.with;
    }
}

}  // namespace
