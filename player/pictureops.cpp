/*
 * Adjusts and rotates 4:2:0 pictures held as bytes, using integer arithmetic on each sample. Panel
 * values first pass through ColourFromPanel, whose results are the arguments the luma and chroma
 * adjustments expect. Those two work in place, while the rotations write to a separate buffer. The
 * only shared state is a sine and cosine table that stays constant once built.
 */
#include "player/pictureops.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

struct HueTables {
    int cosine[361];
    int sine[361];
    HueTables()
    {
        for (int angle = -180; angle <= 180; ++angle) {
            double radians = angle * 3.1415926 / 180;
            cosine[angle + 180] = static_cast<int>(128 * std::cos(radians));
            sine[angle + 180] = static_cast<int>(128 * std::sin(radians));
        }
    }
};

const HueTables& tables()
{
    // Built on the first call; C++ makes this initialisation safe when several threads arrive
    // together.
    static const HueTables t;
    return t;
}

uint8_t clampByte(int v)
{
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

}  // namespace

int HueCos(int degrees)
{
    return tables().cosine[std::clamp(degrees, -180, 180) + 180];
}

int HueSin(int degrees)
{
    return tables().sine[std::clamp(degrees, -180, 180) + 180];
}

void AdjustLuma(uint8_t* luma, size_t count, int brightness, int contrast)
{
    // The formula runs once per possible byte, so each sample costs one lookup. With contrast 64
    // and brightness 0, 100 becomes (6400 + 64) >> 7 = 50.
    uint8_t map[256];
    for (int y = 0; y < 256; ++y) {
        map[y] = clampByte(((y * contrast + 64) >> 7) + brightness);
    }
    for (size_t i = 0; i < count; ++i) {
        luma[i] = map[luma[i]];
    }
}

void AdjustChroma(uint8_t* first, uint8_t* second, size_t count, int saturation, int hueDegrees)
{
    int c = HueCos(hueDegrees);
    int s = HueSin(hueDegrees);
    for (size_t i = 0; i < count; ++i) {
        // Both samples are read before either is written, because each result needs both
        // originals. Subtracting 128 makes grey the centre of the turn, so it stays grey.
        int p = first[i] - 128;
        int q = second[i] - 128;
        first[i] = clampByte(((((p * c) >> 7) + ((q * s) >> 7)) * saturation >> 6) + 128);
        second[i] = clampByte(((((q * c) >> 7) - ((p * s) >> 7)) * saturation >> 6) + 128);
    }
}

ColourFormula ColourFromPanel(int brightness, int contrast, int saturation, int hue)
{
    return ColourFormula{brightness - 64, contrast * 2, saturation, hue - 64};
}

void RotatePlane(const uint8_t* in, int w, int h, int rotation, uint8_t* out)
{
    size_t n = static_cast<size_t>(w) * h;
    switch (rotation) {
        case 1:  // each source column, left to right, becomes a row read bottom to top
            for (int col = 0; col < w; ++col) {
                for (int row = 0; row < h; ++row) {
                    out[static_cast<size_t>(col) * h + row] = in[static_cast<size_t>(h - 1 - row) * w + col];
                }
            }
            break;
        case 2:
            // Reversing the whole plane's bytes reverses both row order and column order, which is
            // a half turn.
            std::reverse_copy(in, in + n, out);
            break;
        case 3:  // each source column, right to left, becomes a row read top to bottom
            for (int col = w - 1; col >= 0; --col) {
                for (int row = 0; row < h; ++row) {
                    out[static_cast<size_t>(w - 1 - col) * h + row] = in[static_cast<size_t>(row) * w + col];
                }
            }
            break;
        default:
            std::copy(in, in + n, out);
    }
}

void RotatePicture(const uint8_t* in, int w, int h, int rotation, uint8_t* out)
{
    // Quarter turns give planes h wide and w high, so the caller must swap the dimensions.
    size_t luma = static_cast<size_t>(w) * h;
    RotatePlane(in, w, h, rotation, out);
    RotatePlane(in + luma, w / 2, h / 2, rotation, out + luma);
    RotatePlane(in + luma * 5 / 4, w / 2, h / 2, rotation, out + luma * 5 / 4);
}
