// Container streams from devices and record files: the strict and the resynchronising reader, in
// cuts chosen by the first input byte, the stream head, analytics elements and both analysers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/stream/streamanalyser.h"
#include "platform/stream/streamframe.h"
#include "platform/stream/streamreader.h"

namespace {
volatile uint32_t g_sink;

// Takes frames until the reader answers anything but Frame, adding to the caller's sink so that
// one total spans both readers.
void Drain(qelstream::CStreamReader& reader, uint32_t& sink)
{
    qelstream::FrameView frame;
    while (reader.Next(&frame) == qelstream::ReadResult::Frame) {
        sink += frame.header.sequence + frame.header.length;
        // An empty frame has no last byte to read.
        if (frame.header.length > 0) {
            sink += frame.payload[frame.header.length - 1];
        }
        if (frame.header.kind == qelstream::FrameKind::Analytics) {
            std::vector<qelstream::Element> elements;
            if (qelstream::DecodeElements(frame.payload, frame.header.length, &elements)) {
                sink += static_cast<uint32_t>(elements.size());
            }
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    // The remainder plus one gives pieces of 1 to 64 bytes, never 0, which would stall the loop
    // below: a first byte of 130 leaves 2, so pieces of 3.
    const size_t cut = 1 + data[0] % 64;
    ++data;
    --size;
    uint32_t sink = 0;
    // data has moved on, so this flag is the low bit of the stream's own first byte, which is
    // still fed as content. An input of one byte leaves nothing to read here, hence the size test.
    qelstream::CStreamReader strict(qelstream::CStreamReader::Mode::Strict, size > 0 && (data[0] & 1) != 0);
    qelstream::CStreamReader resync(qelstream::CStreamReader::Mode::Resync);
    for (size_t at = 0; at < size; at += cut) {
        const size_t n = size - at < cut ? size - at : cut;
        strict.Feed(data + at, n);
        resync.Feed(data + at, n);
        // Both readers get the same piece and are drained before the next is fed.
        Drain(strict, sink);
        Drain(resync, sink);
    }
    sink += strict.Finish() ? 1 : 0;

    qelstream::StreamHead head;
    // The first analyser runs only when the bytes start with a head that decodes; its input then
    // begins at that same head again.
    if (qelstream::DecodeStreamHead(data, size, &head)) {
        sink += head.width;
        const int32_t handle = HIKANA_CreateStreamEx(0x100000, data);
        HIKANA_InputData(handle, data, static_cast<uint32_t>(size));
        HIKANA_PACKET packet;
        while (HIKANA_GetOnePacketEx(handle, &packet) == 0) {
            sink += packet.packetSize + packet.packetData[0];
        }
        HIKANA_Destroy(handle);
    }
    int32_t handle = -1;
    // The second analyser needs no decoded head, so it is tried on every non-empty input.
    if (Zervane_Create(0, &handle) == 0) {
        Zervane_InputData(handle, data, static_cast<int32_t>(size));
        ZERVANE_FRAME_INFO info;
        while (Zervane_GetNextFrame(handle, &info) == 0) {
            sink += static_cast<uint32_t>(info.frameLength);
        }
        Zervane_Destroy(handle);
    }
    g_sink = sink;
    return 0;
}
