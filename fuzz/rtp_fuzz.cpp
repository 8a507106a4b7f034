// RTP packets are filled with received bytes and then read through the header accessors.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/ov_api/ov_refcount.h"
#include "base/rtp/crtppacket.h"

namespace {
volatile uint32_t g_sink;
}  // namespace

// The input is laid over the packet's buffer as raw bytes, so header fields can hold any bit
// pattern when the accessors read them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const OV_Ref<CRTPPacket> packet = OV_MakeRef<CRTPPacket>(CRTPPacket::kCapacity);
    // Input beyond the packet's capacity is dropped, which keeps the copy inside the buffer.
    const size_t n = size < static_cast<size_t>(packet->getCapacity()) ? size : packet->getCapacity();
    std::memcpy(packet->getBuffer(), data, n);
    uint32_t sink = 0;
    sink += static_cast<uint32_t>(packet->getSequence() + packet->getMarker() + packet->getPayloadType() +
                                  packet->getCSRCCount());
    sink += packet->getTimestamp() ^ packet->getSSRC();
    sink += static_cast<uint32_t>(packet->getHeaderLength() + packet->getExtensionLength());
    if (const uint8_t* ext = packet->getExtensionData())
        sink += ext[0];
    const int32_t header = packet->getHeaderLength();
    // The header may claim more than the n bytes present. This test comes first so that data +
    // header stays inside the input and the payload length cannot go negative: with n = 20 and
    // header = 12, 8 bytes are passed.
    if (static_cast<size_t>(header) <= n && packet->setPayload(data + header, static_cast<int32_t>(n) - header) == 0) {
        int32_t length = 0;
        const uint8_t* payload = packet->getPayload(&length);
        if (payload != nullptr && length > 0)
            sink += payload[length - 1];
    }
    int32_t length = 0;
    packet->getPayload(&length);
    g_sink = sink;  // keeps the reads from being optimised away
    return 0;
}
