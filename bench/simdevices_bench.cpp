// The simulated devices serving 36 live D1 streams (9 devices of 4 channels) to the maker's device
// SDK on 127.0.0.1: the CPU time of the devices' thread per stream, as a share of one core. The clips
// are encoded before the measurement (each camera's on its first stream).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/devsdk/qknetsdk.h"
#include "tools/simplatform/simdevices.h"

namespace {

// Nine simulated devices are started in this process, the SDK logs in to each and opens a live
// stream on each channel, and the 36 streams then run for five seconds. The figures are
// differences between readings taken before and after that time, divided by wall time and stream
// count. OnData adds up received bytes in g_bytes, which is atomic because data arrives on another
// thread while the benchmark thread sleeps.
std::atomic<uint64_t> g_bytes{0};

int32_t OnData(int32_t, uint32_t, const uint8_t*, uint32_t length, void*)
{
    g_bytes += length;
    return 1;
}

double ProcessCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // User and kernel time of all threads together: 2 s + 1 s and 300,000 + 400,000 microseconds
    // give 3.7 s.
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void BM_SimDevices36LiveD1(benchmark::State& state)
{
    constexpr int32_t kDevices = 9;
    constexpr int32_t kChannels = 4;
    SimDevicesConfig config;
    config.password = "bench";
    config.liveProfile = "d1";
    config.recordHours = 0;
    std::vector<SimDeviceShape> shapes(kDevices);
    for (int32_t d = 0; d < kDevices; ++d) {
        shapes[d].id = "bench" + std::to_string(d);
        shapes[d].channels = kChannels;
    }
    CSimDevices devices(config, shapes);
    std::string error;
    if (devices.Start(&error) != 0 || !devices.WaitReady(10000)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<int32_t> logins;
    std::vector<int32_t> streams;
    for (int32_t d = 0; d < kDevices; ++d) {
        int32_t err = 0;
        const int32_t login =
            QKNet_Login("127.0.0.1", devices.PortOf(shapes[d].id), "admin", "bench", 1, nullptr, nullptr, &err);
        logins.push_back(login);
        for (int32_t c = 0; c < kChannels; ++c) {
            const int32_t live = QKNet_RealPlay(login, c, 0, 0);
            QKNet_SetRealDataCallBack(live, &OnData, nullptr);
            streams.push_back(live);
        }
    }
    // Login and play results are not looked at one by one; a stream that failed shows here as a
    // count below 36.
    if (devices.LiveStreams() != kDevices * kChannels) {
        state.SkipWithError("not every stream started");
        return;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));  // past the first key frames
    for (auto _ : state) {
        const double thread0 = devices.ThreadCpuSeconds();
        const double process0 = ProcessCpuSeconds();
        // g_bytes is not reset and already holds the warm-up second, so only its growth from here
        // counts.
        const uint64_t bytes0 = g_bytes;
        const auto wall0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(5));
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        const double streamsRunning = static_cast<double>(streams.size());
        // 0.9 s of processor time in 5 s is 18% of a core, or 0.5% for each of 36 streams.
        state.counters["device_cpu_pct_per_stream"] =
            (devices.ThreadCpuSeconds() - thread0) / wall * 100.0 / streamsRunning;
        // The whole process includes the SDK's receiving side, so this figure also covers work
        // outside the devices' thread.
        state.counters["process_cpu_pct_per_stream"] = (ProcessCpuSeconds() - process0) / wall * 100.0 / streamsRunning;
        // A rate per second: 22,500,000 bytes in 5 s are 36,000 kbit/s, or 1,000 for each of 36
        // streams.
        state.counters["kbit_per_stream"] =
            static_cast<double>(g_bytes - bytes0) * 8.0 / 1000.0 / wall / streamsRunning;
    }
    // Streams are stopped before the logins they were opened on are ended.
    for (int32_t live : streams) {
        QKNet_StopRealPlay(live);
    }
    for (int32_t login : logins) {
        QKNet_Logout(login);
    }
}
// One iteration is enough because its body already lasts five seconds. Real time is reported since
// this thread spends nearly all of it asleep.
BENCHMARK(BM_SimDevices36LiveD1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
