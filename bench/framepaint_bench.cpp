// One window's paint of a D1 camera picture (704 x 576, grainy bars) at the sizes of the live
// grid's cells and larger windows: the time per picture of FramePainter's scaling and conversion.
// The arguments are the window's width and height. BM_PaintD1 paints one picture over and over,
// so it is in the processor's cache; BM_PaintD1FromMemory paints 160 pictures in turn (about
// 100 MB, more than any cache holds), as the grid paints pictures decoded a few frames earlier.
//
// Beside it, in the grid's conditions (pictures from memory, the cells of a 1920 x 1080 grid of 4,
// 9, 16 and 36 windows), the same picture to the same 32-bit pixels by the libraries alone:
// BM_LibyuvFromMemory (libyuv's I420Scale, bilinear, then I420ToARGB), BM_LibyuvBoxFromMemory
// (its box filter: the area average) and BM_SwscaleFromMemory (libswscale in one call, bilinear).
#include <benchmark/benchmark.h>
#include <libyuv/convert_argb.h>
#include <libyuv/scale.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/playsdk/framepaint.h"
#include "platform/playsdk/testclip.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

constexpr int kD1Width = 704, kD1Height = 576;

// Copies of one D1 camera picture, to paint in turn.
struct Pictures {
    explicit Pictures(size_t copies) : picture(MakeCameraPicture(kD1Width, kD1Height, 3)), copies(copies, picture.i420)
    {
    }
    const uint8_t* next()
    {
        const uint8_t* data = copies[at].data();
        at = (at + 1) % copies.size();
        return data;
    }
    TestPicture picture;
    std::vector<std::vector<uint8_t>> copies;
    size_t at = 0;
};

constexpr size_t kFromMemory = 160;

// Paints copies of one D1 camera picture in turn into a window of the benchmark's size.
void PaintInTurn(benchmark::State& state, size_t copies)
{
    Pictures pictures(copies);
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    FramePainter painter;
    for (auto _ : state) {
        I420Picture source;
        source.data = pictures.next();
        source.size = pictures.picture.i420.size();
        source.width = kD1Width;
        source.height = kD1Height;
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
    PaintInTurn(state, kFromMemory);
}

void LibyuvInTurn(benchmark::State& state, libyuv::FilterMode filter)
{
    Pictures pictures(kFromMemory);
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const int cw = (width + 1) / 2, ch = (height + 1) / 2;
    std::vector<uint8_t> scaled(static_cast<size_t>(width) * height + 2 * static_cast<size_t>(cw) * ch);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    uint8_t* y = scaled.data();
    uint8_t* u = y + static_cast<size_t>(width) * height;
    uint8_t* v = u + static_cast<size_t>(cw) * ch;
    const size_t luma = static_cast<size_t>(kD1Width) * kD1Height;
    for (auto _ : state) {
        const uint8_t* src = pictures.next();
        libyuv::I420Scale(src, kD1Width, src + luma, kD1Width / 2, src + luma * 5 / 4, kD1Width / 2, kD1Width,
                          kD1Height, y, width, u, cw, v, cw, width, height, filter);
        libyuv::I420ToARGB(y, width, u, cw, v, cw, reinterpret_cast<uint8_t*>(pixels.data()), width * 4, width, height);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
}
void BM_LibyuvFromMemory(benchmark::State& state)
{
    LibyuvInTurn(state, libyuv::kFilterBilinear);
}
void BM_LibyuvBoxFromMemory(benchmark::State& state)
{
    LibyuvInTurn(state, libyuv::kFilterBox);
}

void BM_SwscaleFromMemory(benchmark::State& state)
{
    Pictures pictures(kFromMemory);
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    SwsContext* sws = sws_getContext(kD1Width, kD1Height, AV_PIX_FMT_YUV420P, width, height, AV_PIX_FMT_BGRA,
                                     SWS_BILINEAR, nullptr, nullptr, nullptr);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    const size_t luma = static_cast<size_t>(kD1Width) * kD1Height;
    for (auto _ : state) {
        const uint8_t* src = pictures.next();
        const uint8_t* planes[3] = {src, src + luma, src + luma * 5 / 4};
        const int strides[3] = {kD1Width, kD1Width / 2, kD1Width / 2};
        uint8_t* out[1] = {reinterpret_cast<uint8_t*>(pixels.data())};
        const int outStrides[1] = {width * 4};
        sws_scale(sws, planes, strides, 0, kD1Height, out, outStrides);
        benchmark::DoNotOptimize(pixels.data());
    }
    sws_freeContext(sws);
    state.SetItemsProcessed(state.iterations());
}

// A grid's paint of its windows into the screen's buffer (1920 x 1080, 32-bit), a window's picture
// at a time in turn over the windows (each with its painter, as the grid's windows have), pictures
// from memory: the arguments are the window's width and height and how: 0 in the painter's own
// pixels, then copied into the screen's buffer; 1 straight into the screen's buffer.
void BM_GridIntoScreen(benchmark::State& state)
{
    constexpr int kScreenWidth = 1920, kScreenHeight = 1080;
    Pictures pictures(kFromMemory);
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const bool straight = state.range(2) != 0;
    const int columns = kScreenWidth / width, rows = kScreenHeight / height;
    std::vector<FramePainter> painters(static_cast<size_t>(columns) * rows);
    std::vector<uint32_t> screen(static_cast<size_t>(kScreenWidth) * kScreenHeight);
    const size_t stride = static_cast<size_t>(kScreenWidth) * 4;
    const auto keep = std::make_shared<int>(0);  // the pictures outlive the frames
    size_t window = 0;
    for (auto _ : state) {
        VideoFrame frame;
        frame.format = VideoFrame::kI420;
        frame.width = kD1Width;
        frame.height = kD1Height;
        frame.owner = keep;
        frame.held = I420Planes::Contiguous(pictures.next(), pictures.picture.i420.size(), kD1Width, kD1Height);
        auto* at =
            reinterpret_cast<uint8_t*>(screen.data() + static_cast<size_t>(window / columns) * height * kScreenWidth +
                                       static_cast<size_t>(window % columns) * width);
        FramePainter& painter = painters[window];
        if (straight) {
            benchmark::DoNotOptimize(painter.paint(frame, width, height, at, stride));
        } else {
            const uint32_t* pixels = painter.paint(frame, width, height);
            for (int y = 0; y < height; ++y) {
                std::memcpy(at + stride * static_cast<size_t>(y), pixels + static_cast<size_t>(y) * width,
                            static_cast<size_t>(width) * 4);
            }
        }
        benchmark::ClobberMemory();
        window = (window + 1) % painters.size();
    }
    state.SetItemsProcessed(state.iterations());
}

// The cells of a 1920 x 1080 grid of 4, 9, 16 and 36 windows.
void GridCells(benchmark::internal::Benchmark* b)
{
    b->Args({958, 538})->Args({638, 358})->Args({478, 268})->Args({318, 178})->Unit(benchmark::kMicrosecond);
}

// Also the cells of the client's own grid on a 1920 x 1080 screen, beside its device tree: 36 and
// 16 windows (scripts/measure-live-grid.sh).
BENCHMARK(BM_PaintD1FromMemory)
    ->Args({238, 178})
    ->Args({358, 268})
    ->Args({265, 159})
    ->Args({400, 240})
    ->Apply(GridCells);
BENCHMARK(BM_GridIntoScreen)
    ->Args({265, 159, 0})
    ->Args({265, 159, 1})
    ->Args({400, 240, 0})
    ->Args({400, 240, 1})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibyuvFromMemory)->Apply(GridCells);
BENCHMARK(BM_LibyuvBoxFromMemory)->Apply(GridCells);
BENCHMARK(BM_SwscaleFromMemory)->Apply(GridCells);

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
