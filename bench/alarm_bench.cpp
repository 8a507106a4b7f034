// The alarm processor's thread on a burst: 10,000 device alarms (2002) queued over 1,000 devices
// of four channels, with a scheme in force that arms motion on channel 0 of every other device
// (each armed device linked to a camera and a sound, the rest kept). The thread is started on the
// full queue and stopped once it is empty. Counters: records handled per second, the longest hold
// of the documents lock (ms) and the queue's peak.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "client/alarm/alarmharness.h"

namespace {

constexpr int kDevices = 1000;
constexpr int kAlarms = 10000;

std::string DeviceId(int i)
{
    char id[32];
    std::snprintf(id, sizeof(id), "dev-%04d", i);
    return id;
}

std::unique_ptr<alarmtest::Harness> MakeHarness()
{
    auto h = std::make_unique<alarmtest::Harness>();
    auto* organization = new RUDOrganization();
    for (int i = 0; i < kDevices; ++i) {
        const std::string id = DeviceId(i);
        RUDDevice* device = alarmtest::NewDevice(id.c_str(), "NVS");
        for (int channel = 0; channel < 4; ++channel)
            alarmtest::AddChannel(device, channel, id + "$" + std::to_string(channel));
        organization->AddDevice(id.c_str(), device);
    }
    h->SetOrganization(organization);
    h->WithDocuments([](const CDataCenter::AlarmDocuments& d) {
        d.enable.typeEnables[3] = 1;
        for (int i = 0; i < kDevices; i += 2) {
            const std::string id = DeviceId(i);
            d.enable.AddDevice(id.c_str())->GetChannel(0)->motion = 1;
            AlarmLinkTypeEntry* entry = d.link.AddDevice((id + "$0").c_str())->AddType(3);
            AlarmLinkPolicy policy;
            std::snprintf(policy.cameraId, sizeof(policy.cameraId), "%s$1", id.c_str());
            entry->AddPolicy(policy);
            entry->SetSoundFile("alarm.wav");
        }
        AlarmNoticeEntry* notice = d.global.notices.Find(3);
        notice->sound = 1;
        notice->view = 1;
    });
    return h;
}

void BM_QueuedDeviceAlarms(benchmark::State& state)
{
    double longestHoldMs = 0;
    size_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto h = MakeHarness();
        std::chrono::steady_clock::time_point taken;
        double longest = 0;
        h->lockWatch = [&](bool isTaken) {
            const auto now = std::chrono::steady_clock::now();
            if (isTaken)
                taken = now;
            else
                longest = std::max(longest, std::chrono::duration<double, std::milli>(now - taken).count());
        };
        for (int i = 0; i < kAlarms; ++i)
            h->processor.PushMessage(alarmtest::DeviceAlarm(DeviceId(i % kDevices), 3, 0, 1));
        state.ResumeTiming();
        h->processor.start();
        while (h->processor.QueueLength() != 0)
            std::this_thread::yield();
        h->processor.stop();
        state.PauseTiming();
        longestHoldMs = std::max(longestHoldMs, longest);
        peak = std::max(peak, h->processor.QueuePeak());
        h.reset();
        state.ResumeTiming();
    }
    state.counters["records_per_s"] = benchmark::Counter(
        static_cast<double>(kAlarms) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["longest_lock_ms"] = longestHoldMs;
    state.counters["queue_peak"] = static_cast<double>(peak);
}
BENCHMARK(BM_QueuedDeviceAlarms)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
