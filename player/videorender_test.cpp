#include "player/videorender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "base/test/guarded_bytes.h"
#include "base/test/heap_calls.h"
#include "platform/playsdk/cdrawcontext.h"
#include "platform/playsdk/framepaint.h"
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

// Eight vertical bars of flat colours (Y, U, V), as a camera's test card has.
std::shared_ptr<VideoFrame> BarsFrame(int width, int height)
{
    static const uint8_t kBars[8][3] = {{235, 128, 128}, {210, 16, 146}, {170, 166, 16}, {145, 54, 34},
                                        {106, 202, 222}, {81, 90, 240},  {41, 240, 110}, {16, 128, 128}};
    auto frame = std::make_shared<VideoFrame>();
    frame->format = VideoFrame::kI420;
    frame->width = width;
    frame->height = height;
    frame->data.resize(static_cast<size_t>(width) * height * 3 / 2);
    uint8_t* y = frame->data.data();
    uint8_t* u = y + static_cast<size_t>(width) * height;
    uint8_t* v = u + static_cast<size_t>(width / 2) * (height / 2);
    for (int row = 0; row < height; ++row) {
        for (int x = 0; x < width; ++x) {
            y[static_cast<size_t>(row) * width + x] = kBars[x * 8 / width][0];
        }
    }
    for (int row = 0; row < height / 2; ++row) {
        for (int x = 0; x < width / 2; ++x) {
            u[static_cast<size_t>(row) * (width / 2) + x] = kBars[x * 2 * 8 / width][1];
            v[static_cast<size_t>(row) * (width / 2) + x] = kBars[x * 2 * 8 / width][2];
        }
    }
    return frame;
}

// What an analytics rule and a text look like: a filled box, a rule's lines and a caption.
void drawRule(OvelaHdc dc, long)
{
    dc->fillRect(10, 10, 30, 20, 0x0000FF);  // red
    dc->drawLine(5, dc->height() - 5, dc->width() - 5, 25, 0x00FF00);
    dc->drawLine(dc->width() / 2, 0, dc->width() / 2, dc->height() - 1, 0xFF0000);
    dc->setBkMode(CDrawContext::kTransparent);
    dc->setTextColor(0x00FFFF);
    dc->textOut(12, dc->height() / 2, "Zone 1");
}

// Overlays ride beside the picture for a window that paints them: what that window paints (its
// own scaled picture with the overlays drawn over it) is what composing the picture first gave,
// each channel within a few levels, and the overlays are in the same place, at a reduction, an
// enlargement and 1:1.
TEST_F(RenderTest, OverlaysOverThePaintedPictureMatchTheComposedPicture)
{
    const auto picture = BarsFrame(352, 288);
    const std::pair<int, int> sizes[] = {{160, 120}, {800, 600}, {352, 288}};
    for (const auto& [cw, ch] : sizes) {
        SCOPED_TRACE(std::to_string(cw) + "x" + std::to_string(ch));
        auto composing = std::make_shared<VideoSurface>(cw, ch);
        auto painting = std::make_shared<VideoSurface>(cw, ch);
        painting->setPaintsOverlays(true);
        const OvelaHwnd composingWnd = VideoSurfaceRegistry::instance().add(composing);
        const OvelaHwnd paintingWnd = VideoSurfaceRegistry::instance().add(painting);
        DDOffscreenRender before;
        DDOffscreenRender after;
        ASSERT_EQ(before.init(1, composingWnd, 352, 288, nullptr, nullptr), 0);
        ASSERT_EQ(after.init(1, paintingWnd, 352, 288, nullptr, nullptr), 0);
        before.setDrawFun(drawRule, 0);
        after.setDrawFun(drawRule, 0);
        before.renderFrame(picture, nullptr, nullptr);
        after.renderFrame(picture, nullptr, nullptr);
        const auto composed = composing->latestFrame();
        const auto riding = painting->latestFrame();
        ASSERT_TRUE(composed && riding);
        ASSERT_EQ(composed->format, VideoFrame::kRgb32);
        // The picture itself, by reference, with the overlays beside it at the window's size.
        ASSERT_EQ(riding->format, VideoFrame::kI420);
        EXPECT_EQ(riding->i420Planes().plane[0], picture->data.data());
        ASSERT_TRUE(riding->overlay);
        EXPECT_EQ(riding->overlayWidth, cw);
        EXPECT_EQ(riding->overlayHeight, ch);

        FramePainter painter;
        std::vector<uint32_t> painted;
        ASSERT_TRUE(painter.paint(*riding, cw, ch, &painted));
        // A plain picture painted the same way: where the two differ is where the overlays are.
        std::vector<uint32_t> plain;
        ASSERT_TRUE(FramePainter().paint(*picture, cw, ch, &plain));
        int overlayPixels = 0;
        int worst = 0;
        std::pair<int, int> worstAt;
        for (int y = 0; y < ch; ++y) {
            for (int x = 0; x < cw; ++x) {
                // Beside a bar's edge (within a chroma sample, two source pixels, and a pixel of
                // filter) the two scalers mix the bars differently.
                const int margin = 3 + (2 * cw + 351) / 352;
                const int bar = x * 8 / cw;
                const int edgeLeft = bar * cw / 8;
                const int edgeRight = (bar + 1) * cw / 8;
                const bool nearEdge = x - edgeLeft < margin || edgeRight - x <= margin;
                const size_t at = static_cast<size_t>(y) * cw + x;
                const uint32_t got = painted[at];
                const uint32_t want = composed->pixel(x, y);
                if (got != plain[at]) {
                    ++overlayPixels;
                }
                if (nearEdge) {
                    continue;
                }
                for (int shift : {0, 8, 16}) {
                    const int a = static_cast<int>((got >> shift) & 0xFF);
                    const int b = static_cast<int>((want >> shift) & 0xFF);
                    if (std::abs(a - b) > worst) {
                        worst = std::abs(a - b);
                        worstAt = {x, y};
                    }
                }
            }
        }
        EXPECT_LE(worst, 6) << "at " << worstAt.first << "," << worstAt.second;
        EXPECT_GT(overlayPixels, 200);
        // The overlays in place: the box, the lines and their colours, exactly.
        for (const auto& [x, y] : {std::pair<int, int>{10, 10}, {29, 19}, {20, 15}}) {
            EXPECT_EQ(painted[static_cast<size_t>(y) * cw + x], 0xFFFF0000u);
            EXPECT_EQ(composed->pixel(x, y), 0xFFFF0000u);
        }
        for (int y : {0, ch / 3, ch - 1}) {
            EXPECT_EQ(painted[static_cast<size_t>(y) * cw + cw / 2], 0xFF0000FFu);
            EXPECT_EQ(composed->pixel(cw / 2, y), 0xFF0000FFu);
        }
        EXPECT_EQ(painted[static_cast<size_t>(ch - 5) * cw + 5], 0xFF00FF00u);
        VideoSurfaceRegistry::instance().remove(composingWnd);
        VideoSurfaceRegistry::instance().remove(paintingWnd);
    }
}

// A window whose size changed since the overlays were made: the picture with its overlays is
// stretched to it, as a composed picture is, so the overlays stay where they were drawn.
TEST_F(RenderTest, OverlaysMadeForAnotherSizeAreStretchedWithThePicture)
{
    auto surface = std::make_shared<VideoSurface>(100, 80);
    surface->setPaintsOverlays(true);
    const OvelaHwnd wnd = VideoSurfaceRegistry::instance().add(surface);
    DDOffscreenRender r;
    ASSERT_EQ(r.init(1, wnd, 352, 288, nullptr, nullptr), 0);
    r.setDrawFun(paintCorner, 0x0000FF);
    r.renderFrame(BarsFrame(352, 288), nullptr, nullptr);
    const auto frame = surface->latestFrame();
    ASSERT_TRUE(frame && frame->overlay);
    FramePainter painter;
    std::vector<uint32_t> painted;
    ASSERT_TRUE(painter.paint(*frame, 200, 160, &painted));
    // The one red pixel at (0, 0) of 100 x 80 covers 2 x 2 of 200 x 160.
    EXPECT_EQ(painted[0], 0xFFFF0000u);
    EXPECT_EQ(painted[201], 0xFFFF0000u);
    EXPECT_NE(painted[2], 0xFFFF0000u);
    VideoSurfaceRegistry::instance().remove(wnd);
}

// The card path initialises only on a window whose surface paints on the video card; elsewhere it
// fails as a renderer that cannot make its device does, and says why.
TEST_F(RenderTest, TheCardPathInitialisesOnlyWhereTheWindowPaintsOnTheCard)
{
    struct Case {
        bool surface;
        bool card;
        const char* reason;  // set with the card path; none: the surface's own
        int result;
        const char* failure;
    };
    const Case cases[] = {
        {false, false, nullptr, -1, "the window has no video surface"},
        {true, false, nullptr, -1, "the window has no OpenGL context"},
        {true, false, "no OpenGL context on the offscreen platform", -1, "no OpenGL context on the offscreen platform"},
        {true, true, "", 0, ""},
    };
    for (const Case& c : cases) {
        auto surface = std::make_shared<VideoSurface>(200, 160);
        if (c.reason != nullptr) {
            surface->setCardPath(c.card, c.reason);
        }
        const OvelaHwnd wnd = c.surface ? VideoSurfaceRegistry::instance().add(surface) : 0xDEAD;
        CardRender r;
        EXPECT_EQ(r.init(1, wnd, 352, 288, nullptr, nullptr), c.result) << c.failure;
        EXPECT_EQ(r.failure(), c.failure);
        if (c.result == 0) {
            // The picture goes to the window as it is, by reference: the card converts and scales it.
            const auto picture = BarsFrame(352, 288);
            r.renderFrame(picture, nullptr, nullptr);
            EXPECT_EQ(surface->latestFrame(), picture);
            // A window that loses its context on a new picture size fails again and says why.
            surface->setCardPath(false, "context creation refused");
            EXPECT_EQ(r.init(1, wnd, 704, 576, nullptr, nullptr), -1);
            EXPECT_EQ(r.failure(), "context creation refused");
        }
        if (c.surface) {
            VideoSurfaceRegistry::instance().remove(wnd);
        }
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

// What a rule's overlay draws each picture: its caption (longer than a short string's own room) on
// an opaque ground, its box and its line.
void drawCaptionedRule(OvelaHdc dc, long)
{
    static const std::string caption = "Cross line rule 1: entering";
    dc->fillRect(10, 10, 30, 20, 0x0000FF);
    dc->drawLine(5, dc->height() - 5, dc->width() - 5, 25, 0x00FF00);
    dc->setBkMode(CDrawContext::kOpaque);
    dc->textOut(12, dc->height() / 2, caption);
}

// A picture with overlays for a window that paints them, shown and let go by the window, takes
// nothing from the heap once the first pictures made the renderer's room: its overlay list is
// used again and its frame's block comes back (pictures go to the windows' threads, and a block
// freed there would grow that thread's heap instead).
TEST_F(RenderTest, PicturesWithOverlaysTakeNoHeapOnceWarm)
{
    auto surface = std::make_shared<VideoSurface>(200, 150);
    surface->setPaintsOverlays(true);
    const OvelaHwnd wnd = VideoSurfaceRegistry::instance().add(surface);
    DDOffscreenRender r;
    ASSERT_EQ(r.init(1, wnd, 352, 288, nullptr, nullptr), 0);
    r.setDrawFun(drawCaptionedRule, 0);
    const auto picture = BarsFrame(352, 288);
    FramePainter painter;
    std::vector<uint32_t> painted;
    int shown = 0;
    auto onePicture = [&] {
        r.renderFrame(picture, nullptr, nullptr);
        std::shared_ptr<const VideoFrame> frame = surface->takeFrame();
        if (frame && frame->overlay && painter.paint(*frame, 200, 150, &painted) &&
            painted[static_cast<size_t>(15) * 200 + 20] == 0xFFFF0000u) {
            ++shown;  // the picture with its overlays, as the window paints it
        }
    };
    for (int i = 0; i < 4; ++i) {
        onePicture();
    }
    EXPECT_EQ(shown, 4);
    if (!HeapCallsCountable()) {
        VideoSurfaceRegistry::instance().remove(wnd);
        GTEST_SKIP() << "heap calls are counted only with the sanitizers' hooks";
    }
    const HeapCalls calls = CountHeapCalls([&] {
        for (int i = 0; i < 20; ++i) {
            onePicture();
        }
    });
    EXPECT_EQ(shown, 24);
    EXPECT_EQ(calls.allocations, 0);
    EXPECT_EQ(calls.frees, 0);
    VideoSurfaceRegistry::instance().remove(wnd);
}

}  // namespace
