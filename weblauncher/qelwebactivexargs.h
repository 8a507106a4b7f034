// The updater's command line as the web launcher control builds it from what a page gives: an
// argument array ("-i" host, "-p" port, "-u" user, "-wstdin", then the start options, then
// "-autologin" when asked), never a text a shell splits, and the password as one line for the
// updater's standard input, never an argument.
//
// The client joins its arguments with blanks and reads a switch's value up to the next "-"
// (base/text/cmdswitches.h), so every value is checked to read back unchanged from that joined
// line: no blank, no control character and no "-" in any value; the start options may only be the
// client's own ("-hide", "-op", "-cam", "-devid", "-devname"), each once. Anything else starts
// nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qel::weblauncher {

// Longest value (host, user, option value) and longest password, in bytes.
constexpr size_t kMaxValueBytes = 255;
constexpr size_t kMaxPasswordBytes = 255;

struct UpdaterCommand {
    std::vector<std::string> args;
    std::string input;  // the password and a line end, for the updater's standard input
};

// An IPv4 address in dotted form, or a host name of letters, digits and "." (at most 253).
bool IsValidHost(const std::string& host);
bool IsValidPort(int32_t port);
// A user name or an option's value: 1..kMaxValueBytes bytes, no blank, no control character, no "-".
bool IsValidValue(const std::string& value);
// At most kMaxPasswordBytes bytes without a line end or a zero byte.
bool IsValidPassword(const std::string& password);

// The arguments for the values; false with the reason in *why (never the password) when a value is
// refused.
bool BuildUpdaterCommand(const std::string& host, int32_t port, const std::string& user, const std::string& password,
                         const std::string& startOptions, int32_t nParam, UpdaterCommand* out, std::string* why);

// The updater's file beside the library file: the path up to and including its last "/", a "/"
// added when that part doesn't end with one, then kUpdaterName; empty when the path has no "/".
std::string UpdaterBeside(const std::string& libraryFile);

}  // namespace qel::weblauncher
