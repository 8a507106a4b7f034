/*
 * Exercises overlay lists without a player or a window: the tests add overlays to an OSD_LIST and,
 * where drawing matters, run DrawOsdList on a Canvas, a black picture in memory, and read the
 * pixels back. Blinking follows fakeTick instead of the clock, so a test picks the moment at which
 * it draws. The tick source and the transparent colour are process-wide settings, which is why the
 * fixture sets them before each test.
 */
#include "player/osd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/surface/videosurface.h"

namespace {

uint64_t fakeTick = 0;
uint64_t fakeTicks()
{
    return fakeTick;
}

OSD_INFO_TXT text(int x, int y, const char* s, int size = 10)
{
    OSD_INFO_TXT t{};
    t.x = x;
    t.y = y;
    t.colour = 0x0000FF00;  // green
    // The zeroed struct and the bound of 255 keep the last byte 0, so the text stays terminated
    // however long s is.
    strncpy(t.text, s, sizeof t.text - 1);
    t.font = 1;
    t.size = size;
    t.transparent = 1;
    return t;
}

// A black picture to draw on.
struct Canvas {
    // pixels is declared before dc and so is built first; dc points into it, so the vector must
    // not be resized and a Canvas must not be copied.
    Canvas(int w, int h) : pixels(static_cast<size_t>(w) * h, 0xFF000000u), dc(pixels.data(), w, h, w) {}
    std::vector<uint32_t> pixels;
    CDrawContext dc;
    // Bounding box of pixels that are not black: left, top, right, bottom (exclusive).
    std::vector<int> box() const
    {
        // The box starts inverted, so a black canvas gives {width, height, -1, -1}; a right edge
        // above 0 therefore means that something was drawn.
        int l = dc.width(), t = dc.height(), r = -1, b = -1;
        for (int y = 0; y < dc.height(); ++y) {
            for (int x = 0; x < dc.width(); ++x) {
                if (dc.pixel(x, y) != 0xFF000000u) {
                    l = std::min(l, x), t = std::min(t, y), r = std::max(r, x + 1), b = std::max(b, y + 1);
                }
            }
        }
        return {l, t, r, b};
    }
};

class OsdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fakeTick = 0;
        SetOsdTickSource(fakeTicks);
        // Magenta has equal red and blue bytes, so the value reads the same as 0x00BBGGRR and as
        // the 0x00RRGGBB of bitmap pixels.
        SetOsdTransparentColour(0x00FF00FF);
    }
    // The source is shared by the whole process, so fakeTicks must not stay installed after the
    // test.
    void TearDown() override { SetOsdTickSource(nullptr); }
};

TEST_F(OsdTest, IdsComeFromOneCounterPerWindow)
{
    OSD_LIST list;
    OSD_INFO_TXT t = text(1, 1, "a");
    OSD_INFO_IMG img{5, 5, 4, 0};
    EXPECT_EQ(list.addText(t, 0, 288), 1);
    EXPECT_EQ(list.addImage(img, 0), 2);
    list.removeImage(1);  // the id of a text: nothing removed
    EXPECT_EQ(list.texts.size(), 1u);
    EXPECT_EQ(list.images.size(), 1u);
    list.removeImage(2);
    list.removeText(1);
    EXPECT_TRUE(list.empty());
    // Ids 1 and 2 are gone but not given out again, so an old id cannot hit a newer overlay.
    EXPECT_EQ(list.addText(t, 0, 288), 3);
}

TEST_F(OsdTest, AutomaticPlacementTakesTheFirstFreeRow)
{
    OSD_LIST list;
    OSD_INFO_TXT autoText = text(-1, -1, "x");
    std::vector<std::pair<int, int>> at;
    for (int i = 0; i < 3; ++i) {
        list.addText(autoText, 0, 288);
        at.emplace_back(list.texts.back().x, list.texts.back().y);
    }
    // The candidate rows are 4, 20, 36, 52 and 68: a text at 4 also blocks 20, and one at 36 also
    // blocks 52.
    EXPECT_EQ(at, (std::vector<std::pair<int, int>>{{10, 4}, {10, 36}, {10, 68}}));
    OSD_LIST right;
    right.addText(text(60, 4, "r"), 0, 288);  // right of the middle: does not block
    right.addText(autoText, 0, 288);
    EXPECT_EQ(right.texts.back().y, 4);
}

TEST_F(OsdTest, TextIsDrawnAtItsPercentPositionWithinItsCappedHeight)
{
    Canvas canvas(400, 200);
    OSD_LIST list;
    list.addText(text(10, 90, "Camera 01", 20), 0, 200);
    DrawOsdList(canvas.dc, 400, 200, list);
    EXPECT_EQ(list.texts[0].fontHeight, 20);  // 20 % of 200 is 40, capped by the 20 pixels below 180
    std::vector<int> box = canvas.box();
    EXPECT_GE(box[0], 40);  // left = 400 x 10 / 100
    // The slack of 4 pixels leaves room for the blank margin left of the first glyph.
    EXPECT_LE(box[0], 44);
    EXPECT_GE(box[1], 180);
    EXPECT_LE(box[3], 200);
    EXPECT_GT(box[2] - box[0], 40);  // nine characters drawn
}

TEST_F(OsdTest, AnOpaqueTextFillsItsCellWithTheBackColour)
{
    Canvas canvas(200, 100);
    OSD_LIST list;
    OSD_INFO_TXT t = text(0, 0, "AB", 20);
    t.transparent = 0;
    t.backColour = 0x00FF0000;  // blue
    list.addText(t, 0, 100);
    DrawOsdList(canvas.dc, 200, 100, list);
    // Colours go in as 0x00BBGGRR and stand in the picture as 0xAARRGGBB, so blue moves from the
    // highest colour byte to the lowest.
    EXPECT_EQ(canvas.dc.pixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(canvas.dc.pixel(0, 19), 0xFF0000FFu);
    // A size of 20 % of 100 gives a cell of rows 0 to 19; row 20 is the first below it.
    EXPECT_EQ(canvas.dc.pixel(0, 20), 0xFF000000u);
}

TEST_F(OsdTest, PicturesScaleWithTheWindowWidthAndKeyOutMagenta)
{
    for (int width : {650, 325}) {
        Canvas canvas(width, 200);
        OSD_LIST list;
        OSD_INFO_IMG img{10, 10, 4, 0};  // the alarm beacon
        list.addImage(img, 0);
        DrawOsdList(canvas.dc, width, 200, list);
        // img carries no bitmap, so this handle is the library's own picture for kind 4; it must
        // be looked up while list still lives.
        auto bitmap = BitmapRegistry::instance().find(list.images[0].bitmap);
        ASSERT_NE(bitmap, nullptr);
        // This gives 24 pixels at width 650 and 12 at 325, where every second row and column of
        // the bitmap is used.
        int size = width * 24 / 650;
        int x0 = width * 10 / 100;
        int y0 = 200 * 10 / 100;
        // The expected picture: the bitmap scaled by nearest pixels, magenta left black.
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < width; ++x) {
                uint32_t want = 0xFF000000u;
                if (x >= x0 && x < x0 + size && y >= y0 && y < y0 + size) {
                    uint32_t src =
                        bitmap->pixels[static_cast<size_t>((y - y0) * 24 / size) * 24 + (x - x0) * 24 / size];
                    if (src != 0x00FF00FF) {
                        want = 0xFF000000u | src;
                    }
                }
                ASSERT_EQ(canvas.dc.pixel(x, y), want) << width << ": " << x << "," << y;
            }
        }
    }
}

TEST_F(OsdTest, BlinkingOverlaysShowHalfOfEveryTwoSeconds)
{
    struct Case {
        uint64_t tick;
        bool visible;
    };
    // The phase is tick % 2000, shown from 0 up to and including 1000: 5500 gives 1500 and is
    // hidden.
    const Case cases[] = {{0, true}, {1000, true}, {1001, false}, {1999, false}, {2000, true}, {5500, false}};
    for (const Case& c : cases) {
        fakeTick = c.tick;
        Canvas canvas(100, 100);
        OSD_LIST list;
        list.addImage(OSD_INFO_IMG{0, 0, 2, 0}, 1);
        DrawOsdList(canvas.dc, 100, 100, list);
        EXPECT_EQ(canvas.box()[2] > 0, c.visible) << c.tick;
    }
}

TEST_F(OsdTest, APictureOverlayOwnsItsBitmap)
{
    auto bm = std::make_shared<PlainBitmap>();
    bm->width = bm->height = 2;
    bm->pixels.assign(4, 0x00FFFFFF);
    OvelaHbitmap handle = BitmapRegistry::instance().add(bm);
    {
        OSD_LIST list;
        // Kind 1 hands the caller's handle to the list, whose destructor deletes it at the end of
        // the block. bm still holds the pixels, so the last check is about the registration alone.
        list.addImage(OSD_INFO_IMG{0, 0, 1, handle}, 0);
        EXPECT_NE(BitmapRegistry::instance().find(handle), nullptr);
    }
    EXPECT_EQ(BitmapRegistry::instance().find(handle), nullptr);
}

}  // namespace
