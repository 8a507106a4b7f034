/*
 * Computes the rectangles from the outside in: frame and margins first, then the button row, then
 * the lists in what is left. Rectangles a mode doesn't use may be filled, overlap others or stay
 * zero, so callers pick by mode.
 */
#include "client/playback/reclistlayout.h"

#include <algorithm>

namespace reclistlayout {

Places Compute(int width, int height, const RECT& border, int mode, bool linked)
{
    Places p;
    const int left = border.left + kMargin;
    const int right = std::max(left, width - border.right - kMargin);
    const int top = border.top + kMargin;
    // The button row keeps its place at the bottom; the lists take what is left above it.
    const int rowTop = std::max(top, height - border.bottom - kMargin - kButtonHeight);
    const int rowBottom = rowTop + kButtonHeight;
    const int listBottom = std::max(top, rowTop - kMargin);
    // Slots count from the right, 62 pixels apart: at width 762 without a border, slot 0 spans 698
    // to 758 and slot 1 636 to 696.
    auto button = [&](int slot) {
        const int r = right - slot * (kButtonWidth + 2);
        return RECT{r - kButtonWidth, rowTop, r, rowBottom};
    };
    p.hide = button(0);
    if (mode == 3) {
        p.remove = button(1);
        p.saveAs = button(2);
        p.play = button(3);
    } else {
        p.download = button(1);
        p.play = button(2);
        p.remove = p.download;
        p.saveAs = p.play;
    }
    // Play is the leftmost button in each mode, so its left edge limits the texts.
    const int buttonsLeft = p.play.left - kMargin;
    p.selAll = RECT{left, rowTop + 3, std::max(left, std::min(left + 90, buttonsLeft)), rowBottom - 3};
    p.disk = RECT{left, rowTop + 3, std::max(left, buttonsLeft), rowBottom - 3};
    p.records = RECT{left, top, right, listBottom};
    p.local = p.records;
    // Mode 2: the captions over their lists, the status text beside the first caption.
    const int middle = (left + right) / 2;
    p.alarmCaption = RECT{left, top, middle, std::min(listBottom, top + kCaptionHeight)};
    p.status = RECT{middle, top, right, p.alarmCaption.bottom};
    const int alarmsTop = std::min(listBottom, p.alarmCaption.bottom + 2);
    if (!linked) {
        p.alarms = RECT{left, alarmsTop, right, listBottom};
        return p;
    }
    // Takes the second caption and its gap off before halving, so both lists match: at height 216
    // without a border, 22 + (186 - 22 - 16 - 2) / 2 = 95, giving two lists 73 high.
    const int split = alarmsTop + (listBottom - alarmsTop - kCaptionHeight - 2) / 2;
    p.alarms = RECT{left, alarmsTop, right, std::max(alarmsTop, split)};
    p.linkedCaption = RECT{left, p.alarms.bottom, middle, std::min(listBottom, p.alarms.bottom + kCaptionHeight)};
    p.linked = RECT{left, std::min(listBottom, p.linkedCaption.bottom + 2), right, listBottom};
    return p;
}

}  // namespace reclistlayout
