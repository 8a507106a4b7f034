#include "platform/playsdk/framepaint.h"

#include <algorithm>

extern "C" {
#include <libswscale/swscale.h>
}

namespace {
// Room behind a picture that libswscale's vectorised converters may write or read: they work on
// whole blocks of up to 16 pixels, past the end of the last row.
constexpr size_t kTailPixels = 64;
}  // namespace

struct FramePainter::Scaler {
    SwsContext* context = nullptr;
    // A cell smaller than the picture: the planes are scaled first (libswscale's vectorised
    // planar scaler) and then converted at the cell's size by the vectorised converter, which is
    // about a third cheaper than scaling straight into 32-bit pixels with the same filter.
    SwsContext* reduce = nullptr;
    SwsContext* convert = nullptr;
    std::vector<uint8_t> planes;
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
    picture.data = frame.data.data();
    picture.size = frame.data.size();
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
    if (width <= 0 || height <= 0 || frame.data == nullptr || frame.width <= 0 || frame.height <= 0) {
        return nullptr;
    }
    pixels_.resize(static_cast<size_t>(width) * height + kTailPixels);
    uint32_t* const pixels = pixels_.data();
    size_t luma = static_cast<size_t>(frame.width) * frame.height;
    if (frame.size < luma * 3 / 2) {
        return nullptr;
    }
    int left = 0, top = 0, right = frame.width, bottom = frame.height;
    if (frame.srcRight > frame.srcLeft + 1 && frame.srcBottom > frame.srcTop + 1) {
        left = std::clamp(frame.srcLeft, 0, frame.width) & ~1;
        top = std::clamp(frame.srcTop, 0, frame.height) & ~1;
        right = std::clamp(frame.srcRight, left + 2, frame.width) & ~1;
        bottom = std::clamp(frame.srcBottom, top + 2, frame.height) & ~1;
    }
    // A window smaller than the picture (a cell of the grid) takes the two-tap filter: a third of
    // the work of the full bilinear reduction, which reads every source pixel several times.
    const int sourceWidth = right - left;
    const int sourceHeight = bottom - top;
    const bool reduced = width < sourceWidth && height < sourceHeight;
    int cw = frame.width / 2;
    const uint8_t* planes[3] = {
        frame.data + static_cast<size_t>(top) * frame.width + left,
        frame.data + luma + static_cast<size_t>(top / 2) * cw + left / 2,
        frame.data + luma * 5 / 4 + static_cast<size_t>(top / 2) * cw + left / 2,
    };
    int strides[3] = {frame.width, cw, cw};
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
