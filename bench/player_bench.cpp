// N players decoding the same H.264 clip into video surfaces in real time (a device stream at
// 25 pictures a second each), against libavcodec's bare decode of the same access units in the
// same run. Reported per run: the process CPU time of the players, of the bare decode, the
// overhead of the player pipeline over the bare decode, and how many such streams two cores carry.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "platform/playsdk/testclip.h"
#include "platform/stream/streamframe.h"
#include "platform/surface/videosurface.h"
#include "player/cpcmrender.h"
#include "player/ovelaplayer.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

constexpr int kFps = 25;
constexpr int kFrames = 75;  // three seconds

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Clip {
    std::vector<std::vector<uint8_t>> units;   // access units
    std::vector<std::vector<uint8_t>> frames;  // the same as container frames
};

const Clip& clip(int width, int height)
{
    static std::vector<std::pair<int, std::unique_ptr<Clip>>> clips;
    for (auto& [w, c] : clips) {
        if (w == width) {
            return *c;
        }
    }
    auto c = std::make_unique<Clip>();
    std::vector<TestPicture> pictures;
    for (int i = 0; i < kFrames; ++i) {
        pictures.push_back(MakeCameraPicture(width, height, i));
    }
    c->units = EncodeH264(pictures, kFps, false, kFps);
    size_t bytes = 0;
    for (const auto& unit : c->units) {
        bytes += unit.size();
    }
    fprintf(stderr, "clip %dx%d: %zu pictures, %.2f Mbit/s\n", width, height, c->units.size(),
            static_cast<double>(bytes) * 8 * kFps / static_cast<double>(c->units.size()) / 1e6);
    for (size_t i = 0; i < c->units.size(); ++i) {
        qelstream::FrameHeader h;
        h.kind = qelstream::FrameKind::Video;
        h.codec = qelstream::Codec::H264;
        h.flags = i % kFps == 0 ? qelstream::kFlagKeyFrame : 0;
        h.sequence = static_cast<uint32_t>(i);
        h.timeMs = 1700000000000 + static_cast<int64_t>(i) * 1000 / kFps;
        h.format1 = static_cast<uint16_t>(width);
        h.format2 = static_cast<uint16_t>(height);
        c->frames.push_back(qelstream::EncodeFrame(h, c->units[i].data(), static_cast<uint32_t>(c->units[i].size())));
    }
    clips.emplace_back(width, std::move(c));
    return *clips.back().second;
}

// Decodes the clip with one bare decoder; paced, one access unit every 40 ms.
void decodeClip(const Clip& c, bool paced)
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->thread_count = 1;
    avcodec_open2(ctx, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto due = std::chrono::steady_clock::now();
    for (const auto& unit : c.units) {
        packet->data = const_cast<uint8_t*>(unit.data());
        packet->size = static_cast<int>(unit.size());
        avcodec_send_packet(ctx, packet);
        while (avcodec_receive_frame(ctx, frame) == 0) {
            benchmark::DoNotOptimize(frame->data[0][0]);
            av_frame_unref(frame);
        }
        if (paced) {
            due += std::chrono::milliseconds(1000 / kFps);
            std::this_thread::sleep_until(due);
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
}

// CPU seconds libavcodec needs to decode the clip `streams` times: one after another, or all at
// once in real time on a thread each (the concurrency the players run under).
double bareDecode(const Clip& c, int streams, bool concurrent)
{
    double start = cpuSeconds();
    if (!concurrent) {
        for (int s = 0; s < streams; ++s) {
            decodeClip(c, false);
        }
        return cpuSeconds() - start;
    }
    std::vector<std::thread> threads;
    for (int s = 0; s < streams; ++s) {
        threads.emplace_back(decodeClip, std::cref(c), true);
    }
    for (auto& t : threads) {
        t.join();
    }
    return cpuSeconds() - start;
}

void BM_PlayersIntoSurfaces(benchmark::State& state)
{
    const int streams = static_cast<int>(state.range(0));
    const int width = static_cast<int>(state.range(1));
    const int height = static_cast<int>(state.range(2));
    const bool overlays = state.range(3) != 0;
    const Clip& c = clip(width, height);
    CPcmRender::setSinkFactory([] { return CPcmRender::makeSilentSink(); });
    COvelaPlayer::startUp();
    double playersCpu = 0;
    double bareCpu = 0;
    double concurrentCpu = 0;
    uint64_t shown = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<COvelaPlayer>> players;
        std::vector<OvelaHwnd> windows;
        for (int i = 0; i < streams; ++i) {
            // a cell of a 6 x 6 grid on a 1920 x 1080 screen
            windows.push_back(VideoSurfaceRegistry::instance().create(320, 180));
            players.push_back(std::make_unique<COvelaPlayer>(600 + i, OVELA_PROVIDER_REDUZI));
            players.back()->setOsdEnable(overlays ? 1 : 0);
            players.back()->addWindow(windows.back());
            if (overlays) {
                OSD_INFO_TXT caption{};
                caption.x = 2;
                caption.y = 85;
                caption.colour = 0x00FFFFFF;
                snprintf(caption.text, sizeof caption.text, "Camera %02d", i + 1);
                caption.font = 1;
                caption.size = 8;
                caption.transparent = 1;
                players.back()->setOSDTxt(windows.back(), &caption, 0);
            }
            players.back()->play(0);
        }
        double start = cpuSeconds();
        auto due = std::chrono::steady_clock::now();
        for (const auto& frame : c.frames) {
            for (auto& player : players) {
                player->inputData(reinterpret_cast<const char*>(frame.data()), static_cast<int>(frame.size()));
            }
            due += std::chrono::milliseconds(1000 / kFps);
            std::this_thread::sleep_until(due);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(400));  // the rings run out
        playersCpu = cpuSeconds() - start;
        for (OvelaHwnd w : windows) {
            shown += VideoSurfaceRegistry::instance().find(w)->publishedCount();
            VideoSurfaceRegistry::instance().remove(w);
        }
        players.clear();
        bareCpu = bareDecode(c, streams, false);
        concurrentCpu = bareDecode(c, streams, true);
    }
    COvelaPlayer::cleanUp();
    double seconds = static_cast<double>(kFrames) / kFps;
    state.counters["players_cpu_s"] = playersCpu;
    state.counters["bare_decode_cpu_s"] = bareCpu;
    state.counters["concurrent_bare_cpu_s"] = concurrentCpu;
    state.counters["overhead_pct"] = (playersCpu / bareCpu - 1.0) * 100.0;
    state.counters["overhead_vs_concurrent_pct"] = (playersCpu / concurrentCpu - 1.0) * 100.0;
    state.counters["streams_on_2_cores"] = 2.0 * seconds * streams / playersCpu;
    state.counters["bare_streams_on_2_cores"] = 2.0 * seconds * streams / bareCpu;
    state.counters["shown_per_stream"] = static_cast<double>(shown) / streams / static_cast<double>(state.iterations());
}

}  // namespace

// streams, width, height, overlays
BENCHMARK(BM_PlayersIntoSurfaces)
    ->Args({1, 704, 576, 0})
    ->Args({16, 704, 576, 0})
    ->Args({36, 704, 576, 0})
    ->Args({36, 704, 576, 1})
    ->Args({16, 1920, 1080, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
