// The playback window on a virtual X display of its own (Xvfb, a child process; no window
// manager, as the demo's), with a panel it owns over it, as the record list and the boxes are: what
// the screen shows where the panel stands, after the window was brought forward again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <cstdlib>
#include <memory>
#include <string>

#include "client/playback/playbackdlg.h"
#include "client/shell/recordingmainwindow.h"
#include "client/video/wndvideoinfo.h"
#include "model/datastore/datacenter.h"
#include "platform/ui/cwnd.h"
#include "platform/ui/uiqueue.h"
#include "tools/tests/childprocess.h"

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
