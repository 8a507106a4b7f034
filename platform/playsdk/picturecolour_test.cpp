// The SDK stand-in's colour adjustment: 64 everywhere leaves a picture alone, brightness moves
// luma, contrast spreads it around mid grey, saturation and hue act on chroma only.
#include "platform/playsdk/picturecolour.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A 4 x 2 picture: luma 0, 64, 128, 255 (twice), chroma pairs (160, 96) and (128, 128).
std::vector<uint8_t> Picture()
{
    return {0, 64, 128, 255, 0, 64, 128, 255, 160, 128, 96, 128};
}

TEST(PictureColour, EachValueActsOnItsPart)
{
    struct Case {
        PictureColour colour;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {{64, 64, 64, 64}, {0, 64, 128, 255, 0, 64, 128, 255, 160, 128, 96, 128}},
        {{96, 64, 64, 64}, {64, 128, 192, 255, 64, 128, 192, 255, 160, 128, 96, 128}},
        {{1, 64, 64, 64}, {0, 0, 2, 129, 0, 0, 2, 129, 160, 128, 96, 128}},
        {{64, 128, 64, 64}, {0, 0, 128, 255, 0, 0, 128, 255, 160, 128, 96, 128}},
        {{64, 32, 64, 64}, {64, 96, 128, 191, 64, 96, 128, 191, 160, 128, 96, 128}},
        {{64, 64, 32, 64}, {0, 64, 128, 255, 0, 64, 128, 255, 144, 128, 112, 128}},
        // Half a turn: each chroma pair mirrored through grey.
        {{64, 64, 64, 128}, {0, 64, 128, 255, 0, 64, 128, 255, 96, 128, 160, 128}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> picture = Picture();
        ApplyPictureColour(picture.data(), 4, 2, false, c.colour);
        EXPECT_EQ(picture, c.expected) << c.colour.brightness << " " << c.colour.contrast << " " << c.colour.saturation
                                       << " " << c.colour.hue;
    }
}

TEST(PictureColour, NoPictureOrNoSizeIsLeftAlone)
{
    std::vector<uint8_t> picture = Picture();
    ApplyPictureColour(nullptr, 4, 2, false, PictureColour{128, 64, 64, 64});
    ApplyPictureColour(picture.data(), 0, 2, false, PictureColour{128, 64, 64, 64});
    EXPECT_EQ(picture, Picture());
}

}  // namespace
