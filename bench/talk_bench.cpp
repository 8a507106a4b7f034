// Talk audio: one captured block turned into a talk frame per codec (G.711 is one table lookup per
// sample, AMR one encoder call per 160 samples), and the bare G.711 encoders per block.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "logic/amr/amrencode.h"
#include "logic/talk/g711.h"
#include "logic/talk/talkframe.h"

namespace {

std::vector<uint8_t> ToneBlock(size_t bytes)
{
    std::vector<int16_t> samples(bytes / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(12000 * std::sin(i * 2 * M_PI * 440 / 8000));
    std::vector<uint8_t> block(bytes);
    std::memcpy(block.data(), samples.data(), bytes);
    return block;
}

void BM_TalkFrame(benchmark::State& state)
{
    const auto codec = static_cast<int32_t>(state.range(0));
    void* encoder = nullptr;
    AMR_Encode_Init(&encoder, 0);
    const TalkEncodeSettings settings{codec, 16, encoder};
    const std::vector<uint8_t> source = ToneBlock(static_cast<size_t>(TalkCaptureLength(codec)));
    std::vector<uint8_t> block = source;
    std::vector<uint8_t> send(kTalkSendBufferSize);
    for (auto _ : state) {
        benchmark::DoNotOptimize(BuildTalkFrame(settings, block.data(), block.size(), send.data()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * block.size()));
    AMR_Encode_Exit(&encoder);
}
BENCHMARK(BM_TalkFrame)
    ->ArgName("codec")
    ->Arg(TALK_CODEC_PCM)
    ->Arg(TALK_CODEC_G711A)
    ->Arg(TALK_CODEC_AMR)
    ->Arg(TALK_CODEC_G711U);

void BM_G711Encode(benchmark::State& state)
{
    const std::vector<uint8_t> block = ToneBlock(1280);
    std::vector<int16_t> samples(640);
    std::memcpy(samples.data(), block.data(), block.size());
    std::vector<uint8_t> out(640);
    const bool aLaw = state.range(0) == 0;
    for (auto _ : state) {
        if (aLaw)
            g711::EncodeALaw(samples.data(), samples.size(), out.data());
        else
            g711::EncodeMuLaw(samples.data(), samples.size(), out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * samples.size()));
}
BENCHMARK(BM_G711Encode)->ArgName("mulaw")->Arg(0)->Arg(1);

}  // namespace
