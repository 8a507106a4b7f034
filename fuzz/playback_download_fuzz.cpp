// A download session's input: an interrupted file and the blocks of the restarted stream (any bytes,
// any cuts, either maker's format), resumed, written into parts of a few kilobytes. Nothing may be
// written that did not come in, and the session must never read outside a block.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "logic/playback/playbacksession.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3) {
        return 0;
    }
    const int32_t maker = 1 + (data[0] % 3);  // 3: a format no analyser knows
    const size_t block = 1 + static_cast<size_t>(data[1]) * 32;
    size_t existing = size - 3 == 0 ? 0 : static_cast<size_t>(data[2]) * (size - 3) / 255;
    data += 3;
    size -= 3;

    namespace fs = std::filesystem;
    static const struct Scratch {
        // In memory where the system has it: every finished part is flushed to disk.
        fs::path dir = (fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path()) /
                       ("qel-download-fuzz-" + std::to_string(::getpid()));
        Scratch()
        {
            fs::create_directories(dir);
            SetDownloadPartLimit(4096);
        }
        ~Scratch()
        {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    } scratch;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(scratch.dir, ec)) {
        fs::remove(entry.path(), ec);
    }
    const fs::path file = scratch.dir / "clip.rec";
    if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
        std::fwrite(data, 1, existing, f);
        std::fclose(f);
    }
    {
        CPlaybackSession session(1, "fuzz", maker, 1, 1);
        session.SetDownloadPath(scratch.dir.c_str(), "clip.rec");
        session.SetCurrentFileName("clip.rec");
        session.ScanExistingFile(file.c_str());
        if (session.OpenDownloadFile(1) != 0) {
            return 0;
        }
        for (size_t at = existing; at < size; at += block) {
            const size_t n = size - at < block ? size - at : block;
            session.DealNetData(data + at, static_cast<int32_t>(n));
        }
        session.DealDataFinished();
    }
    uintmax_t total = 0;
    for (const auto& entry : fs::directory_iterator(scratch.dir, ec)) {
        total += fs::file_size(entry.path(), ec);
    }
    // The stream head a vendor's file begins with is the only thing written twice.
    if (total > size + 40) {
        std::abort();
    }
    return 0;
}
