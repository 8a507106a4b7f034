// The card path's painter against the software painter: the same pictures at a reduction, an
// enlargement and 1:1, with a display region and with overlays, under a virtual X display with
// software OpenGL (Xvfb, a child process of this program); without one (or where the display has
// no GL) the painter says why and a grid's window paints in software. Pictures are saved to the
// screenshot folder.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <link.h>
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
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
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

// Whether this program runs with LeakSanitizer (AddressSanitizer's trees).
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QEL_LEAK_CHECKED 1
#endif
#endif
#if !defined(QEL_LEAK_CHECKED) && defined(__SANITIZE_ADDRESS__)
#define QEL_LEAK_CHECKED 1
#endif
#ifndef QEL_LEAK_CHECKED
#define QEL_LEAK_CHECKED 0
#endif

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
        int regionLeft = 176, regionTop = 144, regionRight = 528, regionBottom = 432;
    };
    const Case cases[] = {
        {"reduction", 704, 576, 318, 178, false, 5},
        {"enlargement", 352, 288, 800, 600, false, 5},
        {"one-to-one", 352, 288, 352, 288, false, 0},
        {"region", 704, 576, 352, 288, true, 0},
        {"odd-window", 352, 288, 237, 179, false, 5},
        // Odd edges, enlarged four times: both painters show the region cut to even edges (a chroma
        // sample covers two); the card's filter takes in the row under the region at its bottom edge.
        {"odd-region", 352, 288, 352, 264, true, 20, 33, 31, 121, 97},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto frame = PatternFrame(c.pictureWidth, c.pictureHeight, 7);
        if (c.region) {
            frame->srcLeft = c.regionLeft, frame->srcTop = c.regionTop;
            frame->srcRight = c.regionRight, frame->srcBottom = c.regionBottom;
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

// This program run again with args and env entries ("NAME=value") added to its environment:
// what it printed on either stream (bounded wait) and its wait status; -1 when it could not run.
struct SelfRun {
    std::string printed;
    int status = -1;
};

SelfRun RunSelfWith(const std::vector<std::string>& extra, const std::vector<std::string>& env)
{
    SelfRun run;
    int fds[2];
    if (pipe(fds) != 0) {
        return run;
    }
    std::vector<std::string> args = {"/proc/self/exe"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const bool replaced = std::any_of(env.begin(), env.end(), [&entry](const std::string& set) {
            return entry.compare(0, set.find('=') + 1, set, 0, set.find('=') + 1) == 0;
        });
        if (!replaced) {
            variables.push_back(entry);
        }
    }
    variables.insert(variables.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (std::string& v : variables) {
        envp.push_back(v.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned == 0) {
        pollfd p{fds[0], POLLIN, 0};
        char buffer[4096];
        while (poll(&p, 1, 120000) > 0) {
            const ssize_t n = read(fds[0], buffer, sizeof(buffer));
            if (n <= 0) {
                break;
            }
            run.printed.append(buffer, static_cast<size_t>(n));
        }
        int status = 0;
        if (waitpid(pid, &status, 0) == pid) {
            run.status = status;
        }
    }
    close(fds[0]);
    return run;
}

std::string RunSelf(const std::vector<std::string>& extra)
{
    return RunSelfWith(extra, {}).printed;
}

}  // namespace

namespace {

// A program that does not allow it is refused a context that draws on the processor, and told so:
// its windows paint in software. The virtual display offers no direct rendering, so no context is
// made at all: no GL driver is loaded and no thread is started. Made all the same, the context
// (Mesa's llvmpipe) is refused for its renderer.
TEST(CardPathWindows, SoftwareGlIsRefusedUnlessAllowed)
{
    if (!virtualDisplay) {
        GTEST_SKIP() << "no virtual display (Xvfb) to run the card path on";
    }
    const std::string printed = RunSelf({"--probe"});
    EXPECT_NE(printed.find("card 0: the display offers no direct rendering: OpenGL would draw on the processor\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("GL driver loaded: no, threads started: 0\n"), std::string::npos) << printed;

    const std::string made = RunSelf({"--probe", "any-display"});
    EXPECT_NE(made.find("card 0: the OpenGL context draws on the processor (llvmpipe"), std::string::npos) << made;
    EXPECT_NE(made.find("GL driver loaded: yes"), std::string::npos) << made;
}

// The system's GL stack is not built with the sanitizers, and what it loses when the card path
// makes a context and refuses it shows in a leak check on some machines and not on others. The
// suppressions of the system's GL libraries hide a leak planted inside one of them (Mesa's GLX
// library, after the card path's probe made and refused its context, as the client's does) and
// never one planted in the program's own code, in the same kind of process. The plain GL run
// shows that the planted leak is real and named by its library.
TEST(CardPathLeaks, TheGlSuppressionsHideTheGlLibrariesLeaksOnly)
{
#if QEL_LEAK_CHECKED
    if (!virtualDisplay) {
        GTEST_SKIP() << "no virtual display (Xvfb) to run the card path on";
    }
    const std::string checked = "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0";
    const std::string suppressed = "LSAN_OPTIONS=suppressions=" QEL_SOURCE_DIR "/scripts/lsan-system.supp";
    auto failed = [](const SelfRun& run) { return WIFEXITED(run.status) && WEXITSTATUS(run.status) != 0; };

    const SelfRun gl = RunSelfWith({"--plant-leak", "gl"}, {checked, "LSAN_OPTIONS="});
    ASSERT_NE(gl.printed.find("planted in the GL library"), std::string::npos) << gl.printed;
    EXPECT_TRUE(failed(gl)) << gl.printed;
    EXPECT_NE(gl.printed.find("libGLX_mesa.so"), std::string::npos) << gl.printed;

    const SelfRun glSuppressed = RunSelfWith({"--plant-leak", "gl"}, {checked, suppressed});
    ASSERT_NE(glSuppressed.printed.find("planted in the GL library"), std::string::npos) << glSuppressed.printed;
    EXPECT_TRUE(WIFEXITED(glSuppressed.status) && WEXITSTATUS(glSuppressed.status) == 0) << glSuppressed.printed;

    const SelfRun own = RunSelfWith({"--plant-leak", "own"}, {checked, suppressed});
    ASSERT_NE(own.printed.find("planted in the program"), std::string::npos) << own.printed;
    EXPECT_TRUE(failed(own)) << own.printed;
    EXPECT_NE(own.printed.find("Direct leak of 128 byte(s)"), std::string::npos) << own.printed;
    // The driver of the context the probe made and refused is still loaded once the application
    // and its display connection are gone, to name the frames it allocated in a leak check.
    EXPECT_NE(own.printed.find("GL driver loaded after the application: yes"), std::string::npos) << own.printed;
#else
    GTEST_SKIP() << "not built with LeakSanitizer";
#endif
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

namespace {

// A leak inside a system GL library: the frame-buffer configurations Mesa's GLX library allocates
// for its caller, dropped on a thread of their own (whose stack is gone when the leak check runs,
// so no stale pointer keeps them). The display stays open (reachable from here).
void PlantGlLibraryLeak()
{
    void* x11 = dlopen("libX11.so.6", RTLD_NOW);
    void* glx = dlopen("libGLX.so.0", RTLD_NOW);
    if (x11 == nullptr || glx == nullptr) {
        std::printf("no GLX library to plant a leak in\n");
        return;
    }
    using OpenDisplay = void* (*)(const char*);
    using GetConfigs = void* (*)(void*, int, int*);
    auto openDisplay = reinterpret_cast<OpenDisplay>(dlsym(x11, "XOpenDisplay"));
    auto getConfigs = reinterpret_cast<GetConfigs>(dlsym(glx, "glXGetFBConfigs"));
    static void* display = openDisplay != nullptr ? openDisplay(nullptr) : nullptr;
    if (getConfigs == nullptr || display == nullptr) {
        std::printf("no GLX display to plant a leak in\n");
        return;
    }
    int count = 0;
    std::thread([&] { count = getConfigs(display, 0, &count) != nullptr ? count : 0; }).join();
    std::printf("planted in the GL library: %d configuration(s)\n", count);
}

// Whether a DRI driver of Mesa's is mapped in this process.
bool GlDriverLoaded()
{
    bool loaded = false;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* found) {
            if (info->dlpi_name != nullptr && std::strstr(info->dlpi_name, "_dri.so") != nullptr) {
                *static_cast<bool*>(found) = true;
            }
            return 0;
        },
        &loaded);
    return loaded;
}

// The threads of this process.
int ThreadCount()
{
    std::error_code error;
    int count = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/task", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        ++count;
    }
    return count;
}

// A leak of the program's own, on a thread of its own as above.
void PlantOwnLeak()
{
    std::thread([] {
        volatile char* lost = new char[128];
        lost[0] = 1;
    }).join();
    std::printf("planted in the program\n");
}

}  // namespace

int main(int argc, char** argv)
{
    // The probe of the software-GL test: what a program that does not allow software GL is told.
    const bool probe = argc >= 2 && std::string(argv[1]) == "--probe";
    // The leak test's child: the client's probe, then a planted leak of the kind named.
    const std::string plant = argc >= 3 && std::string(argv[1]) == "--plant-leak" ? argv[2] : "";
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
            if (argc >= 3 && std::string(argv[2]) == "any-display") {
                CardPainter::ProbeAnyDisplay();
            }
            const int threads = ThreadCount();
            std::string reason;
            const bool available = CardPainter::Available(&reason);
            std::printf("card %d: %s\n", available ? 1 : 0, reason.c_str());
            std::printf("GL driver loaded: %s, threads started: %d\n", GlDriverLoaded() ? "yes" : "no",
                        ThreadCount() - threads);
            std::fflush(stdout);
            return 0;
        }
        if (!plant.empty()) {
            // The probe makes its context and refuses it, as the client's does on a display that
            // offers direct rendering through a driver that draws on the processor.
            CardPainter::ProbeAnyDisplay();
            CardPainter::Available();
            if (plant == "gl") {
                PlantGlLibraryLeak();
            } else {
                PlantOwnLeak();
            }
        } else {
            CardPainter::AllowSoftwareGl();  // the virtual display's GL is Mesa's llvmpipe
            result = RUN_ALL_TESTS();
        }
    }
    if (!plant.empty()) {
        // The application and its display connection are gone, as at the client's exit.
        std::printf("GL driver loaded after the application: %s\n", GlDriverLoaded() ? "yes" : "no");
        std::fflush(stdout);
    }
    display.Stop();
    return result;
}
