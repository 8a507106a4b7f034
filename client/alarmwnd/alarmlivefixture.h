// The live alarm tests' look at a picture: how far the name box of the newest picture of a video
// surface is from the test pattern of the simulated platform that burns in a camera's name.
#pragma once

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
    if (!frame || frame->format != VideoFrame::kI420 || frame->width <= 0)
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
            sum += std::abs(static_cast<int>(frame->data[at]) - static_cast<int>(pattern[at]));
            ++n;
        }
    }
    return n > 0 ? sum / n : 1e9;
}

}  // namespace qel::client::testing
