// Talk audio: one captured block turned into a talk frame per codec (G.711 is one table lookup per
// sample, AMR one encoder call per 160 samples), and the bare G.711 encoders per block.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "base/test/loopback_socket.h"
#include "logic/amr/amrencode.h"
#include "logic/talk/devtalksession.h"
#include "logic/talk/g711.h"
#include "logic/talk/talkframe.h"

namespace {

// Talk encoding is timed at three depths: the G.711 encoders alone, BuildTalkFrame for each codec,
// and a session's OnCapture with its sends to loopback targets. Each takes its input from
// ToneBlock, a 440 Hz sine at 8,000 samples a second in 16-bit samples, whose byte count must be
// even. Input and encoders are prepared before the timed loops, so only the work per block is
// measured.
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
        // DoNotOptimize keeps the returned value alive and ClobberMemory the bytes written to
        // send; without them the compiler could drop work whose result nobody reads.
        benchmark::DoNotOptimize(BuildTalkFrame(settings, block.data(), block.size(), send.data()));
        benchmark::ClobberMemory();
    }
    // Counts captured input, not encoded output, so codecs are compared by the amount of audio
    // they handle.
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
    // 1,280 bytes are 640 two-byte samples. G.711 makes one byte of each sample, hence the 640
    // bytes of out.
    const std::vector<uint8_t> block = ToneBlock(1280);
    std::vector<int16_t> samples(640);
    std::memcpy(samples.data(), block.data(), block.size());
    std::vector<uint8_t> out(640);
    // The argument reads as a flag for mu-law: 0 runs A-law, 1 runs mu-law.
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

// The capture callback of a running talk: one block encoded and handed to the RTP session of each
// target (range(1) targets, each a loopback TCP connection whose peer reads and discards).
void BM_TalkCapture(benchmark::State& state)
{
    const auto codec = static_cast<int32_t>(state.range(0));
    const auto targets = static_cast<int>(state.range(1));
    int32_t listenPort = 0;
    const int listener = ListeningLoopbackSocket(16, &listenPort);
    std::atomic<bool> stop{false};
    std::thread drain([&] {
        // Entry 0 stays the listener and accepted connections follow it, which is why the loops
        // over connections start at 1.
        std::vector<pollfd> fds{{listener, POLLIN, 0}};
        char buf[65536];
        while (!stop.load()) {
            // The 5 ms limit lets the thread notice stop even when no data comes.
            if (::poll(fds.data(), fds.size(), 5) <= 0)
                continue;
            for (size_t i = 1; i < fds.size(); ++i)
                if ((fds[i].revents & POLLIN) != 0)
                    (void)::recv(fds[i].fd, buf, sizeof buf, 0);
            if ((fds[0].revents & POLLIN) != 0)
                fds.push_back({::accept(listener, nullptr, nullptr), POLLIN, 0});
        }
        for (size_t i = 1; i < fds.size(); ++i)
            ::close(fds[i].fd);
    });
    // The encoder is started before the session exists and released after the inner scope has
    // destroyed it. The drain thread outlives both, so the peers keep reading while the session
    // can still send.
    StartTalkAmrEncoder();
    {
        CDevTalkSession session;
        session.SetFormat(codec, 16, 8000);
        for (int i = 0; i < targets; ++i) {
            TALK_TARGET* target = session.AddTarget("bench");
            // The state is set by hand, with no signalling exchange, before the unit is opened
            // towards the listener.
            target->state = TALK_TARGET_SETUP_SENT;
            session.OpenTargetUnit(target, "127.0.0.1", listenPort, 0);
        }
        // The block length is asked for only after SetFormat has given the session its codec.
        std::vector<uint8_t> block = ToneBlock(static_cast<size_t>(session.GetCaptureLength()));
        for (auto _ : state) {
            session.OnCapture(block.data(), static_cast<int32_t>(block.size()));
            benchmark::ClobberMemory();
        }
        // A block counts once however many targets receive it, so the rate with 16 targets shows
        // the cost of the extra sends.
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * block.size()));
    }
    ReleaseTalkAmrEncoder();
    stop.store(true);
    // The thread polls and accepts on the listener, so it must have ended before that socket is
    // closed.
    drain.join();
    ::close(listener);
}
// Rates follow the wall clock, so time spent waiting in a send counts as well.
BENCHMARK(BM_TalkCapture)
    ->ArgNames({"codec", "targets"})
    ->Args({TALK_CODEC_G711A, 1})
    ->Args({TALK_CODEC_G711A, 16})
    ->Args({TALK_CODEC_AMR, 1})
    ->UseRealTime();

}  // namespace
