// The analytics overlay at its limits: object data for 50 tracked objects taken in under the lock,
// and a channel with rules and 50 objects (with tracks) drawn, as at 25 frames a second (counted, and
// painted into a D1 picture); and alarm pictures stored into and taken out of the picture pool.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "logic/ivs/ivsdrawhooks.h"
#include "logic/ivs/ivslogic.h"
#include "logic/ivs/picbufferpool.h"

namespace {

// Counts what would be painted, so the figures are the overlay's own cost.
class CountingContext : public IDrawContext {
public:
    void SetPen(PenStyle, int32_t, DrawColour) override {}
    void Polyline(const std::vector<DrawPoint>& points) override { calls += points.size(); }
    void Rectangle(int32_t, int32_t, int32_t, int32_t) override { ++calls; }
    void SetFont(int32_t height, int32_t) override { height_ = height; }
    void SetTextColour(DrawColour) override {}
    DrawSize MeasureText(const std::string& text) override
    {
        return {static_cast<int32_t>(text.size()) * height_ / 2, height_};
    }
    void TextOut(int32_t, int32_t, const std::string&) override { ++calls; }
    size_t calls = 0;

private:
    int32_t height_ = 16;
};

void Put(std::vector<uint8_t>& b, size_t offset, const void* v, size_t n)
{
    std::memcpy(b.data() + offset, v, n);
}

std::vector<uint8_t> ObjectData(int32_t port, int frame)
{
    std::vector<uint8_t> b(4 + 232 * 50);
    Put(b, 0, &port, 4);
    for (int32_t i = 0; i < 50; ++i) {
        const size_t e = 4 + 232 * static_cast<size_t>(i);
        Put(b, e, &i, 4);
        for (int k = 0; k < 10; ++k) {
            const int16_t entry[4] = {static_cast<int16_t>(20 * i + k + frame % 100), static_cast<int16_t>(10 * k), 12,
                                      24};
            Put(b, e + 8 + 8 * static_cast<size_t>(k), entry, 8);
        }
        const int32_t count = 10;
        const int32_t state = 1;
        Put(b, e + 88, &count, 4);
        Put(b, e + 92, &state, 4);
    }
    return b;
}

std::vector<uint8_t> RuleSet()
{
    std::vector<uint8_t> set;
    for (int32_t type : {2, 3, 4}) {
        std::vector<uint8_t> r(8 + 4784);
        const int32_t length = 4784;
        Put(r, 0, &type, 4);
        Put(r, 4, &length, 4);
        const std::string name = "Rule" + std::to_string(type);
        Put(r, 8, name.data(), name.size());
        r[8 + 32] = 1;
        const int32_t points[] = {4, 1000, 1000, 7000, 1000, 7000, 7000, 1000, 7000};
        Put(r, 8 + 556, points, sizeof points);
        set.insert(set.end(), r.begin(), r.end());
    }
    return set;
}

void BM_IvsObjectData(benchmark::State& state)
{
    CIvsLogic ivs;
    const std::vector<uint8_t> rules = RuleSet();
    ivs.ParseRules("D1001", 3, rules.data(), rules.size());
    ivs.AttachWindow("D1001", 3, 1);
    std::vector<std::vector<uint8_t>> frames;
    for (int f = 0; f < 16; ++f)
        frames.push_back(ObjectData(3, f));
    size_t n = 0;
    for (auto _ : state) {
        const auto& data = frames[n++ % frames.size()];
        ivs.OnIvsData(data.data(), data.size(), CIvsLogic::kObjectDataType, 232, 232 * 50, CIvsLogic::IVS_DATA_UPDATE,
                      0);
    }
}
BENCHMARK(BM_IvsObjectData);

// Three rules and 50 objects, each with a track of many pieces.
void FillChannel(CIvsLogic& ivs)
{
    const std::vector<uint8_t> rules = RuleSet();
    ivs.ParseRules("D1001", 3, rules.data(), rules.size());
    ivs.AttachWindow("D1001", 3, 1);
    for (int f = 0; f < 60; ++f) {
        const auto data = ObjectData(3, f);
        ivs.OnIvsData(data.data(), data.size(), CIvsLogic::kObjectDataType, 232, 232 * 50, CIvsLogic::IVS_DATA_UPDATE,
                      0);
    }
}

void BM_IvsDrawChannel(benchmark::State& state)
{
    CIvsLogic ivs;
    FillChannel(ivs);
    CountingContext dc;
    for (auto _ : state)
        ivs.DrawChannel("D1001", dc, 704, 576, 1);
    benchmark::DoNotOptimize(dc.calls);
}
BENCHMARK(BM_IvsDrawChannel);

// The same channel painted into a D1 picture through the surface context the players use.
void BM_IvsDrawOnSurface(benchmark::State& state)
{
    CIvsLogic& ivs = GetIvsLogic();
    ivs.Clear();
    FillChannel(ivs);
    std::vector<uint32_t> pixels(704 * 576, 0xFF000000);
    CDrawContext dc(pixels.data(), 704, 576, 704);
    for (auto _ : state)
        IvsDrawChannelOnSurface(&dc, "D1001", 1);
    benchmark::DoNotOptimize(pixels.data());
    ivs.Clear();
}
BENCHMARK(BM_IvsDrawOnSurface);

}  // namespace

namespace {

// Alarm pictures through the pool: a 60 KB picture stored by the session's thread and taken out by the
// picture thread; once the blocks exist this allocates nothing.
void BM_PicBufferPool(benchmark::State& state)
{
    CPicBufferPool pool;
    const std::vector<uint8_t> picture(static_cast<size_t>(state.range(0)), 0x5A);
    std::vector<uint8_t> work(1048576);
    for (auto _ : state) {
        const int32_t id = pool.Store(static_cast<int32_t>(picture.size()), picture.data());
        benchmark::DoNotOptimize(pool.Take(id, work.data(), work.size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * picture.size()));
}
BENCHMARK(BM_PicBufferPool)->Arg(25000)->Arg(60000)->Arg(500000);

}  // namespace
