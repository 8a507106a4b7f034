// The checks of the change-password window before it asks the server, without the window: the
// message each gives (untranslated) and which fields it empties. Plain data, any thread.
#pragma once

#include <string>

namespace passwordrules {

inline constexpr int kMaxChars = 20;  // characters, not bytes

enum class Clear {
    Nothing,
    AllFields,  // the focus goes to the old password
    Confirmation,
};
struct Check {
    std::string message;  // empty: the change may be asked for
    Clear clear = Clear::Nothing;
};
// The length of each text first, then the confirmation.
Check CheckChange(const std::string& oldText, const std::string& newText, const std::string& confirm);

// The characters of a UTF-8 text.
int CharCount(const std::string& text);

}  // namespace passwordrules
