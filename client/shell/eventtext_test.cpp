/*
 * Checks the operator texts by building records, passing them through FormatEventText and
 * comparing the whole string. Note writes a typed record into a LOGIC_COMMAND, two tables pair
 * such records with their expected text, and one parameterised test runs both against
 * FixtureContext, which stands in for the data store and the translations. Separate tests cover
 * what a table row can't show: type 101 alarms, texts without a terminator, translated formats and
 * Fill itself. One test swaps the fixture's translation for the program's real English set.
 */
#include "client/shell/eventtext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <utility>

#include "client/shell/answererror.h"
#include "client/shell/initlanguage.h"
#include "logic/core/records/records.h"

namespace {

// A fixed organisation: an encoder DVR, an IP camera and a decoder, with a few channel names.
class FixtureContext : public IEventTextContext {
public:
    // Maps a whole English text or format to its translation. It is empty unless a test fills it,
    // so by default the program's own English comes back.
    std::map<std::string, std::string> translations;

    std::string Translate(const std::string& text) const override
    {
        auto it = translations.find(text);
        return it == translations.end() ? text : it->second;
    }
    std::optional<Device> FindDevice(const std::string& id) const override
    {
        // The ids known here decide which branch a case reaches: "D1" is an ordinary device, "C9"
        // takes the IP camera branches, and any other id, such as "ZZ", is an unknown device.
        if (id == "D1")
            return Device{"Gate DVR", 3};
        if (id == "C9")
            return Device{"Lobby IPC", DEVICE_TYPE_IPC};
        return std::nullopt;
    }
    std::optional<std::string> FindDecoderName(const std::string& id) const override
    {
        // "X1" isn't known to FindDevice and "D1" isn't known here, so a status text that shows a
        // name also proves that the right look-up was used.
        if (id == "X1")
            return std::string("Wall decoder");
        return std::nullopt;
    }
    std::string ChannelName(const std::string& id, int32_t number, bool alarmInput) const override
    {
        // The number counts from zero, so channel 2 goes with the shown number 3. The names differ
        // for inputs and video channels, which lets a case catch a wrong alarmInput flag.
        if (id == "D1" && number == 2)
            return alarmInput ? "Door contact" : "Car park";
        // The intelligent alarm test relies on "C9" having a name for channel 0: the empty
        // brackets it expects can then come only from the look-up being skipped.
        if (id == "C9" && number == 0)
            return alarmInput ? "IPC input" : "IPC lens";
        return {};
    }
};

// A record of the kind its id names, with the answer's result.
template <class Record>
LOGIC_COMMAND Note(int32_t id, int32_t result, const Record& record)
{
    // Starts from an empty command, so a case that leaves the result or fields at their defaults
    // doesn't depend on leftover memory. The id isn't checked against the type of the record: the
    // two must be matched by hand in each case.
    LOGIC_COMMAND r{};
    r.id = id;
    r.result = result;
    record.Write(r);
    return r;
}

// One row of a table: the record to format and the exact text wanted, where an empty string means
// that nothing is shown. The name becomes part of the test's name through CaseName, so two names
// in one table must still differ after their punctuation and spaces have become underscores.
struct Case {
    const char* name;
    LOGIC_COMMAND record;
    const char* expected;
};

// The ids are written as plain numbers, so these rows also pin the values behind EventTextId: if
// one of those constants changes, its rows fail. Several rows come in pairs around a boundary,
// such as status 538 with a text and 999 without, or the same kind 0 read as a device for id 5 and
// as a decoder for id 1609.
const Case kSessionCases[] = {
    {"grant ok", Note(1, 0, records::GrantResult{.result = 0, .deviceId = "D1"}),
     "Grant successfully, device:[D1][Gate DVR]"},
    {"grant dms", Note(1, 0, records::GrantResult{.result = 3, .deviceId = "D1"}),
     "Grant failed, device:[D1][Gate DVR], reason:[failed to connect DMS]"},
    {"grant 538", Note(1, 0, records::GrantResult{.result = 6, .status = 538, .deviceId = "D1"}),
     "Grant failed, device:[D1][Gate DVR], reason:[grant is changed]"},
    {"grant unlisted", Note(1, 0, records::GrantResult{.result = 6, .status = 999, .deviceId = "D1"}),
     "Grant failed, device:[D1][Gate DVR], reason:[Unkonw error num 999]"},
    {"grant other", Note(1, 0, records::GrantResult{.result = 5, .deviceId = "D1"}),
     "Grant failed, device:[D1][Gate DVR], reason:[unknown error]"},
    {"grant unknown device", Note(1, 0, records::GrantResult{.result = 0, .deviceId = "ZZ"}), ""},
    {"grant unknown device failed", Note(1, 0, records::GrantResult{.result = 6, .status = 432, .deviceId = "ZZ"}), ""},
    {"cms back", Note(2, 0, records::ConnectionState{.state = 1}), "Reconnect CMS successfully, and relogin!"},
    {"cms lost", Note(2, 0, records::ConnectionState{.state = 0}), "CMS disconnected"},
    {"relogin ok", Note(3, 0, records::ReloginResult{.failed = 0}), "ReLogin successfully"},
    {"relogin timeout", Note(3, 0, records::ReloginResult{.failed = 1, .step = 4, .timedOut = 1}),
     "ReLogin failed! Step[4] timeout.Please check the server!"},
    {"relogin failed", Note(3, 0, records::ReloginResult{.failed = 1, .step = 2}),
     "ReLogin failed! Step[2] failed.Please check the server!"},
    {"status online", Note(5, 0, records::DeviceStatus{.status = 1, .fromDevice = 0, .deviceId = "D1"}),
     "Device[D1][Gate DVR] is online"},
    {"status offline unknown", Note(5, 0, records::DeviceStatus{.status = 2, .fromDevice = 1, .deviceId = "ZZ"}),
     "Device[ZZ][] is offline"},
    {"status decoder 5", Note(5, 0, records::DeviceStatus{.status = 1, .fromDevice = 2, .deviceId = "X1"}),
     "Decoder [X1][Wall decoder] is online"},
    {"status 0", Note(5, 0, records::DeviceStatus{.status = 0, .deviceId = "D1"}), ""},
    {"status 3", Note(1609, 0, records::DeviceStatus{.status = 3, .fromDevice = 1, .deviceId = "D1"}), ""},
    {"answer kind 0 is decoder", Note(1609, 0, records::DeviceStatus{.status = 2, .fromDevice = 0, .deviceId = "X1"}),
     "Decoder [X1][Wall decoder] is offline"},
    {"answer kind 1 is device", Note(1609, 0, records::DeviceStatus{.status = 1, .fromDevice = 1, .deviceId = "D1"}),
     "Device[D1][Gate DVR] is online"},
    {"answer kind 2 is decoder", Note(1609, 0, records::DeviceStatus{.status = 1, .fromDevice = 2, .deviceId = "Q"}),
     "Decoder [Q][] is online"},
    {"tcp", Note(6, 0, records::TransportSwitch{.tcp = 1}), "Change media transport protocol to TCP!"},
    {"udp", Note(6, 0, records::TransportSwitch{.tcp = 0}), "Change media transport protocol to UDP!"},
    {"user 1", Note(8, 0, records::CmsFunctionNote{.code = 1}),
     "User information was modified, so retrieve the organization"},
    {"user 2", Note(8, 0, records::CmsFunctionNote{.code = 2}), "Warnning, User has been deleted!"},
    {"user 3", Note(8, 0, records::CmsFunctionNote{.code = 3}), "One user group was modified, so retrieve it"},
    {"user 4", Note(8, 0, records::CmsFunctionNote{.code = 4}), "One user group was deleted, so re-create device tree"},
    {"user 7", Note(8, 0, records::CmsFunctionNote{.code = 7, .name = "D1"}),
     "Device[D1] has been deleted, so close the corresponding videos"},
    {"user 29", Note(8, 0, records::CmsFunctionNote{.code = 29}), "Organization was modified, so retrieve it"},
    {"user 9", Note(8, 0, records::CmsFunctionNote{.code = 9}), "Organization was modified, so retrieve it"},
    {"user 17", Note(8, 0, records::CmsFunctionNote{.code = 17}), "User has been locked!"},
    {"user 5", Note(8, 0, records::CmsFunctionNote{.code = 5}), ""},
    {"grant lost 0", Note(9, 0, records::CmsMapChanged{.value = 0, .deviceId = "D1"}),
     "Device[D1][Gate DVR] grant session was changed, re-grant it"},
    {"grant lost 1", Note(9, 0, records::CmsMapChanged{.value = 1, .deviceId = "D1"}),
     "DMS unregistered, re-grant device[D1][Gate DVR]"},
    {"grant lost 2", Note(9, 0, records::CmsMapChanged{.value = 2, .deviceId = "ZZ"}),
     "DMS disconnected, re-grant device[ZZ][]"},
    {"grant lost 3", Note(9, 0, records::CmsMapChanged{.value = 3, .deviceId = "D1"}), ""},
    {"mts gone", Note(1016, 0, records::ServerGone{.port = 554, .address = "10.1.1.5"}),
     "MTS:[10.1.1.5:554] unregistered, reconnect all corresponding videos"},
    {"ss gone", Note(1215, 0, records::ServerGone{.port = 9000, .address = "10.1.1.6"}),
     "SS:[10.1.1.6:9000] unregistered, close all corresponding playbacks"},
    {"fault ss", Note(31, 0, records::CmsSystemAlarm{.type = 1, .subType = 1, .status = 1, .alarmId = 3}),
     "System error:SS[3]disk fault alarmoccur"},
    {"fault ars", Note(31, 0, records::CmsSystemAlarm{.type = 5, .subType = 0, .status = 0, .alarmId = 12}),
     "System error:ARS[12]undefined faultdisappear"},
    {"fault kind 7", Note(31, 0, records::CmsSystemAlarm{.type = 7, .subType = 1, .status = 1}),
     "System error:disk fault alarmoccur"},
    {"matrix 15", Note(1615, 15, records::AnswerStatus{}),
     "Failed to map matrix, because task is too large to serialize!"},
    {"matrix other", Note(1616, 1, records::AnswerStatus{}), "Failed to map matrix!"},
    {"update ok", Note(1632, 0, records::AnswerStatus{}), "Success to get the URL for update"},
    {"update 544", Note(1632, 6, records::AnswerStatus{.status = 544}),
     "Failed to get the URL for update, reason: No URL for update"},
    {"update 545", Note(1632, 6, records::AnswerStatus{.status = 545}),
     "Failed to get the URL for update, reason: unknown error"},
    {"update 17", Note(1632, 17, records::AnswerStatus{}),
     "Failed to get the URL for update, reason: failed to open file"},
    {"unknown id", Note(7, 0, records::DeviceStatus{.status = 1, .deviceId = "D1"}), ""},
    {"unknown id 1601", Note(1601, 0, records::AnswerStatus{}), ""},
};

// Live rows carry the failure code inside the record and leave the result at 0, whereas playback,
// query and talk rows put it in the result and the server's status in the record. Status 534
// appears twice on purpose: 1202 gives "unknown error 534" and 2303 "Query record failed!". Window
// and channel numbers are given from zero and expected from one, so index 35 reads window[36] and
// channel 7 reads [8].
const Case kMediaCases[] = {
    {"live 521",
     Note(4, 0,
          records::LiveStateText{.code = 11, .detail = 521, .windowIndex = 0, .cameraId = "CAM1", .title = "Gate"}),
     "Camera[CAM1][Gate] open video failed in window[1], reason: MTS is reconnecting device"},
    {"live 11 other",
     Note(4, 0,
          records::LiveStateText{.code = 11, .detail = 500, .windowIndex = 4, .cameraId = "CAM1", .title = "Gate"}),
     "Camera[CAM1][Gate] open video failed in window[5], reason: RTSP setup failed"},
    {"live no title", Note(4, 0, records::LiveStateText{.code = 24, .windowIndex = 35, .cameraId = "CAM1"}),
     "Camera[CAM1] open video failed in window[36], reason: Device was offline"},
    {"live short",
     Note(4, 0,
          records::LiveStateText{.code = 6, .detail = 542, .showInWindow = 1, .cameraId = "CAM1", .title = "Gate"}),
     "[CAM1][Gate]\nReach the limit of system"},
    {"live short no title",
     Note(4, 0, records::LiveStateText{.code = 6, .detail = 999, .showInWindow = 1, .cameraId = "CAM1"}),
     "[CAM1]\nunknown error"},
    {"live 35", Note(4, 0, records::LiveStateText{.code = 35, .showInWindow = 1, .cameraId = "CAM1"}),
     "[CAM1]\nNo channel to use"},
    {"live other", Note(4, 0, records::LiveStateText{.code = 12, .showInWindow = 1, .cameraId = "CAM1"}),
     "[CAM1]\nunknown error"},
    {"playback 1", Note(1203, 1, records::AnswerStatus{}), "playback failed"},
    {"playback 11 521", Note(1203, 11, records::AnswerStatus{.status = 521}), "SS is reconnecting device"},
    {"playback 11 other", Note(1203, 11, records::AnswerStatus{.status = 1}), "RTSP setup failed"},
    {"playback 535", Note(1203, 6, records::AnswerStatus{.status = 535}), "Other user is playbacking this camera"},
    {"playback 560", Note(1203, 6, records::AnswerStatus{.status = 560}), "SS is reconnecting device"},
    {"playback 6 unlisted", Note(1203, 6, records::AnswerStatus{.status = 433}), "unknown error 433"},
    {"playback result unlisted", Note(1203, 14, records::AnswerStatus{}), "unknown error 14"},
    {"playback 33", Note(1203, 33, records::AnswerStatus{}), "No devVisitor right to playback"},
    {"ended 0", Note(15, 0, records::PlaybackEventNote{.event = 0}), "Failed to open cache file"},
    {"ended 13", Note(15, 0, records::PlaybackEventNote{.event = 13}), "DevVisitor Playback right was canceled"},
    {"ended 9", Note(15, 0, records::PlaybackEventNote{.event = 9}), "unknown error 9"},
    {"ended -1", Note(15, 0, records::PlaybackEventNote{.event = -1}), "unknown error -1"},
    {"query 534", Note(1202, 6, records::AnswerStatus{.status = 534}), "unknown error 534"},
    {"alarm query 534", Note(2303, 6, records::AnswerStatus{.status = 534}), "Query record failed!"},
    {"query 527", Note(1202, 6, records::AnswerStatus{.status = 527}),
     "SS is reconnecting CMS, check the servers and try again"},
    {"query 30", Note(2303, 30, records::AnswerStatus{}), "PU query timeout"},
    {"query 7", Note(1202, 7, records::AnswerStatus{}), "unknown error 7"},
    {"talk audio bits", Note(2102, 6, records::TalkAnswer{.status = 600, .mismatch = 2}),
     "Failed to start talking, reason: Audio Bits Error!"},
    {"talk sampling", Note(2102, 6, records::TalkAnswer{.status = 600, .mismatch = 7}),
     "Failed to start talking, reason: Sampling Frequency Error!"},
    {"talk audio 0", Note(2102, 6, records::TalkAnswer{.status = 600, .mismatch = 0}),
     "Failed to start talking, reason: unknown error"},
    {"talk 549", Note(2102, 6, records::TalkAnswer{.status = 549, .mismatch = 2}),
     "Failed to start talking, reason: Other user is talking"},
    {"talk 21", Note(2102, 21, records::TalkAnswer{}), "Failed to start talking, reason: Open audio collection failed"},
    {"session audio bits", Note(17, 6, records::TalkEvent{.detail = 600, .deviceId = "D1"}),
     "Failed to start session, device: [D1][Gate DVR], reason: unknown error"},
    {"session unknown device", Note(17, 11, records::TalkEvent{.detail = 521, .deviceId = "ZZ"}),
     "Failed to start session, device: [ZZ], reason: MTS is reconnecting device"},
    // The media layer's 9 and a request that got no answer in time each keep their own words.
    {"live 9", Note(4, 0, records::LiveStateText{.code = 9, .showInWindow = 1, .cameraId = "CAM1"}),
     "[CAM1]\nRTP listen failed"},
    {"live timed out",
     Note(4, 0, records::LiveStateText{.code = LR_TIMED_OUT, .windowIndex = 2, .cameraId = "CAM1", .title = "Gate"}),
     "Camera[CAM1][Gate] open video failed in window[3], reason: Timeout,please check the net work!"},
    {"playback 9", Note(1203, 9, records::AnswerStatus{}), "RTP listen failed"},
    {"playback timed out", Note(1203, LR_TIMED_OUT, records::AnswerStatus{}), "Timeout,please check the net work!"},
    {"query timed out", Note(1202, LR_TIMED_OUT, records::AnswerStatus{}), "Timeout,please check the net work!"},
    {"talk 9", Note(2102, 9, records::TalkAnswer{}), "Failed to start talking, reason: RTP listen failed"},
    {"talk timed out", Note(2102, LR_TIMED_OUT, records::TalkAnswer{}),
     "Failed to start talking, reason: Timeout,please check the net work!"},
    {"session timed out", Note(17, LR_TIMED_OUT, records::TalkEvent{.deviceId = "D1"}),
     "Failed to start session, device: [D1][Gate DVR], reason: Timeout,please check the net work!"},
    {"talk ended 1", Note(10, 0, records::TalkEvent{.detail = 1, .deviceId = "D1"}),
     "Audio session was terminated, device: [D1][Gate DVR], reason: Device talk right was canceled"},
    {"talk ended 4", Note(10, 0, records::TalkEvent{.detail = 4, .deviceId = "D1"}), ""},
    {"talk ended 9", Note(10, 0, records::TalkEvent{.detail = 9, .deviceId = "ZZ"}),
     "Audio session was terminated, device: [ZZ], reason: Talk exception"},
    {"record closed paused", Note(16, 0, records::LocalRecordStopped{.reason = 0, .cameraId = "CAM1"}),
     "Local record of camera[CAM1] was closed, reason: video was paused"},
    {"record closed other", Note(16, 0, records::LocalRecordStopped{.reason = 3, .cameraId = "CAM1"}),
     "Local record of camera[CAM1] was closed, reason: unknown error"},
    {"alarm disk", Note(13, 0, records::AlarmEvent{.type = 5, .state = 1, .deviceId = "D1"}),
     "Device[D1][Gate DVR], disk full alarm occured"},
    {"alarm input", Note(13, 0, records::AlarmEvent{.channel = 2, .type = 2, .state = 0, .deviceId = "D1"}),
     "Device[D1][Gate DVR], alarm channel[3][Door contact], outer alarm disappeared"},
    {"alarm motion", Note(13, 0, records::AlarmEvent{.channel = 2, .type = 3, .state = 1, .deviceId = "D1"}),
     "Device[D1][Gate DVR], video channel[3][Car park], motion detect occured"},
    {"alarm no node", Note(13, 0, records::AlarmEvent{.channel = 7, .type = 1, .state = 1, .deviceId = "D1"}),
     "Device[D1][Gate DVR], video channel[8][], video lost occured"},
    {"ipc motion", Note(13, 0, records::AlarmEvent{.channel = 0, .type = 3, .state = 1, .deviceId = "C9"}),
     "IPC[C9][Lobby IPC], motion detect occured"},
    {"ipc input", Note(13, 0, records::AlarmEvent{.channel = 0, .type = 2, .state = 1, .deviceId = "C9"}),
     "IPC[C9][Lobby IPC], alarm channel[1][IPC input], outer alarm occured"},
    {"alarm type 8", Note(13, 0, records::AlarmEvent{.type = 8, .state = 1, .deviceId = "D1"}), ""},
    {"alarm unknown device", Note(13, 0, records::AlarmEvent{.type = 3, .state = 1, .deviceId = "ZZ"}), ""},
};

// Needs no members of its own, because each case builds its context inside the test.
class EventTextTable : public ::testing::TestWithParam<Case> {};

TEST_P(EventTextTable, GivesTheText)
{
    // A new context for each case has no translations, so the expected texts are the English ones
    // from the program.
    const FixtureContext context;
    EXPECT_EQ(FormatEventText(GetParam().record, context), GetParam().expected);
}

// GoogleTest accepts only letters, digits and underscores in the name of a parameterised test, so
// everything else is replaced. "ended -1" becomes "ended__1", which keeps it apart from a plain
// "ended_1".
std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// The prefixes "Sessions" and "Media" go into the full test names, so a case name has to be unique
// within its own table only. A new table needs a line of its own here, or its rows are never run.
INSTANTIATE_TEST_SUITE_P(Sessions, EventTextTable, ::testing::ValuesIn(kSessionCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Media, EventTextTable, ::testing::ValuesIn(kMediaCases), CaseName);

// An intelligent alarm carries the device id (its first 32 characters count) and the rule.
LOGIC_COMMAND IntelligentAlarm(const char* deviceId, const char* rule, int32_t channel)
{
    // The state is fixed at 1, so texts built from this record end in "occured". The type 101 is
    // what makes FormatEventText use the rule name and cut the device id.
    return Note(
        ETI_Alarm, 0,
        records::AlarmEvent{.channel = channel, .type = 101, .state = 1, .deviceId = deviceId, .ruleName = rule});
}

TEST(EventText, IntelligentAlarmSplitsTheRecordText)
{
    const FixtureContext context;
    // Channel 2 is shown as 3 with the fixture's name for it, and the rule "Line crossing", the
    // word "Event" and the state are expected with nothing between them.
    EXPECT_EQ(FormatEventText(IntelligentAlarm("D1", "Line crossing", 2), context),
              "Device[D1][Gate DVR], video channel[3][Car park], Intel Alarm\xEF\xBC\x9A"
              "Line crossingEventoccured");
    // An IP camera's channel name is not looked up for this type.
    EXPECT_EQ(FormatEventText(IntelligentAlarm("C9", "Zone", 0), context),
              "IPC[C9][Lobby IPC], video channel[1][], Intel Alarm\xEF\xBC\x9AZoneEventoccured");
}

// Fills the text areas to the brim and checks that reading them stops at their own length. The
// record is built once and then reused under a second id, so the same bytes are read first as an
// alarm and then as a closed local recording.
TEST(EventText, UnterminatedRecordTextsStayInsideTheRecord)
{
    const FixtureContext context;
    LOGIC_COMMAND r = IntelligentAlarm("D1", "", 0);
    records::Text1::Fill(r, 'A');                // no terminator anywhere
    // The id is cut to 32 times "A", which the fixture doesn't know, so the alarm shows nothing.
    EXPECT_EQ(FormatEventText(r, context), "");  // the 32-byte id is unknown
    // Only the id changes; the number fields keep what the alarm wrote into them.
    r.id = ETI_LocalRecordClosed;
    records::Text2::Fill(r, 'B');
    // Compares lengths only: the fixed words with an empty camera id, plus 256 characters read
    // from the filled text. It also counts on the reason reading as 0, since "unknown error" is
    // three characters shorter than "video was paused" and would change the total.
    EXPECT_EQ(FormatEventText(r, context).size(),
              std::string("Local record of camera[] was closed, reason: video was paused").size() + 256);
}

// Every table of failure texts that has words for a request that got no answer in time has words
// for one whose connection went (or was down when it was sent), each its own and neither "unknown
// error", as the operator reads them in the program's English set.
TEST(EventText, EveryFailureTableSaysATimeOutAndALossEachInItsOwnWords)
{
    CInitLanguage english;
    // Without the language set the comparisons further down would mean nothing, so a failed load
    // or selection ends the test here. The slash is added because the macro's path is joined to it
    // as a directory.
    ASSERT_EQ(english.Init(std::string(QEL_CLIENT_RESOURCES) + "/"), 1);
    ASSERT_TRUE(english.SelectFromConfig());
    // Keeps the fixture's devices and channel names but takes the words from the loaded language
    // set. It refers to the set without owning it; english is declared earlier and is therefore
    // destroyed later.
    struct EnglishContext : FixtureContext {
        explicit EnglishContext(const CInitLanguage& language) : language(language) {}
        std::string Translate(const std::string& text) const override { return language.Translate(text); }
        const CInitLanguage& language;
    } context(english);
    // Takes its record by value with a deduced type and binds the English context, so that the
    // rows below need to say only which record they build.
    auto event = [&](auto record) { return FormatEventText(record, context); };
    // FormatAnswerError is given a function instead of a context, so the same language set is
    // wrapped a second time for the row that calls it.
    const auto translate = [&](const std::string& text) { return english.Translate(text); };
    struct Table {
        const char* name;
        // Builds the full text for a given failure code. Hiding the record behind a function lets
        // one loop serve tables that take the code from the result and those that take it from the
        // record's fields.
        std::function<std::string(int32_t result)> text;
        const char* timedOut;
        const char* lost;
    };
    const Table tables[] = {
        {"live open, in the window",
         [&](int32_t r) {
             // The live record's own code carries the failure, and the result stays 0. With
             // showInWindow set to 1 the short form is expected, two bracketed parts and the
             // reason on a second line.
             return event(
                 Note(ETI_LiveOpenFailed, 0,
                      records::LiveStateText{.code = r, .showInWindow = 1, .cameraId = "CAM1", .title = "Gate"}));
         },
         "[CAM1][Gate]\nTimeout,please check the net work!",
         "[CAM1][Gate]\nConnection to the server lost, please check the network!"},
        {"live open, in the information list",
         [&](int32_t r) {
             // Without showInWindow the long form is used, and with no title the camera has one
             // pair of brackets; index 2 is shown as window[3].
             return event(
                 Note(ETI_LiveOpenFailed, 0, records::LiveStateText{.code = r, .windowIndex = 2, .cameraId = "CAM1"}));
         },
         "Camera[CAM1] open video failed in window[3], reason: Timeout,please check the net work!",
         "Camera[CAM1] open video failed in window[3], reason: Connection to the server lost, please check the "
         "network!"},
        {"playback open", [&](int32_t r) { return event(Note(ETI_PlaybackOpenFailed, r, records::AnswerStatus{})); },
         "Timeout,please check the net work!", "Connection to the server lost, please check the network!"},
        {"record query", [&](int32_t r) { return event(Note(ETI_RecordQueryFailed, r, records::AnswerStatus{})); },
         "Timeout,please check the net work!", "Connection to the server lost, please check the network!"},
        {"alarm record query",
         [&](int32_t r) { return event(Note(ETI_AlarmRecordQueryFailed, r, records::AnswerStatus{})); },
         "Timeout,please check the net work!", "Connection to the server lost, please check the network!"},
        {"talk start", [&](int32_t r) { return event(Note(ETI_TalkStartFailed, r, records::TalkAnswer{})); },
         "Failed to start talking, reason: Timeout,please check the net work!",
         "Failed to start talking, reason: Connection to the server lost, please check the network!"},
        {"session start",
         [&](int32_t r) { return event(Note(ETI_SessionStartFailed, r, records::TalkEvent{.deviceId = "D1"})); },
         "Failed to start session, device: [D1][Gate DVR], reason: Timeout,please check the net work!",
         "Failed to start session, device: [D1][Gate DVR], reason: Connection to the server lost, please check the "
         "network!"},
        {"answer box (talk, broadcast, alarm handling)",
         [&](int32_t r) {
             // This row doesn't go through FormatEventText. It holds the answer box to the same
             // two sentences, so both paths word a time-out and a lost connection alike.
             return FormatAnswerError(Note(LOT_Talk_StartBroadcast, r, records::TalkAnswer{}), translate);
         },
         "Timeout,please check the net work!", "Connection to the server lost, please check the network!"},
    };
    // A new failure table in the program isn't found by itself; it has to be given a row above to
    // be checked here.
    for (const Table& table : tables) {
        // Both checks in the loop stand on the same lines for each table, so the trace is what
        // tells which table failed.
        SCOPED_TRACE(table.name);
        EXPECT_EQ(table.text(LR_TIMED_OUT), table.timedOut);
        EXPECT_EQ(table.text(LR_CONNECTION_LOST), table.lost);
    }
}

TEST(EventText, FormatsAndWordsAreTranslated)
{
    FixtureContext context;
    // Keys must equal the program's texts exactly, including the conversions. The "%s %d" row has
    // no effect, because Unknown fills that pattern without looking it up; only its words "unknown
    // error" are translated.
    context.translations = {
        {"Device[%s][%s] is online", "Gerät[%s][%s] ist online"},
        {"unknown error", "unbekannter Fehler"},
        {"%s %d", "never used %d %s"},
        {"Failed to start talking, reason: %s", "Sprechen fehlgeschlagen: %s"},
        {"Audio Bits Error!", "Audio-Bitfehler!"},
        {"Change media transport protocol to %s!", "Transport: %s!"},
    };
    LOGIC_COMMAND r = Note(5, 0, records::DeviceStatus{.status = 1, .deviceId = "D1"});
    EXPECT_EQ(FormatEventText(r, context), "Gerät[D1][Gate DVR] ist online");
    // Event 9 has no row in the playback table, so the translated words are followed by the number
    // itself.
    r = Note(15, 0, records::PlaybackEventNote{.event = 9});
    EXPECT_EQ(FormatEventText(r, context), "unbekannter Fehler 9");
    // The sentence and the reason are translated separately and then joined: the format supplies
    // the German opening, and the audio reason is put in as its argument.
    r = Note(2102, 6, records::TalkAnswer{.status = 1, .mismatch = 2});
    EXPECT_EQ(FormatEventText(r, context), "Sprechen fehlgeschlagen: Audio-Bitfehler!");
    // The protocol words are not translated.
    context.translations["TCP"] = "Tee";
    r = Note(6, 0, records::TransportSwitch{.tcp = 1});
    EXPECT_EQ(FormatEventText(r, context), "Transport: TCP!");
}

// Shows both ways a signature can differ. "%d %s %s %n" gives "dss?" where the program's format
// gives "ss", and "%s" gives "s" where it gives "d". In each case the whole English sentence is
// expected, not a partly filled translation.
TEST(EventText, ATranslatedFormatAskingForOtherArgumentsFallsBackToTheProgramsOwn)
{
    FixtureContext context;
    context.translations = {
        {"Device[%s][%s] is online", "Gerät %d %s %s %n"},
        {"ReLogin failed! Step[%d] failed.Please check the server!", "Schritt %s"},
    };
    EXPECT_EQ(FormatEventText(Note(5, 0, records::DeviceStatus{.status = 1, .deviceId = "D1"}), context),
              "Device[D1][Gate DVR] is online");
    EXPECT_EQ(FormatEventText(Note(3, 0, records::ReloginResult{.failed = 1, .step = 2}), context),
              "ReLogin failed! Step[2] failed.Please check the server!");
}

TEST(EventText, FillTakesOnlyItsOwnConversions)
{
    using qel::eventtext::Fill;
    // One string covers four rules: the arguments are taken in order, "%%" becomes a single "%",
    // the unknown "%x" is copied, and so is the lone "%" at the end.
    EXPECT_EQ(Fill("%s:%d 100%% %x %", {std::string("a"), int64_t{7}}), "a:7 100% %x %");
    // Two conversions have no argument, yet the spaces before them remain, so the result is "a"
    // followed by two spaces.
    EXPECT_EQ(Fill("%s %s %s", {std::string("a")}), "a  ");
    // The "%%" leaves no trace in the signature, while "%n" shows up as "?" and would make a
    // translated format fail the comparison.
    EXPECT_EQ(qel::eventtext::Conversions("%s[%d] %% %n"), "sd?");
}

}  // namespace
