// The TV-wall task editor's printing of a task for the decoders: 32 screens of 36 windows with 50
// cameras each, against the 1 MiB buffer each request's text gets. Counters: the task's bytes on
// one decoder, and the cameras per window from which a one-decoder task no longer fits (the
// too-large path: nothing is sent and the information line says so).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "client/tvwall/matrixtaskmodel.h"

namespace {

constexpr int kScreens = 32;
constexpr int kWindows = 36;

MatrixTaskServices Services(int* sent, int64_t* bytes, int* refused)
{
    MatrixTaskServices s;
    s.sendMatrixTask = [sent, bytes](const std::string&, int32_t, const char*, int32_t length, int64_t, int64_t) {
        ++*sent;
        *bytes += length;
    };
    s.infoLine = [refused](const std::string&) { ++*refused; };
    return s;
}

// A wall of 32 screens on one decoder (outputs 0..31), split 36, `cameras` per window.
void Fill(CMatrixTaskModel& model, int cameras)
{
    CMatrixTaskModel::Screens screens;
    for (int i = 0; i < kScreens; ++i)
        screens[i] = MatrixTaskScreen{"dec1_1", i, kWindows, true, std::string("S").append(std::to_string(i))};
    model.LoadWall("Wall", kScreens, screens);
    CMatrixTaskModel::Items items;
    for (int c = 0; c < cameras; ++c) {
        TvWallTaskItem item;
        item.cameraId =
            std::string("ch1_").append(std::to_string(c / 16 + 1)).append("_").append(std::to_string(c % 16 + 1));
        items.push_back(item);
    }
    for (int s = 1; s <= kScreens; ++s)
        for (int w = 1; w <= kWindows; ++w)
            model.InsertItems(CMatrixTaskModel::Key(s, w), -1, items);
    model.StoreTask(1, "");
}

// The bytes of the one-decoder text when it fits a large buffer.
int64_t PrintedBytes(CMatrixTaskModel& model)
{
    XMLTVWallSchemeParser sending;
    model.WorkingScheme().ExportTask("", &sending);
    const int size = 64 << 20;
    std::unique_ptr<char[]> buffer(new char[size]);
    int length = 0;
    return sending.ToStringForDecoder(buffer.get(), size, &length, "dec1_1") == 0 ? length : -1;
}

void BM_PrintTaskForDecoder(benchmark::State& state)
{
    int sent = 0;
    int refused = 0;
    int64_t bytes = 0;
    CMatrixTaskModel model(Services(&sent, &bytes, &refused));
    Fill(model, static_cast<int>(state.range(0)));
    for (auto _ : state)
        model.SendTaskToDecoders(1, "");
    state.counters["task_bytes"] = static_cast<double>(PrintedBytes(model));
    state.counters["buffer_bytes"] = CMatrixTaskModel::kPrintBufferSize;
    state.counters["sent"] = sent > 0 ? 1 : 0;
    state.counters["too_large"] = refused > 0 ? 1 : 0;

    // The smallest camera count per window whose text no longer fits.
    int low = 0;
    int high = static_cast<int>(state.range(0));
    auto fits = [](int cameras) {
        int s = 0;
        int r = 0;
        int64_t b = 0;
        CMatrixTaskModel probe(Services(&s, &b, &r));
        Fill(probe, cameras);
        return PrintedBytes(probe) < CMatrixTaskModel::kPrintBufferSize;
    };
    while (low + 1 < high) {
        const int middle = (low + high) / 2;
        (fits(middle) ? low : high) = middle;
    }
    state.counters["too_large_from_cameras"] = fits(high) ? -1 : high;
}
BENCHMARK(BM_PrintTaskForDecoder)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
