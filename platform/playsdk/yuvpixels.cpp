/*
 * Converts planar YUV 4:2:0 to RGB in 16-bit integer arithmetic. Both picture converters and the
 * single-pixel one run through convertRow, which does the arithmetic and hands each finished pixel
 * to a callback that decides only where the bytes go. A change to convertRow therefore changes
 * every output alike. Nothing is kept between calls, and the caller owns all the buffers.
 */
#include "platform/playsdk/yuvpixels.h"

#include <algorithm>

namespace {

inline int16_t sat16(int v)
{
    return static_cast<int16_t>(std::clamp(v, -32768, 32767));
}

// High half of the signed 16 x 16 product, as the vector multiply gives it.
inline int16_t mulHigh(int16_t a, int16_t k)
{
    // The shift rounds towards minus infinity, not towards zero: for U = 90, (-304 x 16591) >> 16
    // is -77, not -76.
    return static_cast<int16_t>((static_cast<int32_t>(a) * k) >> 16);
}

inline uint8_t clampByte(int16_t v)
{
    return static_cast<uint8_t>(std::clamp<int>(v, 0, 255));
}

// Per-row work shared by both layouts: writes width pixels through put(x, r, g, b).
template <class Put>
inline void convertRow(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width, Put put)
{
    for (int x = 0; x < width; ++x) {
        // Clamping before the scaling keeps luma below 16 from going negative. Y = 235 gives 219 x
        // 8 = 1752, and (1752 x 9576) >> 16 = 255.
        int16_t ys = static_cast<int16_t>(std::max(y[x] - 16, 0) * 8);
        // Two neighbouring pixels share one chroma sample, hence x / 2.
        int16_t us = static_cast<int16_t>((u[x / 2] - 128) * 8);
        int16_t vs = static_cast<int16_t>((v[x / 2] - 128) * 8);
        int16_t l = mulHigh(ys, 9576);
        int16_t r = sat16(l + mulHigh(vs, 13123));
        int16_t g = sat16(l + sat16(mulHigh(us, -3218) + mulHigh(vs, -6686)));
        int16_t b = sat16(l + mulHigh(us, 16591));
        put(x, clampByte(r), clampByte(g), clampByte(b));
    }
}

}  // namespace

YuvToRgb ConvertYuvPixel(uint8_t y, uint8_t u, uint8_t v)
{
    YuvToRgb out{};
    // A width of 1 reads only index 0 of each plane, so pointers to single bytes are enough.
    convertRow(&y, &u, &v, 1, [&out](int, uint8_t r, uint8_t g, uint8_t b) { out = {r, g, b}; });
    return out;
}

void ConvertI420ToBgr24BottomUp(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width, int height,
                                uint8_t* out, size_t rowStride)
{
    // No source strides are passed: luma rows lie width bytes apart and chroma rows width / 2.
    int cw = width / 2;
    for (int row = 0; row < height; ++row) {
        // With height 2, row 0 lands at offset rowStride and row 1 at 0.
        uint8_t* dst = out + static_cast<size_t>(height - 1 - row) * rowStride;
        convertRow(y + static_cast<size_t>(row) * width, u + static_cast<size_t>(row / 2) * cw,
                   v + static_cast<size_t>(row / 2) * cw, width, [dst](int x, uint8_t r, uint8_t g, uint8_t b) {
                       dst[x * 3] = b;
                       dst[x * 3 + 1] = g;
                       dst[x * 3 + 2] = r;
                   });
    }
}

void ConvertI420ToRgb32(const uint8_t* y, int yStride, const uint8_t* u, const uint8_t* v, int cStride, int width,
                        int height, uint32_t* out, size_t outStride)
{
    for (int row = 0; row < height; ++row) {
        // outStride counts pixels, not bytes, because out is a uint32_t pointer.
        uint32_t* dst = out + static_cast<size_t>(row) * outStride;
        convertRow(y + static_cast<size_t>(row) * yStride, u + static_cast<size_t>(row / 2) * cStride,
                   v + static_cast<size_t>(row / 2) * cStride, width, [dst](int x, uint8_t r, uint8_t g, uint8_t b) {
                       dst[x] = 0xFF000000u | (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
                   });
    }
}
