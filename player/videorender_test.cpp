#include "player/videorender.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

#include "base/test/guarded_bytes.h"
#include "platform/playsdk/cdrawcontext.h"
#include "platform/playsdk/testclip.h"
#include "platform/surface/videosurface.h"

namespace {

struct Colour {
    uint8_t y, u, v;
    uint32_t rgb;  // exact result of the software arithmetic
};
const Colour kColours[] = {
    {16, 128, 128, 0xFF000000},   // black
    {235, 128, 128, 0xFFFFFFFF},  // white
    {81, 90, 240, 0xFFFE0000},    // red
    {81, 128, 128, 0xFF4B4B4B},   // grey 75
};

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        surface_ = std::make_shared<VideoSurface>(8, 6);
        wnd_ = VideoSurfaceRegistry::instance().add(surface_);
    }
    void TearDown() override { VideoSurfaceRegistry::instance().remove(wnd_); }

    void render(VideoRender& r, const TestPicture& p)
    {
        size_t luma = static_cast<size_t>(p.width) * p.height;
        r.render(p.i420.data(), p.i420.data() + luma, p.i420.data() + luma * 5 / 4, p.width, p.height, nullptr,
                 nullptr);
    }

    std::shared_ptr<VideoSurface> surface_;
    OvelaHwnd wnd_ = 0;
};

TEST_F(RenderTest, SoftwareRendererConvertsTheReferenceColoursExactly)
{
    GDIRender r;
    ASSERT_EQ(r.init(1, wnd_, 8, 6, nullptr, nullptr), 0);
    for (const Colour& c : kColours) {
        render(r, MakeFlatPicture(8, 6, c.y, c.u, c.v));
        auto frame = surface_->latestFrame();
        ASSERT_EQ(frame->format, VideoFrame::kRgb32);
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 8; ++x) {
                ASSERT_EQ(frame->pixel(x, y), c.rgb) << std::hex << c.rgb << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(RenderTest, SoftwareRendererStretchesToTheSurfaceByNearestPixels)
{
    GDIRender r;
    ASSERT_EQ(r.init(1, wnd_, 2, 2, nullptr, nullptr), 0);
    TestPicture p = MakeFlatPicture(2, 2, 16, 128, 128);
    p.i420[2] = p.i420[3] = 235;  // bottom line white
    surface_->setSize(4, 4);
    render(r, p);
    auto frame = surface_->latestFrame();
    ASSERT_EQ(frame->width, 4);
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(frame->pixel(x, 1), 0xFF000000u);
        EXPECT_EQ(frame->pixel(x, 2), 0xFFFFFFFFu);
    }
}

TEST_F(RenderTest, FastPathHandsThePictureOnUnconverted)
{
    DDOffscreenRender r;
    ASSERT_EQ(r.init(1, wnd_, 8, 6, nullptr, nullptr), 0);
    TestPicture p = MakePatternPicture(8, 6, 1);
    render(r, p);
    auto frame = surface_->latestFrame();
    ASSERT_EQ(frame->format, VideoFrame::kI420);
    EXPECT_EQ(frame->data, p.i420);
}

void paintCorner(OvelaHdc dc, long user)
{
    dc->fillRect(0, 0, 1, 1, static_cast<uint32_t>(user));
}

TEST_F(RenderTest, FastPathComposesWithAHookAndKeepsBlackAndWhite)
{
    DDOffscreenRender r;
    ASSERT_EQ(r.init(1, wnd_, 8, 6, nullptr, nullptr), 0);
    EXPECT_EQ(r.setDrawFun(paintCorner, 0x0000FF), 1);  // COLORREF red
    for (const Colour& c : kColours) {
        render(r, MakeFlatPicture(8, 6, c.y, c.u, c.v));
        auto frame = surface_->latestFrame();
        ASSERT_EQ(frame->format, VideoFrame::kRgb32);
        EXPECT_EQ(frame->pixel(0, 0), 0xFFFF0000u);
        uint32_t got = frame->pixel(5, 4);
        if (c.rgb == 0xFF000000u || c.rgb == 0xFFFFFFFFu) {
            EXPECT_EQ(got, c.rgb);
        } else {
            for (int shift : {0, 8, 16}) {
                int a = static_cast<int>((got >> shift) & 0xFF);
                int b = static_cast<int>((c.rgb >> shift) & 0xFF);
                EXPECT_LE(std::abs(a - b), 3) << std::hex << got << " vs " << c.rgb;
            }
        }
    }
}

// The composed path reads the planes through libswscale, which may read ahead within a row: a
// picture whose last plane ends where the readable memory ends is composed all the same, at
// sizes of every alignment, reduced and enlarged.
TEST_F(RenderTest, FastPathComposesPicturesThatEndAtTheEndOfReadableMemory)
{
    const int sizes[][2] = {{720, 576}, {352, 288}, {178, 146}, {98, 50}, {8, 6}};
    for (const auto& size : sizes) {
        for (const auto& surfaceSize : {std::pair<int, int>{240, 180}, std::pair<int, int>{800, 600}}) {
            auto surface = std::make_shared<VideoSurface>(surfaceSize.first, surfaceSize.second);
            const OvelaHwnd wnd = VideoSurfaceRegistry::instance().add(surface);
            DDOffscreenRender r;
            ASSERT_EQ(r.init(1, wnd, surfaceSize.first, surfaceSize.second, nullptr, nullptr), 0);
            EXPECT_EQ(r.setDrawFun(paintCorner, 0x0000FF), 1);
            const TestPicture p = MakeFlatPicture(size[0], size[1], kColours[2].y, kColours[2].u, kColours[2].v);
            const GuardedBytes bytes(p.i420);
            const size_t luma = static_cast<size_t>(p.width) * p.height;
            r.render(bytes.data(), bytes.data() + luma, bytes.data() + luma * 5 / 4, p.width, p.height, nullptr,
                     nullptr);
            auto frame = surface->latestFrame();
            ASSERT_TRUE(frame) << size[0] << "x" << size[1];
            EXPECT_EQ(frame->format, VideoFrame::kRgb32);
            VideoSurfaceRegistry::instance().remove(wnd);
        }
    }
}

TEST_F(RenderTest, TheDisplayRegionIsTheSourceRectangle)
{
    // Left half black, right half white.
    TestPicture p = MakeFlatPicture(8, 6, 16, 128, 128);
    for (int y = 0; y < 6; ++y) {
        for (int x = 4; x < 8; ++x) {
            p.i420[static_cast<size_t>(y) * 8 + x] = 235;
        }
    }
    size_t luma = 8 * 6;
    OVELA_RECT region{4, 0, 8, 6};
    DDOffscreenRender plain;
    ASSERT_EQ(plain.init(1, wnd_, 8, 6, nullptr, nullptr), 0);
    plain.render(p.i420.data(), p.i420.data() + luma, p.i420.data() + luma * 5 / 4, 8, 6, &region, nullptr);
    auto frame = surface_->latestFrame();
    EXPECT_EQ(frame->srcLeft, 4);
    EXPECT_EQ(frame->srcRight, 8);
    EXPECT_EQ(frame->srcBottom, 6);

    DDOffscreenRender composed;
    ASSERT_EQ(composed.init(1, wnd_, 8, 6, nullptr, nullptr), 0);
    composed.setDrawFun(paintCorner, 0xFFFFFF);
    composed.render(p.i420.data(), p.i420.data() + luma, p.i420.data() + luma * 5 / 4, 8, 6, &region, nullptr);
    frame = surface_->latestFrame();
    ASSERT_EQ(frame->format, VideoFrame::kRgb32);
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(frame->pixel(x, 3), 0xFFFFFFFFu) << x;  // only the white half, stretched
    }
}

TEST_F(RenderTest, ARendererWithoutASurfaceFailsToInitialise)
{
    GDIRender gdi;
    DDOffscreenRender dd;
    EXPECT_EQ(gdi.init(1, 0xDEAD, 8, 6, nullptr, nullptr), -1);
    EXPECT_EQ(dd.init(1, 0xDEAD, 8, 6, nullptr, nullptr), -1);
    DDOffscreenRender::setAvailable(false);
    EXPECT_EQ(dd.init(1, wnd_, 8, 6, nullptr, nullptr), -5);
    DDOffscreenRender::setAvailable(true);
}

}  // namespace
