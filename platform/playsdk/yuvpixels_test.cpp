#include "platform/playsdk/yuvpixels.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct PixelCase {
    uint8_t y, u, v;
    uint8_t r, g, b;
};

TEST(YuvPixels, ConvertsTheReferenceColoursExactly)
{
    const PixelCase cases[] = {
        {16, 128, 128, 0, 0, 0},         // black
        {235, 128, 128, 255, 255, 255},  // white
        {0, 128, 128, 0, 0, 0},          // below black clamps to 0
        // L = (520 x 9576) >> 16 = 75; R = 75 + 179; G = 75 + (14 - 92) -> 0; B = 75 - 77 -> 0
        {81, 90, 240, 254, 0, 0},
        // L = 75 + 0 for neutral chroma: a grey keeps its three equal values
        {81, 128, 128, 75, 75, 75},
    };
    for (const PixelCase& c : cases) {
        YuvToRgb out = ConvertYuvPixel(c.y, c.u, c.v);
        EXPECT_EQ(out.r, c.r) << int(c.y) << "," << int(c.u) << "," << int(c.v);
        EXPECT_EQ(out.g, c.g) << int(c.y) << "," << int(c.u) << "," << int(c.v);
        EXPECT_EQ(out.b, c.b) << int(c.y) << "," << int(c.u) << "," << int(c.v);
    }
}

TEST(YuvPixels, BottomUpBitmapPutsTheFirstLineLast)
{
    // 2 x 2 picture: top line black, bottom line white, neutral chroma.
    std::vector<uint8_t> y = {16, 16, 235, 235};
    std::vector<uint8_t> u = {128};
    std::vector<uint8_t> v = {128};
    std::vector<uint8_t> out(2 * 8, 0xAA);
    ConvertI420ToBgr24BottomUp(y.data(), u.data(), v.data(), 2, 2, out.data(), 8);
    EXPECT_EQ(out[0], 255);  // first stored row is the bottom (white) line
    EXPECT_EQ(out[8], 0);
    EXPECT_EQ(out[6], 0xAA);  // row padding untouched
}

}  // namespace
