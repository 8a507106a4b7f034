/*
 * Adjusts a decoded 4:2:0 picture in place, luma first and then chroma. Luma goes through a table
 * built for each call, while each chroma pair is scaled and turned as a vector around 128 in fixed
 * point. Either half is skipped when its settings are neutral.
 */
#include "platform/playsdk/picturecolour.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

uint8_t Clamp(int value)
{
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

}  // namespace

void ApplyPictureColour(uint8_t* picture, int w, int h, bool vuOrder, const PictureColour& colour)
{
    if (picture == nullptr || w <= 0 || h <= 0 || colour.Neutral())
        return;
    const size_t luma = static_cast<size_t>(w) * static_cast<size_t>(h);
    if (colour.brightness != 64 || colour.contrast != 64) {
        // A table per picture: one look-up per pixel.
        uint8_t table[256];
        const int shift = (colour.brightness - 64) * 2;
        // Contrast 32 and brightness 74 take 200 to 72 * 32 / 64 + 128 + 20 = 184.
        for (int y = 0; y < 256; ++y)
            table[y] = Clamp((((y - 128) * colour.contrast) >> 6) + 128 + shift);
        for (size_t i = 0; i < luma; ++i)
            picture[i] = table[picture[i]];
    }
    if (colour.saturation == 64 && colour.hue == 64)
        return;
    const size_t chroma = static_cast<size_t>(w / 2) * static_cast<size_t>(h / 2);
    uint8_t* u = picture + (vuOrder ? luma + chroma : luma);
    uint8_t* v = picture + (vuOrder ? luma : luma + chroma);
    const double angle = (colour.hue - 64) * 3.14159265358979323846 / 64.0;
    const double scale = colour.saturation / 64.0;
    // Fixed point (1 << 12) for the per-pixel turn.
    const int cosValue = static_cast<int>(std::lround(std::cos(angle) * scale * 4096));
    // Hue 96 is a quarter turn: at saturation 64, cosine 0 and sine 4096 turn the pair (10, 0)
    // into (0, 10).
    const int sinValue = static_cast<int>(std::lround(std::sin(angle) * scale * 4096));
    for (size_t i = 0; i < chroma; ++i) {
        // Both values are read before either is written, as each result needs both.
        const int a = u[i] - 128;
        const int b = v[i] - 128;
        u[i] = Clamp(((a * cosValue - b * sinValue) >> 12) + 128);
        v[i] = Clamp(((a * sinValue + b * cosValue) >> 12) + 128);
    }
}
