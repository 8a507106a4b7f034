#include "platform/devsdk/cfgrules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

void Put32(std::string& out, int32_t v)
{
    for (int i = 0; i < 4; ++i) {
        out += static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
    }
}

// A rule record with n points at (x, x).
std::string Record(uint8_t type, const char* name, int32_t n, int32_t x = 10, int32_t sensitivity = 50)
{
    std::string r;
    const int32_t size = 44 + 8 * n;
    r += static_cast<char>(size & 0xFF);
    r += static_cast<char>(size >> 8);
    r += static_cast<char>(type);
    r += '\1';
    std::string field(32, '\0');
    field.replace(0, std::string(name).size(), name);
    r += field;
    Put32(r, n);
    Put32(r, sensitivity);
    for (int32_t i = 0; i < n; ++i) {
        Put32(r, x);
        Put32(r, x);
    }
    return r;
}

struct Case {
    const char* name;
    std::string data;
    int32_t room;  // records out holds
    int32_t ok;
    int32_t records;
};

TEST(CfgParseData, TakesWholeCheckedRecordsOnly)
{
    const std::string two = Record(1, "fence", 4) + Record(2, "door", 0);
    std::string badSize = Record(1, "a", 2);
    badSize[0] = 40;
    std::string noNul = Record(1, "a", 0);
    noNul.replace(4, 32, std::string(32, 'n'));
    const Case cases[] = {
        {"two records", two, 4, 1, 2},
        {"empty list", "", 4, 1, 0},
        {"more records than room", two, 1, 0, 0},
        {"a record cut short", two.substr(0, two.size() - 1), 4, 0, 0},
        {"bytes left over", two + "x", 4, 0, 0},
        {"size not matching points", badSize, 4, 0, 0},
        {"name without NUL", noNul, 4, 0, 0},
        {"type 0", Record(0, "a", 0), 4, 0, 0},
        {"65 points", Record(1, "a", 65), 4, 0, 0},
        {"coordinate past 8191", Record(1, "a", 1, 8192), 4, 0, 0},
        {"negative coordinate", Record(1, "a", 1, -1), 4, 0, 0},
        {"sensitivity 101", Record(1, "a", 0, 0, 101), 4, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<VIDEO_ANALYSE_RULE> out(static_cast<size_t>(c.room));
        int32_t written = -1;
        EXPECT_EQ(CfgParseData(kCfgVideoAnalyseRule, c.data.data(), static_cast<int32_t>(c.data.size()), out.data(),
                               static_cast<int32_t>(out.size() * sizeof(VIDEO_ANALYSE_RULE)), &written),
                  c.ok)
            << c.name;
        EXPECT_EQ(written, c.records * static_cast<int32_t>(sizeof(VIDEO_ANALYSE_RULE))) << c.name;
    }
    std::vector<VIDEO_ANALYSE_RULE> out(2);
    int32_t written = 0;
    ASSERT_EQ(CfgParseData(kCfgVideoAnalyseRule, two.data(), static_cast<int32_t>(two.size()), out.data(),
                           static_cast<int32_t>(out.size() * sizeof(VIDEO_ANALYSE_RULE)), &written),
              1);
    EXPECT_STREQ(out[0].name, "fence");
    EXPECT_EQ(out[0].pointCount, 4);
    EXPECT_EQ(out[0].points[3][1], 10);
    EXPECT_EQ(out[1].type, 2);
    EXPECT_EQ(CfgParseData("OtherKind", two.data(), static_cast<int32_t>(two.size()), out.data(), 2 * 6616, &written),
              0);
}

}  // namespace
