#include "logic/dms/dmscommmdl.h"

#include <gtest/gtest.h>

#include <string>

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
