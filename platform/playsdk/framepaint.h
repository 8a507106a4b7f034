// What a window does with the newest frame of its surface when it paints: the frame as 32-bit
// xRGB pixels (0xFFRRGGBB) at the window's size, in the painter's own pixels or straight into the
// caller's (a screen's buffer); there the painter keeps the picture scaled to the window (I420), so
// that a repaint of the same picture converts its colours again without scaling it. I420 frames
// are scaled by libyuv and ColumnFilter and converted by libyuv (their source rectangle cut out
// first); composed frames are stretched. Of an I420 picture of odd width or height the even part
// is painted (the last column or row has no chroma of its own); a source rectangle is cut to that
// part, and one that keeps less than 2 x 2 of it shows the whole picture.
//
// Threads: any; the painter keeps one FramePainter per window. The painters of one thread share
// the scratch of a paint.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/surface/videosurface.h"

// An I420 picture held elsewhere, either laid out as a contiguous I420 frame's data (the Y plane of
// width x height bytes, then the U and V planes of (width / 2) x (height / 2) samples at luma and
// luma * 5 / 4 bytes) or, with data null, by its planes (each with its stride and the end of the
// bytes that may be read behind it); the source rectangle as the frame's (empty = the whole
// picture).
struct I420Picture {
    const uint8_t* data = nullptr;
    size_t size = 0;
    I420Planes planes;
    int width = 0, height = 0;
    int srcLeft = 0, srcTop = 0, srcRight = 0, srcBottom = 0;
};

// The part of an I420 picture a painter shows: the source rectangle (empty = the whole picture) cut to
// even edges within the even part of the picture (a chroma sample covers 2 x 2 pixels); one that
// keeps less than 2 x 2 of it (it lies at or past an edge) shows the whole even part.
struct PictureRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};
PictureRect ShownPart(int width, int height, int srcLeft, int srcTop, int srcRight, int srcBottom);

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
    // An I420 picture the same way; null for a size or picture under 2 x 2, too few bytes, or
    // planes whose rows overlap or run past their end. No byte past a plane's end is read.
    const uint32_t* paint(const I420Picture& picture, int width, int height);

    // The frame at width x height straight into target (rows of stride bytes, a multiple of 4),
    // the same pixels the calls above make; false for an empty frame or size. An I420 frame whose
    // overlays were made at that size (or that has none) is converted into target as it is
    // scaled; others are painted in the painter's pixels and copied.
    bool paint(const VideoFrame& frame, int width, int height, uint8_t* target, size_t stride);
    // The frame painted last by the call above again, at the same size, from what the painter
    // kept of it (the picture scaled to the window, its colours converted again and its overlays
    // drawn; or the pixels); false when it keeps nothing of that frame at that size. The caller
    // says it is the same frame.
    bool repaint(const VideoFrame& frame, int width, int height, uint8_t* target, size_t stride);

    // An I420 frame's picture scaled to width x height as paint() into a caller's pixels scales
    // it, its colours not converted: contiguous I420 planes (Y rows of width bytes, then U and V
    // rows of (width + 1) / 2) into *planes, for ConvertScaled, which makes the very pixels that
    // paint makes. False (nothing made) for a composed frame, one whose overlays were made at
    // another size, or one paint refuses. What the painter kept for repaint() is gone.
    bool scale(const VideoFrame& frame, int width, int height, std::vector<uint8_t>* planes);
    // Planes made by scale() at width x height converted into target (rows of stride bytes, a
    // multiple of 4), with overlay (if any) drawn over them; false for planes too short.
    static bool ConvertScaled(const std::vector<uint8_t>& planes, int width, int height, const FrameOverlay* overlay,
                              uint8_t* target, size_t stride);

    // What every painter does with an I420 frame: paint(w, h) paints its picture at w x h and
    // returns the pixels (rows of w; null: nothing painted). A frame's overlays go over the picture
    // painted at the size they were made for, and the result is stretched to width x height
    // (nearest pixel) into stretched where that is another size. The pixels of the frame at width x
    // height, or null.
    template <typename Paint>
    static const uint32_t* WithOverlays(const VideoFrame& frame, int width, int height,
                                        std::vector<uint32_t>* stretched, const Paint& paint)
    {
        if (!frame.overlay || frame.overlayWidth <= 0 || frame.overlayHeight <= 0) {
            return paint(width, height);
        }
        const int ow = frame.overlayWidth;
        const int oh = frame.overlayHeight;
        uint32_t* const pixels = paint(ow, oh);
        if (pixels == nullptr) {
            return nullptr;
        }
        frame.overlay->draw(pixels, ow, oh, ow);
        if (ow == width && oh == height) {
            return pixels;
        }
        stretched->resize(static_cast<size_t>(width) * height);
        Stretch(pixels, ow, oh, stretched->data(), width, height);
        return stretched->data();
    }
    // Nearest-pixel stretch of width x height pixels from source pixels of sourceWidth x
    // sourceHeight (rows of their width).
    static void Stretch(const uint32_t* source, int sourceWidth, int sourceHeight, uint32_t* pixels, int width,
                        int height);

private:
    struct Scaler;
    bool paintInto(const I420Picture& picture, int width, int height, uint8_t* target, size_t stride);

    std::unique_ptr<Scaler> scaler_;
    std::vector<uint32_t> pixels_;
    std::vector<uint32_t> stretched_;  // a picture with overlays stretched to another size
    // What the last paint into a caller's pixels left for a repaint: the picture scaled to the
    // window in the scaler, or these pixels (rows of keptWidth_), or nothing.
    enum class Kept { kNothing, kScaled, kPixels };
    Kept kept_ = Kept::kNothing;
    const uint32_t* keptPixels_ = nullptr;
    int keptWidth_ = 0, keptHeight_ = 0;
};
