/*
 * Checks the scanning helpers on short protocol-like texts, mainly at their edges: absent
 * characters, missing line ends, reversed or oversized ranges and small destinations. Several
 * tests preset the destination with a marker word, which tells a call that wrote an empty text
 * from one that wrote nothing.
 */
#include "base/text/textscan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(TextScan, FindHelpers)
{
    EXPECT_EQ(FindCharIndex("a b c", ' '), 1);
    EXPECT_EQ(FindCharIndex("abc", ' '), -1);
    // The blanks are at 1 and 3, so the second is found at 3 and a third does not exist.
    EXPECT_EQ(FindNthCharIndex(2, "a b c", ' '), 3);
    EXPECT_EQ(FindNthCharIndex(3, "a b c", ' '), -1);
    EXPECT_EQ(FindNthCharIndex(0, "a b c", ' '), -1);
    EXPECT_EQ(FindNthCharIndex(-1, "a b c", ' '), -1);
    EXPECT_EQ(FindSubstringIndex("GET / HTTP/1.1\r\n", "HTTP"), 6);
    EXPECT_EQ(FindSubstringIndex("abc", "x"), -1);
}

struct TokenCase {
    const char* text;
    char sep;
    const char* expected;
};

TEST(TextScan, CopyTokenEndsAtSeparatorOrLineEnd)
{
    const TokenCase cases[] = {
        {"Host: x\r\nNext", ':', "Host"},      // colon first
        {"Host x\r\nNext: y", ':', "Host x"},  // line end first
        {"Host: x", ':', "Host"},              // no line end at all
        {"plain", ':', "plain"},               // neither
        {"\r\nrest", ':', ""},                 // empty line
        {"", ':', ""},
    };
    for (const auto& c : cases) {
        // With this preset, the rows that expect an empty text prove that the terminator was
        // really written.
        char d[64] = "untouched";
        EXPECT_EQ(CopyToken(c.text, c.sep, d, sizeof(d)), 0);
        EXPECT_STREQ(d, c.expected) << c.text;
    }
    // Four bytes hold three characters and the terminator, so the token abcdef is cut to abc.
    char small[4];
    CopyToken("abcdef:x", ':', small, sizeof(small));
    EXPECT_STREQ(small, "abc");
}

TEST(TextScan, CopyNthField)
{
    char d[32];
    CopyNthField("RTSP/1.0 200 OK\r\n", ' ', 2, d, sizeof(d));
    EXPECT_STREQ(d, "200");
    CopyNthField("single", ' ', 1, d, sizeof(d));
    EXPECT_STREQ(d, "single");
    CopyNthField("a b", ' ', 5, d, sizeof(d));  // fewer separators: from the start
    EXPECT_STREQ(d, "a");
}

TEST(TextScan, CopyAfterAndBeforeChar)
{
    char d[32] = "untouched";
    CopyAfterChar("key=value", '=', d, sizeof(d));
    EXPECT_STREQ(d, "value");
    CopyBeforeChar("key=value", '=', d, sizeof(d));
    EXPECT_STREQ(d, "key");
    // The buffer still holds "key" from the call above; the marker has to be restored before the
    // absent cases can show that nothing is written.
    std::strcpy(d, "untouched");
    CopyAfterChar("novalue", '=', d, sizeof(d));
    EXPECT_STREQ(d, "untouched");
    CopyBeforeChar("novalue", '=', d, sizeof(d));
    EXPECT_STREQ(d, "untouched");
}

TEST(TextScan, CopyHead)
{
    char d[64] = "untouched";
    EXPECT_EQ(CopyHead("A: b\r\n\r\nbody", d, sizeof(d)), 0);
    EXPECT_STREQ(d, "A: b\r\n\r\n");
    std::strcpy(d, "untouched");
    EXPECT_EQ(CopyHead("A: b\r\n", d, sizeof(d)), -1);
    EXPECT_STREQ(d, "untouched");
    // Here the empty line is found at index 0, which is refused just like a missing one.
    EXPECT_EQ(CopyHead("\r\n\r\nbody", d, sizeof(d)), -1);
}

TEST(TextScan, CopyRange)
{
    char d[16];
    EXPECT_STREQ(CopyRange("abcdef", 1, 4, d, sizeof(d)), "bcd");
    // A start after the end is an empty range, not an error.
    EXPECT_STREQ(CopyRange("abcdef", 4, 1, d, sizeof(d)), "");
    EXPECT_STREQ(CopyRange("abc", 1, 99, d, sizeof(d)), "bc");
}

TEST(TextScan, ParseDecimal)
{
    EXPECT_EQ(ParseDecimal("42"), 42);
    EXPECT_EQ(ParseDecimal(""), 0);
    EXPECT_EQ(ParseDecimal("200 OK"), 200);  // stops at the first non-digit
    EXPECT_EQ(ParseDecimal("12a3"), 12);
}

TEST(TextScan, TrimWhitespace)
{
    // The texts are arrays because trimming writes into them, which a string literal does not
    // allow.
    char a[] = "  \t";
    EXPECT_STREQ(TrimWhitespace(a), "");
    char b[] = "\r\n\b\f x y \t\r\n";
    EXPECT_STREQ(TrimWhitespace(b), "x y");
    // A vertical tab is not among the trimmed characters, so it stays at the end.
    char c[] = " keep\v";
    EXPECT_STREQ(TrimWhitespace(c), "keep\v");
    char d[] = "";
    EXPECT_STREQ(TrimWhitespace(d), "");
}

}  // namespace
