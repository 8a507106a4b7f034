// Operations on planar 4:2:0 pictures in the player's ring: the software colour adjustment and
// the plane rotations.
#pragma once

#include <cstddef>
#include <cstdint>

// Luma: Y' = min(255, ((Y x contrast + 64) >> 7) + brightness), also limited below at 0.
void AdjustLuma(uint8_t* luma, size_t count, int brightness, int contrast);
// Chroma pairs (a from the first chroma plane, b from the second) turned by the hue angle in
// degrees (-180..180) and scaled by saturation / 64.
void AdjustChroma(uint8_t* first, uint8_t* second, size_t count, int saturation, int hueDegrees);
// 128 x cos and 128 x sin of an angle in degrees (-180..180), truncated toward zero.
int HueCos(int degrees);
int HueSin(int degrees);

// The colour panel's values (0..128, 64 = unchanged) as the formulas above take them:
// contrast x 2, brightness - 64, hue - 64 degrees; saturation as it is.
struct ColourFormula {
    int brightness;
    int contrast;
    int saturation;
    int hue;
};
ColourFormula ColourFromPanel(int brightness, int contrast, int saturation, int hue);

// Rotates one plane of w x h bytes clockwise by 90, 180 or 270 degrees into out (w x h bytes).
void RotatePlane(const uint8_t* in, int w, int h, int rotation, uint8_t* out);
// Rotates a whole 4:2:0 picture plane by plane.
void RotatePicture(const uint8_t* in, int w, int h, int rotation, uint8_t* out);
