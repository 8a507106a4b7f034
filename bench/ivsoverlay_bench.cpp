// The IVS alarm picture's overlay drawn onto a 1920 x 1080 picture, one benchmark per rule type
// the window draws (a 20-point rule, a 20-point trail, the boxes, the arrows and the name), from a
// record read each time as the window reads it; its own main makes the Qt application (fonts).
#include <benchmark/benchmark.h>

#include <QImage>
#include <cmath>
#include <cstring>
#include <vector>

#include "client/infocentre/showivsalarmpicoverlay.h"

namespace {

void Put(std::vector<uint8_t>& r, size_t offset, int32_t v)
{
    std::memcpy(r.data() + offset, &v, 4);
}

// Twenty points on a wave across the picture (a ring for regions), their count before or after.
void Points(std::vector<uint8_t>& r, size_t offset, size_t countOffset, bool ring)
{
    for (int i = 0; i < 20; ++i) {
        const double t = i / 20.0;
        const int x = ring ? static_cast<int>(4096 + 3000 * std::cos(t * 6.2832)) : 400 + i * 370;
        const int y = ring ? static_cast<int>(4096 + 3000 * std::sin(t * 6.2832))
                           : static_cast<int>(4096 + 1200 * std::sin(t * 12.0));
        const int16_t xy[2] = {static_cast<int16_t>(x), static_cast<int16_t>(y)};
        std::memcpy(r.data() + offset + static_cast<size_t>(i) * 4, xy, 4);
    }
    Put(r, countOffset, 20);
}

std::vector<uint8_t> RecordOf(int type)
{
    std::vector<uint8_t> r(kIvsRecordSize, 0);
    Put(r, 48, type);
    std::strcpy(reinterpret_cast<char*>(r.data() + 60), "Rule of the north gate");
    Put(r, 380, 3000);
    Put(r, 384, 3000);
    Put(r, 388, 4000);
    Put(r, 392, 5000);
    switch (type) {
        case 2:
        case 3:
            Points(r, 964, 1044, type == 3);
            Points(r, 1048, 1128, false);
            r[1133] = 2;
            break;
        case 5:
        case 6:
        case 8:
            Points(r, 972, 968, true);
            break;
        case 7:
            Points(r, 12524, 12520, true);
            Put(r, 288, 16);
            for (int k = 0; k < 16; ++k) {
                const size_t at = 432 + 680 * static_cast<size_t>(k);
                Put(r, at, 400 * k);
                Put(r, at + 4, 1000);
                Put(r, at + 8, 400 * k + 300);
                Put(r, at + 12, 1600);
            }
            break;
        case 274:
            Points(r, 940, 936, true);
            Points(r, 1024, 1020, false);
            break;
        case 275:
            Points(r, 1092, 1088, true);
            Points(r, 924, 920, false);
            Points(r, 1008, 1004, false);
            break;
        case 277:
        case 278:
            Points(r, 924, 920, true);
            break;
        case 287:
            Points(r, 924, 920, false);
            Points(r, 1008, 1004, false);
            Points(r, 1092, 1088, false);
            r[1217] = 2;
            break;
        default:
            break;
    }
    return r;
}

void BM_DrawOverlay(benchmark::State& state)
{
    const std::vector<uint8_t> record = RecordOf(static_cast<int>(state.range(0)));
    QImage picture(1920, 1080, QImage::Format_RGB32);
    picture.fill(qRgb(96, 96, 96));
    for (auto _ : state) {
        DrawIvsOverlay(picture, ReadIvsRecord(record.data(), record.size()), IvsFenceLabels{});
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(BM_DrawOverlay)
    ->ArgName("rule")
    ->Arg(2)
    ->Arg(3)
    ->Arg(5)
    ->Arg(6)
    ->Arg(7)
    ->Arg(8)
    ->Arg(274)
    ->Arg(275)
    ->Arg(277)
    ->Arg(278)
    ->Arg(287)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
