/*
 * Checks the global options document through whole files, short XML texts and direct field access.
 * Much of it concerns what survives: values absent from a second load, and fields on either side
 * of the point where a parse fails. Expected results are error codes written as plain numbers,
 * field values, and printed text compared whole or searched for a fragment.
 */
#include "model/documents/xmlalarmglobalparser.h"

#include <gtest/gtest.h>

#include <string>

#include "base/test/temp_dir.h"
#include "model/documents/testsupport.h"

namespace {

// Cuts the 65536-byte buffer to the reported length, since the rest of it is zero bytes that would
// make equal documents compare as different from plain text.
std::string Print(XMLAlarmGlobalParser& doc)
{
    std::string buffer(1 << 16, '\0');
    int length = 0;
    EXPECT_EQ(doc.ToString(buffer.data(), static_cast<int>(buffer.size()), &length), 0);
    return buffer.substr(0, static_cast<size_t>(length));
}

// Compares both output forms with the fixture. The file form must match it byte for byte; the text
// form is compared after converting the fixture's bytes to that form.
TEST(AlarmGlobal, FileAndTextRoundTripByteForByte)
{
    const std::string fixture = doctest::Fixture("alarm-global-all-options.xml");
    XMLAlarmGlobalParser doc;
    ASSERT_EQ(doc.LoadFile(fixture.c_str()), 0);
    EXPECT_EQ(doc.alarmAlwaysPopUp, 2147483647);  // written as -5 with "%u" elsewhere
    EXPECT_STREQ(doc.cmdline, "--all \"now\"");
    EXPECT_STREQ(doc.notices.Find(kAlarmFiber)->file, "sound/fiber.wav");

    // The value is put back to -5 because the loaded one would not print the same number as the
    // fixture. With -5 the unsigned output matches it again.
    doc.alarmAlwaysPopUp = -5;
    TempDir dir;
    const std::string out = dir.path() + "/global.xml";
    ASSERT_EQ(doc.SaveFile(out.c_str()), 0);
    EXPECT_EQ(doctest::ReadBytes(out), doctest::ReadBytes(fixture));
    EXPECT_EQ(Print(doc), doctest::FileFormToTextForm(doctest::ReadBytes(fixture)));
}

// Two loads into one object: the first fills everything, the second has only the required parts.
// The sound file of VideoLost and videoStay show that the second load took effect; the other
// fields must still hold the first load's values.
TEST(AlarmGlobal, AbsentOptionalPartsKeepTheirValues)
{
    XMLAlarmGlobalParser doc;
    ASSERT_EQ(doc.LoadFile(doctest::Fixture("alarm-global-all-options.xml").c_str()), 0);
    ASSERT_EQ(doc.LoadFile(doctest::Fixture("alarm-global-required-only.xml").c_str()), 0);
    EXPECT_STREQ(doc.notices.Find(kAlarmVideoLost)->file, "lost.wav");
    EXPECT_EQ(doc.notices.Find(kAlarmFiber)->sound, 1);
    EXPECT_STREQ(doc.notices.Find(kAlarmIntelligent)->file, "sound/ivs.wav");
    EXPECT_EQ(doc.videoStay, 10);
    EXPECT_EQ(doc.playSoundLoop, 1);
    EXPECT_EQ(doc.shellEnable, 1);
    EXPECT_STREQ(doc.shell, "/opt/alarm/notify");
    // The kept optional types are printed although the last file read did not have them.
    const std::string text = Print(doc);
    EXPECT_NE(text.find("<Fiber sound=\"1\""), std::string::npos);
    EXPECT_NE(text.find("<IntelligentAlarm "), std::string::npos);
}

// The sound and file attributes are present and differ from the stored values, so either one being
// stored before the missing view is noticed would show up here.
TEST(AlarmGlobal, TypeWithoutViewLeavesItsEntryUnchanged)
{
    XMLAlarmGlobalParser doc;
    doc.notices.Find(kAlarmMotionDetect)->sound = 0;
    doc.notices.Find(kAlarmMotionDetect)->SetFile("old.wav");
    EXPECT_EQ(
        doc.ParseString("<AlarmGlobal><Notice><MotionDetect sound=\"1\" file=\"new.wav\"/></Notice></AlarmGlobal>"),
        -301);
    EXPECT_EQ(doc.notices.Find(kAlarmMotionDetect)->sound, 0);
    EXPECT_STREQ(doc.notices.Find(kAlarmMotionDetect)->file, "old.wav");
}

TEST(AlarmGlobal, ShellWithoutCmdlineStoresEnableAndProgramFirst)
{
    std::string text = doctest::ReadBytes(doctest::Fixture("alarm-global-required-only.xml"));
    // Placed just before the closing tag, which makes it the last child of "Other" and leaves the
    // required values ahead of it intact.
    text.insert(text.find("    </Other>"), "<ShellExecute enable=\"1\" shell=\"run.sh\"/>");
    XMLAlarmGlobalParser doc;
    // The array starts zeroed, so one character makes it the string "x", a mark that shows the old
    // cmdline was not touched.
    doc.cmdline[0] = 'x';
    EXPECT_EQ(doc.ParseString(text.c_str()), -302);
    EXPECT_EQ(doc.shellEnable, 1);
    EXPECT_STREQ(doc.shell, "run.sh");
    EXPECT_STREQ(doc.cmdline, "x");
}

// A 256-byte field keeps 255 characters and the terminating zero, so 45 of the 300 are dropped
// without an error.
TEST(AlarmGlobal, LongPathsKeep255Bytes)
{
    const std::string path(300, 'p');
    const std::string text =
        "<AlarmGlobal><Notice>"
        "<MotionDetect sound=\"1\" view=\"1\" file=\"" +
        path +
        "\"/>"
        "<VideoLost sound=\"0\" view=\"0\" file=\"\"/><HardDisk sound=\"0\" view=\"0\" file=\"\"/>"
        "<ExternalAlarm sound=\"0\" view=\"0\" file=\"\"/><VideoShelter sound=\"0\" view=\"0\" file=\"\"/>"
        "</Notice><Other><VideoStay value=\"1\"/><AlarmStay value=\"1\"/>"
        "<ShellExecute enable=\"0\" shell=\"" +
        path + "\" cmdline=\"" + path + "\"/></Other></AlarmGlobal>";
    XMLAlarmGlobalParser doc;
    ASSERT_EQ(doc.ParseString(text.c_str()), 0);
    EXPECT_EQ(std::string(doc.notices.Find(kAlarmMotionDetect)->file), path.substr(0, 255));
    EXPECT_EQ(std::string(doc.shell), path.substr(0, 255));
    EXPECT_EQ(std::string(doc.cmdline), path.substr(0, 255));
}

struct CodeCase {
    const char* text;
    int code;
};

// Each text is complete up to the part under test, because the reader reports the first problem it
// meets. The case with only AlarmStay missing, for example, needs a full "Notice" to get as far as
// -205.
TEST(AlarmGlobal, MissingPartsGiveTheirCodes)
{
    const char* five =
        "<MotionDetect sound=\"0\" view=\"0\" file=\"\"/><VideoLost sound=\"0\" view=\"0\" file=\"\"/>"
        "<HardDisk sound=\"0\" view=\"0\" file=\"\"/><ExternalAlarm sound=\"0\" view=\"0\" file=\"\"/>"
        "<VideoShelter sound=\"0\" view=\"0\" file=\"\"/>";
    // The five required types are enough for a valid "Notice"; Fiber and IntelligentAlarm may be
    // absent.
    const std::string notice = std::string("<Notice>") + five + "</Notice>";
    const std::string cases[][2] = {
        {"<Global/>", "-201"},
        {"<AlarmGlobal/>", "-202"},
        {"<AlarmGlobal><Notice><MotionDetect sound=\"0\" view=\"0\" file=\"\"/></Notice></AlarmGlobal>", "-203"},
        {"<AlarmGlobal>" + notice + "</AlarmGlobal>", "-204"},
        {"<AlarmGlobal>" + notice + "<Other><VideoStay value=\"1\"/></Other></AlarmGlobal>", "-205"},
        {"<AlarmGlobal>" + notice + "<Other><VideoStay/><AlarmStay value=\"1\"/></Other></AlarmGlobal>", "-301"},
        {"<AlarmGlobal>" + notice +
             "<Other><VideoStay value=\"1\"/><AlarmStay value=\"1\"/><CoverPrevious/></Other></AlarmGlobal>",
         "-301"},
        {"<AlarmGlobal><Notice><MotionDetect sound=\"0\" view=\"0\"/></Notice></AlarmGlobal>", "-302"},
        {"<AlarmGlobal>" + notice +
             "<Other><VideoStay value=\"1\"/><AlarmStay value=\"1\"/><ShellExecute shell=\"\" "
             "cmdline=\"\"/></Other></AlarmGlobal>",
         "-301"},
        {"", "-101"},
    };
    for (const auto& c : cases) {
        XMLAlarmGlobalParser doc;
        EXPECT_EQ(doc.ParseString(c[0].c_str()), std::stoi(c[1])) << c[0];
    }
}

TEST(AlarmGlobal, CopyFrom)
{
    XMLAlarmGlobalParser doc;
    ASSERT_EQ(doc.LoadFile(doctest::Fixture("alarm-global-all-options.xml").c_str()), 0);
    XMLAlarmGlobalParser copy;
    // A null source is refused before anything is changed, hence the 0 still in videoStay.
    EXPECT_EQ(copy.CopyFrom(nullptr), -1);
    EXPECT_EQ(copy.videoStay, 0);
    ASSERT_EQ(copy.CopyFrom(&doc), 0);
    // Comparing the printed texts covers every field that is written, without naming them one by
    // one.
    EXPECT_EQ(Print(copy), Print(doc));
}

}  // namespace
