#include "platform/playsdk/framepaint.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/playsdk/testclip.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

VideoFrame i420Frame(const TestPicture& p)
{
    VideoFrame f;
    f.format = VideoFrame::kI420;
    f.width = p.width;
    f.height = p.height;
    f.data = p.i420;
    return f;
}

TEST(FramePainter, PaintsBlackAndWhiteExactlyAtAnySize)
{
    FramePainter painter;
    std::vector<uint32_t> out;
    ASSERT_TRUE(painter.paint(i420Frame(MakeFlatPicture(16, 8, 16, 128, 128)), 40, 30, &out));
    EXPECT_EQ(out.size(), 40u * 30u);
    EXPECT_EQ(out[0] | 0xFF000000u, 0xFF000000u);
    ASSERT_TRUE(painter.paint(i420Frame(MakeFlatPicture(16, 8, 235, 128, 128)), 7, 3, &out));
    EXPECT_EQ(out[20] | 0xFF000000u, 0xFFFFFFFFu);
}

TEST(FramePainter, CutsTheSourceRectangleOut)
{
    TestPicture p = MakeFlatPicture(16, 8, 16, 128, 128);
    for (int y = 0; y < 8; ++y) {
        for (int x = 8; x < 16; ++x) {
            p.i420[static_cast<size_t>(y) * 16 + x] = 235;
        }
    }
    VideoFrame f = i420Frame(p);
    f.srcLeft = 8;
    f.srcRight = 16;
    f.srcBottom = 8;
    FramePainter painter;
    std::vector<uint32_t> out;
    ASSERT_TRUE(painter.paint(f, 16, 8, &out));
    for (uint32_t pixel : out) {
        EXPECT_GE(pixel & 0xFF, 240u) << std::hex << pixel;  // white, none of the black half
    }
}

TEST(FramePainter, StretchesComposedFramesAndRefusesShortOnes)
{
    VideoFrame f;
    f.format = VideoFrame::kRgb32;
    f.width = 2;
    f.height = 1;
    f.data.resize(8);
    f.pixels()[0] = 0xFF112233u;
    f.pixels()[1] = 0xFF445566u;
    FramePainter painter;
    std::vector<uint32_t> out;
    ASSERT_TRUE(painter.paint(f, 4, 2, &out));
    EXPECT_EQ(out, (std::vector<uint32_t>{0xFF112233u, 0xFF112233u, 0xFF445566u, 0xFF445566u, 0xFF112233u, 0xFF112233u,
                                          0xFF445566u, 0xFF445566u}));
    f.data.resize(4);
    EXPECT_FALSE(painter.paint(f, 4, 2, &out));
    EXPECT_FALSE(painter.paint(f, 0, 2, &out));
}

// A grid cell smaller than the picture: every pixel is written (odd sizes too, up to the last
// column and row), flat colours stay exact, and the picture is the one a single libswscale pass
// with the same filter makes, within rounding.
TEST(FramePainter, ReducesPicturesToCellsOfAnySize)
{
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{238, 178}, {237, 177}, {119, 89}, {351, 287}, {3, 2}};
    FramePainter painter;
    std::vector<uint32_t> out;
    for (const Size& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        for (uint8_t luma : {uint8_t{16}, uint8_t{235}}) {
            ASSERT_TRUE(
                painter.paint(i420Frame(MakeFlatPicture(704, 576, luma, 128, 128)), size.width, size.height, &out));
            ASSERT_EQ(out.size(), static_cast<size_t>(size.width) * size.height);
            const uint32_t expected = luma == 16 ? 0x000000u : 0xFFFFFFu;
            for (size_t i = 0; i < out.size(); ++i) {
                ASSERT_EQ(out[i] & 0xFFFFFFu, expected) << i;
            }
        }
        if (size.width < 16) {
            continue;  // too few pixels for an average
        }
        // A camera's picture: each channel within two levels of the single pass on average.
        const VideoFrame camera = i420Frame(MakeCameraPicture(704, 576, 3));
        ASSERT_TRUE(painter.paint(camera, size.width, size.height, &out));
        SwsContext* single = sws_getContext(704, 576, AV_PIX_FMT_YUV420P, size.width, size.height, AV_PIX_FMT_BGRA,
                                            SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
        ASSERT_NE(single, nullptr);
        std::vector<uint32_t> reference(out.size());
        const uint8_t* planes[3] = {camera.data.data(), camera.data.data() + 704 * 576,
                                    camera.data.data() + 704 * 576 * 5 / 4};
        const int strides[3] = {704, 352, 352};
        uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(reference.data())};
        const int dstStride[1] = {size.width * 4};
        sws_scale(single, planes, strides, 0, 576, dst, dstStride);
        sws_freeContext(single);
        double difference = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            for (int shift : {0, 8, 16}) {
                difference += std::abs(static_cast<int>((out[i] >> shift) & 0xFF) -
                                       static_cast<int>((reference[i] >> shift) & 0xFF));
            }
        }
        EXPECT_LT(difference / (3.0 * static_cast<double>(out.size())), 2.0);
    }
}

}  // namespace
