// The map control's panel: where each button and the zoom slider sit, measured from the client
// rectangle's edges. The control places them from this one table when it is made and again at
// every resize.
#pragma once

#include "platform/ui/wintypes.h"

namespace korvanepanel {

struct Place {
    UINT id;
    bool fromRight;  // dx from the right edge, else from the left
    int dx;
    bool fromBottom;  // dy from the bottom edge, else from the top
    int dy;
    int width;
    int height;
    int bitmap;  // the button's picture
    const char* text;

    RECT In(const RECT& rc) const
    {
        const int left = fromRight ? rc.right + dx : rc.left + dx;
        const int top = fromBottom ? rc.bottom + dy : rc.top + dy;
        return RECT{left, top, left + width, top + height};
    }
};

// In the order of the control's PanelFaces.
inline constexpr Place kButtons[] = {
    {273, true, -20, false, 65, 15, 15, 226, "o"}, {208, false, 5, true, -20, 27, 15, 229, ""},
    {209, false, 57, true, -20, 27, 15, 232, ""},  {210, false, 37, true, -20, 15, 15, 231, ""},
    {201, true, -40, false, 5, 15, 15, 233, ""},   {202, true, -40, false, 45, 15, 15, 227, ""},
    {203, true, -60, false, 25, 15, 15, 228, ""},  {204, true, -20, false, 25, 15, 15, 230, ""},
    {206, true, -40, false, 25, 15, 15, 226, ""},  {215, true, -40, false, 65, 15, 15, 235, ""},
    {216, true, -40, false, 188, 15, 15, 234, ""}, {271, true, -10, true, -77, 10, 47, 272, ""},
};

inline constexpr UINT kSliderId = 205;
inline constexpr Place kSlider{kSliderId, true, -40, false, 80, 15, 108, 0, ""};

// The overview button's home beside the control's bottom right corner.
inline RECT ThumbnailButtonHome(const RECT& rc)
{
    return RECT{rc.right - 10, rc.bottom - 77, rc.right, rc.bottom - 30};
}

}  // namespace korvanepanel
