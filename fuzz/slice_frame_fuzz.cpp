// The download slicer's input: blocks of a resumed stream (any bytes, any cuts, either maker's
// analyser) and the scan of an existing file. The tail it names must lie inside its block, and the
// cut of a file without key frames inside the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "logic/playback/sliceframeanalyse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    const int32_t maker =
        (data[0] & 1) != 0 ? CSliceFrameAnalyse::kMakerAnalyzeData : CSliceFrameAnalyse::kMakerZervane;
    const size_t cut = 1 + static_cast<size_t>(data[1]) * 64;
    data += 2;
    size -= 2;

    // One scratch file per fuzzing process, removed when it ends.
    static const struct Scratch {
        std::string path = "/tmp/qel-slice-fuzz-" + std::to_string(::getpid());
        ~Scratch() { std::remove(path.c_str()); }
    } scratch;
    const std::string& path = scratch.path;
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    CSliceFrameAnalyse slicer;
    slicer.SetMakerType(maker);
    int64_t last = 0;
    int32_t sequence = 0;
    if (slicer.ScanFile(&last, &sequence, path.c_str()) != 0) {
        slicer.Prime(0, 0);
    } else if (slicer.CutsAtFirstFrame() &&
               (slicer.ResumeOffset() < 0 || slicer.ResumeOffset() >= static_cast<int64_t>(size))) {
        // A file without key frames is cut at a frame it holds.
        std::abort();
    }
    for (size_t at = 0; at < size; at += cut) {
        const int32_t length = static_cast<int32_t>(size - at < cut ? size - at : cut);
        int32_t tail = -1;
        int32_t result = slicer.Analyse(length, data + at, &tail);
        if (result >= 0 || result == CSliceFrameAnalyse::kNoAnalyser) {
            if (tail < 0 || tail > length) {
                std::abort();
            }
            if (result >= 0 && slicer.ResumeOffset() > static_cast<int64_t>(size)) {
                std::abort();
            }
            break;
        }
    }
    return 0;
}
