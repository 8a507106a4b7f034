// One window's paint of a D1 camera picture (704 x 576, grainy bars) at the sizes of the live
// grid's cells and larger windows: the time per picture of FramePainter's scaling and conversion.
// The arguments are the window's width and height. BM_PaintD1 paints one picture over and over,
// so it is in the processor's cache; BM_PaintD1FromMemory paints 160 pictures in turn (about
// 100 MB, more than any cache holds), as the grid paints pictures decoded a few frames earlier.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/playsdk/framepaint.h"
#include "platform/playsdk/testclip.h"

namespace {

// Paints copies of one D1 camera picture in turn into a window of the benchmark's size.
void PaintInTurn(benchmark::State& state, size_t copies)
{
    const TestPicture picture = MakeCameraPicture(704, 576, 3);
    const std::vector<std::vector<uint8_t>> pictures(copies, picture.i420);
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    FramePainter painter;
    size_t next = 0;
    for (auto _ : state) {
        I420Picture source;
        source.data = pictures[next].data();
        source.size = pictures[next].size();
        source.width = picture.width;
        source.height = picture.height;
        next = (next + 1) % pictures.size();
        benchmark::DoNotOptimize(painter.paint(source, width, height));
    }
    state.SetItemsProcessed(state.iterations());
}
void BM_PaintD1(benchmark::State& state)
{
    PaintInTurn(state, 1);
}
void BM_PaintD1FromMemory(benchmark::State& state)
{
    PaintInTurn(state, 160);
}
BENCHMARK(BM_PaintD1FromMemory)->Args({238, 178})->Args({358, 268})->Unit(benchmark::kMicrosecond);

// 36, 25 and 16 cells of a 1440 x 1080 grid and of a 1920 x 1080 one, 9 and 4 cells, one window.
BENCHMARK(BM_PaintD1)
    ->Args({238, 178})
    ->Args({318, 178})
    ->Args({286, 214})
    ->Args({358, 268})
    ->Args({478, 268})
    ->Args({478, 358})
    ->Args({718, 538})
    ->Args({1438, 1078})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
