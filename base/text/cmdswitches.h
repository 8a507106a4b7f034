// Reading the client's start switches from its command line as the program sees it: the
// arguments joined by blanks into one text.
#pragma once

#include <cstddef>
#include <string>

namespace qel {

// The value after the first occurrence of the switch up to the next "-", trimmed; empty when the
// switch is absent.
std::string SwitchValue(const std::string& text, const std::string& switchText);

// True when the switch stands as a word of its own: at the start or after a blank, and followed
// by a blank or the end ("-wstdin" is not the word "-w").
bool HasSwitchWord(const std::string& text, const std::string& switchText);

// What ReadInputLine found.
enum class InputLine {
    kRead,      // a line (perhaps empty), or the bytes before the end of the input
    kNone,      // the input ended before any byte
    kTooLong,   // more than maxBytes before the line end: nothing is taken
    kTimedOut,  // no line end (nor the input's end) within the time given
    kFailed,    // a read error
};

// The one line a switch asks for on the program's standard input ("-wstdin": the password), read
// from fd at start: at most maxBytes bytes before "\n" (a "\r" before it is dropped), within
// timeoutMs. Only a kRead leaves text in *line; nothing after the line end is looked at.
InputLine ReadInputLine(int fd, size_t maxBytes, int timeoutMs, std::string* line);

}  // namespace qel
