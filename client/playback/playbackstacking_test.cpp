// The playback window on a virtual X display of its own (Xvfb, a child process; no window
// manager, as the demo's), with a panel it owns over it, as the record list and the boxes are: what
// the screen shows where the panel stands, after the window was brought forward again; and the
// skinned message box (rounded by its window region) shown over the window: the screen shows the
// box's own picture, wholly inside the window or passing its edge.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "client/playback/playbackdlg.h"
#include "client/shell/recordingmainwindow.h"
#include "client/video/wndvideoinfo.h"
#include "model/datastore/datacenter.h"
#include "platform/ui/cwnd.h"
#include "platform/ui/uiqueue.h"
#include "tools/tests/childprocess.h"
#include "ui/toolkit/messagedlg.h"
#include "ui/toolkit/skincommon.h"
#include "ui/toolkit/toolkitskin.h"

namespace {

constexpr int kWaitMs = 30000;  // generous: the panel is usually on the screen within a frame
const QColor kPanelColour(200, 40, 160);

bool g_onDisplay = false;

// The colour the screen shows at a point (the root window's pixels, whatever window is on top).
QColor ScreenPixel(const QPoint& at)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QImage image = screen->grabWindow(0, at.x(), at.y(), 1, 1).toImage();
    return image.isNull() ? QColor() : image.pixelColor(0, 0);
}

// Runs the event loop until the screen shows colour at the point or timeoutMs passed.
bool WaitForScreenColour(const QPoint& at, const QColor& colour, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        if (ScreenPixel(at) == colour)
            return true;
    }
    return false;
}

// The box's pixels inside its window region that the screen shows as the box paints them.
struct Likeness {
    int inside = 0;  // pixels of the region
    int alike = 0;   // of them, shown as the box paints them
    int black = 0;   // of them, pure black on the screen
};

Likeness CompareWithScreen(QWidget* box)
{
    Likeness result;
    const QImage painted = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect frame = box->geometry();
    const QImage shown = QGuiApplication::primaryScreen()
                             ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    if (painted.size() != frame.size() || shown.size() != frame.size())
        return result;
    const QRegion region = box->mask().isEmpty() ? QRegion(box->rect()) : box->mask();
    for (const QRect& part : region) {
        for (int y = part.top(); y <= part.bottom(); ++y) {
            for (int x = part.left(); x <= part.right(); ++x) {
                const QRgb a = painted.pixel(x, y);
                const QRgb b = shown.pixel(x, y);
                ++result.inside;
                if (std::abs(qRed(a) - qRed(b)) <= 8 && std::abs(qGreen(a) - qGreen(b)) <= 8 &&
                    std::abs(qBlue(a) - qBlue(b)) <= 8)
                    ++result.alike;
                if ((b & 0xFFFFFF) == 0)
                    ++result.black;
            }
        }
    }
    return result;
}

// The modal message box that is up, if any.
CMessageDlg* BoxUp()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            if (auto* box = dynamic_cast<CMessageDlg*>(CWnd::FromWidget(w)); box != nullptr && box->IsModalRunning())
                return box;
    return nullptr;
}

class PlaybackStackingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!g_onDisplay)
            GTEST_SKIP() << "no virtual display (Xvfb)";
        CPlaybackDlg::Services s;
        s.main = &main_;
        s.store = &store_;
        s.records = &records_;
        s.messageBox = [](const std::string&, UINT) { return IDOK; };
        s.startTimer = [](UINT_PTR, UINT) {};
        s.killTimer = [](UINT_PTR) {};
        window_ = std::make_unique<CPlaybackDlg>(std::move(s), PlaybackParts{});
        ASSERT_TRUE(window_->Create(nullptr));
        window_->MoveWindow(0, 0, 1032, 715);
        window_->ShowWindow(SW_SHOW);
        // A panel of the window's own, in a colour nothing else shows: over the video grid.
        ASSERT_TRUE(panel_.Create("QelTest", "", WS_POPUP, RECT{262, 257, 262 + 762, 257 + 216}, window_.get(), 0));
        QPalette palette = panel_.GetWidget()->palette();
        palette.setColor(QPalette::Window, kPanelColour);
        panel_.GetWidget()->setPalette(palette);
        panel_.GetWidget()->setAutoFillBackground(true);
    }
    void TearDown() override
    {
        if (panel_.GetSafeHwnd() != 0)
            panel_.DestroyWindow();
        if (window_ && window_->GetSafeHwnd() != 0)
            window_->DestroyWindow();
    }

    const QPoint centre_{262 + 381, 257 + 108};
    qel::client::testing::RecordingMainWindow main_;
    CDataCenter store_;
    CVideoWindowRecords records_;
    std::unique_ptr<CPlaybackDlg> window_;
    CWnd panel_;
};

TEST_F(PlaybackStackingTest, APanelShownAgainAfterTheWindowCameForwardIsOverIt)
{
    struct Case {
        const char* name;
        // Brings the playback window forward while the panel is hidden, as the bottom tool bar's
        // Playback button does when it opens the window again.
        bool forwardWhileHidden;
        // Brings the playback window forward while the panel shows.
        bool forwardWhileShown;
    };
    const Case cases[] = {
        {"shown again after the window came forward", true, false},
        {"showing while the window comes forward", false, true},
        {"both", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panel_.ShowWindow(SW_SHOW);
        ASSERT_TRUE(WaitForScreenColour(centre_, kPanelColour, kWaitMs)) << "the panel never showed at first";
        panel_.ShowWindow(SW_HIDE);
        ASSERT_FALSE(WaitForScreenColour(centre_, kPanelColour, 0));
        if (c.forwardWhileHidden)
            window_->SetForegroundWindow();
        panel_.ShowWindow(SW_SHOW);
        if (c.forwardWhileShown)
            window_->SetForegroundWindow();
        EXPECT_TRUE(WaitForScreenColour(centre_, kPanelColour, kWaitMs))
            << "the screen shows " << ScreenPixel(centre_).name().toStdString() << " where the panel stands";
        panel_.ShowWindow(SW_HIDE);
    }
}

TEST_F(PlaybackStackingTest, AMessageBoxOverTheWindowShowsItsOwnPicture)
{
    // The program's interface set: the box takes its frame, colours and rounded region from it.
    qel::toolkit::LoadToolkitSkin(std::string(QEL_CLIENT_RESOURCES) + "/", "Interface\\Default");
    qel::toolkit::SetMessageBoxHandler(nullptr);
    window_->SetForegroundWindow();
    // move: where the box goes from where it centred itself on the window; none: it stays.
    const struct {
        const char* name;
        QPoint move;
        const char* picture;
    } cases[] = {
        {"wholly inside the window", QPoint(), "playback-box-inside"},
        {"passing the window's right edge", QPoint(1032 - 190, 300), "playback-box-across-the-edge"},
    };
    const QRect window = window_->GetWidget()->geometry();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // What the look at the box found; shared with the timers, which stop once the box is done.
        struct Seen {
            bool up = false;
            bool done = false;
            Likeness last;
            QRect where;
            QRegion region;
            QElapsedTimer clock;
        };
        auto seen = std::make_shared<Seen>();
        seen->clock.start();
        const QPoint move = c.move;
        const std::string picture = c.picture;
        // Looks again while the box is not up yet or not painted yet; a look queued after the box
        // is done does nothing.
        auto look = std::make_shared<std::function<void()>>();
        *look = [seen, move, picture, again = std::weak_ptr<std::function<void()>>(look)] {
            const auto later = [&again](int ms) {
                if (auto next = again.lock())
                    QTimer::singleShot(ms, *next);
            };
            if (seen->done)
                return;
            CMessageDlg* box = BoxUp();
            if (box == nullptr) {
                if (seen->clock.elapsed() < kWaitMs)
                    later(20);
                return;
            }
            QWidget* widget = box->GetWidget();
            if (!seen->up) {
                seen->up = true;
                if (!move.isNull())
                    widget->move(move);
            }
            seen->last = CompareWithScreen(widget);
            seen->where = widget->geometry();
            seen->region = widget->mask();
            // Every pixel of the region as the box paints it, give or take the odd one a blinking
            // caret or a hover would change.
            const Likeness& last = seen->last;
            if ((last.inside > 0 && last.alike >= last.inside * 98 / 100) || seen->clock.elapsed() >= kWaitMs) {
                // The screen around the box, for review.
                const QRect around = seen->where.adjusted(-40, -40, 40, 40);
                std::filesystem::create_directories(QEL_SCREENSHOT_DIR);
                QGuiApplication::primaryScreen()
                    ->grabWindow(0, around.x(), around.y(), around.width(), around.height())
                    .save(QString::fromStdString(std::string(QEL_SCREENSHOT_DIR) + "/" + picture + ".png"));
                box->EndDialog(IDOK);
                return;
            }
            later(50);
        };
        QTimer::singleShot(0, *look);
        ShowMessageBox("1_Camera 1-1-1   No record", "System Prompt", MB_ICONINFORMATION);
        seen->done = true;
        ASSERT_TRUE(seen->up) << "the box never came up";
        EXPECT_FALSE(seen->region.isEmpty()) << "the box has no rounded region: the skin was not loaded";
        EXPECT_EQ(window.contains(seen->where), move.isNull())
            << "the box should lie " << (move.isNull() ? "wholly inside the window" : "across the window's edge");
        EXPECT_GE(seen->last.alike, seen->last.inside * 98 / 100)
            << seen->last.alike << " of the region's " << seen->last.inside << " pixels shown as the box paints them, "
            << seen->last.black << " pure black";
    }
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The display's number comes on the descriptor Xvfb is given once it takes clients.
    ChildProcess display;
    std::string number;
    auto digits = [](const std::string& line) {
        return !line.empty() && line.find_first_not_of("0123456789") == std::string::npos;
    };
    if (display.Start("/usr/bin/Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}) &&
        display.WaitFor(digits, 60000, &number)) {
        setenv("DISPLAY", (":" + number).c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);  // no accessibility bus
        g_onDisplay = true;
    } else {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        qel::ui::InitializeUiLayer();
        result = RUN_ALL_TESTS();
    }
    return result;
}
