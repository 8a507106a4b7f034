/*
 * Both functions branch on whether lockRequest is exactly 1: that value means a locked frame,
 * while any other value gets the exit texts and the exit outcome.
 */
#include "client/bars/lockrules.h"

namespace lockrules {

Look LookOf(const KeyboardLockState& lock)
{
    Look look;
    const bool locked = lock.lockRequest == 1;
    look.title = locked ? "Frame Lock" : "Input Password Exit";
    look.button = locked ? "UnLock" : "Exit";
    return look;
}

Decision Give(bool matches, KeyboardLockState& lock)
{
    Decision decision;
    // Returns before any write, so a wrong password leaves the lock state as it was.
    if (!matches) {
        decision.prompt = "Invalid password!";
        return decision;
    }
    lock.keyState = KeyboardLockState::kNormal;
    if (lock.lockRequest == 1) {
        lock.lockRequest = 0;
        decision.outcome = Outcome::Unlocked;
    } else {
        lock.exitPromptPending = 0;
        decision.outcome = Outcome::Exit;
    }
    return decision;
}

}  // namespace lockrules
