// The card path's painter against the software painter: the same pictures at a reduction, an
// enlargement and 1:1, with a display region and with overlays, under a virtual X display with
// software OpenGL (Xvfb, a child process of this program); without one (or where the display has
// no GL) the painter says why and a grid's window paints in software. Pictures are saved to the
// screenshot folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/playsdk/cdrawcontext.h"
#include "platform/playsdk/framepaint.h"
#include "platform/playsdk/testclip.h"
#include "platform/surface/framesequence.h"
#include "platform/surface/videosurface.h"
#include "platform/ui/cwnd.h"
#include "platform/ui/uiqueue.h"
#include "platform/videownd/cardpainter.h"
#include "platform/videownd/videowndctrl.h"

extern char** environ;

namespace {

using qel::videownd::CardPainter;

// The virtual display this program runs on, or none (then the offscreen platform).
bool virtualDisplay = false;

std::shared_ptr<VideoFrame> PatternFrame(int width, int height, int index)
{
    const TestPicture picture = MakePatternPicture(width, height, index);
    auto frame = std::make_shared<VideoFrame>();
    frame->format = VideoFrame::kI420;
    frame->width = width;
    frame->height = height;
    frame->data = picture.i420;
    frame->sequence = NextFrameSequence();
    return frame;
}

QImage Image(const uint32_t* pixels, int width, int height)
{
    return QImage(reinterpret_cast<const uchar*>(pixels), width, height, width * 4, QImage::Format_RGB32).copy();
}

void Save(const QImage& image, const std::string& name)
{
#ifdef QEL_SCREENSHOT_DIR
    std::filesystem::create_directories(QEL_SCREENSHOT_DIR);
    image.save(QString::fromStdString(std::string(QEL_SCREENSHOT_DIR) + "/" + name));
#else
    (void)image;
    (void)name;
#endif
}

// Pixels of the card outside the software painter's picture: a card pixel matches when each of
// its channels lies within tolerance of the range of that channel over the software pixel and its
// eight neighbours (the two scalers' filters place an edge up to a pixel apart, and the card's
// filter blends colours across it where the software painter takes the nearest chroma).
int Mismatches(const QImage& card, const QImage& software, int tolerance)
{
    int mismatches = 0;
    for (int y = 0; y < card.height(); ++y) {
        for (int x = 0; x < card.width(); ++x) {
            int low[3] = {255, 255, 255};
            int high[3] = {0, 0, 0};
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const QRgb s = software.pixel(std::clamp(x + dx, 0, software.width() - 1),
                                                  std::clamp(y + dy, 0, software.height() - 1));
                    const int channels[3] = {qRed(s), qGreen(s), qBlue(s)};
                    for (int c = 0; c < 3; ++c) {
                        low[c] = std::min(low[c], channels[c]);
                        high[c] = std::max(high[c], channels[c]);
                    }
                }
            }
            const QRgb p = card.pixel(x, y);
            const int channels[3] = {qRed(p), qGreen(p), qBlue(p)};
            bool matched = true;
            for (int c = 0; c < 3; ++c) {
                matched = matched && channels[c] >= low[c] - tolerance && channels[c] <= high[c] + tolerance;
            }
            mismatches += matched ? 0 : 1;
        }
    }
    return mismatches;
}

class CardPaintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!virtualDisplay) {
            GTEST_SKIP() << "no virtual display (Xvfb) to run the card path on";
        }
        std::string reason;
        ASSERT_TRUE(CardPainter::Available(&reason)) << reason;
    }
};

TEST_F(CardPaintTest, PaintsThePictureAsTheSoftwarePainterDoes)
{
    struct Case {
        const char* name;
        int pictureWidth, pictureHeight, width, height;
        bool region;
        int perMille;  // pixels allowed outside the software picture (where the two filters differ)
    };
    const Case cases[] = {
        {"reduction", 704, 576, 318, 178, false, 5},  {"enlargement", 352, 288, 800, 600, false, 5},
        {"one-to-one", 352, 288, 352, 288, false, 0}, {"region", 704, 576, 352, 288, true, 0},
        {"odd-window", 352, 288, 237, 179, false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto frame = PatternFrame(c.pictureWidth, c.pictureHeight, 7);
        if (c.region) {
            frame->srcLeft = 176, frame->srcTop = 144, frame->srcRight = 528, frame->srcBottom = 432;
        }
        CardPainter card;
        FramePainter software;
        const uint32_t* cardPixels = card.paint(*frame, c.width, c.height);
        ASSERT_NE(cardPixels, nullptr);
        const QImage cardImage = Image(cardPixels, c.width, c.height);
        const uint32_t* softwarePixels = software.paint(*frame, c.width, c.height);
        ASSERT_NE(softwarePixels, nullptr);
        const QImage softwareImage = Image(softwarePixels, c.width, c.height);
        Save(cardImage, std::string("cardpath-") + c.name + ".png");
        Save(softwareImage, std::string("cardpath-") + c.name + "-software.png");
        // Each channel within a small tolerance, the bars and the square in place.
        EXPECT_LE(Mismatches(cardImage, softwareImage, 12), c.width * c.height * c.perMille / 1000)
            << "card and software pictures differ";
    }
}

TEST_F(CardPaintTest, UploadsEachPictureOnceAndRepaintsFromTheCard)
{
    CardPainter card;
    const auto first = PatternFrame(352, 288, 1);
    ASSERT_NE(card.paint(*first, 320, 240), nullptr);
    ASSERT_NE(card.paint(*first, 320, 240), nullptr);  // uncovered
    ASSERT_NE(card.paint(*first, 200, 150), nullptr);  // resized
    EXPECT_EQ(card.Uploads(), 1u);
    const auto second = PatternFrame(352, 288, 2);
    const uint32_t* pixels = card.paint(*second, 200, 150);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(card.Uploads(), 2u);
    // A new picture size (704 x 576 after 352 x 288) is drawn at once.
    const auto larger = PatternFrame(704, 576, 3);
    ASSERT_NE(card.paint(*larger, 200, 150), nullptr);
    EXPECT_EQ(card.Uploads(), 3u);
    FramePainter software;
    EXPECT_LE(Mismatches(Image(card.paint(*larger, 200, 150), 200, 150),
                         Image(software.paint(*larger, 200, 150), 200, 150), 12),
              200 * 150 / 200);
}

// Overlays (a rule's box and line, its name) riding on the picture are drawn over what the card
// scaled, where they were drawn at the window's size.
TEST_F(CardPaintTest, DrawsOverlaysOverThePictureTheCardScaled)
{
    const int cw = 318, ch = 178;
    auto overlay = std::make_shared<CDrawList>();
    CDrawContext dc(overlay.get(), cw, ch);
    dc.fillRect(4, 4, 24, 14, 0x0000FF);  // red
    dc.drawLine(0, ch - 1, cw - 1, 0, 0x00FF00);
    dc.setBkMode(CDrawContext::kTransparent);
    dc.setTextColor(0x00FFFF);
    dc.textOut(8, ch / 2, "fence");
    const auto frame = PatternFrame(704, 576, 4);
    frame->overlay = overlay;
    frame->overlayWidth = cw;
    frame->overlayHeight = ch;
    CardPainter card;
    FramePainter software;
    const QImage cardImage = Image(card.paint(*frame, cw, ch), cw, ch);
    const QImage softwareImage = Image(software.paint(*frame, cw, ch), cw, ch);
    Save(cardImage, "cardpath-overlay.png");
    EXPECT_EQ(cardImage.pixel(10, 8) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(cardImage.pixel(0, ch - 1) & 0xFFFFFF, 0x00FF00u);
    EXPECT_LE(Mismatches(cardImage, softwareImage, 12), cw * ch / 200);
}

// A grid's windows offer the card path to the players where the context is made, and say why not
// where it is refused (a display without GL): then they paint in software.
TEST(CardPathWindows, AWindowOffersTheCardPathOrSaysWhyNot)
{
    std::string reason;
    const bool available = CardPainter::Available(&reason);
    EXPECT_EQ(available, virtualDisplay) << reason;
    EXPECT_EQ(reason.empty(), available);
    if (!virtualDisplay) {
        EXPECT_NE(reason.find("offscreen"), std::string::npos) << reason;
    }
    CardPainter::RefuseContext("context creation refused");
    EXPECT_FALSE(CardPainter::Available(&reason));
    EXPECT_EQ(reason, "context creation refused");
    CWnd parent;
    ASSERT_TRUE(parent.Create("Host", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 300}, nullptr, 0));
    qel::videownd::CVideoWndCtrl refused;
    ASSERT_NE(refused.CreateControlWindow(parent.m_hWnd, RECT{0, 0, 400, 300}, 1000), HWND{0});
    auto surface = VideoSurfaceRegistry::instance().find(static_cast<uint32_t>(refused.GetRenderHandle(0)));
    ASSERT_TRUE(surface);
    EXPECT_FALSE(surface->cardPath());
    EXPECT_EQ(surface->cardPathReason(), "context creation refused");
    CardPainter::RefuseContext("");
    if (virtualDisplay) {
        qel::videownd::CVideoWndCtrl offered;
        ASSERT_NE(offered.CreateControlWindow(parent.m_hWnd, RECT{0, 0, 400, 300}, 1001), HWND{0});
        auto cardSurface = VideoSurfaceRegistry::instance().find(static_cast<uint32_t>(offered.GetRenderHandle(0)));
        ASSERT_TRUE(cardSurface);
        EXPECT_TRUE(cardSurface->cardPath());
    }
}

// This program run again with args; what it printed (bounded wait), empty when it could not run.
std::string RunSelf(const std::vector<std::string>& extra)
{
    int fds[2];
    if (pipe(fds) != 0) {
        return {};
    }
    std::vector<std::string> args = {"/proc/self/exe"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string out;
    if (spawned == 0) {
        pollfd p{fds[0], POLLIN, 0};
        char buffer[256];
        while (poll(&p, 1, 120000) > 0) {
            const ssize_t n = read(fds[0], buffer, sizeof(buffer));
            if (n <= 0) {
                break;
            }
            out.append(buffer, static_cast<size_t>(n));
        }
        waitpid(pid, nullptr, 0);
    }
    close(fds[0]);
    return out;
}

}  // namespace

namespace {

// A program that does not allow it is refused a context that draws on the processor (Mesa's
// llvmpipe under the virtual display), and told so: its windows paint in software.
TEST(CardPathWindows, SoftwareGlIsRefusedUnlessAllowed)
{
    if (!virtualDisplay) {
        GTEST_SKIP() << "no virtual display (Xvfb) to run the card path on";
    }
    const std::string printed = RunSelf({"--probe"});
    EXPECT_NE(printed.find("card 0: the OpenGL context draws on the processor (llvmpipe"), std::string::npos)
        << printed;
}

// Xvfb on the first free display: it writes the display's number on the descriptor it is given
// once it accepts clients.
class VirtualDisplay {
public:
    bool Start()
    {
        const char* const xvfb = "/usr/bin/Xvfb";
        if (access(xvfb, X_OK) != 0) {
            return false;
        }
        int fds[2];
        if (pipe(fds) != 0) {
            return false;
        }
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args = {xvfb, "-displayfd", fd, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawn(&pid_, xvfb, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0) {
            pid_ = -1;
            close(fds[0]);
            return false;
        }
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        // A generous bound for a loaded machine; the display is usually there within a second.
        while (poll(&p, 1, 60000) > 0) {
            char c = 0;
            if (read(fds[0], &c, 1) != 1 || c == '\n') {
                break;
            }
            number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            Stop();
            return false;
        }
        display_ = ":" + number;
        return true;
    }
    void Stop()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    ~VirtualDisplay() { Stop(); }
    const std::string& Display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace

int main(int argc, char** argv)
{
    // The probe of the software-GL test: what a program that does not allow software GL is told.
    const bool probe = argc >= 2 && std::string(argv[1]) == "--probe";
    ::testing::InitGoogleTest(&argc, argv);
    VirtualDisplay display;
    if (display.Start()) {
        setenv("DISPLAY", display.Display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);  // no accessibility bus
        virtualDisplay = true;
    } else {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        qel::ui::InitializeUiLayer();
        if (probe) {
            std::string reason;
            const bool available = CardPainter::Available(&reason);
            std::printf("card %d: %s\n", available ? 1 : 0, reason.c_str());
            std::fflush(stdout);
            return 0;
        }
        CardPainter::AllowSoftwareGl();  // the virtual display's GL is Mesa's llvmpipe
        result = RUN_ALL_TESTS();
    }
    display.Stop();
    return result;
}
