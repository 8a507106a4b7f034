/*
 * Turns one planar 4:2:0 picture into a JPEG or BMP image, and packed RGB pixels into a PNG,
 * either in memory or as a file. A picture is first checked against its stated size. JPEG and PNG
 * then share one libavcodec path that differs only in how the context is tuned and where the
 * frame's planes point, while BMP is laid out byte by byte. The file-writing functions encode into
 * a local vector and write it only if encoding succeeded, so a refused picture never touches the
 * path. No state is kept between calls.
 */
#include "platform/playsdk/picturefile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/log/clogger.h"
#include "base/ov_api/ov_file.h"
#include "platform/playsdk/yuvpixels.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

// The file appears whole or not at all (a program watching for it never reads a part of it).
bool writeAll(const std::string& path, const uint8_t* data, size_t size)
{
    // The result is an errno-style number, 0 for success, which is why strerror can put it into
    // words for the log.
    const int error = OV_WriteFile(path, data, size);
    if (error != 0) {
        QEL_LOG(LOG_WARNING, "playsdk: cannot write %s: %s", path.c_str(), strerror(error));
    }
    return error == 0;
}

// The sign checks come first because a negative side would turn into a huge size_t in the product.
// A 704 x 576 picture needs 405504 * 3 / 2 = 608256 bytes; a longer buffer passes and its tail is
// ignored.
bool pictureFits(size_t size, int width, int height)
{
    return width > 0 && height > 0 && width <= 16384 && height <= 16384 &&
           size >= static_cast<size_t>(width) * height * 3 / 2;
}

// Appends the low bytes of value, lowest first, whatever the host's byte order: 54 in 4 bytes
// becomes 36 00 00 00 in hex.
void putLe(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

// One picture through a libavcodec encoder: tune sets the context up before it opens, fill points
// the frame at the picture. False when the encoder is missing or refuses.
bool encodeOnePicture(AVCodecID id, AVPixelFormat format, int width, int height,
                      const std::function<void(AVCodecContext*)>& tune,
                      const std::function<void(AVFrame*, const AVCodecContext*)>& fill, std::vector<uint8_t>* out)
{
    const AVCodec* codec = avcodec_find_encoder(id);
    if (codec == nullptr) {
        return false;
    }
    // The libavcodec free functions take the address of a pointer, so each deleter passes the
    // address of its own copy. With these owners every early return below releases whatever was
    // allocated.
    auto freeContext = [](AVCodecContext* c) { avcodec_free_context(&c); };
    std::unique_ptr<AVCodecContext, decltype(freeContext)> context(avcodec_alloc_context3(codec), freeContext);
    auto freeFrame = [](AVFrame* f) { av_frame_free(&f); };
    std::unique_ptr<AVFrame, decltype(freeFrame)> frame(av_frame_alloc(), freeFrame);
    auto freePacket = [](AVPacket* p) { av_packet_free(&p); };
    std::unique_ptr<AVPacket, decltype(freePacket)> packet(av_packet_alloc(), freePacket);
    if (!context || !frame || !packet) {
        return false;
    }
    context->width = width;
    context->height = height;
    context->pix_fmt = format;
    // A video encoder needs a time base before it opens; with a single frame the value sets no
    // pace.
    context->time_base = AVRational{1, 25};
    tune(context.get());
    if (avcodec_open2(context.get(), codec, nullptr) < 0) {
        return false;
    }
    frame->format = format;
    frame->width = width;
    frame->height = height;
    // Runs after the open because the JPEG filler reads the quality from the context. The frame
    // only borrows the caller's memory, which must stay valid until this function returns.
    fill(frame.get(), context.get());
    // The null frame starts the flush, so an encoder that holds pictures back still gives out its
    // packet below.
    if (avcodec_send_frame(context.get(), frame.get()) < 0 || avcodec_send_frame(context.get(), nullptr) < 0) {
        return false;
    }
    if (avcodec_receive_packet(context.get(), packet.get()) < 0) {
        return false;
    }
    // The bytes are copied because the packet is freed on return. Until this point out is
    // untouched, so a failure leaves it as it was.
    out->assign(packet->data, packet->data + packet->size);
    return true;
}

}  // namespace

bool EncodeJpeg(const unsigned char* picture, size_t size, int width, int height, bool vuOrder, int quality,
                std::vector<uint8_t>* out)
{
    // Odd sides are refused because the chroma planes are taken as exactly width / 2 by height /
    // 2, with the second one starting at luma * 5 / 4.
    if (!pictureFits(size, width, height) || (width & 1) || (height & 1)) {
        return false;
    }
    // Quality 100 is the finest quantiser; lower qualities coarsen it linearly up to 31.
    const int q = 1 + (100 - std::min(std::max(quality, 1), 100)) * 30 / 99;
    // For 704 x 576 the luma plane is 405504 bytes, so the chroma planes start at 405504 and
    // 506880.
    const size_t luma = static_cast<size_t>(width) * height;
    return encodeOnePicture(
        AV_CODEC_ID_MJPEG, AV_PIX_FMT_YUVJ420P, width, height,
        [q](AVCodecContext* context) {
            // The flag asks for a fixed quantiser instead of a bit rate. global_quality is in
            // lambda units, hence the factor, and equal qmin and qmax leave the encoder no other
            // choice. Quality 90 gives q = 1 + 10 * 30 / 99 = 4, and quality 0 is clamped to 1,
            // which gives 31.
            context->flags |= AV_CODEC_FLAG_QSCALE;
            context->global_quality = FF_QP2LAMBDA * q;
            context->qmin = context->qmax = q;
        },
        [&](AVFrame* frame, const AVCodecContext* context) {
            frame->quality = context->global_quality;
            // AVFrame has no const planes, but an encoder only reads its input, so the cast does
            // not let the picture change.
            frame->data[0] = const_cast<uint8_t*>(picture);
            // The pixel format wants U in plane 1 and V in plane 2, so a V-first picture is
            // handled by swapping the two offsets, with no copying.
            frame->data[1] = const_cast<uint8_t*>(picture + (vuOrder ? luma * 5 / 4 : luma));
            frame->data[2] = const_cast<uint8_t*>(picture + (vuOrder ? luma : luma * 5 / 4));
            frame->linesize[0] = width;
            frame->linesize[1] = frame->linesize[2] = width / 2;
        },
        out);
}

bool WriteJpegFile(const unsigned char* picture, size_t size, int width, int height, bool vuOrder, int quality,
                   const std::string& path)
{
    std::vector<uint8_t> jpeg;
    return EncodeJpeg(picture, size, width, height, vuOrder, quality, &jpeg) &&
           writeAll(path, jpeg.data(), jpeg.size());
}

bool EncodeBmp(const unsigned char* picture, size_t size, int width, int height, bool vuOrder,
               std::vector<uint8_t>* out)
{
    if (!pictureFits(size, width, height)) {
        return false;
    }
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 gives (15 + 3) & ~3 = 16.
    size_t rowStride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    size_t imageSize = rowStride * height;
    std::vector<uint8_t>& file = *out;
    // Old content of the caller's vector is dropped only once the picture has been accepted.
    file.clear();
    file.reserve(54 + imageSize);
    // File header: "BM", file size, two reserved words, offset of the pixels.
    file.push_back('B');
    file.push_back('M');
    putLe(file, static_cast<uint32_t>(54 + imageSize), 4);
    putLe(file, 0, 4);
    putLe(file, 54, 4);
    // Info header: size 40, width, height (bottom-up), 1 plane, 24 bits, no compression, image
    // size, 2835 pixels per metre both ways (72 dpi), no palette.
    putLe(file, 40, 4);
    putLe(file, static_cast<uint32_t>(width), 4);
    putLe(file, static_cast<uint32_t>(height), 4);
    putLe(file, 1, 2);
    putLe(file, 24, 2);
    putLe(file, 0, 4);
    putLe(file, static_cast<uint32_t>(imageSize), 4);
    putLe(file, 2835, 4);
    putLe(file, 2835, 4);
    putLe(file, 0, 4);
    putLe(file, 0, 4);
    // This is 54 after the two headers, matching the offset written above. The zero fill also
    // gives the row padding a defined value.
    size_t pixelsAt = file.size();
    file.resize(pixelsAt + imageSize, 0);
    size_t luma = static_cast<size_t>(width) * height;
    const uint8_t* u = picture + (vuOrder ? luma * 5 / 4 : luma);
    const uint8_t* v = picture + (vuOrder ? luma : luma * 5 / 4);
    ConvertI420ToBgr24BottomUp(picture, u, v, width, height, file.data() + pixelsAt, rowStride);
    return true;
}

bool WriteBmpFile(const unsigned char* picture, size_t size, int width, int height, bool vuOrder,
                  const std::string& path)
{
    std::vector<uint8_t> bmp;
    return EncodeBmp(picture, size, width, height, vuOrder, &bmp) && writeAll(path, bmp.data(), bmp.size());
}

bool WritePngFile(const uint32_t* pixels, int width, int height, int stride, const std::string& path)
{
    // stride counts pixels, not bytes, and may exceed width; the surplus at the end of each row is
    // skipped.
    if (pixels == nullptr || width <= 0 || height <= 0 || width > 16384 || height > 16384 || stride < width) {
        return false;
    }
    // 0xAARRGGBB pixels to RGB bytes.
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (int row = 0; row < height; ++row) {
        const uint32_t* src = pixels + static_cast<size_t>(row) * stride;
        uint8_t* dst = rgb.data() + static_cast<size_t>(row) * width * 3;
        for (int col = 0; col < width; ++col) {
            // The shifts drop the alpha byte: 0xFF102030 becomes 10 20 30 in hex.
            dst[3 * col] = static_cast<uint8_t>(src[col] >> 16);
            dst[3 * col + 1] = static_cast<uint8_t>(src[col] >> 8);
            dst[3 * col + 2] = static_cast<uint8_t>(src[col]);
        }
    }
    std::vector<uint8_t> png;
    return encodeOnePicture(
               AV_CODEC_ID_PNG, AV_PIX_FMT_RGB24, width, height, [](AVCodecContext*) {},
               [&](AVFrame* frame, const AVCodecContext*) {
                   // The rows in rgb are packed without padding, and the vector outlives the
                   // encoding because both happen within this statement.
                   frame->data[0] = rgb.data();
                   frame->linesize[0] = width * 3;
               },
               &png) &&
           writeAll(path, png.data(), png.size());
}
