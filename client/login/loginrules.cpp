/*
 * Decides, without touching any window, whether typed login values are accepted and how the
 * password button starts. The functions share no state; a port from PortOf can be passed to
 * CheckEntry, which applies the upper limit.
 */
#include "client/login/loginrules.h"

#include <cstdlib>

namespace loginrules {

namespace {

std::string Trim(const std::string& text)
{
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

int PortOf(const std::string& text)
{
    // The length is tested first because atoi is undefined on overflow. Nine digits reach at most
    // 999999999, which fits a 32-bit int; ten characters or more give 655360, which CheckEntry
    // refuses.
    return text.size() > 9 ? 65536 * 10 : std::atoi(text.c_str());
}

EntryCheck CheckEntry(const std::string& user, const std::string& server, int port)
{
    EntryCheck check;
    if (user != Trim(user)) {
        check.message = "User Name can't include blank!";
        return check;
    }
    check.keepUser = true;
    if (server.empty()) {
        check.message = "IP must be written!";
        return check;
    }
    check.keepServer = true;
    if (user.empty()) {
        check.message = "User Name can't be empty!";
    } else if (port > 65535) {
        check.message = "This port is overload!";
        check.clearPort = true;
    }
    return check;
}

SavePasswordState StartState(bool userOnCommandLine, bool passwordKept)
{
    SavePasswordState state;
    // The command line wins over a kept password, so checked and fillKept stay false.
    if (userOnCommandLine) {
        state.enabled = false;
        return state;
    }
    state.checked = passwordKept;
    state.fillKept = passwordKept;
    return state;
}

}  // namespace loginrules
