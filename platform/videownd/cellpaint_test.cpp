// The grid's windows paint what the players hand them, offscreen: pictures are published into the
// surface behind each window's render handle (as a player's frame tick does) and the windows'
// paints are counted. Each picture repaints its window once and is converted once, at the window's
// size, and every window shows its own camera's picture; pictures of hidden or covered windows are
// not converted, and a window that comes back shows the newest one. The grid paints the windows
// with a new picture straight into its top-level window's buffer (what goes to the screen), all at
// once, without a paint event of each window; a window with a text over it repaints the usual way.
#include <gtest/gtest.h>

#include <QBackingStore>
#include <QEvent>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QWidget>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/test/heap_calls.h"
#include "platform/playsdk/cdrawcontext.h"
#include "platform/playsdk/framepaint.h"
#include "platform/surface/framesequence.h"
#include "platform/surface/videosurface.h"
#include "platform/videownd/videocellwnd.h"
#include "platform/videownd/videowndctrl.h"
#include "platform/videownd/videowndids.h"

namespace {

using namespace qel::videownd;

constexpr int kWindows = 16;
constexpr int kPictureWidth = 176;
constexpr int kPictureHeight = 144;

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The large heap blocks made while the tracking is on that are not freed yet, on any thread, through
// the sanitizers' hooks (none without them).
namespace largeblocks {
constexpr size_t kSlots = 1024;
std::atomic<bool> tracking{false};
std::atomic<size_t> minimum{0};
std::atomic_flag busy = ATOMIC_FLAG_INIT;
std::array<const volatile void*, kSlots> blocks{};  // guarded by busy
std::array<size_t, kSlots> sizes{};                 // guarded by busy
std::atomic<size_t> entries{0};                     // blocks in the table
std::atomic<size_t> lost{0};                        // blocks that found no free slot

struct Guard {
    Guard()
    {
        while (busy.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~Guard() { busy.clear(std::memory_order_release); }
};

void Made(const volatile void* block, size_t size)
{
    if (!tracking.load(std::memory_order_relaxed) || size < minimum.load(std::memory_order_relaxed)) {
        return;
    }
    Guard guard;
    for (size_t i = 0; i < kSlots; ++i) {
        if (blocks[i] == nullptr) {
            blocks[i] = block;
            sizes[i] = size;
            entries.fetch_add(1);
            return;
        }
    }
    lost.fetch_add(1);
}

void Freed(const volatile void* block)
{
    if (entries.load(std::memory_order_relaxed) == 0) {
        return;
    }
    Guard guard;
    for (size_t i = 0; i < kSlots; ++i) {
        if (blocks[i] == block) {
            blocks[i] = nullptr;
            entries.fetch_sub(1);
            return;
        }
    }
}

bool Installable()
{
    if (__sanitizer_install_malloc_and_free_hooks == nullptr) {
        return false;
    }
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(&Made, &Freed) != 0;
    return installed;
}

// Tracks the blocks of at least least bytes made from now on.
void Start(size_t least)
{
    Guard guard;
    blocks.fill(nullptr);
    entries = 0;
    minimum = least;
    lost = 0;
    tracking = true;
}

// The tracked blocks still held, and their bytes; the tracking ends.
std::pair<size_t, size_t> Held()
{
    tracking = false;
    Guard guard;
    size_t count = 0, bytes = 0;
    for (size_t i = 0; i < kSlots; ++i) {
        if (blocks[i] != nullptr) {
            ++count;
            bytes += sizes[i];
        }
    }
    blocks.fill(nullptr);
    entries = 0;
    return {count + lost.load(), bytes};
}
}  // namespace largeblocks

class CellPaintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(parent_.Create("Host", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 800, 600}, nullptr, 0));
        ASSERT_NE(ctrl_.CreateControlWindow(parent_.m_hWnd, RECT{0, 0, 800, 600}, 1000), HWND{0});
        ctrl_.SetWindowCount(kWindows);
        for (int w = 0; w < kWindows; ++w) {
            ctrl_.SetWindowState(w, FALSE);  // playing: the video, not the background
        }
        ASSERT_TRUE(PumpUntil([] { return true; }));
    }

    CVideoCellWnd* Cell(int w) { return ctrl_.VideoWindow(w); }

    // Picture `index` of window w's camera (its own colours, a bar that moves), handed to the
    // surface behind the window's render handle as a player's frame tick does.
    // Its overlay, if any, was made at the window's size, or at overlaySize where one is given.
    std::shared_ptr<const VideoFrame> Publish(int w, int index, std::shared_ptr<const FrameOverlay> overlay = nullptr,
                                              QSize overlaySize = QSize())
    {
        auto surface = VideoSurfaceRegistry::instance().find(static_cast<uint32_t>(ctrl_.GetRenderHandle(w)));
        EXPECT_TRUE(surface != nullptr);
        if (!surface) {
            return nullptr;
        }
        auto frame = std::make_shared<VideoFrame>();
        if (overlay) {
            frame->overlay = std::move(overlay);
            frame->overlayWidth = overlaySize.isEmpty() ? surface->width() : overlaySize.width();
            frame->overlayHeight = overlaySize.isEmpty() ? surface->height() : overlaySize.height();
        }
        frame->format = VideoFrame::kI420;
        frame->width = kPictureWidth;
        frame->height = kPictureHeight;
        const size_t luma = static_cast<size_t>(kPictureWidth) * kPictureHeight;
        frame->data.assign(luma * 3 / 2, 0);
        for (int y = 0; y < kPictureHeight; ++y) {
            for (int x = 0; x < kPictureWidth; ++x) {
                const bool bar = (x / 8) % 8 == index % 8;
                frame->data[static_cast<size_t>(y) * kPictureWidth + x] =
                    static_cast<uint8_t>(bar ? 235 : 16 + (x + y + 11 * w) % 200);
            }
        }
        std::fill(frame->data.begin() + static_cast<std::ptrdiff_t>(luma),
                  frame->data.begin() + static_cast<std::ptrdiff_t>(luma * 5 / 4), static_cast<uint8_t>(40 + 10 * w));
        std::fill(frame->data.begin() + static_cast<std::ptrdiff_t>(luma * 5 / 4), frame->data.end(),
                  static_cast<uint8_t>(200 - 8 * w));
        frame->sequence = NextFrameSequence();
        surface->publish(frame);
        return frame;
    }

    bool PumpUntil(const std::function<bool()>& done)
    {
        const int64_t until = NowMs() + 30000;
        do {
            qel::ui::ProcessPendingMessages(10);
            if (done()) {
                qel::ui::ProcessPendingMessages(20);  // whatever else the pictures queued
                return true;
            }
        } while (NowMs() < until);
        return false;
    }

    // What the window shows is the picture converted at the window's size.
    bool Shows(int w, const VideoFrame& frame)
    {
        QWidget* widget = Cell(w)->GetWidget();
        const QImage shown = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
        std::vector<uint32_t> pixels;
        FramePainter painter;
        if (shown.isNull() || !painter.paint(frame, shown.width(), shown.height(), &pixels)) {
            return false;
        }
        for (int y = 0; y < shown.height(); ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(shown.constScanLine(y));
            for (int x = 0; x < shown.width(); ++x) {
                if ((row[x] & 0xFFFFFF) != (pixels[static_cast<size_t>(y) * shown.width() + x] & 0xFFFFFF)) {
                    return false;
                }
            }
        }
        return true;
    }

    // What the top-level window's buffer holds over window w (what the screen shows of it).
    QImage OnScreen(int w)
    {
        QWidget* widget = Cell(w)->GetWidget();
        QWidget* top = widget->window();
        auto* buffer = dynamic_cast<QImage*>(top->backingStore()->paintDevice());
        if (buffer == nullptr) {
            return QImage();
        }
        return buffer->copy(QRect(widget->mapTo(top, QPoint(0, 0)), widget->size()))
            .convertToFormat(QImage::Format_RGB32);
    }

    // Whether image is the frame painted at its size.
    static bool IsPainted(const QImage& image, const VideoFrame& frame)
    {
        std::vector<uint32_t> pixels;
        FramePainter painter;
        if (image.isNull() || !painter.paint(frame, image.width(), image.height(), &pixels)) {
            return false;
        }
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if ((row[x] & 0xFFFFFF) != (pixels[static_cast<size_t>(y) * image.width() + x] & 0xFFFFFF)) {
                    return false;
                }
            }
        }
        return true;
    }

    CWnd parent_;
    CVideoWndCtrl ctrl_;
};

// Counts the paint events of the widgets it watches.
class PaintEvents : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++count;
        }
        return false;
    }
};

TEST_F(CellPaintTest, NewPicturesGoStraightToTheScreenBufferWithoutAPaintEventOfEachWindow)
{
    constexpr int kTexted = 6;  // a window with a text over its video
    ctrl_.SetWindowText(kTexted, "Connecting", 0x0000FF);
    ASSERT_TRUE(PumpUntil([] { return true; }));
    PaintEvents events;
    for (int w = 0; w < kWindows; ++w) {
        if (w != kTexted) {
            Cell(w)->GetWidget()->installEventFilter(&events);
        }
    }
    std::vector<std::shared_ptr<const VideoFrame>> newest(kWindows);
    std::vector<uint64_t> shown;
    for (int w = 0; w < kWindows; ++w) {
        shown.push_back(Cell(w)->PicturesShown());
    }
    for (int picture = 1; picture <= 3; ++picture) {
        for (int w = 0; w < kWindows; ++w) {
            newest[static_cast<size_t>(w)] = Publish(w, picture);
        }
        ASSERT_TRUE(PumpUntil([&] {
            for (int w = 0; w < kWindows; ++w) {
                if (Cell(w)->Surface()->repaintPending()) {
                    return false;
                }
            }
            return true;
        })) << picture;
    }
    EXPECT_EQ(events.count, 0);
    for (int w = 0; w < kWindows; ++w) {
        const size_t i = static_cast<size_t>(w);
        EXPECT_EQ(Cell(w)->PicturesShown() - shown[i], 3u) << w;
        if (w != kTexted) {
            EXPECT_TRUE(IsPainted(OnScreen(w), *newest[i])) << w;
        }
    }
    // The text stays over the newest picture of its window.
    const QImage texted = OnScreen(kTexted);
    ASSERT_FALSE(texted.isNull());
    EXPECT_FALSE(IsPainted(texted, *newest[kTexted]));
    std::vector<uint32_t> picture;
    FramePainter painter;
    ASSERT_TRUE(painter.paint(*newest[kTexted], texted.width(), texted.height(), &picture));
    int textPixels = 0;  // pixels where the picture gave way to the red text
    for (int y = 0; y < texted.height(); ++y) {
        for (int x = 0; x < texted.width(); ++x) {
            const QRgb p = texted.pixel(x, y);
            if ((p & 0xFFFFFF) != (picture[static_cast<size_t>(y) * texted.width() + x] & 0xFFFFFF) &&
                qRed(p) > qGreen(p) + 80 && qRed(p) > qBlue(p) + 80) {
                ++textPixels;
            }
        }
    }
    EXPECT_GT(textPixels, 10);
    EXPECT_TRUE(Shows(kTexted, *newest[kTexted]));
}

TEST_F(CellPaintTest, EachPictureRepaintsItsWindowOnceAtTheWindowsSize)
{
    constexpr int kPictures = 4;
    std::vector<uint64_t> paints, conversions;
    for (int w = 0; w < kWindows; ++w) {
        paints.push_back(Cell(w)->Paints());
        conversions.push_back(Cell(w)->Conversions());
    }
    std::vector<std::shared_ptr<const VideoFrame>> newest(kWindows);
    for (int picture = 1; picture <= kPictures; ++picture) {
        for (int w = 0; w < kWindows; ++w) {
            newest[static_cast<size_t>(w)] = Publish(w, picture);
        }
        ASSERT_TRUE(PumpUntil([&] {
            for (int w = 0; w < kWindows; ++w) {
                if (Cell(w)->Surface()->repaintPending()) {
                    return false;
                }
            }
            return true;
        })) << picture;
    }
    for (int w = 0; w < kWindows; ++w) {
        const size_t i = static_cast<size_t>(w);
        EXPECT_EQ(Cell(w)->Paints() - paints[i], static_cast<uint64_t>(kPictures)) << w;
        EXPECT_EQ(Cell(w)->Conversions() - conversions[i], static_cast<uint64_t>(kPictures)) << w;
        EXPECT_TRUE(Shows(w, *newest[i])) << w;
        EXPECT_FALSE(Shows(w, *newest[(i + 1) % kWindows])) << w;  // not the neighbour's camera
    }
    // A paint without a new picture (the window's text went) shows the kept pixels.
    const uint64_t before = Cell(3)->Conversions();
    ctrl_.RepaintWindow(3);
    ASSERT_TRUE(PumpUntil([] { return true; }));
    EXPECT_EQ(Cell(3)->Conversions(), before);
    EXPECT_TRUE(Shows(3, *newest[3]));
}

// Overlays that ride beside a picture (a rule's box and line, its name) are drawn over the picture
// the cell scaled, where they were drawn at the cell's size.
TEST_F(CellPaintTest, OverlaysBesideAPictureAreDrawnOverTheScaledPicture)
{
    ASSERT_TRUE(Cell(2)->Surface()->paintsOverlays());
    const int cw = Cell(2)->Surface()->width();
    const int ch = Cell(2)->Surface()->height();
    ASSERT_GT(cw, 40);
    auto overlay = std::make_shared<CDrawList>();
    CDrawContext dc(overlay.get(), cw, ch);
    dc.fillRect(4, 4, 24, 14, 0x0000FF);  // red
    dc.drawLine(0, ch - 1, cw - 1, 0, 0x00FF00);
    dc.setBkMode(CDrawContext::kTransparent);
    dc.setTextColor(0x00FFFF);
    dc.textOut(8, ch / 2, "fence");
    const auto frame = Publish(2, 1, overlay);
    ASSERT_TRUE(PumpUntil([&] { return Cell(2)->PicturesShown() > 0 && !Cell(2)->Surface()->repaintPending(); }));
    EXPECT_TRUE(Shows(2, *frame));
    const QImage shown = Cell(2)->GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.pixel(10, 8) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shown.pixel(0, ch - 1) & 0xFFFFFF, 0x00FF00u);
#ifdef QEL_SCREENSHOT_DIR
    std::filesystem::create_directories(QEL_SCREENSHOT_DIR);
    shown.save(QString(QEL_SCREENSHOT_DIR) + "/cell-overlay.png");
#endif
}

TEST_F(CellPaintTest, HiddenAndCoveredWindowsConvertNothingAndShowTheNewestPictureWhenBack)
{
    for (int w = 0; w < kWindows; ++w) {
        Publish(w, 1);
    }
    ASSERT_TRUE(PumpUntil([&] { return Cell(5)->PicturesShown() > 0 && Cell(9)->PicturesShown() > 0; }));

    // Window 0 enlarged hides the others.
    ctrl_.SelectWindow(0);
    ctrl_.Enlarge(TRUE);
    ASSERT_TRUE(PumpUntil([&] { return !Cell(5)->GetWidget()->isVisible(); }));
    const uint64_t hiddenConversions = Cell(5)->Conversions();
    std::shared_ptr<const VideoFrame> newest;
    for (int picture = 2; picture <= 4; ++picture) {
        newest = Publish(5, picture);
        ASSERT_TRUE(PumpUntil([] { return true; }));
    }
    EXPECT_EQ(Cell(5)->Conversions(), hiddenConversions);
    ctrl_.Enlarge(FALSE);
    ASSERT_TRUE(PumpUntil([&] { return Cell(5)->Conversions() > hiddenConversions; }));
    EXPECT_EQ(Cell(5)->Conversions(), hiddenConversions + 1);
    EXPECT_TRUE(Shows(5, *newest));

    // A window over window 9 (a dialog on the grid) covers it.
    QWidget cover(ctrl_.GetWidget());
    cover.setAutoFillBackground(true);
    cover.setGeometry(Cell(9)->GetWidget()->geometry().adjusted(-4, -4, 4, 4));
    cover.show();
    cover.raise();
    ASSERT_TRUE(PumpUntil([&] { return cover.isVisible(); }));
    const uint64_t coveredConversions = Cell(9)->Conversions();
    for (int picture = 2; picture <= 4; ++picture) {
        newest = Publish(9, picture);
        ASSERT_TRUE(PumpUntil([] { return true; }));
    }
    EXPECT_EQ(Cell(9)->Conversions(), coveredConversions);
    cover.hide();
    ASSERT_TRUE(PumpUntil([&] { return Cell(9)->Conversions() > coveredConversions; }));
    EXPECT_EQ(Cell(9)->Conversions(), coveredConversions + 1);
    EXPECT_TRUE(Shows(9, *newest));
}

// A window the grid shows whole has its pictures painted at its size ahead of its paint, on the
// scaler's thread, overlays too: its paint only copies them and shows the very pixels its own
// painter makes. Pictures that come while one is painted ahead are not lost (the newest is shown
// at last), and a window that changed size and came back paints its newest picture, never one
// painted ahead for it before.
TEST_F(CellPaintTest, WholeWindowsPicturesArePaintedAheadAndTheNewestIsShown)
{
    const auto allPainted = [&] {
        for (int w = 0; w < kWindows; ++w) {
            if (Cell(w)->Surface()->repaintPending()) {
                return false;
            }
        }
        return true;
    };
    for (int w = 0; w < kWindows; ++w) {
        Publish(w, 1);  // the first picture tells the grid the window is whole
    }
    ASSERT_TRUE(PumpUntil(allPainted));
    std::vector<uint64_t> ahead;
    for (int w = 0; w < kWindows; ++w) {
        ahead.push_back(Cell(w)->PaintedAhead());
    }
    const int cw = Cell(4)->Surface()->width();
    const int ch = Cell(4)->Surface()->height();
    auto overlay = std::make_shared<CDrawList>();
    CDrawContext dc(overlay.get(), cw, ch);
    dc.fillRect(2, 2, 20, 12, 0x0000FF);
    dc.setBkMode(CDrawContext::kTransparent);
    dc.setTextColor(0x00FFFF);
    dc.textOut(6, ch / 2, "area");
    std::vector<std::shared_ptr<const VideoFrame>> newest(kWindows);
    for (int picture = 2; picture <= 3; ++picture) {
        for (int w = 0; w < kWindows; ++w) {
            newest[static_cast<size_t>(w)] = Publish(w, picture, w == 4 ? overlay : nullptr);
        }
        ASSERT_TRUE(PumpUntil(allPainted)) << picture;
    }
    for (int w = 0; w < kWindows; ++w) {
        const size_t i = static_cast<size_t>(w);
        EXPECT_GE(Cell(w)->PaintedAhead() - ahead[i], 2u) << w;
        EXPECT_TRUE(IsPainted(OnScreen(w), *newest[i])) << w;
    }
    const QImage overlaid = OnScreen(4);
    EXPECT_EQ(overlaid.pixel(8, 6) & 0xFFFFFF, 0xFF0000u);

    // Pictures in a burst, none pumped between: the last is what the window shows.
    for (int picture = 4; picture <= 9; ++picture) {
        newest[7] = Publish(7, picture);
    }
    ASSERT_TRUE(PumpUntil([&] { return !Cell(7)->Surface()->repaintPending() && IsPainted(OnScreen(7), *newest[7]); }));
    EXPECT_TRUE(Shows(7, *newest[7]));

    // Enlarged (another size) and back: the newest picture, not the one painted ahead before.
    ctrl_.SelectWindow(7);
    ctrl_.Enlarge(TRUE);
    ASSERT_TRUE(PumpUntil([&] { return Cell(7)->Surface()->width() > 2 * cw; }));
    newest[7] = Publish(7, 10);
    ASSERT_TRUE(PumpUntil([&] { return !Cell(7)->Surface()->repaintPending(); }));
    EXPECT_TRUE(Shows(7, *newest[7]));
    newest[7] = Publish(7, 11);
    ASSERT_TRUE(PumpUntil([&] { return !Cell(7)->Surface()->repaintPending(); }));
    ctrl_.Enlarge(FALSE);
    ASSERT_TRUE(PumpUntil([&] { return Cell(7)->Surface()->width() == cw; }));
    EXPECT_TRUE(Shows(7, *newest[7]));
    ASSERT_TRUE(PumpUntil([&] { return IsPainted(OnScreen(7), *newest[7]); }));
}

// Over relogin-like rounds (every window plays and its pictures are painted ahead; a text comes
// over half of them; then every window closes, its video giving way to the background, and the
// players let go of their pictures), what the windows' scalers hold stays bounded by the windows
// shown whole: a few pictures each while they play, none once a text covers them or they close.
TEST_F(CellPaintTest, PicturesHeldAheadStayBoundedByTheWindowsShownOverReloginRounds)
{
    const auto held = [&] {
        size_t n = 0;
        for (int w = 0; w < kMaxWindows; ++w) {
            n += Cell(w)->PicturesHeldAhead();
        }
        return n;
    };
    const auto allPainted = [&] {
        for (int w = 0; w < kWindows; ++w) {
            if (Cell(w)->Surface()->repaintPending()) {
                return false;
            }
        }
        return true;
    };
    // A scaler keeps room for three pictures and may hold the one shown beside them.
    constexpr size_t kMostPerWindow = 4;
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        uint64_t aheadBefore = 0;
        for (int w = 0; w < kWindows; ++w) {
            ctrl_.SetWindowState(w, FALSE);
            aheadBefore += Cell(w)->PaintedAhead();
        }
        for (int picture = 0; picture < 4; ++picture) {
            for (int w = 0; w < kWindows; ++w) {
                Publish(w, picture);
            }
            ASSERT_TRUE(PumpUntil(allPainted));
        }
        uint64_t aheadAfter = 0;
        for (int w = 0; w < kWindows; ++w) {
            aheadAfter += Cell(w)->PaintedAhead();
        }
        EXPECT_GT(aheadAfter, aheadBefore);
        EXPECT_GT(held(), 0u);
        EXPECT_LE(held(), kMostPerWindow * kWindows);

        for (int w = 0; w < kWindows; w += 2) {
            ctrl_.SetWindowText(w, "Connecting", 0x0000FF);
        }
        for (int w = 0; w < kWindows; ++w) {
            Publish(w, 5);
        }
        ASSERT_TRUE(PumpUntil(allPainted));
        // A scaling under way when the text came lets go of its picture as it ends.
        const auto coveredHold = [&] {
            size_t n = 0;
            for (int w = 0; w < kWindows; w += 2) {
                n += Cell(w)->PicturesHeldAhead();
            }
            return n;
        };
        EXPECT_TRUE(PumpUntil([&] { return coveredHold() == 0; })) << coveredHold();
        EXPECT_LE(held(), kMostPerWindow * kWindows / 2);

        for (int w = 0; w < kWindows; ++w) {
            ctrl_.SetWindowText(w, "", 0x0000FF);
            ctrl_.SetWindowState(w, TRUE);
        }
        ASSERT_TRUE(PumpUntil([&] { return !Cell(1)->GetWidget()->isVisible(); }));
        EXPECT_TRUE(PumpUntil([&] { return held() == 0; })) << held();
    }
}

// Over layout switches (the grid of 16 to a layout of larger windows and back, the pictures of the
// shown windows painted, ahead too, the first after each switch with its overlays made at the old
// size, as a player's renderer sends it until it sees the new size), the windows keep no room made
// for the larger sizes once they are small again: back at 16, no block of more than a window of 16
// needs is held of those made during the switches.
TEST_F(CellPaintTest, LayoutSwitchesLeaveNoRoomOfTheLargerWindowsHeld)
{
    if (!largeblocks::Installable()) {
        GTEST_SKIP() << "held blocks are tracked only with the sanitizers' hooks";
    }
    std::vector<QSize> sizes(kWindows);
    const auto showPictures = [&](int count) {
        const int shown = std::min(count, kWindows);
        for (int picture = 0; picture < 3; ++picture) {
            for (int w = 0; w < shown; ++w) {
                const QSize now(Cell(w)->Surface()->width(), Cell(w)->Surface()->height());
                auto overlay = std::make_shared<CDrawList>();
                // The first picture's overlays were made for the size the window had.
                const QSize made =
                    picture == 0 && !sizes[static_cast<size_t>(w)].isEmpty() ? sizes[static_cast<size_t>(w)] : now;
                CDrawContext dc(overlay.get(), made.width(), made.height());
                dc.fillRect(2, 2, 20, 12, 0x0000FF);
                Publish(w, picture, overlay, made);
                sizes[static_cast<size_t>(w)] = now;
            }
            if (!PumpUntil([&] {
                    for (int w = 0; w < shown; ++w) {
                        if (Cell(w)->Surface()->repaintPending()) {
                            return false;
                        }
                    }
                    return true;
                })) {
                return false;
            }
        }
        return true;
    };
    ASSERT_TRUE(showPictures(kWindows));
    // The largest room a window of 16 needs: its pixels (4 bytes each).
    const size_t smallRoom = static_cast<size_t>(Cell(0)->Surface()->width()) * Cell(0)->Surface()->height() * 4;
    largeblocks::Start(smallRoom + 1);
    for (const int count : {1, 4, 6, 9, 1, 13, 8, 4, 1}) {
        SCOPED_TRACE(count);
        ctrl_.SetWindowCount(count);
        ASSERT_TRUE(PumpUntil([] { return true; }));
        ASSERT_TRUE(showPictures(count));
        ctrl_.SetWindowCount(kWindows);
        ASSERT_TRUE(PumpUntil([] { return true; }));
        ASSERT_TRUE(showPictures(kWindows));
    }
    const auto [count, bytes] = largeblocks::Held();
    EXPECT_EQ(count, 0u) << bytes << " bytes in blocks of more than " << smallRoom;
}

// A window's surface says whether the window is on screen, so its players rest while it is not:
// hiding the host hides every window's surface and showing it again tells each surface's watchers
// once; an enlarged window hides the others' surfaces until it is made small again.
TEST_F(CellPaintTest, HiddenWindowsSurfacesAreNotVisibleAndShowingThemTellsTheirWatchers)
{
    std::vector<int> told(kWindows, 0);
    std::vector<uint64_t> watches;
    for (int w = 0; w < kWindows; ++w) {
        ASSERT_TRUE(Cell(w)->Surface()->visible()) << w;
        watches.push_back(Cell(w)->Surface()->watchShown([&told, w] { ++told[static_cast<size_t>(w)]; }));
    }
    const auto allVisible = [&](bool visible) {
        for (int w = 0; w < kWindows; ++w) {
            if (Cell(w)->Surface()->visible() != visible) {
                return false;
            }
        }
        return true;
    };
    parent_.GetWidget()->hide();
    ASSERT_TRUE(PumpUntil([&] { return allVisible(false); }));
    EXPECT_EQ(told, std::vector<int>(kWindows, 0));
    parent_.GetWidget()->show();
    ASSERT_TRUE(PumpUntil([&] { return allVisible(true); }));
    EXPECT_EQ(told, std::vector<int>(kWindows, 1));

    ctrl_.SelectWindow(0);
    ctrl_.Enlarge(TRUE);
    ASSERT_TRUE(PumpUntil([&] { return !Cell(5)->Surface()->visible(); }));
    EXPECT_TRUE(Cell(0)->Surface()->visible());
    ctrl_.Enlarge(FALSE);
    ASSERT_TRUE(PumpUntil([&] { return allVisible(true); }));
    EXPECT_EQ(told[5], 2);
    EXPECT_EQ(told[0], 1);  // shown all along
    for (int w = 0; w < kWindows; ++w) {
        Cell(w)->Surface()->unwatchShown(watches[static_cast<size_t>(w)]);
    }
}

}  // namespace
