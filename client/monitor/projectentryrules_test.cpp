// The project editors' decisions as tables: the entry buttons, the checks of an entry added,
// updated or deleted and of the project's name, and the TV-wall editor's periods.
#include "client/monitor/projectentryrules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using projectentryrules::Period;

// Each result feeds the next call (fresh, loaded, kept), so the pair is passed on by value as the
// windows do it.
TEST(ProjectEntryRules, ADoubleClickedRowIsUpdatedAnyOtherChangeMakesANewEntry)
{
    const projectentryrules::EntryButtons fresh = projectentryrules::ForNewEntry();
    EXPECT_TRUE(fresh.add);
    EXPECT_FALSE(fresh.update);
    const projectentryrules::EntryButtons loaded = projectentryrules::AfterDoubleClick(true, fresh);
    EXPECT_FALSE(loaded.add);
    EXPECT_TRUE(loaded.update);
    // A double click beside the rows leaves the buttons as they were.
    const projectentryrules::EntryButtons kept = projectentryrules::AfterDoubleClick(false, loaded);
    // The loaded pair is the opposite of the EntryButtons defaults, so a beside-the-rows answer
    // built from defaults instead of the argument would fail here.
    EXPECT_FALSE(kept.add);
    EXPECT_TRUE(kept.update);
}

// Cases with several faults at once pin the order of the checks: row, then task, then start. With
// row -1 while updating, no task and the taken 12:30, the message is still the one about the row.
TEST(ProjectEntryRules, AnEntryNeedsARowATaskAndAStartNoOtherRowHas)
{
    // The position counts: row 1 owns 12:30, so an update of row 1 may keep it, while row 2 may
    // not take 08:00 from row 0.
    const std::vector<std::string> starts = {"08:00", "12:30", "18:00"};
    const struct {
        int row;
        // Tells the two meanings of row -1 apart: an added entry when false, an update with
        // nothing selected when true.
        bool updating;
        bool task;
        const char* start;
        const char* message;
    } cases[] = {
        {-1, false, false, "09:00", "Please select a task firstly!"},
        {-1, false, true, "09:00", ""},
        {-1, false, true, "12:30", "Time is exist!Can't be added!"},
        {-1, false, false, "12:30", "Please select a task firstly!"},  // the task first
        {-1, true, true, "09:00", "Please select a subItem first!"},
        {-1, true, false, "12:30", "Please select a subItem first!"},  // the row first
        {1, true, false, "09:00", "Please select a task firstly!"},
        {1, true, true, "12:30", ""},  // its own start
        {1, true, true, "18:00", "Time is exist!Can't be added!"},
        {2, true, true, "08:00", "Time is exist!Can't be added!"},
        {0, true, true, "23:59", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(projectentryrules::CheckEntry(c.row, c.updating, c.task, c.start, starts), c.message)
            << c.row << "/" << c.start;
    // 08:00 is taken in the table above but free here, since an empty list has no start to collide
    // with.
    EXPECT_EQ(projectentryrules::CheckEntry(-1, false, true, "08:00", {}), "");
}

// Both answers carry a text, so a caller has to look at the question flag to know whether it may
// go on.
TEST(ProjectEntryRules, DeletingARowAsksFirst)
{
    const projectentryrules::Step none = projectentryrules::CheckDelete(-1);
    EXPECT_EQ(none.message, "Please select a subItem first!");
    EXPECT_FALSE(none.question);
    // Row 0 is a real row; the refusal begins at -1.
    const projectentryrules::Step row = projectentryrules::CheckDelete(0);
    EXPECT_EQ(row.message, "Are you sure to delete this item?");
    EXPECT_TRUE(row.question);
}

TEST(ProjectEntryRules, TheProjectsName)
{
    // 63 bytes is the longest name that passes, as kMaxNameBytes itself is excluded; one more "p"
    // makes 64 and is refused.
    const std::string longest(63, 'p');
    const struct {
        std::string typed;
        // Changes the outcome for names of spaces alone; empty and overlong names are refused
        // either way.
        bool blankRefused;
        const char* message;
    } cases[] = {
        {"", true, "Project name can't be empty!"},
        {"", false, "Project name can't be empty!"},
        {"   ", true, "Project name can't be blank!"},
        {" \t", true, "Project name can't be blank!"},
        {"   ", false, ""},  // the TV-wall editor takes it
        {" Night ", true, ""},
        {longest, true, ""},
        {longest + "p", true, "The name should be less than 64!"},
        {longest + "p", false, "The name should be less than 64!"},
        {std::string(64, ' '), true, "Project name can't be blank!"},  // blank before long
    };
    // The quotes in the failure text make names of spaces visible.
    for (const auto& c : cases)
        EXPECT_EQ(projectentryrules::CheckName(c.typed, c.blankRefused), c.message)
            << "'" << c.typed << "' " << c.blankRefused;
    EXPECT_EQ(projectentryrules::CheckNewProject(true), "This project has exited!");
    EXPECT_EQ(projectentryrules::CheckNewProject(false), "");
}

TEST(ProjectEntryRules, APeriodMustEndAfterItStartsAndShareNoMinuteWithAnother)
{
    // In minutes 480-540 and 720-780. Both bounds belong to a period, so a start at 540 collides
    // with the first and 541 does not.
    const std::vector<Period> rows = {{8 * 60, 9 * 60}, {12 * 60, 13 * 60}};
    const struct {
        Period period;
        // An index from 0, while the reported number counts from 1: leaving out row 0 for 480-780
        // gives a conflict with period 2.
        int except;
        const char* message;
        // 0 goes with an accepted period and with an invalid one alike, so the message has to be
        // read as well.
        int number;
    } cases[] = {
        {{10 * 60, 11 * 60}, -1, "", 0},
        {{10 * 60, 10 * 60}, -1, "The time is invalid!", 0},
        {{11 * 60, 10 * 60}, -1, "The time is invalid!", 0},
        {{9 * 60, 10 * 60}, -1, "The time is conflict with Period %d!", 1},  // starts where one ends
        {{9 * 60 + 1, 10 * 60}, -1, "", 0},
        {{7 * 60, 14 * 60}, -1, "The time is conflict with Period %d!", 1},  // encloses both: the first
        {{12 * 60 + 10, 12 * 60 + 20}, -1, "The time is conflict with Period %d!", 2},
        {{12 * 60 + 10, 12 * 60 + 20}, 1, "", 0},  // its own row when updated
        {{8 * 60, 13 * 60}, 0, "The time is conflict with Period %d!", 2},
    };
    for (const auto& c : cases) {
        const projectentryrules::PeriodCheck check = projectentryrules::CheckPeriod(c.period, rows, c.except);
        EXPECT_EQ(check.message, c.message) << c.period.start << "-" << c.period.end;
        EXPECT_EQ(check.period, c.number) << c.period.start << "-" << c.period.end;
    }
}

TEST(ProjectEntryRules, APickersTimeOfTheDayInMinutes)
{
    // 08:30 is 8 * 60 + 30 = 510 and 23:59 is 1439, the last minute of a day; the one-character
    // and the empty text fall back to 0.
    const struct {
        const char* text;
        int minutes;
    } cases[] = {
        {"00:00", 0}, {"08:30", 510}, {"23:59", 1439}, {"7", 0}, {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(projectentryrules::Minutes(c.text), c.minutes) << c.text;
}

}  // namespace
