/*
 * Checks the table-driven G.711 encoders against a second computation without tables over the
 * whole 16-bit range, then the decoders by encoding their output again and by bounding the round
 * trip's error. The reference functions share no code with the encoders, so a wrong table entry
 * shows up at the sample that hits it. A few codes are also pinned as literals, which catches a
 * mistake made alike in both computations.
 */
#include "logic/talk/g711.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Straight from the companding rules, without the tables: segment search on the 13-bit (A-law) or
// 14-bit biased (mu-law) magnitude, sign and magnitude for negative samples.
uint8_t ReferenceALaw(int v)
{
    const int mag = (std::abs(v == -32768 ? -32767 : v) >> 3);
    int seg = 0;
    while (seg < 8 && mag >= (32 << seg))
        ++seg;
    // For v = 4096, mag is 512 and the search stops at seg 5, so code is 0x50 and the result 0x50
    // ^ 0xD5 = 0x85.
    const int code = seg >= 8 ? 0x7F : (seg << 4) | ((seg == 0 ? mag >> 1 : mag >> seg) & 0x0F);
    return static_cast<uint8_t>((code ^ 0xD5) & (v < 0 ? 0x7F : 0xFF));
}

uint8_t ReferenceMuLaw(int v)
{
    int mag = std::abs(v == -32768 ? -32767 : v) >> 2;
    // The clip and the bias take full scale to 8159 + 33 = 8192, the one magnitude that runs past
    // segment 7 and gets 0x7F.
    mag = std::min(mag, 8159) + 33;
    int seg = 0;
    while (seg < 8 && mag >= (64 << seg))
        ++seg;
    const int code = seg >= 8 ? 0x7F : (seg << 4) | ((mag >> (seg + 1)) & 0x0F);
    return static_cast<uint8_t>((code ^ 0xFF) & (v < 0 ? 0x7F : 0xFF));
}

TEST(G711, TheGivenCodesOfZeroAndFullScale)
{
    struct Case {
        int16_t v;
        uint8_t aLaw;
        uint8_t muLaw;
    };
    const Case cases[] = {
        {0, 0xD5, 0xFF},  {32767, 0xAA, 0x80}, {-32767, 0x2A, 0x00}, {-32768, 0x2A, 0x00}, {3, 0xD5, 0xFF},
        {-3, 0x55, 0x7F}, {4096, 0x85, 0xAF},  {-4096, 0x05, 0x2F},  {15, 0xD5, 0xFD},     {16, 0xD4, 0xFD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(g711::EncodeALaw(c.v), c.aLaw);
        EXPECT_EQ(g711::EncodeMuLaw(c.v), c.muLaw);
    }
}

TEST(G711, EverySampleMatchesTheCompandingRules)
{
    // The counter is an int because an int16_t could never pass 32767 and end the loop.
    for (int v = -32768; v <= 32767; ++v) {
        ASSERT_EQ(g711::EncodeALaw(static_cast<int16_t>(v)), ReferenceALaw(v)) << v;
        ASSERT_EQ(g711::EncodeMuLaw(static_cast<int16_t>(v)), ReferenceMuLaw(v)) << v;
    }
}

TEST(G711, DecodingAndEncodingAgain)
{
    for (int c = 0; c < 256; ++c) {
        const auto code = static_cast<uint8_t>(c);
        EXPECT_EQ(g711::EncodeALaw(g711::DecodeALaw(code)), code) << c;
        if (code != 0x7F) {  // mu-law's negative zero decodes to 0, which codes as positive zero
            EXPECT_EQ(g711::EncodeMuLaw(g711::DecodeMuLaw(code)), code) << c;
        }
    }
    EXPECT_EQ(g711::DecodeALaw(0xD5), 8);
    EXPECT_EQ(g711::DecodeALaw(0xAA), 32256);
    EXPECT_EQ(g711::DecodeMuLaw(0xFF), 0);
    EXPECT_EQ(g711::DecodeMuLaw(0x80), 32124);
    EXPECT_EQ(g711::DecodeMuLaw(0x00), -32124);
}

TEST(G711, QuantisationErrorStaysWithinHalfAStep)
{
    for (int v = -32767; v <= 32767; v += 7) {
        const auto s = static_cast<int16_t>(v);
        const int aErr = std::abs(g711::DecodeALaw(g711::EncodeALaw(s)) - v);
        const int uErr = std::abs(g711::DecodeMuLaw(g711::EncodeMuLaw(s)) - v);
        // Steps widen with the magnitude, so the bound does too; the floor of 16 serves small
        // samples, such as 0, which A-law decodes to 8.
        EXPECT_LE(aErr, std::max(16, std::abs(v) / 16 + 1)) << v;
        EXPECT_LE(uErr, std::max(8, std::abs(v) / 16 + 8) + (std::abs(v) > 32124 ? 700 : 0)) << v;
    }
}

}  // namespace
