/*
 * Checks the DMS session's text and byte parsing without a session object or a connection: the
 * address list, the body of a rule answer and the analytics channel key. Each test walks a table
 * of inputs with their expected results, and a failed check prints the case's text, name or
 * channel. The tests share no state, so they can run in any order.
 */
#include "logic/dms/dmscommmdl.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/devsdk/cfgrules.h"

namespace {

struct ListCase {
    const char* text;
    int32_t usable;
    const char* first;
    int32_t firstPort;
    const char* fourth;
};

TEST(DmsAddressList, SplitsAtMostFourEntriesAndLeavesMalformedOnesEmpty)
{
    const ListCase cases[] = {
        {"10.0.0.1:9000", 1, "10.0.0.1", 9000, ""},
        {"10.0.0.1:9000|10.0.0.2:9001|10.0.0.3:9002|10.0.0.4:9003|10.0.0.5:9004", 4, "10.0.0.1", 9000, "10.0.0.4"},
        {"", 0, "", 0, ""},
        {"|||", 0, "", 0, ""},
        {"nocolon|10.0.0.2:80", 1, "", 0, ""},
        {"10.0.0.1:|10.0.0.1:0|10.0.0.1:65536|10.0.0.1:12x", 0, "", 0, ""},
        {"an-address-of-twenty:80", 0, "", 0, ""},  // 20 characters do not fit
        {"an-address-of-19-ch:80", 1, "an-address-of-19-ch", 80, ""},
        {":80", 0, "", 0, ""},
    };
    for (const ListCase& c : cases) {
        DmsAddressSet set;
        EXPECT_EQ(ParseDmsAddressList(c.text, &set), c.usable) << c.text;
        EXPECT_STREQ(set.address[0], c.first) << c.text;
        EXPECT_EQ(set.port[0], c.firstPort) << c.text;
        EXPECT_STREQ(set.address[3], c.fourth) << c.text;
    }
    DmsAddressSet set;
    EXPECT_EQ(ParseDmsAddressList(nullptr, &set), 0);
}

}  // namespace

namespace {

// A region rule (type 3) of a 4,784-byte data area with a triangle.
std::string Rule(const char* name)
{
    return CfgRuleRecord(3, true, name, 4784, {{556, CfgInts({3, 100, 100, 4000, 100, 2000, 4000})}});
}

TEST(DmsRuleBlob, CountByteIsUnsignedAndTheListEndsWithTheBody)
{
    const std::string two = Rule("fence") + Rule("door");
    struct Case {
        const char* name;
        std::string body;
        int32_t result;
        size_t rules;
    };
    // The result is the count byte, not the number of records parsed, so 200 over two rules gives
    // 200 with two records. A list that fails to parse gives -1 and leaves no records behind.
    const Case cases[] = {
        {"two rules", std::string(1, '\2') + two, 2, 2},
        {"empty body", "", 0, 0},
        {"count 0", std::string(1, '\0') + two, 0, 0},
        {"count 200 (negative as a signed byte) with two rules", std::string(1, static_cast<char>(200)) + two, 200, 2},
        {"count 255 and nothing after it", std::string(1, static_cast<char>(255)), 255, 0},
        {"more rules than room for the count", std::string(1, '\1') + two, -1, 0},
        {"a rule cut short", std::string(1, '\2') + two.substr(0, two.size() - 3), -1, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> rules;
        EXPECT_EQ(CDMSCommMdl::ParseRuleBlob(c.body.data(), static_cast<int32_t>(c.body.size()), &rules), c.result)
            << c.name;
        // A record is two int32 fields (8 bytes) and its data, so two rules take 2 * 4792 = 9584
        // bytes.
        EXPECT_EQ(rules.size(), c.rules * (8 + 4784)) << c.name;
    }
}

TEST(DmsIvsChannelKey, DeviceIdAndOneBasedChannelUpToTheHighestChannel)
{
    struct Case {
        int32_t channel;
        const char* key;
    };
    // Channel 41 becomes number 42, padded to "042"; 256 is the last channel with a key.
    const Case cases[] = {{0, "cam001"}, {41, "cam042"}, {256, "cam257"}, {257, ""}, {-1, ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(CDMSCommMdl::IvsChannelKey("cam", c.channel), c.key) << c.channel;
    }
    EXPECT_EQ(CDMSCommMdl::IvsChannelKey(nullptr, 0), "");
}

}  // namespace
