// Pixel conversion from planar YUV 4:2:0 to RGB with the integer arithmetic of the software
// renderer: Y' = max(Y - 16, 0) x 8, U' = (U - 128) x 8, V' = (V - 128) x 8, M(a, k) = (a x k) >> 16
// on signed 16-bit values; L = M(Y', 9576); R = L + M(V', 13123);
// G = L + (M(U', -3218) + M(V', -6686)); B = L + M(U', 16591); sums saturate to 16 bits, results
// to 0..255. Bitmaps, snapshots and the software renderer all use it, so they agree to the bit.
#pragma once

#include <cstddef>
#include <cstdint>

struct YuvToRgb {
    uint8_t r, g, b;
};

// One pixel.
YuvToRgb ConvertYuvPixel(uint8_t y, uint8_t u, uint8_t v);

// A whole picture into 24-bit pixels (blue, green, red), bottom-up, rows of width x 3 bytes with
// no padding (the caller pads for BMP rows itself through rowStride).
void ConvertI420ToBgr24BottomUp(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width, int height,
                                uint8_t* out, size_t rowStride);
// A whole picture into 32-bit pixels 0xFFRRGGBB, top-down.
void ConvertI420ToRgb32(const uint8_t* y, int yStride, const uint8_t* u, const uint8_t* v, int cStride, int width,
                        int height, uint32_t* out, size_t outStride);
