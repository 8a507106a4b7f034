// RTCP packets are filled with received bytes and read back; the builders are then run on them
// with records taken from the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/ov_api/ov_refcount.h"
#include "base/rtp/crtcppacket.h"

namespace {
volatile uint32_t g_sink;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int32_t bufferSize = data[0];  // small buffers too
    const OV_Ref<CRTCPPacket> packet =
        OV_MakeRef<CRTCPPacket>(CRTCPPacket::BufferSize{bufferSize == 0 ? 200 : bufferSize});
    packet->setData(data + 1, static_cast<int32_t>(size - 1));
    uint32_t sink = static_cast<uint32_t>(packet->getCount() + packet->getPacketType() + packet->getLength());

    RTCP_SENDER_INFO info{};
    RTCP_REPORT_BLOCK block{};
    RTCP_SDES_CHUNK chunk{};
    std::memcpy(&info, data, size < sizeof(info) ? size : sizeof(info));
    std::memcpy(&block, data, size < sizeof(block) ? size : sizeof(block));
    std::memcpy(&chunk, data, size < sizeof(chunk) ? size : sizeof(chunk));
    packet->setSSRC(info.ntpSeconds);
    sink += static_cast<uint32_t>(packet->setSenderInfo(&info));
    for (int32_t n = 0; n <= 33; ++n) {
        RTCP_REPORT_BLOCK b = block;
        RTCP_SDES_CHUNK c = chunk;
        sink += static_cast<uint32_t>(packet->addReportBlock(n, &b));
        sink += static_cast<uint32_t>(packet->addSDESChunk(n, &c));
    }
    packet->setCount(data[1]);
    packet->setVersion(data[1]);
    sink += static_cast<uint32_t>(packet->getLength());
    g_sink = sink;  // keeps the reads from being optimised away
    return 0;
}
