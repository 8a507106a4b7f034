// The colour adjustment the SDK stand-in applies to its decoded pictures (SetColor of either
// front end): brightness, contrast, saturation and hue, each 0..128 with 64 leaving the picture as
// it is. Brightness shifts luma by (value - 64) * 2, contrast scales luma around mid grey by
// value / 64, saturation scales chroma by value / 64, hue turns chroma by (value - 64) * 180 / 64
// degrees.
#pragma once

#include <cstdint>

struct PictureColour {
    int brightness = 64;
    int contrast = 64;
    int saturation = 64;
    int hue = 64;

    bool Neutral() const { return brightness == 64 && contrast == 64 && saturation == 64 && hue == 64; }
};

// Adjusts a planar 4:2:0 picture of w x h in place (luma, then the two quarter-size chroma planes,
// in either order: the adjustment treats them alike apart from the hue's turn direction).
void ApplyPictureColour(uint8_t* picture, int w, int h, bool vuOrder, const PictureColour& colour);
