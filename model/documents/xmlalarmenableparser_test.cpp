/*
 * Exercises the arming document from outside: XML goes in as text or as a fixture file, and the
 * tests look at return codes, stored flags and the text printed afterwards. One helper wraps a
 * list of devices in an otherwise complete document, the other prints a document to a string. Some
 * tests keep using one object after a parse, so the order of their steps matters.
 */
#include "model/documents/xmlalarmenableparser.h"

#include <gtest/gtest.h>

#include <string>

#include "base/test/temp_dir.h"
#include "model/documents/testsupport.h"
#include "model/documents/xmlalarmglobalparser.h"

namespace {

// Prints into a 65536-byte buffer and cuts the result to the length ToString reports, so no
// padding zeros reach the comparisons. The check is an EXPECT because a gtest ASSERT cannot be
// used in a function that returns a value.
std::string Print(XMLAlarmEnableParser& doc)
{
    std::string buffer(1 << 16, '\0');
    int length = 0;
    EXPECT_EQ(doc.ToString(buffer.data(), static_cast<int>(buffer.size()), &length), 0);
    return buffer.substr(0, static_cast<size_t>(length));
}

// Holds just the five required types, all armed. Fiber and IntelligentAlarm are left out so that a
// test can see what a missing optional type does.
const char* kByType =
    "<ByType><MotionDetect enable=\"1\"/><VideoLost enable=\"1\"/><HardDisk enable=\"1\"/>"
    "<ExternalAlarm enable=\"1\"/><VideoShelter enable=\"1\"/></ByType>";

// An empty argument still gives a "ByDevice" element, which is a valid document with no devices.
std::string WithDevices(const std::string& devices)
{
    return std::string("<AlarmEnable>") + kByType + "<ByDevice>" + devices + "</ByDevice></AlarmEnable>";
}

TEST(AlarmEnable, FileAndTextRoundTripByteForByte)
{
    const std::string fixture = doctest::Fixture("alarm-enable-two-devices.xml");
    XMLAlarmEnableParser doc;
    ASSERT_EQ(doc.LoadFile(fixture.c_str()), 0);
    AlarmEnableDevice* a = doc.FindDevice("dev-a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetOutsideEnable(2), 1);
    EXPECT_EQ(a->GetChannel(255)->intelalarm, 1);
    EXPECT_EQ(doc.GetTypeEnable(kAlarmIntelligent), 1);

    TempDir dir;
    const std::string out = dir.path() + "/enable.xml";
    ASSERT_EQ(doc.SaveFile(out.c_str()), 0);
    EXPECT_EQ(doctest::ReadBytes(out), doctest::ReadBytes(fixture));
    EXPECT_EQ(Print(doc), doctest::FileFormToTextForm(doctest::ReadBytes(fixture)));
}

// Each character stands for the input at its position, and anything but '0' arms it, so "0x" arms
// input 1. Trailing unarmed inputs are dropped on writing: "0010" comes back as "001".
TEST(AlarmEnable, OutsideTextArmsNonZeroCharactersAndIsWrittenUpToTheLastArmed)
{
    XMLAlarmEnableParser doc;
    ASSERT_EQ(doc.ParseString(WithDevices("<Device id=\"d\" harddisk=\"0\" outside=\"0010\"/>"
                                          "<Device id=\"e\" harddisk=\"0\" outside=\"0x\"/>")
                                  .c_str()),
              0);
    AlarmEnableDevice* d = doc.FindDevice("d");
    EXPECT_EQ(d->GetOutsideEnable(0), 0);
    EXPECT_EQ(d->GetOutsideEnable(2), 1);
    EXPECT_EQ(d->GetOutsideEnable(3), 0);
    EXPECT_EQ(doc.FindDevice("e")->GetOutsideEnable(1), 1);
    const std::string text = Print(doc);
    EXPECT_NE(text.find("id=\"d\" harddisk=\"0\" outside=\"001\""), std::string::npos);
    // With its only armed input cleared, the device still writes a single "0" and not an empty
    // text, since the attribute is required on reading.
    doc.FindDevice("d")->SetOutsideEnable(2, 0);
    EXPECT_NE(Print(doc).find("id=\"d\" harddisk=\"0\" outside=\"0\""), std::string::npos);
}

// Channel numbers in the text start at 1 and are reduced to a byte: num 2 is index 1, and num 257
// gives 256, which wraps to index 0.
TEST(AlarmEnable, ChannelNumbersWrapAndIntelalarmDefaultsToZero)
{
    XMLAlarmEnableParser doc;
    ASSERT_EQ(doc.ParseString(WithDevices("<Device id=\"d\" harddisk=\"0\" outside=\"0\">"
                                          "<Channel num=\"0\" motion=\"1\" lost=\"0\" cover=\"0\" intelalarm=\"1\"/>"
                                          "<Channel num=\"257\" motion=\"1\" lost=\"1\" cover=\"0\" intelalarm=\"1\"/>"
                                          "<Channel num=\"2\" motion=\"0\" lost=\"0\" cover=\"1\"/>"
                                          "<Channel num=\"-2147483648\" motion=\"0\" lost=\"1\" cover=\"1\"/>"
                                          "</Device>")
                                  .c_str()),
              0);
    AlarmEnableDevice* d = doc.FindDevice("d");
    // num 0 and num -2147483648 both address index 255; the later one wins.
    EXPECT_EQ(d->GetChannel(255)->motion, 0);
    // The num 0 record had set this to 1. The later record has no intelalarm, and its absence
    // stores 0 instead of keeping the earlier value.
    EXPECT_EQ(d->GetChannel(255)->intelalarm, 0);
    EXPECT_EQ(d->GetChannel(255)->lost, 1);
    EXPECT_EQ(d->GetChannel(255)->index, 255);
    EXPECT_EQ(d->GetChannel(0)->lost, 1);
    EXPECT_EQ(d->GetChannel(0)->intelalarm, 1);
    EXPECT_EQ(d->GetChannel(1)->cover, 1);
    EXPECT_EQ(d->GetChannel(1)->intelalarm, 0);
    // Index 2 was not named in the text and has no flag set, so no Channel element is printed for
    // it.
    EXPECT_EQ(Print(doc).find("num=\"3\""), std::string::npos);
}

// The map key keeps all 40 characters while the record holds 31. Lookups therefore need the whole
// id, and the shortened one finds nothing.
TEST(AlarmEnable, LongDeviceIdKeyedWholeButWrittenCut)
{
    const std::string id(40, 'i');
    XMLAlarmEnableParser doc;
    ASSERT_EQ(doc.ParseString(WithDevices("<Device id=\"" + id + "\" harddisk=\"1\" outside=\"1\"/>").c_str()), 0);
    ASSERT_NE(doc.FindDevice(id.c_str()), nullptr);
    EXPECT_EQ(doc.FindDevice(id.substr(0, 31).c_str()), nullptr);
    EXPECT_EQ(std::string(doc.FindDevice(id.c_str())->id), id.substr(0, 31));
    EXPECT_NE(Print(doc).find("id=\"" + id.substr(0, 31) + "\" "), std::string::npos);
    XMLAlarmEnableParser copy;
    // The copy must reuse the source's key; keying by the record's own id would lose the last 9
    // characters.
    ASSERT_EQ(copy.CopyFrom(&doc), 0);
    EXPECT_NE(copy.FindDevice(id.c_str()), nullptr);
}

TEST(AlarmEnable, OptionalTypesKeepTheirFlagsAndUnsetTypesReadZero)
{
    XMLAlarmEnableParser doc;
    // Set before parsing, so that the parse, whose text has no Fiber element, can be shown to
    // leave it alone.
    doc.typeEnables[kAlarmFiber] = 1;
    EXPECT_EQ(doc.GetTypeEnable(kAlarmIntelligent), 0);
    ASSERT_EQ(doc.ParseString(WithDevices("").c_str()), 0);
    EXPECT_EQ(doc.GetTypeEnable(kAlarmFiber), 1);
    const std::string text = Print(doc);
    EXPECT_NE(text.find("<Fiber enable=\"1\" />"), std::string::npos);
    EXPECT_NE(text.find("<IntelligentAlarm enable=\"0\" />"), std::string::npos);
    // Printing wrote a 0 for this type without adding it to the map, as a lookup through
    // operator[] would have done.
    EXPECT_EQ(doc.typeEnables.count(kAlarmIntelligent), 0u);
}

TEST(AlarmEnable, MissingPartsGiveTheirCodesAndKeepWhatWasRead)
{
    const std::string cases[][2] = {
        {"<Enable/>", "-201"},
        {"<AlarmEnable/>", "-202"},
        {"<AlarmEnable><ByType><MotionDetect enable=\"1\"/></ByType></AlarmEnable>", "-301"},
        {"<AlarmEnable><ByType><MotionDetect/></ByType></AlarmEnable>", "-401"},
        {std::string("<AlarmEnable>") + kByType + "</AlarmEnable>", "-203"},
        {WithDevices("<Device harddisk=\"1\" outside=\"1\"/>"), "-402"},
        {WithDevices("<Device id=\"x\" outside=\"1\"/>"), "-401"},
        {WithDevices("<Device id=\"x\" harddisk=\"1\"/>"), "-402"},
        {WithDevices(
             "<Device id=\"x\" harddisk=\"1\" outside=\"1\"><Channel num=\"1\" motion=\"1\" lost=\"1\"/></Device>"),
         "-401"},
    };
    // A fresh document for each case keeps one failure from affecting the next.
    for (const auto& c : cases) {
        XMLAlarmEnableParser doc;
        EXPECT_EQ(doc.ParseString(c[0].c_str()), std::stoi(c[1])) << c[0];
    }
    XMLAlarmEnableParser doc;
    // Reading stops at the first error: channel 1 of "a" is already stored, channel 2 lacks its
    // numbers and gives -401, and "b" is not reached.
    ASSERT_EQ(doc.ParseString(WithDevices("<Device id=\"a\" harddisk=\"1\" outside=\"1\">"
                                          "<Channel num=\"1\" motion=\"1\" lost=\"1\" cover=\"1\"/>"
                                          "<Channel num=\"2\"/></Device><Device id=\"b\"/>")
                                  .c_str()),
              -401);
    ASSERT_NE(doc.FindDevice("a"), nullptr);
    EXPECT_EQ(doc.FindDevice("a")->GetChannel(0)->cover, 1);
    // Empty text fails before the old devices are cleared, so "a" is still there.
    EXPECT_EQ(doc.ParseString(""), -101);
    EXPECT_NE(doc.FindDevice("a"), nullptr);
}

TEST(AlarmEnable, DeleteAndCopy)
{
    XMLAlarmEnableParser doc;
    EXPECT_EQ(doc.CopyFrom(nullptr), -1);
    EXPECT_EQ(doc.AddDevice(nullptr), nullptr);
    doc.AddDevice("a")->harddisk = 1;
    // Adding an id again replaces the record, so the harddisk flag set above is back to 0.
    doc.AddDevice("a");
    EXPECT_EQ(doc.FindDevice("a")->harddisk, 0);
    EXPECT_EQ(doc.DeleteDevice("a"), 0);
    EXPECT_EQ(doc.DeleteDevice("a"), -1);
}

}  // namespace
