#include "platform/playsdk/framepaint.h"

#include <libyuv/convert_argb.h>
#include <libyuv/cpu_id.h>
#include <libyuv/planar_functions.h>
#include <libyuv/scale.h>

#include <algorithm>

#include "platform/playsdk/columnfilter.h"

namespace {
// I420 planes of width x height laid out in a buffer of their own (chroma rounded up).
void LayOut(std::vector<uint8_t>* buffer, int width, int height, uint8_t* planes[3], int strides[3])
{
    const int chromaWidth = (width + 1) / 2;
    const size_t lumaSize = static_cast<size_t>(width) * height;
    const size_t chromaSize = static_cast<size_t>(chromaWidth) * ((height + 1) / 2);
    buffer->resize(lumaSize + 2 * chromaSize);
    planes[0] = buffer->data();
    planes[1] = planes[0] + lumaSize;
    planes[2] = planes[1] + chromaSize;
    strides[0] = width;
    strides[1] = chromaWidth;
    strides[2] = chromaWidth;
}

// The planes of the picture: its own, when they hold it, or those of its contiguous bytes; none
// when neither holds.
I420Planes SourcePlanes(const I420Picture& picture)
{
    if (picture.data == nullptr) {
        return picture.planes.holds(picture.width, picture.height) ? picture.planes : I420Planes();
    }
    return I420Planes::Contiguous(picture.data, picture.size, picture.width, picture.height);
}

// The I420 picture of a frame (no planes: none).
I420Picture PictureOf(const VideoFrame& frame)
{
    I420Picture picture;
    picture.planes = frame.i420Planes();
    picture.width = frame.width;
    picture.height = frame.height;
    picture.srcLeft = frame.srcLeft;
    picture.srcTop = frame.srcTop;
    picture.srcRight = frame.srcRight;
    picture.srcBottom = frame.srcBottom;
    return picture;
}

// Whether a frame is painted straight into the caller's pixels: an I420 picture whose overlays, if
// any, were made at the size it is painted at.
bool PaintsStraight(const VideoFrame& frame, int width, int height)
{
    return frame.format == VideoFrame::kI420 &&
           (!frame.overlay || frame.overlayWidth <= 0 || frame.overlayHeight <= 0 ||
            (frame.overlayWidth == width && frame.overlayHeight == height));
}

void DrawOverlay(const VideoFrame& frame, uint8_t* target, size_t stride, int width, int height)
{
    if (frame.overlay && frame.overlayWidth > 0 && frame.overlayHeight > 0) {
        frame.overlay->draw(reinterpret_cast<uint32_t*>(target), width, height, static_cast<int>(stride / 4));
    }
}

void CopyRows(const uint32_t* pixels, int width, int height, uint8_t* target, size_t stride)
{
    for (int y = 0; y < height; ++y) {
        std::copy_n(pixels + static_cast<size_t>(y) * width, width,
                    reinterpret_cast<uint32_t*>(target + static_cast<size_t>(y) * stride));
    }
}
}  // namespace

// Where a bilinear filter between rows takes each of rows output rows from sourceRows rows, as
// libyuv's bilinear scaling places them: the row above and the weight of the row below it in
// 256ths (0: the row as it is). A reduction centres each output on the rows it covers, an
// enlargement puts the first and last outputs on the first and last rows.
struct RowFilter {
    int sourceRows = 0, rows = 0;
    std::vector<int32_t> above;
    std::vector<uint8_t> below;

    RowFilter() = default;
    RowFilter(int from, int to)
        : sourceRows(from), rows(to), above(static_cast<size_t>(to)), below(static_cast<size_t>(to))
    {
        int64_t position = 0, step = 0;
        if (to <= from) {
            step = (static_cast<int64_t>(from) << 16) / to;
            position = step / 2 - 32768;
        } else if (from > 1 && to > 1) {
            step = ((static_cast<int64_t>(from) << 16) - 0x00010001) / (to - 1);
        }
        const int64_t last = from > 1 ? (static_cast<int64_t>(from - 1) << 16) - 1 : 0;
        for (int i = 0; i < to; ++i, position += step) {
            const int64_t at = std::clamp<int64_t>(position, 0, last);
            above[static_cast<size_t>(i)] = static_cast<int32_t>(at >> 16);
            below[static_cast<size_t>(i)] = static_cast<uint8_t>((at >> 8) & 255);
        }
    }

    // Output row i of a plane (rows of width samples at stride), into out; the source row itself
    // when it needs no mixing.
    const uint8_t* row(const uint8_t* plane, int stride, int width, int i, uint8_t* out) const
    {
        const uint8_t* a = plane + static_cast<ptrdiff_t>(above[static_cast<size_t>(i)]) * stride;
        const int weight = below[static_cast<size_t>(i)];
        if (weight == 0) {
            return a;
        }
        libyuv::InterpolatePlane(a, 0, a + stride, 0, out, 0, width, 1, weight);
        return out;
    }
};

namespace {
// What a paint needs only while it runs, shared by the painters of a thread (the windows of a grid
// all paint on the UI thread), so that it stays in the processor's cache from one window to the
// next: the picture halved, in turns, and a row mixed between two.
struct PaintScratch {
    std::vector<uint8_t> halves[2];
    std::vector<uint8_t> mixed;
};

PaintScratch& ThreadScratch()
{
    thread_local PaintScratch scratch;
    return scratch;
}
}  // namespace

struct FramePainter::Scaler {
    ColumnFilter luma, chroma;       // along the rows, for the last widths
    RowFilter lumaRows, chromaRows;  // between them, for the last heights
    std::vector<uint8_t> window;     // the picture at the window's size (I420), halved or filtered
    // The picture at the window's size that the last scale converted: its planes (in window),
    // none (width 0) when it converted the source's own.
    const uint8_t* scaled[3] = {};
    int scaledStrides[3] = {};
    int scaledWidth = 0, scaledHeight = 0;

    bool scale(const uint8_t* const planes[3], const int strides[3], int sourceWidth, int sourceHeight, uint8_t* argb,
               size_t stride, int width, int height);
    // The scaled picture's colours converted again into argb (rows of stride bytes).
    bool convertScaled(uint8_t* argb, size_t stride) const
    {
        return scaledWidth > 0 &&
               libyuv::I420ToARGB(scaled[0], scaledStrides[0], scaled[1], scaledStrides[1], scaled[2], scaledStrides[2],
                                  argb, static_cast<int>(stride), scaledWidth, scaledHeight) == 0;
    }
};

// Steps by what they cost: a 2 x 2 box (libyuv) is cheap, and so are the bilinear filters between
// rows (RowFilter) and along them (ColumnFilter); the conversion (libyuv) costs about as much as the
// box. The picture is halved while it is at least 1.9 times the window each way (each pixel the
// average of 2 x 2, against aliasing in a grid cell); a picture a little under twice the window
// (D1 in a cell of a 16-window grid, 704 for 358 columns) is halved too and then filtered up by a
// few percent, which comes closer to its area average than a two-tap filter that reduces it almost
// twice. Then the window's rows are made a strip at a time in one pass: each filtered between rows
// and along them, and the strip converted while it is in the processor's first cache; the strips
// stay behind as the picture at the window's size, which a repaint converts again. Every filter
// has exact weights (a flat colour stays exact); libyuv's bilinear filter of 32-bit pixels darkens
// them by a level or two, so pixels are not filtered after the conversion. No step reads a byte
// outside the rows it is given.
bool FramePainter::Scaler::scale(const uint8_t* const planes[3], const int strides[3], int sourceWidth,
                                 int sourceHeight, uint8_t* argb, size_t stride, int width, int height)
{
    scaledWidth = 0;
    scaledHeight = 0;
    const int argbStride = static_cast<int>(stride);
    const uint8_t* from[3] = {planes[0], planes[1], planes[2]};
    int fromStrides[3] = {strides[0], strides[1], strides[2]};
    int w = sourceWidth, h = sourceHeight;
    uint8_t* to[3] = {};
    int toStrides[3] = {};
    PaintScratch& scratch = ThreadScratch();
    for (int halvings = 0; 10 * w >= 19 * width && 10 * h >= 19 * height; ++halvings) {
        // Halved to the window's size, the picture is what the window keeps.
        const bool last = w / 2 == width && h / 2 == height;
        LayOut(last ? &window : &scratch.halves[halvings % 2], w / 2, h / 2, to, toStrides);
        if (libyuv::I420Scale(from[0], fromStrides[0], from[1], fromStrides[1], from[2], fromStrides[2], w, h, to[0],
                              toStrides[0], to[1], toStrides[1], to[2], toStrides[2], w / 2, h / 2,
                              libyuv::kFilterBox) != 0) {
            return false;
        }
        w /= 2;
        h /= 2;
        std::copy(to, to + 3, from);
        std::copy(toStrides, toStrides + 3, fromStrides);
    }
    const auto keep = [&](uint8_t* const kept[3], const int keptStrides[3]) {
        std::copy(kept, kept + 3, scaled);
        std::copy(keptStrides, keptStrides + 3, scaledStrides);
        scaledWidth = width;
        scaledHeight = height;
    };
    if (width == w && height == h && argb == nullptr) {  // scaled only
        if (to[0] == nullptr) {                          // the picture's own planes, at the window's size
            LayOut(&window, width, height, to, toStrides);
            libyuv::I420Copy(from[0], fromStrides[0], from[1], fromStrides[1], from[2], fromStrides[2], to[0],
                             toStrides[0], to[1], toStrides[1], to[2], toStrides[2], width, height);
        }
        keep(to, toStrides);
        return true;
    }
    if (width == w && height == h) {
        if (libyuv::I420ToARGB(from[0], fromStrides[0], from[1], fromStrides[1], from[2], fromStrides[2], argb,
                               argbStride, width, height) != 0) {
            return false;
        }
        if (to[0] != nullptr) {  // halved into window
            keep(to, toStrides);
        }
        return true;
    }
    const int chromaWidth = (width + 1) / 2;
    const int sourceChromaWidth = (w + 1) / 2;
    if (height != lumaRows.rows || h != lumaRows.sourceRows) {
        lumaRows = RowFilter(h, height);
        chromaRows = RowFilter((h + 1) / 2, (height + 1) / 2);
    }
    if (width != w && (luma.sourceWidth() != w || luma.width() != width)) {
        luma = ColumnFilter(w, width);
        chroma = ColumnFilter(sourceChromaWidth, chromaWidth);
    }
    constexpr int kStripRows = 16;  // luma rows; half as many of each chroma plane
    uint8_t* windowPlanes[3] = {};
    int windowStrides[3] = {};
    LayOut(&window, width, height, windowPlanes, windowStrides);
    std::vector<uint8_t>& mixed = scratch.mixed;
    mixed.resize(static_cast<size_t>(w));
    // One output row of a plane: mixed between its two rows (when the height changes), then
    // filtered along it (when the width does), into out.
    const auto makeRow = [&](const uint8_t* plane, int stride, int sourceRowWidth, int rowWidth, const RowFilter& rows,
                             const ColumnFilter& columns, int i, uint8_t* out) {
        const uint8_t* row = height != h ? rows.row(plane, stride, sourceRowWidth, i, width != w ? mixed.data() : out)
                                         : plane + static_cast<ptrdiff_t>(i) * stride;
        if (width != w) {
            columns.apply(row, out);
        } else if (row != out) {
            std::copy(row, row + rowWidth, out);
        }
    };
    for (int top = 0; top < height; top += kStripRows) {
        const int rows = std::min(kStripRows, height - top);
        uint8_t* const stripY = windowPlanes[0] + static_cast<size_t>(top) * width;
        uint8_t* const stripU = windowPlanes[1] + static_cast<size_t>(top / 2) * chromaWidth;
        uint8_t* const stripV = windowPlanes[2] + static_cast<size_t>(top / 2) * chromaWidth;
        for (int r = 0; r < rows; ++r) {
            makeRow(from[0], fromStrides[0], w, width, lumaRows, luma, top + r,
                    stripY + static_cast<size_t>(r) * width);
        }
        for (int r = 0; r < (rows + 1) / 2; ++r) {
            const int i = top / 2 + r;
            makeRow(from[1], fromStrides[1], sourceChromaWidth, chromaWidth, chromaRows, chroma, i,
                    stripU + static_cast<size_t>(r) * chromaWidth);
            makeRow(from[2], fromStrides[2], sourceChromaWidth, chromaWidth, chromaRows, chroma, i,
                    stripV + static_cast<size_t>(r) * chromaWidth);
        }
        if (argb != nullptr &&
            libyuv::I420ToARGB(stripY, width, stripU, chromaWidth, stripV, chromaWidth,
                               argb + static_cast<size_t>(top) * stride, argbStride, width, rows) != 0) {
            return false;
        }
    }
    keep(windowPlanes, windowStrides);
    return true;
}

FramePainter::FramePainter() : scaler_(std::make_unique<Scaler>())
{
    // libyuv picks its row functions by flags it detects on first use and keeps in a plain
    // variable: detected once here, before any painter of any thread paints.
    static const int cpuFlags = libyuv::InitCpuFlags();
    static_cast<void>(cpuFlags);
}

FramePainter::~FramePainter() = default;

bool FramePainter::paint(const VideoFrame& frame, int width, int height, std::vector<uint32_t>* out)
{
    const uint32_t* pixels = paint(frame, width, height);
    if (pixels == nullptr) {
        return false;
    }
    out->assign(pixels, pixels + static_cast<size_t>(width) * height);
    return true;
}

void FramePainter::Stretch(const uint32_t* source, int sourceWidth, int sourceHeight, uint32_t* pixels, int width,
                           int height)
{
    for (int y = 0; y < height; ++y) {
        const uint32_t* src =
            source + static_cast<size_t>(static_cast<int64_t>(y) * sourceHeight / height) * sourceWidth;
        uint32_t* dst = pixels + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            dst[x] = src[static_cast<int64_t>(x) * sourceWidth / width];
        }
    }
}

const uint32_t* FramePainter::paint(const VideoFrame& frame, int width, int height)
{
    kept_ = Kept::kNothing;  // its pixels and the scaler's picture are this one's now
    if (width <= 0 || height <= 0 || frame.width <= 0 || frame.height <= 0) {
        return nullptr;
    }
    if (frame.format == VideoFrame::kRgb32) {
        if (frame.data.size() < static_cast<size_t>(frame.width) * frame.height * 4) {
            return nullptr;
        }
        pixels_.resize(static_cast<size_t>(width) * height);
        Stretch(frame.pixels(), frame.width, frame.height, pixels_.data(), width, height);
        return pixels_.data();
    }
    const I420Picture picture = PictureOf(frame);
    if (!picture.planes) {
        return nullptr;
    }
    return WithOverlays(frame, width, height, &stretched_,
                        [&](int w, int h) { return paint(picture, w, h) != nullptr ? pixels_.data() : nullptr; });
}

PictureRect ShownPart(int width, int height, int srcLeft, int srcTop, int srcRight, int srcBottom)
{
    const int evenWidth = std::max(width, 0) & ~1;
    const int evenHeight = std::max(height, 0) & ~1;
    PictureRect part{0, 0, evenWidth, evenHeight};
    if (static_cast<int64_t>(srcRight) > static_cast<int64_t>(srcLeft) + 1 &&
        static_cast<int64_t>(srcBottom) > static_cast<int64_t>(srcTop) + 1) {
        const int cutLeft = std::clamp(srcLeft, 0, evenWidth) & ~1;
        const int cutTop = std::clamp(srcTop, 0, evenHeight) & ~1;
        const int cutRight = std::clamp(srcRight, 0, evenWidth) & ~1;
        const int cutBottom = std::clamp(srcBottom, 0, evenHeight) & ~1;
        if (cutRight - cutLeft >= 2 && cutBottom - cutTop >= 2) {
            part = PictureRect{cutLeft, cutTop, cutRight, cutBottom};
        }
    }
    return part;
}

const uint32_t* FramePainter::paint(const I420Picture& frame, int width, int height)
{
    kept_ = Kept::kNothing;  // the scaler's picture is this one's now
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    pixels_.resize(static_cast<size_t>(width) * height);
    return paintInto(frame, width, height, reinterpret_cast<uint8_t*>(pixels_.data()), static_cast<size_t>(width) * 4)
               ? pixels_.data()
               : nullptr;
}

bool FramePainter::paintInto(const I420Picture& frame, int width, int height, uint8_t* target, size_t stride)
{
    // A chroma sample covers 2 x 2 pixels and the chroma planes hold (width / 2) x (height / 2) of
    // them: an odd last column or row has none of its own, so the even part of the picture is
    // painted, and a picture under 2 x 2 has nothing to paint.
    if (width <= 0 || height <= 0 || frame.width < 2 || frame.height < 2) {
        return false;
    }
    const I420Planes source = SourcePlanes(frame);
    if (!source) {
        return false;
    }
    const PictureRect part =
        ShownPart(frame.width, frame.height, frame.srcLeft, frame.srcTop, frame.srcRight, frame.srcBottom);
    const int left = part.left, top = part.top;
    const int sourceWidth = part.right - part.left;
    const int sourceHeight = part.bottom - part.top;
    const uint8_t* planes[3] = {
        source.plane[0] + static_cast<size_t>(top) * source.stride[0] + left,
        source.plane[1] + static_cast<size_t>(top / 2) * source.stride[1] + left / 2,
        source.plane[2] + static_cast<size_t>(top / 2) * source.stride[2] + left / 2,
    };
    int strides[3] = {source.stride[0], source.stride[1], source.stride[2]};
    return scaler_->scale(planes, strides, sourceWidth, sourceHeight, target, stride, width, height);
}

bool FramePainter::paint(const VideoFrame& frame, int width, int height, uint8_t* target, size_t stride)
{
    kept_ = Kept::kNothing;
    keptPixels_ = nullptr;
    if (width <= 0 || height <= 0 || frame.width <= 0 || frame.height <= 0) {
        return false;
    }
    if (PaintsStraight(frame, width, height)) {
        const I420Picture picture = PictureOf(frame);
        if (!picture.planes || !paintInto(picture, width, height, target, stride)) {
            return false;
        }
        DrawOverlay(frame, target, stride, width, height);
        kept_ = Kept::kScaled;
    } else {
        keptPixels_ = paint(frame, width, height);
        if (keptPixels_ == nullptr) {
            return false;
        }
        CopyRows(keptPixels_, width, height, target, stride);
        kept_ = Kept::kPixels;
    }
    keptWidth_ = width;
    keptHeight_ = height;
    return true;
}

bool FramePainter::scale(const VideoFrame& frame, int width, int height, std::vector<uint8_t>* planes)
{
    kept_ = Kept::kNothing;
    keptPixels_ = nullptr;
    if (width <= 0 || height <= 0 || frame.width <= 0 || frame.height <= 0 || !PaintsStraight(frame, width, height)) {
        return false;
    }
    const I420Picture picture = PictureOf(frame);
    if (!picture.planes) {
        return false;
    }
    // The scaler makes the picture in its window planes: the caller's buffer for this once.
    std::swap(scaler_->window, *planes);
    const bool scaled = paintInto(picture, width, height, nullptr, 0) && scaler_->scaledWidth == width &&
                        scaler_->scaledHeight == height && scaler_->scaled[0] == scaler_->window.data();
    std::swap(scaler_->window, *planes);
    scaler_->scaledWidth = scaler_->scaledHeight = 0;
    return scaled;
}

bool FramePainter::ConvertScaled(const std::vector<uint8_t>& planes, int width, int height, const FrameOverlay* overlay,
                                 uint8_t* target, size_t stride)
{
    if (width <= 0 || height <= 0) {
        return false;
    }
    const int chromaWidth = (width + 1) / 2;
    const size_t luma = static_cast<size_t>(width) * height;
    const size_t chroma = static_cast<size_t>(chromaWidth) * ((height + 1) / 2);
    if (planes.size() < luma + 2 * chroma ||
        libyuv::I420ToARGB(planes.data(), width, planes.data() + luma, chromaWidth, planes.data() + luma + chroma,
                           chromaWidth, target, static_cast<int>(stride), width, height) != 0) {
        return false;
    }
    if (overlay != nullptr) {
        overlay->draw(reinterpret_cast<uint32_t*>(target), width, height, static_cast<int>(stride / 4));
    }
    return true;
}

bool FramePainter::repaint(const VideoFrame& frame, int width, int height, uint8_t* target, size_t stride)
{
    if (kept_ == Kept::kNothing || width != keptWidth_ || height != keptHeight_) {
        return false;
    }
    if (kept_ == Kept::kPixels) {
        CopyRows(keptPixels_, width, height, target, stride);
        return true;
    }
    // A picture painted at its own size was converted from its own planes, which the frame holds.
    const bool converted = scaler_->scaledWidth == width && scaler_->scaledHeight == height
                               ? scaler_->convertScaled(target, stride)
                               : paintInto(PictureOf(frame), width, height, target, stride);
    if (!converted) {
        return false;
    }
    DrawOverlay(frame, target, stride, width, height);
    return true;
}
