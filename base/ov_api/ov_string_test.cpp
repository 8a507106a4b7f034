/*
 * Checks the bounded string functions on small arrays, comparing the count returned with the text
 * left behind. The cases sit at the edges: text longer than the room, null sources, a size of 0
 * and a destination that has no terminator yet.
 */
#include "base/ov_api/ov_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(OV_CopyString, CutsAndTerminates)
{
    char d3[3];
    EXPECT_EQ(OV_CopyString(d3, "abcdef", sizeof(d3)), 2);
    EXPECT_STREQ(d3, "ab");

    char d10[10];
    EXPECT_EQ(OV_CopyString(d10, "abc", sizeof(d10)), 3);
    EXPECT_STREQ(d10, "abc");

    char d5[5] = "xxxx";
    EXPECT_EQ(OV_CopyString(d5, nullptr, sizeof(d5)), 0);
    EXPECT_STREQ(d5, "");

    char d1[1] = {'x'};
    EXPECT_EQ(OV_CopyString(d1, "abc", 1), 0);
    EXPECT_EQ(d1[0], '\0');

    // Size 0 leaves no room even for a terminator, so nothing may be written. The array is no
    // valid string, hence the check of a single byte.
    char untouched[2] = {'x', 'y'};
    EXPECT_EQ(OV_CopyString(untouched, "abc", 0), 0);
    EXPECT_EQ(untouched[0], 'x');
    EXPECT_EQ(OV_CopyString(nullptr, "abc", 5), 0);
}

TEST(OV_CopyStringN, StopsAtSourceLengthOrTerminator)
{
    char d[64];
    EXPECT_EQ(OV_CopyStringN(d, sizeof(d), "abcdef", 3), 3);
    EXPECT_STREQ(d, "abc");
    EXPECT_EQ(OV_CopyStringN(d, sizeof(d), "ab", 10), 2);
    EXPECT_STREQ(d, "ab");
    char small[4];
    EXPECT_EQ(OV_CopyStringN(small, sizeof(small), "abcdef", 6), 3);
    EXPECT_STREQ(small, "abc");
}

TEST(OV_AppendString, AppendsWithinSize)
{
    // Three characters and the terminator take 4 of the 6 bytes, so only 2 more fit and the z is
    // dropped.
    char d[6] = "abc";
    EXPECT_EQ(OV_AppendString(d, "xyz", sizeof(d)), 2);
    EXPECT_STREQ(d, "abcxy");

    // With no end of text inside the size there is no room to append; the last byte gives way to
    // the terminator and the f is lost.
    char unterminated[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
    EXPECT_EQ(OV_AppendString(unterminated, "x", sizeof(unterminated)), 0);
    EXPECT_EQ(unterminated[5], '\0');
    EXPECT_STREQ(unterminated, "abcde");

    EXPECT_EQ(OV_AppendString(d, nullptr, sizeof(d)), 0);
    EXPECT_EQ(OV_AppendString(d, "x", 0), 0);
}

TEST(OV_FormatString, CutsAtSizeMinusOne)
{
    char d[4];
    EXPECT_EQ(OV_FormatString(d, sizeof(d), "%d", 12345), 3);
    EXPECT_STREQ(d, "123");
    char e[16];
    EXPECT_EQ(OV_FormatString(e, sizeof(e), "%s-%d", "a", 7), 3);
    EXPECT_STREQ(e, "a-7");
    EXPECT_EQ(OV_FormatString(e, 0, "%d", 1), -1);
    // Three characters and the terminator fill the array exactly. The return of 3 equals that of
    // the cut number above, so the result alone does not reveal a cut.
    char exact[4];
    EXPECT_EQ(OV_FormatString(exact, sizeof(exact), "abc"), 3);
    EXPECT_STREQ(exact, "abc");
}

}  // namespace
