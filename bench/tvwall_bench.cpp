// The TV-wall screen grid offscreen: LoadTvWall of a wall of 32 screens (8 x 4) on a known,
// online decoder, first into a fresh grid (the 32 video-window controls are made) and repeated
// into the same grid (the controls are moved and their states decided anew).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstring>
#include <memory>

#include "client/tvwall/videowndmanagedlg.h"
#include "model/datastore/datacenter.h"
#include "model/organization/rudorganization.h"
#include "model/organization/tvwallorganization.h"
#include "platform/ui/cwnd.h"

namespace {

// Loading a TV wall into the screen grid is timed twice: into a new grid each round, and again
// into a grid that already shows the wall. Both benchmarks share one Fixture, which holds the data
// store, the owner window and a wall of 32 screens. This XML describes the one decoder all those
// screens refer to, so its id and channel numbers must match the values the Fixture writes into
// them.
const char* const kOrganisation =
    "<Organization grade=\"1\"><Department id=\"1\" type=\"1\" name=\"D\">"
    "<Decoders id=\"dec1_1\" type=\"DEC\" title=\"A\" rights=\"9008:1,2,3,4\" channel=\"4\">"
    "<Channel num=\"1\" maxsplitscreen=\"16\"/><Channel num=\"2\" maxsplitscreen=\"9\"/>"
    "<Channel num=\"3\" maxsplitscreen=\"36\"/><Channel num=\"4\" maxsplitscreen=\"4\"/></Decoders>"
    "</Department></Organization>";

struct Fixture {
    Fixture()
    {
        auto* organisation = new RUDOrganization();
        organisation->Parse(kOrganisation, std::strlen(kOrganisation));
        store.SetOrganization(1, organisation);
        store.RebuildOrganizationIndex();
        // Marks the decoder from the XML as online, under the same id the screens carry.
        store.SetDecoderStatus("dec1_1", 1);
        owner.Create("Owner", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 1280, 720}, nullptr, 0);
        wall.width = 800;
        wall.height = 400;
        for (uint32_t id = 1; id <= 32; ++id) {
            auto* s = new TVWallScreen();
            s->id = id;
            // Eight columns and four rows of 100 x 100 fill the 800 x 400 wall: id 10 gets left
            // 100 and top 100, id 32 gets left 700 and top 300.
            s->left = static_cast<int32_t>((id - 1) % 8) * 100;
            s->top = static_cast<int32_t>((id - 1) / 8) * 100;
            s->width = 100;
            s->height = 100;
            std::strcpy(s->decoder, "dec1_1");
            // Channels run 1 to 4 and start over, so id 5 is on channel 1 again and each channel
            // serves eight screens.
            s->channelnum = static_cast<int32_t>((id - 1) % 4 + 1);
            s->decodertype = 2;
            wall.AddScreen(s);
        }
    }
    std::unique_ptr<CVideoWndManageDlg> NewGrid()
    {
        // The grid is given pointers to the fixture's owner and store, so it must be gone before
        // the fixture is.
        auto grid = std::make_unique<CVideoWndManageDlg>(&owner, 1);
        grid->SetDataStore(&store);
        grid->Create();
        grid->MoveWindow(RECT{0, 0, 1280, 720});
        grid->ShowWindow(SW_SHOW);
        return grid;
    }
    CDataCenter store;
    CWnd owner;
    TVWall wall;
};

// Built on the first call, when main has already created QApplication. An object at namespace
// scope would be constructed before main, too early for the window it creates.
Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

void BM_LoadTvWallFirst(benchmark::State& state)
{
    Fixture& f = TheFixture();
    for (auto _ : state) {
        state.PauseTiming();
        auto grid = f.NewGrid();
        state.ResumeTiming();
        benchmark::DoNotOptimize(grid->LoadTvWall(&f.wall));
        // Events the load has posted are handled inside the timed part, so deferred work counts
        // too.
        QCoreApplication::processEvents();
        state.PauseTiming();
        // The grid is destroyed with the clock stopped; timing is then resumed because the library
        // expects a running timer at the end of a round.
        grid.reset();
        state.ResumeTiming();
    }
    state.counters["screens"] = 32;
}
// The count is fixed because paused time is not measured: a count chosen from the short timed part
// could make the untimed set-up very long.
BENCHMARK(BM_LoadTvWallFirst)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_LoadTvWallRepeated(benchmark::State& state)
{
    Fixture& f = TheFixture();
    auto grid = f.NewGrid();
    // This untimed load makes the controls, so the loop below starts from a filled grid.
    grid->LoadTvWall(&f.wall);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        benchmark::DoNotOptimize(grid->LoadTvWall(&f.wall));
        QCoreApplication::processEvents();
    }
    // Shows whether the controls were reused: a number growing with the iterations would mean that
    // repeated loads make new windows.
    state.counters["windows_made"] = grid->ControlWindowsMade();
}
BENCHMARK(BM_LoadTvWallRepeated)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // Comes after QApplication and before any benchmark, since the fixture and the grids create
    // windows.
    qel::ui::InitializeUiLayer();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
