// 36 video windows, each fed 25 frames per second from a publisher thread: repaints per second
// and the UI thread's processor time, offscreen. Frames are CIF (352 x 288, scaled at paint time)
// or of the window's own size (318 x 178, no scaling).
#include <benchmark/benchmark.h>
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/ui/cwnd.h"
#include "platform/ui/videosurfacewnd.h"

namespace {

// The clock counts processor time of the calling thread alone, so the publisher's work of filling
// frames stays out of the figure when the UI thread asks.
double ThreadCpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void BM_Grid36At25Fps(benchmark::State& state)
{
    const int kWindows = 36;
    const double kSeconds = 3.0;
    const int frameWidth = static_cast<int>(state.range(0)), frameHeight = static_cast<int>(state.range(1));
    CWnd grid;
    grid.Create("QelGrid", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 1920, 1080}, nullptr, 0);
    std::vector<std::unique_ptr<CVideoSurfaceWnd>> cells;
    for (int i = 0; i < kWindows; ++i) {
        auto cell = std::make_unique<CVideoSurfaceWnd>();
        // The windows form a 6 by 6 grid of 320 x 180 steps that fills 1920 x 1080: window 7 lies
        // at x = 320, y = 180. Each is 2 pixels smaller than its step.
        int x = (i % 6) * 320, y = (i / 6) * 180;
        cell->Create(WS_VISIBLE, RECT{x, y, x + 318, y + 178}, &grid, static_cast<UINT>(i));
        cells.push_back(std::move(cell));
    }
    qel::ui::ProcessPendingMessages(50);
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::vector<std::shared_ptr<VideoSurface>> surfaces;
        for (auto& c : cells)
            surfaces.push_back(c->Surface());
        // The windows outlive an iteration and their counts run on, so the rates come from the
        // difference to these starting values.
        uint64_t paintsBefore = 0, framesBefore = 0;
        for (auto& c : cells) {
            paintsBefore += c->PaintCount();
            framesBefore += c->FramesShown();
        }
        // The lambda borrows the locals of this iteration by reference, so the thread has to be
        // joined before they go out of scope. It touches the surfaces and no window.
        std::thread publisher([&] {
            auto next = std::chrono::steady_clock::now();
            for (uint64_t n = 0; !stop; ++n) {
                for (auto& s : surfaces) {
                    auto f = s->acquireFrame();
                    f->resizeRgb32(frameWidth, frameHeight);
                    f->sequence = n;
                    // Each round has its own solid colour, made from the round number with the top
                    // byte forced to FF: round 0 gives FF000000, round 1 gives FF3779B1.
                    std::fill(f->pixels(), f->pixels() + static_cast<size_t>(frameWidth) * frameHeight,
                              0xFF000000u | static_cast<uint32_t>(n * 2654435761u));
                    s->publish(f);
                }
                // The deadline advances from the last deadline, not from the present time, so a
                // late wake-up does not lower the rate of 25 rounds per second.
                next += std::chrono::milliseconds(40);
                std::this_thread::sleep_until(next);
            }
        });
        double cpu0 = ThreadCpuSeconds();
        QElapsedTimer clock;
        clock.start();
        // A real event loop: it sleeps while nothing is queued, as the client's does.
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(kSeconds * 1000), &loop, &QEventLoop::quit);
        loop.exec();
        // Taken before the join, so that waiting for the publisher is not measured.
        double cpu = ThreadCpuSeconds() - cpu0;
        double elapsed = static_cast<double>(clock.elapsed()) / 1000.0;
        stop = true;
        publisher.join();
        uint64_t paints = 0, frames = 0;
        for (auto& c : cells) {
            paints += c->PaintCount();
            frames += c->FramesShown();
        }
        state.counters["repaints_per_s"] = static_cast<double>(paints - paintsBefore) / elapsed;
        state.counters["frames_shown_per_s"] = static_cast<double>(frames - framesBefore) / elapsed;
        // Percent of one core: 0.6 s of processor time in 3 s gives 20.
        state.counters["ui_cpu_percent"] = 100.0 * cpu / elapsed;
        state.SetIterationTime(elapsed);
    }
}
BENCHMARK(BM_Grid36At25Fps)
    ->Args({352, 288})
    ->Args({318, 178})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv)
{
    // The variable has to be set before QApplication is built, which picks the platform plugin
    // then. A value given by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qel::ui::InitializeUiLayer();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
