// The information centre, offscreen. BM_OneSecondTick: 1,000 alarms a second for 60 seconds of
// ticks (the timer driven directly, no waiting): each iteration queues a second's alarms of mixed
// types (motion, video loss, external inputs of the three grades, IVS, other, system texts) and
// times the one tick that moves them into the lists, trimming the full pages. Counters: the
// records the pool ever made and their memory (the pool keeps every record it made).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "client/infocentre/allinfodlg.h"
#include "client/shell/inforecords.h"
#include "platform/ui/cwnd.h"

namespace {

void BM_OneSecondTick(benchmark::State& state)
{
    CInfoRecords pool;
    int madeRecords = 0;
    size_t textBytes = 0;
    InfoCentreServices services;
    services.releaseRecord = [&pool](int32_t id) { pool.Release(id); };
    services.deleteIvsFiles = [](int32_t) {};
    services.alarmInputGrade = [](const std::string&, int input) { return 1 + input % 3; };
    CAllInfoDlg centre(std::move(services));
    if (!centre.Create(nullptr)) {
        state.SkipWithError("the window could not be made");
        return;
    }
    const int perSecond = static_cast<int>(state.range(0));
    constexpr int kTypes[] = {3, 1, 2, 101, 7, 100, 3, 2};
    int64_t second = 1700000000;
    for (auto _ : state) {
        for (int i = 0; i < perSecond; ++i) {
            INFO_RECORD* record = pool.New();
            madeRecords = std::max(madeRecords, record->id);
            record->type = kTypes[i % 8];
            record->kind = record->type == 100 ? 2 : 1;
            record->channel = static_cast<uint8_t>(i % 16);
            record->time = second;
            record->ivsAlarmId = i;
            char text[96];
            std::snprintf(text, sizeof(text), "2023-11-14 22:13:20 device dev1_%d channel %d alarm type %d", i % 50,
                          i % 16, record->type);
            textBytes = std::max(textBytes, sizeof(text));
            centre.AddInfoRecord(record, text);
        }
        const auto start = std::chrono::steady_clock::now();
        centre.OnTimer(kInfoQueueTimer);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        ++second;
    }
    state.counters["pool_records"] = static_cast<double>(madeRecords);
    state.counters["pool_bytes"] =
        static_cast<double>(madeRecords) * static_cast<double>(sizeof(INFO_RECORD) + textBytes);
    state.counters["rows_all_tab"] = static_cast<double>(centre.Page(0)->GetRecordCount());
    centre.DestroyWindow();
}
BENCHMARK(BM_OneSecondTick)->Arg(1000)->Iterations(60)->UseManualTime()->Unit(benchmark::kMillisecond);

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
