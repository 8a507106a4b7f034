// RTP over TCP: a session reassembles framed packets from stream pieces. The first input byte sets
// the piece size; each input is a new connection's stream.
#include <cstddef>
#include <cstdint>

#include "base/rtp/crtpsession.h"

namespace {

class CountingListener : public IRTPListener {
public:
    int32_t onRTPPacket(int32_t, int32_t, CRTPPacket* packet) override
    {
        int32_t length = 0;
        const uint8_t* payload = packet->getPayload(&length);
        if (payload != nullptr && length > 0)
            sum += payload[length - 1];
        return 0;
    }
    int32_t onConnect(int32_t, int32_t, const char*, int32_t) override { return 0; }
    uint32_t sum = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    CountingListener listener;
    CRTPSession session(1, 0, nullptr, CRTPSession::kModeTCP);
    session.setRTPListener(&listener);
    const size_t piece = 1 + data[0] * 7u;
    for (size_t at = 1; at < size; at += piece) {
        const size_t n = size - at < piece ? size - at : piece;
        session.onData(CRTPSession::kRTPServer, 5, reinterpret_cast<const char*>(data + at), static_cast<int32_t>(n));
    }
    return 0;
}
