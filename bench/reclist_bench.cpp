// The playback window's record list (mode 1): filling it with the record files of a search, 2,000
// records of one camera's day of every listed type, then painting the list once, offscreen with
// the project's own skin. The list is refilled each round as a new search's answer refills it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <memory>
#include <vector>

#include "base/ov_api/ov_string.h"
#include "client/playback/playbackreclistdlg.h"
#include "client/services/bartestsupport.h"
#include "model/datastore/querystore.h"

namespace {

// count back-to-back records of a day, cycling through the types the list shows.
RECORD_QUERY_RESULT Day(int count)
{
    constexpr uint32_t kDay = 1796860800;
    static const uint8_t kTypes[] = {6, 6, 3, 6, 2, 4, 7, 6, 8};
    std::vector<RECORD_FILE_ENTRY> entries(static_cast<size_t>(count));
    const uint32_t step = 86400 / static_cast<uint32_t>(count);
    for (int i = 0; i < count; ++i) {
        RECORD_FILE_ENTRY& e = entries[static_cast<size_t>(i)];
        e.type = kTypes[static_cast<size_t>(i) % sizeof(kTypes)];
        e.source = 3;
        e.beginTime = kDay + static_cast<uint32_t>(i) * step;
        e.endTime = e.beginTime + step;
        e.fileLength = 20480 + i;
        OV_CopyString(e.deviceId, "dev-1");
        OV_CopyString(e.fileName, ("rec-" + std::to_string(i) + ".kvr").c_str());
    }
    RECORD_QUERY_RESULT r;
    r.total = count;
    r.entries = std::make_shared<const std::vector<RECORD_FILE_ENTRY>>(std::move(entries));
    r.beginTime = kDay;
    return r;
}

void BM_RecordListFill(benchmark::State& state)
{
    qel::bars::testing::ProgramFolder folder;
    CQueryStore store;
    RecordListHost host;
    host.sendCommand = [](const LOGIC_COMMAND&) { return 0; };
    host.store = &store;
    host.selectedWindow = [] { return 0; };
    host.deviceInfo = [](const char*, DEVICE_INFO*) { return -1; };
    host.title = [](const std::string& id, bool) { return "Gate " + id; };
    host.primaryDomain = [] { return true; };
    host.nextSequence = [] { return 1; };
    host.recordSearchTimeoutMs = 0;
    CPlaybackRecListDlg list(host);
    list.Create(nullptr);
    list.MoveWindow(0, 0, 900, 600);
    list.ShowWindow(SW_SHOW);
    list.ShowListMode(1);
    const RECORD_QUERY_RESULT day = Day(static_cast<int>(state.range(0)));
    QImage canvas(900, 600, QImage::Format_RGB32);
    for (auto _ : state) {
        list.FillRecords(day, 0);
        list.Records().GetWidget()->render(&canvas);
        benchmark::DoNotOptimize(canvas.constBits());
    }
    state.counters["rows"] = list.Records().GetItemCount();
    list.DestroyWindow();
}
BENCHMARK(BM_RecordListFill)->Arg(2000)->Unit(benchmark::kMillisecond);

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
