// The alarm scheme window's state and decisions as tables: the checks before Modify, Delete and a
// save with their messages, the boxes a deleted scheme leaves, the scheme in force after a save,
// and what becomes of a scheme the configuration dialog hands back.
#include "client/alarmcfg/alarmschemestate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Returned = AlarmSchemeState::Returned;

TEST(AlarmSchemeState, ModifyAndDeleteNeedASelectedSchemeAndDeleteAsksFirst)
{
    EXPECT_EQ(AlarmSchemeState::CheckSelected(false), "Please select an item!");
    EXPECT_EQ(AlarmSchemeState::CheckSelected(true), "");
    EXPECT_EQ(AlarmSchemeState::DeleteQuestion(false), (std::vector<std::string>{"Are you sure to delete this item?"}));
    // The parts are compared in order, because they are joined in that order for the question.
    EXPECT_EQ(AlarmSchemeState::DeleteQuestion(true),
              (std::vector<std::string>{"This scheme is being used, ", "Are you sure to delete this item?"}));
    const struct {
        uint32_t id;
        int inForce;
        // In the last row the ids are equal, yet 0 stands for no scheme in force, so the answer is
        // still false.
        bool result;
    } cases[] = {{7, 7, true}, {7, 8, false}, {7, 0, false}, {0, 0, false}};
    for (const auto& c : cases)
        EXPECT_EQ(AlarmSchemeState::InForce(c.id, c.inForce), c.result) << c.id << " " << c.inForce;
}

TEST(AlarmSchemeState, ASaveIsRefusedForAnInvalidPeriodThenForAConflictAfterTheEarlierPeriodsAreWritten)
{
    // Each row gives the check as invalid, conflict, conflictWith. A conflict of 5 with 2 expects
    // 4 periods written, while an invalid period expects 0 because nothing is written before that
    // refusal.
    const struct {
        PeriodCheck check;
        const char* message;
        std::vector<int> numbers;
        int written;
    } cases[] = {
        {{0, 0, 0}, "", {}, kPeriodCount},
        {{3, 0, 0}, "Period %d is invalid!", {3}, 0},
        {{3, 5, 2}, "Period %d is invalid!", {3}, 0},  // the invalid period first
        {{0, 5, 2}, "Period %d and Period %d conflict!", {5, 2}, 4},
        {{0, 2, 1}, "Period %d and Period %d conflict!", {2, 1}, 1},
    };
    for (const auto& c : cases) {
        const AlarmSchemeState::SaveRefusal refusal = AlarmSchemeState::CheckSave(c.check);
        EXPECT_EQ(refusal.message, c.message) << c.check.invalid << "/" << c.check.conflict;
        EXPECT_EQ(refusal.numbers, c.numbers) << c.check.invalid << "/" << c.check.conflict;
        EXPECT_EQ(refusal.periodsWritten, c.written) << c.check.invalid << "/" << c.check.conflict;
    }
}

TEST(AlarmSchemeState, ADeletedSchemeLeavesTheBoxesThatShowIt)
{
    // Boxes 0 and 3 show the same scheme, so one deletion must report both. The empty boxes 1 and
    // 5 must match no id, not even 0, which box 2 really holds.
    const std::array<std::optional<uint32_t>, kPeriodCount> shown = {4u, std::nullopt, 0u, 4u, 9u, std::nullopt};
    EXPECT_EQ(AlarmSchemeState::BoxesShowing(4, shown), (std::vector<int>{0, 3}));
    EXPECT_EQ(AlarmSchemeState::BoxesShowing(9, shown), (std::vector<int>{4}));
    EXPECT_EQ(AlarmSchemeState::BoxesShowing(0, shown), (std::vector<int>{2}));  // a box left empty
    // An id that no box shows gives an empty list.
    EXPECT_EQ(AlarmSchemeState::BoxesShowing(5, shown), (std::vector<int>{}));
}

TEST(AlarmSchemeState, AfterASaveTheSchemeOfThePeriodHoldingTheTimeIsInForce)
{
    // With no period holding the time (-1), the scheme passed in is ignored: 6 is given, yet 0
    // ends up in force. A period whose own scheme is 0 ends the same way, and both count as a
    // change from 5.
    const struct {
        int active;
        int currentPeriod;
        int schemeOfPeriod;
        bool changed;
        int after;
    } cases[] = {
        {0, 2, 5, false, 0},                                           // none was in force: none is put in force here
        {5, 2, 5, false, 5}, {5, 2, 6, true, 6}, {5, -1, 6, true, 0},  // no period holds the time
        {5, 2, 0, true, 0},
    };
    for (const auto& c : cases) {
        // A new state for each row keeps the scheme left by one case out of the next.
        AlarmSchemeState state;
        state.SetActiveSchemeId(c.active);
        // This call must come before the check of the id below, since it is what replaces the id.
        EXPECT_EQ(state.ActiveAfterSave(c.currentPeriod, c.schemeOfPeriod), c.changed) << c.active;
        EXPECT_EQ(state.ActiveSchemeId(), c.after) << c.active;
    }
}

TEST(AlarmSchemeState, ASchemeHandedBackIsAddedOnlyWhenNewSavedAndNamed)
{
    // The rows cover the order of the decisions: not saved or not a new scheme gives kSave
    // whatever else holds, then a missing scheme gives kGone, then a missing name gives kDropped.
    const struct {
        int addMode;
        bool saved, found, named;
        Returned result;
        bool modified;
    } cases[] = {
        {1, true, true, true, Returned::kAdded, true},  {1, true, true, false, Returned::kDropped, false},
        {1, true, false, true, Returned::kGone, false}, {1, false, true, true, Returned::kSave, false},
        {0, true, true, true, Returned::kSave, false},  {0, false, false, false, Returned::kSave, false},
    };
    for (const auto& c : cases) {
        // SchemeReturned sets the edited flag but does not clear it, so a shared state would carry
        // true from the first row into the rest.
        AlarmSchemeState state;
        state.SetAddMode(c.addMode);
        EXPECT_EQ(state.SchemeReturned(c.saved, c.found, c.named), c.result)
            << c.addMode << c.saved << c.found << c.named;
        EXPECT_EQ(state.Modified(), c.modified) << c.addMode << c.saved << c.found << c.named;
    }
}

TEST(AlarmSchemeState, EditsAskBeforeClosingUntilAppliedOrReloaded)
{
    AlarmSchemeState state;
    EXPECT_FALSE(state.AsksBeforeClosing());
    // No SetAddMode is needed, because a fresh state starts in mode 1, a new scheme.
    EXPECT_EQ(state.SchemeReturned(true, true, true), Returned::kAdded);  // a new scheme edits the list
    state.Deleted(3);
    state.Deleted(4);
    // The flag comes from the added scheme; Deleted records an id without marking the list edited.
    EXPECT_TRUE(state.AsksBeforeClosing());
    EXPECT_EQ(state.DeletedIds(), (std::set<uint32_t>{3, 4}));
    // Applied clears the edited flag and leaves the deleted ids in place.
    state.Applied();
    EXPECT_FALSE(state.AsksBeforeClosing());
    EXPECT_EQ(state.DeletedIds().size(), 2u);  // forgotten only by a save the server took
    // Marks the list edited again, so that Reloaded has both a set flag and two ids to clear.
    state.SchemeReturned(true, true, true);
    state.Reloaded();
    EXPECT_FALSE(state.AsksBeforeClosing());
    EXPECT_TRUE(state.DeletedIds().empty());
}

}  // namespace
