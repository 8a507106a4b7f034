/*
 * Runs the slider as a real child window and checks its picture, its position and the messages its
 * parent receives. Input is sent straight to the slider and handled at once, but its answers are
 * posted, so a test pumps messages through Host::WaitFor before it looks at Host::got. The fixture
 * declares the host before the slider, so the slider is destroyed first, while its parent still
 * exists.
 */
#include "mapctrl/bitmapslider.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <filesystem>
#include <utility>
#include <vector>

#include "mapctrl/mapresources.h"
#include "platform/ui/cwnd.h"

namespace {

constexpr UINT kSliderId = 205;
const QRgb kThumbFace = qRgb(45, 127, 210);  // the thumb bitmap's face
const QRgb kBehind = qRgb(120, 140, 90);     // the host's background, seen through the channel

// The slider's parent: a map-coloured window that keeps the slider's messages.
class Host : public CWnd {
public:
    Host()
    {
        Create("QelTest", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 120, 160}, nullptr, 0);
        GetWidget()->setAutoFillBackground(true);
        QPalette palette = GetWidget()->palette();
        palette.setColor(QPalette::Window, QColor(kBehind));
        GetWidget()->setPalette(palette);
    }
    ~Host() override { DestroyWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The message is recorded and still passed on to the base class.
        if (message == kSliderMsgMoving || message == kSliderMsgFinal)
            got.push_back({message, static_cast<int>(wParam), static_cast<int>(lParam)});
        return CWnd::WindowProc(message, wParam, lParam);
    }
    // Handles posted messages until count of the slider's have arrived (or a generous bound).
    bool WaitFor(size_t count)
    {
        QElapsedTimer timer;
        timer.start();
        // The time limit turns a message that never comes into a failed check instead of a hang.
        while (got.size() < count && timer.elapsed() < 5000)
            qel::ui::ProcessPendingMessages(5);
        return got.size() >= count;
    }
    struct Message {
        uint32_t message;
        int id;
        int pos;
        bool operator==(const Message&) const = default;
    };
    std::vector<Message> got;
};

// The zoom slider as the map control sets it up: channel and thumb, vertical, 0..10 at 10.
class BitmapSliderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The rectangle is 15 by 108 pixels at (50, 20), the place the first test expects to be
        // kept.
        ASSERT_TRUE(slider.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, RECT{50, 20, 65, 128}, &host, kSliderId));
        ASSERT_TRUE(slider.SetBitmapChannel(IDB_MAP_SLIDER_CHANNEL));
        ASSERT_TRUE(slider.SetBitmapThumb(IDB_MAP_SLIDER_THUMB));
        slider.SetVertical();
        slider.SetRange(0, 10);
        slider.SetPos(10);
    }
    // The top row of the thumb's face in the slider's picture; -1 when no thumb is drawn.
    int ThumbFaceTop()
    {
        // Column 7 is the middle of the 15-pixel-wide slider, and the scan from the top stops at
        // the first pixel of exactly the face colour.
        const QImage picture = slider.GetWidget()->grab().toImage();
        for (int y = 0; y < picture.height(); ++y)
            if (picture.pixel(7, y) == kThumbFace)
                return y;
        return -1;
    }
    Host host;
    CBitmapSlider slider;
};

TEST_F(BitmapSliderTest, TakesTheChannelsSizeInPlaceAndDrawsTheThumbAtEachPositionsPixel)
{
    RECT at;
    slider.GetWindowRect(&at);
    host.ScreenToClient(&at);
    EXPECT_EQ(at.left, 50);
    EXPECT_EQ(at.top, 20);
    EXPECT_EQ(at.right - at.left, 15);
    EXPECT_EQ(at.bottom - at.top, 108);
    // The track spans 108 - 11 = 97 pixels; the thumb's face starts 2 rows below its top.
    struct Case {
        int pos, pixel;
    };
    // Position 3 gives 97 * 3 / 10 = 29, plus half the thumb, 5, so the centre is at 34 and the
    // face starts at 34 - 5 + 2 = 31. Integer division drops the fraction at both steps.
    for (const Case c : {Case{0, 5}, Case{3, 34}, Case{5, 53}, Case{10, 102}}) {
        slider.SetPos(c.pos);
        EXPECT_EQ(slider.PosToPixel(c.pos), c.pixel);
        EXPECT_EQ(ThumbFaceTop(), c.pixel - 11 / 2 + 2) << "position " << c.pos;
    }
    // The channel's key colour shows what lies behind the slider.
    EXPECT_EQ(slider.GetWidget()->grab().toImage().pixel(0, 50), QColor(kBehind).rgb());
    slider.SetPos(15);
    EXPECT_EQ(slider.GetPos(), 10);
    slider.SetPos(-3);
    EXPECT_EQ(slider.GetPos(), 0);
}

TEST_F(BitmapSliderTest, DraggingPostsEachNewPositionThenOneFinalMessageWithTheControlId)
{
    slider.SetPos(0);
    // Pixel 5 is the thumb's centre at position 0, so the press moves nothing and posts nothing.
    slider.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(7, 5));  // on the thumb
    slider.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(7, 15));   // 10 pixels: position 1
    // The model compares pixels, not positions: position 1 has its centre at 14, so pixel 16
    // counts as a move, works out to position 1 again and posts a second time. That is why 1
    // appears twice in the expected list.
    slider.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(7, 16));   // still position 1
    slider.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(7, 200));  // past the end: 10
    EXPECT_TRUE(slider.IsDragging());
    EXPECT_EQ(CWnd::GetCapture(), &slider);
    slider.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(7, 200));
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    ASSERT_TRUE(host.WaitFor(4));
    const std::vector<Host::Message> expected = {{kSliderMsgMoving, kSliderId, 1},
                                                 {kSliderMsgMoving, kSliderId, 1},
                                                 {kSliderMsgMoving, kSliderId, 10},
                                                 {kSliderMsgFinal, kSliderId, 10}};
    EXPECT_EQ(host.got, expected);
}

TEST_F(BitmapSliderTest, KeysOfTheFocusedSliderMoveItAndPostTheFinalPosition)
{
    host.GetWidget()->activateWindow();
    slider.SetPos(5);
    slider.SetFocus();
    struct Case {
        Qt::Key key;
        int pos;
    };
    // Each key starts from where the one before left the slider, so the order matters: from 5,
    // Page Down asks for 25 and stops at 10, then Page Up asks for -10 and stops at 0.
    const Case cases[] = {{Qt::Key_Down, 6},      {Qt::Key_Right, 7},  {Qt::Key_Up, 6},   {Qt::Key_Left, 5},
                          {Qt::Key_PageDown, 10}, {Qt::Key_PageUp, 0}, {Qt::Key_End, 10}, {Qt::Key_Home, 0}};
    for (const Case& c : cases) {
        // Emptying the list first makes front() the message of this key.
        host.got.clear();
        QTest::keyClick(slider.GetWidget(), c.key);
        ASSERT_TRUE(host.WaitFor(1));
        EXPECT_EQ(host.got.front(), (Host::Message{kSliderMsgFinal, kSliderId, c.pos})) << c.key;
        EXPECT_EQ(slider.GetPos(), c.pos);
    }
}

TEST_F(BitmapSliderTest, DisabledItIgnoresMouseAndKeysAndDrawsNoThumbAndADisableEndsADrag)
{
    slider.SetPos(5);
    // Pixel 53 is the centre of position 5, so this press starts a drag without posting, and
    // nothing is waiting when the slider is disabled.
    slider.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(7, 53));
    ASSERT_TRUE(slider.IsDragging());
    slider.Enable(FALSE);
    EXPECT_FALSE(slider.IsDragging());
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    EXPECT_EQ(ThumbFaceTop(), -1);
    slider.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(7, 90));
    slider.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(7, 90));
    slider.SendMessage(WM_KEYDOWN, VK_HOME, 0);
    slider.Enable(TRUE);
    // Posted messages arrive in order, so one sent by mistake while disabled would stand in front
    // of this key's. Finding End's message first, and alone, shows that the three inputs above
    // posted nothing.
    slider.SendMessage(WM_KEYDOWN, VK_END, 0);  // the first message after enabling again
    ASSERT_TRUE(host.WaitFor(1));
    EXPECT_EQ(host.got.front(), (Host::Message{kSliderMsgFinal, kSliderId, 10}));
    EXPECT_EQ(host.got.size(), 1u);
}

TEST_F(BitmapSliderTest, Screenshot)
{
    slider.SetPos(4);
    // Creating a directory that already exists is no error, so the test can be run again. It
    // checks only that the image was saved, not what it shows.
    std::filesystem::create_directories(QEL_SCREENSHOT_DIR);
    EXPECT_TRUE(qel::ui::SaveWindowImage(&host, QEL_SCREENSHOT_DIR "/map-zoom-slider.png"));
}

}  // namespace
