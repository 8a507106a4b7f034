/*
 * Turns one logic record into the line an operator reads, or into an empty string when nothing is
 * to be shown. FormatEventText wraps the record and the context in a Builder and switches on the
 * record's id; the function chosen there reads the fields through a records type, turns numbers
 * into English words and fills a format with ids, names and numbers. The English text is also the
 * key for translation, so rewording it here parts it from its translated entry. Nothing is kept
 * between calls: the tables are constant and the Builder lives for one call.
 */
#include "client/shell/eventtext.h"

#include <cstring>
#include <utility>

#include "client/shell/answererror.h"
#include "client/shell/texttable.h"
#include "logic/core/cmsfunctioncodes.h"
#include "logic/core/records/alarmrecords.h"
#include "logic/core/records/clientrecords.h"
#include "logic/core/records/cmsrecords.h"
#include "logic/core/records/devicerecords.h"
#include "logic/core/records/liverecords.h"
#include "logic/core/records/playbackrecords.h"
#include "logic/core/records/talkrecords.h"

namespace qel::eventtext {

// Walks the format once, with a cursor into args that moves only at "%s" or "%d". The variant
// decides how a value is written, not the letter, so "%s" with the number 7 gives "7". Inserted
// text is not scanned again, so a device name that contains "%s" comes out unchanged.
std::string Fill(const std::string& format, const std::vector<Arg>& args)
{
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        // A "%" in the last position has no letter after it and is copied like ordinary text. The
        // same test keeps the read of format[i + 1] below in range.
        if (format[i] != '%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        const char c = format[i + 1];
        if (c == '%') {
            out += '%';
            ++i;
        } else if (c == 's' || c == 'd') {
            // The letter is skipped even when args has run out, so "%s %s %s" with just "a" gives
            // "a" and two spaces.
            if (next < args.size()) {
                const Arg& arg = args[next++];
                if (const auto* text = std::get_if<std::string>(&arg))
                    out += *text;
                else
                    out += std::to_string(std::get<int64_t>(arg));
            }
            ++i;
        } else {
            // Writes the "%" alone and leaves i where it is, so the next turn of the loop copies
            // the letter: "%x" stays "%x".
            out += '%';
        }
    }
    return out;
}

// Gives the signature Builder::F compares before it lets a translated format take the program's
// arguments. "%%" adds nothing, because it uses no argument; an unknown letter adds "?", so such a
// format can't match one that has just "s" and "d". A "%" at the very end isn't counted, in line
// with Fill, which copies it.
std::string Conversions(const std::string& format)
{
    std::string out;
    for (size_t i = 0; i + 1 < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        const char c = format[i + 1];
        if (c == 's' || c == 'd' || c == '%')
            out += c == '%' ? "" : std::string(1, c);
        else
            out += '?';
        // Steps over the letter too, so the second "%" of "%%" doesn't start another conversion:
        // "%%d" adds nothing rather than "d".
        ++i;
    }
    return out;
}

}  // namespace qel::eventtext

namespace {

using qel::eventtext::Arg;

// Ties one record to one context so that the functions below need a single argument. Single words
// go through T and formats with arguments through F; Unknown is the exception, as it translates
// its words but not its pattern. It holds references, not copies, so the record and the context
// must outlive it.
class Builder {
public:
    Builder(const LOGIC_COMMAND& r, const IEventTextContext& c) : r_(r), c_(c) {}

    std::string T(const char* text) const { return c_.Translate(text); }
    // A translated format is used only when it asks for the same arguments as the program's own.
    std::string F(const char* format, const std::vector<Arg>& args) const
    {
        std::string translated = c_.Translate(format);
        // The signatures must agree in number and order: for "%s %d" a translation with "%d %s"
        // gives "ds" against "sd" and is dropped for the English format. Arguments are placed by
        // position, so a translation that means to swap two "%s" passes this test but still gets
        // them in the program's order.
        if (qel::eventtext::Conversions(translated) != qel::eventtext::Conversions(format))
            translated = format;
        return qel::eventtext::Fill(translated, args);
    }
    // "unknown error" and a number, joined untranslated.
    std::string Unknown(int64_t number) const { return qel::eventtext::Fill("%s %d", {T("unknown error"), number}); }
    // The record's fields as the record of its kind names them.
    template <class Record>
    Record Read() const
    {
        // Nothing here checks Record against the record's id. The caller must ask for the type
        // that belongs to the id FormatEventText switched on, or the same bytes are read as other
        // fields.
        return Record::Read(r_);
    }
    // The server's status in an answer's first field.
    int32_t Status() const { return Read<records::AnswerStatus>().status; }
    // The result in the record's own header, apart from Status, which comes from the answer's
    // fields. Several functions below look at the status only when this is 6 or 11.
    int32_t Result() const { return r_.result; }
    int32_t Id() const { return r_.id; }
    const IEventTextContext& Context() const { return c_; }

private:
    const LOGIC_COMMAND& r_;
    const IEventTextContext& c_;
};

using texttable::Find;
using texttable::Row;

// ---- sessions, devices and servers ----

std::string GrantResult(const Builder& b)
{
    const auto grant = b.Read<records::GrantResult>();
    const std::string& id = grant.deviceId;
    const auto device = b.Context().FindDevice(id);
    // A device the context doesn't know gives no line at all, for a success as well as for a
    // failure. DeviceStatus and GrantLost differ: they still show their line, with an empty name.
    if (!device)
        return {};
    if (grant.result == 0)
        return b.F("Grant successfully, device:[%s][%s]", {id, device->name});
    // Looked up only when grant.result is 6. Any other failure ignores grant.status, so result 5
    // reads "unknown error" whatever the status holds.
    static const Row kServer[] = {
        {432, "device is not exist!"}, {434, "device grant session exists"},
        {537, "no dms to use"},        {538, "grant is changed"},
        {539, "add dvr failed"},       {540, "failed to grant dms"},
    };
    std::string reason = b.T("unknown error");
    if (grant.result == 3) {
        reason = b.T("failed to connect DMS");
    } else if (grant.result == 6) {
        const char* text = Find(kServer, grant.status);
        // A status without a row keeps its number in the text: 999 gives "Unkonw error num 999" as
        // the reason. That reason is already translated here and goes into the outer format as a
        // plain argument.
        reason = text ? b.T(text) : b.F("Unkonw error num %d", {grant.status});
    }
    return b.F("Grant failed, device:[%s][%s], reason:[%s]", {id, device->name, reason});
}

std::string ReloginResult(const Builder& b)
{
    const auto relogin = b.Read<records::ReloginResult>();
    if (relogin.failed == 0)
        return b.T("ReLogin successfully");
    // The step is the low word's number.
    const int32_t step = static_cast<int32_t>(relogin.step);
    // Both formats take the one "%d", so the same argument list serves either choice.
    return b.F(relogin.timedOut != 0 ? "ReLogin failed! Step[%d] timeout.Please check the server!"
                                     : "ReLogin failed! Step[%d] failed.Please check the server!",
               {step});
}

std::string DeviceStatus(const Builder& b)
{
    // A status answer carries the same fields: the status, the kind asked for and the device.
    const auto note = b.Read<records::DeviceStatus>();
    const int32_t status = note.status;
    // 1 is online and 2 is offline; other values show nothing. The choices below therefore need to
    // test only for 1.
    if (status != 1 && status != 2)
        return {};
    // The two ids read the kind differently. In a notification only 2 means a decoder, while in an
    // answer everything except 1 does, so kind 0 is a device in the first and a decoder in the
    // second.
    const bool decoder = b.Id() == ETI_DeviceStatus ? note.fromDevice == 2 : note.fromDevice != 1;
    const std::string& id = note.deviceId;
    if (decoder) {
        const std::string name = b.Context().FindDecoderName(id).value_or("");
        return b.F(status == 1 ? "Decoder [%s][%s] is online" : "Decoder [%s][%s] is offline", {id, name});
    }
    const auto device = b.Context().FindDevice(id);
    const std::string name = device ? device->name : std::string();
    return b.F(status == 1 ? "Device[%s][%s] is online" : "Device[%s][%s] is offline", {id, name});
}

std::string UserChanged(const Builder& b)
{
    // The record's name is used for a deleted device only; the other codes give fixed sentences.
    // Four organization codes share one text, and a code without a case shows nothing.
    const auto note = b.Read<records::CmsFunctionNote>();
    switch (note.code) {
        case FUN_USER_MODIFIED:
            return b.T("User information was modified, so retrieve the organization");
        case FUN_USER_DELETED:
            return b.T("Warnning, User has been deleted!");
        case FUN_GROUP_MODIFIED:
            return b.T("One user group was modified, so retrieve it");
        case FUN_GROUP_DELETED:
            return b.T("One user group was deleted, so re-create device tree");
        case FUN_DEVICE_DELETED:
            return b.F("Device[%s] has been deleted, so close the corresponding videos", {note.name});
        case FUN_ORGANIZATION_MODIFIED_8:
        case FUN_ORGANIZATION_MODIFIED_9:
        case FUN_ORGANIZATION_MODIFIED_10:
        case FUN_ORGANIZATION_MODIFIED_29:
            return b.T("Organization was modified, so retrieve it");
        case FUN_USER_LOCKED:
            return b.T("User has been locked!");
        default:
            return {};
    }
}

std::string GrantLost(const Builder& b)
{
    // Each format here must take exactly two "%s", the id and then the name, because the call at
    // the end passes the same two arguments whichever row was found. A value without a row, such
    // as 3, shows nothing.
    static const Row kFormats[] = {
        {0, "Device[%s][%s] grant session was changed, re-grant it"},
        {1, "DMS unregistered, re-grant device[%s][%s]"},
        {2, "DMS disconnected, re-grant device[%s][%s]"},
    };
    const auto lost = b.Read<records::CmsMapChanged>();
    const char* format = Find(kFormats, lost.value);
    if (!format)
        return {};
    const std::string& id = lost.deviceId;
    const auto device = b.Context().FindDevice(id);
    return b.F(format, {id, device ? device->name : std::string()});
}

// Joins separately translated pieces with no separator between them, so any space has to come from
// the texts themselves. Type 1 with alarm id 3, subtype 1 and status 1 gives "System
// error:SS[3]disk fault alarmoccur".
std::string ServerFault(const Builder& b)
{
    static const char* const kKinds[] = {"MTS", "SS", "DMS", "VMS", "MMTS", "ARS"};
    std::string text = b.T("System error:");
    const auto fault = b.Read<records::CmsSystemAlarm>();
    const int32_t kind = fault.type;
    // Guards the index into kKinds, so the 6 must follow the array's length. For a type outside 0
    // to 5 the server name and the alarm id are left out and the rest still appears.
    if (kind >= 0 && kind < 6)
        text += qel::eventtext::Fill("%s[%d]", {std::string(kKinds[kind]), fault.alarmId});
    text += b.T(fault.subType == 1 ? "disk fault alarm" : "undefined fault");
    text += b.T(fault.status == 1 ? "occur" : "disappear");
    return text;
}

std::string UpdateAddress(const Builder& b)
{
    if (b.Result() == 0)
        return b.T("Success to get the URL for update");
    const char* reason = "unknown error";
    // The status counts only together with result 6, and only 544 has words of its own; 6 with 545
    // stays "unknown error".
    if (b.Result() == 6 && b.Status() == 544)
        reason = "No URL for update";
    else if (b.Result() == 17)
        reason = "failed to open file";
    return b.F("Failed to get the URL for update, reason: %s", {b.T(reason)});
}

// ---- media, talk, records and alarms ----

// Rows shared by the media failure tables (live video and talk; playback has its own words).
std::string LiveOpenFailed(const Builder& b)
{
    // Codes 6 and 11 have no row because they are settled by the detail further down; a row for
    // either would never be reached.
    static const Row kCodes[] = {
        {8, "Device was removed"},
        {9, "RTP listen failed"},
        {10, "RTSP connect failed"},
        {13, "RTP connect failed"},
        {14, "Play port use out"},
        {19, "No right to monitor"},
        {24, "Device was offline"},
        {29, "Login device failed"},
        {33, "No devVisitor right to monitor"},
        {34, "Connect proxy failed"},
        {35, "No channel to use"},
        {LR_TIMED_OUT, texttable::kTimedOut},
        {LR_CONNECTION_LOST, texttable::kConnectionLost},
    };
    static const Row kServer[] = {
        {432, "Not found device"},       {433, "Media session existed"},  {525, "No MTS to use"},
        {527, "MTS disconnected"},       {528, "Login device failed"},    {542, "Reach the limit of system"},
        {553, "Not found lower domain"}, {554, "Not login lower domain"}, {555, "No right in lower domain"},
        {558, "Lower domain exception"},
    };
    // The failure code comes from the record's own fields here, not from the record's result as in
    // the playback and query functions.
    const auto state = b.Read<records::LiveStateText>();
    const char* reason = nullptr;
    if (state.code == 6)
        reason = Find(kServer, state.detail);
    else if (state.code == 11)
        reason = state.detail == 521 ? "MTS is reconnecting device" : "RTSP setup failed";
    else
        reason = Find(kCodes, state.code);
    const std::string why = b.T(reason ? reason : "unknown error");
    const std::string& id = state.cameraId;
    const std::string& title = state.title;
    if (static_cast<int32_t>(state.showInWindow) != 0)
        return title.empty() ? b.F("[%s]\n%s", {id, why}) : b.F("[%s][%s]\n%s", {id, title, why});
    // The index counts from zero and the text from one: 35 is shown as window 36. Widening to 64
    // bits before adding keeps the largest 32-bit index from overflowing.
    const int64_t window = static_cast<int64_t>(static_cast<int32_t>(state.windowIndex)) + 1;
    return title.empty() ? b.F("Camera[%s] open video failed in window[%d], reason: %s", {id, window, why})
                         : b.F("Camera[%s][%s] open video failed in window[%d], reason: %s", {id, title, window, why});
}

// Picks the text in three steps: result 6 is explained by the server's status, result 11 by
// whether that status is 521, and anything else by the result itself. An unlisted number is
// appended to "unknown error", and it is the one that was looked up: result 6 with status 433
// gives "unknown error 433", not 6.
std::string PlaybackOpenFailed(const Builder& b)
{
    static const Row kCodes[] = {
        {1, "playback failed"},
        {8, "Device was removed"},
        {9, "RTP listen failed"},
        {10, "RTSP connect failed"},
        {13, "RTP connect failed"},
        {16, "Camera playback is opened"},
        {17, "failed to open file"},
        {18, "file name too long"},
        {19, "No right to playback"},
        {32, "Device is not logined"},
        {33, "No devVisitor right to playback"},
        {LR_TIMED_OUT, texttable::kTimedOut},
        {LR_CONNECTION_LOST, texttable::kConnectionLost},
    };
    static const Row kServer[] = {
        {427, "Camera playback is opened"},
        {430, "SS is not registered"},
        {432, "Not found device"},
        {435, "Not found Camera"},
        {527, "SS disconnected"},
        {528, "Login device failed"},
        {535, "Other user is playbacking this camera"},
        {536, "Reach the limit of PU playback"},
        {541, "SS was failed to open playback"},
        {542, "Reach the limit of system"},
        {545, "No SS to use"},
        {553, "Not found lower domain"},
        {554, "Not login lower domain"},
        {555, "No right in lower domain"},
        {558, "Lower domain exception"},
        {559, "Alarm pre-record is opened"},
        {560, "SS is reconnecting device"},
    };
    if (b.Result() == 6) {
        const char* text = Find(kServer, b.Status());
        return text ? b.T(text) : b.Unknown(b.Status());
    }
    if (b.Result() == 11)
        return b.T(b.Status() == 521 ? "SS is reconnecting device" : "RTSP setup failed");
    const char* text = Find(kCodes, b.Result());
    return text ? b.T(text) : b.Unknown(b.Result());
}

std::string PlaybackEnded(const Builder& b)
{
    // These numbers are a series of their own. 10 means "Playback closed by server" here but "RTSP
    // connect failed" when opening a playback, so the two tables can't be merged.
    static const Row kReasons[] = {
        {0, "Failed to open cache file"},
        {1, "Failed to open play port"},
        {2, "Failed to write file"},
        {6, "SS unregistered"},
        {7, "Playback right was canceled"},
        {8, "Device was removed"},
        {10, "Playback closed by server"},
        {11, "Device visitor disconnected"},
        {12, "Abnormal finish"},
        {13, "DevVisitor Playback right was canceled"},
    };
    const int32_t event = b.Read<records::PlaybackEventNote>().event;
    const char* text = Find(kReasons, event);
    return text ? b.T(text) : b.Unknown(event);
}

std::string RecordQueryFailed(const Builder& b)
{
    static const Row kCodes[] = {
        {29, "Login device failed"},
        {30, "PU query timeout"},
        {31, "PU query failed"},
        {LR_TIMED_OUT, texttable::kTimedOut},
        {LR_CONNECTION_LOST, texttable::kConnectionLost},
    };
    static const Row kServer[] = {
        {432, "Not found device"},         {527, "SS is reconnecting CMS, check the servers and try again"},
        {528, "Login device failed"},      {545, "No SS to use"},
        {546, "PU query timeout"},         {547, "PU query failed"},
        {553, "Not found lower domain"},   {554, "Not login lower domain"},
        {555, "No right in lower domain"}, {557, "Device was offline"},
        {558, "Lower domain exception"},   {560, "SS is reconnecting device"},
    };
    if (b.Result() == 6) {
        // Must come before the table look-up, because 534 has no row there. The same status in an
        // ordinary record query therefore reads "unknown error 534".
        if (b.Status() == 534 && b.Id() == ETI_AlarmRecordQueryFailed)
            return b.T("Query record failed!");
        const char* text = Find(kServer, b.Status());
        return text ? b.T(text) : b.Unknown(b.Status());
    }
    const char* text = Find(kCodes, b.Result());
    return text ? b.T(text) : b.Unknown(b.Result());
}

std::string TalkStartFailed(const Builder& b)
{
    // Only a talk names the audio format the device differs in.
    if (b.Id() == ETI_TalkStartFailed) {
        const auto answer = b.Read<records::TalkAnswer>();
        const char* reason = TalkFailureReason(b.Result(), answer.status, answer.mismatch);
        return b.F("Failed to start talking, reason: %s", {b.T(reason ? reason : "unknown error")});
    }
    const auto member = b.Read<records::TalkEvent>();
    // The 0 says that no audio mismatch is known, so a status of 600 ends as "unknown error" here,
    // while a talk answer with mismatch 2 reads "Audio Bits Error!".
    const char* reason = TalkFailureReason(b.Result(), member.detail, 0);
    const std::string why = b.T(reason ? reason : "unknown error");
    const std::string& id = member.deviceId;
    const auto device = b.Context().FindDevice(id);
    if (!device)
        return b.F("Failed to start session, device: [%s], reason: %s", {id, why});
    return b.F("Failed to start session, device: [%s][%s], reason: %s", {id, device->name, why});
}

std::string TalkEnded(const Builder& b)
{
    static const Row kReasons[] = {{0, "MTS unregistered"},
                                   {1, "Device talk right was canceled"},
                                   {2, "Device was removed"},
                                   {3, "Talk exception"}};
    const auto ended = b.Read<records::TalkEvent>();
    // Detail 4 is silent and has to be caught before the look-up, since a detail without a row
    // falls back to "Talk exception" and would be shown.
    if (ended.detail == 4)
        return {};
    const char* reason = Find(kReasons, ended.detail);
    const std::string why = b.T(reason ? reason : "Talk exception");
    const std::string& id = ended.deviceId;
    const auto device = b.Context().FindDevice(id);
    if (!device)
        return b.F("Audio session was terminated, device: [%s], reason: %s", {id, why});
    return b.F("Audio session was terminated, device: [%s][%s], reason: %s", {id, device->name, why});
}

std::string LocalRecordClosed(const Builder& b)
{
    const auto stopped = b.Read<records::LocalRecordStopped>();
    const std::string why = b.T(stopped.reason == 0 ? "video was paused" : "unknown error");
    return b.F("Local record of camera[%s] was closed, reason: %s", {stopped.cameraId, why});
}

// Finds the alarm's row and device first and returns nothing if either is unknown. The text then
// depends on three things: whether the alarm concerns the whole device, whether the device is an
// IP camera, and whether the type is 101. The returns are ordered so that each later one can rely
// on the earlier cases being gone.
std::string Alarm(const Builder& b)
{
    enum AlarmPlace { kDevice, kVideo, kInput };
    struct AlarmRow {
        int32_t type;
        const char* text;
        AlarmPlace place;
    };
    static const AlarmRow kTypes[] = {
        {1, "video lost", kVideo},  {2, "outer alarm", kInput},      {3, "motion detect", kVideo},
        {4, "video cover", kVideo}, {5, "disk full alarm", kDevice}, {6, "disk fault alarm", kDevice},
        {7, "FiberAlarm", kVideo},  {101, "Intel Alarm", kVideo},
    };
    constexpr int32_t kIntelligent = 101;
    const auto event = b.Read<records::AlarmEvent>();
    const int32_t type = event.type;
    const AlarmRow* row = nullptr;
    for (const AlarmRow& candidate : kTypes)
        if (candidate.type == type)
            row = &candidate;
    if (!row)
        return {};
    std::string id = event.deviceId;
    std::string rule;
    if (type == kIntelligent) {
        // An analytics alarm's device id is cut at 32 characters.
        id = id.substr(0, 32);
        rule = event.ruleName;
    }
    const auto device = b.Context().FindDevice(id);
    if (!device)
        return {};
    const std::string alarm = b.T(row->text);
    const std::string state = b.T(event.state == 1 ? "occured" : "disappeared");
    // An alarm of the whole device, such as type 5, names no channel, so it leaves before the
    // channel number is looked at.
    if (row->place == kDevice)
        return b.F("%s[%s][%s], %s %s", {b.T("Device"), id, device->name, alarm, state});
    const bool ipCamera = device->typeCode == DEVICE_TYPE_IPC;
    const int32_t number = event.channel;
    const std::string place = b.T(row->place == kInput ? "alarm channel" : "video channel");
    // An IP camera's video alarms leave out the channel. Its input alarm (2) and type 101 go on,
    // because their texts carry a channel number.
    if (ipCamera && type != 2 && type != kIntelligent)
        return b.F("IPC[%s][%s], %s %s", {id, device->name, alarm, state});
    // After the return above, an IP camera whose type isn't 2 can only have type 101. That text
    // gets an empty channel name without a look-up.
    const std::string channel =
        ipCamera && type != 2 ? std::string() : b.Context().ChannelName(id, number, row->place == kInput);
    const int64_t shown = static_cast<int64_t>(number) + 1;
    // The alarm, the rule, "Event" and the state follow one another without spaces. A hex escape
    // in a literal runs on through any hex digits after it, so the character next to the last
    // escape must not be one; "%" ends it here.
    if (ipCamera && type == kIntelligent)
        return b.F("IPC[%s][%s], %s[%d][%s], %s\xEF\xBC\x9A%s%s%s",
                   {id, device->name, place, shown, channel, alarm, rule, b.T("Event"), state});
    if (ipCamera)
        return b.F("IPC[%s][%s], %s[%d][%s], %s %s", {id, device->name, place, shown, channel, alarm, state});
    if (type == kIntelligent)
        return b.F("%s[%s][%s], %s[%d][%s], %s\xEF\xBC\x9A%s%s%s",
                   {b.T("Device"), id, device->name, place, shown, channel, alarm, rule, b.T("Event"), state});
    return b.F("%s[%s][%s], %s[%d][%s], %s %s", {b.T("Device"), id, device->name, place, shown, channel, alarm, state});
}

// The format must take "%s" for the address and then "%d" for the port, as both callers' formats
// do.
std::string ServerGone(const Builder& b, const char* format)
{
    const auto gone = b.Read<records::ServerGone>();
    return b.F(format, {gone.address, gone.port});
}

}  // namespace

std::string FormatEventText(const LOGIC_COMMAND& record, const IEventTextContext& context)
{
    const Builder b(record, context);
    // An id without a case gives an empty text, which callers take as nothing to show. The labels
    // come from constants of several modules and must stay different values, or the switch no
    // longer compiles. Where two ids share a function, that function asks Id() if they differ in
    // detail, as DeviceStatus, RecordQueryFailed and TalkStartFailed do.
    switch (record.id) {
        case ETI_GrantResult:
            return GrantResult(b);
        case ETI_CmsConnection:
            return b.T(b.Read<records::ConnectionState>().state != 0 ? "Reconnect CMS successfully, and relogin!"
                                                                     : "CMS disconnected");
        case ETI_ReloginResult:
            return ReloginResult(b);
        case ETI_LiveOpenFailed:
            return LiveOpenFailed(b);
        case ETI_DeviceStatus:
        case ETI_DeviceStatusAnswer:
            return DeviceStatus(b);
        case ETI_TransportChanged:
            return b.F("Change media transport protocol to %s!",
                       {std::string(b.Read<records::TransportSwitch>().tcp != 0 ? "TCP" : "UDP")});
        case ETI_UserChanged:
            return UserChanged(b);
        case ETI_GrantLost:
            return GrantLost(b);
        case ETI_TalkEnded:
            return TalkEnded(b);
        case ETI_Alarm:
            return Alarm(b);
        case ETI_PlaybackEnded:
            return PlaybackEnded(b);
        case ETI_LocalRecordClosed:
            return LocalRecordClosed(b);
        case ETI_SessionStartFailed:
        case ETI_TalkStartFailed:
            return TalkStartFailed(b);
        case ETI_ServerFault:
            return ServerFault(b);
        case ETI_MediaServerGone:
            return ServerGone(b, "MTS:[%s:%d] unregistered, reconnect all corresponding videos");
        case ETI_StorageServerGone:
            return ServerGone(b, "SS:[%s:%d] unregistered, close all corresponding playbacks");
        case ETI_RecordQueryFailed:
        case ETI_AlarmRecordQueryFailed:
            return RecordQueryFailed(b);
        case ETI_PlaybackOpenFailed:
            return PlaybackOpenFailed(b);
        case ETI_MatrixStartFailed:
        case ETI_MatrixControlFailed:
            return b.T(b.Result() == 15 ? "Failed to map matrix, because task is too large to serialize!"
                                        : "Failed to map matrix!");
        case ETI_UpdateAddress:
            return UpdateAddress(b);
        default:
            return {};
    }
}
