/*
 * Plays, searches and downloads recordings from the command line. A request is put in the data
 * center under a fresh id, and the start command then carries little more than that id and a mode.
 * Notifications come back through ObservePlayback, which updates the news entry of the id and
 * wakes a waiting download; it drops ids without an entry, so the entry has to exist before the
 * start is sent. Once a playback is accepted, a map ties its window number to its id, and the
 * seek, speed, picture, pause and stop commands work from a copy of that entry. One mutex guards
 * the shared state, and it is released before a command is sent or a line is printed.
 */
#include "tools/qelcli/playbackcommands.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "base/ov_api/ov_os.h"
#include "logic/core/records/playbackrecords.h"
#include "logic/playback/decodechannel.h"
#include "logic/playback/playbackprocessor.h"
#include "logic/playback/playbackrequests.h"
#include "model/datastore/datacenter.h"
#include "platform/surface/videosurface.h"
#include "tools/qelcli/livecommands.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kSurfaceWidth = 352;
constexpr int32_t kSurfaceHeight = 288;
// ChannelOf indexes the table by window number minus one, so this must not be less than
// kCliWindows.
constexpr int32_t kChannels = 64;
constexpr int64_t kProgressLineMs = 500;
constexpr int32_t kRecordAll = 1;

// One running playback. The entry is written after the engine has accepted the start and erased
// after it has accepted the stop.
struct PlaybackWindow {
    int32_t playbackId = 0;
    // Kept because the stop command sends the mode along with the id.
    int32_t mode = 0;
    std::string camera;
    // The TO of the play command, sent again with every seek as the end of the span.
    int64_t end = 0;
    // The last speed set, from -4 to 4. The decoder is told steps, not a speed, so the next change
    // is counted from here.
    int32_t speed = 0;
    // Zero when the playback was started with decoding off.
    uint32_t surface = 0;
};

// What the notifications told about one playback id.
struct PlaybackNews {
    // The value of the latest progress event; it replaces the former one and is not a sum.
    uint64_t bytes = 0;
    bool finished = false;
    int32_t failure = 0;  // the event that ended it otherwise
    // Counts the "part started" notifications. The first file is not among them, so the total
    // printed is this plus one.
    int32_t parts = 0;
};

// The lock also guards print, decode, nextId and channelsMade. It is not recursive, so helpers
// that take it, such as NextId, Print and ChannelOf, must not be called with it held.
struct PlaybackState {
    std::mutex lock;
    std::condition_variable changed;
    std::map<int32_t, PlaybackWindow> windows;  // by window number; guarded by lock
    std::map<int32_t, PlaybackNews> news;       // by playback id; guarded by lock
    std::function<void(const std::string&)> print;
    bool decode = false;
    // Raised before use, so the first id handed out is 1001.
    int32_t nextId = 1000;
    bool channelsMade = false;
};

PlaybackState& State()
{
    static PlaybackState state;
    return state;
}

// Record queries and playbacks draw from the same counter: a playback by file may use 1001 for its
// query and 1002 for itself.
int32_t NextId()
{
    std::lock_guard<std::mutex> guard(State().lock);
    return ++State().nextId;
}

// Copies the function under the lock and calls it after release, so a slow printer does not hold
// up the other users of the state. Without a remembered printer the line is dropped.
void Print(const std::string& line)
{
    std::function<void(const std::string&)> print;
    {
        std::lock_guard<std::mutex> guard(State().lock);
        print = State().print;
    }
    if (print) {
        print(line);
    }
}

// Keeps the printer for ObservePlayback, which is given a message but no context. Play and
// download call this before they create an id, so it is in place when their notifications arrive.
void Remember(CliContext& context)
{
    std::lock_guard<std::mutex> guard(State().lock);
    State().print = context.print;
}

// FROM and TO: seconds since 1970, "now", or "-N" seconds before now.
bool TimeWord(CliContext& context, const std::string& word, int64_t* out)
{
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    if (word == "now") {
        *out = now;
        return true;
    }
    char* end = nullptr;
    // For an empty word the end pointer also stands on the terminator, which is why emptiness is
    // tested separately below. A word with anything left after the number, such as "12x", is
    // refused.
    const long long value = std::strtoll(word.c_str(), &end, 10);
    if (word.empty() || *end != '\0') {
        context.print("\"" + word + "\" is not a time (seconds since 1970, now, or -SECONDS)");
        return false;
    }
    *out = word[0] == '-' ? now + value : value;
    return true;
}

// A CAMERA word after lookup. The word may name a whole device or one of its channels, and the
// requests carry that difference as a flag.
struct Camera {
    std::string id;
    int32_t isDevice = 0;
    int32_t channel = 0;
};

bool ResolveCamera(CliContext& context, const std::string& word, Camera* out)
{
    int32_t channel = 0;
    const std::unique_ptr<DEVICE_INFO> device = ResolveCliCamera(context, word, &channel);
    if (!device) {
        return false;
    }
    out->id = word;
    // Set when the word is the device's own id; a channel's id differs from it and gives 0.
    out->isDevice = word == device->deviceId ? 1 : 0;
    out->channel = channel;
    return true;
}

// CAMERA FROM TO, the first three words; false (with a line saying why) when one is wrong.
bool CameraAndSpan(CliContext& context, const CliArgs& args, Camera* camera, int64_t* from, int64_t* to)
{
    // The checks stop at the first wrong word, so the words after it are not looked at and the
    // outputs may be filled in part.
    return ResolveCamera(context, args[0], camera) && TimeWord(context, args[1], from) &&
           TimeWord(context, args[2], to);
}

// The optional words from `first` on, each one of two names; false for any other word.
bool OptionWords(const CliArgs& args, size_t first, const char* a, bool* hasA, const char* b, bool* hasB)
{
    // Flags are set here but not cleared, so the caller starts them at false. With no words from
    // `first` on, the loop does not run and the result is true.
    for (size_t i = first; i < args.size(); ++i) {
        if (args[i] == a) {
            *hasA = true;
        } else if (args[i] == b) {
            *hasB = true;
        } else {
            return false;
        }
    }
    return true;
}

// The stored request of a playback or download by time.
PLAYBACK_TIME_REQUEST TimeRequest(const Camera& camera, int64_t from, int64_t to, bool direct)
{
    // Holds what playback and download have in common. The caller adds the rest: a window for
    // playback, the span and the part to resume for a download.
    PLAYBACK_TIME_REQUEST request;
    request.source = 1;
    request.beginTime = from;
    request.endTime = to;
    std::strncpy(request.id, camera.id.c_str(), sizeof(request.id) - 1);
    request.wholeDevice = camera.isDevice;
    playbackreq::SetChannel(request, camera.channel);
    playbackreq::SetDirect(request, direct ? 1 : 0);
    return request;
}

// Accepts the same range as the live commands, so that one number can be tried as a playback
// window first and as a live window after.
bool WindowWord(CliContext& context, const std::string& word, int32_t* number)
{
    return CliNumber(context, word, "WINDOW", 1, kCliWindows, number);
}

constexpr int32_t kRtspNotFound = 404;

// A refused start in words: its result and, when the media server refused it, the server's status;
// a time span the media server does not find holds no recording, and that is said.
std::string StartRefusal(int32_t result, const LOGIC_MESSAGE& answer, bool bySpan, int64_t from, int64_t to)
{
    std::string text = "refused with " + CliResultText(result);
    // The status is read from the answer for this result alone. With bySpan, a 404 for 1700000000
    // to 1700003600 adds "(no recording between 1700000000 and 1700003600)"; a playback by file
    // passes false and gets just the number.
    if (result == LR_RTSP_STATUS) {
        const int32_t status = records::AnswerStatus::Read(answer).status;
        text += " status " + std::to_string(status);
        if (status == kRtspNotFound && bySpan) {
            text += " (no recording between " + std::to_string(from) + " and " + std::to_string(to) + ")";
        }
    }
    return text;
}

// Asks and gives the answer's result, or -1 when none came.
int32_t AskResult(CliContext& context, const LOGIC_COMMAND& command, LOGIC_MESSAGE* answer)
{
    // Callers treat 0 as accepted, print a refusal for a positive result, and add no line of their
    // own for -1.
    return AskCliAnswer(context, command, answer) ? answer->result : -1;
}

// A record query (through the CMS, or from the device with direct); the query id, or -1.
int32_t QueryRecords(CliContext& context, const Camera& camera, int64_t from, int64_t to, bool direct)
{
    const int32_t queryId = NextId();
    RECORD_QUERY query{};
    // Copies at most one byte less than the field holds; the braces above have zeroed the struct,
    // so a cut id still ends in a zero.
    std::strncpy(query.id, camera.id.c_str(), sizeof(query.id) - 1);
    query.wholeDevice = camera.isDevice;
    query.type = kRecordAll;
    query.source = 1;
    query.beginTime = from;
    query.endTime = to;
    // The command carries only the query id, so the query has to be in the store before the
    // command is sent. It is removed once the ask is over, whatever came back. The files found are
    // read from the store under the same id.
    context.store->SetRecordQuery(queryId, query);
    LOGIC_COMMAND command = MakeCliCommand(LOT_Play_QueryRecord);
    records::PlayQueryRecord{.queryId = queryId, .fromDevice = direct ? 1 : 0}.Write(command);
    LOGIC_MESSAGE answer;
    const int32_t result = AskResult(context, command, &answer);
    context.store->RemoveRecordQuery(queryId);
    if (result != 0) {
        if (result > 0) {
            context.print("records: refused with " + CliResultText(result));
        }
        return -1;
    }
    return queryId;
}

// Maps a window to its decode channel: windows count from 1 and channels from 0, so window 36 uses
// channel 35. The table is filled on first use, under the lock so that two threads cannot both
// fill it. Callers check the result for null.
CDecodeChannel* ChannelOf(int32_t window)
{
    CDecodeChannelTable* table = CDecodeChannelTable::GetInstance();
    {
        std::lock_guard<std::mutex> guard(State().lock);
        if (!State().channelsMade) {
            table->CreateChannels(kChannels);
            State().channelsMade = true;
        }
    }
    return table->GetChannel(window - 1);
}

// Gives false both for a word that is no window number and for a window without a playback. The
// result is a copy, so a change has to be written back to the map, as PlaybackSpeed does.
bool FindWindow(CliContext& context, const std::string& word, int32_t* number, PlaybackWindow* out)
{
    if (!WindowWord(context, word, number)) {
        return false;
    }
    std::lock_guard<std::mutex> guard(State().lock);
    auto it = State().windows.find(*number);
    if (it == State().windows.end()) {
        return false;
    }
    *out = it->second;
    return true;
}

// The newest file of a download: the named file or its last part ("base_SECONDS.ext").
std::string NewestPart(const fs::path& folder, const std::string& name)
{
    // Splits "clip.dav" into "clip" and ".dav". A dot in first place does not start an extension,
    // so ".dav" is all base.
    const size_t dot = name.rfind('.');
    const std::string base = dot != std::string::npos && dot != 0 ? name.substr(0, dot) : name;
    const std::string extension = dot != std::string::npos && dot != 0 ? name.substr(dot) : "";
    // The named file is the fallback: bestSeconds starts at -1, so even a part numbered 0 is
    // preferred to it.
    std::string best = fs::exists(folder / name) ? name : "";
    long long bestSeconds = -1;
    std::error_code ec;
    // With the error code passed in, a folder that cannot be opened gives an empty loop instead of
    // an exception.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string n = entry.path().filename().string();
        // Asks for at least one character between the underscore and the extension. For "clip.dav"
        // the limit is 4 + 1 + 4 = 9, so "clip_.dav" is skipped. Testing the length first also
        // keeps the subtractions that follow from going below zero.
        if (n.size() <= base.size() + 1 + extension.size() || n.rfind(base + "_", 0) != 0 ||
            n.compare(n.size() - extension.size(), extension.size(), extension) != 0) {
            continue;
        }
        const std::string digits = n.substr(base.size() + 1, n.size() - base.size() - 1 - extension.size());
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // Parts are compared as numbers, since by name "clip_90.dav" would sort after
        // "clip_120.dav"; here 120 wins.
        const long long seconds = std::stoll(digits);
        if (seconds > bestSeconds) {
            bestSeconds = seconds;
            best = n;
        }
    }
    return best;
}

// Stops a playback; the answer's result, or -1 when none came.
int32_t StopPlayback(CliContext& context, int32_t playbackId, int32_t mode)
{
    LOGIC_COMMAND stop = MakeCliCommand(LOT_Play_Stop);
    records::PlayRequest{.playbackId = playbackId, .mode = mode}.Write(stop);
    LOGIC_MESSAGE answer;
    return AskResult(context, stop, &answer);
}

// Lets go of what the driver keeps of a playback: its stored request and its news.
void ForgetPlayback(CliContext& context, int32_t playbackId)
{
    // Both kinds are removed because the caller does not say which one was stored. With the news
    // entry gone, later notifications for this id are ignored.
    context.store->RemoveTimePlayback(playbackId);
    context.store->RemoveFilePlayback(playbackId);
    std::lock_guard<std::mutex> guard(State().lock);
    State().news.erase(playbackId);
}

}  // namespace

// Read when a playback starts, so a window that is already playing keeps the surface it has, or
// goes on without one.
void SetPlaybackDecode(bool on)
{
    std::lock_guard<std::mutex> guard(State().lock);
    State().decode = on;
}

CliOutcome PlaybackRecords(CliContext& context, const CliArgs& args)
{
    Camera camera;
    int64_t from = 0;
    int64_t to = 0;
    if (!CameraAndSpan(context, args, &camera, &from, &to)) {
        return CliOutcome::Failed;
    }
    if (args.size() > 3 && args[3] != "direct") {
        return CliOutcome::Usage;
    }
    // The fourth word has been checked above, so its mere presence means direct.
    const int32_t queryId = QueryRecords(context, camera, from, to, args.size() > 3);
    if (queryId < 0) {
        return CliOutcome::Failed;
    }
    RECORD_QUERY_RESULT result;
    // Having no stored list is not an error here; it is reported as zero files.
    if (context.store->GetRecordQueryResult(queryId, &result) != 0 || result.entries == nullptr) {
        context.print("records: 0 file(s)");
        return CliOutcome::Done;
    }
    context.print("records: " + std::to_string(result.entries->size()) + " file(s)");
    int32_t n = 0;
    for (const RECORD_FILE_ENTRY& e : *result.entries) {
        // The precision stops the name after 64 characters, so it is not read further even if no
        // terminator comes before that.
        char line[256];
        std::snprintf(line, sizeof(line), "record %d: %.64s %u-%u %d KB type %u", ++n, e.fileName, e.beginTime,
                      e.endTime, e.fileLength, e.type);
        context.print(line);
    }
    context.store->RemoveRecordQueryResult(queryId);
    return CliOutcome::Done;
}

CliOutcome PlaybackPlay(CliContext& context, const CliArgs& args)
{
    Remember(context);
    Camera camera;
    int64_t from = 0;
    int64_t to = 0;
    int32_t number = 0;
    if (!CameraAndSpan(context, args, &camera, &from, &to)) {
        return CliOutcome::Failed;
    }
    bool direct = false;
    bool byFile = false;
    // Optional words start at the fifth one and may be combined, so a playback can be both direct
    // and by file.
    if (!WindowWord(context, args[3], &number) || !OptionWords(args, 4, "direct", &direct, "file", &byFile)) {
        return CliOutcome::Usage;
    }
    // A direct playback needs the device's visitor, which its record query logs in; a playback by
    // file plays the first recording the query lists.
    int32_t queryId = -1;
    if ((direct || byFile) && (queryId = QueryRecords(context, camera, from, to, direct)) < 0) {
        return CliOutcome::Failed;
    }
    const int32_t playbackId = NextId();
    if (byFile) {
        RECORD_QUERY_RESULT result;
        const bool found = context.store->GetRecordQueryResult(queryId, &result) == 0 && result.entries != nullptr &&
                           !result.entries->empty();
        // Dropped before the check, so the early return below leaves no list in the store.
        context.store->RemoveRecordQueryResult(queryId);
        if (!found) {
            context.print("window " + std::to_string(number) + ": no recording");
            return CliOutcome::Failed;
        }
        PLAYBACK_FILE_REQUEST request;
        std::strncpy(request.id, camera.id.c_str(), sizeof(request.id) - 1);
        request.wholeDevice = camera.isDevice;
        // Windows are numbered from 0 in the request, from 1 on the command line.
        playbackreq::SetWindow(request, number - 1);
        playbackreq::SetDirect(request, direct ? 1 : 0);
        request.fileIndex = 0;
        request.files.assign(result.entries->begin(), result.entries->end());
        // These are the times of the file that fileIndex selects, so the index and both values
        // have to change together.
        request.value3[0] = request.files[0].beginTime;
        request.value3[1] = request.files[0].endTime;
        context.store->SetFilePlayback(playbackId, request);
    } else {
        PLAYBACK_TIME_REQUEST request = TimeRequest(camera, from, to, direct);
        playbackreq::SetWindow(request, number - 1);
        context.store->SetTimePlayback(playbackId, request);
    }
    // Must agree with the branch above: the file mode goes with SetFilePlayback and the time mode
    // with SetTimePlayback.
    const int32_t mode = byFile ? PBM_PLAY_FILE : PBM_PLAY_TIME;
    CDecodeChannel* channel = ChannelOf(number);
    uint32_t surface = 0;
    {
        std::lock_guard<std::mutex> guard(State().lock);
        if (State().decode) {
            surface = VideoSurfaceRegistry::instance().create(kSurfaceWidth, kSurfaceHeight);
        }
        // Added before the start is sent, because a notification may arrive before the answer and
        // would be dropped without this entry.
        State().news[playbackId] = PlaybackNews{};
    }
    if (channel != nullptr) {
        // Done with decoding off as well: the zero handle then replaces the one an earlier
        // playback gave this channel.
        channel->SetWindow(surface);
    }
    LOGIC_COMMAND command = MakeCliCommand(LOT_Play_Start);
    records::PlayRequest{.playbackId = playbackId, .mode = mode}.Write(command);
    LOGIC_MESSAGE answer;
    const int32_t result = AskResult(context, command, &answer);
    if (result != 0) {
        context.store->RemoveTimePlayback(playbackId);
        context.store->RemoveFilePlayback(playbackId);
        if (result > 0) {
            context.print("window " + std::to_string(number) + ": " + StartRefusal(result, answer, !byFile, from, to));
        }
        return CliOutcome::Failed;
    }
    {
        std::lock_guard<std::mutex> guard(State().lock);
        PlaybackWindow& w = State().windows[number];
        // Resets the whole entry, so the speed of an earlier playback in this window does not
        // carry over and steps count from 0 again.
        w = PlaybackWindow{};
        w.playbackId = playbackId;
        w.mode = mode;
        w.camera = camera.id;
        w.end = to;
        w.surface = surface;
    }
    context.print("window " + std::to_string(number) + ": playing " + camera.id + " (playback " +
                  std::to_string(playbackId) + ")");
    return CliOutcome::Done;
}

CliOutcome PlaybackSeek(CliContext& context, const CliArgs& args)
{
    int32_t number = 0;
    PlaybackWindow w;
    int64_t to = 0;
    if (!FindWindow(context, args[0], &number, &w)) {
        context.print("window " + args[0] + " plays nothing");
        return CliOutcome::Failed;
    }
    if (!TimeWord(context, args[1], &to)) {
        return CliOutcome::Usage;
    }
    LOGIC_COMMAND command = MakeCliCommand(LOT_Play_Seek);
    // The target is an absolute time in seconds, cut to 32 bits. A word like "-60" counts back
    // from the present moment, not from the position being played.
    records::PlaySeek{.playbackId = w.playbackId, .target = static_cast<uint32_t>(to), .end = w.end}.Write(command);
    LOGIC_MESSAGE answer;
    const int32_t result = AskResult(context, command, &answer);
    if (result > 0) {
        context.print("window " + std::to_string(number) + ": seek refused with " + CliResultText(result));
    }
    return result == 0 ? CliOutcome::Done : CliOutcome::Failed;
}

CliOutcome PlaybackPicture(CliContext& context, const CliArgs& args)
{
    int32_t number = 0;
    PlaybackWindow w;
    if (!FindWindow(context, args[0], &number, &w)) {
        context.print("window " + args[0] + " plays nothing");
        return CliOutcome::Failed;
    }
    const fs::path file(args[1]);
    std::error_code ec;
    // Success is judged below by the file being there with some content, so an older file would
    // pass for the new picture.
    if (fs::exists(file, ec)) {
        context.print("picture: " + args[1] + " exists already");
        return CliOutcome::Failed;
    }
    // One deadline for both waits: with a time-out of 5000 ms, a first picture after 2000 ms
    // leaves 3000 ms for the file.
    const int64_t until = OV_GetMilliseconds() + context.timeoutMs;
    // A decoding window that has shown nothing yet has no picture to give: wait for its first one.
    auto shownNothing = [&w] {
        // A surface that is no longer registered gives false, which ends the wait instead of using
        // up the time.
        auto surface = VideoSurfaceRegistry::instance().find(w.surface);
        return surface && surface->publishedCount() == 0;
    };
    while (w.surface != 0 && shownNothing() && OV_GetMilliseconds() < until && !context.stopping()) {
        OV_Sleep(20);
    }
    // A notice without an answer: the picture is there when the file is.
    LOGIC_COMMAND command = MakeCliCommand(LOT_Play_Snapshot);
    command.kind = LK_NOTIFY;
    records::PlaySnapshot{.playbackId = w.playbackId, .window = number - 1, .path = file}.Write(command);
    context.post(command);
    while (OV_GetMilliseconds() < until && !context.stopping()) {
        // While the file is missing this sets the error code. A size of zero means it has been
        // created but not yet written, so the loop goes on.
        const auto size = fs::file_size(file, ec);
        if (!ec && size > 0) {
            context.print("window " + std::to_string(number) + ": picture " + args[1] + ", " + std::to_string(size) +
                          " bytes");
            return CliOutcome::Done;
        }
        OV_Sleep(20);
    }
    context.print("window " + std::to_string(number) + ": no picture within " + std::to_string(context.timeoutMs) +
                  " ms");
    return CliOutcome::Failed;
}

CliOutcome PlaybackSpeed(CliContext& context, const CliArgs& args)
{
    int32_t number = 0;
    PlaybackWindow w;
    int32_t speed = 0;
    if (!FindWindow(context, args[0], &number, &w)) {
        context.print("window " + args[0] + " plays nothing");
        return CliOutcome::Failed;
    }
    if (!CliNumber(context, args[1], "SPEED", -4, 4, &speed)) {
        return CliOutcome::Usage;
    }
    CDecodeChannel* channel = ChannelOf(number);
    // The decoder is moved one step at a time from the remembered speed: 0 to 2 takes two Fast
    // calls, and 2 to -1 takes three Slow calls. A request for the current speed makes no call.
    for (int32_t s = w.speed; channel != nullptr && s != speed; s += s < speed ? 1 : -1) {
        if (s < speed) {
            channel->Fast(number - 1);
        } else {
            channel->Slow(number - 1);
        }
    }
    {
        // Written to the map because w is a copy; the next change would otherwise count from the
        // old speed.
        std::lock_guard<std::mutex> guard(State().lock);
        State().windows[number].speed = speed;
    }
    context.print("window " + std::to_string(number) + ": speed " + std::to_string(speed));
    return CliOutcome::Done;
}

namespace {

// Pauses (or lets go on) a playback window's decoder; other windows are live view's.
CliOutcome SetWindowPaused(CliContext& context, const CliArgs& args, bool pause)
{
    int32_t number = 0;
    PlaybackWindow w;
    // A malformed WINDOW word ends up here too. The live command parses it again and returns the
    // usage error.
    if (!FindWindow(context, args[0], &number, &w)) {
        return pause ? LivePause(context, args) : LiveResume(context, args);
    }
    // The decoder is paused directly; no command goes to the engine, unlike the live path above.
    if (CDecodeChannel* channel = ChannelOf(number)) {
        channel->Pause(number - 1, pause ? 1 : 0);
    }
    context.print("window " + std::to_string(number) + (pause ? ": paused" : ": playing"));
    return CliOutcome::Done;
}

}  // namespace

CliOutcome PauseWindow(CliContext& context, const CliArgs& args)
{
    return SetWindowPaused(context, args, true);
}

CliOutcome ResumeWindow(CliContext& context, const CliArgs& args)
{
    return SetWindowPaused(context, args, false);
}

CliOutcome PlaybackStop(CliContext& context, const CliArgs& args)
{
    int32_t number = 0;
    PlaybackWindow w;
    if (!FindWindow(context, args[0], &number, &w)) {
        context.print("window " + args[0] + " plays nothing");
        return CliOutcome::Failed;
    }
    // The window stays the playback's until the stop is done: a refused or unanswered stop leaves
    // it as it was.
    const int32_t result = StopPlayback(context, w.playbackId, w.mode);
    if (result != 0) {
        if (result > 0) {
            context.print("window " + std::to_string(number) + ": stop refused with " + CliResultText(result));
        }
        return CliOutcome::Failed;
    }
    // Follows the accepted stop, since a refused one returns above with the request and the news
    // still in place.
    ForgetPlayback(context, w.playbackId);
    uint64_t shown = 0;
    if (auto surface = VideoSurfaceRegistry::instance().find(w.surface)) {
        // The count has to be read before the surface is removed on the next line.
        shown = surface->publishedCount();
        VideoSurfaceRegistry::instance().remove(w.surface);
    }
    // The channel outlives the playback and serves the next one in this window, so it must not
    // keep the removed surface's handle.
    if (CDecodeChannel* channel = ChannelOf(number)) {
        channel->SetWindow(0);
    }
    {
        std::lock_guard<std::mutex> guard(State().lock);
        State().windows.erase(number);
    }
    std::string line = "window " + std::to_string(number) + ": stopped";
    // Without decoding there was no surface to count on, so the count is left out instead of
    // printed as zero.
    if (w.surface != 0) {
        line += ", " + std::to_string(shown) + " picture(s) shown";
    }
    context.print(line);
    return CliOutcome::Done;
}

CliOutcome PlaybackDownload(CliContext& context, const CliArgs& args)
{
    Remember(context);
    Camera camera;
    int64_t from = 0;
    int64_t to = 0;
    if (!CameraAndSpan(context, args, &camera, &from, &to)) {
        return CliOutcome::Failed;
    }
    bool direct = false;
    bool resume = false;
    if (!OptionWords(args, 4, "direct", &direct, "resume", &resume)) {
        return CliOutcome::Usage;
    }
    const fs::path file(args[3]);
    // A bare file name has no parent path, so the current folder stands in for it.
    const std::string folder = file.has_parent_path() ? file.parent_path().string() : ".";
    const std::string name = file.filename().string();
    std::string saved;
    if (resume) {
        // The download goes on from its newest part, which need not be the file that was named:
        // with "clip.dav" and "clip_120.dav" in the folder, the latter is chosen.
        saved = NewestPart(folder, name);
        if (saved.empty()) {
            context.print("download: nothing to resume, starting anew");
            resume = false;
        } else {
            context.print("download: resuming " + saved);
        }
    }
    // Run for the device login that a direct download needs; the files it lists are not looked at.
    if (direct && QueryRecords(context, camera, from, to, true) < 0) {
        return CliOutcome::Failed;
    }
    const int32_t playbackId = NextId();
    PLAYBACK_TIME_REQUEST request = TimeRequest(camera, from, to, direct);
    request.text = saved;
    playbackreq::SetSpan(request, from, to);
    context.store->SetTimePlayback(playbackId, request);
    {
        std::lock_guard<std::mutex> guard(State().lock);
        // As in playback, the entry must be there before the start, or early events are lost.
        State().news[playbackId] = PlaybackNews{};
    }
    LOGIC_COMMAND command = MakeCliCommand(LOT_Play_Start);
    // The name as typed is sent even when resuming; the part to go on from travels in the stored
    // request's text, and option tells the two cases apart.
    records::PlayRequest{.playbackId = playbackId,
                         .mode = PBM_DOWNLOAD_TIME,
                         .option = resume ? 1 : 0,
                         .folder = folder,
                         .fileName = name}
        .Write(command);
    LOGIC_MESSAGE answer;
    const int32_t result = AskResult(context, command, &answer);
    if (result != 0) {
        context.store->RemoveTimePlayback(playbackId);
        if (result > 0) {
            context.print("download: " + StartRefusal(result, answer, true, from, to) +
                          (result == PBR_FILE_FAILED ? " (the file exists or cannot be made)" : ""));
        }
        return CliOutcome::Failed;
    }
    context.print("download: started " + args[3] + " (playback " + std::to_string(playbackId) + ")");
    // Until it ends: progress at most twice a second; no news for the answer time-out ends the wait.
    PlaybackState& s = State();
    int64_t lastLine = 0;
    uint64_t lastBytes = 0;
    // Starts at the present time, so the time-out runs from the accepted start and not from the
    // first data.
    int64_t lastNews = OV_GetMilliseconds();
    PlaybackNews news;
    bool ended = false;
    while (!ended && !context.stopping()) {
        {
            std::unique_lock<std::mutex> guard(s.lock);
            // Needs no predicate: the news is read again on every pass, so a missed or spurious
            // wake-up does no harm. The 100 ms limit also bounds how late a stop request is
            // noticed.
            s.changed.wait_for(guard, std::chrono::milliseconds(100));
            news = s.news[playbackId];
        }
        const int64_t now = OV_GetMilliseconds();
        // lastBytes moves only when a line is printed. If 1000 bytes are printed at 0 ms and 1500
        // arrive at 200 ms, the two still differ on later passes, so the 1500 are printed once 500
        // ms have gone by.
        if (news.bytes != lastBytes) {
            lastNews = now;
            if (now - lastLine >= kProgressLineMs) {
                context.print("download: " + std::to_string(news.bytes) + " bytes");
                lastLine = now;
                lastBytes = news.bytes;
            }
        }
        // Decided before the time-out test, so an end seen in this pass is not reported as missing
        // data.
        ended = news.finished || news.failure != 0;
        if (!ended && now - lastNews > context.timeoutMs) {
            context.print("download: no data for " + std::to_string(context.timeoutMs) + " ms");
            break;
        }
    }
    // Sent on every way out of the loop, after a normal finish too, and its result is not checked.
    // The local copy of the news stays usable after the shared entry is erased.
    StopPlayback(context, playbackId, PBM_DOWNLOAD_TIME);
    ForgetPlayback(context, playbackId);
    if (news.finished) {
        context.print("download: done, " + std::to_string(news.parts + 1) + " file(s)");
        return CliOutcome::Done;
    }
    // A failure of 0 covers both a stop request and the time-out, which has printed its own line
    // above.
    context.print(news.failure != 0 ? "download: ended by event " + std::to_string(news.failure) : "download: stopped");
    return CliOutcome::Failed;
}

void ObservePlayback(const LOGIC_MESSAGE& msg)
{
    if (msg.kind != LK_NOTIFY) {
        return;
    }
    PlaybackState& s = State();
    std::string line;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        const records::PlaybackEventNote note = records::PlaybackEventNote::Read(msg);
        auto it = s.news.find(note.playbackId);
        // Notifications for ids that this driver has not registered, or has already let go of, end
        // here without a line.
        if (it == s.news.end()) {
            return;
        }
        PlaybackNews& news = it->second;
        if (msg.id == LOT_Ui_DownloadPartDone) {
            line = "download: part " + note.file + " finished";
        } else if (msg.id == LOT_Ui_DownloadPartStarted) {
            ++news.parts;
            line = "download: part " + note.file + " started";
        } else if (msg.id == LOT_Ui_PlaybackEvent) {
            switch (note.event) {
                case PBE_PROGRESS:
                    // No line is made here; the download loop prints progress at its own pace.
                    news.bytes = static_cast<uint64_t>(note.value);
                    break;
                case PBE_FINISHED:
                    news.finished = true;
                    line = "playback " + std::to_string(note.playbackId) + ": finished";
                    break;
                // Only reported: finished stays false, so a download keeps waiting for the
                // finished event, a failure or its time-out.
                case PBE_STREAM_ENDED:
                    line = "playback " + std::to_string(note.playbackId) + ": end of stream";
                    break;
                case PBE_DECODER_NOT_OPENED:
                case PBE_SERVER_LOST:
                case PBE_NO_RIGHT:
                case PBE_UNKNOWN_ID:
                case PBE_STOPPED_BY_CMS:
                case PBE_DEVICE_DISCONNECTED:
                case PBE_NO_SECOND_RIGHT:
                    // A non-zero failure is what ends the download loop, which then prints the
                    // event number as well.
                    news.failure = note.event;
                    line = "playback " + std::to_string(note.playbackId) + ": ended by event " +
                           std::to_string(note.event);
                    break;
                default:
                    break;
            }
        }
    }
    // Done after the lock is released, so that the woken thread can take it at once.
    s.changed.notify_all();
    if (!line.empty()) {
        // Print takes the same lock, so calling it inside the block above would lock a mutex this
        // thread already holds.
        Print(line);
    }
}

// Makes the file-local time parser available to other command files, so they accept the same words
// for a time.
bool CliTimeWord(CliContext& context, const std::string& word, int64_t* out)
{
    return TimeWord(context, word, out);
}
