/*
 * Checks the model's arithmetic and messages without a window: the callback stores what would be
 * posted, so each test can compare the whole list at once. The fixture's shape leaves 110 - 10 =
 * 100 pixels of travel for 10 steps, so a step is 10 pixels and position 0 has its centre at 5.
 */
#include "mapctrl/bitmapslidermodel.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Posted {
    uint32_t message;
    int id;
    int pos;
    bool operator==(const Posted&) const = default;
};

class CBitmapSliderModelTest : public testing::Test {
protected:
    CBitmapSliderModelTest()
    {
        // The zoom slider's shape: vertical, 0 to 10, 110 pixels with a 10-pixel thumb.
        slider_.vertical = true;
        slider_.min = 0;
        slider_.max = 10;
        slider_.width = 20;
        slider_.height = 110;
        slider_.thumbWidth = 20;
        slider_.thumbHeight = 10;
    }
    // Declared before slider_, whose callback writes to it, so it is built first and destroyed
    // last.
    std::vector<Posted> posted_;
    CBitmapSliderModel slider_{205, [this](uint32_t m, int id, int pos) { posted_.push_back({m, id, pos}); }};
};

TEST_F(CBitmapSliderModelTest, PositionsAndPixels)
{
    const struct {
        int pos;
        int pixel;
    } table[] = {{0, 5}, {1, 15}, {5, 55}, {9, 95}, {10, 105}};
    for (const auto& row : table) {
        EXPECT_EQ(slider_.PosToPixel(row.pos), row.pixel) << row.pos;
        EXPECT_EQ(slider_.PixelToPos(row.pixel), row.pos) << row.pixel;
    }
    EXPECT_EQ(slider_.PixelToPos(60), 5);
    // Pixel 64 is 59 along the track, or 5.9 steps, which is cut to 5 and not rounded to 6.
    EXPECT_EQ(slider_.PixelToPos(64), 5);
    EXPECT_EQ(slider_.PixelToPos(65), 6);
    // Horizontal with margins: the left margin and the widths count.
    CBitmapSliderModel h(1, [](uint32_t, int, int) {});
    h.min = 0;
    h.max = 100;
    h.width = 230;
    h.thumbWidth = 20;
    h.marginLeft = 5;
    h.marginRight = 5;
    // The travel is 230 - 5 - 5 - 20 = 200 pixels, so position 50 lies 100 along it, after the
    // left margin of 5 and half the thumb, 10.
    EXPECT_EQ(h.PosToPixel(50), 5 + 100 + 10);
    EXPECT_EQ(h.PixelToPos(115), 50);
}

TEST_F(CBitmapSliderModelTest, SetPosAndKeysStayInTheRange)
{
    slider_.SetPos(15);
    EXPECT_EQ(slider_.Pos(), 10);
    slider_.SetPos(-3);
    EXPECT_EQ(slider_.Pos(), 0);
    const struct {
        int key;
        int from;
        // The default page of 20 is wider than the range, so a page key goes right to an end: 0 +
        // 20 is limited to 10. The last row shows that a key pressed at the limit still posts.
        int to;
    } keys[] = {{34, 0, 10}, {33, 10, 0}, {35, 3, 10}, {36, 3, 0},  {37, 3, 2},
                {38, 3, 2},  {39, 3, 4},  {40, 3, 4},  {40, 10, 10}};
    for (const auto& k : keys) {
        slider_.SetPos(k.from);
        posted_.clear();
        EXPECT_TRUE(slider_.OnKeyDown(k.key));
        EXPECT_EQ(slider_.Pos(), k.to) << k.key;
        EXPECT_EQ(posted_, (std::vector<Posted>{{kSliderMsgFinal, 205, k.to}})) << k.key;
    }
    EXPECT_FALSE(slider_.OnKeyDown(13));
}

TEST_F(CBitmapSliderModelTest, DraggingPostsEveryMoveAndOneFinalMessage)
{
    slider_.SetPos(5);
    // Taken on the thumb 2 pixels below its centre: the thumb keeps that offset.
    slider_.OnLButtonDown(10, 57);
    EXPECT_TRUE(slider_.Dragging());
    EXPECT_TRUE(posted_.empty());
    // The grip offset of 2 comes off the pointer, 77 - 2 = 75, which is position 7. At 200 the
    // centre is held at 105, position 10, and repeating that pixel posts nothing.
    slider_.OnMouseMove(10, 77);   // centre 75
    slider_.OnMouseMove(10, 200);  // limited to the bottom
    slider_.OnMouseMove(10, 200);  // no change
    slider_.OnLButtonUp();
    EXPECT_EQ(posted_, (std::vector<Posted>{
                           {kSliderMsgMoving, 205, 7}, {kSliderMsgMoving, 205, 10}, {kSliderMsgFinal, 205, 10}}));
    EXPECT_FALSE(slider_.Dragging());

    // Far from the thumb it jumps to the pointer.
    posted_.clear();
    // The thumb is still centred at 105, so pixel 15 is more than half a thumb away; the press
    // itself moves it to position 1 and posts before any mouse move.
    slider_.OnLButtonDown(10, 15);
    slider_.OnLButtonUp();
    EXPECT_EQ(posted_, (std::vector<Posted>{{kSliderMsgMoving, 205, 1}, {kSliderMsgFinal, 205, 1}}));
}

TEST_F(CBitmapSliderModelTest, DisabledIgnoresMouseAndKeys)
{
    slider_.SetPos(4);
    slider_.enabled = false;
    EXPECT_FALSE(slider_.OnLButtonDown(10, 100));
    EXPECT_FALSE(slider_.OnMouseMove(10, 100));
    EXPECT_FALSE(slider_.OnLButtonUp());
    EXPECT_FALSE(slider_.OnKeyDown(34));
    EXPECT_EQ(slider_.Pos(), 4);
    EXPECT_TRUE(posted_.empty());
}

}  // namespace
