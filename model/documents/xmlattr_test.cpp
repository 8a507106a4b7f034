/*
 * Pins down the number, time and text conventions of the attribute helpers, then the id counter
 * and the cursor that the documents build on. The number tests work on a bare TiXmlElement without
 * any parsing. The last test goes the whole way: set an attribute, print the document, parse the
 * print and compare the bytes. Outputs are preset to values the input does not produce, so an
 * unwanted write shows up.
 */
#include "model/documents/xmlattr.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <climits>
#include <list>
#include <map>
#include <set>
#include <string>

#include "model/documents/doccursor.h"
#include "model/documents/docids.h"
#include "model/documents/xmldocio.h"

namespace {

struct HourMinuteCase {
    const char* text;
    int result;
    int hour;
    int minute;
};

TEST(ParseHourMinute, Table)
{
    // Rejected texts expect 99 and 98, the presets from the loop below, which proves both outputs
    // stay unwritten. "-1:-7" passes because the sign counts as one of the two characters allowed
    // before the colon.
    const HourMinuteCase cases[] = {
        {"07:05", 0, 7, 5},     {"7:5", 0, 7, 5}, {"24:00", 0, 24, 0}, {":30", 0, 0, 30},    {"0800", -1, 99, 98},
        {"123:45", -1, 99, 98}, {"", -1, 99, 98}, {"ab:cd", 0, 0, 0},  {"-1:-7", 0, -1, -7},
    };
    for (const auto& c : cases) {
        int hour = 99;
        int minute = 98;
        EXPECT_EQ(ParseHourMinute(c.text, &hour, &minute), c.result) << c.text;
        EXPECT_EQ(hour, c.hour) << c.text;
        EXPECT_EQ(minute, c.minute) << c.text;
    }
}

// The same text gives two results: 4294967291 lies above the int32 range, so the signed read
// clamps it to 2147483647 while the unsigned read returns it whole.
TEST(DocumentNumbers, MinusFiveWrittenUnsignedReadsBackClamped)
{
    TiXmlElement e("E");
    docxml::SetUInt(&e, "value", static_cast<uint32_t>(-5));
    EXPECT_STREQ(e.Attribute("value"), "4294967291");
    int32_t asInt = 0;
    ASSERT_TRUE(docxml::GetInt(&e, "value", &asInt));
    EXPECT_EQ(asInt, 2147483647);
    uint32_t asUInt = 0;
    ASSERT_TRUE(docxml::GetUInt(&e, "value", &asUInt));
    EXPECT_EQ(asUInt, 4294967291u);
}

struct NumberCase {
    const char* text;
    int32_t asInt;
    uint32_t asUInt;
    uint8_t asByte;
    uint16_t asWord;
};

TEST(DocumentNumbers, ReadSemantics)
{
    // Byte and word come from the clamped signed value, not from the unsigned one. "  -5" keeps
    // its low bits as 256 - 5 = 251 and 65536 - 5 = 65531; "-99999999999" clamps to INT32_MIN,
    // whose low 16 bits are zero. "0x10" stops at the x and gives 0.
    const NumberCase cases[] = {
        {"12", 12, 12u, 12, 12},
        {"  -5", -5, 4294967291u, 251, 65531},
        {"-1", -1, 4294967295u, 255, 65535},
        {"99999999999", INT32_MAX, 4294967295u, 255, 65535},
        {"-99999999999", INT32_MIN, 4294967295u, 0, 0},
        {"257", 257, 257u, 1, 257},
        {"65537", 65537, 65537u, 1, 1},
        {"12abc", 12, 12u, 12, 12},
        {"abc", 0, 0u, 0, 0},
        {"0x10", 0, 0u, 0, 0},
    };
    for (const auto& c : cases) {
        TiXmlElement e("E");
        e.SetAttribute("v", c.text);
        int32_t i = 7;
        uint32_t u = 7;
        uint8_t b = 7;
        uint16_t w = 7;
        ASSERT_TRUE(docxml::GetInt(&e, "v", &i));
        ASSERT_TRUE(docxml::GetUInt(&e, "v", &u));
        ASSERT_TRUE(docxml::GetByte(&e, "v", &b));
        ASSERT_TRUE(docxml::GetWord(&e, "v", &w));
        EXPECT_EQ(i, c.asInt) << c.text;
        EXPECT_EQ(u, c.asUInt) << c.text;
        EXPECT_EQ(b, c.asByte) << c.text;
        EXPECT_EQ(w, c.asWord) << c.text;
    }
}

TEST(DocumentNumbers, MissingAttributeLeavesOutputs)
{
    TiXmlElement e("E");
    int32_t i = 7;
    uint32_t u = 7;
    uint8_t b = 7;
    EXPECT_FALSE(docxml::GetInt(&e, "v", &i));
    EXPECT_FALSE(docxml::GetUInt(&e, "v", &u));
    EXPECT_FALSE(docxml::GetByte(&e, "v", &b));
    EXPECT_EQ(i, 7);
    EXPECT_EQ(u, 7u);
    EXPECT_EQ(b, 7);
    EXPECT_EQ(docxml::GetText(&e, "v"), nullptr);
}

TEST(DocumentNumbers, SignedAndTimeForms)
{
    TiXmlElement e("E");
    docxml::SetInt(&e, "s", -5);
    docxml::SetHourMinute(&e, "t", 7, 5);
    // The precision sets a minimum number of digits and does not count the sign: 123 is not
    // shortened and -1 becomes "-01".
    docxml::SetHourMinute(&e, "u", 123, -1);
    EXPECT_STREQ(e.Attribute("s"), "-5");
    EXPECT_STREQ(e.Attribute("t"), "07:05");
    EXPECT_STREQ(e.Attribute("u"), "123:-01");
}

TEST(DocumentTexts, FieldKeepsWidthMinusOne)
{
    char id[32];
    docxml::CopyField(id, std::string(40, 'x').c_str());
    EXPECT_EQ(std::string(id), std::string(31, 'x'));
    // Null must not clear the field, so the 31 characters from the call before are expected again.
    docxml::CopyField(id, nullptr);
    EXPECT_EQ(std::string(id), std::string(31, 'x'));
    char file[256];
    docxml::CopyField(file, std::string(300, 'f').c_str());
    EXPECT_EQ(std::string(file).size(), 255u);
}

TEST(IdCreator, SkipsIdsInUseWhenCounterIsBehind)
{
    // The counter stands at 2 while 3, 4 and 5 are taken, so the search moves on to 6 and stores
    // that in the counter. Once 6 is in use the next call gives 7; from 8 it steps over 9 to 10.
    std::set<uint32_t> used = {1, 2, 3, 4, 5, 9};
    uint32_t creator = 2;
    auto inUse = [&](uint32_t id) { return used.count(id) != 0; };
    EXPECT_EQ(docxml::NextFreeId(creator, inUse), 6u);
    EXPECT_EQ(creator, 6u);
    used.insert(6);
    EXPECT_EQ(docxml::NextFreeId(creator, inUse), 7u);
    creator = 8;
    EXPECT_EQ(docxml::NextFreeId(creator, inUse), 10u);
}

TEST(IdCreator, SignedCounterAtMaximumWraps)
{
    // The step past the maximum has to give INT32_MIN, so a signed counter goes on through the
    // negative ids.
    int32_t creator = INT32_MAX;
    EXPECT_EQ(docxml::NextFreeId(creator, [](int32_t) { return false; }), INT32_MIN);
}

TEST(Cursor, WalksEndsAndForgetsErasedPosition)
{
    std::map<int, int> m = {{3, 30}, {1, 10}, {2, 20}};
    docxml::Cursor<std::map<int, int>> c;
    // A cursor that was not started with First is at its end, so Next does not begin a walk.
    EXPECT_FALSE(c.Next(m));
    ASSERT_TRUE(c.First(m));
    EXPECT_EQ(c.Position()->first, 1);
    ASSERT_TRUE(c.Next(m));
    EXPECT_EQ(c.Position()->first, 2);
    // Dropping an entry other than the current one leaves the position at 2. Dropping the current
    // one moves the cursor to the end, and this must come before the erase, which invalidates the
    // iterator.
    c.Drop(m.find(1));
    ASSERT_FALSE(c.AtEnd());
    c.Drop(c.Position());
    m.erase(2);
    EXPECT_TRUE(c.AtEnd());
    EXPECT_FALSE(c.Next(m));
    ASSERT_TRUE(c.First(m));
    // Keys 1 and 3 are left, so one step succeeds. Further calls at the end go on returning false.
    EXPECT_TRUE(c.Next(m));
    EXPECT_FALSE(c.Next(m));
    EXPECT_FALSE(c.Next(m));

    std::list<int> empty;
    docxml::Cursor<std::list<int>> e;
    EXPECT_FALSE(e.First(empty));
    EXPECT_FALSE(e.Next(empty));
}

// A position is an iterator into one particular container, so neither copy construction nor
// assignment may carry it over. Classes that hold a container beside its cursor rely on this when
// they are copied.
TEST(Cursor, CopyStartsAtEnd)
{
    std::list<int> l = {1, 2};
    docxml::Cursor<std::list<int>> a;
    ASSERT_TRUE(a.First(l));
    docxml::Cursor<std::list<int>> b(a);
    EXPECT_TRUE(b.AtEnd());
    a = b;
    EXPECT_TRUE(a.AtEnd());
}

}  // namespace

namespace {

TEST(DocumentTexts, FieldCutsAtACharacterBoundary)
{
    // "中" is three bytes; ten of them are 30 bytes, an eleventh does not fit into 31.
    std::string text;
    for (int i = 0; i < 12; ++i)
        text += "\xE4\xB8\xAD";
    char id[32];
    docxml::CopyField(id, ("a" + text).c_str());
    EXPECT_EQ(std::string(id), "a" + text.substr(0, 30));
    // With two bytes in front, ten characters would need 32 bytes, so the cut falls after nine: 2
    // + 27 = 29 bytes, two fewer than the field could hold.
    docxml::CopyField(id, ("ab" + text).c_str());
    EXPECT_EQ(std::string(id), "ab" + text.substr(0, 27));
}

TEST(DocumentTexts, BytesPassThroughUnchangedAndReadBack)
{
    // UTF-8, single-byte code page names (a lead byte without its continuation), and a mix.
    const char* const texts[] = {
        "ok \xE4\xB8\xAD", "dc\xCE", "\xE0&x", "\xCE\xCE\xCE", "\xF0\x9F\x98", "caf\xE9 \"q\" <\xC4\xE8>",
    };
    for (const char* text : texts) {
        TiXmlDocument doc;
        docxml::SetText(docxml::AppendDeclarationAndRoot(&doc, "R"), "v", text);
        // Checked before printing, so a failure here points to the setter and not to the print or
        // parse step.
        EXPECT_STREQ(doc.RootElement()->Attribute("v"), text) << text;
        const std::string printed = docxml::PrintTextForm(doc);
        std::string back;
        const int parsed = docxml::UseParsedText(printed.c_str(), [&](TiXmlDocument* read) {
            if (read == nullptr || read->RootElement() == nullptr)
                return -1;
            // Copied into a string because the returned pointer belongs to the parsed document,
            // which the callback only borrows.
            back = docxml::GetText(read->RootElement(), "v");
            return 0;
        });
        ASSERT_EQ(parsed, 0) << text;
        EXPECT_EQ(back, text);
    }
}

}  // namespace
