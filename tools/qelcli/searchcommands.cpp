/*
 * Carries out the video tag and alarm log commands and prints what comes back. Apart from the tag
 * type listing, which only reads the store, each command draws a key from a shared counter, puts
 * its request in the data store under that key and sends a command carrying the key. The request
 * has to be stored before the command goes out and is removed once the wait ends. Queries then
 * pick up their rows from the store under the same key and drop them there too. A negative result
 * means that no answer came, a positive one is printed as a refusal, and zero leads to the
 * listing.
 */
#include "tools/qelcli/searchcommands.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include "logic/core/logiccodes.h"
#include "logic/core/records/records.h"
#include "model/datastore/datacenter.h"
#include "protocol/clientops2/entrylist.h"
#include "tools/qelcli/playbackcommands.h"

namespace {

// The keys the queries are kept under, apart from the other commands' ones.
std::atomic<int32_t> g_nextKey{500000};

// Copies a word into a fixed field as a UI's text box would: a word as long as the field or longer
// fills it to the last byte without a terminating zero (the engine reads within the field).
template <size_t N>
void FieldCopy(char (&field)[N], const std::string& word)
{
    std::memset(field, 0, N);
    // With a field of 32 bytes, a 5-byte word leaves 27 zeros behind it, while a 40-byte word is
    // cut to 32 and leaves none. Readers of such a field must therefore bound their reads by its
    // size.
    std::memcpy(field, word.data(), std::min(word.size(), N));
}

// Sends a command and waits for its answer; the answer's result, or -1 with a line when none came.
int32_t AskFor(CliContext& context, const LOGIC_COMMAND& command, LOGIC_MESSAGE* answer)
{
    return AskCliAnswer(context, command, answer) ? answer->result : -1;
}

// A refused answer in words: its result, and the server's status where the server refused (the
// engine's own results, such as a time-out or a lost connection, carry none).
std::string RefusalText(int32_t result, int32_t status)
{
    if (result != LR_HTTP_STATUS) {
        return CliResultText(result);
    }
    return CliResultText(result) + " status " + std::to_string(status);
}

// The same for an answer that names the server's status in its first slot.
std::string RefusalText(int32_t result, const LOGIC_MESSAGE& answer)
{
    // Not for a save's answer: that one has the request's key in its first slot, so TagSave reads
    // the status through its own record and calls the other overload.
    return RefusalText(result, records::AnswerStatus::Read(answer).status);
}

// Puts text in quotes, cut to a number of bytes, not characters. With a limit of 64, a 70-byte
// text comes out as 66 bytes including the quotes; a shorter text is kept whole, since substr
// stops at its end.
std::string Quoted(std::string_view text, size_t most)
{
    // Appended piece by piece: gcc's Release build misreads "\"" + a temporary as an overlapping copy.
    std::string quoted = "\"";
    quoted.append(text.substr(0, most));
    quoted += '"';
    return quoted;
}

// The device of a camera word (a channel or device id); false with a line when the organisation
// has none.
bool DeviceOf(CliContext& context, const std::string& camera, std::string* device)
{
    // The resolver wants a place for the channel, but only the device id is used here.
    int32_t channel = 0;
    const std::unique_ptr<DEVICE_INFO> info = ResolveCliCamera(context, camera, &channel);
    if (!info) {
        return false;
    }
    *device = std::string(EntryText(info->deviceId));
    return true;
}

// A result without entries is listed as "tags: 0", which TagQuery relies on when the store kept
// nothing for its key.
void PrintTags(CliContext& context, const VIDEO_TAG_RESULT& result)
{
    const size_t count = result.entries != nullptr ? result.entries->size() : 0;
    context.print("tags: " + std::to_string(count));
    for (size_t i = 0; i < count; ++i) {
        const VIDEO_TAG_ENTRY& t = (*result.entries)[i];
        char head[160];
        // The precision stops each id at 32 bytes even when no terminating zero follows. With the
        // widest numbers the line takes 155 characters and its zero, so it fits the 160; longer
        // ids or added fields need a larger buffer.
        std::snprintf(head, sizeof(head), "tag %d: %.32s %.32s video %llu created %llu type %u ",
                      static_cast<int32_t>(t.id), t.devid, t.cameraid, static_cast<unsigned long long>(t.videoTime),
                      static_cast<unsigned long long>(t.createTime), t.tagTypeId);
        context.print(head + Quoted(EntryText(t.subject), sizeof(t.subject)) + " " +
                      Quoted(EntryText(t.content), sizeof(t.content)));
    }
}

}  // namespace

// Needs the verb as args[0]. The words are checked and the tag is filled before a key is drawn, so
// a usage error leaves nothing in the store.
CliOutcome TagSave(CliContext& context, const CliArgs& args)
{
    const std::string& verb = args[0];
    VIDEO_TAG_SAVE_REQUEST tag{};
    // Index of the CAMERA word: 1 after "add", 2 after "update" and its id. The later words are
    // counted from here.
    size_t next = 1;
    if (verb == "add") {
        tag.operation = VIDEO_TAG_ADD;
        // The add form has no id among its words, so the tag goes out with -1.
        tag.id = -1;
    } else if (verb == "update" || verb == "delete") {
        tag.operation = verb == "update" ? VIDEO_TAG_UPDATE : VIDEO_TAG_DELETE;
        // The size is tested first, so that args[1] is read only when it exists.
        if (args.size() < 2 || !CliNumber(context, args[1], "tag id", INT32_MIN, INT32_MAX, &tag.id)) {
            return CliOutcome::Usage;
        }
        next = 2;
    } else {
        return CliOutcome::Usage;
    }
    tag.type = tag.operation;  // what the CMS is asked to do goes out as the tag's "type"
    const int32_t now = static_cast<int32_t>(std::time(nullptr));
    if (tag.operation != VIDEO_TAG_DELETE) {
        // TIME and SUBJECT must follow CAMERA and CONTENT may: 4 or 5 words in all for add, 5 or 6
        // for update.
        if (args.size() < next + 3 || args.size() > next + 4) {
            return CliOutcome::Usage;
        }
        std::string device;
        int64_t videoTime = 0;
        if (!DeviceOf(context, args[next], &device) || !CliTimeWord(context, args[next + 1], &videoTime)) {
            return CliOutcome::Failed;
        }
        FieldCopy(tag.deviceId, device);
        // The camera keeps the word as typed, while the device field above holds the id it was
        // resolved to.
        FieldCopy(tag.cameraId, args[next]);
        tag.source = 2;  // the platform's records
        tag.recordType = 1;
        tag.videoTime = static_cast<int32_t>(videoTime);
        // Just one of the two stamps is set, according to the operation; the other stays 0.
        tag.createTime = tag.operation == VIDEO_TAG_ADD ? now : 0;
        tag.modifyTime = tag.operation == VIDEO_TAG_UPDATE ? now : 0;
        FieldCopy(tag.subject, args[next + 2]);
        if (args.size() > next + 3) {
            FieldCopy(tag.content, args[next + 3]);
        }
    } else if (args.size() != 2) {
        return CliOutcome::Usage;
    }
    // The atomic increment gives commands running at the same time different keys, so neither
    // picks up the other's entries.
    const int32_t key = g_nextKey++;
    context.store->AddSaveVideoTag(key, tag);
    LOGIC_COMMAND command = MakeCliCommand(LOT_Play_SaveTag);
    records::KeyedRequest{.key = key}.Write(command);
    LOGIC_MESSAGE answer;
    const int32_t result = AskFor(context, command, &answer);
    // Removed before the result is looked at, so that each return below leaves no request behind.
    context.store->RemoveSaveVideoTag(key);
    // Has to come before the answer is read: without one there is no record to decode, and
    // AskFor's line has already been printed.
    if (result < 0) {
        return CliOutcome::Failed;
    }
    // A save's answer keeps the request's key in its first slot and the CMS's status beside it.
    const records::CmsSaveTagAnswer saved = records::CmsSaveTagAnswer::Read(answer);
    if (result != 0) {
        context.print("tag " + verb + ": " + RefusalText(result, saved.status));
        return CliOutcome::Failed;
    }
    // The CMS answers a save it did not do (no tag of that id, another type) with a result of its own.
    context.print("tag " + verb + ": result 0 status " + std::to_string(saved.status) + " type " +
                  std::to_string(saved.type) + " server result " + std::to_string(saved.result));
    // Two results must be zero for success: the answer's own, tested above, and the CMS's inside
    // it.
    return saved.result == 0 ? CliOutcome::Done : CliOutcome::Failed;
}

CliOutcome TagQuery(CliContext& context, const CliArgs& args)
{
    VIDEO_TAG_QUERY query{};
    // With "-" the keywords stay all zero from the initialisation.
    if (args[0] != "-") {
        FieldCopy(query.keywords, args[0]);
    }
    for (size_t i = 1; i < args.size(); ++i) {
        // Splits at the first equals sign, so the value may hold more of them: "device=a=b" gives
        // the key "device" and the value "a=b".
        const size_t equals = args[i].find('=');
        if (equals == std::string::npos) {
            return CliOutcome::Usage;
        }
        const std::string key = args[i].substr(0, equals);
        const std::string value = args[i].substr(equals + 1);
        // Points at the query's field for a time key and is null for any other key, which is then
        // tried against the text fields. Times not given stay 0.
        int64_t* time = key == "from"           ? &query.beginTime
                        : key == "to"           ? &query.endTime
                        : key == "created-from" ? &query.beginTime2
                        : key == "created-to"   ? &query.endTime2
                                                : nullptr;
        if (time != nullptr) {
            if (!CliTimeWord(context, value, time)) {
                return CliOutcome::Usage;
            }
        } else if (key == "department") {
            // If a text key is given twice, the last value stands, since FieldCopy clears the
            // field first.
            FieldCopy(query.department, value);
        } else if (key == "device") {
            FieldCopy(query.deviceId, value);
        } else if (key == "camera") {
            FieldCopy(query.cameraId, value);
        } else {
            return CliOutcome::Usage;
        }
    }
    const int32_t key = g_nextKey++;
    context.store->AddQueryVideoTags(key, query);
    LOGIC_COMMAND command = MakeCliCommand(LOT_Play_QueryTags);
    records::KeyedRequest{.key = key}.Write(command);
    LOGIC_MESSAGE answer;
    const int32_t result = AskFor(context, command, &answer);
    context.store->RemoveQueryVideoTags(key);
    VIDEO_TAG_RESULT found;
    // The rows are fetched and their entry dropped before the result is tested, so that a refused
    // query leaves none under its key either.
    const bool kept = context.store->GetVideoTagResult(key, &found) == 0;
    context.store->RemoveVideoTagResult(key);
    if (result < 0) {
        return CliOutcome::Failed;
    }
    if (result != 0) {
        context.print("tags: refused with " + RefusalText(result, answer));
        return CliOutcome::Failed;
    }
    // An accepted query whose result is not in the store counts as no tags found, not as a
    // failure.
    PrintTags(context, kept ? found : VIDEO_TAG_RESULT{});
    return CliOutcome::Done;
}

CliOutcome TagTypes(CliContext& context, const CliArgs&)
{
    // Nothing is sent: this lists what the store holds at the moment.
    const auto types = context.store->GetVideoTagTypes();
    context.print("tag types: " + std::to_string(types.size()));
    for (const auto& [id, name] : types) {
        context.print("tag type " + std::to_string(id) + ": " + name);
    }
    return CliOutcome::Done;
}

// Reads five words, args[0] to args[4], so the caller must have made sure of their number.
CliOutcome AlarmQuery(CliContext& context, const CliArgs& args)
{
    ALARM_QUERY query{};
    int64_t from = 0;
    int64_t to = 0;
    if (args[0] != "-") {
        FieldCopy(query.deviceId, args[0]);
    }
    // The checks run from left to right and stop at the first bad word; nothing has been stored by
    // then.
    if (!CliNumber(context, args[1], "number", INT32_MIN, INT32_MAX, &query.channelNo) ||
        !CliTimeWord(context, args[2], &from) || !CliTimeWord(context, args[3], &to) ||
        !CliNumber(context, args[4], "alarm type", -1, INT32_MAX, &query.alarmType)) {
        return CliOutcome::Usage;
    }
    query.startTime = from;
    query.endTime = to;
    const int32_t key = g_nextKey++;
    context.store->SetAlarmQuery(key, query);
    LOGIC_COMMAND command = MakeCliCommand(LOT_Alarm_Query);
    records::KeyedRequest{.key = key}.Write(command);
    LOGIC_MESSAGE answer;
    const int32_t result = AskFor(context, command, &answer);
    context.store->RemoveAlarmQuery(key);
    ALARM_QUERY_RESULT found;
    const bool kept = context.store->GetAlarmQueryResult(key, &found) == 0;
    context.store->RemoveAlarmQueryResult(key);
    if (result < 0) {
        return CliOutcome::Failed;
    }
    if (result != 0) {
        context.print("alarms: refused with " + RefusalText(result, answer));
        return CliOutcome::Failed;
    }
    // A missing result and one without records both give 0, so the loop below never touches a null
    // pointer.
    const size_t count = kept && found.records != nullptr ? found.records->size() : 0;
    context.print("alarms: " + std::to_string(count));
    for (size_t i = 0; i < count; ++i) {
        const ALARM_RECORD_ENTRY& a = (*found.records)[i];
        int32_t plan = 0;
        // Copying the bytes reads the number whatever the alignment of the reserved field.
        std::memcpy(&plan, a.reserved1, sizeof(plan));  // where the CMS puts an alarm's plan id
        const std::string_view description = EntryText(a.description);
        char line[200];
        std::snprintf(line, sizeof(line), "alarm %zu: %.32s number %d type %d time %lld state %d plan %d (%zu bytes) ",
                      i + 1, a.deviceId, a.number, a.alarmType, static_cast<long long>(a.alarmTime), a.state, plan,
                      description.size());
        // The line gives the description's full size but at most 64 bytes of its text: one of 200
        // bytes shows "(200 bytes)" and its first 64.
        context.print(line + Quoted(description, 64));
    }
    return CliOutcome::Done;
}

CliOutcome AlarmRecords(CliContext& context, const CliArgs& args)
{
    int64_t time = 0;
    int32_t plan = 0;
    if (!CliTimeWord(context, args[0], &time) || !CliNumber(context, args[1], "plan", INT32_MIN, INT32_MAX, &plan)) {
        return CliOutcome::Usage;
    }
    const int32_t key = g_nextKey++;
    context.store->SetRecordByAlarmQuery(key, RECORD_BY_ALARM_QUERY{time, plan, 0});
    LOGIC_COMMAND command = MakeCliCommand(LOT_Alarm_RecordByAlarm);
    records::KeyedRequest{.key = key}.Write(command);
    LOGIC_MESSAGE answer;
    const int32_t result = AskFor(context, command, &answer);
    context.store->RemoveRecordByAlarmQuery(key);
    RECORD_QUERY_RESULT found;
    // The linked files arrive as an ordinary record query result, so they are fetched and removed
    // through those calls and not through the alarm ones.
    const bool kept = context.store->GetRecordQueryResult(key, &found) == 0;
    context.store->RemoveRecordQueryResult(key);
    if (result < 0) {
        return CliOutcome::Failed;
    }
    if (result != 0) {
        context.print("alarm records: " + RefusalText(result, answer));
        return CliOutcome::Failed;
    }
    const size_t count = kept && found.entries != nullptr ? found.entries->size() : 0;
    context.print("alarm records: result 0 status " + std::to_string(records::AnswerStatus::Read(answer).status) +
                  ", " + std::to_string(count) + " file(s)");
    for (size_t i = 0; i < count; ++i) {
        const RECORD_FILE_ENTRY& e = (*found.entries)[i];
        char line[256];
        // Device and channel are joined by a dollar sign: device "dev7" with channel 3 prints as
        // "dev7$3". The precisions bound the name to 64 bytes and the device to 32.
        std::snprintf(line, sizeof(line), "record %zu: %.64s %u-%u %d KB type %u camera %.32s$%u", i + 1, e.fileName,
                      e.beginTime, e.endTime, e.fileLength, e.type, e.deviceId, e.channelNo);
        context.print(line);
    }
    return CliOutcome::Done;
}
