// The monitor-project runner: the UI thread's share of one pass that switches every window of a
// 36-window task (the queued work: the live-video handler's detach and open requests, the window
// records and the copy published for the runner). The runner's pass runs on the benchmark's thread
// with an injected tick; only the draining of its queue is timed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>

#include "client/monitor/projectcommandhandler.h"
#include "client/shell/mainwindowservices.h"
#include "client/video/monitorhandler.h"
#include "client/video/wndvideoinfo.h"
#include "model/documents/xmlmonitorschemeparser.h"

namespace {

// The main window as the live-video handler sends through it: commands counted, not sent.
class CountingMain : public IMainWindowServices {
public:
    int SendCommand(LOGIC_COMMAND&) override { return ++sent; }
    void SetWindowState(int, int) override {}
    void ClearWindowTitle(int) override {}
    void ShowNotice(const std::string&) override {}
    void AddInfoText(const std::string&) override {}
    void ShowWindowText(int, const std::string&, COLORREF) override {}
    void KillTimer(UINT_PTR) override {}
    int sent = 0;
};

// The UI side over a live-video handler of its own (no grid control, no PTZ panel).
class HandlerUi : public IRunnerUi {
public:
    explicit HandlerUi(CMonitorHandler& handler) : handler_(handler) {}
    CVideoWindowRecords* Records() override { return handler_.Records(); }
    void RequestOpenVideo(const std::string& c, int s, int d, int w) override { handler_.RequestOpenVideo(c, s, d, w); }
    void DetachWindowVideo(const std::string& c, int s, int w, int f) override
    {
        handler_.StopProjectVideo(c, s, w, f);
    }
    void CloseWindowVideo(const std::string& c, int s, int w) override { handler_.StopVideo(c, s, w); }
    void SetWindowState(int, int) override {}
    void RepaintWindow(int) override {}
    void SetWindowText(int, const std::string&) override {}
    void PostLayout(int) override {}
    GridLayout Layout() override { return {}; }
    void ShowLayout(const GridLayout&) override {}
    void ShowStreamTypeError(int) override {}
    void GotoPreset(int, const std::string&, int) override {}
    int IsDeviceIpc(const std::string&) override { return 0; }
    bool LacksSubStream(const std::string&, int) override { return false; }
    bool UseProxy() override { return false; }

private:
    CMonitorHandler& handler_;
};

void BM_RunnerPassUiWork(benchmark::State& state)
{
    CountingMain main;
    CMonitorHandler monitor;
    monitor.SetMainWindow(&main);
    XMLMonitorSchemeParser scheme;
    MonitorTask* task = scheme.AddTask("Bench", 36);
    task->CreateWindows(36);
    for (int w = 0; w < 36; ++w) {
        task->GetWindow(w)->AddItem(std::string("a").append(std::to_string(w)).c_str(), 1, 10, -1);
        task->GetWindow(w)->AddItem(std::string("b").append(std::to_string(w)).c_str(), 1, 10, -1);
    }
    std::deque<std::function<void()>> queue;
    uint32_t tick = 0;
    CProjectCommandHandler handler(
        std::make_unique<HandlerUi>(monitor), [&](std::function<void()> work) { queue.push_back(std::move(work)); },
        [&](const auto& visit) { visit(scheme); },
        RunnerClock{[&] { return tick; }, [] { return 0; }, [](int32_t) { return 0; }});
    handler.PublishWindows();
    CProcessMonitorProject& runner = handler.Runner();
    runner.RunTask("Bench");
    runner.Pass();
    while (!queue.empty()) {
        queue.front()();
        queue.pop_front();
    }
    size_t actions = 0;
    for (auto _ : state) {
        tick += 10000;
        runner.Pass();  // every window switches
        actions += queue.size();
        const auto begin = std::chrono::steady_clock::now();
        while (!queue.empty()) {
            queue.front()();
            queue.pop_front();
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
    state.counters["queued_per_pass"] =
        benchmark::Counter(static_cast<double>(actions) / static_cast<double>(state.iterations()));
    state.counters["commands_per_pass"] =
        benchmark::Counter(static_cast<double>(main.sent) / static_cast<double>(state.iterations() + 1));
}
BENCHMARK(BM_RunnerPassUiWork)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
