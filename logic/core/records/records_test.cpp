/*
 * Pins down how typed message records are laid out inside a LOGIC_COMMAND. A record is filled,
 * written into a command, and then either read back through the same type or compared word by word
 * with literal slots, texts and origin. The two approaches complement each other: the round trip
 * finds fields that overlap or depend on leftover bytes, while the literal tables catch a writer
 * and a reader that agree on the wrong slot. Further tests cover the wiping of passwords from
 * answers and the cutting of long texts at their region's end. The last ones go below the records,
 * to the 64-bit slot helpers and the fixed byte offsets within the texts.
 */
#include "logic/core/records/records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <typeinfo>

namespace {

// Every record, for the tests that walk them all.
using AllRecords = std::tuple<
    records::DeviceAlarm, records::DeviceMessage, records::AlarmEvent, records::AlarmVideoEvent, records::DeviceStatus,
    records::PtzNotice, records::LiveOpen, records::LiveWindow, records::LiveCloseCamera, records::LiveExchange,
    records::LivePlayer, records::LiveIvsDraw, records::LiveOsd, records::LiveColour, records::LiveState,
    records::LiveStateText, records::LiveEnded, records::LocalRecordStopped, records::LiveStreamEvent,
    records::CmsMediaSession, records::ServerNotice, records::CmsRequestVideo, records::AnswerStatus,
    records::RtspRequest, records::RtspSetupAnswer, records::ProxyStream, records::ProxyChannelRemoved,
    records::PlayRequest, records::CmsStartPlayback, records::PlayQueryRecord, records::KeyedRequest, records::PlaySeek,
    records::PlaybackEventNote, records::PtzQuery, records::PtzTarget, records::PtzMove, records::PtzGotoPreset,
    records::PtzLock, records::PtzSit, records::PtzPreset, records::PtzDeviceRoute, records::PtzPointRoute,
    records::ProxyOperate, records::DmsIvsRule, records::PtzAnswer, records::PtzPrepared, records::PtzOperationLog,
    records::PtzKept, records::TalkStart, records::TalkBroadcast, records::TalkTarget, records::TalkAnswer,
    records::TalkRefusal, records::TalkEvent, records::CmsStartTalk, records::CmsStopTalk, records::TalkServerEvent,
    records::TalkRtspRequest, records::ConnectionState, records::ReloginResult, records::CmsDeviceStatus,
    records::AlarmControlOut, records::CmsLogin, records::CmsLoginAnswer, records::CmsGroupFile, records::CmsTvWallFile,
    records::CmsDataFile, records::CmsChangePassword, records::CmsStartMatrix, records::CmsControlMatrix,
    records::CmsCloseMatrix, records::CmsAlarmUpdate, records::CmsDeviceGrant, records::IvsAlarmCount,
    records::CmsFunMessage, records::CmsSaveTagAnswer, records::TransportSwitch, records::CmsPending,
    records::CmsFunctionNote, records::CmsServerNotice, records::CmsMapChanged, records::CmsSystemAlarm,
    records::DmsConnect, records::DmsConnectionGone, records::DmsIvsPicture, records::RtspPlayRange,
    records::RtspAnswerFrom, records::RtspSetupResult, records::RtspPlayResult, records::ResponseHandle,
    records::KeptRequest, records::CommandSlots, records::StreamTypeError, records::GrantResult, records::ServerGone>;
// The playback family's records.
using PlaybackFamilyRecords =
    std::tuple<records::TagVideoQuery, records::PlaybackAnswer, records::PlaybackAnswerText, records::PlaybackRtspSetup,
               records::PlaybackRtspRequest, records::PlayFlowControl>;

// Gives every field a value of its own: both words of a 64-bit field differ from every other slot.
struct FillDistinct {
    // Counts the numeric fields visited so far, so the visitor has to be one object for a whole
    // record. A fresh one per field would give equal values and hide two fields that share a slot.
    int n = 0;
    // The first field gets 0x107, the second 0x207. These are positive and end in 7, so they can't
    // equal a word of a 64-bit field, whose two halves are both negative here.
    void operator()(const char*, int32_t& v) { v = 0x100 * ++n + 7; }
    void operator()(const char*, int64_t& v)
    {
        // The counter advances before use, so n is at least 1 and neither half of the value comes
        // out as zero, which a zeroed command would hold anyway.
        ++n;
        // For n = 1 this is -0x1000000300: low word 0xFFFFFD00, high word 0xFFFFFFEF. The low word
        // is even and the high word odd, so swapped halves are noticed. The low word's top bit is
        // set, so a reader that sign-extends it while joining the halves gets a wrong value too.
        v = -(static_cast<int64_t>(n) << 36) - 0x300 * n;
    }
    // Field names differ within a struct, so two texts sharing a region would not both read back.
    // The text must stay shorter than its region, because Write cuts longer ones and the
    // comparison would then fail: an address field gives nine characters for the login's 20-byte
    // region.
    void operator()(const char* name, std::string& v) { v = std::string("f-") + name; }
};

// Writes a filled record over a command whose bytes were all set to the first byte of background,
// reads it back and compares. A pass means that the fields don't overwrite each other and that
// Write sets everything Read looks at. It says nothing about which slots are used, since a mistake
// shared by Write and Read cancels out.
template <class Record>
void CheckRoundTrip(const char* background)
{
    // The type must be default constructible, and the braces give every field a defined value
    // before the visitor runs.
    Record written{};
    FillDistinct fill;
    written.ForEachField(fill);
    LOGIC_COMMAND cmd;
    // The old contents matter. If Write left out a text's terminator or the upper word of a 64-bit
    // field, a zeroed command would hide it, while 0x5A or 0xFF bytes would show up in what is
    // read back.
    std::memset(&cmd, background[0], sizeof cmd);
    // The header is set after the fill and before Write, with four different small values, so the
    // checks at the end can tell which member a record touched.
    cmd.id = 1;
    cmd.kind = 2;
    cmd.seq = 3;
    cmd.result = 4;
    written.Write(cmd);
    const Record read = Record::Read(cmd);
    // The background is printed as a number because the raw character may be unprintable. Where
    // char is signed, 0xFF appears as -1.
    EXPECT_TRUE(read == written) << typeid(Record).name() << " on background " << int(background[0]);
    // The header stays the sender's.
    EXPECT_EQ(cmd.id, 1);
    // Write doesn't put the record's code into id, nor does it touch kind, seq or result. Whoever
    // builds a message has to set these separately, in either order relative to Write.
    EXPECT_EQ(cmd.kind, 2);
    EXPECT_EQ(cmd.seq, 3);
    EXPECT_EQ(cmd.result, 4);
}

// Only types listed in one of the two tuples are walked, so a new record has to be added there by
// hand to be covered.
TEST(LogicRecords, EveryRecordReadsBackWhatItWrote)
{
    // Each background is a string of which just the first byte is used. That is why the zero byte
    // works here although it would end a C string.
    for (const char* background : {"\x00", "\x5A", "\xFF"}) {
        // The tuple's values serve only to carry their types. The lambda takes them by value so
        // that decltype(r) is the plain record type; with auto&& it would be a reference, and
        // CheckRoundTrip could not declare its local record. The fold with the comma operator runs
        // the types in tuple order.
        std::apply([&](auto... r) { (CheckRoundTrip<decltype(r)>(background), ...); }, AllRecords{});
        std::apply([&](auto... r) { (CheckRoundTrip<decltype(r)>(background), ...); }, PlaybackFamilyRecords{});
    }
}

// Where each record's fields land: the slots, texts and origin the messages have always used.
LOGIC_COMMAND Written(const auto& record)
{
    // Starting from zero means that a slot no field covers reads 0, so the callers can also check
    // that a record leaves the other slots alone.
    LOGIC_COMMAND cmd{};
    record.Write(cmd);
    return cmd;
}

// Each block stands for one message and compares against literal indexes instead of the slot
// definitions. Moving a field in its record therefore fails here, even though the round trip would
// still succeed.
TEST(LogicRecords, FieldsLandInTheirSlots)
{
    {
        records::DeviceAlarm a;
        a.channel = 3;
        a.type = 101;
        // The value has 1 in both halves, so slots 4 and 5 must each hold 1. A field narrowed to
        // 32 bits would leave slot 5 at 0.
        a.status = 0x100000001;
        a.time = 1700000000;
        // A negative 64-bit value fills its upper word with the sign: -2 becomes -2 in slot 8 and
        // -1 in slot 9.
        a.level = -2;
        a.deviceId = "dev-1";
        a.ruleName = "fence";
        a.alarmNumber = 77;
        const LOGIC_COMMAND c = Written(a);
        EXPECT_EQ(c.param[0], 3);
        EXPECT_EQ(c.param[1], 101);
        EXPECT_EQ(c.param[4], 1);
        EXPECT_EQ(c.param[5], 1);
        // Read as a pair starting at slot 6, so the check covers slot 7 as well. A nonzero upper
        // word there would change the number.
        EXPECT_EQ(GetParam64(c, 6), 1700000000);
        EXPECT_EQ(c.param[8], -2);
        EXPECT_EQ(c.param[9], -1);
        EXPECT_STREQ(c.text1, "dev-1");
        // The rule name shares text1 with the device id and starts at a fixed offset behind it, so
        // it is fetched through its accessor. Reading text1 as a plain C string ends at the device
        // id.
        EXPECT_STREQ(AlarmRuleName(c), "fence");
        EXPECT_EQ(c.origId, 77);
        EXPECT_EQ(LOT_Ui_DeviceAlarm, records::DeviceAlarm::kCode);
    }
    {
        // State and flags take slots 4 and 5 as one word each, the same two slots that the device
        // alarm above uses for a single 64-bit status. The slots have no meaning until the
        // message's type is known.
        records::AlarmEvent e;
        e.state = 1;
        e.flags = 3;
        e.soundPath = "ring.wav";
        const LOGIC_COMMAND c = Written(e);
        EXPECT_EQ(c.param[4], 1);
        EXPECT_EQ(c.param[5], 3);
        EXPECT_STREQ(c.text2, "ring.wav");
    }
    {
        // Designated initializers must follow the order in which the fields are declared, so
        // reordering a record's field list can stop these tests from compiling. Fields not named
        // take their defaults.
        const LOGIC_COMMAND c = Written(records::DeviceMessage{.time = 9, .deviceId = "d", .message = "m"});
        EXPECT_EQ(c.param[6], 9);
        EXPECT_STREQ(c.text1, "d");
        EXPECT_STREQ(c.text2, "m");
    }
    {
        const LOGIC_COMMAND c = Written(
            records::LiveOpen{.isDevice = 1, .streamType = 2, .window = 0x4321, .transport = 1, .cameraId = "cam"});
        EXPECT_EQ(c.param[0], 1);
        EXPECT_EQ(c.param[1], 2);
        EXPECT_EQ(c.param[2], 0x4321);
        // The pair from slot 4 is read as one value, so a stray upper word in slot 5 would fail
        // here although slot 4 alone looked right.
        EXPECT_EQ(GetParam64(c, 4), 1);
        EXPECT_STREQ(c.text1, "cam");
    }
    {
        const LOGIC_COMMAND c = Written(records::LiveExchange{.indexA = 1,
                                                              .indexB = 2,
                                                              .windowA = 3,
                                                              .windowB = 4,
                                                              .streamTypeA = 5,
                                                              .streamTypeB = 6,
                                                              .cameraA = "a",
                                                              .cameraB = "b"});
        // Both indexes and both windows take single words in slots 0 to 3. The two stream types
        // begin at slots 4 and 6, and the zeros behind them check that slots 5 and 7 hold nothing
        // else.
        const int32_t slots[] = {1, 2, 3, 4, 5, 0, 6, 0};
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(c.param[i], slots[i]) << "slot " << i;
        EXPECT_STREQ(c.text1, "a");
        EXPECT_STREQ(c.text2, "b");
    }
    {
        const LOGIC_COMMAND c =
            Written(records::LiveColour{.brightness = 1, .contrast = 2, .saturation = 3, .hue = 4, .streamType = 5});
        // Slots 2 and 3 are skipped: saturation, hue and stream type go to 4, 6 and 8. Packing the
        // five values into consecutive slots would break this layout.
        const int32_t slots[] = {1, 2, 0, 0, 3, 0, 4, 0, 5, 0};
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(c.param[i], slots[i]) << "slot " << i;
    }
    {
        const LOGIC_COMMAND c =
            Written(records::LiveOsd{.position = 0x00200010, .window = 7, .flag = 1, .streamType = 2});
        EXPECT_EQ(c.param[1], 0x00200010);
        EXPECT_EQ(c.param[2], 7);
        EXPECT_EQ(c.param[4], 1);
        EXPECT_EQ(c.param[6], 2);
    }
    {
        // The session text goes in text2, apart from the address in text1, and the origin has its
        // own member outside the ten slots.
        const LOGIC_COMMAND c = Written(
            records::RtspRequest{.localPort = 5000, .token = 8, .url = "rtsp://h/s", .session = "S1", .origin = 12});
        EXPECT_EQ(c.param[0], 5000);
        EXPECT_EQ(c.param[1], 8);
        EXPECT_STREQ(c.text1, "rtsp://h/s");
        EXPECT_STREQ(c.text2, "S1");
        EXPECT_EQ(c.origId, 12);
    }
    {
        // The level is 0x100000002 so that its halves differ: 2 belongs in slot 4 and 1 in slot 5.
        // Equal halves would not reveal a swap.
        const LOGIC_COMMAND c = Written(records::ProxyStream{
            .port = 37777, .channel = 2, .rightLevel = 0x100000002, .address = "10.0.0.1", .origin = 5});
        EXPECT_EQ(c.param[0], 37777);
        EXPECT_EQ(c.param[1], 2);
        EXPECT_EQ(c.param[4], 2);
        EXPECT_EQ(c.param[5], 1);
        EXPECT_STREQ(c.text1, "10.0.0.1");
        EXPECT_EQ(c.origId, 5);
    }
    {
        // The two 64-bit positions are chosen to show their halves. A target of -1 sets both of
        // its words to -1, and an end of 1 << 32 has a low word of 0 and a high word of 1.
        const LOGIC_COMMAND c =
            Written(records::PlaySeek{.playbackId = 4, .mode = 1, .target = -1, .end = 1LL << 32, .window = 3});
        // The end sits in slots 8 and 9, not directly behind the target, so slots 6 and 7 must
        // stay 0.
        const int32_t slots[] = {4, 1, 0, 0, -1, -1, 0, 0, 0, 1};
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(c.param[i], slots[i]) << "slot " << i;
        EXPECT_EQ(c.origId, 3);
    }
    {
        const LOGIC_COMMAND c = Written(records::PlaybackEventNote{.event = 2, .playbackId = 9});
        EXPECT_EQ(c.param[0], 2);
        // The playback number is in slot 5, next to the file index in slot 4. Both are single
        // words, so a 64-bit write at slot 4 would destroy the number.
        EXPECT_EQ(c.param[5], 9);
    }
    {
        // A login's address, user name and password share the texts: the password from byte 128.
        const LOGIC_COMMAND c = Written(
            records::CmsLogin{.port = 9000, .relogin = 1, .address = "10.1.2.3", .userName = "op", .password = "pw"});
        EXPECT_EQ(c.param[0], 9000);
        EXPECT_EQ(c.param[1], 1);
        EXPECT_STREQ(c.text1, "10.1.2.3");
        EXPECT_STREQ(c.text2, "op");
        // Text2 holds the user name from byte 0 and the password in a region of its own further
        // on. Reading text2 as a C string stops after the name, hence the accessor.
        EXPECT_STREQ(LoginPassword(c), "pw");
        EXPECT_EQ(records::CmsLogin::kCode, LOT_Cms_Login);
    }
    {
        // A playback's route request carries what the CMS asks the server for; its third slot stays
        // free for the response the answer brings back (ResponseHandle).
        const LOGIC_COMMAND c = Written(records::CmsStartPlayback{.playbackId = 5,
                                                                  .mode = 2,
                                                                  .isDevice = 1,
                                                                  .window = -1,
                                                                  .value = 1,
                                                                  .source = 3,
                                                                  .ssId = 7,
                                                                  .handle = 8,
                                                                  .begin = 1700000000,
                                                                  .end = -1,
                                                                  .id = "cam$1",
                                                                  .diskId = "disk-9",
                                                                  .fileName = "a.rec",
                                                                  .origin = 4});
        // The zero at index 2 is the slot kept free. The window of -1 fills slots 4 and 5, the
        // value of 1 gives 1 and 0 in slots 6 and 7, and source and record id take the last two
        // slots singly.
        const int32_t slots[10] = {5, 2, 0, 1, -1, -1, 1, 0, 3, 7};
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(c.param[i], slots[i]) << i;
        }
        EXPECT_STREQ(c.text1, "cam$1");
        // The id's region covers bytes 0 to 31 of text1 and the disk's begins at 32. Without the
        // cut at the region's end, an id of 32 characters or more would run into the disk's text.
        EXPECT_STREQ(c.text1 + 32, "disk-9");
        EXPECT_STREQ(c.text2, "a.rec");
        int32_t words[3] = {};
        // Handle, begin and end are binary words stored in text2 at bytes 68, 72 and 76, behind
        // the 65-byte file name region. They are copied out with memcpy because the array holds
        // chars and must not be read through an int pointer. Code that treats all of text2 as text
        // would miss or damage them.
        std::memcpy(words, c.text2 + 68, sizeof(words));
        EXPECT_EQ(words[0], 8);
        EXPECT_EQ(words[1], 1700000000);
        // The field is signed, but the bits are what counts: -1 stands for the unsigned value
        // 4294967295 and must arrive unchanged.
        EXPECT_EQ(words[2], -1);
        EXPECT_EQ(c.origId, 4);
    }
    // The CMS session's records: every slot, both texts and the origin, as the peers expect them.
    struct Row {
        // Printed with a failing check. All rows share the same few EXPECT lines, so without it
        // the output would not tell which message is wrong.
        const char* name;
        LOGIC_COMMAND written;
        // The command is produced while the table is being built, so each row owns a finished copy
        // and the loop below needs no knowledge of the record types.
        int32_t slots[10];
        // Shorter lists are padded with zeros by the language, so a row giving {41} also demands
        // that slots 1 to 9 are 0.
        const char* text1;
        const char* text2;
        int32_t origId;
    };
    const Row rows[] = {
        {"play start",
         Written(records::PlayRequest{.playbackId = 5,
                                      .mode = 2,
                                      .value = 1,
                                      .option = 0x100000001,
                                      .folder = "rec/",
                                      .fileName = "a.hav",
                                      .window = 3}),
         {5, 2, 0, 0, 1, 0, 1, 1},
         "rec/",
         "a.hav",
         3},
        {"keyed request", Written(records::KeyedRequest{.key = 41, .origin = 6}), {41}, "", "", 6},
        {"record query",
         Written(records::PlayQueryRecord{.queryId = 501, .fromDevice = 1, .mode = 1}),
         {501, 1, 0, 0, 1},
         "",
         "",
         0},
        {"tag video query",
         Written(records::TagVideoQuery{
             .queryId = 7, .fromDevice = 1, .start = 1700000000, .marker = records::kTagVideoMarker}),
         {7, 1, 0, 0, 1700000000, 0, 11027, 0},
         "",
         "",
         0},
        {"playback answer", Written(records::PlaybackAnswer{.value = 427}), {427}, "", "", 0},
        {"playback answer text", Written(records::PlaybackAnswerText{.text = "refused"}), {}, "refused", "", 0},
        {"rtsp setup",
         Written(records::PlaybackRtspSetup{
             .token = 8, .url = "rtsp://h/p", .origin = 4, .sessionId = 12, .seekFollows = 1}),
         {0, 8, 0, 0, 12, 0, 1, 0},
         "rtsp://h/p",
         "",
         4},
        {"rtsp play",
         Written(records::PlaybackRtspRequest{.token = 8,
                                              .url = "rtsp://h/p",
                                              .session = "S9",
                                              .origin = 5,
                                              .mode = 1,
                                              .start = 1700000000,
                                              .end = 0x100000002,
                                              .sessionId = 12}),
         {1, 8, 0, 0, 12, 0, 1700000000, 0, 2, 1},
         "rtsp://h/p",
         "S9",
         5},
        {"flow control", Written(records::PlayFlowControl{.playbackId = 9, .pause = 1}), {9, 1}, "", "", 0},
        {"login answer", Written(records::CmsLoginAnswer{.loginId = 77}), {0, 77}, "", "", 0},
        {"group file",
         Written(records::CmsGroupFile{.groupId = 21, .groupIndex = 1, .chain = 1}),
         {21, 1, 0, 0, 0, 0, 1, 0},
         "",
         "",
         0},
        {"tv-wall file",
         Written(records::CmsTvWallFile{.groupId = 12, .fileKey = 0xFFFFFFF0}),
         {12, 0, 0, 0, 0, 0, -16, 0},
         "",
         "",
         0},
        {"data file", Written(records::CmsDataFile{.fileKey = 5, .fileName = "7-link.xml"}), {5}, "7-link.xml", "", 0},
        {"password",
         Written(records::CmsChangePassword{.oldPassword = "old", .newPassword = "new"}),
         {},
         "old",
         "new",
         0},
        {"matrix start",
         Written(records::CmsStartMatrix{
             .outputs = 0x5, .taskId = 3, .byProject = 1, .decoderId = "dec", .project = "wall"}),
         {5, 3, 0, 0, 1, 0},
         "dec",
         "wall",
         0},
        {"matrix control",
         Written(records::CmsControlMatrix{.type = 3, .bodyKey = 8, .screen = 1, .sub = 4, .matrixId = "m1"}),
         {3, 8, 0, 0, 1, 0, 4, 0},
         "m1",
         "",
         0},
        {"matrix close", Written(records::CmsCloseMatrix{.outputs = 6, .decoderId = "dec"}), {6}, "dec", "", 0},
        {"alarm update",
         Written(records::CmsAlarmUpdate{.level = 2,
                                         .type = 7,
                                         .alarmTime = 1700000000,
                                         .confirmTime = 1700000100,
                                         .message = "ok",
                                         .target = "d@1@2"}),
         {2, 7, 0, 0, 1700000000, 0, 1700000100, 0},
         "ok",
         "d@1@2",
         0},
        {"device grant", Written(records::CmsDeviceGrant{.deviceId = "door-1"}), {}, "door-1", "", 0},
        {"alarm count", Written(records::IvsAlarmCount{.deviceId = "dev"}), {}, "dev", "", 0},
        {"function message", Written(records::CmsFunMessage{.first = "a", .second = "b"}), {}, "a", "b", 0},
        {"saved tag",
         Written(records::CmsSaveTagAnswer{.status = 200, .type = 2, .result = -1}),
         {0, 200, 0, 0, 2, 0, -1, -1},
         "",
         "",
         0},
        {"transport", Written(records::TransportSwitch{.tcp = 1}), {1}, "", "", 0},
        {"pending", Written(records::CmsPending{.origin = 41}), {}, "", "", 41},
        {"function note",
         Written(records::CmsFunctionNote{.code = 3, .value = 12, .name = "dev"}),
         {3, 12},
         "dev",
         "",
         0},
        {"server notice", Written(records::CmsServerNotice{.first = "x", .second = "y"}), {}, "x", "y", 0},
        {"map changed", Written(records::CmsMapChanged{.deviceId = "dev1_1"}), {}, "dev1_1", "", 0},
        {"system alarm",
         Written(records::CmsSystemAlarm{
             .type = 5, .subType = 6, .level = 3, .time = 1700000000, .status = 1, .alarmId = 77}),
         {5, 6, 0, 0, 3, 0, 1700000000, 0, 1, 77},
         "",
         "",
         0},
        {"relogin",
         Written(records::ReloginResult{.failed = 1, .status = 427, .step = 1, .timedOut = 1}),
         {1, 427, 0, 0, 1, 0, 1, 0},
         "",
         "",
         0},
        {"dms connect",
         Written(records::DmsConnect{.token = 9, .loginId = 0x80000001, .addresses = "a|b", .moreAddresses = "c"}),
         {0, 0, 0, 0, 9, 0, static_cast<int32_t>(0x80000001), 0},
         "a|b",
         "c",
         0},
        {"dms gone", Written(records::DmsConnectionGone{.sessionKey = (5LL << 32) | 3}), {0, 0, 0, 0, 3, 5}, "", "", 0},
        {"alarm out",
         Written(records::AlarmControlOut{.channel = 2, .command = 1, .deviceId = "dev"}),
         {2, 1},
         "dev",
         "",
         0},
        {"alarm video", Written(records::AlarmVideoEvent{.videoKey = 12}), {12}, "", "", 0},
        {"stream type error", Written(records::StreamTypeError{.window = 3}), {3}, "", "", 0},
        {"grant result",
         Written(records::GrantResult{.result = 6, .status = 538, .deviceId = "dev"}),
         {6, 538},
         "dev",
         "",
         0},
        {"server gone", Written(records::ServerGone{.port = 554, .address = "10.1.1.5"}), {554}, "10.1.1.5", "", 0},
        {"live window",
         Written(records::LiveWindow{
             .remove = 1, .streamType = 2, .window = 0x55, .deviceFlag = 1, .cameraId = "cam", .windowIndex = 4}),
         {1, 2, 0x55, 0, 1, 0},
         "cam",
         "",
         4},
        {"live record start",
         Written(records::LivePlayer{
             .value = 0, .streamType = 1, .window = 0x66, .cameraId = "cam", .path = "c:\\r.ovr", .windowIndex = 5}),
         {0, 1, 0x66},
         "cam",
         "c:\\r.ovr",
         5},
        {"local record stopped",
         Written(records::LocalRecordStopped{.reason = 1, .cameraId = "cam"}),
         {1},
         "cam",
         "",
         0},
        {"live colour",
         Written(records::LiveColour{
             .brightness = 128, .contrast = 64, .saturation = 65, .hue = 66, .streamType = 1, .cameraId = "cam"}),
         {128, 64, 0, 0, 65, 0, 66, 0, 1, 0},
         "cam",
         "",
         0},
        {"live state text",
         Written(records::LiveStateText{.code = 6,
                                        .detail = 542,
                                        .window = 0x77,
                                        .showInWindow = 1,
                                        .windowIndex = 35,
                                        .cameraId = "cam",
                                        .title = "Gate"}),
         {6, 542, 0x77, 0, 1, 0, 35, 0},
         "cam",
         "Gate",
         0},
        {"dms ivs picture",
         Written(records::DmsIvsPicture{.deviceId = "dev1_1", .url = "ivs/42.jpg"}),
         {},
         "dev1_1",
         "ivs/42.jpg",
         0},
        {"rtsp play range",
         Written(records::RtspPlayRange{.mode = 1, .start = 1700000000, .end = (3LL << 32) | 5}),
         {1, 0, 0, 0, 0, 0, 1700000000, 0, 5, 3},
         "",
         "",
         0},
        {"rtsp answer from",
         Written(records::RtspAnswerFrom{.connection = (7LL << 32) | 9}),
         {0, 0, 0, 0, 9, 7},
         "",
         "",
         0},
        {"rtsp setup result",
         Written(records::RtspSetupResult{.session = "S1", .transport = "RTP/AVP;server_port=9000-9001"}),
         {},
         "S1",
         "RTP/AVP;server_port=9000-9001",
         0},
        {"rtsp play result", Written(records::RtspPlayResult{.rtpInfo = "seq=7"}), {}, "seq=7", "", 0},
        {"response handle", Written(records::ResponseHandle{.handle = 41}), {0, 0, 41}, "", "", 0},
        {"kept request", Written(records::KeptRequest{.origin = 12}), {}, "", "", 12},
        {"command slots",
         Written(records::CommandSlots{.p0 = 10,
                                       .p1 = 11,
                                       .p2 = 12,
                                       .p3 = 13,
                                       .p4 = 14,
                                       .p5 = 15,
                                       .p6 = 16,
                                       .p7 = 17,
                                       .p8 = 18,
                                       .p9 = -19,
                                       .first = "one",
                                       .second = "two",
                                       .origin = 20}),
         {10, 11, 12, 13, 14, 15, 16, 17, 18, -19},
         "one",
         "two",
         20},
    };
    // One loop serves every row because all ten slots, both texts and the origin are compared,
    // including those the record has no field for. A record that starts writing somewhere new
    // therefore fails in its existing row.
    for (const Row& row : rows) {
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(row.written.param[i], row.slots[i]) << row.name << " slot " << i;
        EXPECT_STREQ(row.written.text1, row.text1) << row.name;
        EXPECT_STREQ(row.written.text2, row.text2) << row.name;
        EXPECT_EQ(row.written.origId, row.origId) << row.name;
    }
}

// An answer to a login or a password change keeps nothing of the secrets its request carried;
// other answers keep their texts.
TEST(LogicRecords, CmsAnswersLoseTheirSecrets)
{
    LOGIC_COMMAND login{};
    // Write leaves id alone, so it is set by hand. The wipe depends on it: the function message
    // further down carries two texts just like the password change, and only the id tells them
    // apart.
    login.id = LOT_Cms_Login;
    records::CmsLogin{.address = "h", .userName = "op", .password = "pw"}.Write(login);
    records::WipeCmsSecrets(login);
    // The comparison covers the whole record, so address and user name have to survive the wipe
    // and only the password may go.
    EXPECT_EQ(records::CmsLogin::Read(login), (records::CmsLogin{.address = "h", .userName = "op"}));
    // Reading the password as a string would stop at the first NUL, so clearing one byte would
    // already look right while the "w" of "pw" remained behind it. Hence each byte from the
    // password's offset to the end of text2 is checked. ASSERT stops at the first leftover byte
    // instead of reporting each one.
    for (size_t i = kLoginPasswordOffset; i < sizeof login.text2; ++i)
        ASSERT_EQ(login.text2[i], 0) << i;

    LOGIC_COMMAND change{};
    change.id = LOT_Cms_ChangePassword;
    records::CmsChangePassword{.oldPassword = "old", .newPassword = "new"}.Write(change);
    records::WipeCmsSecrets(change);
    // Here both texts are secrets, so the entire record must come back in its default state.
    EXPECT_EQ(records::CmsChangePassword::Read(change), records::CmsChangePassword{});

    LOGIC_COMMAND other{};
    // The counterpart to the two cases above: a message with another id passes through the same
    // call with its texts kept, so the wipe can't simply clear both texts of whatever it is given.
    other.id = LOT_Cms_FunMessage;
    records::CmsFunMessage{.first = "a", .second = "b"}.Write(other);
    records::WipeCmsSecrets(other);
    EXPECT_EQ(records::CmsFunMessage::Read(other), (records::CmsFunMessage{.first = "a", .second = "b"}));
}

// The PTZ and talk messages, slot by slot: each row a record written on a zeroed command and the
// ten slots, the texts and the origin it must leave.
struct SlotRow {
    const char* what;
    LOGIC_COMMAND written;
    // All ten slots are normally written out in these rows, zeros included, since an unused slot
    // is part of the expected layout too.
    int32_t slots[10];
    const char* text1;
    const char* text2;
    int32_t origin;
};

TEST(LogicRecords, PtzAndTalkFieldsLandInTheirSlots)
{
    // Several of these records are views of one message and share slots on purpose. PtzTarget
    // reads the same device flag and camera id that PtzMove writes. PtzDeviceRoute puts the
    // channel in slot 6, where PtzMove has its phase, while PtzPointRoute uses slot 4 because a
    // position or preset command needs slot 6 itself. Each is written to its own zeroed command
    // here, so these overlaps don't show. Negative values such as the zoom of -4 check the sign
    // word, here -1 in slot 7.
    const SlotRow rows[] = {
        {"ptz query",
         Written(records::PtzQuery{.isDevice = 1, .channel = 2, .cameraId = "cam", .deviceId = "dev"}),
         {1, 2, 0, 0, 0, 0, 0, 0, 0, 0},
         "cam",
         "dev",
         0},
        {"ptz move",
         Written(records::PtzMove{
             .code = 3, .value = 5, .isDevice = 1, .phase = 2, .stop = 1, .stepPosition = 6, .cameraId = "cam"}),
         {3, 5, 0, 0, 1, 0, 2, 0, 1, 6},
         "cam",
         "",
         0},
        {"ptz target",
         Written(records::PtzTarget{.isDevice = -1, .cameraId = "cam"}),
         {0, 0, 0, 0, -1, -1, 0, 0, 0, 0},
         "cam",
         "",
         0},
        {"ptz goto preset",
         Written(records::PtzGotoPreset{.preset = 7, .notify = 1, .isDevice = 0, .kind = 2, .cameraId = "cam"}),
         {7, 1, 0, 0, 0, 0, 2, 0, 0, 0},
         "cam",
         "",
         0},
        {"ptz lock",
         Written(records::PtzLock{.command = 2, .isDevice = 1, .cameraId = "cam"}),
         {0, 2, 0, 0, 1, 0, 0, 0, 0, 0},
         "cam",
         "",
         0},
        {"ptz sit",
         Written(records::PtzSit{.x = 10, .y = 20, .isDevice = 0, .zoom = -4, .cameraId = "cam"}),
         {10, 20, 0, 0, 0, 0, -4, -1, 0, 0},
         "cam",
         "",
         0},
        {"ptz preset",
         Written(records::PtzPreset{
             .preset = 12, .operation = 2, .isDevice = 1, .change = 1, .name = "Yard", .cameraId = "cam"}),
         {12, 2, 0, 0, 1, 0, 1, 0, 0, 0},
         "Yard",
         "cam",
         0},
        {"ptz device route",
         Written(records::PtzDeviceRoute{.channel = 5, .deviceId = "dev"}),
         {0, 0, 0, 0, 0, 0, 5, 0, 0, 0},
         "",
         "dev",
         0},
        {"ptz point route",
         Written(records::PtzPointRoute{.channel = 5, .deviceId = "dev"}),
         {0, 0, 0, 0, 5, 0, 0, 0, 0, 0},
         "",
         "dev",
         0},
        {"proxy operate",
         Written(records::ProxyOperate{.port = 8000, .channel = 1, .code = -3, .value = 6, .address = "10.0.0.1"}),
         {8000, 1, 0, 0, -3, -1, 6, 0, 0, 0},
         "10.0.0.1",
         "",
         0},
        {"dms ivs rule",
         Written(records::DmsIvsRule{.channel = 2, .live = 1, .deviceId = "dev", .ruleName = "fence"}),
         {2, 1, 0, 0, 0, 0, 0, 0, 0, 0},
         "dev",
         "fence",
         0},
        {"ptz answer",
         Written(records::PtzAnswer{.status = 524, .level = 3, .channelId = "dev$1", .holder = "ann"}),
         {524, 3, 0, 0, 0, 0, 0, 0, 0, 0},
         "dev$1",
         "ann",
         0},
        {"ptz prepared",
         Written(records::PtzPrepared{.status = 6, .object = 41, .deviceId = "dev"}),
         {6, 0, 41, 0, 0, 0, 0, 0, 0, 0},
         "dev",
         "",
         0},
        {"ptz operation log",
         Written(records::PtzOperationLog{.channelId = "dev$1", .text = "Start control"}),
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         "dev$1",
         "Start control",
         0},
        {"ptz kept", Written(records::PtzKept{.origin = 9}), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "", "", 9},
        {"talk start",
         Written(records::TalkStart{.deviceFormat = 0,
                                    .codec = 2,
                                    .sampleRate = 8000,
                                    .bits = 16,
                                    .channel = 3,
                                    .byChannel = 1,
                                    .deviceId = "dev"}),
         {0, 2, 0, 0, 8000, 0, 16, 0, 3, 1},
         "dev",
         "",
         0},
        {"talk broadcast",
         Written(records::TalkBroadcast{.group = 1, .codec = 14, .sampleRate = 8000, .bits = 16}),
         {1, 14, 0, 0, 8000, 0, 16, 0, 0, 0},
         "",
         "",
         0},
        {"talk target",
         Written(records::TalkTarget{.channel = 2, .byChannel = 1, .deviceId = "dev"}),
         {0, 0, 0, 0, 0, 0, 0, 0, 2, 1},
         "dev",
         "",
         0},
        {"talk refusal",
         Written(records::TalkRefusal{.status = 200, .mismatch = 3, .codec = 4, .bits = 16, .sampleRate = 16000}),
         {200, 3, 4, 16, 16000, 0, 0, 0, 0, 0},
         "",
         "",
         0},
        {"talk answer",
         Written(records::TalkAnswer{.status = 454, .mismatch = 0}),
         {454, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         "",
         "",
         0},
        {"talk event",
         Written(records::TalkEvent{.detail = 4, .deviceId = "dev"}),
         {4, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         "dev",
         "",
         0},
        {"cms start talk",
         Written(records::CmsStartTalk{.codec = 2, .channel = -1, .channelFlag = -1, .deviceId = "dev", .origin = 5}),
         {2, 0, 0, 0, 0, 0, 0, 0, -1, -1},
         "dev",
         "",
         5},
        {"cms stop talk",
         Written(records::CmsStopTalk{.talkNumber = 101, .channel = -1, .deviceId = "dev"}),
         {101, -1, 0, 0, 0, 0, 0, 0, 0, 0},
         "dev",
         "",
         0},
        {"talk server event",
         Written(records::TalkServerEvent{.deviceId = "dev"}),
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         "dev",
         "",
         0},
        {"talk rtsp request",
         Written(records::TalkRtspRequest{.token = 77, .url = "rtsp://h/talk", .session = "S1", .origin = 3}),
         {0, 77, 0, 0, 0, 0, 0, 0, 0, 0},
         "rtsp://h/talk",
         "S1",
         3},
    };
    for (const SlotRow& row : rows) {
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(row.written.param[i], row.slots[i]) << row.what << ", slot " << i;
        EXPECT_STREQ(row.written.text1, row.text1) << row.what;
        EXPECT_STREQ(row.written.text2, row.text2) << row.what;
        EXPECT_EQ(row.written.origId, row.origin) << row.what;
    }
    // A code doesn't identify a record: PtzMove, PtzTarget, PtzDeviceRoute and PtzAnswer are all
    // declared with LOT_Ptz_Move. These checks only pin which message code a type carries as its
    // constant.
    EXPECT_EQ(records::TalkStart::kCode, LOT_Talk_Start);
    EXPECT_EQ(records::PtzMove::kCode, LOT_Ptz_Move);
    EXPECT_EQ(records::CmsStartTalk::kCode, LOT_Cms_StartTalk);
}

// A text that fills its region without a NUL reads as the region, never past it; a longer value
// is cut so that its NUL stays inside the region.
TEST(LogicRecords, TextsStayInsideTheirRegion)
{
    LOGIC_COMMAND cmd;
    // No byte of the command is a NUL now, so any read that relies on a terminator would run on
    // into the next region.
    std::memset(&cmd, 'x', sizeof cmd);
    const records::DeviceAlarm read = records::DeviceAlarm::Read(cmd);
    // The device id's region ends where the rule name begins, so exactly that many characters are
    // expected. An unbounded read would return the rule name's bytes as well.
    EXPECT_EQ(read.deviceId, std::string(kAlarmRuleNameOffset, 'x'));
    EXPECT_EQ(read.ruleName, std::string(kAlarmRuleNameSize, 'x'));

    records::DeviceAlarm a;
    a.deviceId = std::string(100, 'd');
    a.ruleName = "r";
    std::memset(&cmd, 0, sizeof cmd);
    a.Write(cmd);
    // Of the 100 characters, 63 remain and byte 63 holds the NUL. The rule name starting at byte
    // 64 must still read back whole, whichever of the two was written first.
    EXPECT_EQ(std::string(cmd.text1), std::string(kAlarmRuleNameOffset - 1, 'd'));
    EXPECT_STREQ(AlarmRuleName(cmd), "r");

    records::LiveEnded e;
    e.cameraId = std::string(300, 'c');
    e.Write(cmd);
    // This camera id has all of text1 to itself, unlike the device id above, so the limit is the
    // array's size less one for the terminator. The 300 characters would otherwise spill into
    // text2.
    EXPECT_EQ(std::strlen(cmd.text1), sizeof cmd.text1 - 1);

    // A login's regions: the address's 20 bytes, the user name's 64 and the password's 64.
    std::memset(&cmd, 'x', sizeof cmd);
    const records::CmsLogin login = records::CmsLogin::Read(cmd);
    EXPECT_EQ(login.address, std::string(20, 'x'));
    EXPECT_EQ(login.userName, std::string(64, 'x'));
    EXPECT_EQ(login.password, std::string(kLoginPasswordSize, 'x'));
    // The command still has 'x' in every byte, so the shortened texts can only end where Write
    // itself placed a NUL. On a zeroed command a missing terminator would go unnoticed.
    records::CmsLogin{
        .address = std::string(30, 'a'), .userName = std::string(80, 'u'), .password = std::string(80, 'p')}
        .Write(cmd);
    // The address region has 20 bytes, so 19 of the 30 characters fit in front of the NUL.
    // Likewise 63 of the 80 characters remain for the user name and for the password.
    EXPECT_EQ(std::string(cmd.text1), std::string(19, 'a'));
    EXPECT_EQ(std::string(cmd.text2), std::string(63, 'u'));
    EXPECT_EQ(std::string(LoginPassword(cmd)), std::string(kLoginPasswordSize - 1, 'p'));

    // A test's unterminated text fills its region to the end and nothing beyond it.
    std::memset(&cmd, 0, sizeof cmd);
    records::AlarmRuleText::Fill(cmd, 'r');
    EXPECT_EQ(cmd.text1[0], '\0');
    // This is the last byte before the region; the first byte of text2, checked below, is the one
    // right after it. Together they show that the fill kept to both edges.
    EXPECT_EQ(cmd.text1[kAlarmRuleNameOffset - 1], '\0');
    // The length is passed explicitly because the filled region has no terminator of its own.
    EXPECT_EQ(std::string(cmd.text1 + kAlarmRuleNameOffset, kAlarmRuleNameSize), std::string(kAlarmRuleNameSize, 'r'));
    EXPECT_EQ(cmd.text2[0], '\0');
    EXPECT_EQ(records::DeviceAlarm::Read(cmd).ruleName, std::string(kAlarmRuleNameSize, 'r'));
}

// The command's own layout, under the records: a 64-bit value's two slots and the regions inside
// the texts.
TEST(Param64, LowWordFirst)
{
    LOGIC_COMMAND cmd{};
    // All eight bytes differ, so exchanged words or misplaced bytes give a different number. The
    // index names the first slot of the pair: 4 means slots 4 and 5.
    SetParam64(cmd, 4, 0x1122334455667788LL);
    // The slots are signed, so the cast compares them as bit patterns with the unsigned literals.
    EXPECT_EQ(static_cast<uint32_t>(cmd.param[4]), 0x55667788u);
    EXPECT_EQ(static_cast<uint32_t>(cmd.param[5]), 0x11223344u);
    EXPECT_EQ(GetParam64(cmd, 4), 0x1122334455667788LL);
    // Slot 8 is the last place where a pair can start, since slot 9 is the final one. The value -2
    // also checks that the sign survives being split and joined.
    SetParam64(cmd, 8, -2);
    EXPECT_EQ(GetParam64(cmd, 8), -2);
}

TEST(TextSlots, TheLoginPasswordSitsAtByte128OfText2AndIsCut)
{
    LOGIC_COMMAND cmd{};
    std::strcpy(cmd.text2, "admin");
    SetLoginPassword(cmd, "secret");
    // The user name in front must be untouched, so the setter may write only inside its own region
    // and not clear text2 as a whole.
    EXPECT_STREQ(cmd.text2, "admin");
    // The offsets are literal numbers counted from the start of the command, 312 for text2 and 128
    // within it. Shifting a member or changing a constant fails here even if setter and getter
    // still agree. Seven bytes are compared, the six letters and the NUL.
    EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(&cmd) + 312 + 128, "secret", 7), 0);
    EXPECT_STREQ(LoginPassword(cmd), "secret");

    const std::string longer(100, 'p');
    SetLoginPassword(cmd, longer.c_str());
    // The region is 64 bytes, so 63 of the 100 characters are kept and the last byte holds the
    // NUL.
    EXPECT_EQ(std::string(LoginPassword(cmd)), longer.substr(0, 63));
    // A null pointer is a permitted argument, so the setter must handle it without reading through
    // it. It also has to replace the long password stored just before.
    SetLoginPassword(cmd, nullptr);
    EXPECT_STREQ(LoginPassword(cmd), "");
}

TEST(TextSlots, TheAlarmRuleNameSitsAtByte64OfText1AndIsCut)
{
    LOGIC_COMMAND cmd{};
    std::strcpy(cmd.text1, "dev-1");
    SetAlarmRuleName(cmd, "fence");
    EXPECT_STREQ(cmd.text1, "dev-1");
    // Text1 starts at byte 56 of the command and the rule name 64 bytes into it. Comparing six
    // bytes includes the terminator after "fence".
    EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(&cmd) + 56 + 64, "fence", 6), 0);
    const std::string longer(300, 'r');
    SetAlarmRuleName(cmd, longer.c_str());
    // The region runs from byte 64 to the end of the 256-byte text1, which makes 192 bytes: 191
    // characters and the NUL. One character more would put the terminator into text2.
    EXPECT_EQ(std::string(AlarmRuleName(cmd)), longer.substr(0, 191));
}

}  // namespace
