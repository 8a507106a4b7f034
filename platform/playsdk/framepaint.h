// What a window does with the newest frame of its surface when it paints: the frame as 32-bit
// xRGB pixels (0xFFRRGGBB) at the window's size. I420 frames are converted and scaled by
// libswscale (their source rectangle cut out first); composed frames are stretched.
//
// Threads: any; the painter keeps one FramePainter per window.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/surface/videosurface.h"

class FramePainter {
public:
    FramePainter();
    ~FramePainter();
    FramePainter(const FramePainter&) = delete;
    FramePainter& operator=(const FramePainter&) = delete;

    // The frame at width x height in the painter's own pixels (rows of width pixels, valid until
    // the next call); null for an empty frame or size.
    const uint32_t* paint(const VideoFrame& frame, int width, int height);
    // The same into out (width x height pixels); false for an empty frame or size.
    bool paint(const VideoFrame& frame, int width, int height, std::vector<uint32_t>* out);

private:
    struct Scaler;
    std::unique_ptr<Scaler> scaler_;
    // Sized with room behind the last row: libswscale's vectorised converter writes whole blocks.
    std::vector<uint32_t> pixels_;
};
