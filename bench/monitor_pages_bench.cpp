// Opening the monitor task editor on a task of 36 windows of 50 items each: the all-windows list
// and the 36 window lists built from the task, offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>
#include <string>

#include "client/monitor/monitortasksetdlg.h"
#include "model/datastore/datacenter.h"
#include "platform/ui/cwnd.h"

namespace {

// Camera ids join window and item index, from cam-0-0 to cam-35-49 for 36 windows of 50, so none
// repeats within the task.
std::unique_ptr<MonitorTask> BigTask(int windows, int items)
{
    auto task = std::make_unique<MonitorTask>(1, "Wall", windows);
    task->CreateWindows(windows);
    for (int w = 0; w < windows; ++w)
        for (int i = 0; i < items; ++i)
            task->GetWindow(w)->AddItem(("cam-" + std::to_string(w) + "-" + std::to_string(i)).c_str(), 1, 10, -1);
    return task;
}

void BM_OpenTaskEditor(benchmark::State& state)
{
    const int windows = 36;
    const int items = static_cast<int>(state.range(0));
    // The editor gets a raw task pointer and a lambda that refers to the store; both are declared
    // before it and so are destroyed after it.
    std::unique_ptr<MonitorTask> task = BigTask(windows, items);
    CDataCenter store;
    MonitorPageServices services;
    services.dataStore = [&store] { return &store; };
    services.cameraName = [](const std::string& id) { return "Camera " + id; };
    services.hasSubStream = [](const std::string&) { return false; };
    CMonitorTaskSetDlg editor(nullptr, services);
    editor.Create(IDD_MONITOR_TASK_SET, nullptr);
    editor.ShowWindow(SW_SHOW);
    editor.OpenTask(0, task.get());  // the lists are made once, as the editor keeps them
    for (auto _ : state) {
        editor.OpenTask(0, task.get());
        // Draining the message queue inside the loop counts the work an open leaves pending and
        // keeps it from piling up across iterations.
        qel::ui::ProcessPendingMessages(0);
        benchmark::DoNotOptimize(editor.List(0)->List().GetItemCount());
    }
    // Computed from the task's size, 36 * 50 = 1800, not read back from the lists.
    state.counters["rows"] = windows * items;
}
BENCHMARK(BM_OpenTaskEditor)->Arg(50)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin when QApplication is constructed, so the default must be set
    // first; a value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt removes the arguments it recognises from argc and argv before the benchmark library
    // parses the rest.
    QApplication app(argc, argv);
    qel::ui::InitializeUiLayer();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
