// The data store over the organisation of a large platform: 10,000 devices with 10 channels each
// (100,000 channels) as two user groups see it. Measures the rebuild of the resident tree and
// its indexes with the longest wait of a look-up during it (goal: 10 ms; the rebuild builds
// beside the tree in use and holds the index lock only to swap), and device and channel look-ups
// from one and from four contending threads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "model/datastore/datacenter.h"
#include "model/organization/test/organizationgenerator.h"

namespace {

constexpr int kDevices = 10000;

RUDOrganization* MakeTree(int group)
{
    OrganizationShape shape;
    shape.devices = kDevices;
    shape.channelsPerDevice = 10;
    shape.group = group;
    const std::string text = MakeOrganizationDocument(shape);
    auto* org = new RUDOrganization();
    if (org->Parse(text.data(), text.size()) != 0) {
        delete org;
        return nullptr;
    }
    return org;
}

std::string DeviceId(int n)
{
    return "34020000001320" + std::to_string(100000 + n);
}

CDataCenter& BuiltStore()
{
    static CDataCenter* store = [] {
        auto* s = new CDataCenter();
        s->SetOrganization(1, MakeTree(1));
        s->SetOrganization(2, MakeTree(2));
        s->RebuildOrganizationIndex();
        return s;
    }();
    return *store;
}

// A reader keeps asking for a channel during every rebuild; its longest single wait is how long
// a rebuild kept the index lock from look-ups. The pause between rebuilds (not timed) lets the
// reader in should a rebuild hold the lock long: the lock is not fair.
void BM_RebuildTwoGroups(benchmark::State& state)
{
    CDataCenter store;
    store.SetOrganization(1, MakeTree(1));
    store.SetOrganization(2, MakeTree(2));
    std::atomic<bool> stop{false};
    std::atomic<int64_t> longestWaitNs{0};
    std::atomic<int64_t> lookups{0};
    std::thread reader([&] {
        const std::string channel = DeviceId(kDevices / 2) + "$3";
        while (!stop.load()) {
            CHANNEL_INFO info;
            const auto start = std::chrono::steady_clock::now();
            store.GetChannelInfo(channel.c_str(), &info);
            const int64_t ns = (std::chrono::steady_clock::now() - start).count();
            lookups.fetch_add(1);
            int64_t seen = longestWaitNs.load();
            while (ns > seen && !longestWaitNs.compare_exchange_weak(seen, ns)) {
            }
        }
    });
    double longestRebuildMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (store.RebuildOrganizationIndex() != 0)
            state.SkipWithError("rebuild failed");
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        longestRebuildMs = std::max(longestRebuildMs, ms);
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        state.ResumeTiming();
    }
    stop.store(true);
    reader.join();
    state.counters["devices"] = kDevices;
    state.counters["channels"] = kDevices * 10;
    state.counters["longest_rebuild_ms"] = longestRebuildMs;
    state.counters["longest_lookup_wait_ms"] = static_cast<double>(longestWaitNs.load()) / 1e6;
    state.counters["goal_wait_ms"] = 10;
    state.counters["lookups"] = static_cast<double>(lookups.load());
}
BENCHMARK(BM_RebuildTwoGroups)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_GetDeviceInfo(benchmark::State& state)
{
    CDataCenter& store = BuiltStore();
    std::vector<std::string> ids;
    for (int n = state.thread_index(); n < kDevices; n += 97)
        ids.push_back(DeviceId(n));
    auto info = std::make_unique<DEVICE_INFO>();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.GetDeviceInfo(ids[i].c_str(), info.get()));
        i = (i + 1) % ids.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetDeviceInfo)->Threads(1)->Threads(4)->UseRealTime();

void BM_GetChannelInfo(benchmark::State& state)
{
    CDataCenter& store = BuiltStore();
    std::vector<std::string> ids;
    for (int n = state.thread_index(); n < kDevices; n += 97)
        ids.push_back(DeviceId(n) + "$" + std::to_string(n % 10));
    CHANNEL_INFO info;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.GetChannelInfo(ids[i].c_str(), &info));
        i = (i + 1) % ids.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetChannelInfo)->Threads(1)->Threads(4)->UseRealTime();

void BM_CheckMonitorRight(benchmark::State& state)
{
    CDataCenter& store = BuiltStore();
    const std::string device = DeviceId(state.thread_index() * 11);
    store.SetDeviceStatus(device.c_str(), 1);
    const std::string channel = device + "$1";
    for (auto _ : state)
        benchmark::DoNotOptimize(store.CheckMonitorRight(channel.c_str(), false, false));
}
BENCHMARK(BM_CheckMonitorRight)->Threads(1)->Threads(4)->UseRealTime();

}  // namespace
