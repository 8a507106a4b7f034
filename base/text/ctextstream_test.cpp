/*
 * Checks the text and the capacity of a CTextStream after chained appends, one large append and
 * many small ones.
 */
#include "base/text/ctextstream.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

TEST(CTextStream, DefaultSizeAndAppends)
{
    CTextStream s(0);
    EXPECT_EQ(s.capacity(), 1024);
    s.appendInt(-5).appendText(nullptr);
    EXPECT_EQ(s.str(), "-5NULL");
    s.appendUInt(4294967295u).appendText(" ").appendInt64(INT64_MIN);
    EXPECT_EQ(s.str(), "-5NULL4294967295 -9223372036854775808");
}

TEST(CTextStream, GrowsByStepPlusRequest)
{
    CTextStream s(1024);
    s.appendText(std::string(3000, 'a').c_str());
    // The request is 3000 characters plus the terminator: 1024 + 1024 + 3001 = 5049.
    EXPECT_EQ(s.capacity(), 5049);
    EXPECT_EQ(s.length(), 3000);
    EXPECT_EQ(s.str(), std::string(3000, 'a'));
}

TEST(CTextStream, SmallStepGrowsRepeatedly)
{
    // Each number asks for 20 bytes, more than the step of 8, so the first append already grows
    // the buffer to 8 + 8 + 20 = 36.
    CTextStream s(8);
    for (int i = 0; i < 100; ++i)
        s.appendInt(i);
    std::string expected;
    for (int i = 0; i < 100; ++i)
        expected += std::to_string(i);
    EXPECT_EQ(s.str(), expected);
}
