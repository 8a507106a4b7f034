// The control keyboard: the time from a key frame written to the pseudo-terminal's master side to
// its action on the UI thread (the port's thread reads it and posts it; the UI thread's event loop
// runs the key), median and 99th percentile over 200 keys. The port's waits (a 30 ms poll, 20 ms
// for the rest of a frame begun) bound it.
#include <benchmark/benchmark.h>
#include <pty.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <vector>

#include "client/serial/keyframe.h"
#include "client/serial/serialkeyboardhost.h"
#include "client/serial/serialporthandler.h"
#include "platform/ui/cwnd.h"

namespace {

double NowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class CountingHost : public ISerialKeyboardHost {
public:
    int commands = 0;
    void SendMainCommand(UINT) override { ++commands; }
};

void BM_FrameToUiAction(benchmark::State& state)
{
    int master = -1;
    int slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    CountingHost host;
    CSerialPortHandler handler;
    handler.SetHost(&host);
    handler.Keyboard().SetContext(kContextMainView, 1);
    SerialPortConfig config;
    config.device = name;
    handler.Start(config);
    const std::vector<uint8_t> key = EncodeKeyFrame(222, 0);  // full screen: one command per key
    for (auto _ : state) {
        std::vector<double> latencies;
        for (int i = 0; i < 200; ++i) {
            const int before = host.commands;
            const double t0 = NowMs();
            if (write(master, key.data(), key.size()) != static_cast<ssize_t>(key.size()))
                break;
            while (host.commands == before && NowMs() - t0 < 5000)
                qel::ui::ProcessPendingMessages(1);
            latencies.push_back(NowMs() - t0);
        }
        std::sort(latencies.begin(), latencies.end());
        if (!latencies.empty()) {
            state.counters["frame_to_action_ms_median"] = latencies[latencies.size() / 2];
            state.counters["frame_to_action_ms_p99"] = latencies[latencies.size() * 99 / 100];
        }
    }
    handler.Stop();
    close(master);
    close(slave);
}

BENCHMARK(BM_FrameToUiAction)->Iterations(1)->Unit(benchmark::kMillisecond);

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
