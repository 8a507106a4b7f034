// N players decoding the same H.264 clip into video surfaces in real time (a device stream at
// 25 pictures a second each), against libavcodec's bare decode of the same access units in the
// same run. Reported per run: the process CPU time of the players, of the bare decode, the
// overhead of the player pipeline over the bare decode, and how many such streams two cores carry.
//
// BM_GridCells: the same players into the surfaces of a 36-window grid at 1920 x 1080 (cells of
// 318 x 178) whose windows paint overlays themselves, with a thread that paints every new picture
// at the cell's size as the grid's UI thread does (FramePainter), with or without two analytics
// rules drawn by a draw hook (a cross line and a region with their names). Reported: the process's
// CPU per picture shown beside the bare decode's (all streams at once, paced), their ratio, and
// the frame-timer threads' share of the process's CPU and their wake-ups (times put on a
// processor) per second.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/threadtimes.h"
#include "platform/playsdk/cdrawcontext.h"
#include "platform/playsdk/framepaint.h"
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

// Two analytics rules as the live view draws them: a cross line and a region, with their names.
void drawRules(OvelaHdc dc, long)
{
    const int w = dc->width();
    const int h = dc->height();
    for (int k = -1; k <= 1; ++k) {
        dc->drawLine(w / 10, h / 2 + k, w * 9 / 10, h / 2 + k, 0x0000FF);
    }
    const int left = w / 2, top = h / 2 + 10, right = w - 10, bottom = h - 10;
    dc->drawLine(left, top, right, top, 0x00FF00);
    dc->drawLine(right, top, right, bottom, 0x00FF00);
    dc->drawLine(right, bottom, left, bottom, 0x00FF00);
    dc->drawLine(left, bottom, left, top, 0x00FF00);
    dc->setBkMode(CDrawContext::kTransparent);
    dc->setTextColor(0x00FFFF);
    dc->textOut(w / 10, h / 2 - 16, "fence");
    dc->textOut(left + 2, top + 2, "door");
}

void BM_GridCells(benchmark::State& state)
{
    const int streams = static_cast<int>(state.range(0));
    const int width = static_cast<int>(state.range(1));
    const int height = static_cast<int>(state.range(2));
    const bool rules = state.range(3) != 0;
    constexpr int kCellWidth = 318, kCellHeight = 178;
    const Clip& c = clip(width, height);
    CPcmRender::setSinkFactory([] { return CPcmRender::makeSilentSink(); });
    COvelaPlayer::startUp();
    for (auto _ : state) {
        std::vector<std::unique_ptr<COvelaPlayer>> players;
        std::vector<std::shared_ptr<VideoSurface>> surfaces;
        std::vector<OvelaHwnd> windows;
        for (int i = 0; i < streams; ++i) {
            surfaces.push_back(std::make_shared<VideoSurface>(kCellWidth, kCellHeight));
            surfaces.back()->setPaintsOverlays(true);
            windows.push_back(VideoSurfaceRegistry::instance().add(surfaces.back()));
            players.push_back(std::make_unique<COvelaPlayer>(700 + i, OVELA_PROVIDER_REDUZI));
            players.back()->addWindow(windows.back());
            if (rules) {
                players.back()->registerDrawFun(windows.back(), drawRules, 0);
            }
            players.back()->play(0);
        }
        // The grid's UI thread: every new picture painted once at the cell's size.
        std::atomic<bool> done{false};
        std::atomic<uint64_t> painted{0};
        double paintSeconds = 0;  // the painting thread's
        uint64_t failed = 0;      // the painting thread's
        std::thread ui([&] {
            std::vector<FramePainter> painters(static_cast<size_t>(streams));
            std::vector<uint64_t> seen(static_cast<size_t>(streams), 0);
            while (!done.load()) {
                bool any = false;
                for (size_t i = 0; i < surfaces.size(); ++i) {
                    const auto frame = surfaces[i]->latestFrame();
                    if (frame && frame->sequence != seen[i]) {
                        seen[i] = frame->sequence;
                        const auto p0 = std::chrono::steady_clock::now();
                        if (painters[i].paint(*frame, kCellWidth, kCellHeight) == nullptr) {
                            ++failed;
                        }
                        paintSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - p0).count();
                        ++painted;
                        any = true;
                    }
                }
                if (!any) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
            }
        });
        const ThreadTimes timer0 = ThreadsNamed("frame-timer");
        const double start = cpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        auto due = t0;
        for (const auto& frame : c.frames) {
            for (auto& player : players) {
                player->inputData(reinterpret_cast<const char*>(frame.data()), static_cast<int>(frame.size()));
            }
            due += std::chrono::milliseconds(1000 / kFps);
            std::this_thread::sleep_until(due);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(400));  // the rings run out
        const double cpu = cpuSeconds() - start;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const ThreadTimes timer1 = ThreadsNamed("frame-timer");
        done = true;
        ui.join();
        uint64_t shown = 0;
        for (OvelaHwnd w : windows) {
            shown += VideoSurfaceRegistry::instance().find(w)->publishedCount();
            VideoSurfaceRegistry::instance().remove(w);
        }
        players.clear();
        const double bare = bareDecode(c, streams, true);
        const double pictures = static_cast<double>(c.units.size()) * streams;
        state.counters["client_ms_per_picture"] = shown > 0 ? cpu * 1000 / static_cast<double>(shown) : 0;
        state.counters["bare_ms_per_picture"] = bare * 1000 / pictures;
        state.counters["ratio"] = shown > 0 ? (cpu / static_cast<double>(shown)) / (bare / pictures) : 0;
        state.counters["shown_per_stream"] = static_cast<double>(shown) / streams;
        state.counters["painted_per_stream"] = static_cast<double>(painted.load()) / streams;
        state.counters["paints_failed"] = static_cast<double>(failed);
        state.counters["paint_us"] = painted.load() > 0 ? paintSeconds * 1e6 / static_cast<double>(painted.load()) : 0;
        state.counters["client_cores"] = cpu / seconds;
        state.counters["timer_share"] = cpu > 0 ? (timer1.cpuSeconds - timer0.cpuSeconds) / cpu : 0;
        state.counters["timer_wakeups_per_s"] = (timer1.runs - timer0.runs) / seconds;
    }
    COvelaPlayer::cleanUp();
}

}  // namespace

// streams, picture width and height, rules drawn
BENCHMARK(BM_GridCells)
    ->Args({36, 704, 576, 0})
    ->Args({36, 704, 576, 1})
    ->Args({36, 352, 288, 0})
    ->Args({36, 352, 288, 1})
    ->Args({4, 704, 576, 0})
    ->Args({4, 704, 576, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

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
