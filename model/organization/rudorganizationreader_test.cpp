/*
 * Exercises the organization reader from both ends: the small helpers that turn rights texts and
 * numbers into values, and the whole parse that turns an XML document into a tree of departments,
 * devices, decoders, matrices and domains. Most tests build a document from string helpers or load
 * a fixture, parse it into a fresh organization, then check the result code and look nodes up by
 * key. Later tests follow the memory behind a tree through copying, swapping, clearing and parsing
 * again, because texts and rights records are shared between nodes and trees. The last one renders
 * a tree as text, so that many variants of one document can be compared with a single expected
 * string.
 */
#include "model/organization/rudorganizationreader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/ov_api/ov_number.h"
#include "base/test/source_path.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddepartment.h"
#include "model/organization/ruddevice.h"
#include "model/organization/ruddomain.h"
#include "model/organization/rudmatrix.h"
#include "model/organization/rudorganization.h"
#include "model/organization/rudrights.h"
#include "model/organization/rudserver.h"

namespace {

// A file that cannot be opened gives an empty string rather than an error here. The parse of that
// text then returns -1, so a wrong path shows up as a failed parse in the calling test.
std::string Fixture(const char* name)
{
    // Binary mode hands the bytes to the parser as they are on disk, without newline translation
    // on any platform.
    std::ifstream in(SourcePath(std::string("model/organization/testdata/") + name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Passes the length along with the pointer, so a text with zero bytes inside, such as the UTF-16
// document below, reaches the reader whole.
int Parse(RUDOrganization& org, const std::string& text)
{
    return org.Parse(text.data(), text.size());
}

// A device element with every required attribute; extra attributes and children go in between.
std::string Device(const std::string& id, const std::string& extra = "", const std::string& children = "")
{
    // Nothing is escaped: an id holding an ampersand has to arrive already written as an entity.
    // The type is 1 because a type 7 device is accepted without model, manufacturer and channel,
    // which would leave those checks unused. The empty rights attribute must be present, since a
    // device lacking it is refused.
    return "<Device id=\"" + id + "\" type=\"1\" ip=\"1.2.3.4\" title=\"T\" desc=\"D\" rights=\"\" model=\"m\"" +
           " manufacturer=\"x\" channel=\"1\" " + extra + ">" + children + "</Device>";
}

// The grade is there because a root without one fails with -401 before the body could matter.
std::string Org(const std::string& body)
{
    return "<Organization grade=\"1\">" + body + "</Organization>";
}

// Reads a rights text through a "Device" element, as the reader does.
RUD_RIGHTS Rights(const std::string& text)
{
    // The attribute is set through the DOM instead of being parsed from markup, so the text
    // reaches ReadRights exactly as written, with no entity or whitespace handling in between.
    pugi::xml_document document;
    pugi::xml_node element = document.append_child("Device");
    element.append_attribute("rights") = text.c_str();
    RUD_RIGHTS record;
    EXPECT_EQ(ReadRights(element, &record), 0);
    return record;
}

// Turns a flag array back into the numbers it stands for. Entry i represents number i + 1, so a
// nonzero list[0] is reported as 1 and list[255] as 256. The result is ascending whatever order
// the text had, and size must not exceed the array's length.
std::vector<int> Listed(const uint8_t* list, int size)
{
    std::vector<int> numbers;
    for (int i = 0; i < size; ++i)
        if (list[i] != 0)
            numbers.push_back(i + 1);
    return numbers;
}

// Table of rights texts with the flags and list each must give. Groups are split by "$", a code is
// followed by ":" and comma-separated numbers, and numbers outside 1 to 256 leave no entry. An
// unknown code such as 9999 still sets hasRights but no flag of its own. In "9001:123456" only the
// final 6 is expected to count.
TEST(ReadRights, Texts)
{
    // The expected list is written in ascending order because Listed reports it so: "9001:256,1"
    // is expected as {1, 256}.
    struct Case {
        const char* text;
        int32_t hasRights;
        int32_t flag9001;
        std::vector<int> list9001;
    } cases[] = {
        {"", 0, 0, {}},
        {"$$", 0, 0, {}},
        {"9001", 1, 1, {}},
        {"9001:", 1, 1, {}},
        {"9001:1,256", 1, 1, {1, 256}},
        {"9001:256,1", 1, 1, {1, 256}},
        {"9001:0,257,-1", 1, 1, {}},
        {"9001:12345,6", 1, 1, {6}},
        {"9001:123456", 1, 1, {6}},
        {"9001:1,,2,", 1, 1, {1, 2}},
        {"$9001:3$", 1, 1, {3}},
        {"9001: 7", 1, 1, {7}},
        {"9001:0007", 1, 1, {7}},
        {"9999:1", 1, 0, {}},
        {"9001:1:2", 1, 1, {}},               // ":2" makes "1:2", which reads 1... see below
        {"0009001:4", 1, 1, {4}},             // the code is decimal
        {"9001abc:5", 1, 1, {5}},             // the code reads its leading digits
        {"1234567890123459001:1", 1, 0, {}},  // 19 characters: no code at all
        {"000000000009001:2", 1, 1, {2}},     // 15 characters: still a code
        {"0000000000009001:2", 1, 0, {}},     // 16 characters: ignored
    };
    for (const Case& c : cases) {
        RUD_RIGHTS record = Rights(c.text);
        EXPECT_EQ(record.hasRights, c.hasRights) << c.text;
        EXPECT_EQ(record.right9001, c.flag9001) << c.text;
        // This row's list in the table is not used; the expected value is the {1} given here.
        if (std::string(c.text) == "9001:1:2") {
            // The buffer takes "1:2" (the second colon is just a character): its value is 1.
            EXPECT_EQ(Listed(record.list9001, 256), std::vector<int>{1}) << c.text;
        } else {
            EXPECT_EQ(Listed(record.list9001, 256), c.list9001) << c.text;
        }
    }
}

// Gives nearly every code a number matching its own last digits, so an entry stored in another
// code's list would show as a wrong number. Codes 9005, 9006 and 9023 come without a list and are
// checked by their flag alone.
TEST(ReadRights, EveryCodeReachesItsOwnFlagAndList)
{
    RUD_RIGHTS r = Rights(
        "9001:1$9002:2$9003:3$9004:4$9005$9006$9007:7$9008:32,33$9009:9$9010:10$9021:21$9022:22"
        "$9023$9101:101");
    EXPECT_EQ(Listed(r.list9001, 256), std::vector<int>{1});
    EXPECT_EQ(Listed(r.list9002, 256), std::vector<int>{2});
    EXPECT_EQ(Listed(r.list9003, 256), std::vector<int>{3});
    EXPECT_EQ(Listed(r.list9004, 256), std::vector<int>{4});
    EXPECT_EQ(Listed(r.list9007, 256), std::vector<int>{7});
    // This list has 32 entries where the others have 256. Of the "32,33" in the text, 32 fills the
    // last entry and 33 falls outside and is dropped.
    EXPECT_EQ(Listed(r.list9008, 32), std::vector<int>{32});
    EXPECT_EQ(Listed(r.list9009, 256), std::vector<int>{9});
    EXPECT_EQ(Listed(r.list9010, 256), std::vector<int>{10});
    EXPECT_EQ(Listed(r.list9021, 256), std::vector<int>{21});
    EXPECT_EQ(Listed(r.list9022, 256), std::vector<int>{22});
    EXPECT_EQ(Listed(r.list9101, 256), std::vector<int>{101});
    for (int32_t flag : {r.right9001, r.right9002, r.right9003, r.right9004, r.right9005, r.right9006, r.right9007,
                         r.right9008, r.right9009, r.right9010, r.right9021, r.right9022, r.right9023, r.right9101})
        EXPECT_EQ(flag, 1);
}

// A missing attribute differs from an empty one: the empty text in the table above reads as "no
// rights" and succeeds, while here the result is -1.
TEST(ReadRights, MissingAttributeIsRefused)
{
    pugi::xml_document document;
    pugi::xml_node element = document.append_child("Device");
    RUD_RIGHTS record;
    // A value the reader would not produce is planted first, so the later check for 0 proves that
    // the record was reset even though the call failed.
    record.hasRights = 7;
    EXPECT_EQ(ReadRights(element, &record), -1);
    EXPECT_EQ(record.hasRights, 0);  // cleared all the same
}

// The list text has to begin with the colon that separates it from its code. Without it nothing is
// stored, even when the numbers would be in range.
TEST(ReadRightList, IgnoresAListWithoutItsColon)
{
    // One zeroed array serves all three calls, so the check after the first two shows that neither
    // left an entry. With a size of 8 the last call stores number 8 at index 7 and drops 9.
    uint8_t entries[8] = {};
    ReadRightList("1,2", 8, entries);
    ReadRightList("", 8, entries);
    EXPECT_EQ(Listed(entries, 8), std::vector<int>{});
    ReadRightList(":8,9", 8, entries);
    EXPECT_EQ(Listed(entries, 8), std::vector<int>{8});
}

// Pins the conversion at its edges: leading blanks are skipped, reading stops at the first
// character that is not a digit, "-1" wraps to the largest value and a number too large saturates
// there. "0x10" gives 0 because reading stops at the x. Empty and null texts both give 0.
TEST(ParseUInt, DecimalWith32BitSemantics)
{
    EXPECT_EQ(ParseUInt32("42"), 42u);
    EXPECT_EQ(ParseUInt32(" 7x"), 7u);
    EXPECT_EQ(ParseUInt32("-1"), 4294967295u);
    EXPECT_EQ(ParseUInt32("99999999999"), 4294967295u);
    EXPECT_EQ(ParseUInt32("0x10"), 0u);
    EXPECT_EQ(ParseUInt32(""), 0u);
    EXPECT_EQ(ParseUInt32(nullptr), 0u);
    EXPECT_EQ(ParseUInt64("18446744073709551615"), 18446744073709551615ull);
    // This value is 2 to the power of 32, one past what 32 bits hold, so it would come out wrong
    // if the 64-bit reader went through the narrower one.
    EXPECT_EQ(ParseUInt64("4294967296"), 4294967296ull);
}

// Walks one document that holds every kind of node and compares the fields one after another. The
// ASSERT lines guard pointers that the following lines dereference; a plain EXPECT there would
// turn a missing node into a crash.
TEST(RUDOrganizationParse, ReadsEveryElementOfTheFullFixture)
{
    RUDOrganization org;
    ASSERT_EQ(Parse(org, Fixture("organization-full.xml")), 0);
    EXPECT_EQ(org.grade, 3);
    // The largest 64-bit unsigned value, which a signed or narrower conversion on the way would
    // not preserve.
    EXPECT_EQ(org.modifiedTime, 18446744073709551615ull);

    RUDDevice* top = org.FindDevice("top-1");
    ASSERT_NE(top, nullptr);
    // A node directly below the root has the organization itself as its parent.
    EXPECT_EQ(top->parent, &org);
    EXPECT_STREQ(top->title.c_str(), "Lobby");
    EXPECT_STREQ(top->manufacturer.c_str(), "7");
    EXPECT_EQ(top->channel, 2);
    EXPECT_EQ(top->port, 8000);
    EXPECT_STREQ(top->user.c_str(), "admin");
    EXPECT_STREQ(top->password.c_str(), "");
    EXPECT_STREQ(top->coding.c_str(), "c-top");
    EXPECT_EQ(top->typeId, 0);
    EXPECT_EQ(top->rights->hasRights, 1);
    EXPECT_EQ(Listed(top->rights->list9001, 256), (std::vector<int>{1, 2}));
    EXPECT_EQ(Listed(top->rights->list9002, 256), (std::vector<int>{2}));
    // Channels and alarms are looked up by their num less one, so index 0 is the element written
    // with num 1.
    RUDChannel* door = top->GetChannel(0);
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->parent, top);
    EXPECT_STREQ(door->id.c_str(), "top-1$0");
    EXPECT_STREQ(door->camera.c_str(), "2");
    EXPECT_STREQ(door->desc.c_str(), "east");
    EXPECT_EQ(door->slotnum, 4);
    EXPECT_STREQ(top->GetChannel(1)->title.c_str(), "Hall");
    ASSERT_NE(top->GetAlarm(0), nullptr);
    EXPECT_EQ(top->GetAlarm(0)->alertgrade, 2);
    EXPECT_EQ(top->GetAlarm(0)->alerttype, 5);
    EXPECT_STREQ(top->GetAlarm(0)->id.c_str(), "a-1");
    ASSERT_NE(top->GetAlarmout(0), nullptr);
    EXPECT_EQ(top->GetAlarmout(0)->alertdev, 1);
    EXPECT_STREQ(top->GetAlarmout(0)->title.c_str(), "Siren");

    RUDDepartment* north = org.FindDepartment(7);
    ASSERT_NE(north, nullptr);
    EXPECT_STREQ(north->name.c_str(), "North & South");
    EXPECT_STREQ(north->coding.c_str(), "N1");
    EXPECT_STREQ(north->encode.c_str(), "utf");
    EXPECT_STREQ(north->type.c_str(), "area");

    // Department ids are signed numbers and the search starts from the department it is called on,
    // so a nested department with a negative id is found through north.
    RUDDepartment* room = north->FindDepartment(-3);
    ASSERT_NE(room, nullptr);
    // A type 7 device carries rights and a description but no channels, and its port reads 0.
    RUDDevice* lite = room->FindDevice("lite");
    ASSERT_NE(lite, nullptr);
    EXPECT_STREQ(lite->type.c_str(), "7");
    EXPECT_STREQ(lite->desc.c_str(), "no details");
    EXPECT_EQ(lite->rights->right9005, 1);
    EXPECT_EQ(lite->GetFirstChannel(), nullptr);
    EXPECT_EQ(lite->port, 0);

    RUDServer* decoder = north->FindDecoder("dec-1");
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(decoder->GetChannelCount(), 2);
    EXPECT_EQ(decoder->GetChannel(6), nullptr);  // before the first "Channel": not read
    EXPECT_EQ(decoder->GetChannel(0)->maxsplitscreen, 16);
    EXPECT_STREQ(decoder->GetChannel(0)->title.c_str(), "out 1");
    EXPECT_EQ(decoder->GetChannel(1)->maxsplitscreen, 9);
    EXPECT_EQ(decoder->channel, 4);
    EXPECT_EQ(decoder->decodermode, 2);
    EXPECT_EQ(decoder->typeId, -1);
    EXPECT_STREQ(decoder->coding.c_str(), "dc");
    EXPECT_EQ(Listed(decoder->rights->list9101, 256), std::vector<int>{3});

    // The domain is checked through its key: adding another one under "dom-1" is refused with -1,
    // which can only happen if the fixture's domain was read. The object offered is a local that
    // ends with the test, so the tree must not take it.
    RUDDomain duplicate(nullptr);
    EXPECT_EQ(north->AddDomain("dom-1", &duplicate), -1);  // the domain is there

    RUDMatrix* matrix = north->FindMatrix("mx-1");
    ASSERT_NE(matrix, nullptr);
    EXPECT_STREQ(matrix->type.c_str(), "MATRIX");
    EXPECT_STREQ(matrix->model.c_str(), "");
    EXPECT_STREQ(matrix->manufacturer.c_str(), "9");
    // A matrix has two channel counts. Its own channel field is the encoder side, 2 here, while
    // decoderchan, 8, becomes the channel field of its decoder part below.
    EXPECT_EQ(matrix->channel, 2);
    EXPECT_EQ(matrix->decoderchan, 8);
    EXPECT_EQ(matrix->logintype, 1);
    EXPECT_EQ(matrix->proxyport, 9000);
    EXPECT_EQ(matrix->slot, 3);
    EXPECT_EQ(matrix->typeId, 44);
    EXPECT_STREQ(matrix->registerid.c_str(), "R-1");
    EXPECT_STREQ(matrix->coding.c_str(), "");
    EXPECT_EQ(matrix->rights->right9004, 1);
    ASSERT_NE(matrix->GetChannel(0), nullptr);
    EXPECT_STREQ(matrix->GetChannel(0)->title.c_str(), "enc 1");
    // The matrix carries a server for its decoder side, filled from the same element: it repeats
    // the id, title, type, typeId and rights. Its parent is the department that holds the matrix,
    // not the matrix.
    RUDServer* part = matrix->decoder;
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->parent, north);
    EXPECT_STREQ(part->id.c_str(), "mx-1");
    EXPECT_STREQ(part->title.c_str(), "Matrix");
    EXPECT_STREQ(part->type.c_str(), "MATRIX");
    EXPECT_STREQ(part->coding.c_str(), "");
    EXPECT_EQ(part->channel, 8);
    EXPECT_EQ(part->decodermode, 5);
    EXPECT_EQ(part->typeId, 44);
    EXPECT_EQ(part->rights->right9004, 1);
    EXPECT_EQ(part->GetChannelCount(), 2);
    EXPECT_EQ(part->GetChannel(1)->maxsplitscreen, 9);
}

// A failed parse does not empty the tree. The element that fails is dropped together with the
// departments around it, here department 2, while siblings finished earlier stay, and nothing
// after the failure is read. Callers therefore have to go by the result, not by whether the tree
// has content.
TEST(RUDOrganizationParse, FailureTakesItsDepartmentsDownAndKeepsEarlierSiblings)
{
    RUDOrganization org;
    EXPECT_EQ(Parse(org, Fixture("organization-duplicate-channel.xml")), -1);
    EXPECT_NE(org.FindDevice("kept"), nullptr);
    ASSERT_NE(org.FindDepartment(1), nullptr);
    EXPECT_NE(org.FindDepartment(1)->FindDevice("good"), nullptr);
    EXPECT_EQ(org.FindDepartment(2), nullptr);
    EXPECT_EQ(org.FindDevice("after"), nullptr);  // reading stopped at the failure
}

// One row per rule for the result code. A missing required attribute mostly gives -401, while
// malformed XML, a wrong root, a repeated key and a missing rights attribute give -1. A channel
// lacking an attribute also gives -1, unlike an alarm, which gives -401. Keys are compared as each
// kind stores them: department ids as numbers, so "1" and "01" collide, and device ids as texts
// with case, so "a" and "A" do not.
TEST(RUDOrganizationParse, Results)
{
    // Once this first "Channel" has been met, every later element in the decoder is read as a
    // channel whatever its name. An X with only a num after it therefore fails with -1, while an
    // empty X before it is skipped.
    const std::string decoderChannel = "<Channel num=\"1\" maxsplitscreen=\"4\"/>";
    struct Case {
        const char* name;
        std::string text;
        int result;
    } cases[] = {
        {"well formed", Org(Device("a")), 0},
        {"empty text", "", -1},
        {"not xml", "<Organization grade=\"1\">", -1},
        {"other root", "<Organisation grade=\"1\"/>", -1},
        {"root without grade", "<Organization/>", -401},
        {"department without name", Org("<Department id=\"1\" type=\"t\"/>"), -401},
        {"department without coding", Org("<Department id=\"1\" type=\"t\" name=\"n\"/>"), 0},
        {"departments 1 and 01 collide",
         Org("<Department id=\"1\" type=\"t\" name=\"n\"/><Department id=\"01\" type=\"t\" name=\"m\"/>"), -1},
        {"device without desc", Org("<Device id=\"a\" type=\"1\" ip=\"\" title=\"\"/>"), -401},
        {"device without rights",
         Org("<Device id=\"a\" type=\"1\" ip=\"\" title=\"\" desc=\"\" model=\"\" manufacturer=\"\" channel=\"1\"/>"),
         -1},
        {"device without model", Org("<Device id=\"a\" type=\"1\" ip=\"\" title=\"\" desc=\"\" rights=\"\"/>"), -401},
        {"type 7 without details", Org("<Device id=\"a\" type=\"7\" ip=\"\" title=\"\" desc=\"\" rights=\"\"/>"), 0},
        {"duplicate device", Org(Device("a") + Device("a")), -1},
        {"ids differing in case", Org(Device("a") + Device("A")), 0},
        {"channel without title", Org(Device("a", "", "<Channel num=\"1\" id=\"\" camera=\"\"/>")), -1},
        {"channel num 0", Org(Device("a", "", "<Channel num=\"0\" id=\"\" camera=\"\" title=\"\"/>")), 0},
        {"alarm without title", Org(Device("a", "", "<Alarm num=\"1\"/>")), -401},
        {"duplicate alarm", Org(Device("a", "", "<Alarm num=\"1\" title=\"\"/><Alarm num=\"1\" title=\"\"/>")), -1},
        {"alarmout without alertdev", Org(Device("a", "", "<Alarmout alerttype=\"1\" num=\"1\" title=\"\"/>")), -401},
        {"duplicate alarmout",
         Org(Device("a", "",
                    "<Alarmout alertdev=\"1\" alerttype=\"1\" num=\"1\" title=\"\"/>"
                    "<Alarmout alertdev=\"1\" alerttype=\"1\" num=\"1\" title=\"\"/>")),
         -1},
        {"decoder without title", Org("<Decoders id=\"d\" type=\"t\" rights=\"\"/>"), -401},
        {"decoder without rights", Org("<Decoders id=\"d\" type=\"t\" title=\"\"/>"), -1},
        {"decoder sibling without maxsplitscreen",
         Org("<Decoders id=\"d\" type=\"t\" title=\"\" rights=\"\">" + decoderChannel + "<X num=\"2\"/></Decoders>"),
         -1},
        {"decoder sibling with both attributes",
         Org("<Decoders id=\"d\" type=\"t\" title=\"\" rights=\"\">" + decoderChannel +
             "<X num=\"2\" maxsplitscreen=\"1\"/></Decoders>"),
         0},
        {"decoder channel repeated",
         Org("<Decoders id=\"d\" type=\"t\" title=\"\" rights=\"\">" + decoderChannel + decoderChannel + "</Decoders>"),
         -1},
        {"decoder element before the first channel is skipped",
         Org("<Decoders id=\"d\" type=\"t\" title=\"\" rights=\"\"><X/>" + decoderChannel + "</Decoders>"), 0},
        {"duplicate decoder",
         Org("<Decoders id=\"d\" type=\"t\" title=\"\" rights=\"\"/><Decoders id=\"d\" type=\"t\" title=\"\" "
             "rights=\"\"/>"),
         -1},
        {"domain without desc", Org("<Domain id=\"x\" title=\"\"/>"), -401},
        {"duplicate domain", Org("<Domain id=\"x\" title=\"\" desc=\"\"/><Domain id=\"x\" title=\"\" desc=\"\"/>"), -1},
        {"matrix without encoderchan",
         Org("<Matrix id=\"m\" ip=\"\" title=\"\" desc=\"\" manufacturer=\"\" decoderchan=\"1\" rights=\"\"/>"), -401},
        {"matrix without rights",
         Org("<Matrix id=\"m\" ip=\"\" title=\"\" desc=\"\" manufacturer=\"\" decoderchan=\"1\" encoderchan=\"1\"/>"),
         -1},
        {"matrix decoder channel without maxsplitscreen",
         Org("<Matrix id=\"m\" ip=\"\" title=\"\" desc=\"\" manufacturer=\"\" decoderchan=\"1\" encoderchan=\"1\" "
             "rights=\"\"><DecoderChan num=\"1\"/></Matrix>"),
         -1},
        {"matrix encoder channels repeated",
         Org("<Matrix id=\"m\" ip=\"\" title=\"\" desc=\"\" manufacturer=\"\" decoderchan=\"1\" encoderchan=\"1\" "
             "rights=\"\"><EncoderChan num=\"1\" id=\"\" camera=\"\" title=\"\"/>"
             "<EncoderChan num=\"1\" id=\"\" camera=\"\" title=\"\"/></Matrix>"),
         -1},
        {"unknown elements are skipped", Org("<Camera/><Department id=\"1\" type=\"t\" name=\"n\"><Foo/></Department>"),
         0},
        {"failure inside a nested department",
         Org("<Department id=\"1\" type=\"t\" name=\"n\"><Department id=\"2\" type=\"t\" name=\"n\">"
             "<Domain id=\"x\"/></Department></Department>"),
         -401},
    };
    for (const Case& c : cases) {
        // Each row gets its own organization, because a failed parse can leave earlier siblings
        // behind whose keys would collide with the next row.
        RUDOrganization org;
        EXPECT_EQ(Parse(org, c.text), c.result) << c.name;
    }
}

// A device's children fail it in document order: the first child that cannot be read or added
// gives the result, whatever follows it.
TEST(RUDOrganizationParse, DeviceChildrenFailInDocumentOrder)
{
    // The pieces are chosen so that the two result codes tell which child failed: a repeated key
    // or an incomplete channel gives -1, an incomplete alarm or alarmout gives -401. With two bad
    // children in one device, the code returned belongs to the first. For example, an alarm
    // without title followed by two equal channels gives -401, and the reverse order gives -1.
    const std::string channel = "<Channel num=\"1\" id=\"c\" camera=\"1\" title=\"t\"/>";
    const std::string channelWithoutTitle = "<Channel num=\"2\" id=\"c\" camera=\"1\"/>";
    const std::string alarm = "<Alarm num=\"1\" title=\"\"/>";
    // This uses num 2 so that the missing title is its sole defect, even when it follows the good
    // alarm with num 1.
    const std::string alarmWithoutTitle = "<Alarm num=\"2\"/>";
    const std::string alarmout = "<Alarmout alertdev=\"1\" alerttype=\"1\" num=\"1\" title=\"\"/>";
    const std::string alarmoutWithoutAlertdev = "<Alarmout alerttype=\"1\" num=\"2\" title=\"\"/>";
    struct Case {
        const char* name;
        std::string children;
        int result;
    } cases[] = {
        {"repeated channel, then an alarm without title", channel + channel + alarmWithoutTitle, -1},
        {"alarm without title, then a repeated channel", alarmWithoutTitle + channel + channel, -401},
        {"repeated alarm, then an alarmout without alertdev", alarm + alarm + alarmoutWithoutAlertdev, -1},
        {"alarmout without alertdev, then a repeated alarm", alarmoutWithoutAlertdev + alarm + alarm, -401},
        {"repeated alarmout, then a channel without title", alarmout + alarmout + channelWithoutTitle, -1},
        {"channel without title, then an alarm without title", channelWithoutTitle + alarmWithoutTitle, -1},
        {"alarm without title after good children", channel + alarm + alarmout + alarmWithoutTitle, -401},
        {"every kind once, mixed with others", alarmout + "<Other/>" + channel + alarm, 0},
    };
    for (const Case& c : cases) {
        RUDOrganization org;
        EXPECT_EQ(Parse(org, Org(Device("a", "", c.children))), c.result) << c.name;
        // A device that fails is not left half filled in the tree, even if some of its children
        // had been read.
        if (c.result != 0)
            EXPECT_EQ(org.FindDevice("a"), nullptr) << c.name;
    }
    // The table checks result codes alone. This repeats the mixed row to show that children of
    // different kinds, in any order and around an unknown element, each land under their own index
    // 0 with the device as parent.
    RUDOrganization org;
    ASSERT_EQ(Parse(org, Org(Device("a", "", alarmout + "<Other/>" + channel + alarm))), 0);
    RUDDevice* device = org.FindDevice("a");
    ASSERT_NE(device, nullptr);
    ASSERT_NE(device->GetChannel(0), nullptr);
    EXPECT_EQ(device->GetChannel(0)->parent, device);
    EXPECT_STREQ(device->GetChannel(0)->title.c_str(), "t");
    ASSERT_NE(device->GetAlarm(0), nullptr);
    EXPECT_EQ(device->GetAlarm(0)->parent, device);
    ASSERT_NE(device->GetAlarmout(0), nullptr);
    EXPECT_EQ(device->GetAlarmout(0)->parent, device);
    EXPECT_EQ(device->GetAlarmout(0)->alertdev, 1);
}

// A device is stored under the full id from the document, while its id field holds at most 31
// characters. With an id of 40 characters the full text finds the device and the shortened field
// does not, so code must not use the field as a key when ids may be long.
TEST(RUDOrganizationParse, KeysAndCutFields)
{
    RUDOrganization org;
    const std::string longId(40, 'k');
    ASSERT_EQ(Parse(org, Org(Device(longId, "password=\"\" user=\"u\"",
                                    "<Channel num=\"0\" id=\"\" camera=\"\" "
                                    "title=\"\"/>"))),
              0);
    RUDDevice* device = org.FindDevice(longId.c_str());
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(std::string(device->id.c_str()), longId.substr(0, 31));
    EXPECT_EQ(org.FindDevice(device->id.c_str()), nullptr);
    EXPECT_STREQ(device->password.c_str(), "");
    // The num is reduced by one without a range check, so num 0 is stored and found under -1.
    ASSERT_NE(device->GetChannel(-1), nullptr);
}

// The grade is read like atoi, with blanks and a sign accepted and the tail ignored, and is held
// at the 32-bit limits. The modified time is a 64-bit number, large enough for 1700000000123.
TEST(RUDOrganizationParse, GradeAndTimesUseTheirConversions)
{
    RUDOrganization org;
    // A value set beforehand makes it visible that a document without the attribute does not reset
    // the time to 0.
    org.modifiedTime = 5;
    ASSERT_EQ(Parse(org, "<Organization grade=\" -12abc\"/>"), 0);
    EXPECT_EQ(org.grade, -12);
    EXPECT_EQ(org.modifiedTime, 5u);  // absent: left as it was
    RUDOrganization big;
    ASSERT_EQ(Parse(big, "<Organization grade=\"99999999999\" modifiedTime=\"1700000000123\"/>"), 0);
    EXPECT_EQ(big.grade, INT32_MAX);
    EXPECT_EQ(big.modifiedTime, 1700000000123ull);
}

// Compares the grade with OV_Atoi for each text instead of listing results, so both have to change
// together. The texts cover lengths around nine and ten digits, both sides of the 32-bit limits,
// leading zeros, signs, blanks before and after, and letters at either end.
TEST(RUDOrganizationParse, NumbersReadAsTheirConversionReadsThem)
{
    const char* const texts[] = {
        "0",          "7",           "0012",        "123456789",  "999999999", "1234567890",
        "2147483647", "2147483648",  "99999999999", "-5",         "+5",        " 5",
        "5 ",         "12a",         "a12",         "",           "-",         "00000000000042",
        "4294967295", "-2147483649", "\t9",         "123456789a", "1e3"};
    for (const char* text : texts) {
        RUDOrganization org;
        // None of these texts makes the parse fail. Even an empty grade is accepted, because the
        // attribute has to be present but need not be a number.
        ASSERT_EQ(Parse(org, "<Organization grade=\"" + std::string(text) + "\"/>"), 0) << text;
        EXPECT_EQ(org.grade, OV_Atoi(text)) << text;
    }
}

// Subtracting one from -2147483648 would overflow a signed int, which is undefined in C++. The
// reader has to wrap instead, and the alarm is then found under 2147483647.
TEST(RUDOrganizationParse, SmallestNumWrapsInsteadOfOverflowing)
{
    RUDOrganization org;
    ASSERT_EQ(Parse(org, Org(Device("a", "", "<Alarm num=\"-2147483648\" title=\"\"/>"))), 0);
    EXPECT_NE(org.FindDevice("a")->GetAlarm(INT32_MAX), nullptr);
}

// The input encoding is recognized from the byte-order mark, and the tree holds UTF-8 afterwards,
// so keys are looked up in UTF-8 whatever the document used.
TEST(RUDOrganizationParse, Utf16DocumentArrivesAsUtf8)
{
    const std::string utf8 = Org(Device("caf\xC3\xA9"));
    std::string utf16 = "\xFF\xFE";  // little-endian byte-order mark
    // Widens the text by hand: an ASCII byte becomes itself followed by a zero byte. The two UTF-8
    // bytes C3 A9 make one UTF-16 unit, so C3 is dropped and A9 is replaced by E9 00.
    for (char c : utf8) {
        // ASCII and the two bytes of "é" (U+00E9) only.
        if (static_cast<unsigned char>(c) == 0xC3)
            continue;
        if (static_cast<unsigned char>(c) == 0xA9) {
            utf16 += '\xE9';
            utf16 += '\0';
            continue;
        }
        utf16 += c;
        utf16 += '\0';
    }
    RUDOrganization org;
    ASSERT_EQ(Parse(org, utf16), 0);
    EXPECT_NE(org.FindDevice("caf\xC3\xA9"), nullptr);
}

// The byte E9 on its own is not valid UTF-8, yet it comes through unchanged under each declared
// name. Nothing is converted or refused because of the declaration, so the key has to be searched
// with the same raw byte.
TEST(RUDOrganizationParse, DeclaredEncodingIsNotConsulted)
{
    for (const char* encoding : {"ISO-8859-1", "latin1", "GB2312", "UTF-8"}) {
        const std::string text =
            "<?xml version=\"1.0\" encoding=\"" + std::string(encoding) + "\"?>" + Org(Device("caf\xE9"));
        RUDOrganization org;
        ASSERT_EQ(Parse(org, text), 0) << encoding;
        EXPECT_NE(org.FindDevice("caf\xE9"), nullptr) << encoding;  // byte for byte
    }
}

// Departments are accepted down to a depth of 1000; one more makes the parse return -1 and leaves
// the tree without a department. The limit keeps the work on nested nodes within the stack.
TEST(RUDOrganizationParse, DeepNestingIsRefusedNotOverflowed)
{
    auto nested = [](int depth) {
        // Every level uses the same id. That is no collision, because keys have to be unique only
        // among the children of one parent.
        std::string text = "<Organization grade=\"1\">";
        for (int i = 0; i < depth; ++i)
            text += "<Department id=\"1\" type=\"\" name=\"\">";
        for (int i = 0; i < depth; ++i)
            text += "</Department>";
        return text + "</Organization>";
    };
    RUDOrganization ok;
    EXPECT_EQ(Parse(ok, nested(1000)), 0);
    RUDOrganization copy;
    // Copying, and destroying both trees when the test ends, have to cope with the deepest tree a
    // parse can make, not just the parse itself.
    EXPECT_EQ(copy.CopyFrom(&ok), 0);
    RUDOrganization tooDeep;
    EXPECT_EQ(Parse(tooDeep, nested(1001)), -1);
    EXPECT_EQ(tooDeep.GetFirstDepartment(), nullptr);
}

}  // namespace

namespace {

// A parsed tree keeps its nodes in memory of its own. Nodes deleted one by one, nodes added from
// the heap, copies into other trees and a parse into a cleared tree must each end with every node
// freed exactly once (the sanitizer build checks) and every copy intact.
TEST(RUDOrganizationParse, NodesOfAParsedTreeOutliveNothingTheyShare)
{
    const std::string text = Fixture("organization-full.xml");
    // Declared outside the block so that it outlives the tree it is copied from.
    RUDOrganization copy;
    {
        RUDOrganization parsed;
        ASSERT_EQ(Parse(parsed, text), 0);
        RUDDepartment* department = parsed.GetFirstDepartment();
        ASSERT_NE(department, nullptr);
        department->Clear();  // parsed nodes deleted one by one
        // This node comes from the general heap, unlike the parsed ones around it. It belongs to
        // the tree once AddDevice succeeds, and the test does not delete it.
        auto* added = new RUDDevice(nullptr);
        added->id.Set("added-from-the-heap");
        ASSERT_EQ(parsed.AddDevice(added->id.c_str(), added), 0);
        ASSERT_EQ(copy.CopyFrom(&parsed), 0);
        parsed.Clear();
        ASSERT_EQ(Parse(parsed, text), 0);  // a second parse into the cleared tree
        EXPECT_NE(parsed.GetFirstDepartment(), nullptr);
    }
    // The copy was cloned: it stands after the parsed tree is gone.
    ASSERT_NE(copy.FindDevice("added-from-the-heap"), nullptr);
    EXPECT_EQ(copy.FindDevice("added-from-the-heap")->parent, &copy);
    RUDDepartment* department = copy.GetFirstDepartment();
    ASSERT_NE(department, nullptr);
    // The first department was cleared before the copy was taken, and the copy shows that state
    // rather than the original document.
    EXPECT_EQ(department->GetFirstDevice(), nullptr);

    // Swapped trees take their memory with them.
    RUDOrganization parsed;
    ASSERT_EQ(Parse(parsed, text), 0);
    RUDOrganization resident;
    // After the swap the nodes belong to resident, with their parent pointing to it. Clearing
    // parsed must then not free them, so the memory they live in has to move with them.
    resident.SwapChildren(parsed);
    parsed.Clear();
    EXPECT_NE(resident.GetFirstDepartment(), nullptr);
    EXPECT_EQ(resident.GetFirstDepartment()->parent, &resident);
}

// A copy's nodes are its own, but the texts that live in the source's memory are the source's
// bytes, which the copy keeps: they read the same after the source is cleared and gone, and the
// copy's memory covers them. A text the source holds on the heap is copied.
TEST(RUDOrganizationParse, CopiesShareTheTextsOfTheSourceMemoryAndKeepIt)
{
    const std::string text = Fixture("organization-full.xml");
    RUDOrganization copy;
    RUDOrganization copyOfCopy;
    // Kept as an address, not as a copy of the text, so that later comparisons can tell whether
    // the same bytes are still in use.
    const char* sharedTitle = nullptr;
    {
        RUDOrganization parsed;
        ASSERT_EQ(Parse(parsed, text), 0);
        RUDDevice* device = parsed.FindDevice("top-1");
        ASSERT_NE(device, nullptr);
        sharedTitle = device->title.c_str();
        // A device with heap texts added to a parsed tree puts both kinds of text into one source,
        // and the copy has to treat each in its own way.
        auto* added = new RUDDevice(nullptr);
        added->id.Set("from-the-heap");
        added->title.Set("heap title");
        ASSERT_EQ(parsed.AddDevice(added->id.c_str(), added), 0);

        ASSERT_EQ(copy.CopyFrom(&parsed), 0);
        ASSERT_NE(copy.FindDevice("top-1"), nullptr);
        EXPECT_NE(copy.FindDevice("top-1"), device);
        // Compares pointers on purpose: the copied node is a new one, but its title is the very
        // same bytes. For the device from the heap, the check further down demands different
        // addresses.
        EXPECT_EQ(copy.FindDevice("top-1")->title.c_str(), sharedTitle);
        ASSERT_NE(copy.FindDevice("from-the-heap"), nullptr);
        EXPECT_NE(copy.FindDevice("from-the-heap")->title.c_str(), added->title.c_str());
        // A copy of a copy has to keep the first document's memory too, although it was never in
        // contact with the tree that parsed it.
        ASSERT_EQ(copyOfCopy.CopyFrom(&copy), 0);
        parsed.Clear();
    }
    copy.Clear();
    // Two copies on, the texts are still the parsed document's bytes, and its memory is there.
    RUDDevice* device = copyOfCopy.FindDevice("top-1");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->title.c_str(), sharedTitle);
    EXPECT_STREQ(device->title.c_str(), "Lobby");
    EXPECT_STREQ(device->GetChannel(0)->desc.c_str(), "east");
    EXPECT_STREQ(copyOfCopy.FindDevice("from-the-heap")->title.c_str(), "heap title");
    const auto ranges = copyOfCopy.Memory()->Ranges();
    // Each range is half open, from first up to but not including second. The std::less family is
    // used because comparing unrelated pointers with the plain operators has no specified result,
    // whereas these give a consistent order.
    EXPECT_TRUE(std::any_of(ranges.begin(), ranges.end(), [&](const auto& r) {
        return std::less_equal<const char*>()(r.first, sharedTitle) && std::less<const char*>()(sharedTitle, r.second);
    }));
    // A text set on the copy afterwards is the copy's own.
    device->title.Set("renamed");
    EXPECT_STREQ(device->title.c_str(), "renamed");
}

// Devices of one rights text share one record; a change to one device's rights, a merge into them
// or the end of the tree leaves the others' as they were read.
TEST(RUDOrganizationParse, DevicesOfOneRightsTextShareARecordThatChangesOnlyForItsOwner)
{
    // Replaces the empty rights attribute that Device writes, whose text is 9 characters long,
    // with the wanted one. Passing it as an extra attribute instead would leave two of the same
    // name in the element.
    auto device = [](const std::string& id, const std::string& rights) {
        std::string text = Device(id);
        text.replace(text.find("rights=\"\""), 9, "rights=\"" + rights + "\"");
        return text;
    };
    // "c" has rights of its own.
    const std::string text =
        Org(device("a", "9001:1,3$9006") + device("b", "9001:1,3$9006") + device("c", "9001:2$9006"));
    // Reference records read separately from the same texts. They are compared byte for byte with
    // those in the tree, which shows that sharing does not alter what was read.
    const RUD_RIGHTS common = Rights("9001:1,3$9006");
    const RUD_RIGHTS own = Rights("9001:2$9006");
    RUDOrganization org;
    ASSERT_EQ(Parse(org, text), 0);
    RUDDevice* a = org.FindDevice("a");
    RUDDevice* b = org.FindDevice("b");
    RUDDevice* c = org.FindDevice("c");
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
    // The addresses of the records show the sharing: a and b have equal texts and point to one
    // record, while c has its own.
    EXPECT_EQ(&*a->rights, &*b->rights);
    EXPECT_NE(&*a->rights, &*c->rights);
    EXPECT_EQ(std::memcmp(&*a->rights, &common, sizeof(RUD_RIGHTS)), 0);
    EXPECT_EQ(std::memcmp(&*c->rights, &own, sizeof(RUD_RIGHTS)), 0);

    // Index 1 stands for number 2, so the list of a grows from {1, 3} to {1, 2, 3}. Device b stays
    // at {1, 3}, which means Mutable has to give a its own record before handing out a writable
    // pointer.
    a->rights.Mutable()->list9001[1] = 1;
    EXPECT_EQ(Listed(a->rights->list9001, 256), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Listed(b->rights->list9001, 256), (std::vector<int>{1, 3}));

    // Merging adds entries and removes none: {1, 3} with {2} gives {1, 2, 3}. The record merged
    // from is read and not changed.
    b->rights.Merge(c->rights);
    EXPECT_EQ(Listed(b->rights->list9001, 256), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Listed(c->rights->list9001, 256), (std::vector<int>{2}));

    const RUD_RIGHTS copied = c->rights;  // a reader's copy stands after the tree is gone
    org.Clear();
    EXPECT_EQ(std::memcmp(&copied, &own, sizeof(RUD_RIGHTS)), 0);
}

}  // namespace

// A tree's texts are its own: the caller's document may change or go as soon as Parse returns.
// Texts that fit their fields are read whole (escapes resolved), longer ones cut, and fields of
// the tree may be written again afterwards.
TEST(RUDOrganizationParse, TextsOutliveTheCallersDocument)
{
    // Two ids on either side of the limit: 31 characters are kept whole, and 40 are cut to their
    // first 31.
    const std::string id31(31, 't');  // as long as an id field holds
    const std::string id40(40, 'u');
    RUDOrganization org;
    {
        // The values cover the ways a text can differ from its source bytes: a named entity, a
        // numeric one that becomes three UTF-8 bytes, and raw line breaks and tabs.
        std::string text = Org(Device("dev&amp;1", "user=\"a&lt;b&#x4E2D;\" coding=\"c\"",
                                      "<Channel num=\"1\" id=\"" + id31 +
                                          "\" camera=\"2\" title=\"ch1\" desc=\"x\"/><Channel num=\"2\" id=\"" + id40 +
                                          "\" camera=\"\" title=\"\r\nT\tt\"/>"));
        ASSERT_EQ(Parse(org, text), 0);
        // Overwrites the document in place before the block ends, so a field still pointing into
        // the caller's buffer would read as a run of Z.
        text.assign(text.size(), 'Z');
    }
    RUDDevice* device = org.FindDevice("dev&1");
    ASSERT_NE(device, nullptr);
    EXPECT_STREQ(device->id.c_str(), "dev&1");
    EXPECT_STREQ(device->user.c_str(), "a<b\xE4\xB8\xAD");
    EXPECT_STREQ(device->coding.c_str(), "c");
    RUDChannel* first = device->GetChannel(0);
    RUDChannel* second = device->GetChannel(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(std::string(first->id.c_str()), id31);
    EXPECT_STREQ(first->title.c_str(), "ch1");
    EXPECT_EQ(std::string(second->id.c_str()), id40.substr(0, 31));
    // Attribute whitespace is normalized while parsing: the carriage return and line feed together
    // become one blank, and the tab becomes another.
    EXPECT_STREQ(second->title.c_str(), " T t");
    EXPECT_TRUE(second->camera.empty());

    // Written again: a text from the heap, then one from the tree's memory.
    first->title.Set("renamed");
    EXPECT_STREQ(first->title.c_str(), "renamed");
    {
        // While this scope is open, the title is set from a text that already lives in the tree's
        // own memory. The check after the block shows that the title stays readable once the scope
        // has closed.
        auto scope = org.OpenArena();
        second->title.Set(first->id.view());
    }
    EXPECT_EQ(std::string(second->title.c_str()), id31);

    // A clone reads the same texts; the tree given away takes its document along.
    RUDOrganization copy;
    ASSERT_EQ(copy.CopyFrom(&org), 0);
    RUDOrganization resident;
    // The organization receives the empty contents of resident, so the clear that follows has
    // nothing of the document left to release. The texts are then read through resident, and after
    // that is cleared too, through the copy made before the swap.
    resident.SwapChildren(org);
    org.Clear();
    ASSERT_NE(resident.FindDevice("dev&1"), nullptr);
    EXPECT_EQ(std::string(resident.FindDevice("dev&1")->GetChannel(1)->id.c_str()), id40.substr(0, 31));
    resident.Clear();
    ASSERT_NE(copy.FindDevice("dev&1"), nullptr);
    EXPECT_STREQ(copy.FindDevice("dev&1")->user.c_str(), "a<b\xE4\xB8\xAD");
}

namespace {

// The numbers of a walk over numbered children, with their titles.
template <typename Owner, typename First, typename Next>
std::string Numbered(Owner* owner, First first, Next next)
{
    // Taking the two steps as member pointers lets one loop serve channels, alarms and alarmouts
    // of devices as well as channels of servers. The next step takes no argument, so the position
    // is kept in the owner; a second walk of the same kind on that owner during the loop would
    // disturb this one. Numbers appear as stored, one less than in the document, as in " 0:c1
    // 1:c2".
    std::string out;
    for (auto* child = (owner->*first)(); child != nullptr; child = (owner->*next)())
        out += " " + std::to_string(child->number) + ":" + child->title.c_str();
    return out;
}

// What a tree holds below its organisation: every node the document below makes, children
// included.
std::string Picture(RUDXmlNode& node)
{
    // Nodes are grouped by kind rather than by document order: departments come first, each with
    // its contents in braces, then devices, decoders and matrices. The recursion goes into the
    // child department, whose walks are separate from the one in progress on this node. The
    // strings expected below depend on this order and on the exact spacing.
    std::string out;
    for (RUDDepartment* d = node.GetFirstDepartment(); d != nullptr; d = node.GetNextDepartment())
        out += "department " + std::to_string(d->id) + " {" + Picture(*d) + "} ";
    for (RUDDevice* d = node.GetFirstDevice(); d != nullptr; d = node.GetNextDevice())
        out += std::string("device ") + d->id.c_str() + " channels" +
               Numbered(d, &RUDDevice::GetFirstChannel, &RUDDevice::GetNextChannel) + " alarms" +
               Numbered(d, &RUDDevice::GetFirstAlarm, &RUDDevice::GetNextAlarm) + " alarmouts" +
               Numbered(d, &RUDDevice::GetFirstAlarmout, &RUDDevice::GetNextAlarmout) + "; ";
    for (RUDServer* s = node.GetFirstDecoder(); s != nullptr; s = node.GetNextDecoder())
        out += std::string("decoder ") + s->id.c_str() + " channels" +
               Numbered(s, &RUDServer::GetFirstChannel, &RUDServer::GetNextChannel) + "; ";
    for (RUDMatrix* m = node.GetFirstMatrix(); m != nullptr; m = node.GetNextMatrix())
        out += std::string("matrix ") + m->id.c_str() + " encoder" +
               Numbered(m, &RUDDevice::GetFirstChannel, &RUDDevice::GetNextChannel) + " decoder" +
               (m->decoder != nullptr ? Numbered(m->decoder, &RUDServer::GetFirstChannel, &RUDServer::GetNextChannel)
                                      : std::string(" none")) +
               "; ";
    return out;
}

}  // namespace

// Comments, processing instructions and text (plain, escaped or CDATA, which may look like an
// element) between the elements make no nodes and stop no walk: not among a container's children,
// nor a device's, nor a matrix's, nor among a decoder's channels, where every element from the
// first "Channel" on counts whatever its name.
TEST(RUDOrganizationParse, NodesBesideTheElementsAreSkipped)
{
    // Each "~" marks a place where the loop below inserts a piece of non-element content. The
    // character must therefore not occur in the document for another purpose.
    const std::string document =
        "<?xml version=\"1.0\"?><Organization grade=\"1\">~"
        "<Department id=\"1\" type=\"t\" name=\"n\">~" +
        Device("d", "",
               "~<Channel num=\"1\" id=\"c\" camera=\"2\" title=\"c1\"/>~<Alarm num=\"1\" title=\"a1\"/>~"
               "<Alarmout alertdev=\"1\" alerttype=\"2\" num=\"1\" title=\"o1\"/>~"
               "<Channel num=\"2\" id=\"c\" camera=\"2\" title=\"c2\"/>~") +
        "~<Decoders id=\"dec\" type=\"t\" title=\"T\" rights=\"9001:1\">~<Channel num=\"1\" maxsplitscreen=\"4\" "
        "title=\"k1\"/>~<Other num=\"2\" maxsplitscreen=\"9\" title=\"k2\"/>~</Decoders>~"
        "<Matrix id=\"m\" ip=\"\" title=\"\" desc=\"\" manufacturer=\"\" decoderchan=\"1\" encoderchan=\"1\" "
        "rights=\"\">~<EncoderChan num=\"1\" id=\"e\" camera=\"2\" title=\"e1\"/>~<DecoderChan num=\"1\" "
        "maxsplitscreen=\"4\" title=\"f1\"/>~</Matrix>~"
        "<Domain id=\"dom\" title=\"\" desc=\"\"/>~</Department>~" +
        Device("top") + "~</Organization>";
    // Numbers are one less than each num. The element named Other appears as decoder channel 1
    // because it follows the first "Channel", and device "top" comes last because departments are
    // rendered first. The domain leaves no trace here, as Picture does not walk domains.
    const std::string expected =
        "department 1 {device d channels 0:c1 1:c2 alarms 0:a1 alarmouts 0:o1; decoder dec channels 0:k1 1:k2; "
        "matrix m encoder 0:e1 decoder 0:f1; } device top channels alarms alarmouts; ";

    // The empty piece is the baseline. Others imitate elements: a processing instruction carrying
    // both num and maxsplitscreen would pass for a decoder channel if the walk looked at
    // attributes without checking the kind of node, and the CDATA section and the escaped text
    // look like a Channel element in their content.
    const char* const besides[] = {
        "",
        "<!-- a comment -->",
        "<?Channel num=\"7\" maxsplitscreen=\"1\"?>",
        "some text",
        "&lt;Channel num=&quot;8&quot;/&gt;",
        "<![CDATA[<Channel num=\"9\" maxsplitscreen=\"1\"/>]]>",
        "\n  <!--a--> text <?Department id=\"9\"?> <![CDATA[x]]>\n  ",
    };
    for (const char* beside : besides) {
        SCOPED_TRACE(beside);
        std::string text = document;
        // The search resumes after the inserted piece, so inserted text is not scanned again. With
        // the empty piece the marker simply disappears and the search goes on from the same
        // position.
        for (size_t at = text.find('~'); at != std::string::npos; at = text.find('~', at + std::strlen(beside)))
            text.replace(at, 1, beside);
        RUDOrganization org;
        ASSERT_EQ(Parse(org, text), 0);
        EXPECT_EQ(Picture(org), expected);
    }
}
