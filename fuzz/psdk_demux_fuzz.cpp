// Stream bytes as a device or a record file gives them to the player SDK: the kind probe, the
// demux (framed or elementary) and the decoder must never crash, overrun or hang.
#include <algorithm>
#include <cstddef>
#include <cstdint>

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
    MediaDecoder decoder;
    size_t piece = 1 + (size > 0 ? data[0] >> 1 : 0) * 16;
    int pictures = 0;
    for (size_t at = 0; at < bodySize; at += piece) {
        demux->push(body + at, std::min(piece, bodySize - at));
        MediaUnit unit;
        while (demux->next(unit)) {
            decoder.decode(
                unit, [&pictures](const DecodedPicture&) { ++pictures; }, [](const DecodedSound&) {});
        }
    }
    decoder.flush([&pictures](const DecodedPicture&) { ++pictures; });
    return 0;
}
