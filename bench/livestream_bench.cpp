// The frame rate of live streams from the shell: qel-cli against the simulated platform (both child
// processes on 127.0.0.1) opens five cameras, over UDP, TCP, the stream proxy and directly from the
// device, decodes them into offscreen windows and reports every 5 s the pictures each window showed
// per second. After every window shows pictures, each iteration is one report; the counters are the
// mean rate per window kind (the cameras send 25 a second). The tests only check that pictures come.
#include <benchmark/benchmark.h>

#include <map>
#include <sstream>
#include <string>

#include "tools/tests/childprocess.h"

namespace {

constexpr int32_t kWaitMs = 60000;
const char* const kPassword = "bench-word";

// "qel-cli: fps 1:24.9 2:25.0" -> {1: 24.9, 2: 25.0}
std::map<int, double> Rates(const std::string& line)
{
    std::map<int, double> out;
    std::istringstream in(line.substr(line.find("fps") + 3));
    std::string item;
    while (in >> item) {
        const size_t colon = item.find(':');
        if (colon != std::string::npos) {
            out[std::stoi(item.substr(0, colon))] = std::strtod(item.c_str() + colon + 1, nullptr);
        }
    }
    return out;
}

void BM_LiveStreamRate(benchmark::State& state)
{
    ChildProcess platform;
    if (!platform.Start(QEL_SIMPLATFORM_PATH,
                        {"--groups", "1", "--departments", "1", "--devices", "2", "--channels", "2", "--video", "cif",
                         "--clip-seconds", "1", "--device-port-base", std::to_string(FreeLoopbackPortRange(4) - 1)},
                        {std::string("QEL_SIM_PASSWORD=") + kPassword})) {
        state.SkipWithError("qel-simplatform did not start");
        return;
    }
    std::string line;
    if (!platform.WaitForText("CMS listening on 127.0.0.1:", kWaitMs, &line) ||
        !platform.WaitForText("media server on", kWaitMs)) {
        state.SkipWithError("qel-simplatform did not listen");
        return;
    }
    const int32_t port = std::stoi(line.substr(line.find("127.0.0.1:") + 10));

    ChildProcess cli;
    if (!cli.Start(QEL_CLI_PATH, {"--host", "127.0.0.1", "--port", std::to_string(port), "--user", "admin", "--timeout",
                                  "30000", "--commands", "--decode"}) ||
        !cli.WriteLine(kPassword) || !cli.WaitForText("qel-cli: logged in as admin", kWaitMs)) {
        state.SkipWithError("qel-cli did not log in");
        return;
    }
    // Window number -> counter name.
    const std::map<int, std::string> windows = {{1, "udp"}, {2, "tcp"}, {3, "direct"}, {4, "udp2"}, {5, "proxy"}};
    for (const char* open : {"open ch1_1_1 1 udp", "open ch1_2_1 2 tcp", "open ch1_1_2 3 direct", "open ch1_2_2 4 udp",
                             "open dev1_1 5 proxy"}) {
        if (!cli.WriteLine(open) || !cli.WaitForText(": playing", kWaitMs)) {
            state.SkipWithError((std::string("no answer to ") + open).c_str());
            return;
        }
    }
    // Warm-up: until a report in which every window shows pictures.
    for (bool all = false; !all;) {
        if (!cli.WaitForText("qel-cli: fps", kWaitMs, &line)) {
            state.SkipWithError("no fps report");
            return;
        }
        const std::map<int, double> rates = Rates(line);
        all = rates.size() == windows.size();
        for (const auto& [window, fps] : rates) {
            all = all && fps > 0.0;
        }
    }

    std::map<int, double> sums;
    for (auto _ : state) {
        if (!cli.WaitForText("qel-cli: fps", kWaitMs, &line)) {
            state.SkipWithError("no fps report");
            return;
        }
        for (const auto& [window, fps] : Rates(line)) {
            sums[window] += fps;
        }
    }
    for (const auto& [window, name] : windows) {
        state.counters["fps_" + name] = benchmark::Counter(sums[window], benchmark::Counter::kAvgIterations);
    }
    cli.WriteLine("quit");
    cli.WaitExit(kWaitMs);
}

// Each iteration waits for one report (5 s).
BENCHMARK(BM_LiveStreamRate)->Iterations(4)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
