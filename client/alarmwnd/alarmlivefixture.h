// The live alarm tests' look at a picture: how far the name box of the newest picture of a video
// surface is from the test pattern of the simulated platform that burns in a camera's name.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/videownd/videocellwnd.h"
#include "tools/simplatform/testpattern.h"

namespace qel::client::testing {

// The mean absolute luma difference over the name box (large when there is no picture).
inline double NameBoxDistance(const std::shared_ptr<VideoSurface>& surface, const std::string& shown)
{
    auto frame = surface ? surface->latestFrame() : nullptr;
    const I420Planes planes = frame ? frame->i420Planes() : I420Planes();
    if (!frame || frame->format != VideoFrame::kI420 || frame->width <= 0 || !planes)
        return 1e9;
    const int w = frame->width;
    const int h = frame->height;
    const std::vector<uint8_t> pattern = DrawTestPattern(w, h, 0, 25, shown, 0);
    const int scale = h / 144 > 0 ? h / 144 : 1;
    const int boxW = static_cast<int>(shown.size()) * 6 * scale + 2 * scale;
    double sum = 0;
    int n = 0;
    for (int y = 4 * scale; y < 4 * scale + 9 * scale && y < h; ++y) {
        for (int x = 4 * scale; x < 4 * scale + boxW && x < w; ++x) {
            const size_t at = static_cast<size_t>(y * w + x);
            sum += std::abs(static_cast<int>(planes.plane[0][static_cast<size_t>(y) * planes.stride[0] + x]) -
                            static_cast<int>(pattern[at]));
            ++n;
        }
    }
    return n > 0 ? sum / n : 1e9;
}

// The same for a window that draws overlays (the analytics rules, texts): its renderer composes
// each picture of sourceWidth x sourceHeight at the window's size in RGB, the overlays on top. The
// name box's inside (one source pixel in from its edges, where the scaling mixes in the moving
// pattern beside it; the overlays stay clear of the corner) is compared with the camera's pattern
// sampled bilinearly at each composed pixel's centre. A plain picture is compared as above.
inline double NameBoxDistance(const std::shared_ptr<VideoSurface>& surface, const std::string& shown, int sourceWidth,
                              int sourceHeight)
{
    auto frame = surface ? surface->latestFrame() : nullptr;
    if (!frame || sourceWidth <= 0 || sourceHeight <= 0)
        return 1e9;
    if (frame->format == VideoFrame::kI420)
        return NameBoxDistance(surface, shown);
    const int cw = frame->width;
    const int ch = frame->height;
    if (frame->format != VideoFrame::kRgb32 || cw <= 0 || ch <= 0 ||
        frame->data.size() < static_cast<size_t>(cw) * static_cast<size_t>(ch) * 4)
        return 1e9;
    const int sw = sourceWidth;
    const int sh = sourceHeight;
    const std::vector<uint8_t> pattern = DrawTestPattern(sw, sh, 0, 25, shown, 0);
    const int scale = sh / 144 > 0 ? sh / 144 : 1;
    const int left = 4 * scale + 1;
    const int top = 4 * scale + 1;
    const int right = std::min(sw, 4 * scale + static_cast<int>(shown.size()) * 6 * scale + 2 * scale - 1);
    const int bottom = std::min(sh, 4 * scale + 9 * scale - 1);
    auto sourceLuma = [&](double sx, double sy) {
        sx = std::clamp(sx, 0.0, static_cast<double>(sw - 1));
        sy = std::clamp(sy, 0.0, static_cast<double>(sh - 1));
        const int x0 = static_cast<int>(sx);
        const int y0 = static_cast<int>(sy);
        const int x1 = std::min(x0 + 1, sw - 1);
        const int y1 = std::min(y0 + 1, sh - 1);
        const double fx = sx - x0;
        const double fy = sy - y0;
        auto at = [&](int x, int y) { return static_cast<double>(pattern[static_cast<size_t>(y) * sw + x]); };
        return (at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) + (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy;
    };
    double sum = 0;
    int n = 0;
    const int fromY = static_cast<int>(std::ceil(static_cast<double>(top) * ch / sh));
    const int toY = static_cast<int>(std::floor(static_cast<double>(bottom) * ch / sh));
    const int fromX = static_cast<int>(std::ceil(static_cast<double>(left) * cw / sw));
    const int toX = static_cast<int>(std::floor(static_cast<double>(right) * cw / sw));
    for (int y = fromY; y < toY && y < ch; ++y) {
        for (int x = fromX; x < toX && x < cw; ++x) {
            const uint32_t p = frame->pixel(x, y);
            const double r = (p >> 16) & 0xFF;
            const double g = (p >> 8) & 0xFF;
            const double b = p & 0xFF;
            const double luma = 16 + (65.738 * r + 129.057 * g + 25.064 * b) / 256;
            const double expected = sourceLuma((x + 0.5) * sw / cw - 0.5, (y + 0.5) * sh / ch - 0.5);
            sum += std::abs(luma - expected);
            ++n;
        }
    }
    return n > 0 ? sum / n : 1e9;
}

}  // namespace qel::client::testing
