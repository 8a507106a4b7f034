// The video-window control offscreen: layouts and paging by dispatch number, render handles of
// shown and hidden windows, texts in colour, enlarge, split windows, and a dragged video that
// the host accepts or refuses, with the events the host hears; pictures by a raised window index
// and the selection toggle.
#include "platform/videownd/videowndctrl.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTest>
#include <set>

#include "platform/surface/videosurface.h"
#include "platform/ui/handletable.h"
#include "platform/ui/videosurfacewnd.h"

namespace {

using qel::component::DISPATCH_METHOD;
using qel::component::DISPATCH_PROPERTYPUT;
using qel::component::S_OK;
using qel::component::Variant;
using namespace qel::videownd;

// Gives false both for a false value and for a Variant that doesn't convert to BOOL, so a true
// result proves the conversion as well.
bool Truth(const Variant& v)
{
    bool b = false;
    return v.ToBool(&b) && b;
}

// Plays the host's side: it keeps the events in the order they were fired, with their arguments,
// so that a test can count them by number or look into one.
struct EventLog : qel::component::IEventSink {
    void OnEvent(qel::component::DISPID event, const std::vector<Variant>& args) override
    {
        events.emplace_back(event, args);
    }
    int Count(int id) const
    {
        int n = 0;
        for (const auto& e : events) {
            n += e.first == id ? 1 : 0;
        }
        return n;
    }
    std::vector<std::pair<int, std::vector<Variant>>> events;
};

// The control fills a 640 by 480 parent, and the mouse positions in the tests rest on that size.
// With four windows each takes about 320 by 240: 0 and 1 above, 2 and 3 below.
class VideoWndCtrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(parent_.Create("Host", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 640, 480}, nullptr, 0));
        // The control is made as a child of the parent's window, so the parent must exist first.
        // Both steps are ASSERTs because no test makes sense without a window.
        ASSERT_NE(ctrl_.CreateControlWindow(parent_.m_hWnd, RECT{0, 0, 640, 480}, 1000), HWND{0});
        ctrl_.Advise(&log_);
        // Raised to the full 36 so that each test may choose its own window count afterwards.
        ASSERT_TRUE(Truth(Call(VW_SET_MAX_WINDOWS, {Variant::Int32(36)})));
    }
    // For calls that the dispatch accepts. A refused window index still comes back as S_OK with a
    // false or 0 result, so it can be tested through here; wrong arguments need Invoke itself,
    // where the error code is compared.
    Variant Call(int id, std::vector<Variant> args)
    {
        Variant result;
        EXPECT_EQ(ctrl_.Invoke(id, DISPATCH_METHOD, args, &result), S_OK) << id;
        return result;
    }
    int32_t Int(int id, std::vector<Variant> args)
    {
        // A start value that no test expects, so a result that leaves it unset can't pass for a
        // real answer.
        int32_t v = -99;
        Call(id, std::move(args)).ToInt32(&v);
        return v;
    }
    CWnd parent_;
    CVideoWndCtrl ctrl_;
    EventLog log_;
};

// No overlap together with an area sum of 600 * 480 = 288000 means that a standard layout leaves
// no gap. The counts 2 and 5 are held only to the number of rectangles and to no overlap.
TEST(VideoWndLayouts, StandardLayoutsTileTheAreaWithoutOverlap)
{
    for (int n : {1, 4, 6, 8, 9, 13, 16, 20, 25, 36, 2, 5}) {
        std::vector<RECT> rects = LayoutRects(n, 600, 480);
        ASSERT_EQ(rects.size(), static_cast<size_t>(n)) << n;
        int64_t area = 0;
        for (const RECT& r : rects) {
            area += static_cast<int64_t>(r.right - r.left) * (r.bottom - r.top);
        }
        if (n != 2 && n != 5) {  // the standard layouts cover the whole area
            EXPECT_EQ(area, 600 * 480) << n;
        }
        for (size_t a = 0; a < rects.size(); ++a) {
            for (size_t b = a + 1; b < rects.size(); ++b) {
                // Two rectangles are apart when one ends where the other begins, or before, on
                // either axis. Touching edges are allowed, since right and bottom lie just outside
                // a rectangle.
                const bool apart = rects[a].right <= rects[b].left || rects[b].right <= rects[a].left ||
                                   rects[a].bottom <= rects[b].top || rects[b].bottom <= rects[a].top;
                EXPECT_TRUE(apart) << n << ": " << a << " and " << b;
            }
        }
    }
    // The large window of 6, 8 and 13 comes first.
    EXPECT_EQ(LayoutRects(6, 600, 480)[0].right, 400);
    // 450 is three quarters of the 600 width, as 400 is two thirds of it for the layout of six.
    EXPECT_EQ(LayoutRects(8, 600, 480)[0].right, 450);
    // The large window of 13 doesn't start at the left edge: 150 is a quarter of 600, so small
    // windows stand to its left.
    EXPECT_EQ(LayoutRects(13, 600, 480)[0].left, 150);
}

TEST_F(VideoWndCtrlTest, PagesShowTheSelectedWindowAndHideTheRest)
{
    EXPECT_EQ(Int(VW_GET_SELECTED, {}), -1);
    // A set drops duplicates, so 36 entries without a 0 prove that every window has a render
    // handle of its own, shown or not.
    std::set<int32_t> handles;
    for (int i = 0; i < kMaxWindows; ++i) {
        handles.insert(Int(VW_GET_RENDER_HANDLE, {Variant::Int32(i)}));
    }
    EXPECT_EQ(handles.size(), 36u);
    EXPECT_EQ(handles.count(0), 0u);

    Call(VW_SET_WINDOW_COUNT, {Variant::Int32(4)});
    // Asks for the handle anew at each call and reads the width behind it; a hidden window is
    // expected to give 0.
    auto width = [&](int i) { return RenderWindowWidth(Int(VW_GET_RENDER_HANDLE, {Variant::Int32(i)})); };
    EXPECT_GT(width(0), 1);
    EXPECT_GT(width(3), 1);
    EXPECT_EQ(width(4), 0);
    // Selecting window 9 shows the page 8..11.
    EXPECT_TRUE(Truth(Call(VW_SELECT_WINDOW, {Variant::Int32(9)})));
    // The page follows from the index: 9 / 4 = 2 in whole numbers, so the page begins at 2 * 4 = 8
    // and ends at 11. Windows 0 and 12 on either side must be hidden.
    EXPECT_EQ(Int(VW_GET_SELECTED, {}), 9);
    EXPECT_EQ(width(0), 0);
    EXPECT_GT(width(8), 1);
    EXPECT_GT(width(11), 1);
    EXPECT_EQ(width(12), 0);
    // Enlarged: only the selected window.
    Call(VW_ENLARGE, {Variant::Bool(true)});
    EXPECT_TRUE(ctrl_.IsEnlarged());
    EXPECT_EQ(width(8), 0);
    // More than 600 of the control's 640 pixels: the selected window has taken the area of the
    // whole page.
    EXPECT_GT(width(9), 600);
    // Leaving the enlarged state brings back the same page, with window 9 at about half the
    // control's width again.
    Call(VW_ENLARGE, {Variant::Bool(false)});
    EXPECT_GT(width(8), 1);
    EXPECT_LT(width(9), 400);
    // 36 windows: all shown; an index out of range is refused.
    Call(VW_SET_WINDOW_COUNT, {Variant::Int32(36)});
    EXPECT_GT(width(35), 1);
    // 36 is the first index past the end. The call itself succeeds and the refusal is in its BOOL
    // result, unlike the argument errors below, which Invoke returns.
    EXPECT_FALSE(Truth(Call(VW_SELECT_WINDOW, {Variant::Int32(36)})));
    EXPECT_EQ(Int(VW_GET_RENDER_HANDLE, {Variant::Int32(40)}), 0);
    // Arguments are checked.
    Variant out;
    EXPECT_EQ(ctrl_.Invoke(VW_SELECT_WINDOW, DISPATCH_METHOD, {}, &out), qel::component::DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(ctrl_.Invoke(VW_SELECT_WINDOW, DISPATCH_METHOD, {Variant::String("x")}, &out),
              qel::component::DISP_E_TYPEMISMATCH);
    EXPECT_EQ(ctrl_.Invoke(99, DISPATCH_METHOD, {}, &out), qel::component::DISP_E_MEMBERNOTFOUND);
}

TEST_F(VideoWndCtrlTest, TextsStatesModesAndSplits)
{
    // Set before the text, because the plain text call carries no colour and window 2 is expected
    // to take this one.
    Call(VW_SET_DEFAULT_TEXT_COLOR, {Variant::UInt32(RGB(255, 0, 0))});
    Call(VW_SET_WINDOW_TEXT, {Variant::Int32(2), Variant::String("Opening the video")});
    EXPECT_EQ(ctrl_.WindowText(2), "Opening the video");
    EXPECT_EQ(ctrl_.WindowTextColour(2), RGB(255, 0, 0));
    EXPECT_EQ(Int(VW_SET_WINDOW_TEXT_COLOR, {Variant::Int32(3), Variant::String("offline"), Variant::UInt32(0)}), 0);
    // Colour 0 is black and a valid choice: it must not be taken for "no colour" and replaced by
    // the red default.
    EXPECT_EQ(ctrl_.WindowTextColour(3), 0u);
    EXPECT_TRUE(ctrl_.ShowsBackground(1));
    Call(VW_SET_WINDOW_STATE, {Variant::Int32(1), Variant::Bool(false)});
    EXPECT_FALSE(ctrl_.ShowsBackground(1));
    Call(VW_SET_SIT_MODE, {Variant::Int32(1), Variant::Int32(1)});
    EXPECT_EQ(Int(VW_GET_SIT_MODE, {Variant::Int32(1)}), 1);
    // Sit mode and simulate mode are kept apart: switching on the first for window 1 leaves the
    // second at 0.
    EXPECT_EQ(Int(VW_GET_SIMULATE_MODE, {Variant::Int32(1)}), 0);

    Call(VW_SET_WINDOW_COUNT, {Variant::Int32(4)});
    // Sub handles exist only while a window is split, so the same question gives 0 before the
    // split and after its end. In between, a split into 4 has the sub-windows 0 to 3, and 4 is
    // already out of range.
    EXPECT_EQ(Int(VW_GET_SUB_RENDER_HANDLE, {Variant::Int32(0), Variant::Int32(0)}), 0);
    EXPECT_EQ(Int(VW_SPLIT_WINDOW, {Variant::Int32(0), Variant::Int32(4)}), 0);
    const int32_t sub3 = Int(VW_GET_SUB_RENDER_HANDLE, {Variant::Int32(0), Variant::Int32(3)});
    EXPECT_NE(sub3, 0);
    EXPECT_GT(RenderWindowWidth(sub3), 1);
    EXPECT_EQ(Int(VW_GET_SUB_RENDER_HANDLE, {Variant::Int32(0), Variant::Int32(4)}), 0);
    EXPECT_EQ(Int(VW_END_SPLIT, {Variant::Int32(0)}), 0);
    EXPECT_EQ(Int(VW_GET_SUB_RENDER_HANDLE, {Variant::Int32(0), Variant::Int32(3)}), 0);

    // A property put has no result, so the null result pointer must be accepted.
    EXPECT_EQ(ctrl_.Invoke(VW_PROP_PLAY_COLOR, DISPATCH_PROPERTYPUT, {Variant::UInt32(RGB(0, 80, 0))}, nullptr), S_OK);
}

// Picture and text exclude each other in a window: setting one empties the other, in both
// directions.
TEST_F(VideoWndCtrlTest, PicturesByRaisedIndexAndTheSelectionToggle)
{
    const std::string path = ::testing::TempDir() + "videownd-picture.bmp";
    // One solid colour, so that a single pixel from the middle of the window tells whether the
    // picture was drawn.
    QImage green(40, 30, QImage::Format_RGB32);
    green.fill(QColor(0, 200, 0));
    ASSERT_TRUE(green.save(QString::fromStdString(path), "BMP"));
    Call(VW_SET_WINDOW_COUNT, {Variant::Int32(4)});
    Call(VW_SET_WINDOW_TEXT, {Variant::Int32(1), Variant::String("text")});
    // 512 + 1 = 513 addresses window 1, and the string is then read as a path and not as text.
    Call(VW_SET_WINDOW_TEXT, {Variant::Int32(kPictureWindowBase + 1), Variant::String(path)});
    EXPECT_EQ(ctrl_.WindowPicture(1), path);
    EXPECT_EQ(ctrl_.WindowText(1), "");
    const RECT r = ctrl_.WindowRect(1);
    // The grab is of the control's own widget, so the window rectangle can be used on the image
    // without an offset.
    const QImage shown = ctrl_.GetWidget()->grab().toImage();
    EXPECT_EQ(shown.pixelColor((r.left + r.right) / 2, (r.top + r.bottom) / 2), QColor(0, 200, 0));
    // A text replaces the picture; a missing file or a window out of range changes nothing else.
    Call(VW_SET_WINDOW_TEXT, {Variant::Int32(1), Variant::String("back")});
    EXPECT_EQ(ctrl_.WindowPicture(1), "");
    EXPECT_EQ(ctrl_.WindowText(1), "back");
    Call(VW_SET_WINDOW_TEXT, {Variant::Int32(kPictureWindowBase + 2), Variant::String("/nonexistent.bmp")});
    // The path is kept although no file is there.
    EXPECT_EQ(ctrl_.WindowPicture(2), "/nonexistent.bmp");
    // 512 + 99 addresses window 99, beyond the last window 35. Call still expects S_OK, so such an
    // index is ignored and not reported as an error.
    Call(VW_SET_WINDOW_TEXT, {Variant::Int32(kPictureWindowBase + 99), Variant::String(path)});
    // The second argument is required.
    Variant out;
    EXPECT_EQ(ctrl_.Invoke(VW_SET_WINDOW_TEXT, DISPATCH_METHOD, {Variant::Int32(kPictureWindowBase)}, &out),
              qel::component::DISP_E_BADPARAMCOUNT);

    // Without the toggle selecting the selected window keeps it; with it the selection clears.
    Call(VW_SELECT_WINDOW, {Variant::Int32(2)});
    Call(VW_SELECT_WINDOW, {Variant::Int32(2)});
    EXPECT_EQ(Int(VW_GET_SELECTED, {}), 2);
    EXPECT_EQ(ctrl_.Invoke(VW_PROP_SELECT_TOGGLES, DISPATCH_PROPERTYPUT, {Variant::Bool(true)}, nullptr), S_OK);
    // Window 2 is still selected from the calls above, so this selection is the repeated one that
    // clears it to -1. Choosing another window, as with 3 next, selects as usual with the toggle
    // on.
    Call(VW_SELECT_WINDOW, {Variant::Int32(2)});
    EXPECT_EQ(Int(VW_GET_SELECTED, {}), -1);
    Call(VW_SELECT_WINDOW, {Variant::Int32(3)});
    EXPECT_EQ(Int(VW_GET_SELECTED, {}), 3);
}

// A window's picture (a TV-wall screen's state picture) stands at its own size in the middle of a
// larger window, and is made smaller with its shape kept in a window smaller than it: stretched
// over a large window a digit's picture reads as something else.
TEST_F(VideoWndCtrlTest, APictureStandsAtItsOwnSizeInTheMiddleOfItsWindow)
{
    const std::string path = ::testing::TempDir() + "videownd-state-picture.bmp";
    // With four windows or one, the picture fits and must keep its size. With 36 windows the
    // 307200 pixels of the control leave about 8500 for each, against 200 * 150 = 30000 for the
    // picture, so it must shrink.
    const struct {
        int windows;
        int width, height;  // the picture's
        bool shrunk;        // larger than the window's inside
    } cases[] = {{4, 96, 72, false}, {1, 40, 30, false}, {36, 200, 150, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windows);
        QImage green(c.width, c.height, QImage::Format_RGB32);
        green.fill(QColor(0, 200, 0));
        // Each case writes another size to the same path, so the control has to show the file as
        // it is now and not a picture remembered under that path.
        ASSERT_TRUE(green.save(QString::fromStdString(path), "BMP"));
        Call(VW_SET_WINDOW_COUNT, {Variant::Int32(c.windows)});
        // The base alone, without an addend, means window 0.
        Call(VW_SET_WINDOW_TEXT, {Variant::Int32(kPictureWindowBase), Variant::String(path)});
        const RECT r = ctrl_.WindowRect(0);
        const QImage shown = ctrl_.GetWidget()->grab().toImage();
        // The green pixels' box within window 0.
        int left = r.right, top = r.bottom, right = r.left - 1, bottom = r.top - 1;
        // The box starts inside out, so the first green pixel sets all four sides. Without any
        // green pixel w stays negative and the ASSERT below stops the test.
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (const QColor p = shown.pixelColor(x, y); p.green() > 150 && p.red() < 60 && p.blue() < 60) {
                    left = std::min(left, x);
                    top = std::min(top, y);
                    right = std::max(right, x);
                    bottom = std::max(bottom, y);
                }
        const int w = right - left + 1, h = bottom - top + 1;
        ASSERT_GT(w, 0);
        if (c.shrunk) {
            EXPECT_LT(w, c.width);
            EXPECT_LE(w, r.right - r.left);
            EXPECT_LE(h, r.bottom - r.top);
            // Compares the shapes by cross-multiplying, which avoids a division. The allowance
            // covers one pixel of rounding on each side: for 200 by 150, one pixel of width
            // changes the difference by 150 and one of height by 200, together 350.
            EXPECT_LE(std::abs(w * c.height - h * c.width), c.width + c.height) << w << "x" << h;
        } else {
            EXPECT_EQ(w, c.width);
            EXPECT_EQ(h, c.height);
        }
        // Compares doubled centres to stay in whole numbers, so 2 means one pixel. The - 1 is
        // there because right is the last green pixel but r.right lies one past the window: 96
        // pixels centred in 0..320 run from 112 to 207, and both sums are 319.
        EXPECT_LE(std::abs((left + right) - (r.left + r.right - 1)), 2) << left << "-" << right;
        EXPECT_LE(std::abs((top + bottom) - (r.top + r.bottom - 1)), 2) << top << "-" << bottom;
    }
}

TEST_F(VideoWndCtrlTest, DraggedVideoMovesUnlessTheHostRefuses)
{
    Call(VW_SET_WINDOW_COUNT, {Variant::Int32(4)});
    Call(VW_SET_WINDOW_TEXT, {Variant::Int32(0), Variant::String("camera A")});
    std::vector<std::pair<int, int>> asked;
    bool allow = false;
    // The control asks this before it moves a video, and false refuses. The lambda refers to
    // allow, so changing the variable later changes the answer without setting the callback again.
    ctrl_.SetMoveVeto([&](int from, int to) {
        asked.emplace_back(from, to);
        return allow;
    });
    QWidget* w = ctrl_.GetWidget();
    // The move event is built by hand so that it carries the left button as held down, with no
    // button changing. sendEvent delivers it at once, so the control has handled it before the
    // release.
    auto drag = [&](QPoint a, QPoint b) {
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, a);
        QMouseEvent move(QEvent::MouseMove, b, w->mapToGlobal(b), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, b);
    };
    drag(QPoint(100, 100), QPoint(500, 400));  // window 0 onto window 3: refused
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], std::make_pair(0, 3));
    EXPECT_EQ(log_.Count(VWE_VIDEO_MOVED), 0);
    // The end of a drag is reported even when the host refused the move.
    EXPECT_EQ(log_.Count(VWE_DRAG_END), 1);
    EXPECT_EQ(ctrl_.WindowText(0), "camera A");
    allow = true;
    drag(QPoint(100, 100), QPoint(500, 400));
    // The log isn't cleared between the two drags, so a count of 1 also confirms that the refused
    // one added nothing.
    ASSERT_EQ(log_.Count(VWE_VIDEO_MOVED), 1);
    for (const auto& [id, args] : log_.events) {
        if (id == VWE_VIDEO_MOVED) {
            EXPECT_EQ(args[0], Variant::Int32(0));
            EXPECT_EQ(args[1], Variant::Int32(3));
        }
    }
    // The text goes along with the video and leaves window 0 empty, and the selection follows to
    // the target.
    EXPECT_EQ(ctrl_.WindowText(3), "camera A");
    EXPECT_EQ(ctrl_.WindowText(0), "");
    EXPECT_EQ(Int(VW_GET_SELECTED, {}), 3);
    EXPECT_GE(log_.Count(VWE_MOUSE_DOWN), 2);

    // A click selects and reports Click; a double click reports DblClick.
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(500, 100));
    EXPECT_EQ(Int(VW_GET_SELECTED, {}), 1);
    EXPECT_GE(log_.Count(VWE_CLICK), 1);
    // The point (100, 400) lies in the lower left quarter, window 2, which the double click must
    // also select.
    QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(100, 400));
    EXPECT_EQ(log_.Count(VWE_DBLCLICK), 1);
    EXPECT_EQ(Int(VW_GET_SELECTED, {}), 2);

    // Simulate mode: a click right of the centre is a mouse-PTZ step to the right.
    Call(VW_SET_SIMULATE_MODE, {Variant::Int32(2), Variant::Int32(1)});
    // Window 2 has its centre near (160, 360), so this click is 150 pixels to the right and level
    // with it, which leaves no vertical part in the direction.
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(310, 360));
    ASSERT_EQ(log_.Count(VWE_SIMULATE_PTZ), 1);
    for (const auto& [id, args] : log_.events) {
        if (id == VWE_SIMULATE_PTZ) {
            EXPECT_EQ(args[0], Variant::Int32(2));
            EXPECT_EQ(args[1], Variant::Int32(SD_RIGHT));
        }
    }
}

TEST_F(VideoWndCtrlTest, ADragLeavingTheControlReportsThePointerAndTheRelease)
{
    // The host hands such a drag on (the favourites take a live window dropped on them): it hears
    // every move with the pointer outside, and the release, and no window moves.
    Call(VW_SET_WINDOW_COUNT, {Variant::Int32(4)});
    Call(VW_SET_WINDOW_TEXT, {Variant::Int32(0), Variant::String("camera A")});
    bool asked = false;
    ctrl_.SetMoveVeto([&](int, int) {
        asked = true;
        return true;
    });
    QWidget* w = ctrl_.GetWidget();
    // With the control 640 wide this is x = 790, past its right edge. The first move below stays
    // just inside, the second crosses the edge.
    const QPoint outside(w->width() + 150, 40);
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    for (const QPoint& at : {QPoint(w->width() - 5, 60), outside}) {
        QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
    }
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, outside);
    std::vector<Variant> last;
    // Each move overwrites the one before, so what remains is the last report, the one from
    // outside.
    for (const auto& [id, args] : log_.events)
        if (id == VWE_MOUSE_MOVE)
            last = args;
    ASSERT_EQ(last.size(), 4u);
    EXPECT_EQ(last[0], Variant::Int32(1));  // the left button is down
    // The position is passed on as it is, neither cut off at the control's edge nor dropped.
    EXPECT_EQ(last[2], Variant::Int32(outside.x()));
    EXPECT_EQ(last[3], Variant::Int32(outside.y()));
    EXPECT_EQ(log_.Count(VWE_DRAG_END), 1);
    EXPECT_EQ(log_.Count(VWE_VIDEO_MOVED), 0);
    // No window lies under the release, so there is no target to ask the host about.
    EXPECT_FALSE(asked);
    EXPECT_EQ(ctrl_.WindowText(0), "camera A");
}

// In sit mode a drag draws a box in its window instead of moving the video, so neither the veto
// nor VideoMoved may come into play.
TEST_F(VideoWndCtrlTest, SitModeDragReportsTheBoxInWindowCoordinates)
{
    Call(VW_SET_WINDOW_COUNT, {Variant::Int32(4)});
    Call(VW_SET_SIT_MODE, {Variant::Int32(3), Variant::Int32(1)});
    bool asked = false;
    ctrl_.SetMoveVeto([&](int, int) {
        asked = true;
        return true;
    });
    QWidget* w = ctrl_.GetWidget();
    const RECT r = ctrl_.WindowRect(3);
    const QPoint a(r.left + 100, r.top + 80);
    const QPoint b(r.left + 40, r.top + 30);  // towards the top left: zoom out
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, a);
    QMouseEvent move(QEvent::MouseMove, b, w->mapToGlobal(b), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, b);
    EXPECT_FALSE(asked);
    ASSERT_EQ(log_.Count(VWE_SIT_BOX), 1);
    for (const auto& [id, args] : log_.events) {
        if (id == VWE_SIT_BOX) {
            ASSERT_EQ(args.size(), 6u);
            EXPECT_EQ(args[0], Variant::Int32(3));
            // Measured from the window's corner: the press at r.left + 100 arrives as 100. The
            // points keep the order of the drag, start before end, although the end is further up
            // and left; the last argument, 1, marks that direction as zoom out.
            EXPECT_EQ(args[1], Variant::Int32(100));
            EXPECT_EQ(args[2], Variant::Int32(80));
            EXPECT_EQ(args[3], Variant::Int32(40));
            EXPECT_EQ(args[4], Variant::Int32(30));
            EXPECT_EQ(args[5], Variant::Int32(1));
        }
    }
    EXPECT_EQ(log_.Count(VWE_VIDEO_MOVED), 0);
}

// Event 9 carries the direction code of the client's PTZ move request (1 up, 2 down, 3 left,
// 4 right, 5 left-up, 6 left-down, 7 right-up, 8 right-down), which the client sends unchanged.
TEST_F(VideoWndCtrlTest, SimulateClicksGiveTheMoveRequestsDirectionCodes)
{
    Call(VW_SET_WINDOW_COUNT, {Variant::Int32(4)});
    Call(VW_SET_SIMULATE_MODE, {Variant::Int32(0), Variant::Int32(1)});
    QWidget* w = ctrl_.GetWidget();
    const RECT r = ctrl_.WindowRect(0);
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    // For a window 240 high this is 80, less than the 120 from the centre to the upper or lower
    // edge, so the diagonal clicks stay inside too.
    const int d = (r.bottom - r.top) / 3;  // well past the dead zone, inside the window
    // The offsets are in screen direction, where y grows downwards: a negative dy is a click above
    // the centre.
    struct Case {
        int dx, dy;
        int32_t direction;
    } cases[] = {
        {0, -d, 1},  {0, d, 2}, {-d, 0, 3}, {d, 0, 4},  // up, down, left, right
        {-d, -d, 5},                                    // left-up
        {-d, d, 6},                                     // left-down
        {d, -d, 7},                                     // right-up
        {d, d, 8},                                      // right-down
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that the count of 1 and the arguments belong to this click
        // alone.
        log_.events.clear();
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(cx + c.dx, cy + c.dy));
        ASSERT_EQ(log_.Count(VWE_SIMULATE_PTZ), 1) << c.dx << "," << c.dy;
        for (const auto& [id, args] : log_.events) {
            if (id == VWE_SIMULATE_PTZ) {
                ASSERT_EQ(args.size(), 3u);
                EXPECT_EQ(args[0], Variant::Int32(0));
                EXPECT_EQ(args[1], Variant::Int32(c.direction)) << c.dx << "," << c.dy;
            }
        }
    }
}

TEST_F(VideoWndCtrlTest, GridOfSixteenWithTextsAndVideo)
{
    Call(VW_SET_BACK_COLOR, {Variant::UInt32(RGB(40, 44, 52))});
    Call(VW_SET_WINDOW_COUNT, {Variant::Int32(16)});
    Call(VW_SELECT_WINDOW, {Variant::Int32(5)});
    // Texts go to the windows 0, 3, 6, 9, 12 and 15. Window 1 gets none, so its middle shows the
    // frame alone.
    for (int i = 0; i < 16; i += 3) {
        Call(VW_SET_WINDOW_TEXT_COLOR,
             {Variant::Int32(i), Variant::String("window " + std::to_string(i)), Variant::UInt32(RGB(255, 80, 80))});
    }
    // Window 1 shows a solid green frame.
    auto surface =
        VideoSurfaceRegistry::instance().find(static_cast<uint32_t>(Int(VW_GET_RENDER_HANDLE, {Variant::Int32(1)})));
    // The render handle is the key under which the window's surface is registered. The ASSERT
    // comes first because the surface is used right after.
    ASSERT_TRUE(surface);
    auto frame = surface->acquireFrame();
    frame->resizeRgb32(64, 48);
    std::fill(frame->data.begin(), frame->data.end(), 0);
    for (int p = 0; p < 64 * 48; ++p) {
        // Opaque, with C0 hex = 192 as green, the value that the grabbed pixel is compared with
        // below.
        frame->pixels()[p] = 0xFF00C000;
    }
    frame->sequence = 1;
    // Published last, once size, pixels and sequence number are all set.
    surface->publish(frame);
    // Turns off the window's background, which would otherwise be shown in place of the video.
    Call(VW_SET_WINDOW_STATE, {Variant::Int32(1), Variant::Bool(false)});
    // Lets the waiting messages run so that the new frame can be painted before the grab.
    qel::ui::ProcessPendingMessages(100);
    QImage shot = parent_.GetWidget()->grab().toImage();
    // The rectangle is the control's, but it fits the parent's image as well, because the control
    // sits at the parent's origin.
    const RECT r = ctrl_.WindowRect(1);
    EXPECT_EQ(QColor(shot.pixel((r.left + r.right) / 2, (r.top + r.bottom) / 2)), QColor(0, 192, 0));
    QDir().mkpath(QEL_SCREENSHOT_DIR);
    EXPECT_TRUE(qel::ui::SaveWindowImage(&parent_, std::string(QEL_SCREENSHOT_DIR) + "/videownd-16.png"));
}

}  // namespace
