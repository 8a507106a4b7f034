#include "platform/playsdk/framepaint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/test/guarded_bytes.h"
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

I420Picture guardedPicture(const GuardedBytes& bytes, int width, int height)
{
    I420Picture p;
    p.data = bytes.data();
    p.size = bytes.size();
    p.width = width;
    p.height = height;
    return p;
}

// The part of a picture in [left, right) x [top, bottom) (even edges) as a picture of its own.
TestPicture cutOut(const TestPicture& p, int left, int top, int right, int bottom)
{
    TestPicture cut;
    cut.width = right - left;
    cut.height = bottom - top;
    const size_t luma = static_cast<size_t>(p.width) * p.height;
    const int cw = p.width / 2;
    for (int y = top; y < bottom; ++y) {
        const uint8_t* row = p.i420.data() + static_cast<size_t>(y) * p.width;
        cut.i420.insert(cut.i420.end(), row + left, row + right);
    }
    for (size_t plane : {luma, luma * 5 / 4}) {
        for (int y = top / 2; y < bottom / 2; ++y) {
            const uint8_t* row = p.i420.data() + plane + static_cast<size_t>(y) * cw;
            cut.i420.insert(cut.i420.end(), row + left / 2, row + right / 2);
        }
    }
    return cut;
}

// A picture whose every pixel differs from its neighbours in all three planes.
TestPicture gradientPicture(int width, int height)
{
    TestPicture p = MakeFlatPicture(width, height, 0, 0, 0);
    const size_t luma = static_cast<size_t>(width) * height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            p.i420[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(16 + (x * 7 + y * 13) % 220);
        }
    }
    for (size_t i = luma; i < p.i420.size(); ++i) {
        p.i420[i] = static_cast<uint8_t>(16 + (i * 37) % 225);
    }
    return p;
}

// The largest difference of two xRGB colours in one channel.
int ChannelDistance(uint32_t a, uint32_t b)
{
    int distance = 0;
    for (int shift : {0, 8, 16}) {
        distance =
            std::max(distance, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    }
    return distance;
}

// The sum of the differences of two xRGB colours in their three channels.
int ChannelDistanceSum(uint32_t a, uint32_t b)
{
    int sum = 0;
    for (int shift : {0, 8, 16}) {
        sum += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    }
    return sum;
}

// The colour libswscale gives a flat picture converted at its own size in one pass.
uint32_t oneToOneColour(uint8_t y, uint8_t u, uint8_t v)
{
    const TestPicture p = MakeFlatPicture(16, 16, y, u, v);
    SwsContext* context =
        sws_getContext(16, 16, AV_PIX_FMT_YUV420P, 16, 16, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (context == nullptr) {
        return 0;
    }
    std::vector<uint32_t> out(16 * 16 + 64);
    const uint8_t* planes[3] = {p.i420.data(), p.i420.data() + 256, p.i420.data() + 320};
    const int strides[3] = {16, 8, 8};
    uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(out.data())};
    const int dstStride[1] = {16 * 4};
    sws_scale(context, planes, strides, 0, 16, dst, dstStride);
    sws_freeContext(context);
    return out[100] & 0xFFFFFFu;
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

// Marks a diagonal of the pixels it is drawn on, through their stride.
struct DiagonalOverlay : FrameOverlay {
    void draw(uint32_t* pixels, int width, int height, int stride) const override
    {
        for (int i = 0; i < std::min(width, height); ++i) {
            pixels[static_cast<size_t>(i) * stride + i] = 0xFFFF00FFu;
        }
    }
};

// A frame given the diagonal overlay made at overlayWidth x overlayHeight (0: none) and a source
// rectangle.
void Dress(VideoFrame* frame, int overlayWidth, int overlayHeight, int srcLeft, int srcTop, int srcRight, int srcBottom)
{
    if (overlayWidth > 0) {
        frame->overlay = std::make_shared<DiagonalOverlay>();
        frame->overlayWidth = overlayWidth;
        frame->overlayHeight = overlayHeight;
    }
    frame->srcLeft = srcLeft;
    frame->srcTop = srcTop;
    frame->srcRight = srcRight;
    frame->srcBottom = srcBottom;
}

// Painted straight into a screen buffer (the window at an offset, rows of the screen's stride),
// a frame shows exactly what the painter's own pixels show, and nothing around the window is
// touched; a repaint of the same frame at the same size shows it again from what the painter kept,
// and one at another size or after another paint finds nothing kept.
TEST(FramePainter, PaintsIntoAScreenBufferAsIntoItsOwnPixelsAndRepaintsFromWhatItKept)
{
    const TestPicture camera = MakeCameraPicture(704, 576, 5);
    const TestPicture small = gradientPicture(176, 144);
    VideoFrame composed;
    composed.format = VideoFrame::kRgb32;
    composed.width = 64;
    composed.height = 48;
    composed.data.resize(64 * 48 * 4);
    for (int i = 0; i < 64 * 48; ++i) {
        composed.pixels()[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    }
    struct Case {
        const char* name;
        VideoFrame frame;
        int width, height;
        int overlayWidth, overlayHeight;  // 0: none
        int srcLeft, srcTop, srcRight, srcBottom;
    };
    const Case cases[] = {
        {"halved, then filtered", i420Frame(camera), 265, 159, 0, 0, 0, 0, 0, 0},
        {"halved to the window", i420Frame(camera), 352, 288, 0, 0, 0, 0, 0, 0},
        {"filtered only", i420Frame(camera), 400, 240, 0, 0, 0, 0, 0, 0},
        {"its own size", i420Frame(small), 176, 144, 0, 0, 0, 0, 0, 0},
        {"overlays at the window's size", i420Frame(camera), 265, 159, 265, 159, 0, 0, 0, 0},
        {"overlays at another size", i420Frame(camera), 265, 159, 300, 200, 0, 0, 0, 0},
        {"a source rectangle", i420Frame(camera), 200, 175, 0, 0, 100, 50, 500, 400},
        {"composed", composed, 40, 30, 0, 0, 0, 0, 0, 0},
    };
    constexpr uint32_t kGuard = 0x5A5A5A5Au;
    constexpr int kLeft = 3, kTop = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoFrame frame = c.frame;
        Dress(&frame, c.overlayWidth, c.overlayHeight, c.srcLeft, c.srcTop, c.srcRight, c.srcBottom);
        frame.sequence = 1;
        std::vector<uint32_t> own;
        FramePainter reference;
        ASSERT_TRUE(reference.paint(frame, c.width, c.height, &own));

        const int screenWidth = c.width + 11;
        const size_t stride = static_cast<size_t>(screenWidth) * 4;
        const auto shows = [&](const std::vector<uint32_t>& screen) {
            for (int y = 0; y < c.height + 6; ++y) {
                for (int x = 0; x < screenWidth; ++x) {
                    const bool inside = x >= kLeft && x < kLeft + c.width && y >= kTop && y < kTop + c.height;
                    const uint32_t want = inside ? own[static_cast<size_t>(y - kTop) * c.width + (x - kLeft)] : kGuard;
                    if (screen[static_cast<size_t>(y) * screenWidth + x] != want) {
                        ADD_FAILURE() << "at " << x << ", " << y;
                        return false;
                    }
                }
            }
            return true;
        };
        const auto at = [&](std::vector<uint32_t>& screen) {
            screen.assign(static_cast<size_t>(screenWidth) * (c.height + 6), kGuard);
            return reinterpret_cast<uint8_t*>(screen.data() + static_cast<size_t>(kTop) * screenWidth + kLeft);
        };
        FramePainter painter;
        std::vector<uint32_t> screen;
        ASSERT_TRUE(painter.paint(frame, c.width, c.height, at(screen), stride));
        EXPECT_TRUE(shows(screen));
        ASSERT_TRUE(painter.repaint(frame, c.width, c.height, at(screen), stride));
        EXPECT_TRUE(shows(screen));
        EXPECT_FALSE(painter.repaint(frame, c.width + 2, c.height, at(screen), stride));
        ASSERT_NE(painter.paint(frame, c.width, c.height), nullptr);
        EXPECT_FALSE(painter.repaint(frame, c.width, c.height, at(screen), stride));
    }
    FramePainter painter;
    std::vector<uint32_t> screen(64, kGuard);
    EXPECT_FALSE(painter.paint(i420Frame(camera), 0, 4, reinterpret_cast<uint8_t*>(screen.data()), 64));
    EXPECT_FALSE(painter.repaint(i420Frame(camera), 0, 4, reinterpret_cast<uint8_t*>(screen.data()), 64));
    EXPECT_EQ(screen, std::vector<uint32_t>(64, kGuard));
}

// A picture scaled on one thread (scale) and converted on another (ConvertScaled, the overlays
// drawn over it) makes the very pixels of a paint; pictures that cannot be scaled alone are refused
// and make nothing.
TEST(FramePainter, ScalesAheadAndConvertsToThePixelsOfAPaint)
{
    const TestPicture camera = MakeCameraPicture(704, 576, 7);
    const TestPicture small = gradientPicture(176, 144);
    struct Case {
        const char* name;
        const TestPicture* picture;
        int width, height;
        int overlayWidth, overlayHeight;  // 0: none
        int srcLeft, srcTop, srcRight, srcBottom;
        bool scales;
    };
    const Case cases[] = {
        {"halved, then filtered", &camera, 265, 159, 0, 0, 0, 0, 0, 0, true},
        {"halved to the window", &camera, 352, 288, 0, 0, 0, 0, 0, 0, true},
        {"filtered only, odd size", &camera, 401, 239, 0, 0, 0, 0, 0, 0, true},
        {"its own size", &small, 176, 144, 0, 0, 0, 0, 0, 0, true},
        {"enlarged", &small, 500, 300, 0, 0, 0, 0, 0, 0, true},
        {"overlays at the window's size", &camera, 400, 240, 400, 240, 0, 0, 0, 0, true},
        {"a source rectangle", &camera, 200, 175, 0, 0, 100, 50, 500, 400, true},
        {"overlays at another size", &camera, 265, 159, 300, 200, 0, 0, 0, 0, false},
    };
    FramePainter ahead;  // one painter for every picture, as a window's on the scaler's thread
    std::vector<uint8_t> planes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoFrame frame = i420Frame(*c.picture);
        Dress(&frame, c.overlayWidth, c.overlayHeight, c.srcLeft, c.srcTop, c.srcRight, c.srcBottom);
        std::vector<uint32_t> painted;
        FramePainter reference;
        ASSERT_TRUE(reference.paint(frame, c.width, c.height, &painted));
        ASSERT_EQ(ahead.scale(frame, c.width, c.height, &planes), c.scales);
        if (!c.scales) {
            continue;
        }
        std::vector<uint32_t> converted(static_cast<size_t>(c.width) * c.height, 0x5A5A5A5Au);
        ASSERT_TRUE(FramePainter::ConvertScaled(planes, c.width, c.height, frame.overlay.get(),
                                                reinterpret_cast<uint8_t*>(converted.data()),
                                                static_cast<size_t>(c.width) * 4));
        EXPECT_EQ(converted, painted);
        // Planes made for another size are refused.
        EXPECT_FALSE(FramePainter::ConvertScaled(planes, c.width + 64, c.height, nullptr,
                                                 reinterpret_cast<uint8_t*>(converted.data()),
                                                 static_cast<size_t>(c.width) * 4));
    }
    VideoFrame composed;
    composed.format = VideoFrame::kRgb32;
    composed.width = 64;
    composed.height = 48;
    composed.data.assign(64 * 48 * 4, 0xFF);
    EXPECT_FALSE(ahead.scale(composed, 40, 30, &planes));
    EXPECT_FALSE(ahead.scale(i420Frame(camera), 0, 30, &planes));
}

// A plane reduced to width x height by the exact area average: each cell pixel the mean of the
// picture area it covers, parts of pixels weighed by their part.
std::vector<uint8_t> AreaAverage(const uint8_t* plane, int planeWidth, int planeHeight, int width, int height)
{
    std::vector<uint8_t> out(static_cast<size_t>(width) * height);
    const double fx = static_cast<double>(planeWidth) / width, fy = static_cast<double>(planeHeight) / height;
    for (int y = 0; y < height; ++y) {
        const double y0 = y * fy, y1 = (y + 1) * fy;
        for (int x = 0; x < width; ++x) {
            const double x0 = x * fx, x1 = (x + 1) * fx;
            double sum = 0, weights = 0;
            for (int sy = static_cast<int>(y0); sy < std::min(static_cast<int>(std::ceil(y1)), planeHeight); ++sy) {
                const double wy = std::min(y1, sy + 1.0) - std::max(y0, static_cast<double>(sy));
                for (int sx = static_cast<int>(x0); sx < std::min(static_cast<int>(std::ceil(x1)), planeWidth); ++sx) {
                    const double w = wy * (std::min(x1, sx + 1.0) - std::max(x0, static_cast<double>(sx)));
                    sum += w * plane[static_cast<size_t>(sy) * planeWidth + sx];
                    weights += w;
                }
            }
            out[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(std::lround(sum / weights));
        }
    }
    return out;
}

// A grid cell smaller than the picture: every pixel is written (odd sizes too, up to the last
// column and row), flat colours stay exact, and a grainy camera picture comes out nearer its exact
// area average (converted by libswscale) than libswscale's two-tap filter brings it, which samples
// the grain and the bars: within two thirds of that filter's distance on average.
TEST(FramePainter, ReducesPicturesToCellsOfAnySize)
{
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{238, 178}, {237, 177}, {119, 89},  {351, 287}, {358, 268},
                          {366, 300}, {320, 180}, {318, 178}, {478, 268}, {3, 2}};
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
        const VideoFrame camera = i420Frame(MakeCameraPicture(704, 576, 3));
        ASSERT_TRUE(painter.paint(camera, size.width, size.height, &out));
        const uint8_t* const cameraPlanes[3] = {camera.data.data(), camera.data.data() + 704 * 576,
                                                camera.data.data() + 704 * 576 * 5 / 4};
        const int cameraStrides[3] = {704, 352, 352};
        const int chromaWidth = (size.width + 1) / 2, chromaHeight = (size.height + 1) / 2;
        const std::vector<uint8_t> areaPlanes[3] = {AreaAverage(cameraPlanes[0], 704, 576, size.width, size.height),
                                                    AreaAverage(cameraPlanes[1], 352, 288, chromaWidth, chromaHeight),
                                                    AreaAverage(cameraPlanes[2], 352, 288, chromaWidth, chromaHeight)};
        const uint8_t* const reducedPlanes[3] = {areaPlanes[0].data(), areaPlanes[1].data(), areaPlanes[2].data()};
        const int reducedStrides[3] = {size.width, chromaWidth, chromaWidth};
        const int dstStride[1] = {size.width * 4};
        std::vector<uint32_t> area(out.size() + 64);
        std::vector<uint32_t> twoTap(out.size() + 64);
        SwsContext* convert = sws_getContext(size.width, size.height, AV_PIX_FMT_YUV420P, size.width, size.height,
                                             AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        SwsContext* single = sws_getContext(704, 576, AV_PIX_FMT_YUV420P, size.width, size.height, AV_PIX_FMT_BGRA,
                                            SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
        ASSERT_NE(convert, nullptr);
        ASSERT_NE(single, nullptr);
        uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(area.data())};
        sws_scale(convert, reducedPlanes, reducedStrides, 0, size.height, dst, dstStride);
        dst[0] = reinterpret_cast<uint8_t*>(twoTap.data());
        sws_scale(single, cameraPlanes, cameraStrides, 0, 576, dst, dstStride);
        sws_freeContext(convert);
        sws_freeContext(single);
        double painted = 0, sampled = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            painted += ChannelDistanceSum(out[i], area[i]);
            sampled += ChannelDistanceSum(twoTap[i], area[i]);
        }
        EXPECT_LT(painted, sampled * 2 / 3);
    }
}

// A checkerboard of 32 x 32 squares reduced into cells the picture is exactly twice, just under
// twice, four times and about two and a third times (a D1 camera in a grid cell): every cell pixel
// that lies wholly inside a square away from its edges has the square's colour, so no square is
// shifted, stretched or lost at any step.
TEST(FramePainter, KeepsACheckerboardInPlaceAtEveryReduction)
{
    const int width = 704, height = 576, square = 32;
    TestPicture p = MakeFlatPicture(width, height, 16, 128, 128);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if ((x / square + y / square) % 2 != 0) {
                p.i420[static_cast<size_t>(y) * width + x] = 235;
            }
        }
    }
    const GuardedBytes bytes(p.i420);
    struct Size {
        int width, height;
    };
    FramePainter painter;
    for (const Size& cell : {Size{352, 288}, Size{353, 289}, Size{351, 287}, Size{176, 144}, Size{320, 180},
                             Size{300, 240}, Size{88, 72}}) {
        SCOPED_TRACE(std::to_string(cell.width) + "x" + std::to_string(cell.height));
        const uint32_t* out = painter.paint(guardedPicture(bytes, width, height), cell.width, cell.height);
        ASSERT_NE(out, nullptr);
        const double fx = static_cast<double>(width) / cell.width, fy = static_cast<double>(height) / cell.height;
        int wrong = 0, checked = 0;
        for (int y = 0; y < cell.height; ++y) {
            for (int x = 0; x < cell.width; ++x) {
                // The pixel's footprint in the picture, widened by two picture pixels each way.
                const double x0 = x * fx - 2, x1 = (x + 1) * fx + 2, y0 = y * fy - 2, y1 = (y + 1) * fy + 2;
                const int column = static_cast<int>(std::floor(x0)) / square;
                const int row = static_cast<int>(std::floor(y0)) / square;
                if (x0 < 0 || y0 < 0 || x1 >= width || y1 >= height ||
                    static_cast<int>(std::floor(x1)) / square != column ||
                    static_cast<int>(std::floor(y1)) / square != row) {
                    continue;
                }
                ++checked;
                const uint32_t expected = (column + row) % 2 != 0 ? 0xFFFFFFu : 0u;
                const uint32_t pixel = out[static_cast<size_t>(y) * cell.width + x] & 0xFFFFFFu;
                if (ChannelDistance(pixel, expected) > 2) {
                    ++wrong;
                    if (wrong < 5) {
                        ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << pixel;
                    }
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(checked, cell.width * cell.height / 5);
    }
}

// Pictures of odd sizes (their last column or row has no chroma of its own) and tiny ones, at the
// very end of their memory: no read past the planes, the even part painted flat in its colour into
// every cell size, reduced and enlarged; pictures under 2 x 2 refused. libswscale's scaling paths
// round a flat colour up to three levels away from the colour it converts at the picture's own size;
// a cell of a few pixels reduced more than sixteenfold drifts further and is only painted.
TEST(FramePainter, OddAndTinyPicturesAtTheEndOfMemory)
{
    struct Size {
        int width, height;
    };
    const Size pictures[] = {{2, 2},     {3, 3},     {2, 3},       {3, 2},      {5, 4},     {4, 5},
                             {17, 9},    {31, 33},   {352, 288},   {353, 289},  {353, 288}, {352, 289},
                             {704, 576}, {705, 577}, {1920, 1080}, {1921, 1081}};
    struct Colour {
        uint8_t y, u, v;
    };
    const Colour colours[] = {{16, 128, 128}, {235, 128, 128}, {81, 80, 255}, {110, 160, 100}};
    FramePainter painter;
    for (const Size& picture : pictures) {
        const Size cells[] = {{1, 1},
                              {7, 5},
                              {picture.width / 2 + 1, picture.height / 2 + 1},
                              {picture.width, picture.height},
                              {picture.width + 1, picture.height / 3 + 1},
                              {std::min(picture.width * 2 + 1, 1000), std::min(picture.height * 2 + 1, 700)}};
        for (const Colour& colour : colours) {
            const uint32_t expected = oneToOneColour(colour.y, colour.u, colour.v);
            const GuardedBytes bytes(MakeFlatPicture(picture.width, picture.height, colour.y, colour.u, colour.v).i420);
            for (const Size& cell : cells) {
                SCOPED_TRACE(std::to_string(picture.width) + "x" + std::to_string(picture.height) + " into " +
                             std::to_string(cell.width) + "x" + std::to_string(cell.height) + " colour " +
                             std::to_string(colour.y) + "," + std::to_string(colour.u) + "," +
                             std::to_string(colour.v));
                const uint32_t* out =
                    painter.paint(guardedPicture(bytes, picture.width, picture.height), cell.width, cell.height);
                ASSERT_NE(out, nullptr);
                if (cell.width < 16 && cell.width * 16 < picture.width) {
                    continue;
                }
                int worst = 0;
                size_t worstAt = 0;
                for (size_t i = 0; i < static_cast<size_t>(cell.width) * cell.height; ++i) {
                    if ((out[i] & 0xFFFFFFu) != expected && ChannelDistance(out[i], expected) > worst) {
                        worst = ChannelDistance(out[i], expected);
                        worstAt = i;
                    }
                }
                ASSERT_LE(worst, 3) << "pixel " << worstAt << " is " << std::hex << out[worstAt];
            }
        }
    }
    for (const Size& tiny : {Size{1, 1}, Size{1, 8}, Size{8, 1}, Size{0, 4}, Size{-2, 4}}) {
        SCOPED_TRACE(std::to_string(tiny.width) + "x" + std::to_string(tiny.height));
        const size_t luma = static_cast<size_t>(std::max(tiny.width, 0)) * std::max(tiny.height, 0);
        const GuardedBytes bytes(std::vector<uint8_t>(luma * 3 / 2 + 1, 128));
        EXPECT_EQ(painter.paint(guardedPicture(bytes, tiny.width, tiny.height), 8, 8), nullptr);
        VideoFrame frame;
        frame.format = VideoFrame::kI420;
        frame.width = tiny.width;
        frame.height = tiny.height;
        frame.data.assign(bytes.data(), bytes.data() + bytes.size());
        std::vector<uint32_t> out;
        EXPECT_FALSE(painter.paint(frame, 8, 8, &out));
    }
}

// Source rectangles at and past the edges of an even and an odd picture at the end of its memory:
// each paints exactly what the rectangle cut to the picture's even part shows on its own, and one
// that leaves less than 2 x 2 of the picture (or none at all) shows the whole picture.
TEST(FramePainter, SourceRectanglesAtTheEdges)
{
    struct Case {
        int width, height;
        int srcLeft, srcTop, srcRight, srcBottom;
        int left, top, right, bottom;  // what is shown
    };
    const Case cases[] = {
        {64, 48, 60, 0, 72, 48, 60, 0, 64, 48},                      // across the right edge
        {64, 48, 0, 44, 64, 60, 0, 44, 64, 48},                      // across the bottom edge
        {64, 48, 63, 47, 80, 60, 62, 46, 64, 48},                    // from the last column and row
        {64, 48, 62, 46, 64, 48, 62, 46, 64, 48},                    // the last 2 x 2 block
        {64, 48, 64, 0, 80, 48, 0, 0, 64, 48},                       // from the right edge on
        {64, 48, 0, 48, 64, 50, 0, 0, 64, 48},                       // from the bottom edge on
        {64, 48, 100, 100, 200, 200, 0, 0, 64, 48},                  // past the bottom right corner
        {64, 48, -8, -8, 8, 8, 0, 0, 8, 8},                          // across the top left corner
        {64, 48, -20, -20, -2, -2, 0, 0, 64, 48},                    // before the top left corner
        {64, 48, INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, 64, 48},  // around the picture
        {64, 48, INT_MAX, INT_MAX, INT_MAX, INT_MAX, 0, 0, 64, 48},  // empty, far out
        {64, 48, INT_MAX - 8, 0, INT_MAX, 48, 0, 0, 64, 48},         // far out to the right
        {63, 47, 0, 0, 0, 0, 0, 0, 62, 46},                          // none: the even part
        {63, 47, 0, 0, 63, 47, 0, 0, 62, 46},                        // the whole odd picture
        {63, 47, 58, 0, 63, 47, 58, 0, 62, 46},                      // across the right edge
        {63, 47, 61, 45, 63, 47, 60, 44, 62, 46},                    // the last odd column and row
        {63, 47, 62, 0, 70, 47, 0, 0, 62, 46},                       // from the last (odd) column on
        {63, 47, 0, 46, 63, 90, 0, 0, 62, 46},                       // from the last (odd) row on
        {63, 47, 63, 47, 65, 49, 0, 0, 62, 46},                      // from the right edge on
    };
    struct Size {
        int width, height;
    };
    FramePainter painter;
    for (const Case& c : cases) {
        const TestPicture picture = gradientPicture(c.width, c.height);
        const GuardedBytes bytes(picture.i420);
        std::vector<uint8_t> spacious = picture.i420;
        spacious.resize(spacious.size() + 4096);
        I420Picture source = guardedPicture(bytes, c.width, c.height);
        source.srcLeft = c.srcLeft;
        source.srcTop = c.srcTop;
        source.srcRight = c.srcRight;
        source.srcBottom = c.srcBottom;
        const TestPicture shown = cutOut(picture, c.left, c.top, c.right, c.bottom);
        const GuardedBytes shownBytes(shown.i420);
        for (const Size& cell : {Size{1, 1}, Size{3, 2}, Size{40, 30}, Size{130, 97}}) {
            SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " source " +
                         std::to_string(c.srcLeft) + "," + std::to_string(c.srcTop) + "," + std::to_string(c.srcRight) +
                         "," + std::to_string(c.srcBottom) + " into " + std::to_string(cell.width) + "x" +
                         std::to_string(cell.height));
            const size_t count = static_cast<size_t>(cell.width) * cell.height;
            const uint32_t* out = painter.paint(source, cell.width, cell.height);
            ASSERT_NE(out, nullptr);
            const std::vector<uint32_t> painted(out, out + count);
            out = painter.paint(guardedPicture(shownBytes, shown.width, shown.height), cell.width, cell.height);
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(painted, std::vector<uint32_t>(out, out + count));
            // The same from a picture with room behind it, which libswscale reads in place.
            I420Picture roomy = source;
            roomy.data = spacious.data();
            roomy.size = spacious.size();
            out = painter.paint(roomy, cell.width, cell.height);
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(painted, std::vector<uint32_t>(out, out + count));
        }
    }
}

// One plane of a contiguous picture copied into rows of stride bytes; the last row ends at the
// end of the bytes (no padding behind it).
std::vector<uint8_t> stridedPlane(const TestPicture& p, int plane, int stride)
{
    const size_t luma = static_cast<size_t>(p.width) * p.height;
    const int width = plane == 0 ? p.width : p.width / 2;
    const int rows = plane == 0 ? p.height : p.height / 2;
    const uint8_t* from = p.i420.data() + (plane == 0 ? 0 : plane == 1 ? luma : luma * 5 / 4);
    std::vector<uint8_t> out(static_cast<size_t>(rows - 1) * stride + width, 0xEE);
    for (int row = 0; row < rows; ++row) {
        std::memcpy(out.data() + static_cast<size_t>(row) * stride, from + static_cast<size_t>(row) * width,
                    static_cast<size_t>(width));
    }
    return out;
}

// A picture held by its planes (as a decoder's frame is shown by reference), each plane with a
// stride of its own and ending where memory without access begins: it paints exactly as the
// contiguous picture, with and without a source rectangle, reduced and enlarged, reading no byte
// past any plane. Planes whose rows overlap or run past their end are refused.
TEST(FramePainter, PicturesHeldByTheirPlanesPaintAsContiguousOnes)
{
    struct Case {
        int width, height;
        int strides[3];
        int srcLeft, srcTop, srcRight, srcBottom;
    };
    const Case cases[] = {
        {64, 48, {64, 32, 32}, 0, 0, 0, 0},      // tight rows
        {64, 48, {128, 64, 80}, 0, 0, 0, 0},     // padded rows, chroma strides apart
        {63, 47, {96, 48, 48}, 0, 0, 0, 0},      // odd: the even part
        {64, 48, {96, 48, 48}, 60, 40, 64, 48},  // the last corner
        {64, 48, {96, 48, 48}, 8, 6, 40, 30},    // a region inside
        {2, 2, {16, 16, 16}, 0, 0, 0, 0},        // the smallest picture
    };
    struct Size {
        int width, height;
    };
    FramePainter painter;
    for (const Case& c : cases) {
        const TestPicture picture = gradientPicture(c.width, c.height);
        const GuardedBytes y(stridedPlane(picture, 0, c.strides[0]));
        const GuardedBytes u(stridedPlane(picture, 1, c.strides[1]));
        const GuardedBytes v(stridedPlane(picture, 2, c.strides[2]));
        VideoFrame held;
        I420Planes planes;
        const GuardedBytes* bytes[3] = {&y, &u, &v};
        for (int p = 0; p < 3; ++p) {
            planes.plane[p] = bytes[p]->data();
            planes.stride[p] = c.strides[p];
            planes.end[p] = bytes[p]->data() + bytes[p]->size();
        }
        held.referTo(std::make_shared<int>(0), planes, c.width, c.height);
        VideoFrame contiguous = i420Frame(picture);
        for (VideoFrame* f : {&held, &contiguous}) {
            f->srcLeft = c.srcLeft;
            f->srcTop = c.srcTop;
            f->srcRight = c.srcRight;
            f->srcBottom = c.srcBottom;
        }
        if (c.width % 2 == 0 && c.height % 2 == 0) {
            EXPECT_EQ(held.i420Bytes(), picture.i420);
        }
        for (const Size& cell : {Size{1, 1}, Size{17, 13}, Size{40, 30}, Size{130, 97}}) {
            SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " strides " +
                         std::to_string(c.strides[0]) + " into " + std::to_string(cell.width) + "x" +
                         std::to_string(cell.height));
            std::vector<uint32_t> want, got;
            ASSERT_TRUE(painter.paint(contiguous, cell.width, cell.height, &want));
            ASSERT_TRUE(painter.paint(held, cell.width, cell.height, &got));
            EXPECT_EQ(got, want);
        }
    }
    // Planes that cannot hold the picture: rows narrower than the plane, or an end before the last row.
    const TestPicture picture = gradientPicture(64, 48);
    const GuardedBytes y(stridedPlane(picture, 0, 64));
    const GuardedBytes u(stridedPlane(picture, 1, 32));
    const GuardedBytes v(stridedPlane(picture, 2, 32));
    for (int broken = 0; broken < 4; ++broken) {
        SCOPED_TRACE(broken);
        I420Picture p;
        p.width = 64;
        p.height = 48;
        p.planes.plane[0] = y.data();
        p.planes.plane[1] = u.data();
        p.planes.plane[2] = v.data();
        p.planes.stride[0] = 64;
        p.planes.stride[1] = p.planes.stride[2] = 32;
        p.planes.end[0] = y.data() + y.size();
        p.planes.end[1] = u.data() + u.size();
        p.planes.end[2] = v.data() + v.size();
        ASSERT_NE(painter.paint(p, 32, 24), nullptr);
        if (broken == 0) {
            p.planes.stride[0] = 63;
        } else if (broken == 1) {
            p.planes.stride[2] = 31;
        } else if (broken == 2) {
            p.planes.end[1] -= 1;
        } else {
            p.planes.plane[2] = nullptr;
        }
        EXPECT_EQ(painter.paint(p, 32, 24), nullptr);
    }
}

// A white block on black lands where it belongs in cells smaller and larger than the picture, and
// in the cell of a source rectangle around it.
TEST(FramePainter, PaintsThePictureInPlaceReducedAndEnlarged)
{
    struct Case {
        int srcLeft, srcTop, srcRight, srcBottom;
        int cellWidth, cellHeight;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 238, 178},  {0, 0, 0, 0, 119, 89},   {0, 0, 0, 0, 351, 287},        {0, 0, 0, 0, 1408, 1152},
        {0, 0, 0, 0, 1000, 300}, {0, 0, 0, 0, 300, 1000}, {128, 96, 448, 384, 238, 178}, {128, 96, 448, 384, 960, 540},
    };
    const int width = 704, height = 576;
    const int blockLeft = 176, blockTop = 144, blockRight = 352, blockBottom = 288;
    TestPicture p = MakeFlatPicture(width, height, 16, 128, 128);
    for (int y = blockTop; y < blockBottom; ++y) {
        for (int x = blockLeft; x < blockRight; ++x) {
            p.i420[static_cast<size_t>(y) * width + x] = 235;
        }
    }
    const GuardedBytes bytes(p.i420);
    FramePainter painter;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.srcLeft) + "," + std::to_string(c.srcTop) + " into " +
                     std::to_string(c.cellWidth) + "x" + std::to_string(c.cellHeight));
        I420Picture source = guardedPicture(bytes, width, height);
        source.srcLeft = c.srcLeft;
        source.srcTop = c.srcTop;
        source.srcRight = c.srcRight;
        source.srcBottom = c.srcBottom;
        const uint32_t* out = painter.paint(source, c.cellWidth, c.cellHeight);
        ASSERT_NE(out, nullptr);
        const int sourceLeft = c.srcRight > 0 ? c.srcLeft : 0;
        const int sourceTop = c.srcBottom > 0 ? c.srcTop : 0;
        const int sourceWidth = c.srcRight > 0 ? c.srcRight - c.srcLeft : width;
        const int sourceHeight = c.srcBottom > 0 ? c.srcBottom - c.srcTop : height;
        // The block's edges in the cell; a pixel is white or black unless it straddles an edge.
        const double left = static_cast<double>(blockLeft - sourceLeft) * c.cellWidth / sourceWidth;
        const double right = static_cast<double>(blockRight - sourceLeft) * c.cellWidth / sourceWidth;
        const double top = static_cast<double>(blockTop - sourceTop) * c.cellHeight / sourceHeight;
        const double bottom = static_cast<double>(blockBottom - sourceTop) * c.cellHeight / sourceHeight;
        // Each way, the scale's filter spreads an edge over about one source pixel.
        const double marginX = 1.0 + static_cast<double>(c.cellWidth) / sourceWidth;
        const double marginY = 1.0 + static_cast<double>(c.cellHeight) / sourceHeight;
        int wrong = 0;
        for (int y = 0; y < c.cellHeight; ++y) {
            const double cy = y + 0.5;
            const bool nearY = std::abs(cy - top) < marginY || std::abs(cy - bottom) < marginY;
            for (int x = 0; x < c.cellWidth; ++x) {
                const double cx = x + 0.5;
                if (nearY || std::abs(cx - left) < marginX || std::abs(cx - right) < marginX) {
                    continue;
                }
                const bool inside = cx > left && cx < right && cy > top && cy < bottom;
                const uint32_t pixel = out[static_cast<size_t>(y) * c.cellWidth + x] & 0xFFFFFFu;
                if (ChannelDistance(pixel, inside ? 0xFFFFFFu : 0u) > 2) {
                    ++wrong;
                    if (wrong < 5) {
                        ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << pixel;
                    }
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
