/*
 * Covers nested, mixed and trailing separators, and empty text staying empty.
 */
#include "base/ov_api/ov_path.h"

#include <gtest/gtest.h>

TEST(OV_NativePath, BackslashesBecomeSlashes)
{
    EXPECT_EQ(OV_NativePath("log\\QelClient"), "log/QelClient");
    EXPECT_EQ(OV_NativePath("a/b\\c\\"), "a/b/c/");
    EXPECT_EQ(OV_NativePath(""), "");
}
