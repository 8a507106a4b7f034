// The TV-wall alarm-link editor and snapshot: the mapped tree of a mission with 2,000 mappings
// rebuilt (offscreen), and the snapshot of a document of 100 missions of 36 window links each
// published for the alarm processor (its size against the 1 MiB user-file upload buffer).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "client/shell/tvwalldocuments.h"
#include "client/tvwall/matrixalarmlinktasksetdlg.h"
#include "model/documents/xmlalarmlinktvwallparser.h"
#include "platform/ui/cwnd.h"

namespace {

constexpr int kUploadBuffer = 1024 * 1024;

// Ids longer than their fixed arrays are cut to fit and still end in a null, as snprintf
// guarantees for a non-zero size.
AlarmLinkSource Source(const std::string& device, const std::string& camera, int32_t type)
{
    AlarmLinkSource s;
    std::snprintf(s.deviceId, sizeof s.deviceId, "%s", device.c_str());
    std::snprintf(s.cameraId, sizeof s.cameraId, "%s", camera.c_str());
    s.type = type;
    return s;
}

void BM_LoadMappedTree(benchmark::State& state)
{
    const int mappings = static_cast<int>(state.range(0));
    XMLAlarmLinkTvWallParser document;
    AlarmLinkCfg* mission = document.AddCfg(1);
    std::snprintf(mission->name, sizeof mission->name, "Big");
    const int32_t types[] = {kTvWallAlarmMotionDetect, kTvWallAlarmVideoLost, kTvWallAlarmVideoShelter,
                             kTvWallAlarmIntelligent};
    // Gives each mapping its own source: blocks of 500 share an alarm type, and each block has 50
    // devices of 10 cameras. For i = 1234 the device is nvr-23-2, the camera cam-4, the type the
    // third of the array, and the last argument 1 + 82 = 83. That argument stays within 1 to 128.
    for (int i = 0; i < mappings; ++i)
        mission->AddPolicy(Source("nvr-" + std::to_string(i / 10 % 50) + "-" + std::to_string(i / 500),
                                  "cam-" + std::to_string(i % 10), types[i / 500 % 4]),
                           static_cast<uint8_t>(1 + i % 128));
    MatrixAlarmLinkServices services;
    // The callback refers to the local document. The editor is declared later and so destroyed
    // first, which keeps the reference valid.
    services.document = [&document] { return &document; };
    services.sourceName = [](const std::string& id) { return "Camera " + id; };
    CMatrixAlarmLinkTaskSetDlg editor(services);
    editor.Create(IDD_MATRIX_ALARMLINK_EDITOR, nullptr);
    editor.ShowWindow(SW_SHOW);
    editor.OpenMission(0, mission);
    for (auto _ : state) {
        editor.LoadMappedTree();
        // Messages left pending by the rebuild are handled inside the timed loop, so their cost
        // counts and does not pile up between iterations.
        qel::ui::ProcessPendingMessages(0);
        benchmark::DoNotOptimize(editor.MappedTree().GetCount());
    }
    state.counters["items"] = static_cast<double>(editor.MappedTree().GetCount());
}
BENCHMARK(BM_LoadMappedTree)->Arg(2000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PublishSnapshot(benchmark::State& state)
{
    const int missions = 100;
    const int windows = static_cast<int>(state.range(0));
    CTvWallDocuments tvWalls;
    // A reference to the document inside tvWalls, so filling it here changes what tvWalls itself
    // holds.
    XMLAlarmLinkTvWallParser& document = tvWalls.GetTvWallAlarmLinks();
    for (int m = 1; m <= missions; ++m) {
        AlarmLinkCfg* mission = document.AddCfg(m);
        std::snprintf(mission->name, sizeof mission->name, "Mission %d", m);
        mission->tvWallCfgId = 1;
        // 36 windows: nine screens split in four, each window linked to its own camera.
        for (int w = 0; w < windows; ++w) {
            const AlarmLinkSource source = Source("nvr-" + std::to_string(m) + "-" + std::to_string(w),
                                                  "cam-" + std::to_string(w), kTvWallAlarmMotionDetect);
            mission->AddPolicy(source, 255);
            // Window w goes to screen w / 4, part w % 4: window 35 is part 3 of screen 8.
            mission->AddWindowLink(source, w / 4, w % 4, 1, 20);
        }
        // Rounds up so that a partly filled last screen also gets its entry: 36 windows give 9
        // screens, 37 would give 10.
        for (int screen = 0; screen < (windows + 3) / 4; ++screen)
            mission->AddWindowExtern(screen)->Set("decoder-1", screen + 1, 4, 1);
        LinkPeriod* period = document.periods.AddPeriod(m);
        // Each period lies within one hour, and the hours wrap after 24. Mission 30 gets hour 5,
        // and missions 1, 25, 49, 73 and 97 share hour 0.
        period->beginHour = (m - 1) % 24;
        period->endHour = (m - 1) % 24;
        period->endMinute = 59;
        period->alarmschemeId = m;
    }
    // Four times the upload limit, so a document that exceeds the limit can still be written out
    // and measured.
    std::vector<char> text(kUploadBuffer * 4);
    int length = 0;
    // Written once outside the loop: only the publishing is timed, while the length serves the
    // size counters.
    document.ToString(text.data(), static_cast<int>(text.size()), &length);
    for (auto _ : state) {
        tvWalls.PublishTvWallMission(1);
        benchmark::DoNotOptimize(tvWalls.DecoderWindowUses().CurrentMission().version);
    }
    state.counters["bytes"] = length;
    // A share of the limit, so 0.5 means 524,288 bytes and a value above 1 means the document does
    // not fit.
    state.counters["of_upload_buffer"] = static_cast<double>(length) / kUploadBuffer;
}
BENCHMARK(BM_PublishSnapshot)->Arg(36)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv)
{
    // The platform plugin is chosen in the QApplication constructor, so the variable has to be set
    // before it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qel::ui::InitializeUiLayer();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
