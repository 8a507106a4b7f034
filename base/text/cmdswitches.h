// Reading the client's start switches from its command line as the program sees it: the
// arguments joined by blanks into one text.
#pragma once

#include <string>

namespace qel {

// The value after the first occurrence of the switch up to the next "-", trimmed; empty when the
// switch is absent.
std::string SwitchValue(const std::string& text, const std::string& switchText);

// True when the switch stands as a word of its own: at the start or after a blank, and followed
// by a blank or the end ("-wstdin" is not the word "-w").
bool HasSwitchWord(const std::string& text, const std::string& switchText);

}  // namespace qel
