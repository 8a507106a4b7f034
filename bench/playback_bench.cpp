// Playback data paths: the data queue between the receiving thread and the decoder feed, and
// the slicer's work on a resumed download (the scan of a file and the search of the stream).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "logic/playback/playbackdataqueue.h"
#include "logic/playback/playbacksession.h"
#include "logic/playback/sliceframeanalyse.h"
#include "platform/stream/streamframe.h"

namespace {

// Push deliveries of the given size and drain the blocks as the session thread does.
void BM_QueuePushDrain(benchmark::State& state)
{
    const auto size = static_cast<uint32_t>(state.range(0));
    std::vector<uint8_t> payload(size, 0x5A);
    CPlaybackDataQueue queue(2000, 20);
    for (auto _ : state) {
        for (int i = 0; i < 64; ++i) {
            queue.Push(payload.data(), size);
        }
        while (const uint8_t* data = queue.PeekData()) {
            benchmark::DoNotOptimize(data[0]);
            queue.PopBlock();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 64 * size);
}
BENCHMARK(BM_QueuePushDrain)->Arg(1400)->Arg(8192)->Arg(65536);

std::vector<uint8_t> Recording(int seconds, uint32_t pictureBytes)
{
    std::vector<uint8_t> out;
    std::vector<uint8_t> body(pictureBytes, 0x11);
    uint32_t sequence = 0;
    for (int i = 0; i < seconds * 25; ++i) {
        qelstream::FrameHeader h;
        h.kind = qelstream::FrameKind::Video;
        h.codec = qelstream::Codec::H264;
        h.flags = i % 25 == 0 ? qelstream::kFlagKeyFrame : 0;
        h.sequence = sequence++;
        h.timeMs = 1781308800000LL + i * 40;
        h.format1 = 1920;
        h.format2 = 1080;
        qelstream::AppendFrame(out, h, body.data(), pictureBytes);
    }
    return out;
}

// The scan before a resume: the last 2 MiB of a large file.
void BM_SlicerScanFile(benchmark::State& state)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / ("qel-slice-bench-" + std::to_string(::getpid()))).string();
    std::vector<uint8_t> bytes = Recording(60, 20000);
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    CSliceFrameAnalyse slicer;
    slicer.SetMakerType(CSliceFrameAnalyse::kMakerZervane);
    for (auto _ : state) {
        int64_t last = 0;
        int32_t sequence = 0;
        benchmark::DoNotOptimize(slicer.ScanFile(&last, &sequence, path.c_str()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * CSliceFrameAnalyse::kScanWindow);
    std::filesystem::remove(path);
}
BENCHMARK(BM_SlicerScanFile);

// The search of a restarted stream for its cut point, in 8 KB blocks.
void BM_SlicerAnalyseUntilFound(benchmark::State& state)
{
    std::vector<uint8_t> stream = Recording(30, 20000);
    int64_t fed = 0;
    for (auto _ : state) {
        CSliceFrameAnalyse slicer;
        slicer.SetMakerType(CSliceFrameAnalyse::kMakerZervane);
        slicer.Prime(0, 1781308800 + 28);
        for (size_t at = 0; at < stream.size(); at += 8192) {
            int32_t tail = 0;
            const auto n = static_cast<int32_t>(std::min<size_t>(8192, stream.size() - at));
            fed += n;
            if (slicer.Analyse(n, stream.data() + at, &tail) != CSliceFrameAnalyse::kNotFound) {
                break;
            }
        }
    }
    state.SetBytesProcessed(fed);
}
BENCHMARK(BM_SlicerAnalyseUntilFound);

// A download session writing RTP payloads of 1400 bytes (the media server's) into its file, in
// parts of 64 MB; the file system's own speed (page cache) is part of the figure.
void BM_DownloadWrite(benchmark::State& state)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("qel-download-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    SetDownloadPartLimit(64 << 20);
    const std::vector<uint8_t> stream = Recording(10, 20000);
    int64_t written = 0;
    int32_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string name = "clip" + std::to_string(++round) + ".rec";
        auto session = std::make_unique<CPlaybackSession>(1, "bench", 1, 1, 1);
        session->SetDownloadPath(dir.c_str(), name.c_str());
        session->SetCurrentFileName(name);
        session->OpenDownloadFile(0);
        state.ResumeTiming();
        for (size_t at = 0; at < stream.size(); at += 1400) {
            const auto n = static_cast<int32_t>(std::min<size_t>(1400, stream.size() - at));
            session->DealNetData(stream.data() + at, n);
        }
        session->DealDataFinished();  // flushed to disk and closed
        written += static_cast<int64_t>(stream.size());
        state.PauseTiming();
        session.reset();
        std::filesystem::remove(dir / name);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(written);
    SetDownloadPartLimit(0);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_DownloadWrite)->Unit(benchmark::kMillisecond);

}  // namespace
