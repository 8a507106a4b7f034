// The skinned scroll frame around a tree or a list: bars that follow the tree's content, clicks, thumb drags
// and the wheel that scroll it, visibility shared with the tree, the skin's picture drawn.
#include "ui/toolkit/skinscrollwnd.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>
#include <QTreeWidget>
#include <QWheelEvent>
#include <functional>
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/gdi.h"

namespace {

// Borderless top-level popup that parents the controls under test, so the rectangles below are
// written in its client coordinates. The window is destroyed here, while the object is still a
// Host, before the base destructor runs.
class Host : public CWnd {
public:
    Host() { Create("QelTest", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 300}, nullptr, 0); }
    ~Host() override { DestroyWindow(); }
};

// Pumps the UI until done() holds, at most 10 s.
bool WaitFor(const std::function<bool()>& done)
{
    // done() is checked before the first pump, so a condition that already holds returns without
    // handling a message. Otherwise messages are pumped in slices until it holds, and the time
    // limit turns a hang into a failed expectation.
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 10000)
            return false;
        qel::ui::ProcessPendingMessages(10);
    }
    return true;
}

// A grid picture as the frame reads it: 4 state columns of 16-pixel cells, 9 rows, each cell
// filled with a colour that names its row and column.
QImage GridImage()
{
    // 64 is 4 columns of 16 and 144 is 9 rows of 16, so the frame derives a cell size of 64 / 4 =
    // 16 from it.
    QImage image(64, 144, QImage::Format_RGB32);
    // The colour is computed from the cell, so one sampled pixel tells which cell was drawn: row
    // 4, column 0 gives (90, 10, 90) and row 1, column 2 gives (30, 130, 90).
    for (int row = 0; row < 9; ++row)
        for (int column = 0; column < 4; ++column)
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    image.setPixel(column * 16 + x, row * 16 + y, qRgb(row * 20 + 10, column * 60 + 10, 90));
    return image;
}

// A tree with the given number of rows, already wrapped by a frame and settled when the
// constructor returns. The members are declared host, tree, frame, so they are destroyed in the
// reverse order: the frame goes before the tree it points to, and the tree before its parent.
struct Fixture {
    explicit Fixture(int items, const std::string& text = "Camera", HBITMAP image = 0)
    {
        // The tree is 200 wide and 150 high at (10, 10); the tests below compare against these
        // numbers.
        tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASLINES | TVS_HASBUTTONS, RECT{10, 10, 210, 160}, &host, 40);
        for (int i = 0; i < items; ++i)
            tree.InsertItem(text + " " + std::to_string(i));
        // Item views put off their layout until events run. Forcing it here gives the scroll bar
        // its range before the frame reads it and before Overflows() is asked.
        view()->doItemsLayout();
        EXPECT_TRUE(frame.Wrap(&tree, image));
        // Waits for agreement with the tree's own range rather than for a shown bar, so the same
        // wait serves short trees, where no bar may appear.
        EXPECT_TRUE(WaitFor([this] { return frame.IsBarShown(CSkinScrollWnd::kVertical) == Overflows(); }));
    }
    QTreeWidget* view() { return qobject_cast<QTreeWidget*>(tree.GetWidget()); }
    QScrollBar* vertical() { return view()->verticalScrollBar(); }
    bool Overflows() { return vertical()->maximum() > 0; }
    // The middle of a part in the frame's client coordinates, the same ones the mouse messages
    // carry. The part must be showing: a hidden bar has empty rectangles, which give no useful
    // point.
    POINT Centre(CSkinScrollWnd::Part part, CSkinScrollWnd::Bar bar = CSkinScrollWnd::kVertical)
    {
        RECT r = frame.PartRect(bar, part);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // Both messages are handled before SendMessage returns and nothing pumps messages between
    // them, so a timer that repeats a held button gets no turn and one click is one step.
    void Click(POINT at)
    {
        frame.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        frame.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    }
    Host host;
    CTreeCtrl tree;
    CSkinScrollWnd frame;
};

}  // namespace

// Runs the same checks for 3 rows, which fit, and 200 rows, which do not. The outer rectangle must
// be the tree's old one in both cases; only the tree inside differs.
TEST(SkinScrollWnd, TheFrameTakesTheTreesPlaceAndShowsABarOnlyWhenTheTreeIsLonger)
{
    struct Case {
        int items;
        bool bar;
    } cases[] = {{3, false}, {200, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items);
        Fixture f(c.items);
        RECT frame;
        // Window rectangles come back in screen coordinates, so they are converted to the host's
        // before being compared with the rectangle the tree was created with.
        f.frame.GetWindowRect(&frame);
        f.host.ScreenToClient(&frame);
        EXPECT_EQ(frame.left, 10);
        EXPECT_EQ(frame.top, 10);
        EXPECT_EQ(frame.right, 210);
        EXPECT_EQ(frame.bottom, 160);
        EXPECT_EQ(f.frame.IsBarShown(CSkinScrollWnd::kVertical), c.bar);
        EXPECT_FALSE(f.frame.IsBarShown(CSkinScrollWnd::kHorizontal));
        EXPECT_FALSE(f.vertical()->isVisible()) << "the tree's own bar is hidden";
        RECT tree;
        f.tree.GetWindowRect(&tree);
        f.host.ScreenToClient(&tree);
        EXPECT_EQ(tree.left, 10);
        EXPECT_EQ(tree.top, 10);
        // The vertical bar takes its strip from the tree's width only; the bottom stays at 160
        // because no horizontal bar is shown.
        EXPECT_EQ(tree.right, c.bar ? 210 - f.frame.Thickness() : 210);
        EXPECT_EQ(tree.bottom, 160);
    }
}

// Each case holds an action and a function that computes the expected value from the value before
// it. The cases run in sequence on one tree, each starting where the previous one stopped, so
// their order matters.
TEST(SkinScrollWnd, ArrowsPagesThumbAndWheelScrollTheTree)
{
    Fixture f(200);
    ASSERT_TRUE(f.frame.IsBarShown(CSkinScrollWnd::kVertical));
    QScrollBar* bar = f.vertical();
    const int page = bar->pageStep();
    // With a page of 1, a page click could not be told from an arrow click, which also moves by 1.
    ASSERT_GT(page, 1);
    struct Case {
        const char* what;
        std::function<void()> act;
        std::function<int(int before)> expected;
    } cases[] = {
        {"lower arrow", [&] { f.Click(f.Centre(CSkinScrollWnd::kArrowEnd)); }, [](int v) { return v + 1; }},
        {"upper arrow", [&] { f.Click(f.Centre(CSkinScrollWnd::kArrowStart)); }, [](int v) { return v - 1; }},
        {"page below the thumb", [&] { f.Click(f.Centre(CSkinScrollWnd::kPageEnd)); },
         [page](int v) { return v + page; }},
        {"page above the thumb", [&] { f.Click(f.Centre(CSkinScrollWnd::kPageStart)); },
         [page](int v) { return v - page; }},
        {"thumb dragged to the bottom",
         [&] {
             POINT at = f.Centre(CSkinScrollWnd::kThumb);
             f.frame.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
             // 1000 is far below the 150-pixel frame, so this also checks that a drag past the end
             // of the track stops at the maximum.
             f.frame.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x, 1000));
             f.frame.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, 1000));
         },
         [bar](int) { return bar->maximum(); }},
        {"wheel over the bar, one notch up",
         [&] {
             // The drag before this case left the tree at its maximum, so the area above the thumb
             // is not empty and there is room to scroll up.
             POINT at = f.Centre(CSkinScrollWnd::kPageStart);
             f.frame.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(at.x, at.y));
         },
         [bar](int v) { return v - QApplication::wheelScrollLines() * bar->singleStep(); }},
        {"wheel over the bar, two half notches down",
         [&] {
             POINT at = f.Centre(CSkinScrollWnd::kPageStart);
             const int before = bar->value();
             // The cast keeps the bit pattern of -60 (0xFFC4) in the high word, where the handler
             // reads it back as a signed delta. Two of them add up to -120, one full notch.
             f.frame.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-60)), MAKELPARAM(at.x, at.y));
             EXPECT_EQ(bar->value(), before) << "half a notch does not scroll yet";
             f.frame.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-60)), MAKELPARAM(at.x, at.y));
         },
         [bar](int v) { return v + QApplication::wheelScrollLines() * bar->singleStep(); }},
        {"wheel over the tree, one notch up (its own bar is hidden, it still scrolls)",
         [&] {
             // The event goes straight to the tree's viewport and not through the frame, so this
             // covers the control's own wheel handling.
             QWidget* viewport = f.view()->viewport();
             QWheelEvent wheel(QPointF(20, 20), viewport->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, 120),
                               Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(viewport, &wheel);
         },
         [bar](int v) { return v - QApplication::wheelScrollLines() * bar->singleStep(); }},
    };
    // Two pages down leaves room both ways. With a page of p the value goes 2p, 2p + 1, 2p, 3p, 2p
    // and then the maximum, after which the first wheel case must go up, since a step down would
    // be cut off there.
    bar->setValue(page * 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = bar->value();
        // The row under a fixed point is compared as well, because a changed bar value alone would
        // not prove that the content moved.
        const int topBefore = f.view()->indexAt(QPoint(5, 5)).row();
        c.act();
        EXPECT_EQ(bar->value(), c.expected(before));
        EXPECT_NE(f.view()->indexAt(QPoint(5, 5)).row(), topBefore) << "the tree shows other rows";
    }
}

// Checks the mapping between value and thumb in both directions: first the value is set and the
// thumb's rectangle read, then the thumb is dragged and the value read.
TEST(SkinScrollWnd, TheThumbFollowsTheTreeAndADragHalfwayScrollsHalfway)
{
    Fixture f(200);
    QScrollBar* bar = f.vertical();
    RECT top = f.frame.PartRect(CSkinScrollWnd::kVertical, CSkinScrollWnd::kThumb);
    EXPECT_EQ(top.top, f.frame.Thickness()) << "at the start the thumb touches the upper arrow";
    bar->setValue(bar->maximum());
    RECT bottom = f.frame.PartRect(CSkinScrollWnd::kVertical, CSkinScrollWnd::kThumb);
    RECT lower = f.frame.PartRect(CSkinScrollWnd::kVertical, CSkinScrollWnd::kArrowEnd);
    EXPECT_EQ(bottom.bottom, lower.top) << "at the end it touches the lower arrow";
    // The thumb's length comes from the range and the page, so moving from one end to the other
    // must not change it.
    EXPECT_EQ(bottom.bottom - bottom.top, top.bottom - top.top);

    bar->setValue(0);
    POINT at = f.Centre(CSkinScrollWnd::kThumb);
    RECT page = f.frame.PartRect(CSkinScrollWnd::kVertical, CSkinScrollWnd::kPageEnd);
    // At value 0 the thumb sits at the start of the track, so the page area below it is exactly
    // the distance the thumb can travel.
    const int travel = page.bottom - page.top;
    f.frame.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    f.frame.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x, at.y + travel / 2));
    // One pixel of thumb travel can cover several rows, so about 5% is allowed: with a maximum of
    // 190 the tolerance is 190 / 20 + 1 = 10.
    EXPECT_NEAR(bar->value(), bar->maximum() / 2, bar->maximum() / 20 + 1) << "the tree follows while dragging";
    f.frame.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y + travel / 2));
    EXPECT_FALSE(bar->isSliderDown());
}

// The frame is wrapped once and only the content changes, so the bars have to appear and vanish
// without any call to the frame.
TEST(SkinScrollWnd, BarsComeAndGoWithTheTreesContent)
{
    Fixture f(3);
    EXPECT_FALSE(f.frame.IsBarShown(CSkinScrollWnd::kVertical));
    for (int i = 0; i < 100; ++i)
        f.tree.InsertItem("More " + std::to_string(i));
    // The tree's range is updated while messages are pumped, so the bar has to be waited for
    // rather than checked at once.
    ASSERT_TRUE(WaitFor([&] { return f.frame.IsBarShown(CSkinScrollWnd::kVertical); }));
    RECT tree;
    f.tree.GetClientRect(&tree);
    EXPECT_EQ(tree.right, 200 - f.frame.Thickness());

    f.tree.DeleteAllItems();
    ASSERT_TRUE(WaitFor([&] {
        return !f.frame.IsBarShown(CSkinScrollWnd::kVertical) && !f.frame.IsBarShown(CSkinScrollWnd::kHorizontal);
    }));
    f.tree.GetClientRect(&tree);
    // With both bars gone the tree gets back its full 200 by 150.
    EXPECT_EQ(tree.right, 200);
    EXPECT_EQ(tree.bottom, 150);
}

TEST(SkinScrollWnd, AListWiderAndLongerThanItsWindowGetsBothBarsAndTheCorner)
{
    Host host;
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, RECT{0, 0, 300, 200}, &host, 43));
    // Two columns of 250 make 500 pixels in a window 300 wide, and 100 rows exceed its height of
    // 200, so both bars are needed.
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 250);
    list.InsertColumn(1, "Where", LVCFMT_LEFT, 250);
    for (int i = 0; i < 100; ++i)
        list.InsertItem(i, "Row " + std::to_string(i));
    CSkinScrollWnd frame;
    ASSERT_TRUE(frame.Wrap(&list, 0));
    ASSERT_TRUE(WaitFor(
        [&] { return frame.IsBarShown(CSkinScrollWnd::kVertical) && frame.IsBarShown(CSkinScrollWnd::kHorizontal); }));
    const int t = frame.Thickness();
    RECT client;
    list.GetClientRect(&client);
    EXPECT_EQ(client.right, 300 - t);
    EXPECT_EQ(client.bottom, 200 - t);
    RECT down = frame.PartRect(CSkinScrollWnd::kVertical, CSkinScrollWnd::kArrowEnd);
    RECT right = frame.PartRect(CSkinScrollWnd::kHorizontal, CSkinScrollWnd::kArrowEnd);
    EXPECT_EQ(down.bottom, 200 - t) << "the bars leave the corner free";
    EXPECT_EQ(right.right, 300 - t);
    QScrollBar* across = qobject_cast<QAbstractScrollArea*>(list.GetWidget())->horizontalScrollBar();
    const int before = across->value();
    RECT page = frame.PartRect(CSkinScrollWnd::kHorizontal, CSkinScrollWnd::kPageEnd);
    const POINT at{(page.left + page.right) / 2, (page.top + page.bottom) / 2};
    frame.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    frame.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    // Only the direction is checked here; the size of a page step is covered by the tree test.
    EXPECT_GT(across->value(), before);
}

// Hides and shows through the frame and through the tree in turn, checking the other one each
// time, so the link is tested both ways.
TEST(SkinScrollWnd, FrameAndTreeAreShownAndHiddenTogether)
{
    Fixture f(200);
    ASSERT_TRUE(f.frame.IsWindowVisible());
    f.frame.ShowWindow(SW_HIDE);
    EXPECT_FALSE(f.tree.IsWindowVisible());
    f.tree.ShowWindow(SW_SHOW);
    EXPECT_TRUE(f.frame.IsWindowVisible());
    f.tree.ShowWindow(SW_HIDE);
    EXPECT_FALSE(f.frame.IsWindowVisible());
    f.frame.ShowWindow(SW_SHOW);
    EXPECT_TRUE(f.tree.IsWindowVisible());
    // The parent hidden and shown again leaves both as they were.
    f.host.ShowWindow(SW_HIDE);
    f.host.ShowWindow(SW_SHOW);
    EXPECT_TRUE(f.frame.IsWindowVisible());
    EXPECT_TRUE(f.tree.IsWindowVisible());

    // Moving the frame moves the tree inside it.
    f.frame.MoveWindow(20, 30, 150, 100);
    RECT tree;
    f.tree.GetWindowRect(&tree);
    f.host.ScreenToClient(&tree);
    EXPECT_EQ(tree.left, 20);
    EXPECT_EQ(tree.top, 30);
    // 30 + 100 = 130: the tree keeps the frame's full height.
    EXPECT_EQ(tree.bottom, 130);
}

TEST(SkinScrollWnd, TheBarsAreDrawnFromTheSkinsPicture)
{
    CBitmap picture;
    picture.CreateFromImage(GridImage());
    Fixture f(200, "Camera", picture.m_hObject);
    ASSERT_EQ(f.frame.Thickness(), 16);
    // grab() makes the widget paint itself into a picture, so the pixels come from the frame's own
    // drawing.
    QImage shot = f.frame.GetWidget()->grab().toImage();
    auto colourAt = [&](CSkinScrollWnd::Part part) {
        POINT at = f.Centre(part);
        return shot.pixel(at.x, at.y);
    };
    // Cell colours: red names the row, green the state column (0 normal).
    EXPECT_EQ(colourAt(CSkinScrollWnd::kArrowStart), qRgb(10, 10, 90));
    // Rows 1, 4 and 6 give reds of 30, 90 and 130; the page area has no cell of its own and shows
    // the track.
    EXPECT_EQ(colourAt(CSkinScrollWnd::kArrowEnd), qRgb(30, 10, 90));
    EXPECT_EQ(colourAt(CSkinScrollWnd::kThumb), qRgb(90, 10, 90));
    EXPECT_EQ(colourAt(CSkinScrollWnd::kPageEnd), qRgb(130, 10, 90));

    // The pressed lower arrow shows the pressed column while the button is down.
    POINT at = f.Centre(CSkinScrollWnd::kArrowEnd);
    f.frame.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    // Grabbed between press and release, as the pressed look lasts only that long. Column 2 gives
    // a green of 2 * 60 + 10 = 130.
    shot = f.frame.GetWidget()->grab().toImage();
    EXPECT_EQ(shot.pixel(at.x, at.y), qRgb(30, 130, 90));
    f.frame.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
}

// The two refused calls come first on the same frame, so the later success also shows that a
// refusal does not use the frame up.
TEST(SkinScrollWnd, ChildrenThatCannotBeWrappedAreRefused)
{
    Host host;
    CSkinScrollWnd frame;
    EXPECT_FALSE(frame.Wrap(nullptr, 0));
    CStatic label;
    label.Create("text", WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 20}, &host);
    EXPECT_FALSE(frame.Wrap(&label, 0)) << "a label does not scroll";
    CTreeCtrl tree;
    tree.Create(WS_CHILD | WS_VISIBLE, RECT{0, 30, 100, 130}, &host, 41);
    EXPECT_TRUE(frame.Wrap(&tree, 0));
    CTreeCtrl other;
    other.Create(WS_CHILD | WS_VISIBLE, RECT{100, 30, 200, 130}, &host, 42);
    EXPECT_FALSE(frame.Wrap(&other, 0)) << "one child per frame";
}
