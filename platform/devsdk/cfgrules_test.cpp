/*
 * Runs the rule list parser over a table of good and broken lists, comparing return value and
 * written length, then reads one parsed two-rule list back field by field. The inputs come from
 * CfgRuleRecord; broken ones are either patched by hand afterwards or built from values outside
 * the allowed range. An output record takes 8 head bytes plus its data length, and the expected
 * sums and offsets follow from that.
 */
#include "platform/devsdk/cfgrules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Copies the bytes because an offset need not be aligned for an int32; the caller keeps at + 4
// inside the vector.
int32_t Int(const std::vector<uint8_t>& out, size_t at)
{
    int32_t v = 0;
    std::memcpy(&v, out.data() + at, 4);
    return v;
}

// A cross-line rule: direction at 552, a point list at 556.
std::string Line(const char* name, bool enabled = true)
{
    // The six values lie one after another: 1 at 552, 2 at 556, 100 at 560 and so on to 400 at
    // 572.
    return CfgRuleRecord(2, enabled, name, 4776, {{552, CfgInts({1, 2, 100, 200, 300, 400})}});
}

struct Case {
    const char* name;
    std::string data;
    int32_t room;
    int32_t ok;
    int32_t written;
};

TEST(CfgParseData, TakesWholeCheckedRecordsOnly)
{
    const std::string two = Line("fence") + CfgRuleRecord(3, false, "door", 100, {});
    std::string badSize = Line("a");
    // The true size is 40 + 4 + 24 = 68, so the low byte now says 69.
    badSize[0] = static_cast<char>(badSize[0] + 1);
    std::string noNul = Line("a");
    noNul.replace(5, 32, std::string(32, 'n'));
    std::string enabled2 = Line("a");
    enabled2[4] = 2;
    // A room of 6624 is 8 + 6616, one largest rule. The two-record list needs 4892 bytes, so 4834
    // holds just the first. A piece at 96 may be 4 bytes long in 100 bytes of data, but not 8.
    const Case cases[] = {
        {"two records", two, 2 * 6624, 1, 8 + 4776 + 8 + 100},
        {"empty list", "", 6624, 1, 0},
        {"more than the room", two, 4784 + 50, 0, 0},
        {"a record cut short", two.substr(0, two.size() - 1), 2 * 6624, 0, 0},
        {"bytes left over", two + "x", 2 * 6624, 0, 0},
        {"size not matching the pieces", badSize, 6624, 0, 0},
        {"name without NUL", noNul, 6624, 0, 0},
        {"enable byte 2", enabled2, 6624, 0, 0},
        {"type 0", CfgRuleRecord(0, true, "a", 100, {}), 6624, 0, 0},
        {"data shorter than name and enable byte", CfgRuleRecord(2, true, "a", 32, {}), 6624, 0, 0},
        {"data longer than 6616", CfgRuleRecord(2, true, "a", 6617, {}), 8000, 0, 0},
        {"piece over the name", CfgRuleRecord(2, true, "a", 100, {{32, {1}}}), 6624, 0, 0},
        {"piece past the data", CfgRuleRecord(2, true, "a", 100, {{96, CfgInts({1, 2})}}), 6624, 0, 0},
        {"piece ending at the data's end", CfgRuleRecord(2, true, "a", 100, {{96, CfgInts({7})}}), 6624, 1, 108},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out(static_cast<size_t>(c.room));
        // Starting at -1 shows that a failing parse also stores 0.
        int32_t written = -1;
        EXPECT_EQ(CfgParseData(kCfgVideoAnalyseRule, c.data.data(), static_cast<int32_t>(c.data.size()), out.data(),
                               c.room, &written),
                  c.ok)
            << c.name;
        EXPECT_EQ(written, c.written) << c.name;
    }
    EXPECT_EQ(CfgParseData("OtherKind", two.data(), static_cast<int32_t>(two.size()), nullptr, 0, nullptr), 0);
}

TEST(CfgParseData, WritesTypeLengthNameEnableAndPiecesInTheRuleData)
{
    const std::string list = Line("fence") + CfgRuleRecord(287, false, "stairs", 4944, {{556, CfgInts({1})}});
    // The 0xEE fill lets the zero checks below prove that the parser cleared those bytes.
    std::vector<uint8_t> out(2 * 6624, 0xEE);
    int32_t written = 0;
    ASSERT_EQ(CfgParseData(kCfgVideoAnalyseRule, list.data(), static_cast<int32_t>(list.size()), out.data(),
                           static_cast<int32_t>(out.size()), &written),
              1);
    EXPECT_EQ(Int(out, 0), 2);
    EXPECT_EQ(Int(out, 4), 4776);
    EXPECT_STREQ(reinterpret_cast<const char*>(out.data() + 8), "fence");
    EXPECT_EQ(out[8 + 32], 1);
    EXPECT_EQ(Int(out, 8 + 552), 1);  // direction
    EXPECT_EQ(Int(out, 8 + 556), 2);  // point count
    EXPECT_EQ(Int(out, 8 + 560), 100);
    EXPECT_EQ(Int(out, 8 + 572), 400);
    EXPECT_EQ(out[8 + 600], 0);  // untouched bytes are zero
    const size_t second = 8 + 4776;
    EXPECT_EQ(Int(out, second), 287);
    EXPECT_EQ(Int(out, second + 4), 4944);
    EXPECT_STREQ(reinterpret_cast<const char*>(out.data() + second + 8), "stairs");
    EXPECT_EQ(out[second + 8 + 32], 0);
    EXPECT_EQ(written, static_cast<int32_t>(second + 8 + 4944));
}

}  // namespace
