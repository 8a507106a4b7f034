// qel-cli's command mode: after the login, one command a line from standard input. Each command is
// one row of the table in clicommands.cpp and a handler; the handler sends its logic command through
// the driver and the answer is printed by the driver's observer like every other message.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "logic/core/logicmessage.h"

class LogicDriver;
class CDataCenter;
struct DEVICE_INFO;

// What a handler may use.
struct CliContext {
    LogicDriver* driver = nullptr;
    // Posts a command as the UI does (a notification to a processor), without waiting.
    std::function<void(const LOGIC_COMMAND&)> post;
    CDataCenter* store = nullptr;
    int32_t timeoutMs = 20000;  // the wait for one answer
    // One line of the driver's own on standard output ("qel-cli: " is put in front).
    std::function<void(const std::string&)> print;
    // True once the program is asked to stop (a signal); long commands check it.
    std::function<bool()> stopping;
    // The lines that failed or were not understood so far: the program's exit status says so.
    int32_t failures = 0;
};

using CliArgs = std::vector<std::string>;  // the command's words after its name

enum class CliOutcome {
    Done,    // sent and answered (or nothing to wait for)
    Failed,  // no answer in time, or refused before sending
    Usage,   // wrong words: the row's usage is printed
    Quit,    // end the command mode
};

struct CliCommand {
    const char* name;
    const char* usage;  // the words after the name, e.g. "CAMERA CMD SPEED"
    size_t minArgs;
    size_t maxArgs;
    CliOutcome (*handler)(CliContext& context, const CliArgs& args);
    const char* help;  // one line
};

// The command table.
const std::vector<CliCommand>& CliCommandTable();

// The words of a line: separated by blanks; "double quotes" keep blanks in one word, and a
// backslash inside them takes the next character as it is. False for an unterminated quote.
bool SplitCliLine(const std::string& line, std::vector<std::string>* words);

// Runs one line: an empty line or one starting with '#' does nothing; an unknown command or wrong
// words are reported with the usage. Prints "qel-cli: ok NAME" or "qel-cli: failed NAME" after
// each command, so that a script knows when it is through. A failed or misused command counts in
// the context's failures.
CliOutcome RunCliLine(CliContext& context, const std::string& line);

// Helpers for handlers.
// A command of that code with zeroed parameters.
LOGIC_COMMAND MakeCliCommand(int32_t id);
// Sends it through the driver and waits for its answer (printed by the observer); Failed with a
// line when none came within the context's time-out or the answer's result is not 0.
CliOutcome AskCli(CliContext& context, const LOGIC_COMMAND& command);
// The device of a camera word (a channel or device id) and the channel's number; nullptr with an
// "unknown camera" line when the organisation has none, or with "CAMERA: not logged in: result 5
// (connection lost)" while the CMS connection is lost and no organisation is loaded.
std::unique_ptr<DEVICE_INFO> ResolveCliCamera(CliContext& context, const std::string& word, int32_t* channel);
// Sends it and waits for its answer, whatever its result; false with a line when none came within
// the context's time-out.
bool AskCliAnswer(CliContext& context, const LOGIC_COMMAND& command, LOGIC_MESSAGE* answer);
// The words of a result or a window's report code, with a blank in front: " (timed out)" when the
// engine gave up waiting for the server, " (connection lost)" when the server's connection was down
// or went before the answer, " (no DMS route)" when no DMS serves the device now; "" for others.
std::string CliCodeWords(int32_t code);
// An answer's result in words: "result N" and its words.
std::string CliResultText(int32_t result);
// A whole number within [min, max] from a word; prints what was wrong when it is not.
bool CliNumber(CliContext& context, const std::string& word, const char* what, int64_t min, int64_t max, int32_t* out);

// Reads lines from a file descriptor without buffering beyond what it returns, so that a signal or
// a stop request is seen within pollMs.
class CliLineReader {
public:
    explicit CliLineReader(int fd) : fd_(fd) {}
    // 1: a line (without its end of line); 0: end of input; -1: nothing within pollMs.
    int32_t Next(std::string* line, int32_t pollMs);

private:
    int fd_;
    std::string buffer_;
    bool eof_ = false;
};
