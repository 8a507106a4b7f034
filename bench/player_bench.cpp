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
//
// BM_DecodingThreads: the players' decoding threads alone beside the bare decode (below).
//
// BM_LiveAge: the age of the pictures a live grid paints while it is starved of processor (below).
//
// BM_FrameTimerWakeUps: 36 frame timers of 40 ms (started a little over a millisecond apart, as
// players open one after another) whose callbacks do nothing, playing (a picture every period)
// or idle (nothing to show: the timer rests), on the frame-timer service (one worker per
// processor, each waking when a timer is due) and on a reference of the same workers woken by a
// fixed 1 ms tick. Reported: wake-ups per second (the service's count, and times put on a
// processor), the calls per second and the workers' CPU in cores.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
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
#include "player/cvideotimer.h"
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

// N players, each playing into the surface of a grid's cell of its own (overlays ride beside the
// pictures, as the grid's windows take them), with a draw hook when one is given.
struct CellPlayers {
    CellPlayers(int streams, long firstPort, int cellWidth, int cellHeight, OvelaDrawHook hook = nullptr)
    {
        for (int i = 0; i < streams; ++i) {
            surfaces.push_back(std::make_shared<VideoSurface>(cellWidth, cellHeight));
            surfaces.back()->setPaintsOverlays(true);
            windows.push_back(VideoSurfaceRegistry::instance().add(surfaces.back()));
            players.push_back(std::make_unique<COvelaPlayer>(firstPort + i, OVELA_PROVIDER_REDUZI));
            players.back()->addWindow(windows.back());
            if (hook != nullptr) {
                players.back()->registerDrawFun(windows.back(), hook, 0);
            }
            players.back()->play(0);
        }
    }
    // Feeds every player one container frame, in pieces of at most piece bytes.
    void feed(const std::vector<uint8_t>& frame, size_t piece)
    {
        for (auto& player : players) {
            for (size_t at = 0; at < frame.size(); at += piece) {
                const size_t n = std::min(piece, frame.size() - at);
                player->inputData(reinterpret_cast<const char*>(frame.data() + at), static_cast<int>(n));
            }
        }
    }
    // The grid's UI thread until done: each cell's new picture (by its sequence) handed once to
    // paint(cell, frame); it rests 2 ms when none was new.
    template <typename Paint>
    void paintNewPictures(const std::atomic<bool>& done, const Paint& paint) const
    {
        std::vector<uint64_t> seen(surfaces.size(), 0);
        while (!done.load()) {
            bool any = false;
            for (size_t i = 0; i < surfaces.size(); ++i) {
                const auto frame = surfaces[i]->takeFrame();
                if (frame && frame->sequence != seen[i]) {
                    seen[i] = frame->sequence;
                    any = true;
                    paint(i, *frame);
                }
            }
            if (!any) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
    }
    // Closes the windows and the players; answers the pictures published to the windows.
    uint64_t close()
    {
        uint64_t shown = 0;
        for (OvelaHwnd w : windows) {
            shown += VideoSurfaceRegistry::instance().find(w)->publishedCount();
            VideoSurfaceRegistry::instance().remove(w);
        }
        windows.clear();
        players.clear();
        return shown;
    }

    std::vector<std::unique_ptr<COvelaPlayer>> players;
    std::vector<std::shared_ptr<VideoSurface>> surfaces;
    std::vector<OvelaHwnd> windows;
};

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
        CellPlayers grid(streams, 700, kCellWidth, kCellHeight, rules ? drawRules : nullptr);
        // The grid's UI thread: every new picture painted once at the cell's size.
        std::atomic<bool> done{false};
        std::atomic<uint64_t> painted{0};
        double paintSeconds = 0;  // the painting thread's
        uint64_t failed = 0;      // the painting thread's
        std::thread ui([&] {
            std::vector<FramePainter> painters(static_cast<size_t>(streams));
            grid.paintNewPictures(done, [&](size_t i, const VideoFrame& frame) {
                const auto p0 = std::chrono::steady_clock::now();
                if (painters[i].paint(frame, kCellWidth, kCellHeight) == nullptr) {
                    ++failed;
                }
                paintSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - p0).count();
                ++painted;
            });
        });
        const ThreadTimes timer0 = ThreadsNamed("frame-timer");
        const double start = cpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        auto due = t0;
        for (const auto& frame : c.frames) {
            grid.feed(frame, frame.size());
            due += std::chrono::milliseconds(1000 / kFps);
            std::this_thread::sleep_until(due);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(400));  // the rings run out
        const double cpu = cpuSeconds() - start;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const ThreadTimes timer1 = ThreadsNamed("frame-timer");
        done = true;
        ui.join();
        const uint64_t shown = grid.close();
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

// The players' decoding threads alone against the bare decode of the same access units: N players
// into the surfaces of a grid's visible cells (nothing paints them), fed as the live view feeds them
// (each picture's container frame in pieces of an RTP payload, every 40 ms), in rounds that take
// turns with the bare decode (one paced thread per stream, as BM_PlayersIntoSurfaces's concurrent
// anchor). Reported: the decoding threads' ("psdk-port") cores and the bare decode's, their ratio
// (median of the rounds, with the lowest and highest), the decoding threads' wake-ups per second
// and per picture, and the pictures handed to each window.
void BM_DecodingThreads(benchmark::State& state)
{
    const int streams = static_cast<int>(state.range(0));
    const int width = static_cast<int>(state.range(1));
    const int height = static_cast<int>(state.range(2));
    constexpr int kRounds = 3;
    constexpr size_t kPiece = 1400;
    const Clip& c = clip(width, height);
    CPcmRender::setSinkFactory([] { return CPcmRender::makeSilentSink(); });
    COvelaPlayer::startUp();
    for (auto _ : state) {
        std::vector<double> decoding, bare, ratios, wakeups, shownPerStream;
        for (int round = 0; round < kRounds; ++round) {
            CellPlayers grid(streams, 800, 318, 178);
            const ThreadTimes decoding0 = ThreadsNamed("psdk-port");
            const auto t0 = std::chrono::steady_clock::now();
            auto due = t0;
            for (const auto& frame : c.frames) {
                grid.feed(frame, kPiece);
                due += std::chrono::milliseconds(1000 / kFps);
                std::this_thread::sleep_until(due);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(400));  // the rings run out
            const ThreadTimes decoding1 = ThreadsNamed("psdk-port");
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            const uint64_t shown = grid.close();
            const double decodingCpu = decoding1.cpuSeconds - decoding0.cpuSeconds;
            const double bareCpu = bareDecode(c, streams, true);
            const double bareSeconds = static_cast<double>(kFrames) / kFps;
            decoding.push_back(decodingCpu / seconds);
            bare.push_back(bareCpu / bareSeconds);
            ratios.push_back(decoding.back() / bare.back());
            wakeups.push_back((decoding1.runs - decoding0.runs) / seconds);
            shownPerStream.push_back(static_cast<double>(shown) / streams);
        }
        auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        state.counters["decoding_cores"] = median(decoding);
        state.counters["bare_cores"] = median(bare);
        state.counters["ratio"] = median(ratios);
        state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
        state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
        state.counters["decoding_wakeups_per_s"] = median(wakeups);
        state.counters["wakeups_per_picture"] = median(wakeups) / (kFps * streams);
        state.counters["shown_per_stream"] = median(shownPerStream);
    }
    COvelaPlayer::cleanUp();
}

// A clip whose pictures carry their index in a strip of 16 black or white blocks along the top (16
// rows high), so that a painted picture tells which fed frame it shows.
constexpr int kCodeRows = 16;
constexpr int kCodeBits = 16;

Clip indexedClip(int width, int height, int frames)
{
    Clip c;
    std::vector<TestPicture> pictures;
    for (int i = 0; i < frames; ++i) {
        TestPicture p = MakeCameraPicture(width, height, i);
        const int block = width / kCodeBits;
        for (int row = 0; row < kCodeRows; ++row) {
            for (int col = 0; col < block * kCodeBits; ++col) {
                p.i420[static_cast<size_t>(row) * width + col] = ((i >> (col / block)) & 1) != 0 ? 235 : 16;
            }
        }
        pictures.push_back(std::move(p));
    }
    c.units = EncodeH264(pictures, kFps, false, kFps);
    for (size_t i = 0; i < c.units.size(); ++i) {
        qelstream::FrameHeader h;
        h.flags = i % kFps == 0 ? qelstream::kFlagKeyFrame : 0;
        h.sequence = static_cast<uint32_t>(i);
        h.timeMs = 1700000000000 + static_cast<int64_t>(i) * 1000 / kFps;
        h.format1 = static_cast<uint16_t>(width);
        h.format2 = static_cast<uint16_t>(height);
        c.frames.push_back(qelstream::EncodeFrame(h, c.units[i].data(), static_cast<uint32_t>(c.units[i].size())));
    }
    return c;
}

// The index a picture of indexedClip carries (-1 when its planes are missing).
int pictureIndex(const VideoFrame& frame)
{
    const I420Planes planes = frame.i420Planes();
    if (!planes || frame.height < kCodeRows) {
        return -1;
    }
    const int block = frame.width / kCodeBits;
    int index = 0;
    for (int bit = 0; bit < kCodeBits; ++bit) {
        int sum = 0;
        for (int col = bit * block + block / 4; col < bit * block + block * 3 / 4; ++col) {
            sum += planes.plane[0][static_cast<size_t>(kCodeRows / 2) * planes.stride[0] + col];
        }
        index |= sum / std::max(block / 2, 1) > 128 ? 1 << bit : 0;
    }
    return index;
}

// The age of the pictures a live grid shows when the client cannot keep up: N players fed an
// indexed clip in real time (each frame in pieces of an RTP payload, as the live view feeds them)
// into the surfaces of a grid's cells, a thread painting every new picture at the cell's size as
// the grid's UI thread does. Run it on fewer processors than the streams need (taskset) to starve
// it. A painted picture's age is the time from the feeding of the frame it shows to its paint.
// Reported: the ages' median, 95th percentile and highest from the sixth second on, the highest
// from the second to the sixth (the players starting), the pictures painted per window per second
// and the process's cores.
void BM_LiveAge(benchmark::State& state)
{
    const int streams = static_cast<int>(state.range(0));
    const int width = static_cast<int>(state.range(1));
    const int height = static_cast<int>(state.range(2));
    constexpr int kSeconds = 12;
    constexpr int kCellWidth = 318, kCellHeight = 178;
    constexpr size_t kPiece = 1400;
    constexpr int64_t kSettledUs = 6000000;
    static std::map<int, Clip> clips;  // by width
    if (clips.count(width) == 0) {
        clips.emplace(width, indexedClip(width, height, kSeconds * kFps));
    }
    const Clip& c = clips.at(width);
    CPcmRender::setSinkFactory([] { return CPcmRender::makeSilentSink(); });
    COvelaPlayer::startUp();
    for (auto _ : state) {
        CellPlayers grid(streams, 900, kCellWidth, kCellHeight);
        using Clock = std::chrono::steady_clock;
        std::vector<std::atomic<int64_t>> fedAt(c.frames.size());
        const auto t0 = Clock::now();
        const auto sinceStart = [&] {
            return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0).count();
        };
        std::atomic<bool> done{false};
        // The painting thread's, in ms: from 2 s on while the players start (36 decoders opened at
        // once on a starved machine, each window's first pictures held until half its ring is
        // full), and from kSettledUs on.
        std::vector<double> startAges, ages;
        uint64_t painted = 0;  // the painting thread's
        std::thread ui([&] {
            std::vector<FramePainter> painters(static_cast<size_t>(streams));
            grid.paintNewPictures(done, [&](size_t i, const VideoFrame& frame) {
                const int index = pictureIndex(frame);
                painters[i].paint(frame, kCellWidth, kCellHeight);
                ++painted;
                const int64_t now = sinceStart();
                if (index >= 0 && static_cast<size_t>(index) < fedAt.size() && now > 2000000) {
                    const int64_t fed = fedAt[static_cast<size_t>(index)].load();
                    if (fed > 0) {
                        (now > kSettledUs ? ages : startAges).push_back(static_cast<double>(now - fed) / 1000.0);
                    }
                }
            });
        });
        const double cpu0 = cpuSeconds();
        auto due = t0;
        for (size_t f = 0; f < c.frames.size(); ++f) {
            const auto& frame = c.frames[f];
            fedAt[f] = std::max<int64_t>(sinceStart(), 1);
            grid.feed(frame, kPiece);
            due += std::chrono::milliseconds(1000 / kFps);
            std::this_thread::sleep_until(due);
        }
        const double cpu = cpuSeconds() - cpu0;
        const double seconds = static_cast<double>(sinceStart()) / 1e6;
        done = true;
        ui.join();
        grid.close();
        std::sort(ages.begin(), ages.end());
        const auto at = [&](double q) {
            return ages.empty() ? 0.0 : ages[std::min(ages.size() - 1, static_cast<size_t>(q * ages.size()))];
        };
        state.counters["age_median_ms"] = at(0.5);
        state.counters["age_p95_ms"] = at(0.95);
        state.counters["age_max_ms"] = ages.empty() ? 0.0 : ages.back();
        state.counters["start_age_max_ms"] =
            startAges.empty() ? 0.0 : *std::max_element(startAges.begin(), startAges.end());
        state.counters["painted_per_window_per_s"] = static_cast<double>(painted) / streams / seconds;
        state.counters["cores"] = cpu / seconds;
    }
    COvelaPlayer::cleanUp();
}

void countCall(TIMER_ITEM*, void* user, int)
{
    static_cast<std::atomic<long>*>(user)->fetch_add(1, std::memory_order_relaxed);
}

void countCallAndRest(TIMER_ITEM* item, void* user, int late)
{
    countCall(item, user, late);
    item->idle = true;
}

// The reference: workers woken every millisecond whether a timer is due or not, each serving
// its own timers (the same due-time and late-flag rules) on a tick.
class FixedTickWorkers {
public:
    explicit FixedTickWorkers(int workers) : items_(static_cast<size_t>(workers)), locks_(static_cast<size_t>(workers))
    {
        for (int w = 0; w < workers; ++w) {
            threads_.emplace_back([this, w] { loop(w); });
        }
    }
    ~FixedTickWorkers()
    {
        stop_.store(true);
        for (auto& t : threads_) {
            t.join();
        }
    }
    void add(TIMER_ITEM* item)
    {
        size_t w = next_++ % items_.size();
        std::lock_guard<std::mutex> guard(locks_[w]);
        items_[w].push_back(item);
    }
    long wakeUps() const { return wakeUps_.load(); }

private:
    void loop(int w)
    {
        pthread_setname_np(pthread_self(), "fixed-tick");
        auto at = std::chrono::steady_clock::now();
        while (!stop_.load()) {
            at += std::chrono::milliseconds(1);
            std::this_thread::sleep_until(at);
            wakeUps_.fetch_add(1, std::memory_order_relaxed);
            std::lock_guard<std::mutex> guard(locks_[static_cast<size_t>(w)]);
            for (TIMER_ITEM* item : items_[static_cast<size_t>(w)]) {
                const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count();
                if (item->idle) {
                    continue;
                }
                if (item->due <= 0) {
                    item->due = now;
                }
                if (now < item->due) {
                    item->late = 0;
                    continue;
                }
                item->callback(item, item->user, item->late);
                item->due += item->period;
                item->late = 1;
            }
        }
    }
    std::vector<std::vector<TIMER_ITEM*>> items_;
    std::vector<std::mutex> locks_;
    std::vector<std::thread> threads_;
    std::atomic<bool> stop_{false};
    std::atomic<long> wakeUps_{0};
    size_t next_ = 0;
};

void BM_FrameTimerWakeUps(benchmark::State& state)
{
    const int timers = static_cast<int>(state.range(0));
    const bool playing = state.range(1) != 0;
    const bool fixedTick = state.range(2) != 0;
    const TimerCallback callback = playing ? countCall : countCallAndRest;
    const int workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const char* threadName = fixedTick ? "fixed-tick" : "frame-timer";
    for (auto _ : state) {
        std::atomic<long> calls{0};
        std::unique_ptr<FixedTickWorkers> reference;
        std::vector<std::unique_ptr<CVideoTimer>> started;
        std::vector<std::unique_ptr<TIMER_ITEM>> items;
        if (fixedTick) {
            reference = std::make_unique<FixedTickWorkers>(workers);
        } else {
            CVideoTimerService::install(CVideoTimerService::create(workers));
        }
        CVideoTimerService* current = CVideoTimerService::current();
        for (int i = 0; i < timers; ++i) {
            if (fixedTick) {
                auto item = std::make_unique<TIMER_ITEM>();
                item->period = 40 * 1000000LL;
                item->callback = callback;
                item->user = &calls;
                reference->add(item.get());
                items.push_back(std::move(item));
            } else {
                started.push_back(std::make_unique<CVideoTimer>());
                started.back()->start(40, callback, &calls);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(1100));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // settled
        const auto serviceWakeUps = [&] {
            long n = 0;
            if (fixedTick) {
                return reference->wakeUps();
            }
            for (int w = 0; w < current->workerCount(); ++w) {
                n += static_cast<long>(current->wakeUps(w));
            }
            return n;
        };
        const long wake0 = serviceWakeUps();
        const long calls0 = calls.load();
        const ThreadTimes t0 = ThreadsNamed(threadName);
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const ThreadTimes t1 = ThreadsNamed(threadName);
        const long wake1 = serviceWakeUps();
        const long calls1 = calls.load();
        started.clear();
        reference.reset();
        if (!fixedTick) {
            CVideoTimerService::uninstall();
        }
        state.SetIterationTime(seconds);
        state.counters["workers"] = workers;
        state.counters["wakeups_per_s"] = static_cast<double>(wake1 - wake0) / seconds;
        state.counters["runs_per_s"] = (t1.runs - t0.runs) / seconds;
        state.counters["calls_per_s"] = static_cast<double>(calls1 - calls0) / seconds;
        state.counters["cores"] = (t1.cpuSeconds - t0.cpuSeconds) / seconds;
    }
}

}  // namespace

// timers, playing, fixed 1 ms tick (the reference)
BENCHMARK(BM_FrameTimerWakeUps)
    ->Args({36, 0, 0})
    ->Args({36, 1, 0})
    ->Args({36, 0, 1})
    ->Args({36, 1, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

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

// streams, width, height
BENCHMARK(BM_LiveAge)
    ->Args({36, 704, 576})
    ->Args({16, 704, 576})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// streams, width, height
BENCHMARK(BM_DecodingThreads)
    ->Args({16, 704, 576})
    ->Args({36, 704, 576})
    ->Args({36, 352, 288})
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
