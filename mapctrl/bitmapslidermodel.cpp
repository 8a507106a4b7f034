/*
 * Converts between positions and thumb-centre pixels, and turns mouse and key input into a limited
 * position plus a message through post_. A drag runs from OnLButtonDown through OnMouseMove to
 * OnLButtonUp, sharing dragging_ and dragOffset_. Sizes and margins are read afresh on each call,
 * so they can change at any time without a recalculation step.
 */
#include "mapctrl/bitmapslidermodel.h"

#include <algorithm>
#include <cstdlib>

void CBitmapSliderModel::SetPos(int position)
{
    // The lower bound is applied last and wins if the two cross: with min 5 and max 3 the result
    // is 5.
    pos_ = std::max(std::min(position, max), min);
}

int CBitmapSliderModel::PosToPixel(int position) const
{
    const int span =
        vertical ? height - marginBottom - thumbHeight - marginTop : width - marginRight - thumbWidth - marginLeft;
    const int64_t range = static_cast<int64_t>(max) - min;
    // The 64-bit product cannot overflow for int inputs, and an empty range puts the thumb at the
    // start of the track instead of dividing by zero.
    const int64_t offset = range != 0 ? static_cast<int64_t>(span) * (static_cast<int64_t>(position) - min) / range : 0;
    return (vertical ? marginTop : marginLeft) + static_cast<int>(offset) + (vertical ? thumbHeight : thumbWidth) / 2;
}

int CBitmapSliderModel::PixelToPos(int pixel) const
{
    const int track =
        vertical ? height - marginBottom - marginTop - thumbHeight : width - marginRight - marginLeft - thumbWidth;
    if (track == 0)
        return min;
    const int along = pixel - (vertical ? thumbHeight : thumbWidth) / 2 - (vertical ? marginTop : marginLeft);
    return static_cast<int>(min + static_cast<double>(along) / track * (static_cast<double>(max) - min));
}

bool CBitmapSliderModel::OnLButtonDown(int x, int y)
{
    if (!enabled)
        return false;
    // This must be set before the OnMouseMove call below, which does nothing outside a drag.
    dragging_ = true;
    const int along = vertical ? y : x;
    const int centre = PosToPixel(pos_);
    const int half = (vertical ? thumbHeight : thumbWidth) / 2;
    // Far from the thumb it jumps to the pointer; on it, it keeps where it was taken.
    dragOffset_ = std::abs(along - centre) > half ? 0 : along - centre;
    OnMouseMove(x, y);
    return true;
}

bool CBitmapSliderModel::OnMouseMove(int x, int y)
{
    if (!dragging_ || !enabled)
        return false;
    int pixel = (vertical ? y : x) - dragOffset_;
    const int low = vertical ? marginTop + thumbHeight / 2 : marginLeft + thumbWidth / 2;
    const int high = vertical ? height - thumbHeight / 2 - marginBottom : width - thumbWidth / 2 - marginRight;
    pixel = std::max(std::min(pixel, high), low);
    // The test is on pixels, so a small move can post the same position again: with 10 pixels a
    // step and position 7 centred at 75, pixel 77 gives 7.2, which is cut to 7 and posted.
    if (pixel != PosToPixel(pos_)) {
        SetPos(PixelToPos(pixel));
        post_(kSliderMsgMoving, controlId_, pos_);
    }
    return true;
}

bool CBitmapSliderModel::OnLButtonUp()
{
    if (!enabled)
        return false;
    dragging_ = false;
    post_(kSliderMsgFinal, controlId_, pos_);
    return true;
}

bool CBitmapSliderModel::OnKeyDown(int virtualKey)
{
    if (!enabled || virtualKey < 33 || virtualKey > 40)
        return false;
    int position = pos_;
    switch (virtualKey) {
        case 33:  // Page Up
            position = pos_ - page;
            break;
        case 34:  // Page Down
            position = pos_ + page;
            break;
        case 35:  // End
            position = max;
            break;
        case 36:  // Home
            position = min;
            break;
        case 37:  // Left
        case 38:  // Up
            position = pos_ - 1;
            break;
        default:  // Right, Down
            position = pos_ + 1;
            break;
    }
    SetPos(position);
    // Posted even when the limit left the position unchanged, such as Down at max.
    post_(kSliderMsgFinal, controlId_, pos_);
    return true;
}
