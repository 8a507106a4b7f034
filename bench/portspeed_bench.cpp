// A played file's time to its end through the second vendor's front end (PlayM4_OpenFile,
// PlayM4_Play, PlayM4_Fast, the file-end callback) in the orders a client gives a port: a record
// file of 100 camera pictures at 25 fps (352 x 288, the pictures qel-play --make-clip encodes, here
// lossless) lasts 3,960 ms from its first picture to its last at normal speed.
//
// BM_ToTheEnd/0: normal speed. /1: after two fast steps (four times). /2: a file opened after the
// fast one was closed, no fast step. /3: PlayM4_Play 100 ms into a fast play, timed from that Play.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/playsdk/playm4.h"
#include "platform/playsdk/testclip.h"

namespace {

constexpr long kPort = 7;
constexpr int kPictures = 100;
constexpr int kFps = 25;

std::mutex g_lock;
std::condition_variable g_ended;
int g_ends = 0;
std::chrono::steady_clock::time_point g_endAt;

void OnFileEnd(long, void*)
{
    std::lock_guard<std::mutex> guard(g_lock);
    ++g_ends;
    g_endAt = std::chrono::steady_clock::now();
    g_ended.notify_all();
}

// The clip as a record file, made once.
const std::string& Clip()
{
    static const std::string path = [] {
        std::vector<TestPicture> pictures;
        for (int i = 0; i < kPictures; ++i)
            pictures.push_back(MakeCameraPicture(352, 288, i));
        const std::vector<uint8_t> bytes = MakeRecordClip(pictures, kFps, 1781337600000LL, kFps);
        const std::string file =
            (std::filesystem::temp_directory_path() / ("portspeed-" + std::to_string(getpid()) + ".rec")).string();
        std::FILE* f = std::fopen(file.c_str(), "wb");
        if (f != nullptr) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return file;
    }();
    return path;
}

// Opens the clip and plays it; the file's end is counted from here.
bool OpenAndPlay()
{
    {
        std::lock_guard<std::mutex> guard(g_lock);
        g_ends = 0;
    }
    return PlayM4_OpenFile(kPort, Clip().c_str()) != 0 && PlayM4_SetFileEndCallback(kPort, OnFileEnd, nullptr) != 0 &&
           PlayM4_Play(kPort, 0) != 0;
}

// Milliseconds from start to the file's end; -1 when it did not end within a minute.
double MsToTheEnd(std::chrono::steady_clock::time_point start)
{
    std::unique_lock<std::mutex> lock(g_lock);
    if (!g_ended.wait_for(lock, std::chrono::seconds(60), [] { return g_ends > 0; }))
        return -1;
    return std::chrono::duration<double, std::milli>(g_endAt - start).count();
}

void Close()
{
    PlayM4_Stop(kPort);
    PlayM4_CloseFile(kPort);
}

void BM_ToTheEnd(benchmark::State& state)
{
    const int order = static_cast<int>(state.range(0));
    Clip();
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (!OpenAndPlay()) {
            state.SkipWithError("the clip did not open");
            return;
        }
        if (order != 0) {
            PlayM4_Fast(kPort);
            PlayM4_Fast(kPort);
        }
        if (order == 2) {
            MsToTheEnd(start);
            Close();
            start = std::chrono::steady_clock::now();
            OpenAndPlay();
        } else if (order == 3) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            start = std::chrono::steady_clock::now();
            PlayM4_Play(kPort, 0);
        }
        const double ms = MsToTheEnd(start);
        Close();
        if (ms < 0) {
            state.SkipWithError("the clip did not end");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
        state.counters["ms"] = ms;
    }
}

BENCHMARK(BM_ToTheEnd)
    ->ArgName("order")
    ->DenseRange(0, 3)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
