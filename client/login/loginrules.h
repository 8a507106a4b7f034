// The login window's decisions, without the window: the checks of what the operator typed before
// a login starts (the message each refusal shows, which of the typed values the program keeps
// before it, whether the port box is emptied), the port read from its box, and the
// "save password" button's state at the start. Messages are untranslated. Plain data, any thread.
#pragma once

#include <string>

namespace loginrules {

// A port box's text as a number: its digits, a run too long for an int reading as out of range.
int PortOf(const std::string& text);

// The verdict on the typed values, checked in order: a user name with blanks around it, no server,
// no user name, a port over 65535.
struct EntryCheck {
    std::string message;      // empty: the login starts
    bool keepUser = false;    // the user name is the program's before the refusal
    bool keepServer = false;  // so is the server address
    bool clearPort = false;   // the port box is emptied
};
EntryCheck CheckEntry(const std::string& user, const std::string& server, int port);

// The "save password" button at the start: a user named on the command line turns it off and
// greys it; else it shows the kept choice, and a kept password fills the user and the password.
struct SavePasswordState {
    bool checked = false;
    bool enabled = true;
    bool fillKept = false;  // the kept user name and password are filled in
};
SavePasswordState StartState(bool userOnCommandLine, bool passwordKept);

}  // namespace loginrules
