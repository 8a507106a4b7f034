// The lock screen's decisions without its window: how it reads for a lock or for a guarded exit,
// and what a password given does to the keyboard's lock state. Texts are untranslated; the
// window translates them. Plain data, UI thread (it writes the lock state the bars share).
#pragma once

#include <string>

#include "client/services/barhost.h"

namespace lockrules {

struct Look {
    std::string title;   // the frame's title
    std::string button;  // the OK button
    std::string prompt = "Input Login Password";
};
Look LookOf(const KeyboardLockState& lock);

enum class Outcome {
    Refused,  // the prompt says so, the window stays
    Unlocked,
    Exit,  // the main window is closed
};
struct Decision {
    Outcome outcome = Outcome::Refused;
    std::string prompt;  // the refusal's prompt
};
// A password given (matches: it is the login password); the lock state is updated for an
// outcome other than Refused.
Decision Give(bool matches, KeyboardLockState& lock);

}  // namespace lockrules
