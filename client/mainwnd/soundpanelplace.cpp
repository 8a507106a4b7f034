/*
 * Finds a place for a panel that would cover buttons, working on plain rectangles in screen
 * coordinates. The caller gathers the buttons from a window tree with VisibleButtonRects and
 * passes them to PlaceSoundPanel, which keeps the usual place if it can, then tries upwards, then
 * to the left. Nothing is moved or stored here.
 */
#include "client/mainwnd/soundpanelplace.h"

#include <algorithm>

#include "platform/ui/cwnd.h"

namespace qel::mainwnd {

namespace {

// The comparisons are strict, so rectangles that only share an edge do not overlap.
bool Overlap(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

RECT Moved(const RECT& r, int dx, int dy)
{
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

void CollectButtons(CWnd* window, std::vector<RECT>* out)
{
    for (CWnd* child = window->GetWindow(GW_CHILD); child != nullptr; child = child->GetWindow(GW_HWNDNEXT)) {
        // Skipping a hidden child also skips all the windows inside it.
        if (!child->IsWindowVisible())
            continue;
        if (child->GetWin32ClassName() == "Button") {
            RECT r{};
            child->GetWindowRect(&r);
            out->push_back(r);
        }
        CollectButtons(child, out);
    }
}

}  // namespace

RECT PlaceSoundPanel(const RECT& usual, const std::vector<RECT>& keepClear, const RECT& screen)
{
    constexpr int kGap = 4;
    std::vector<RECT> covered;
    for (const RECT& r : keepClear)
        if (Overlap(usual, r))
            covered.push_back(r);
    if (covered.empty())
        return usual;
    const int height = usual.bottom - usual.top;
    RECT place = usual;
    // Up: the columns the panel spans are searched for the first free spot above what it covers.
    int top = usual.top;
    // Each move can run into another rectangle, so the search repeats until a pass finds no
    // overlap. It ends because an overlapping r.top lies above the panel's bottom, so every move
    // goes up by more than kGap.
    for (bool moved = true; moved;) {
        moved = false;
        place = Moved(usual, 0, top - usual.top);
        for (const RECT& r : keepClear)
            if (Overlap(place, r)) {
                top = r.top - kGap - height;
                moved = true;
            }
        if (top < screen.top)
            break;
    }
    if (top >= screen.top)
        return Moved(usual, 0, top - usual.top);
    // Left of every rectangle it covered, at its usual height.
    int right = usual.right;
    for (const RECT& r : covered)
        right = std::min(right, static_cast<int>(r.left) - kGap);
    return Moved(usual, right - usual.right, 0);
}

std::vector<RECT> VisibleButtonRects(CWnd* window)
{
    std::vector<RECT> out;
    if (window != nullptr && window->GetSafeHwnd() != 0 && window->IsWindowVisible())
        CollectButtons(window, &out);
    return out;
}

}  // namespace qel::mainwnd
