#include "player/pictureops.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(PictureOps, LumaFollowsTheFormulaOnItsWorkedValues)
{
    // brightness 70, contrast 64: 100 -> 120, 255 -> 198, 0 -> 70
    std::vector<uint8_t> luma = {100, 255, 0};
    AdjustLuma(luma.data(), luma.size(), 70, 64);
    EXPECT_EQ(luma, (std::vector<uint8_t>{120, 198, 70}));
    // contrast 128 and brightness 0 leave every value as it is
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i) {
        all[i] = static_cast<uint8_t>(i);
    }
    std::vector<uint8_t> copy = all;
    AdjustLuma(copy.data(), copy.size(), 0, 128);
    EXPECT_EQ(copy, all);
}

TEST(PictureOps, ChromaFollowsTheFormulaOnItsWorkedValues)
{
    // saturation 65, hue 64 degrees: (200, 128) -> (159, 63); (128, 128) stays
    std::vector<uint8_t> a = {200, 128};
    std::vector<uint8_t> b = {128, 128};
    AdjustChroma(a.data(), b.data(), 2, 65, 64);
    EXPECT_EQ(a, (std::vector<uint8_t>{159, 128}));
    EXPECT_EQ(b, (std::vector<uint8_t>{63, 128}));
    EXPECT_EQ(HueCos(64), 56);
    EXPECT_EQ(HueSin(64), 115);
    EXPECT_EQ(HueSin(-90), -127);  // 128 x sin(-90 degrees with pi = 3.1415926) truncates to -127
}

TEST(PictureOps, ChromaIsUnchangedAtSaturation64AndHue0)
{
    std::vector<uint8_t> a(256), b(256);
    for (int i = 0; i < 256; ++i) {
        a[i] = static_cast<uint8_t>(i);
        b[i] = static_cast<uint8_t>(255 - i);
    }
    auto a0 = a, b0 = b;
    AdjustChroma(a.data(), b.data(), a.size(), 64, 0);
    EXPECT_EQ(a, a0);
    EXPECT_EQ(b, b0);
}

TEST(PictureOps, PanelValue64IsNeutral)
{
    ColourFormula f = ColourFromPanel(64, 64, 64, 64);
    EXPECT_EQ(f.brightness, 0);
    EXPECT_EQ(f.contrast, 128);
    EXPECT_EQ(f.saturation, 64);
    EXPECT_EQ(f.hue, 0);
    // one step of brightness is one step of luma, not a halved contrast
    ColourFormula g = ColourFromPanel(70, 64, 64, 64);
    std::vector<uint8_t> luma = {100};
    AdjustLuma(luma.data(), 1, g.brightness, g.contrast);
    EXPECT_EQ(luma[0], 106);
}

TEST(PictureOps, RotatesPlanesClockwise)
{
    // 3 x 2 plane:  a b c
    //               d e f
    const std::vector<uint8_t> in = {'a', 'b', 'c', 'd', 'e', 'f'};
    struct Case {
        int rotation;
        const char* out;
    };
    const Case cases[] = {
        {1, "daebfc"},  // 2 x 3: rows "da", "eb", "fc"
        {2, "fedcba"},
        {3, "cfbead"},  // 2 x 3: rows "cf", "be", "ad"
        {0, "abcdef"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out(6);
        RotatePlane(in.data(), 3, 2, c.rotation, out.data());
        EXPECT_EQ(std::string(out.begin(), out.end()), c.out) << c.rotation;
    }
}

}  // namespace
