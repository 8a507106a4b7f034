// The video surface window under a publisher on another thread, and the layer's sample dialog.
#include "platform/ui/videosurfacewnd.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <memory>
#include <thread>
#include <vector>

#include "platform/ui/gdi.h"
#include "platform/ui/handletable.h"
#include "platform/ui/hosts.h"
#include "platform/ui/samples/sampledialog.h"

namespace {

using qel::ui::ProcessPendingMessages;

std::shared_ptr<VideoFrame> Solid(VideoSurface& s, uint64_t seq, uint32_t colour)
{
    auto f = s.acquireFrame();
    f->resizeRgb32(32, 24);
    f->sequence = seq;
    std::fill(f->pixels(), f->pixels() + 32 * 24, colour);
    return f;
}

TEST(FrameDC, OverlaysAreDrawnIntoTheFramesOwnPixels)
{
    VideoSurface surface(40, 30);
    auto frame = surface.acquireFrame();
    frame->resizeRgb32(40, 30);
    std::fill(frame->data.begin(), frame->data.end(), 0);
    {
        CFrameDC dc(*frame);
        CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
        dc.SelectObject(&pen);
        dc.SelectStockObject(NULL_BRUSH);
        dc.Rectangle(2, 2, 12, 8);
        dc.FillSolidRect(20, 20, 2, 2, RGB(0, 0, 255));
    }
    EXPECT_EQ(frame->pixel(2, 2) & 0xFFFFFF, 0xFF0000u);  // red outline, 0x00RRGGBB in the frame
    EXPECT_EQ(frame->pixel(11, 7) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(frame->pixel(5, 4) & 0xFFFFFF, 0u);  // hollow inside
    EXPECT_EQ(frame->pixel(21, 21) & 0xFFFFFF, 0x0000FFu);
}

TEST(VideoSurfaceWnd, I420FramesAreConvertedWithTheirSourceRectangle)
{
    VideoFrame frame;
    frame.format = VideoFrame::kI420;
    frame.width = 4;
    frame.height = 2;
    // Y: left half black (16), right half white (235); U and V neutral (128).
    frame.data = {16, 16, 235, 235, 16, 16, 235, 235, /*U*/ 128, 128, /*V*/ 128, 128};
    QImage whole = ConvertI420(frame);
    ASSERT_EQ(whole.size(), QSize(4, 2));
    EXPECT_EQ(QColor(whole.pixel(0, 0)), QColor(0, 0, 0));
    EXPECT_EQ(QColor(whole.pixel(3, 1)), QColor(255, 255, 255));
    frame.srcLeft = 2;
    frame.srcTop = 0;
    frame.srcRight = 4;
    frame.srcBottom = 2;
    QImage part = ConvertI420(frame);
    ASSERT_EQ(part.size(), QSize(2, 2));
    EXPECT_EQ(QColor(part.pixel(0, 0)), QColor(255, 255, 255));
    frame.data.resize(5);  // short of its planes
    EXPECT_TRUE(ConvertI420(frame).isNull());
}

// A frame held by reference (rows padded) converts as the same contiguous frame does; an odd last
// column and row take the chroma before them, and a picture without chroma is refused.
TEST(VideoSurfaceWnd, HeldAndOddI420FramesAreConvertedFromTheirPlanes)
{
    // 3 x 3: Y rows of 3 (padded to 4), one U and one V sample (red).
    auto bytes = std::make_shared<std::vector<uint8_t>>(
        std::vector<uint8_t>{81, 81, 81, 0, 81, 81, 81, 0, 81, 81, 81, 0, /*U*/ 90, /*V*/ 240});
    const uint8_t* base = bytes->data();
    I420Planes planes;
    planes.plane[0] = base;
    planes.plane[1] = base + 12;
    planes.plane[2] = base + 13;
    planes.stride[0] = 4;
    planes.stride[1] = planes.stride[2] = 1;
    planes.end[0] = planes.end[1] = planes.end[2] = base + bytes->size();
    VideoFrame held;
    held.referTo(bytes, planes, 3, 3);
    VideoFrame contiguous;
    contiguous.format = VideoFrame::kI420;
    contiguous.width = 3;
    contiguous.height = 3;
    contiguous.data = {81, 81, 81, 81, 81, 81, 81, 81, 81, /*U at luma*/ 90, 0, /*V at luma x 5 / 4*/ 240, 0};
    for (const VideoFrame* f : {&held, &contiguous}) {
        const QImage image = ConvertI420(*f);
        ASSERT_EQ(image.size(), QSize(3, 3));
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 3; ++x) {
                EXPECT_EQ(image.pixel(x, y), 0xFFFF0000u) << x << "," << y;
            }
        }
    }
    contiguous.width = 1;
    contiguous.height = 9;
    EXPECT_TRUE(ConvertI420(contiguous).isNull());
}

TEST(VideoSurfaceWnd, RenderHandleFindsTheSurfaceFromAnyThread)
{
    CWnd parent;
    ASSERT_TRUE(parent.Create("QelGrid", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 150}, nullptr, 0));
    CVideoSurfaceWnd video;
    ASSERT_TRUE(video.Create(WS_VISIBLE, RECT{0, 0, 160, 120}, &parent, 1));
    HWND hwnd = video.m_hWnd;
    uint32_t renderHandle = video.GetRenderHandle();
    std::shared_ptr<VideoSurface> byWindow, byRenderHandle;
    std::thread([&] {
        byWindow = qel::ui::HandleTable::Instance().Surface(hwnd);
        byRenderHandle = VideoSurfaceRegistry::instance().find(renderHandle);
    }).join();
    EXPECT_EQ(byWindow, video.Surface());
    EXPECT_EQ(byRenderHandle, video.Surface());
    EXPECT_EQ(byWindow->width(), 160);
    EXPECT_EQ(byWindow->height(), 120);
}

TEST(VideoSurfaceWnd, PublisherThreadFramesArePaintedNewestLastWithOneQueuedRepaintAtMost)
{
    CWnd parent;
    ASSERT_TRUE(parent.Create("QelGrid", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 150}, nullptr, 0));
    CVideoSurfaceWnd video;
    ASSERT_TRUE(video.Create(WS_VISIBLE, RECT{0, 0, 64, 48}, &parent, 1));
    ProcessPendingMessages(10);
    std::shared_ptr<VideoSurface> surface = video.Surface();
    constexpr uint64_t kFrames = 500;
    std::atomic<bool> done{false};
    std::thread publisher([&] {
        for (uint64_t n = 1; n <= kFrames; ++n) {
            // The last frame is green, every other one red.
            surface->publish(Solid(*surface, n, n == kFrames ? 0xFF00FF00 : 0xFFFF0000));
            if (n % 50 == 0)  // a camera's pace, roughly: the window gets turns to paint in between
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        done = true;
    });
    uint64_t worstBacklog = 0;
    QElapsedTimer deadline;
    deadline.start();
    while ((!done || surface->repaintPending()) && deadline.elapsed() < 60000) {
        ProcessPendingMessages(2);
        uint64_t requests = video.RepaintRequests(), paints = video.PaintCount();
        worstBacklog = std::max<uint64_t>(worstBacklog, requests > paints ? requests - paints : 0);
    }
    publisher.join();
    ProcessPendingMessages(10);
    EXPECT_LE(worstBacklog, 1u);
    EXPECT_GE(video.FramesShown(), 1u);
    EXPECT_LT(video.RepaintRequests(), kFrames);  // repaints were merged
    QImage shown = video.GetWidget()->grab().toImage();
    EXPECT_EQ(QColor(shown.pixel(10, 10)), QColor(0, 255, 0));  // the newest frame is on screen
}

// Counts the queued calls the UI thread runs (every event of the program passes the filter).
class QueuedCallCount : public QObject {
public:
    QueuedCallCount() { QCoreApplication::instance()->installEventFilter(this); }
    ~QueuedCallCount() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // A queued call: Qt's own, or work queued for the UI thread (an event type of ours).
        if (event->type() == QEvent::MetaCall || event->type() >= QEvent::User)
            ++calls;
        return false;
    }
    int calls = 0;
};

// Repaints asked for from a renderer's thread while the UI thread is busy travel together: the
// windows of one batch cost the UI thread at most one queued call (none when they come while the
// display tick of an earlier batch runs: the tick takes them), each window is repainted with its
// picture, and a window closed before the batch arrives is left out.
TEST(VideoSurfaceWnd, RepaintsAskedForMeanwhileReachTheWindowsInOneQueuedCall)
{
    CWnd parent;
    ASSERT_TRUE(parent.Create("QelGrid", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 300}, nullptr, 0));
    constexpr int kWindows = 12;
    std::vector<std::unique_ptr<CVideoSurfaceWnd>> windows;
    for (int w = 0; w < kWindows; ++w) {
        windows.push_back(std::make_unique<CVideoSurfaceWnd>());
        ASSERT_TRUE(windows.back()->Create(WS_VISIBLE,
                                           RECT{(w % 4) * 100, (w / 4) * 100, (w % 4) * 100 + 90, (w / 4) * 100 + 90},
                                           &parent, static_cast<UINT>(w + 1)));
    }
    ProcessPendingMessages(20);
    for (int round = 1; round <= 2; ++round) {
        std::vector<std::shared_ptr<VideoSurface>> surfaces;
        for (auto& window : windows)
            surfaces.push_back(window->Surface());
        std::thread([&] {
            for (auto& surface : surfaces)
                surface->publish(Solid(*surface, static_cast<uint64_t>(round), 0xFF00FF00));
        }).join();
        if (round == 2)
            windows.back().reset();  // closed before its repaint arrives
        QueuedCallCount count;
        QElapsedTimer deadline;
        deadline.start();
        const auto allShown = [&] {
            for (auto& window : windows) {
                if (window && window->FramesShown() < static_cast<uint64_t>(round))
                    return false;
            }
            return true;
        };
        while (!allShown() && deadline.elapsed() < 60000)
            ProcessPendingMessages(2);
        EXPECT_TRUE(allShown()) << "round " << round;
        EXPECT_LE(count.calls, 1) << "round " << round;
    }
    QImage shown = windows.front()->GetWidget()->grab().toImage();
    EXPECT_EQ(QColor(shown.pixel(10, 10)), QColor(0, 255, 0));
}

TEST(VideoSurfaceWnd, PublishingAfterTheWindowIsGoneIsHarmless)
{
    std::shared_ptr<VideoSurface> surface;
    {
        CWnd parent;
        ASSERT_TRUE(parent.Create("QelGrid", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100}, nullptr, 0));
        CVideoSurfaceWnd video;
        ASSERT_TRUE(video.Create(WS_VISIBLE, RECT{0, 0, 50, 50}, &parent, 1));
        surface = video.Surface();
        surface->publish(Solid(*surface, 1, 0xFF0000FF));
    }
    std::thread([&] {
        for (int i = 0; i < 20; ++i)
            surface->publish(Solid(*surface, static_cast<uint64_t>(i), 0xFF0000FF));
    }).join();
    ProcessPendingMessages(20);
    EXPECT_EQ(surface->publishedCount(), 21u);
}

TEST(SampleDialog, RunsOffscreenWithVideoFromAnotherThreadAndIsSavedAsAPicture)
{
    auto menus = std::make_shared<qel::ui::ScriptedMenuHost>();
    qel::ui::Hosts::Set(menus);
    CSampleDialog::RegisterTemplate();
    CSampleDialog dialog;
    ASSERT_TRUE(dialog.Create(CSampleDialog::kTemplateId));
    dialog.ShowWindow(SW_SHOW);
    dialog.StartVideo();
    for (int i = 0; i < 3000 && dialog.Video().FramesShown() < 3; ++i)
        ProcessPendingMessages(10);
    EXPECT_GE(dialog.Video().FramesShown(), 3u);

    menus->choices = {CSampleDialog::ID_RECORD};
    QTest::mouseClick(dialog.GetDlgItem(CSampleDialog::IDC_MENU)->GetWidget(), Qt::LeftButton);
    EXPECT_EQ(dialog.LastMenuCommand(), CSampleDialog::ID_RECORD);

    QDir().mkpath(QStringLiteral(QEL_SCREENSHOT_DIR));
    const std::string path = std::string(QEL_SCREENSHOT_DIR) + "/sample-dialog.png";
    ASSERT_TRUE(qel::ui::SaveWindowImage(&dialog, path));
    QImage saved(QString::fromStdString(path));
    ASSERT_FALSE(saved.isNull());
    RECT video;
    dialog.Video().GetWindowRect(&video);
    dialog.ScreenToClient(&video);
    // The video area shows the test picture (not the black of an empty surface).
    QColor inVideo = saved.pixelColor(video.left + 5, video.top + 5);
    EXPECT_GT(inVideo.red() + inVideo.green() + inVideo.blue(), 200);
    dialog.StopVideo();
    dialog.DestroyWindow();
    qel::ui::Hosts::Set(std::shared_ptr<qel::ui::IMenuHost>());
}

}  // namespace
