// The linkage dialogs' decisions as tables: the settings in the order they are checked, the
// window "auto" takes, and the checks of a link and an unlink with the message each gives.
#include "client/alarmcfg/alarmlinkrules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using alarmlinkrules::Target;

// Rows with more than one bad setting pin the order of the checks: an empty stay hides a bad
// preset, and a bad preset hides a missing window selection.
TEST(AlarmLinkRules, TheVideoSettingsAreCheckedStayPresetWindow)
{
    const std::string stayRange = "The stay time should be between 10 seconds and 12 hours!";
    const std::string presetRange = "Preset pos value must between 1 and 128!";
    // stayValue and presetValue are expected on refusals too. A refused stay leaves 0 and the
    // preset unread at 255, while a refused preset keeps the stay of 20 that had already passed.
    const struct {
        const char* stay;
        const char* preset;
        int window;  // the window box's selection: 0 "auto", -1 none
        std::vector<int> used;
        std::string message;
        int stayValue;
        int presetValue;
    } cases[] = {
        {"", "", 0, {}, "Stay time can't be empty!", 0, 255},
        {"9", "", 0, {}, stayRange, 0, 255},
        {"10", "", 0, {}, "", 10, 255},
        {"43200", "", 0, {}, "", 43200, 255},
        {"43201", "", 0, {}, stayRange, 0, 255},
        {"99999999999", "", 0, {}, stayRange, 0, 255},
        {"", "999", -1, {}, "Stay time can't be empty!", 0, 255},  // the stay first
        {"20", "1", 0, {}, "", 20, 1},
        {"20", "128", 0, {}, "", 20, 128},
        {"20", "129", 0, {}, presetRange, 20, 255},
        {"20", "0", 0, {}, presetRange, 20, 255},
        {"20", "9999999999", 0, {}, presetRange, 20, 255},
        {"20", "0", -1, {}, presetRange, 20, 255},  // the preset before the window
        {"20", "", -1, {}, "Please select the window number!", 20, 255},
        {"20", "", 3, {}, "", 20, 255},
        {"20", "", 3, {0, 2}, "Current window exists!", 20, 255},  // box item 3 is window 2
        {"20", "", 2, {0, 2}, "", 20, 255},
        {"20", "", 0, {0, 1, 2}, "", 20, 255},  // "auto" is no window in use
    };
    for (const auto& c : cases) {
        // Names the row in a failure, since the three expectations below are shared by all the
        // rows.
        SCOPED_TRACE(std::string(c.stay) + "/" + c.preset + "/" + std::to_string(c.window));
        const alarmlinkrules::VideoValues values =
            alarmlinkrules::CheckVideoSettings({c.stay, c.preset, c.window, c.used});
        EXPECT_EQ(values.message, c.message);
        EXPECT_EQ(values.stay, c.stayValue);
        EXPECT_EQ(values.preset, c.presetValue);
    }
}

// The answer must be the lowest gap and not the count or the highest used window plus one: {0, 1,
// 2, 4, 5} gives 3, and the unsorted {3, 1, 0} gives 2.
TEST(AlarmLinkRules, AutoTakesTheSmallestFreeWindowWithinTheAlarmWindows)
{
    const struct {
        std::vector<int> used;
        int maxWindows;
        int window;
    } cases[] = {
        {{}, 9, 0},
        {{0, 1, 2, 4, 5}, 9, 3},
        {{3, 1, 0}, 9, 2},
        {{0, 1, 2, 3, 4, 5, 6, 7}, 9, 8},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8}, 9, -1},
        {{}, 0, -1},
        {[] {
             // Fills windows 0 to 254, so the first free one is 255. That is below the 1000 alarm
             // windows, so only the limit of what a policy can hold turns the result into -1.
             std::vector<int> all;
             for (int w = 0; w < 255; ++w)
                 all.push_back(w);
             return all;
         }(),
         1000, -1},  // a policy's window stops at 254
    };
    for (const auto& c : cases)
        EXPECT_EQ(alarmlinkrules::AutoWindow(c.used, c.maxWindows), c.window) << c.used.size() << "/" << c.maxWindows;
}

// Walks the refusals in the order DecideVideoLink makes them: target, right, settings, existing
// policy, free window. Rows that fail several checks at once show which message wins.
TEST(AlarmLinkRules, AVideoLinkNeedsACameraTheRightTheSettingsAndAFreeWindow)
{
    const alarmlinkrules::VideoSettings plain{"20", "", 0, {}};
    // Box item 6 is window 5, which is free because only 0 and 1 are used. The stay and preset
    // differ from the defaults, so the last part of the test can tell that they were carried over.
    const alarmlinkrules::VideoSettings onWindow5{"30", "7", 6, {0, 1}};
    // All nine windows, matching the maxWindows of 9 set for each row, so "auto" finds nothing and
    // box item 9, window 8, counts as taken.
    const std::vector<int> full = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    const struct {
        Target target;
        bool right;
        alarmlinkrules::VideoSettings settings;
        bool linked;
        std::string message;
        int window;
    } cases[] = {
        {Target::Nothing, true, plain, false, "Please select a camera!", -1},
        {Target::Unknown, true, plain, false, "Please select an alarm channel!", -1},
        {Target::Other, true, plain, false, "Please select a camera!", -1},  // a recorder or a department
        {Target::AlarmOutput, true, plain, false, "Please select a camera!", -1},
        {Target::Other, false, {"", "", -1, {}}, true, "Please select a camera!", -1},  // the target first
        {Target::Channel, false, plain, false, "No right to monitor", -1},
        {Target::Channel, false, {"", "", 0, {}}, true, "No right to monitor", -1},  // the right before the settings
        {Target::Channel, true, {"5", "", 0, {}}, true, "The stay time should be between 10 seconds and 12 hours!", -1},
        {Target::Channel, true, plain, true, "This policy is exist!", -1},
        {Target::Channel, true, {"20", "", 0, full}, true, "This policy is exist!", -1},  // linked before full
        {Target::Channel, true, {"20", "", 0, full}, false, "All windows are exist!", -1},
        {Target::Channel, true, plain, false, "", 0},
        {Target::IpcDevice, true, {"20", "", 0, {0, 1, 2, 4}}, false, "", 3},
        {Target::IpcDevice, true, onWindow5, false, "", 5},
        {Target::Channel, true, {"20", "", 9, full}, false, "Current window exists!", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message + " window " + std::to_string(c.window));
        alarmlinkrules::VideoLink link;
        link.target = c.target;
        link.liveRight = c.right;
        link.settings = c.settings;
        link.linked = c.linked;
        link.maxWindows = 9;
        const alarmlinkrules::VideoLinkDecision decision = alarmlinkrules::DecideVideoLink(link);
        EXPECT_EQ(decision.message, c.message);
        // The window has a meaning only when the link may go ahead, so refused rows skip this
        // check and their -1 is just a filler.
        if (c.message.empty())
            EXPECT_EQ(decision.window, c.window);
    }
    // What a link takes from the settings.
    alarmlinkrules::VideoLink link;
    link.target = Target::Channel;
    link.liveRight = true;
    link.settings = onWindow5;
    link.maxWindows = 9;
    // The stay and preset come through as numbers parsed from the texts "30" and "7".
    const alarmlinkrules::VideoLinkDecision decision = alarmlinkrules::DecideVideoLink(link);
    EXPECT_EQ(decision.stay, 30);
    EXPECT_EQ(decision.preset, 7);
}

// The target comes first, then the stay, then the duplicate: an unsuitable target with an empty
// stay and an existing action still gets the target message.
TEST(AlarmLinkRules, AnOutputLinkNeedsAnOutputTheStayAndNoSuchAction)
{
    const struct {
        Target target;
        const char* stay;
        bool linked;
        std::string message;
        // A wrong target or a bad stay leaves 0. An existing action is found only after the stay
        // has passed, so that row expects 45 along with its message.
        int stayValue;
    } cases[] = {
        {Target::Nothing, "20", false, "Please select an alarm out channel!", 0},
        {Target::Unknown, "20", false, "Please select an alarm out channel!", 0},
        {Target::Channel, "20", false, "Please select an alarm out channel!", 0},
        {Target::Other, "", true, "Please select an alarm out channel!", 0},
        {Target::AlarmOutput, "", true, "Stay time can't be empty!", 0},
        {Target::AlarmOutput, "43201", true, "The stay time should be between 10 seconds and 12 hours!", 0},
        {Target::AlarmOutput, "45", true, "This action is exist!", 45},
        {Target::AlarmOutput, "45", false, "", 45},
    };
    for (const auto& c : cases) {
        const alarmlinkrules::OutputLinkDecision decision =
            alarmlinkrules::DecideOutputLink(c.target, c.stay, c.linked);
        // The stay text is added to the output to help find the failing row, as this loop sets no
        // trace.
        EXPECT_EQ(decision.message, c.message) << c.stay;
        EXPECT_EQ(decision.stay, c.stayValue) << c.stay;
    }
}

// With a link's root item selected both dialogs may go ahead. Without one, the video flag only
// picks which of the two messages is given.
TEST(AlarmLinkRules, OnlyALinksRootItemUnlinks)
{
    EXPECT_EQ(alarmlinkrules::CheckUnlink(true, true), "");
    EXPECT_EQ(alarmlinkrules::CheckUnlink(true, false), "");
    EXPECT_EQ(alarmlinkrules::CheckUnlink(false, true), "Please select an link channel!");
    EXPECT_EQ(alarmlinkrules::CheckUnlink(false, false), "Please select an link alarmout!");
}

}  // namespace
