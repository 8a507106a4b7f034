// The monitor-project runner switching a whole 36-window grid of live video at once: the
// simulated platform (a child process on 127.0.0.1, QCIF cameras) with the logic module logged in,
// the live grid offscreen and the runner with the client's UI side, playing a task whose every
// window holds two cameras. Each round moves the runner's tick past the stay, so that one pass
// switches all 36 windows, and measures the time until every window shows its new camera (the
// record names it and the newest picture carries its burnt-in name).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "client/monitor/projectcommandhandler.h"
#include "client/video/livegridfixture.h"
#include "model/documents/xmlmonitorschemeparser.h"
#include "platform/ui/cwnd.h"

namespace {

using qel::client::testing::LiveGridFixture;
using qel::client::testing::PatternNameDistance;

constexpr int kWindows = 36;

// The live tests' fixture, driven by hand: the platform, the login and the grid.
class Rig : public LiveGridFixture {
public:
    bool Begin()
    {
        fps_ = 10;
        StartPlatform(18, 4);
        LogIn();
        return store_ != nullptr && cameras_.size() >= 2 * kWindows && grid_ != nullptr;
    }
    void End() { TearDown(); }
    static void StartPlayer() { SetUpTestSuite(); }
    static void StopPlayer() { TearDownTestSuite(); }
    void TestBody() override {}

    // Window w plays `camera` as project video and its newest picture carries that camera's
    // name rather than `other`'s.
    bool Shows(int w, const std::string& camera, const std::string& other)
    {
        const WND_VIDEO_INFO* r = records_.GetWindowInfo(w);
        if (r->busy != 1 || r->kind != 3 || r->cameraId != camera || grid_->ControlWindow()->ShowsBackground(w))
            return false;
        auto surface = SurfaceOf(w);
        return PatternNameDistance(surface.get(), PatternName(camera)) <
               PatternNameDistance(surface.get(), PatternName(other));
    }

    using LiveGridFixture::cameras_;
    using LiveGridFixture::grid_;
    using LiveGridFixture::handler_;
    using LiveGridFixture::PumpUntil;
    using LiveGridFixture::records_;
    using LiveGridFixture::store_;
};

void BM_RunnerSwitches36LiveWindows(benchmark::State& state)
{
    Rig::StartPlayer();
    {
        Rig rig;
        if (!rig.Begin()) {
            state.SkipWithError("the platform, the login or the grid failed");
            rig.End();
            Rig::StopPlayer();
            return;
        }
        rig.grid_->OnSetLayout(kWindows, 0);
        XMLMonitorSchemeParser scheme;
        MonitorTask* task = scheme.AddTask("Bench", kWindows);
        task->CreateWindows(kWindows);
        const auto first = [&](int w) { return rig.cameras_[static_cast<size_t>(w)]; };
        const auto second = [&](int w) { return rig.cameras_[static_cast<size_t>(kWindows + w)]; };
        for (int w = 0; w < kWindows; ++w) {
            task->GetWindow(w)->AddItem(first(w).c_str(), 1, 10, -1);
            task->GetWindow(w)->AddItem(second(w).c_str(), 1, 10, -1);
        }
        std::atomic<uint32_t> tick{1};
        auto ui = std::make_unique<CClientRunnerUi>();
        ui->monitor = [&] { return &rig.handler_; };
        ui->grid = [&]() -> CWnd* { return rig.grid_.get(); };
        ui->store = [&] { return rig.store_; };
        auto runner = std::make_unique<CProjectCommandHandler>(
            std::move(ui), nullptr, [&](const auto& visit) { visit(scheme); },
            RunnerClock{[&] { return tick.load(); }, [] { return 0; }, [](int32_t) { return 0; }});
        runner->PublishWindows();
        runner->Runner().RunTask("Bench");
        runner->Runner().start();
        auto all = [&](bool onSecond) {
            return rig.PumpUntil([&] {
                runner->PublishWindows();
                for (int w = 0; w < kWindows; ++w)
                    if (!rig.Shows(w, onSecond ? second(w) : first(w), onSecond ? first(w) : second(w)))
                        return false;
                return true;
            });
        };
        bool onSecond = false;
        if (!all(onSecond)) {
            state.SkipWithError("the first cameras did not all play");
        } else {
            for (auto _ : state) {
                onSecond = !onSecond;
                const int64_t begin = NowMs();
                tick += 10000;
                if (!all(onSecond)) {
                    state.SkipWithError("a window did not switch");
                    break;
                }
                state.SetIterationTime(static_cast<double>(NowMs() - begin) / 1000.0);
            }
        }
        runner->Runner().stop();
        runner.reset();
        rig.End();
    }
    Rig::StopPlayer();
}
BENCHMARK(BM_RunnerSwitches36LiveWindows)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qel::ui::InitializeUiLayer();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
