// Where the looping alarm sound's panel goes: its usual place at the foot of the right tool bar,
// unless it would cover a button of a window shown over the main window (the alarm video window's
// output Close, in full screen most of all). UI thread only; the rule itself is plain.
#pragma once

#include <vector>

#include "platform/ui/wintypes.h"

class CWnd;

namespace qel::mainwnd {

// The panel's rectangle: at usual when it covers none of keepClear; else just above the highest of
// the rectangles it would cover; when that leaves the screen at the top, just left of them. All in
// screen coordinates.
RECT PlaceSoundPanel(const RECT& usual, const std::vector<RECT>& keepClear, const RECT& screen);

// The screen rectangles of the visible buttons in window and its children (none when it is hidden).
std::vector<RECT> VisibleButtonRects(CWnd* window);

}  // namespace qel::mainwnd
