// A window's pictures converted and scaled on the video card: the three planes of a new picture go
// up as textures once, and a shader converts them (BT.601, video range) and scales them (bilinear)
// into the window's size when it paints; the result comes back as the window's pixels, and the
// overlays that ride on the picture are drawn over it as the software painter draws them (one
// routine serves both, FramePainter::WithOverlays, and one rule for the part of the picture shown,
// ShownPart). Composed (RGB32) frames are the window's software painter's.
//
// One OpenGL context serves every window of the process; where none can be made (the offscreen
// platform, a display without GL), where the display offers no direct rendering (no context is
// made then: it would draw on the processor), or where the one made draws on the processor
// (Mesa's llvmpipe and the like, slower than the software painter), Available() says why and
// windows paint in software.
//
// Threads: the UI thread only (after the QGuiApplication is made).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/playsdk/framepaint.h"
#include "platform/surface/videosurface.h"

namespace qel::videownd {

class CardPainter {
public:
    CardPainter();
    ~CardPainter();
    CardPainter(const CardPainter&) = delete;
    CardPainter& operator=(const CardPainter&) = delete;

    // Whether the process's context for the card path is made (made on the first call); when it
    // is not, why.
    static bool Available(std::string* reason = nullptr);
    // Drops the process's context and its shader for the rest of the process (windows paint in
    // software after it); the application object calls it as it closes.
    static void Release();
    // Tests: take a context that draws on the processor too (before the first Available()).
    static void AllowSoftwareGl();
    // Tests: make the context whatever the display offers, to look at its renderer (before the
    // first Available()).
    static void ProbeAnyDisplay();
    // Tests: refuse the context with this reason as a display without GL does (empty: no longer).
    static void RefuseContext(const std::string& reason);

    // An I420 frame at width x height as xRGB pixels 0xFFRRGGBB (rows of width pixels, valid until
    // the next call), its overlays drawn as the software painter draws them; null for an empty frame
    // or size, a composed (RGB32) frame (the window's software painter paints those), or without a
    // context.
    const uint32_t* paint(const VideoFrame& frame, int width, int height);
    // Pictures uploaded to the card (one per new picture).
    uint64_t Uploads() const { return uploads_; }

private:
    struct Gl;
    bool paintPlanes(const VideoFrame& frame, int width, int height);

    std::unique_ptr<Gl> gl_;
    std::vector<uint32_t> pixels_;
    std::vector<uint32_t> stretched_;
    // The picture in the textures: the frame and its sequence.
    const VideoFrame* uploaded_ = nullptr;
    uint64_t uploadedSequence_ = 0;
    uint64_t uploads_ = 0;
};

}  // namespace qel::videownd
