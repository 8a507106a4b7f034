// The looping sound's panel beside the alarm video window's buttons: where it goes, by a table of
// cases, and the buttons it keeps clear of found in a window's children.
#include "client/mainwnd/soundpanelplace.h"

#include <gtest/gtest.h>

#include "platform/ui/controls.h"

namespace {

bool Same(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

TEST(SoundPanelPlace, ItKeepsClearOfTheButtonsItWouldCover)
{
    const RECT screen{0, 0, 1920, 1080};
    const RECT usual{1796, 900, 1916, 940};  // 120 x 40 at the right tool bar's foot
    // For the 40 high panel, Close at 910 gives 910 - 4 - 40 = 866. With Open at 880 above it the
    // result is 836. The full-height column gives 0 - 4 - 40 = -44, off the screen, so the panel
    // goes left instead: its right edge is 1800 - 4 = 1796 and its top stays at 900.
    const struct {
        const char* what;
        std::vector<RECT> buttons;
        RECT expected;
    } cases[] = {
        {"nothing shown over it", {}, usual},
        {"a button elsewhere", {RECT{10, 1000, 90, 1024}}, usual},
        {"the output panel's Close under it", {RECT{1830, 910, 1900, 934}}, RECT{1796, 866, 1916, 906}},
        {"Open above Close: above both",
         {RECT{1830, 910, 1900, 934}, RECT{1830, 880, 1900, 904}},
         RECT{1796, 836, 1916, 876}},
        {"a column of buttons up to the top: left of them", {RECT{1800, 0, 1910, 1080}}, RECT{1676, 900, 1796, 940}},
    };
    for (const auto& c : cases) {
        const RECT got = qel::mainwnd::PlaceSoundPanel(usual, c.buttons, screen);
        EXPECT_TRUE(Same(got, c.expected)) << c.what << ": " << got.left << "," << got.top;
        // Checks the rule itself beside the table, so an expected rectangle that was worked out
        // wrongly and covers a button fails too.
        for (const RECT& b : c.buttons)
            EXPECT_FALSE(got.left < b.right && b.left < got.right && got.top < b.bottom && b.top < got.bottom)
                << c.what;
    }
}

TEST(SoundPanelPlace, TheButtonsOfAShownWindowAndItsPanelsAreFound)
{
    CWnd window;
    ASSERT_TRUE(window.Create("QelTest", "", WS_POPUP | WS_VISIBLE, RECT{100, 100, 500, 400}, nullptr, 0));
    CWnd panel;
    // The buttons sit in this panel and not directly in the window, so finding one takes the
    // recursion through the children.
    ASSERT_TRUE(panel.Create("QelTest", "", WS_CHILD | WS_VISIBLE, RECT{200, 0, 400, 300}, &window, 10));
    CButton close, hidden;
    ASSERT_TRUE(close.Create("Close", WS_CHILD | WS_VISIBLE, RECT{20, 250, 90, 274}, &panel, 2));
    // Created without WS_VISIBLE, so it must be left out and only Close is found.
    ASSERT_TRUE(hidden.Create("Open", WS_CHILD, RECT{100, 250, 170, 274}, &panel, 1));
    const std::vector<RECT> found = qel::mainwnd::VisibleButtonRects(&window);
    ASSERT_EQ(found.size(), 1u);
    RECT expected{};
    close.GetWindowRect(&expected);
    EXPECT_TRUE(Same(found[0], expected));
    // Close keeps its own visible style, but hiding the top window must empty the list.
    window.ShowWindow(SW_HIDE);
    EXPECT_TRUE(qel::mainwnd::VisibleButtonRects(&window).empty());
    window.DestroyWindow();
}
