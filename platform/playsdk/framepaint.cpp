#include "platform/playsdk/framepaint.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libswscale/swscale.h>
}

namespace {
// Room behind a picture that libswscale's vectorised converters may write or read: they work on
// whole blocks of up to 16 pixels, past the end of the last row.
constexpr size_t kTailPixels = 64;
// Bytes past the end of a row that libswscale's vectorised horizontal scalers may read: they take
// the filter taps in whole groups, beyond the last pixel of a narrow row.
constexpr size_t kReadPast = 64;

// Points those of the source planes (width x height of luma, even) whose last row ends fewer
// than kReadPast bytes before the end of what may be read behind them at copies with that room
// behind them: in a contiguous picture the V plane, which ends the picture, and all three planes
// of a tiny picture; a decoder's planes have their buffer's padding behind them.
void CopyPlanesNearTheEnd(const uint8_t* const end[3], int width, int height, const uint8_t* planes[3], int strides[3],
                          std::vector<uint8_t>* copies)
{
    const int widths[3] = {width, width / 2, width / 2};
    const int rows[3] = {height, height / 2, height / 2};
    bool copy[3] = {};
    size_t needed = 0;
    for (int p = 0; p < 3; ++p) {
        const uint8_t* lastRowEnd = planes[p] + static_cast<size_t>(rows[p] - 1) * strides[p] + widths[p];
        copy[p] = static_cast<size_t>(end[p] - lastRowEnd) < kReadPast;
        if (copy[p]) {
            needed += static_cast<size_t>(widths[p]) * rows[p] + kReadPast;
        }
    }
    if (needed == 0) {
        return;
    }
    copies->resize(needed);
    uint8_t* at = copies->data();
    for (int p = 0; p < 3; ++p) {
        if (!copy[p]) {
            continue;
        }
        for (int row = 0; row < rows[p]; ++row) {
            std::memcpy(at + static_cast<size_t>(row) * widths[p], planes[p] + static_cast<size_t>(row) * strides[p],
                        static_cast<size_t>(widths[p]));
        }
        planes[p] = at;
        strides[p] = widths[p];
        at += static_cast<size_t>(widths[p]) * rows[p] + kReadPast;
    }
}

// The planes of the picture: its own, when each has rows of at least its width that end within
// what may be read behind it, or those of its contiguous bytes; none when neither holds.
I420Planes SourcePlanes(const I420Picture& picture)
{
    const int widths[3] = {picture.width, picture.width / 2, picture.width / 2};
    const int rows[3] = {picture.height, picture.height / 2, picture.height / 2};
    if (picture.data == nullptr) {
        const I420Planes& p = picture.planes;
        for (int i = 0; i < 3; ++i) {
            if (p.plane[i] == nullptr || p.end[i] == nullptr || p.stride[i] < widths[i] || p.end[i] < p.plane[i] ||
                static_cast<size_t>(p.end[i] - p.plane[i]) <
                    static_cast<size_t>(rows[i] - 1) * static_cast<size_t>(p.stride[i]) + widths[i]) {
                return I420Planes();
            }
        }
        return p;
    }
    const size_t luma = static_cast<size_t>(picture.width) * picture.height;
    if (picture.size < luma * 3 / 2) {
        return I420Planes();
    }
    I420Planes p;
    p.plane[0] = picture.data;
    p.plane[1] = picture.data + luma;
    p.plane[2] = picture.data + luma * 5 / 4;
    p.stride[0] = picture.width;
    p.stride[1] = p.stride[2] = picture.width / 2;
    p.end[0] = p.end[1] = p.end[2] = picture.data + picture.size;
    return p;
}
}  // namespace

struct FramePainter::Scaler {
    SwsContext* context = nullptr;
    // A cell smaller than the picture: the planes are scaled first (libswscale's vectorised
    // planar scaler) and then converted at the cell's size by the vectorised converter, which is
    // about a third cheaper than scaling straight into 32-bit pixels with the same filter.
    SwsContext* reduce = nullptr;
    SwsContext* convert = nullptr;
    std::vector<uint8_t> planes;
    std::vector<uint8_t> copies;  // source planes that end too near the end of their picture
    ~Scaler()
    {
        sws_freeContext(context);
        sws_freeContext(reduce);
        sws_freeContext(convert);
    }
};

FramePainter::FramePainter() : scaler_(std::make_unique<Scaler>()) {}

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

const uint32_t* FramePainter::paint(const VideoFrame& frame, int width, int height)
{
    if (width <= 0 || height <= 0 || frame.width <= 0 || frame.height <= 0) {
        return nullptr;
    }
    if (frame.format == VideoFrame::kRgb32) {
        if (frame.data.size() < static_cast<size_t>(frame.width) * frame.height * 4) {
            return nullptr;
        }
        pixels_.resize(static_cast<size_t>(width) * height + kTailPixels);
        uint32_t* const pixels = pixels_.data();
        for (int y = 0; y < height; ++y) {
            const uint32_t* src =
                frame.pixels() + static_cast<size_t>(static_cast<int64_t>(y) * frame.height / height) * frame.width;
            uint32_t* dst = pixels + static_cast<size_t>(y) * width;
            for (int x = 0; x < width; ++x) {
                dst[x] = src[static_cast<int64_t>(x) * frame.width / width];
            }
        }
        return pixels;
    }
    I420Picture picture;
    picture.planes = frame.i420Planes();
    if (!picture.planes) {
        return nullptr;
    }
    picture.width = frame.width;
    picture.height = frame.height;
    picture.srcLeft = frame.srcLeft;
    picture.srcTop = frame.srcTop;
    picture.srcRight = frame.srcRight;
    picture.srcBottom = frame.srcBottom;
    return paint(picture, width, height);
}

const uint32_t* FramePainter::paint(const I420Picture& frame, int width, int height)
{
    // A chroma sample covers 2 x 2 pixels and the chroma planes hold (width / 2) x (height / 2) of
    // them: an odd last column or row has none of its own, so the even part of the picture is
    // painted, and a picture under 2 x 2 has nothing to paint.
    if (width <= 0 || height <= 0 || frame.width < 2 || frame.height < 2) {
        return nullptr;
    }
    const I420Planes source = SourcePlanes(frame);
    if (!source) {
        return nullptr;
    }
    pixels_.resize(static_cast<size_t>(width) * height + kTailPixels);
    uint32_t* const pixels = pixels_.data();
    const int evenWidth = frame.width & ~1;
    const int evenHeight = frame.height & ~1;
    int left = 0, top = 0, right = evenWidth, bottom = evenHeight;
    // The source rectangle cut to that part on even edges; one that keeps less than 2 x 2 of it
    // (it lies at or past an edge) shows the whole picture, as an empty one does.
    if (static_cast<int64_t>(frame.srcRight) > static_cast<int64_t>(frame.srcLeft) + 1 &&
        static_cast<int64_t>(frame.srcBottom) > static_cast<int64_t>(frame.srcTop) + 1) {
        const int cutLeft = std::clamp(frame.srcLeft, 0, evenWidth) & ~1;
        const int cutTop = std::clamp(frame.srcTop, 0, evenHeight) & ~1;
        const int cutRight = std::clamp(frame.srcRight, 0, evenWidth) & ~1;
        const int cutBottom = std::clamp(frame.srcBottom, 0, evenHeight) & ~1;
        if (cutRight - cutLeft >= 2 && cutBottom - cutTop >= 2) {
            left = cutLeft;
            top = cutTop;
            right = cutRight;
            bottom = cutBottom;
        }
    }
    // A window smaller than the picture (a cell of the grid) takes the two-tap filter: a third of
    // the work of the full bilinear reduction, which reads every source pixel several times.
    const int sourceWidth = right - left;
    const int sourceHeight = bottom - top;
    const bool reduced = width < sourceWidth && height < sourceHeight;
    const uint8_t* planes[3] = {
        source.plane[0] + static_cast<size_t>(top) * source.stride[0] + left,
        source.plane[1] + static_cast<size_t>(top / 2) * source.stride[1] + left / 2,
        source.plane[2] + static_cast<size_t>(top / 2) * source.stride[2] + left / 2,
    };
    int strides[3] = {source.stride[0], source.stride[1], source.stride[2]};
    CopyPlanesNearTheEnd(source.end, sourceWidth, sourceHeight, planes, strides, &scaler_->copies);
    uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(pixels)};
    int dstStride[1] = {width * 4};
    if (reduced) {
        Scaler& s = *scaler_;
        s.reduce = sws_getCachedContext(s.reduce, sourceWidth, sourceHeight, AV_PIX_FMT_YUV420P, width, height,
                                        AV_PIX_FMT_YUV420P, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
        s.convert = sws_getCachedContext(s.convert, width, height, AV_PIX_FMT_YUV420P, width, height, AV_PIX_FMT_BGRA,
                                         SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
        if (s.reduce == nullptr || s.convert == nullptr) {
            return nullptr;
        }
        const int chromaWidth = (width + 1) / 2;
        const int chromaHeight = (height + 1) / 2;
        const size_t lumaSize = static_cast<size_t>(width) * height;
        const size_t chromaSize = static_cast<size_t>(chromaWidth) * chromaHeight;
        s.planes.resize(lumaSize + 2 * chromaSize + kTailPixels);
        uint8_t* small[3] = {s.planes.data(), s.planes.data() + lumaSize, s.planes.data() + lumaSize + chromaSize};
        int smallStrides[3] = {width, chromaWidth, chromaWidth};
        sws_scale(s.reduce, planes, strides, 0, sourceHeight, small, smallStrides);
        const uint8_t* const reducedPlanes[3] = {small[0], small[1], small[2]};
        sws_scale(s.convert, reducedPlanes, smallStrides, 0, height, dst, dstStride);
        return pixels;
    }
    scaler_->context = sws_getCachedContext(scaler_->context, sourceWidth, sourceHeight, AV_PIX_FMT_YUV420P, width,
                                            height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (scaler_->context == nullptr) {
        return nullptr;
    }
    sws_scale(scaler_->context, planes, strides, 0, sourceHeight, dst, dstStride);
    return pixels;
}
