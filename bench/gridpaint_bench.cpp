// The video-window control's grid of 36 or 16 windows (in a 1600 x 960 control, as the client's
// grid beside its device tree on a 1920 x 1080 screen), each fed 25 D1 camera pictures a second by
// a publisher thread as a player's frame tick hands them over (the decoder's pictures by reference,
// copies of one picture taken in turn from 100 MB, so they come from memory), with or without two
// analytics rules drawn over each (the overlay made at the window's size). No decoding, no network:
// what the UI side costs per picture shown. Counters: ui_us_per_picture, the processor time of the
// program's threads but the publisher per picture shown (the UI thread with Qt's X event queue
// thread, as scripts/measure-live-grid.sh counts it); ui_thread_us_per_picture, the UI thread's
// alone; scaling_us_per_picture, the thread's that paints the windows' pictures ahead
// ("cell-scaler"); shown_per_window_per_s; cell_width and cell_height. Offscreen unless QT_QPA_PLATFORM says
// otherwise; on an X server (QT_QPA_PLATFORM=xcb, xvfb-run) the flushes to the screen count too.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/playsdk/cdrawcontext.h"
#include "platform/playsdk/testclip.h"
#include "platform/surface/framesequence.h"
#include "platform/surface/videosurface.h"
#include "platform/ui/cwnd.h"
#include "platform/videownd/videocellwnd.h"
#include "platform/videownd/videowndctrl.h"

namespace {

using qel::videownd::CVideoWndCtrl;

constexpr int kD1Width = 704, kD1Height = 576;
constexpr size_t kCopies = 160;

double Seconds(const timespec& ts)
{
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double ThreadCpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return Seconds(ts);
}

// The processor time of the process's threads of that name (/proc: user and system ticks).
double NamedThreadsCpuSeconds(const std::string& name)
{
    double seconds = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string taskName;
        std::getline(comm, taskName);
        if (taskName != name) {
            continue;
        }
        std::ifstream statFile(task.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
        const size_t end = stat.rfind(')');
        if (end == std::string::npos) {
            continue;
        }
        std::istringstream fields(stat.substr(end + 2));  // from the state, field 3
        std::string field;
        double ticks = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i >= 14) {
                ticks += std::stod(field);  // utime, stime
            }
        }
        seconds += ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    return seconds;
}

double ProcessCpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return Seconds(ts);
}

// Two rules as the simulated analytics draw them: a fence line and an area, each with its name.
std::shared_ptr<const FrameOverlay> Rules(int width, int height)
{
    auto rules = std::make_shared<CDrawList>();
    CDrawContext dc(rules.get(), width, height);
    dc.drawLine(width / 10, height * 3 / 4, width * 9 / 10, height / 2, 0x00FFFF);
    dc.drawLine(width / 4, height / 4, width * 3 / 4, height / 4, 0x0000FF);
    dc.drawLine(width * 3 / 4, height / 4, width * 3 / 4, height * 2 / 3, 0x0000FF);
    dc.drawLine(width * 3 / 4, height * 2 / 3, width / 4, height * 2 / 3, 0x0000FF);
    dc.drawLine(width / 4, height * 2 / 3, width / 4, height / 4, 0x0000FF);
    dc.setBkMode(CDrawContext::kTransparent);
    dc.setTextColor(0x00FFFF);
    dc.textOut(width / 10, height * 3 / 4 + 2, "fence");
    dc.setTextColor(0x0000FF);
    dc.textOut(width / 4 + 2, height / 4 + 2, "area");
    return rules;
}

void BM_GridPaint(benchmark::State& state)
{
    const int windows = static_cast<int>(state.range(0));
    const bool rules = state.range(1) != 0;
    const double seconds = 10.0;
    const TestPicture picture = MakeCameraPicture(kD1Width, kD1Height, 3);
    const std::vector<std::vector<uint8_t>> copies(kCopies, picture.i420);
    const auto keep = std::make_shared<int>(0);  // the copies outlive every frame

    CWnd host;
    host.Create("Host", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 1920, 1080}, nullptr, 0);
    CVideoWndCtrl grid;
    grid.CreateControlWindow(host.m_hWnd, RECT{0, 0, 1600, 960}, 1000);
    grid.SetWindowCount(windows);
    for (int w = 0; w < windows; ++w) {
        grid.SetWindowState(w, FALSE);  // playing: the video, not the background
    }
    qel::ui::ProcessPendingMessages(200);
    std::vector<std::shared_ptr<VideoSurface>> surfaces;
    std::vector<std::shared_ptr<const FrameOverlay>> overlays;
    for (int w = 0; w < windows; ++w) {
        surfaces.push_back(VideoSurfaceRegistry::instance().find(static_cast<uint32_t>(grid.GetRenderHandle(w))));
        overlays.push_back(rules ? Rules(surfaces.back()->width(), surfaces.back()->height()) : nullptr);
    }
    const auto shown = [&] {
        uint64_t n = 0;
        for (int w = 0; w < windows; ++w) {
            n += grid.VideoWindow(w)->PicturesShown();
        }
        return n;
    };
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::atomic<double> publisherCpu{0};
        std::thread publisher([&] {
            const double cpu0 = ThreadCpuSeconds();
            auto next = std::chrono::steady_clock::now();
            for (size_t n = 0; !stop; ++n) {
                for (int w = 0; w < windows; ++w) {
                    auto frame = std::make_shared<VideoFrame>();
                    frame->format = VideoFrame::kI420;
                    frame->width = kD1Width;
                    frame->height = kD1Height;
                    const std::vector<uint8_t>& copy = copies[(n * windows + static_cast<size_t>(w)) % kCopies];
                    frame->owner = keep;
                    frame->held = I420Planes::Contiguous(copy.data(), copy.size(), kD1Width, kD1Height);
                    if (overlays[static_cast<size_t>(w)]) {
                        frame->overlay = overlays[static_cast<size_t>(w)];
                        frame->overlayWidth = surfaces[static_cast<size_t>(w)]->width();
                        frame->overlayHeight = surfaces[static_cast<size_t>(w)]->height();
                    }
                    frame->sequence = NextFrameSequence();
                    surfaces[static_cast<size_t>(w)]->publish(frame);
                }
                publisherCpu = ThreadCpuSeconds() - cpu0;
                next += std::chrono::milliseconds(40);
                std::this_thread::sleep_until(next);
            }
        });
        // Settled: every window has shown pictures.
        qel::ui::ProcessPendingMessages(1000);
        const uint64_t shown0 = shown();
        const double cpu0 = ProcessCpuSeconds();
        const double uiCpu0 = ThreadCpuSeconds();
        const double scalingCpu0 = NamedThreadsCpuSeconds("cell-scaler");
        const double publisher0 = publisherCpu.load();
        QElapsedTimer clock;
        clock.start();
        // A real event loop: it sleeps while nothing is queued, as the client's does.
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
        loop.exec();
        const double elapsed = static_cast<double>(clock.elapsed()) / 1000.0;
        const double uiCpu = ThreadCpuSeconds() - uiCpu0;
        const double scalingCpu = NamedThreadsCpuSeconds("cell-scaler") - scalingCpu0;
        const uint64_t pictures = shown() - shown0;
        const double cpu = ProcessCpuSeconds() - cpu0;
        const double publisherShare = publisherCpu.load() - publisher0;  // to its last round
        stop = true;
        publisher.join();
        const double perPicture = pictures > 0 ? 1e6 / static_cast<double>(pictures) : 0;
        state.counters["ui_us_per_picture"] = (cpu - publisherShare) * perPicture;
        state.counters["ui_thread_us_per_picture"] = uiCpu * perPicture;
        state.counters["scaling_us_per_picture"] = scalingCpu * perPicture;
        state.counters["shown_per_window_per_s"] = static_cast<double>(pictures) / windows / elapsed;
        state.counters["cell_width"] = surfaces[0]->width();
        state.counters["cell_height"] = surfaces[0]->height();
        state.SetIterationTime(elapsed);
    }
}
BENCHMARK(BM_GridPaint)
    ->ArgNames({"windows", "rules"})
    ->Args({36, 1})
    ->Args({36, 0})
    ->Args({16, 1})
    ->Args({16, 0})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    qel::ui::InitializeUiLayer();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
