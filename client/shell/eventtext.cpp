#include "client/shell/eventtext.h"

#include <cstring>
#include <utility>

#include "client/shell/answererror.h"
#include "client/shell/texttable.h"
#include "logic/core/cmsfunctioncodes.h"

namespace qel::eventtext {

std::string Fill(const std::string& format, const std::vector<Arg>& args)
{
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        const char c = format[i + 1];
        if (c == '%') {
            out += '%';
            ++i;
        } else if (c == 's' || c == 'd') {
            if (next < args.size()) {
                const Arg& arg = args[next++];
                if (const auto* text = std::get_if<std::string>(&arg))
                    out += *text;
                else
                    out += std::to_string(std::get<int64_t>(arg));
            }
            ++i;
        } else {
            out += '%';
        }
    }
    return out;
}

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
        ++i;
    }
    return out;
}

}  // namespace qel::eventtext

namespace {

using qel::eventtext::Arg;

class Builder {
public:
    Builder(const LOGIC_COMMAND& r, const IEventTextContext& c) : r_(r), c_(c) {}

    std::string T(const char* text) const { return c_.Translate(text); }
    // A translated format is used only when it asks for the same arguments as the program's own.
    std::string F(const char* format, const std::vector<Arg>& args) const
    {
        std::string translated = c_.Translate(format);
        if (qel::eventtext::Conversions(translated) != qel::eventtext::Conversions(format))
            translated = format;
        return qel::eventtext::Fill(translated, args);
    }
    // "unknown error" and a number, joined untranslated.
    std::string Unknown(int64_t number) const { return qel::eventtext::Fill("%s %d", {T("unknown error"), number}); }
    int32_t P(int n) const { return r_.param[n - 1]; }
    int32_t Result() const { return r_.result; }
    int32_t Id() const { return r_.id; }
    static std::string Bounded(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }
    std::string Text1() const { return Bounded(r_.text1, sizeof r_.text1); }
    std::string Text2() const { return Bounded(r_.text2, sizeof r_.text2); }
    const IEventTextContext& Context() const { return c_; }
    const LOGIC_COMMAND& Record() const { return r_; }

private:
    const LOGIC_COMMAND& r_;
    const IEventTextContext& c_;
};

using texttable::Find;
using texttable::Row;

// ---- sessions, devices and servers ----

std::string GrantResult(const Builder& b)
{
    const std::string id = b.Text1();
    const auto device = b.Context().FindDevice(id);
    if (!device)
        return {};
    if (b.P(1) == 0)
        return b.F("Grant successfully, device:[%s][%s]", {id, device->name});
    static const Row kServer[] = {
        {432, "device is not exist!"}, {434, "device grant session exists"},
        {537, "no dms to use"},        {538, "grant is changed"},
        {539, "add dvr failed"},       {540, "failed to grant dms"},
    };
    std::string reason = b.T("unknown error");
    if (b.P(1) == 3) {
        reason = b.T("failed to connect DMS");
    } else if (b.P(1) == 6) {
        const char* text = Find(kServer, b.P(2));
        reason = text ? b.T(text) : b.F("Unkonw error num %d", {b.P(2)});
    }
    return b.F("Grant failed, device:[%s][%s], reason:[%s]", {id, device->name, reason});
}

std::string ReloginResult(const Builder& b)
{
    if (b.P(1) == 0)
        return b.T("ReLogin successfully");
    const bool timedOut = b.P(7) != 0 || b.P(8) != 0;
    return b.F(timedOut ? "ReLogin failed! Step[%d] timeout.Please check the server!"
                        : "ReLogin failed! Step[%d] failed.Please check the server!",
               {b.P(5)});
}

std::string DeviceStatus(const Builder& b)
{
    const int32_t status = b.P(1);
    if (status != 1 && status != 2)
        return {};
    const bool decoder = b.Id() == ETI_DeviceStatus ? b.P(2) == 2 : b.P(2) != 1;
    const std::string id = b.Text1();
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
    switch (b.P(1)) {
        case FUN_USER_MODIFIED:
            return b.T("User information was modified, so retrieve the organization");
        case FUN_USER_DELETED:
            return b.T("Warnning, User has been deleted!");
        case FUN_GROUP_MODIFIED:
            return b.T("One user group was modified, so retrieve it");
        case FUN_GROUP_DELETED:
            return b.T("One user group was deleted, so re-create device tree");
        case FUN_DEVICE_DELETED:
            return b.F("Device[%s] has been deleted, so close the corresponding videos", {b.Text1()});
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
    static const Row kFormats[] = {
        {0, "Device[%s][%s] grant session was changed, re-grant it"},
        {1, "DMS unregistered, re-grant device[%s][%s]"},
        {2, "DMS disconnected, re-grant device[%s][%s]"},
    };
    const char* format = Find(kFormats, b.P(1));
    if (!format)
        return {};
    const std::string id = b.Text1();
    const auto device = b.Context().FindDevice(id);
    return b.F(format, {id, device ? device->name : std::string()});
}

std::string ServerFault(const Builder& b)
{
    static const char* const kKinds[] = {"MTS", "SS", "DMS", "VMS", "MMTS", "ARS"};
    std::string text = b.T("System error:");
    const int32_t kind = b.P(1);
    if (kind >= 0 && kind < 6)
        text += qel::eventtext::Fill("%s[%d]", {std::string(kKinds[kind]), b.P(10)});
    text += b.T(b.P(2) == 1 ? "disk fault alarm" : "undefined fault");
    text += b.T(b.P(9) == 1 ? "occur" : "disappear");
    return text;
}

std::string UpdateAddress(const Builder& b)
{
    if (b.Result() == 0)
        return b.T("Success to get the URL for update");
    const char* reason = "unknown error";
    if (b.Result() == 6 && b.P(1) == 544)
        reason = "No URL for update";
    else if (b.Result() == 17)
        reason = "failed to open file";
    return b.F("Failed to get the URL for update, reason: %s", {b.T(reason)});
}

// ---- media, talk, records and alarms ----

// Rows shared by the media failure tables (live video and talk; playback has its own words).
std::string LiveOpenFailed(const Builder& b)
{
    static const Row kCodes[] = {
        {8, "Device was removed"},    {9, "RTP listen failed"},    {10, "RTSP connect failed"},
        {13, "RTP connect failed"},   {14, "Play port use out"},   {19, "No right to monitor"},
        {24, "Device was offline"},   {29, "Login device failed"}, {33, "No devVisitor right to monitor"},
        {34, "Connect proxy failed"}, {35, "No channel to use"},
    };
    static const Row kServer[] = {
        {432, "Not found device"},       {433, "Media session existed"},  {525, "No MTS to use"},
        {527, "MTS disconnected"},       {528, "Login device failed"},    {542, "Reach the limit of system"},
        {553, "Not found lower domain"}, {554, "Not login lower domain"}, {555, "No right in lower domain"},
        {558, "Lower domain exception"},
    };
    const char* reason = nullptr;
    if (b.P(1) == 6)
        reason = Find(kServer, b.P(2));
    else if (b.P(1) == 11)
        reason = b.P(2) == 521 ? "MTS is reconnecting device" : "RTSP setup failed";
    else
        reason = Find(kCodes, b.P(1));
    const std::string why = b.T(reason ? reason : "unknown error");
    const std::string id = b.Text1();
    const std::string title = b.Text2();
    if (b.P(5) != 0)
        return title.empty() ? b.F("[%s]\n%s", {id, why}) : b.F("[%s][%s]\n%s", {id, title, why});
    const int64_t window = static_cast<int64_t>(b.P(7)) + 1;
    return title.empty() ? b.F("Camera[%s] open video failed in window[%d], reason: %s", {id, window, why})
                         : b.F("Camera[%s][%s] open video failed in window[%d], reason: %s", {id, title, window, why});
}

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
        const char* text = Find(kServer, b.P(1));
        return text ? b.T(text) : b.Unknown(b.P(1));
    }
    if (b.Result() == 11)
        return b.T(b.P(1) == 521 ? "SS is reconnecting device" : "RTSP setup failed");
    const char* text = Find(kCodes, b.Result());
    return text ? b.T(text) : b.Unknown(b.Result());
}

std::string PlaybackEnded(const Builder& b)
{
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
    const char* text = Find(kReasons, b.P(1));
    return text ? b.T(text) : b.Unknown(b.P(1));
}

std::string RecordQueryFailed(const Builder& b)
{
    static const Row kCodes[] = {{29, "Login device failed"}, {30, "PU query timeout"}, {31, "PU query failed"}};
    static const Row kServer[] = {
        {432, "Not found device"},         {527, "SS is reconnecting CMS, check the servers and try again"},
        {528, "Login device failed"},      {545, "No SS to use"},
        {546, "PU query timeout"},         {547, "PU query failed"},
        {553, "Not found lower domain"},   {554, "Not login lower domain"},
        {555, "No right in lower domain"}, {557, "Device was offline"},
        {558, "Lower domain exception"},   {560, "SS is reconnecting device"},
    };
    if (b.Result() == 6) {
        if (b.P(1) == 534 && b.Id() == ETI_AlarmRecordQueryFailed)
            return b.T("Query record failed!");
        const char* text = Find(kServer, b.P(1));
        return text ? b.T(text) : b.Unknown(b.P(1));
    }
    const char* text = Find(kCodes, b.Result());
    return text ? b.T(text) : b.Unknown(b.Result());
}

std::string TalkStartFailed(const Builder& b)
{
    // Only a talk names the audio format the device differs in.
    const char* reason = TalkFailureReason(b.Result(), b.P(1), b.Id() == ETI_TalkStartFailed ? b.P(2) : 0);
    const std::string why = b.T(reason ? reason : "unknown error");
    if (b.Id() == ETI_TalkStartFailed)
        return b.F("Failed to start talking, reason: %s", {why});
    const std::string id = b.Text1();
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
    if (b.P(1) == 4)
        return {};
    const char* reason = Find(kReasons, b.P(1));
    const std::string why = b.T(reason ? reason : "Talk exception");
    const std::string id = b.Text1();
    const auto device = b.Context().FindDevice(id);
    if (!device)
        return b.F("Audio session was terminated, device: [%s], reason: %s", {id, why});
    return b.F("Audio session was terminated, device: [%s][%s], reason: %s", {id, device->name, why});
}

std::string LocalRecordClosed(const Builder& b)
{
    const std::string why = b.T(b.P(1) == 0 ? "video was paused" : "unknown error");
    return b.F("Local record of camera[%s] was closed, reason: %s", {b.Text1(), why});
}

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
    const int32_t type = b.P(2);
    const AlarmRow* row = nullptr;
    for (const AlarmRow& candidate : kTypes)
        if (candidate.type == type)
            row = &candidate;
    if (!row)
        return {};
    const char* raw = b.Record().text1;
    std::string id = b.Text1();
    std::string rule;
    if (type == kIntelligent) {
        id = Builder::Bounded(raw, 32);
        rule = Builder::Bounded(AlarmRuleName(b.Record()), kAlarmRuleNameSize);
    }
    const auto device = b.Context().FindDevice(id);
    if (!device)
        return {};
    const std::string alarm = b.T(row->text);
    const std::string state = b.T(b.P(5) == 1 ? "occured" : "disappeared");
    if (row->place == kDevice)
        return b.F("%s[%s][%s], %s %s", {b.T("Device"), id, device->name, alarm, state});
    const bool ipCamera = device->typeCode == DEVICE_TYPE_IPC;
    const int32_t number = b.P(1);
    const std::string place = b.T(row->place == kInput ? "alarm channel" : "video channel");
    if (ipCamera && type != 2 && type != kIntelligent)
        return b.F("IPC[%s][%s], %s %s", {id, device->name, alarm, state});
    const std::string channel =
        ipCamera && type != 2 ? std::string() : b.Context().ChannelName(id, number, row->place == kInput);
    const int64_t shown = static_cast<int64_t>(number) + 1;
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

}  // namespace

std::string FormatEventText(const LOGIC_COMMAND& record, const IEventTextContext& context)
{
    const Builder b(record, context);
    switch (record.id) {
        case ETI_GrantResult:
            return GrantResult(b);
        case ETI_CmsConnection:
            return b.T(b.P(1) != 0 ? "Reconnect CMS successfully, and relogin!" : "CMS disconnected");
        case ETI_ReloginResult:
            return ReloginResult(b);
        case ETI_LiveOpenFailed:
            return LiveOpenFailed(b);
        case ETI_DeviceStatus:
        case ETI_DeviceStatusAnswer:
            return DeviceStatus(b);
        case ETI_TransportChanged:
            return b.F("Change media transport protocol to %s!", {std::string(b.P(1) != 0 ? "TCP" : "UDP")});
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
            return b.F("MTS:[%s:%d] unregistered, reconnect all corresponding videos", {b.Text1(), b.P(1)});
        case ETI_StorageServerGone:
            return b.F("SS:[%s:%d] unregistered, close all corresponding playbacks", {b.Text1(), b.P(1)});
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
