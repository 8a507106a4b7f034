#include "platform/playsdk/framepaint.h"

#include <gtest/gtest.h>

#include "platform/playsdk/testclip.h"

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

}  // namespace
