// Stream bytes as a device or a record file gives them to the player SDK: the kind probe, the
// demux (framed or elementary) and the decoder must never crash, overrun or hang. Pictures are
// kept by reference as the player's ring keeps them (the last few, read after later decodes and
// after the decoder is gone, up to the end of each plane's buffer).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

#include "platform/playsdk/mediadecoder.h"
#include "platform/playsdk/mediademux.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte chooses how much of the input is the separate 40-byte stream head.
    size_t headSize = size > 0 && (data[0] & 1) != 0 && size > 41 ? 40 : 0;
    const uint8_t* head = headSize != 0 ? data + 1 : nullptr;
    const uint8_t* body = data + (size > 0 ? 1 : 0) + headSize;
    size_t bodySize = size - (size > 0 ? 1 : 0) - headSize;
    auto demux = ProbeMediaDemux(head, headSize, body, bodySize);
    if (!demux) {
        return 0;
    }
    std::deque<std::shared_ptr<const HeldPicture>> kept;
    auto keep = [&kept](const DecodedPicture& picture) {
        if (auto held = KeepDecodedPicture(picture)) {
            kept.push_back(std::move(held));
            if (kept.size() > 4) {
                kept.pop_front();
            }
        }
    };
    {
        MediaDecoder decoder;
        size_t piece = 1 + (size > 0 ? data[0] >> 1 : 0) * 16;
        MediaUnit unit;
        for (size_t at = 0; at < bodySize; at += piece) {
            demux->push(body + at, std::min(piece, bodySize - at));
            while (demux->next(unit)) {
                decoder.decode(unit, keep, [](const DecodedSound&) {});
            }
        }
        decoder.flush(keep);
    }
    // Every byte of the kept pictures' planes is still theirs to read.
    volatile unsigned sum = 0;
    for (const auto& held : kept) {
        for (int p = 0; p < 3; ++p) {
            const int width = p == 0 ? held->width() : held->width() / 2;
            const int rows = p == 0 ? held->height() : held->height() / 2;
            for (int row = 0; row < rows; ++row) {
                const uint8_t* line = held->plane(p) + static_cast<ptrdiff_t>(row) * held->stride(p);
                for (int x = 0; x < width; ++x) {
                    sum = sum + line[x];
                }
            }
            // So is what lies behind the plane up to the end readers may read to (its buffer's).
            if (held->end(p) != nullptr && held->end(p) > held->plane(p)) {
                sum = sum + held->end(p)[-1];
            }
        }
    }
    return 0;
}
