/*
 * Pins the parsers at the edges of their ranges, where saturating, negating and clamping differ.
 * The unsigned cases run from a table that ignores the end pointer, which has a test of its own.
 */
#include "base/ov_api/ov_number.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace {

struct ULCase {
    const char* text;
    int base;
    uint32_t value;
};

TEST(OV_StrToUL, Behaves32Bit)
{
    // The two negative forms differ: "-5" fits in 32 bits and is negated, while "-99999999999" is
    // already too large before the sign counts and saturates to the same value as its positive
    // twin.
    const ULCase cases[] = {
        {"0", 10, 0u},
        {"42", 10, 42u},
        {"  42abc", 10, 42u},
        {"-1", 10, 4294967295u},
        {"-5", 10, 4294967291u},
        {"4294967295", 10, 4294967295u},
        {"4294967296", 10, 4294967295u},
        {"99999999999", 10, 4294967295u},
        {"-99999999999", 10, 4294967295u},
        {"999999999999999999999999", 10, 4294967295u},
        {"0x1F", 16, 31u},
        {"0x1F", 0, 31u},
        {"017", 0, 15u},
        {"+7", 10, 7u},
        {"", 10, 0u},
        {"abc", 10, 0u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OV_StrToUL(c.text, nullptr, c.base), c.value) << c.text;
}

TEST(OV_StrToUL, EndPointsAfterDigitsOrAtTextWhenNoneRead)
{
    const char* text = "12,34";
    char* end = nullptr;
    EXPECT_EQ(OV_StrToUL(text, &end, 10), 12u);
    EXPECT_EQ(end, text + 2);
    // The first character is no digit, so end must come back to the start, replacing the position
    // left by the call above.
    const char* none = "x1";
    EXPECT_EQ(OV_StrToUL(none, &end, 10), 0u);
    EXPECT_EQ(end, none);
}

TEST(OV_Atoi, ClampsToInt32)
{
    EXPECT_EQ(OV_Atoi("123"), 123);
    EXPECT_EQ(OV_Atoi("-123"), -123);
    EXPECT_EQ(OV_Atoi("2147483647"), INT32_MAX);
    EXPECT_EQ(OV_Atoi("2147483648"), INT32_MAX);
    EXPECT_EQ(OV_Atoi("99999999999"), INT32_MAX);
    EXPECT_EQ(OV_Atoi("-2147483648"), INT32_MIN);
    EXPECT_EQ(OV_Atoi("-99999999999"), INT32_MIN);
    EXPECT_EQ(OV_Atoi(" 7x"), 7);
    EXPECT_EQ(OV_Atoi(nullptr), 0);
    EXPECT_EQ(OV_StrToL("ff", nullptr, 16), 255);
}

TEST(OV_StrToUI64, Saturates)
{
    // The largest value that fits comes first, then one more, which must saturate and not wrap to
    // 0.
    EXPECT_EQ(OV_StrToUI64("18446744073709551615", nullptr, 10), UINT64_MAX);
    EXPECT_EQ(OV_StrToUI64("18446744073709551616", nullptr, 10), UINT64_MAX);
    EXPECT_EQ(OV_StrToUI64("1418300405123", nullptr, 10), 1418300405123ull);
    EXPECT_EQ(OV_StrToI64("-9223372036854775809", nullptr, 10), INT64_MIN);
    EXPECT_EQ(OV_StrToI64("9223372036854775808", nullptr, 10), INT64_MAX);
}

}  // namespace
