/*
 * Runs the text commands of qel-cli. CliLineReader cuts the input into lines, and RunCliLine
 * splits a line into words, finds the row in the command table, checks the number of arguments and
 * calls the row's handler. Handlers share the CliContext: they print through it, look up cameras
 * in its store and send requests through its driver. A handler only returns its outcome;
 * RunCliLine turns that into the closing "ok", "failed" or "usage" line and counts the failures.
 */
#include "tools/qelcli/clicommands.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>

#include "base/ov_api/ov_os.h"
#include "logic/core/records/corerecords.h"
#include "logic/login/logicdriver.h"
#include "model/datastore/datacenter.h"
#include "tools/qelcli/cliargs.h"
#include "tools/qelcli/dmscommands.h"
#include "tools/qelcli/ivscommands.h"
#include "tools/qelcli/livecommands.h"
#include "tools/qelcli/playbackcommands.h"
#include "tools/qelcli/searchcommands.h"
#include "tools/qelcli/talkcommands.h"

namespace {

CliOutcome Help(CliContext& context, const CliArgs&)
{
    for (const CliCommand& row : CliCommandTable()) {
        context.print(std::string("  ") + row.name + (row.usage[0] != '\0' ? " " : "") + row.usage + "  -- " +
                      row.help);
    }
    return CliOutcome::Done;
}

// Waits for at most a day (86400 seconds), sleeping in steps of 20 ms so that a request to stop is
// noticed soon. The stopping callback may be unset, hence the test before the call.
CliOutcome Wait(CliContext& context, const CliArgs& args)
{
    int32_t seconds = 0;
    if (!CliNumber(context, args[0], "SECONDS", 0, 86400, &seconds)) {
        return CliOutcome::Usage;
    }
    const int64_t until = OV_GetMilliseconds() + static_cast<int64_t>(seconds) * 1000;
    while (OV_GetMilliseconds() < until && !(context.stopping && context.stopping())) {
        OV_Sleep(20);
    }
    return CliOutcome::Done;
}

// The outcome alone carries the wish to end: RunCliLine prints no closing line for it and hands it
// to its caller.
CliOutcome Quit(CliContext&, const CliArgs&)
{
    return CliOutcome::Quit;
}

// Any request by its code, for what has no command of its own yet.
CliOutcome Ask(CliContext& context, const CliArgs& args)
{
    int32_t id = 0;
    if (!CliNumber(context, args[0], "ID", 1, INT32_MAX, &id)) {
        return CliOutcome::Usage;
    }
    LOGIC_COMMAND command = MakeCliCommand(id);
    records::CommandSlots slots;
    // The order of this list maps words to parameters: args[0] is the ID, so args[i] goes to
    // places[i - 1]. "ask 12 7 8" sends request 12 with p0 = 7 and p1 = 8, and the remaining slots
    // keep their initial values.
    int32_t* const places[] = {&slots.p0, &slots.p1, &slots.p2, &slots.p3, &slots.p4,
                               &slots.p5, &slots.p6, &slots.p7, &slots.p8, &slots.p9};
    for (size_t i = 1; i < args.size() && i <= std::size(places); ++i) {
        if (!CliNumber(context, args[i], "parameter", INT32_MIN, INT32_MAX, places[i - 1])) {
            return CliOutcome::Usage;
        }
    }
    // Written only after each word has parsed, so a bad parameter means that nothing is sent.
    slots.Write(command);
    return AskCli(context, command);
}

}  // namespace

// One row a command. Keep the rows sorted by purpose: the mode's own first, then by subsystem.
const std::vector<CliCommand>& CliCommandTable()
{
    // Built on the first call and constant afterwards, so RunCliLine can keep a pointer to a row
    // while its handler runs. The two numbers are the fewest and the most words after the name:
    // matrix with 3 and 11 takes DECODER, MASK and one to nine cameras. The usage text is not
    // checked against them, so change both together.
    static const std::vector<CliCommand> table = {
        {"help", "", 0, 0, Help, "lists the commands"},
        {"wait", "SECONDS", 1, 1, Wait, "waits, printing what arrives meanwhile"},
        {"quit", "", 0, 0, Quit, "logs out and ends"},
        {"ask", "ID [P0 .. P9]", 1, 11, Ask, "sends request ID with those parameters and waits for its answer"},
        // Devices through their DMS sessions.
        {"routes", "", 0, 0, CliRoutes, "counts the devices the grants routed and their DMS connections"},
        {"ptz", "CAMERA CMD SPEED", 3, 3, CliPtz,
         "moves a camera: CMD 1-8 or stop (SPEED 0-255), light or wiper (SPEED 1 on, 0 off)"},
        {"preset", "CAMERA set|goto|delete N", 3, 3, CliPreset, "stores, calls or deletes preset N"},
        {"ptzlock", "CAMERA take|release", 2, 2, CliPtzLock, "takes or releases a camera's PTZ lock"},
        {"alarmout", "DEVICE CHANNEL on|off", 3, 3, CliAlarmOut, "switches an alarm output"},
        {"matrix", "DECODER MASK CAMERA [CAMERA ...]", 3, 11, CliMatrix,
         "shows cameras (one a window, 1, 4 or 9 windows) on a decoder's outputs of MASK"},
        // Live view.
        {"open", "CAMERA WINDOW [udp|tcp|proxy|direct]", 2, 3, LiveOpen,
         "shows a camera (channel or device id) in window 1..36 and waits for its state"},
        {"close", "WINDOW", 1, 1, LiveClose,
         "closes a window's stream (ok: closed here; the servers are told, their answers not waited for)"},
        {"pause", "WINDOW", 1, 1, PauseWindow, "pauses a window (a live stream pauses with its last window)"},
        {"resume", "WINDOW", 1, 1, ResumeWindow, "resumes a paused window"},
        // Video analytics.
        {"ivsrules", "CAMERA", 1, 1, CliIvsRules, "loads a camera's analytics rules from its DMS and lists them"},
        {"ivsdraw", "WINDOW", 1, 1, CliIvsDraw, "draws the analytics overlay of a window's camera"},
        {"snap", "WINDOW FILE", 2, 2, CliSnap, "saves what a window shows (video and overlay) as a PNG file"},
        // Talk and broadcast.
        {"talk", "CAMERA [tone|FILE]", 1, 2, TalkStart,
         "talks with a device or channel (a 1 kHz tone or a sound file)"},
        {"broadcast", "GROUP [tone|FILE]", 1, 2, TalkBroadcast, "speaks to an audio group (its id or name)"},
        {"stoptalk", "", 0, 0, TalkStop,
         "ends the talk or broadcast (ok: stopped here; the servers are told, their answers not waited for)"},
        // Recorded video.
        {"records", "CAMERA FROM TO [direct]", 3, 4, PlaybackRecords, "lists a camera's recordings"},
        {"play", "CAMERA FROM TO WINDOW [direct] [file]", 4, 6, PlaybackPlay,
         "plays a camera's recordings (or with file the first of them) in a window"},
        {"seek", "WINDOW TIME", 2, 2, PlaybackSeek, "moves a playback to a time (by file: to a byte offset)"},
        {"picture", "WINDOW FILE", 2, 2, PlaybackPicture, "saves a JPEG picture of a playback window"},
        {"speed", "WINDOW -4..4", 2, 2, PlaybackSpeed, "plays slower or faster (each step halves or doubles)"},
        {"stop", "WINDOW", 1, 1, PlaybackStop,
         "stops a window's playback (ok: stopped here; the servers are told, their answers not waited for)"},
        {"download", "CAMERA FROM TO FILE [direct] [resume]", 4, 6, PlaybackDownload,
         "downloads a camera's recordings into FILE (and its parts), printing the progress"},
        // What the CMS keeps about recorded video: tags and the alarm log.
        {"tag", "add|update|delete [ID] [CAMERA TIME SUBJECT [CONTENT]]", 2, 6, TagSave,
         "adds, updates or deletes a video tag"},
        {"tags", "KEYWORDS|- [department=|device=|camera=|from=|to=|created-from=|created-to=VALUE ...]", 1, 8,
         TagQuery, "finds video tags"},
        {"tagtypes", "", 0, 0, TagTypes, "lists the tag types the CMS sent"},
        {"alarms", "DEVICE|- NUMBER FROM TO TYPE", 5, 5, AlarmQuery, "searches the alarm log (TYPE -1: any)"},
        {"alarmrecords", "TIME PLAN", 2, 2, AlarmRecords, "lists the records linked to an alarm"},
    };
    return table;
}

// Splits at blanks, with double quotes around a word that contains some: tag add "front door"
// gives three words. A quote has a meaning only at the start of a word, so a"b stays as it is,
// while "" gives an empty word. On an unclosed quote it returns false, and words holds just those
// completed before it.
bool SplitCliLine(const std::string& line, std::vector<std::string>* words)
{
    words->clear();
    size_t i = 0;
    while (i < line.size()) {
        // '\r' counts as a blank, so a line that ends in CR LF gets no stray character in its last
        // word.
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) {
            ++i;
        }
        if (i >= line.size()) {
            break;
        }
        std::string word;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\' && i < line.size()) {
                    word += line[i++];
                } else {
                    word += c;
                }
            }
            if (!closed) {
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                word += line[i++];
            }
        }
        words->push_back(std::move(word));
    }
    return true;
}

// Does one line from text to verdict. A bad quote and an unknown name return early and count their
// own failure; the other failures are counted once, after the handler.
CliOutcome RunCliLine(CliContext& context, const std::string& line)
{
    std::vector<std::string> words;
    if (!SplitCliLine(line, &words)) {
        context.print("unterminated quote");
        ++context.failures;
        return CliOutcome::Usage;
    }
    // Blank lines and # comments succeed without printing "ok". A first word of "" is no problem
    // here: index 0 of an empty std::string reads as '\0', and the word is then reported as an
    // unknown command.
    if (words.empty() || words[0][0] == '#') {
        return CliOutcome::Done;
    }
    const CliCommand* row = nullptr;
    for (const CliCommand& candidate : CliCommandTable()) {
        if (words[0] == candidate.name) {
            row = &candidate;
            break;
        }
    }
    if (row == nullptr) {
        context.print("unknown command \"" + words[0] + "\" (help lists them)");
        ++context.failures;
        return CliOutcome::Usage;
    }
    const CliArgs args(words.begin() + 1, words.end());
    // Starts as Usage, so a wrong number of arguments ends the same way as a handler that rejects
    // its words: counted as a failure and answered with the usage line.
    CliOutcome outcome = CliOutcome::Usage;
    if (args.size() >= row->minArgs && args.size() <= row->maxArgs) {
        outcome = row->handler(context, args);
    }
    if (outcome == CliOutcome::Failed || outcome == CliOutcome::Usage) {
        ++context.failures;
    }
    // Printed after the handler has returned, so this line closes the command's output and a
    // script can wait for it.
    switch (outcome) {
        case CliOutcome::Done:
            context.print(std::string("ok ") + row->name);
            break;
        case CliOutcome::Failed:
            context.print(std::string("failed ") + row->name);
            break;
        case CliOutcome::Usage:
            context.print(std::string("usage: ") + row->name + (row->usage[0] != '\0' ? " " : "") + row->usage);
            break;
        case CliOutcome::Quit:
            break;
    }
    return outcome;
}

LOGIC_COMMAND MakeCliCommand(int32_t id)
{
    LOGIC_COMMAND command;
    // Zeroed as a whole so that parameters the caller does not set go out as 0 and not as leftover
    // stack bytes.
    std::memset(&command, 0, sizeof(command));
    command.id = id;
    command.kind = LK_REQUEST;
    return command;
}

// Gives the device that a word stands for, or null once the reason has been printed, so callers
// need not print one. The caller owns the result.
std::unique_ptr<DEVICE_INFO> ResolveCliCamera(CliContext& context, const std::string& word, int32_t* channel)
{
    auto device = std::make_unique<DEVICE_INFO>();
    // Read before the lookup and again after it fails: the session may drop or return in between,
    // and only a failure with the CMS online both times means that the camera is unknown.
    const bool wasOnline = context.store->CmsOnline() != 0;
    if (context.store->ResolveDeviceOrChannel(word.c_str(), device.get(), channel) != 0) {
        // Between a loss and the relogin there is no organisation to look in: that is said, not
        // that the camera does not exist.
        if (!wasOnline || context.store->CmsOnline() == 0) {
            context.print(word + ": not logged in: " + CliResultText(LR_CONNECTION_LOST));
        } else {
            context.print("unknown camera \"" + word + "\"");
        }
        return nullptr;
    }
    return device;
}

// True says only that an answer came in time; it may still carry an error in its result, which the
// caller has to check, as AskCli does.
bool AskCliAnswer(CliContext& context, const LOGIC_COMMAND& command, LOGIC_MESSAGE* answer)
{
    if (!context.driver->Ask(command, context.timeoutMs, answer)) {
        context.print("no answer to " + std::to_string(command.id) + " within " + std::to_string(context.timeoutMs) +
                      " ms");
        return false;
    }
    return true;
}

CliOutcome AskCli(CliContext& context, const LOGIC_COMMAND& command)
{
    LOGIC_MESSAGE answer;
    if (!AskCliAnswer(context, command, &answer)) {
        return CliOutcome::Failed;
    }
    if (answer.result != LR_OK) {
        context.print("answer to " + std::to_string(command.id) + ": " + CliResultText(answer.result));
        return CliOutcome::Failed;
    }
    return CliOutcome::Done;
}

// The words start with a space so that they can follow the number directly; a code without words
// adds nothing.
std::string CliCodeWords(int32_t code)
{
    switch (code) {
        case LR_TIMED_OUT:
            return " (timed out)";
        case LR_CONNECTION_LOST:
            return " (connection lost)";
        case LR_NO_DMS_ROUTE:
            return " (no DMS route)";
        default:
            return "";
    }
}

std::string CliResultText(int32_t result)
{
    return "result " + std::to_string(result) + CliCodeWords(result);
}

// Names the bad word and the range, for example: invalid SECONDS "90000" (0..86400). The caller
// then only has to return Usage.
bool CliNumber(CliContext& context, const std::string& word, const char* what, int64_t min, int64_t max, int32_t* out)
{
    if (ParseNumber(word.c_str(), min, max, out)) {
        return true;
    }
    context.print(std::string("invalid ") + what + " \"" + word + "\" (" + std::to_string(min) + ".." +
                  std::to_string(max) + ")");
    return false;
}

// Returns 1 with a line, 0 at the end of the input and -1 when there is nothing yet, so the caller
// can do other work and call again. Input "help\nquit" without a final newline gives "help", then
// "quit" once the end is seen, then 0.
int32_t CliLineReader::Next(std::string* line, int32_t pollMs)
{
    for (;;) {
        // The buffer comes before poll: one read can bring several lines, and poll would not
        // report those already taken from the descriptor.
        const size_t end = buffer_.find('\n');
        if (end != std::string::npos) {
            line->assign(buffer_, 0, end);
            buffer_.erase(0, end + 1);
            if (!line->empty() && line->back() == '\r') {
                line->pop_back();
            }
            return 1;
        }
        if (eof_) {
            if (buffer_.empty()) {
                return 0;
            }
            line->swap(buffer_);
            buffer_.clear();
            return 1;
        }
        // pollMs limits each wait, not the whole call: after a piece without a newline the loop
        // polls again for the full time.
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, pollMs);
        if (ready < 0 && errno == EINTR) {
            return -1;
        }
        if (ready == 0) {
            return -1;
        }
        char chunk[4096];
        // A poll that fails for a reason other than a signal is treated like a read of 0 bytes,
        // that is, as the end of the input, which keeps the caller from retrying forever.
        const ssize_t got = ready < 0 ? 0 : ::read(fd_, chunk, sizeof(chunk));
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            return -1;
        }
        if (got <= 0) {
            eof_ = true;
        } else {
            buffer_.append(chunk, static_cast<size_t>(got));
            // Limits the memory that input without newlines can take to about 1 MB (1048576
            // bytes); complete lines waiting in the buffer are kept.
            if (buffer_.size() > (1u << 20) && buffer_.find('\n') == std::string::npos) {
                buffer_.clear();  // a line this long is no command: drop it
            }
        }
    }
}
