#include "platform/playsdk/framepaint.h"

#include <algorithm>

extern "C" {
#include <libswscale/swscale.h>
}

struct FramePainter::Scaler {
    SwsContext* context = nullptr;
    ~Scaler() { sws_freeContext(context); }
};

FramePainter::FramePainter() : scaler_(std::make_unique<Scaler>()) {}

FramePainter::~FramePainter() = default;

bool FramePainter::paint(const VideoFrame& frame, int width, int height, std::vector<uint32_t>* out)
{
    if (width <= 0 || height <= 0 || frame.width <= 0 || frame.height <= 0) {
        return false;
    }
    out->resize(static_cast<size_t>(width) * height);
    if (frame.format == VideoFrame::kRgb32) {
        if (frame.data.size() < static_cast<size_t>(frame.width) * frame.height * 4) {
            return false;
        }
        for (int y = 0; y < height; ++y) {
            const uint32_t* src =
                frame.pixels() + static_cast<size_t>(static_cast<int64_t>(y) * frame.height / height) * frame.width;
            uint32_t* dst = out->data() + static_cast<size_t>(y) * width;
            for (int x = 0; x < width; ++x) {
                dst[x] = src[static_cast<int64_t>(x) * frame.width / width];
            }
        }
        return true;
    }
    size_t luma = static_cast<size_t>(frame.width) * frame.height;
    if (frame.data.size() < luma * 3 / 2) {
        return false;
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
    const int flags = width < sourceWidth && height < sourceHeight ? SWS_FAST_BILINEAR : SWS_BILINEAR;
    scaler_->context = sws_getCachedContext(scaler_->context, sourceWidth, sourceHeight, AV_PIX_FMT_YUV420P, width,
                                            height, AV_PIX_FMT_BGRA, flags, nullptr, nullptr, nullptr);
    if (scaler_->context == nullptr) {
        return false;
    }
    int cw = frame.width / 2;
    const uint8_t* planes[3] = {
        frame.data.data() + static_cast<size_t>(top) * frame.width + left,
        frame.data.data() + luma + static_cast<size_t>(top / 2) * cw + left / 2,
        frame.data.data() + luma * 5 / 4 + static_cast<size_t>(top / 2) * cw + left / 2,
    };
    int strides[3] = {frame.width, cw, cw};
    uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(out->data())};
    int dstStride[1] = {width * 4};
    sws_scale(scaler_->context, planes, strides, 0, bottom - top, dst, dstStride);
    return true;
}
