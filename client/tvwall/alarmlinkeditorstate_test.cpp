// The TV-wall alarm-link editor's state and decisions as tables: the questions before a change of
// wall and before Cancel, the checks before a mapping, a stay, a link's deletion and a save with
// their messages, and what they apply to.
#include "client/tvwall/alarmlinkeditorstate.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Walks one state object through a new mission and then an existing one, so each expectation
// depends on the calls before it.
TEST(AlarmLinkEditorState, EditsAskBeforeAnotherWallOrCancelAndANewUnsavedMissionLeavesNoRecord)
{
    AlarmLinkEditorState state;
    state.Opened(true);
    EXPECT_FALSE(state.AsksBeforeCancel());
    EXPECT_FALSE(state.AsksBeforeWallChange(0));
    state.Edited();
    EXPECT_TRUE(state.AsksBeforeCancel());
    EXPECT_TRUE(state.AsksBeforeWallChange(0));
    EXPECT_FALSE(state.AsksBeforeWallChange(-1));  // no wall was shown yet
    EXPECT_TRUE(state.RemovesUnsavedMission(5));
    EXPECT_FALSE(state.RemovesUnsavedMission(-1));  // no mapping made a record
    state.Stored();
    EXPECT_FALSE(state.RemovesUnsavedMission(5));
    // Storing sets only the saved flag; the edits still count as edits until they are dropped
    // here.
    state.EditsDropped();
    EXPECT_FALSE(state.AsksBeforeCancel());
    // Opened resets all three flags, which lets the same object serve the next mission.
    state.Opened(false);
    state.Edited();
    EXPECT_FALSE(state.RemovesUnsavedMission(5));  // an existing mission stays
    EXPECT_TRUE(state.AsksBeforeCancel());
}

TEST(AlarmLinkEditorState, AMappingNeedsBothSourcesAndAPresetFromOneTo128)
{
    const std::string noSources = "The alarm source and video source can't be empty!";
    const std::string badPreset = "Preset pos value must between 1 and 128!";
    const struct {
        bool sources;
        const char* preset;
        std::string message;
        // What preset holds afterwards: 255 when none was typed or the text was refused, and 0 in
        // the row without sources, where the check returns before writing.
        int value;
    } cases[] = {
        {true, "", "", 255},           {true, "1", "", 1},
        {true, "128", "", 128},        {true, "0", badPreset, 255},
        {true, "129", badPreset, 255}, {true, "x", badPreset, 255},
        {false, "5", noSources, 0},
    };
    for (const auto& c : cases) {
        // Starts at 0, which no accepted preset can be, so an untouched value can be told from a
        // written one.
        uint8_t preset = 0;
        EXPECT_EQ(AlarmLinkEditorState::CheckMapping(c.sources, c.preset, &preset), c.message) << c.preset;
        EXPECT_EQ(preset, c.value) << c.preset;
    }
}

TEST(AlarmLinkEditorState, AStayIsTenSecondsToTwelveHoursAndDeletingALinkAsksFirst)
{
    const std::string range = "The stay time should be between 10 seconds and 12 hours!";
    const struct {
        const char* text;
        // Both ends are allowed: 10 passes and 9 fails; 12 hours are 12 * 3600 = 43200 seconds, so
        // 43201 is the first value too long.
        std::string message;
    } cases[] = {{"", "Stay time can't be empty!"}, {"9", range}, {"10", ""}, {"43200", ""}, {"43201", range}};
    for (const auto& c : cases)
        EXPECT_EQ(AlarmLinkEditorState::CheckStay(c.text), c.message) << c.text;
    EXPECT_EQ(AlarmLinkEditorState::CheckDeleteLink(-1).message, "Please select a subItem first!");
    // The flag separates the two texts: false only informs, true waits for a yes.
    EXPECT_FALSE(AlarmLinkEditorState::CheckDeleteLink(-1).question);
    EXPECT_EQ(AlarmLinkEditorState::CheckDeleteLink(2).message, "Are you sure to delete this item?");
    EXPECT_TRUE(AlarmLinkEditorState::CheckDeleteLink(2).question);
}

TEST(AlarmLinkEditorState, ASaveNeedsTheMissionAndANameNoOtherNewMissionHas)
{
    // 64 bytes is the shortest name refused for its length.
    const std::string longName(64, 'n');
    // The rows follow the order of the checks: mission, empty text, blank text, length, then the
    // name being taken. Only the rows that pass return a name; the others leave it empty.
    const struct {
        bool isNew;
        bool mission;
        std::string typed;
        std::string message;
        bool focus, clear;
        std::string name;
    } cases[] = {
        {true, false, "Gate", "Please set videos!", false, false, ""},
        {true, true, "", "Task name can't be empty!", false, false, ""},
        {true, true, "   ", "The empty name is not allowed!", true, false, ""},
        {true, true, longName, "The name should be less than 64!", true, false, ""},
        {true, true, " Taken ", "This task has exited!", true, true, ""},
        {false, true, "Taken", "", false, false, "Taken"},  // an existing mission keeps its name
        {true, true, " Gate ", "", false, false, "Gate"},
    };
    for (const auto& c : cases) {
        AlarmLinkEditorState state;
        state.Opened(c.isNew);
        const AlarmLinkEditorState::NameCheck check =
            state.CheckSave(c.mission, c.typed, [](const std::string& name) { return name == "Taken"; });
        // The callback knows just "Taken", without blanks, so the row " Taken " is refused only if
        // the name is trimmed before it is asked. The existing mission with that name passes
        // because the callback is not consulted for it.
        EXPECT_EQ(check.message, c.message) << c.typed;
        EXPECT_EQ(check.focusName, c.focus) << c.typed;
        EXPECT_EQ(check.clearName, c.clear) << c.typed;
        EXPECT_EQ(check.name, c.name) << c.typed;
    }
}

TEST(AlarmLinkEditorState, ALinkRowNamesItsScreenAndWindow)
{
    const struct {
        const char* text;
        // Rows count from 1 and the results from 0, so "3-12" becomes 2 and 11. An empty text
        // reads as number 0 and so gives screen -1, which a caller can tell from a real screen.
        int screen, window;
    } cases[] = {{"1-1", 0, 0}, {"3-12", 2, 11}, {"2", 1, -1}, {"", -1, -1}};
    for (const auto& c : cases) {
        const AlarmLinkEditorState::Window where = AlarmLinkEditorState::WindowOf(c.text);
        EXPECT_EQ(where.screen, c.screen) << c.text;
        EXPECT_EQ(where.window, c.window) << c.text;
    }
}

}  // namespace
