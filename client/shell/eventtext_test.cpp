#include "client/shell/eventtext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <utility>

namespace {

// A fixed organisation: an encoder DVR, an IP camera and a decoder, with a few channel names.
class FixtureContext : public IEventTextContext {
public:
    std::map<std::string, std::string> translations;

    std::string Translate(const std::string& text) const override
    {
        auto it = translations.find(text);
        return it == translations.end() ? text : it->second;
    }
    std::optional<Device> FindDevice(const std::string& id) const override
    {
        if (id == "D1")
            return Device{"Gate DVR", 3};
        if (id == "C9")
            return Device{"Lobby IPC", DEVICE_TYPE_IPC};
        return std::nullopt;
    }
    std::optional<std::string> FindDecoderName(const std::string& id) const override
    {
        if (id == "X1")
            return std::string("Wall decoder");
        return std::nullopt;
    }
    std::string ChannelName(const std::string& id, int32_t number, bool alarmInput) const override
    {
        if (id == "D1" && number == 2)
            return alarmInput ? "Door contact" : "Car park";
        if (id == "C9" && number == 0)
            return alarmInput ? "IPC input" : "IPC lens";
        return {};
    }
};

struct Case {
    const char* name;
    int32_t id;
    int32_t result;
    std::vector<std::pair<int, int32_t>> params;  // parameter number (from 1), value
    const char* text1;
    const char* text2;
    const char* expected;
};

LOGIC_COMMAND Record(const Case& c)
{
    LOGIC_COMMAND r{};
    r.id = c.id;
    r.result = c.result;
    for (auto [n, v] : c.params)
        r.param[n - 1] = v;
    std::strncpy(r.text1, c.text1, sizeof r.text1 - 1);
    std::strncpy(r.text2, c.text2, sizeof r.text2 - 1);
    return r;
}

const Case kSessionCases[] = {
    {"grant ok", 1, 0, {{1, 0}}, "D1", "", "Grant successfully, device:[D1][Gate DVR]"},
    {"grant dms", 1, 0, {{1, 3}}, "D1", "", "Grant failed, device:[D1][Gate DVR], reason:[failed to connect DMS]"},
    {"grant 538", 1, 0, {{1, 6}, {2, 538}}, "D1", "", "Grant failed, device:[D1][Gate DVR], reason:[grant is changed]"},
    {"grant unlisted",
     1,
     0,
     {{1, 6}, {2, 999}},
     "D1",
     "",
     "Grant failed, device:[D1][Gate DVR], reason:[Unkonw error num 999]"},
    {"grant other", 1, 0, {{1, 5}}, "D1", "", "Grant failed, device:[D1][Gate DVR], reason:[unknown error]"},
    {"grant unknown device", 1, 0, {{1, 0}}, "ZZ", "", ""},
    {"grant unknown device failed", 1, 0, {{1, 6}, {2, 432}}, "ZZ", "", ""},
    {"cms back", 2, 0, {{1, 1}}, "", "", "Reconnect CMS successfully, and relogin!"},
    {"cms lost", 2, 0, {{1, 0}}, "", "", "CMS disconnected"},
    {"relogin ok", 3, 0, {{1, 0}}, "", "", "ReLogin successfully"},
    {"relogin timeout",
     3,
     0,
     {{1, 1}, {5, 4}, {8, 1}},
     "",
     "",
     "ReLogin failed! Step[4] timeout.Please check the server!"},
    {"relogin failed", 3, 0, {{1, 1}, {5, 2}}, "", "", "ReLogin failed! Step[2] failed.Please check the server!"},
    {"status online", 5, 0, {{1, 1}, {2, 0}}, "D1", "", "Device[D1][Gate DVR] is online"},
    {"status offline unknown", 5, 0, {{1, 2}, {2, 1}}, "ZZ", "", "Device[ZZ][] is offline"},
    {"status decoder 5", 5, 0, {{1, 1}, {2, 2}}, "X1", "", "Decoder [X1][Wall decoder] is online"},
    {"status 0", 5, 0, {{1, 0}}, "D1", "", ""},
    {"status 3", 1609, 0, {{1, 3}, {2, 1}}, "D1", "", ""},
    {"answer kind 0 is decoder", 1609, 0, {{1, 2}, {2, 0}}, "X1", "", "Decoder [X1][Wall decoder] is offline"},
    {"answer kind 1 is device", 1609, 0, {{1, 1}, {2, 1}}, "D1", "", "Device[D1][Gate DVR] is online"},
    {"answer kind 2 is decoder", 1609, 0, {{1, 1}, {2, 2}}, "Q", "", "Decoder [Q][] is online"},
    {"tcp", 6, 0, {{1, 1}}, "", "", "Change media transport protocol to TCP!"},
    {"udp", 6, 0, {{1, 0}}, "", "", "Change media transport protocol to UDP!"},
    {"user 1", 8, 0, {{1, 1}}, "", "", "User information was modified, so retrieve the organization"},
    {"user 2", 8, 0, {{1, 2}}, "", "", "Warnning, User has been deleted!"},
    {"user 3", 8, 0, {{1, 3}}, "", "", "One user group was modified, so retrieve it"},
    {"user 4", 8, 0, {{1, 4}}, "", "", "One user group was deleted, so re-create device tree"},
    {"user 7", 8, 0, {{1, 7}}, "D1", "", "Device[D1] has been deleted, so close the corresponding videos"},
    {"user 29", 8, 0, {{1, 29}}, "", "", "Organization was modified, so retrieve it"},
    {"user 9", 8, 0, {{1, 9}}, "", "", "Organization was modified, so retrieve it"},
    {"user 17", 8, 0, {{1, 17}}, "", "", "User has been locked!"},
    {"user 5", 8, 0, {{1, 5}}, "", "", ""},
    {"grant lost 0", 9, 0, {{1, 0}}, "D1", "", "Device[D1][Gate DVR] grant session was changed, re-grant it"},
    {"grant lost 1", 9, 0, {{1, 1}}, "D1", "", "DMS unregistered, re-grant device[D1][Gate DVR]"},
    {"grant lost 2", 9, 0, {{1, 2}}, "ZZ", "", "DMS disconnected, re-grant device[ZZ][]"},
    {"grant lost 3", 9, 0, {{1, 3}}, "D1", "", ""},
    {"mts gone",
     1016,
     0,
     {{1, 554}},
     "10.1.1.5",
     "",
     "MTS:[10.1.1.5:554] unregistered, reconnect all corresponding videos"},
    {"ss gone",
     1215,
     0,
     {{1, 9000}},
     "10.1.1.6",
     "",
     "SS:[10.1.1.6:9000] unregistered, close all corresponding playbacks"},
    {"fault ss", 31, 0, {{1, 1}, {2, 1}, {9, 1}, {10, 3}}, "", "", "System error:SS[3]disk fault alarmoccur"},
    {"fault ars", 31, 0, {{1, 5}, {2, 0}, {9, 0}, {10, 12}}, "", "", "System error:ARS[12]undefined faultdisappear"},
    {"fault kind 7", 31, 0, {{1, 7}, {2, 1}, {9, 1}}, "", "", "System error:disk fault alarmoccur"},
    {"matrix 15", 1615, 15, {}, "", "", "Failed to map matrix, because task is too large to serialize!"},
    {"matrix other", 1616, 1, {}, "", "", "Failed to map matrix!"},
    {"update ok", 1632, 0, {}, "", "", "Success to get the URL for update"},
    {"update 544", 1632, 6, {{1, 544}}, "", "", "Failed to get the URL for update, reason: No URL for update"},
    {"update 545", 1632, 6, {{1, 545}}, "", "", "Failed to get the URL for update, reason: unknown error"},
    {"update 17", 1632, 17, {}, "", "", "Failed to get the URL for update, reason: failed to open file"},
    {"unknown id", 7, 0, {{1, 1}}, "D1", "", ""},
    {"unknown id 1601", 1601, 0, {}, "", "", ""},
};

const Case kMediaCases[] = {
    {"live 521",
     4,
     0,
     {{1, 11}, {2, 521}, {7, 0}},
     "CAM1",
     "Gate",
     "Camera[CAM1][Gate] open video failed in window[1], reason: MTS is reconnecting device"},
    {"live 11 other",
     4,
     0,
     {{1, 11}, {2, 500}, {7, 4}},
     "CAM1",
     "Gate",
     "Camera[CAM1][Gate] open video failed in window[5], reason: RTSP setup failed"},
    {"live no title",
     4,
     0,
     {{1, 24}, {7, 35}},
     "CAM1",
     "",
     "Camera[CAM1] open video failed in window[36], reason: Device was offline"},
    {"live short", 4, 0, {{1, 6}, {2, 542}, {5, 1}}, "CAM1", "Gate", "[CAM1][Gate]\nReach the limit of system"},
    {"live short no title", 4, 0, {{1, 6}, {2, 999}, {5, 1}}, "CAM1", "", "[CAM1]\nunknown error"},
    {"live 35", 4, 0, {{1, 35}, {5, 1}}, "CAM1", "", "[CAM1]\nNo channel to use"},
    {"live other", 4, 0, {{1, 12}, {5, 1}}, "CAM1", "", "[CAM1]\nunknown error"},
    {"playback 1", 1203, 1, {}, "", "", "playback failed"},
    {"playback 11 521", 1203, 11, {{1, 521}}, "", "", "SS is reconnecting device"},
    {"playback 11 other", 1203, 11, {{1, 1}}, "", "", "RTSP setup failed"},
    {"playback 535", 1203, 6, {{1, 535}}, "", "", "Other user is playbacking this camera"},
    {"playback 560", 1203, 6, {{1, 560}}, "", "", "SS is reconnecting device"},
    {"playback 6 unlisted", 1203, 6, {{1, 433}}, "", "", "unknown error 433"},
    {"playback result unlisted", 1203, 14, {}, "", "", "unknown error 14"},
    {"playback 33", 1203, 33, {}, "", "", "No devVisitor right to playback"},
    {"ended 0", 15, 0, {{1, 0}}, "", "", "Failed to open cache file"},
    {"ended 13", 15, 0, {{1, 13}}, "", "", "DevVisitor Playback right was canceled"},
    {"ended 9", 15, 0, {{1, 9}}, "", "", "unknown error 9"},
    {"ended -1", 15, 0, {{1, -1}}, "", "", "unknown error -1"},
    {"query 534", 1202, 6, {{1, 534}}, "", "", "unknown error 534"},
    {"alarm query 534", 2303, 6, {{1, 534}}, "", "", "Query record failed!"},
    {"query 527", 1202, 6, {{1, 527}}, "", "", "SS is reconnecting CMS, check the servers and try again"},
    {"query 30", 2303, 30, {}, "", "", "PU query timeout"},
    {"query 7", 1202, 7, {}, "", "", "unknown error 7"},
    {"talk audio bits", 2102, 6, {{1, 600}, {2, 2}}, "", "", "Failed to start talking, reason: Audio Bits Error!"},
    {"talk sampling",
     2102,
     6,
     {{1, 600}, {2, 7}},
     "",
     "",
     "Failed to start talking, reason: Sampling Frequency Error!"},
    {"talk audio 0", 2102, 6, {{1, 600}, {2, 0}}, "", "", "Failed to start talking, reason: unknown error"},
    {"talk 549", 2102, 6, {{1, 549}, {2, 2}}, "", "", "Failed to start talking, reason: Other user is talking"},
    {"talk 21", 2102, 21, {}, "", "", "Failed to start talking, reason: Open audio collection failed"},
    {"session audio bits",
     17,
     6,
     {{1, 600}, {2, 2}},
     "D1",
     "",
     "Failed to start session, device: [D1][Gate DVR], reason: unknown error"},
    {"session unknown device",
     17,
     11,
     {{1, 521}},
     "ZZ",
     "",
     "Failed to start session, device: [ZZ], reason: MTS is reconnecting device"},
    {"talk ended 1",
     10,
     0,
     {{1, 1}},
     "D1",
     "",
     "Audio session was terminated, device: [D1][Gate DVR], reason: Device talk right was canceled"},
    {"talk ended 4", 10, 0, {{1, 4}}, "D1", "", ""},
    {"talk ended 9", 10, 0, {{1, 9}}, "ZZ", "", "Audio session was terminated, device: [ZZ], reason: Talk exception"},
    {"record closed paused",
     16,
     0,
     {{1, 0}},
     "CAM1",
     "",
     "Local record of camera[CAM1] was closed, reason: video was paused"},
    {"record closed other",
     16,
     0,
     {{1, 3}},
     "CAM1",
     "",
     "Local record of camera[CAM1] was closed, reason: unknown error"},
    {"alarm disk", 13, 0, {{2, 5}, {5, 1}}, "D1", "", "Device[D1][Gate DVR], disk full alarm occured"},
    {"alarm input",
     13,
     0,
     {{1, 2}, {2, 2}, {5, 0}},
     "D1",
     "",
     "Device[D1][Gate DVR], alarm channel[3][Door contact], outer alarm disappeared"},
    {"alarm motion",
     13,
     0,
     {{1, 2}, {2, 3}, {5, 1}},
     "D1",
     "",
     "Device[D1][Gate DVR], video channel[3][Car park], motion detect occured"},
    {"alarm no node",
     13,
     0,
     {{1, 7}, {2, 1}, {5, 1}},
     "D1",
     "",
     "Device[D1][Gate DVR], video channel[8][], video lost occured"},
    {"ipc motion", 13, 0, {{1, 0}, {2, 3}, {5, 1}}, "C9", "", "IPC[C9][Lobby IPC], motion detect occured"},
    {"ipc input",
     13,
     0,
     {{1, 0}, {2, 2}, {5, 1}},
     "C9",
     "",
     "IPC[C9][Lobby IPC], alarm channel[1][IPC input], outer alarm occured"},
    {"alarm type 8", 13, 0, {{2, 8}, {5, 1}}, "D1", "", ""},
    {"alarm unknown device", 13, 0, {{2, 3}, {5, 1}}, "ZZ", "", ""},
};

class EventTextTable : public ::testing::TestWithParam<Case> {};

TEST_P(EventTextTable, GivesTheText)
{
    const FixtureContext context;
    EXPECT_EQ(FormatEventText(Record(GetParam()), context), GetParam().expected);
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Sessions, EventTextTable, ::testing::ValuesIn(kSessionCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Media, EventTextTable, ::testing::ValuesIn(kMediaCases), CaseName);

// An intelligent alarm carries the device id in the first 32 bytes and the rule from byte 64.
LOGIC_COMMAND IntelligentAlarm(const char* deviceId, const char* rule, int32_t channel)
{
    LOGIC_COMMAND r{};
    r.id = ETI_Alarm;
    r.param[0] = channel;
    r.param[1] = 101;
    r.param[4] = 1;
    std::strncpy(r.text1, deviceId, 32);
    SetAlarmRuleName(r, rule);
    return r;
}

TEST(EventText, IntelligentAlarmSplitsTheRecordText)
{
    const FixtureContext context;
    EXPECT_EQ(FormatEventText(IntelligentAlarm("D1", "Line crossing", 2), context),
              "Device[D1][Gate DVR], video channel[3][Car park], Intel Alarm\xEF\xBC\x9A"
              "Line crossingEventoccured");
    // An IP camera's channel name is not looked up for this type.
    EXPECT_EQ(FormatEventText(IntelligentAlarm("C9", "Zone", 0), context),
              "IPC[C9][Lobby IPC], video channel[1][], Intel Alarm\xEF\xBC\x9AZoneEventoccured");
}

TEST(EventText, UnterminatedRecordTextsStayInsideTheRecord)
{
    const FixtureContext context;
    LOGIC_COMMAND r = IntelligentAlarm("D1", "", 0);
    std::memset(r.text1, 'A', sizeof r.text1);  // no terminator anywhere
    r.param[1] = 101;
    EXPECT_EQ(FormatEventText(r, context), "");  // the 32-byte id is unknown
    r.id = ETI_LocalRecordClosed;
    std::memset(r.text2, 'B', sizeof r.text2);
    EXPECT_EQ(FormatEventText(r, context).size(),
              std::string("Local record of camera[] was closed, reason: video was paused").size() + 256);
}

TEST(EventText, FormatsAndWordsAreTranslated)
{
    FixtureContext context;
    context.translations = {
        {"Device[%s][%s] is online", "Gerät[%s][%s] ist online"},
        {"unknown error", "unbekannter Fehler"},
        {"%s %d", "never used %d %s"},
        {"Failed to start talking, reason: %s", "Sprechen fehlgeschlagen: %s"},
        {"Audio Bits Error!", "Audio-Bitfehler!"},
        {"Change media transport protocol to %s!", "Transport: %s!"},
    };
    LOGIC_COMMAND r = Record({"", 5, 0, {{1, 1}}, "D1", "", ""});
    EXPECT_EQ(FormatEventText(r, context), "Gerät[D1][Gate DVR] ist online");
    r = Record({"", 15, 0, {{1, 9}}, "", "", ""});
    EXPECT_EQ(FormatEventText(r, context), "unbekannter Fehler 9");
    r = Record({"", 2102, 6, {{1, 1}, {2, 2}}, "", "", ""});
    EXPECT_EQ(FormatEventText(r, context), "Sprechen fehlgeschlagen: Audio-Bitfehler!");
    // The protocol words are not translated.
    context.translations["TCP"] = "Tee";
    r = Record({"", 6, 0, {{1, 1}}, "", "", ""});
    EXPECT_EQ(FormatEventText(r, context), "Transport: TCP!");
}

TEST(EventText, ATranslatedFormatAskingForOtherArgumentsFallsBackToTheProgramsOwn)
{
    FixtureContext context;
    context.translations = {
        {"Device[%s][%s] is online", "Gerät %d %s %s %n"},
        {"ReLogin failed! Step[%d] failed.Please check the server!", "Schritt %s"},
    };
    EXPECT_EQ(FormatEventText(Record({"", 5, 0, {{1, 1}}, "D1", "", ""}), context), "Device[D1][Gate DVR] is online");
    EXPECT_EQ(FormatEventText(Record({"", 3, 0, {{1, 1}, {5, 2}}, "", "", ""}), context),
              "ReLogin failed! Step[2] failed.Please check the server!");
}

TEST(EventText, FillTakesOnlyItsOwnConversions)
{
    using qel::eventtext::Fill;
    EXPECT_EQ(Fill("%s:%d 100%% %x %", {std::string("a"), int64_t{7}}), "a:7 100% %x %");
    EXPECT_EQ(Fill("%s %s %s", {std::string("a")}), "a  ");
    EXPECT_EQ(qel::eventtext::Conversions("%s[%d] %% %n"), "sd?");
}

}  // namespace
