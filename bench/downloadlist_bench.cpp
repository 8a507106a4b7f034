// One pass of the download list's check timer over 200 downloads, offscreen: every task running
// (the free-space probe and the right check only), and every task waiting (each restarted: a new
// id, its request stored in the data store's table and its start sent).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstring>
#include <filesystem>
#include <string>

#include "client/playback/playbackdownloaddlg.h"
#include "model/datastore/querystore.h"
#include "platform/ui/cwnd.h"

namespace {

// The argument picks the case: 0 leaves the 200 tasks running, 1 puts them back to waiting before
// each pass. The host's functions hold references to the locals declared above the list, so those
// must stay declared before it to outlive it.
void BM_DownloadCheckPass(benchmark::State& state)
{
    const bool restart = state.range(0) != 0;
    const std::string folder = (std::filesystem::temp_directory_path() / "qel-downloadlist-bench").string();
    CQueryStore store;
    int32_t counter = 0;
    int64_t sent = 0;
    DownloadListHost host;
    host.sendCommand = [&sent](const LOGIC_COMMAND&) {
        ++sent;
        return 0;
    };
    host.requests = &store;
    // Clearing the whole struct first keeps the id terminated, since strncpy copies at most one
    // byte less than the field holds.
    auto device = [](const char* id, DEVICE_INFO* out) {
        std::memset(out, 0, sizeof(*out));
        std::strncpy(out->channelIds[0], id, sizeof(out->channelIds[0]) - 1);
        out->manufacturer = 2;
        return 0;
    };
    host.deviceInfoOf = [device](const char* id, bool, DEVICE_INFO* out) { return device(id, out); };
    host.resolveDeviceOrChannel = [device](const char* id, DEVICE_INFO* out, int32_t* number) {
        *number = 0;
        return device(id, out);
    };
    host.checkRight = [](const std::string&, bool, bool) { return 0; };
    host.recordFolder = [&folder] { return folder; };
    host.nextId = [&counter] { return ++counter; };
    host.freeSpace = [](const std::string&) { return uint64_t{1} << 40; };
    // The clock stands still, so a pass sees the same time however many iterations ran before it.
    host.now = [] { return int64_t{1330938423}; };
    host.checkPeriodMs = 0;
    CPlaybackDownloadDlg list(host);
    list.Create(nullptr);
    // Task i gets one file spanning 1000 units of time; the last, i = 199, is cam-199 from 1199 to
    // 2199.
    for (int i = 0; i < 200; ++i) {
        auto task = std::make_unique<DOWNLOAD_TASK>();
        task->cameraId = "cam-" + std::to_string(i);
        RECORD_FILE_INFO file{};
        file.startTime = 1000 + i;
        file.endTime = 2000 + i;
        file.length = 100;
        task->recordFiles = {file};
        list.AddTask(std::move(task));
    }
    for (int row = 0; row < list.TaskCount(); ++row)
        list.SetTaskState(list.TaskAt(row)->downloadId, kDownloadRunning, "");
    for (auto _ : state) {
        // A pass changes the tasks it restarts, so the waiting state is rebuilt each time, outside
        // the timing. The stored request must be removed under the task's current id, before
        // CheckTasks replaces that id; otherwise the table would grow with every iteration.
        if (restart) {
            state.PauseTiming();
            for (int row = 0; row < list.TaskCount(); ++row) {
                store.RemoveFilePlayback(list.TaskAt(row)->downloadId);
                list.TaskAt(row)->state = kDownloadWaiting;
                list.TaskAt(row)->attention = true;
            }
            state.ResumeTiming();
        }
        list.CheckTasks();
    }
    state.counters["tasks"] = list.TaskCount();
    benchmark::DoNotOptimize(sent);
    // The error_code overload reports a failure without throwing, and a folder that was never
    // created is no error.
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}
BENCHMARK(BM_DownloadCheckPass)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    // QApplication reads this variable as it is constructed, so it is set first, and only when
    // empty, which lets the caller choose another platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qel::ui::InitializeUiLayer();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
