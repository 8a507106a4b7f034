// The map control: rebuilding the shown map's node lists (FillMapNodes, with the blink test of
// every sub-map link) over a site of 200 maps of 50 cameras each, 100 of them blinking; offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "mapctrl/korvanectrl.h"
#include "mapctrl/korvaneids.h"
#include "platform/ui/cwnd.h"

namespace {

constexpr int kMaps = 200;
constexpr int kCamerasPerMap = 50;
constexpr int kBlinking = 100;

std::string CameraId(int map, int k)
{
    return std::to_string(map * 1000 + k);
}

// The root and 199 sub-maps below it, each with its cameras; every picture is missing, so the
// placeholder is shown without any fetch (no picture folder).
std::string SiteDocument()
{
    std::string images;
    std::string maps;
    auto cameras = [](int map) {
        std::string text;
        for (int k = 0; k < kCamerasPerMap; ++k)
            text += R"(<Camera id=")" + CameraId(map, k) + R"(" type="1" direction="0" pos="10:10"/>)";
        return text;
    };
    for (int m = 1; m <= kMaps; ++m)
        images += R"(<Image id=")" + std::to_string(m) + R"(" name="m" title="t" image="m.png"/>)";
    for (int m = 2; m <= kMaps; ++m)
        maps += R"(<Map id=")" + std::to_string(m) + R"(" linkPos="1:1">)" + cameras(m) + "</Map>";
    return R"(<?xml version="1.0"?><MapInfo><Images id="1" imgRoot="http://127.0.0.1:1/">)" + images +
           R"(</Images><Maps><Map id="1" linkPos="0:0">)" + cameras(1) + maps + "</Map></Maps></MapInfo>";
}

void BM_FillMapNodesWithBlinkingSubMaps(benchmark::State& state)
{
    const std::string file = (std::filesystem::temp_directory_path() / "qel-mapctrl-bench.xml").string();
    std::ofstream(file) << SiteDocument();
    CKorvaneCtrl ctrl;
    for (int m = 1; m <= kMaps; ++m)
        for (int k = 0; k < kCamerasPerMap; ++k)
            ctrl.EnableCameraNode(CameraId(m, k), 1, 0);
    if (ctrl.LoadXMLFile(file) != 0) {
        state.SkipWithError("the site did not load");
        return;
    }
    // Blinking cameras spread over the sub-maps (two per map on the last 50 maps).
    for (int b = 0; b < kBlinking; ++b)
        ctrl.FlashInMap(qel::korvane::kNodeCamera, CameraId(kMaps - b / 2, b % 2));
    for (auto _ : state)
        benchmark::DoNotOptimize(ctrl.FillMapNodes(ctrl.CurrentMap()));
    state.counters["sub_map_links"] = static_cast<double>(ctrl.SubMapLinks().size());
    std::filesystem::remove(file);
}
BENCHMARK(BM_FillMapNodesWithBlinkingSubMaps)->Unit(benchmark::kMicrosecond);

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
