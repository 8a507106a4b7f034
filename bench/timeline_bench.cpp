// The playback time line: SetData of a record query (the day table rewritten and both bars handed
// their cells) plus painting both bars, with 500 and 5,000 records of one camera's day; offscreen,
// the project's own skin.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <memory>
#include <vector>

#include "client/playback/playbackgraphicsdlg.h"
#include "client/services/bartestsupport.h"

namespace {

// A refill of the playback time line and a repaint of its two bars are timed together. The dialog
// reports its segments to CountingHost, which keeps only their number and answers that nothing is
// playing or waiting to play. Day builds the query result once, before the timing; each round then
// passes that same result to SetData and renders both bars into one image.
class CountingHost : public ITimeLineHost {
public:
    void ClearSegments() override { segments = 0; }
    void AddSegment(int64_t, int64_t) override { ++segments; }
    bool HasSegments() override { return segments > 0; }
    void SeekPlayByTime(int, int, int) override {}
    bool StartMultiPlay() override { return false; }
    bool HasQueryToPlay() override { return false; }
    bool GetPlayedTime(int*, int*, int*) override { return false; }
    int segments = 0;
};

// A day cut into `count` back-to-back records of every shown type.
RECORD_QUERY_RESULT Day(int count)
{
    constexpr int64_t kDay = 1796860800;
    static const uint8_t kTypes[] = {6, 6, 6, 3, 6, 2, 4, 7, 6, 8, 1};
    std::vector<RECORD_FILE_ENTRY> entries(static_cast<size_t>(count));
    // Whole seconds only: 500 records get 172 s each and leave the day's last 400 s empty, 5,000
    // get 17 s and leave 1,400 s. The count must lie between 1 and 86,400, as zero would divide by
    // zero and more would give records of no length.
    const int64_t step = 86400 / count;
    for (int i = 0; i < count; ++i) {
        RECORD_FILE_ENTRY& e = entries[static_cast<size_t>(i)];
        // sizeof equals the number of entries only because each is one byte. The eleven types
        // repeat, so record 14 takes index 3.
        e.type = kTypes[i % sizeof(kTypes)];
        e.beginTime = static_cast<uint32_t>(kDay + i * step);
        // The end is the next record's begin, so no gap separates two records.
        e.endTime = static_cast<uint32_t>(kDay + (i + 1) * step);
        e.fileLength = 1024;
    }
    RECORD_QUERY_RESULT r;
    r.total = count;
    r.entries = std::make_shared<const std::vector<RECORD_FILE_ENTRY>>(std::move(entries));
    r.beginTime = kDay;
    return r;
}

void BM_TimeLineSetDataAndPaint(benchmark::State& state)
{
    qel::bars::testing::ProgramFolder folder;
    CWnd owner;
    owner.Create(nullptr, "owner", WS_POPUP | WS_VISIBLE, RECT{0, 0, 760, 92}, nullptr, 0);
    CountingHost host;
    CPlaybackGrapicsDlg dlg(&host, &folder.Context());
    dlg.Create(&owner);
    dlg.ShowWindow(SW_SHOW);
    dlg.SetTime(10, 0, 0);
    const RECORD_QUERY_RESULT day = Day(static_cast<int>(state.range(0)));
    QImage canvas(760, 16, QImage::Format_RGB32);
    for (auto _ : state) {
        dlg.SetData(1, timeline::kFilterAll, &day);
        dlg.DayBar().GetWidget()->render(&canvas);
        dlg.HourBar().GetWidget()->render(&canvas);
        benchmark::DoNotOptimize(canvas.constBits());
    }
    // Segments added since the last ClearSegments, to be compared with the number of records put
    // in.
    state.counters["segments"] = host.segments;
    // The dialog goes before the owner window it was created on.
    dlg.DestroyWindow();
    owner.DestroyWindow();
}
BENCHMARK(BM_TimeLineSetDataAndPaint)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin while being constructed. A
    // value already set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qel::ui::InitializeUiLayer();
    // QApplication has by now taken its own options out of argc and argv, leaving the rest for the
    // benchmark library.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
