// The bars' menu decisions as tables: the monitor menu's pause item, check, run and pause, and the
// layout menu's refusal and scale check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/bars/layoutmenurules.h"
#include "client/bars/monitormenurules.h"

namespace {

using namespace monitormenurules;

// Puts the three functions that read the same state side by side, so a row shows the item's text,
// its greying and its action together. State 0 lies outside the named states 1 to 3: the item then
// reads "Pause" and is not greyed, yet choosing it does nothing.
TEST(MonitorMenuRules, ThePauseItemFollowsTheRunningState)
{
    const struct {
        int state;
        const char* text;
        bool greyed;
        PauseAction action;
    } cases[] = {
        {kStopped, "Pause", true, PauseAction::None},
        {kRunning, "Pause", false, PauseAction::Pause},
        {kPaused, "Resume", false, PauseAction::Resume},
        {0, "Pause", false, PauseAction::None},  // never set
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PauseText(c.state), c.text) << c.state;
        EXPECT_EQ(PauseGreyed(c.state), c.greyed) << c.state;
        EXPECT_EQ(DecidePause(c.state), c.action) << c.state;
    }
}

TEST(MonitorMenuRules, TheRunningItemOfItsKindCarriesTheCheck)
{
    // "Night" stands twice among the projects and once among the tasks. A running project "Night"
    // must give index 0, not 2, and a running task "Night" must give index 1 of the other list.
    const std::vector<std::string> projects = {"Night", "Day", "Night"};
    const std::vector<std::string> tasks = {"Tour", "Night"};
    const struct {
        Running running;
        bool project;
        int index;
    } cases[] = {
        {{"Night", true, kRunning}, true, 0},                                            // the first of the name
        {{"Day", true, kPaused}, true, 1},      {{"Night", false, kRunning}, false, 1},  // a task of a project's name
        {{"Tour", false, kRunning}, false, 0},  {{"Tour", true, kRunning}, false, -1},   // no project of that name
        {{"Night", true, kStopped}, false, -1}, {{"", false, kRunning}, false, -1},
    };
    for (const auto& c : cases) {
        const Checked checked = CheckedOf(c.running, projects, tasks);
        EXPECT_EQ(checked.index, c.index) << c.running.name << " " << c.running.project << " " << c.running.state;
        // A miss returns a default Checked whose project flag is false whatever the running item's
        // kind was, so the flag is compared only when an index was found.
        if (c.index >= 0)
            EXPECT_EQ(checked.project, c.project) << c.running.name;
    }
}

// The second row has a checked item and an open editor: the refusal wins over stopping, so the
// editor blocks both directions.
TEST(MonitorMenuRules, AnItemRunsUnlessTheEditorIsOpenAndTheCheckedOneStops)
{
    const struct {
        bool editorOpen;
        bool project;
        bool checked;
        RunAction action;
        const char* message;
    } cases[] = {
        {true, true, false, RunAction::Refuse, "Task edit dialog be opend now. the project Can't be run!"},
        {true, false, true, RunAction::Refuse, "Task edit dialog be opend now. the task Can't be run!"},
        {false, true, true, RunAction::Stop, ""},
        {false, false, true, RunAction::Stop, ""},
        {false, true, false, RunAction::Start, ""},
        {false, false, false, RunAction::Start, ""},
    };
    for (const auto& c : cases) {
        const RunDecision decision = DecideRun(c.editorOpen, c.project, c.checked);
        // The three flags print as digits that identify the row: 110 is editor open, project, not
        // checked.
        EXPECT_EQ(decision.action, c.action) << c.editorOpen << c.project << c.checked;
        EXPECT_EQ(decision.message, c.message) << c.editorOpen << c.project << c.checked;
    }
}

// Both conditions are needed for a refusal: a paused project online or a running one offline
// leaves the layouts free. An empty text from CheckLayoutChoice means the choice is allowed.
TEST(LayoutMenuRules, LayoutsWaitWhileAProjectRunsOnline)
{
    const struct {
        bool online;
        int state;
        bool runs;
    } cases[] = {
        {true, kRunning, true},   {true, kPaused, false},   {true, kStopped, false},
        {false, kRunning, false}, {false, kStopped, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(layoutmenurules::ProjectRunsOnline(c.online, c.state), c.runs) << c.online << c.state;
        EXPECT_EQ(layoutmenurules::CheckLayoutChoice(c.online, c.state),
                  c.runs ? "Can't do it because of the running project!" : "")
            << c.online << c.state;
    }
}

// The scale is height over width: 3 / 4 is 0.75 and 9 / 16 is 0.5625, both exact as doubles, so
// the rows carry no rounding. 0 means fill, and a ratio outside the menu, such as 1.0, checks
// nothing.
TEST(LayoutMenuRules, TheScaleCheckFollowsTheGridsScale)
{
    using layoutmenurules::Scale;
    const struct {
        double scale;
        Scale checked;
    } cases[] = {
        {0, Scale::Fill},   {0.75, Scale::FourThree}, {0.5625, Scale::SixteenNine},
        {1.0, Scale::None}, {0.5, Scale::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(layoutmenurules::CheckedScale(c.scale), c.checked) << c.scale;
}

}  // namespace
