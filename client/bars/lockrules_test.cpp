// The lock screen's decisions as a table: its texts for a lock and for a guarded exit, and what a
// password given does to the keyboard's lock state.
#include "client/bars/lockrules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// LookOf reads nothing but lockRequest here, so one lock object serves for all three values.
TEST(LockRules, TheTextsFollowWhetherTheScreenLocksOrGuardsAnExit)
{
    KeyboardLockState lock;
    lock.lockRequest = 1;
    lockrules::Look look = lockrules::LookOf(lock);
    EXPECT_EQ(look.title, "Frame Lock");
    EXPECT_EQ(look.button, "UnLock");
    EXPECT_EQ(look.prompt, "Input Login Password");
    // 0 and 2 lie on either side of 1: a check for "not zero" in LookOf would pass with 0 but fail
    // with 2.
    for (int request : {0, 2}) {
        lock.lockRequest = request;
        look = lockrules::LookOf(lock);
        EXPECT_EQ(look.title, "Input Password Exit") << request;
        EXPECT_EQ(look.button, "Exit") << request;
        EXPECT_EQ(look.prompt, "Input Login Password") << request;
    }
}

// Runs Give once per row and compares the three lock fields even for a refusal, so a field changed
// by mistake fails the test just as one left unchanged does.
TEST(LockRules, OnlyTheRightPasswordUnlocksOrExitsAndResetsTheKeys)
{
    // The before and after states are filled by position: lockRequest, keyState,
    // exitPromptPending. Reordering those fields in KeyboardLockState would change what the rows
    // mean.
    const struct {
        const char* name;
        bool matches;
        KeyboardLockState before;
        lockrules::Outcome outcome;
        const char* prompt;
        KeyboardLockState after;
    } cases[] = {
        {"wrong, locked",
         false,
         {1, KeyboardLockState::kLockedKeys, 0},
         lockrules::Outcome::Refused,
         "Invalid password!",
         {1, KeyboardLockState::kLockedKeys, 0}},
        {"wrong, exit",
         false,
         {0, KeyboardLockState::kExitPending, 1},
         lockrules::Outcome::Refused,
         "Invalid password!",
         {0, KeyboardLockState::kExitPending, 1}},
        {"right, locked",
         true,
         {1, KeyboardLockState::kLockedKeys, 0},
         lockrules::Outcome::Unlocked,
         "",
         {0, KeyboardLockState::kNormal, 0}},
        {"right, locked with an exit pending",  // the exit prompt stays pending
         true,
         {1, KeyboardLockState::kLockedKeys, 1},
         lockrules::Outcome::Unlocked,
         "",
         {0, KeyboardLockState::kNormal, 1}},
        {"right, exit",
         true,
         {0, KeyboardLockState::kExitPending, 1},
         lockrules::Outcome::Exit,
         "",
         {0, KeyboardLockState::kNormal, 0}},
    };
    for (const auto& c : cases) {
        // The expectations below do not stop the loop, so the row's name is added to their failure
        // messages.
        SCOPED_TRACE(c.name);
        // Give writes through its reference, and the rows are const, so it works on a copy.
        KeyboardLockState lock = c.before;
        const lockrules::Decision decision = lockrules::Give(c.matches, lock);
        EXPECT_EQ(decision.outcome, c.outcome);
        EXPECT_EQ(decision.prompt, c.prompt);
        EXPECT_EQ(lock.lockRequest, c.after.lockRequest);
        EXPECT_EQ(lock.keyState, c.after.keyState);
        EXPECT_EQ(lock.exitPromptPending, c.after.exitPromptPending);
    }
}

}  // namespace
