// The echo probe parses whatever a peer sends: whole datagrams over UDP, a byte stream over TCP.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "base/net/covelaecho.h"

namespace {

class Quiet : public IOvelaEchoListener {
public:
    int32_t onEchoResult(int32_t, int64_t) override { return 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = [] {
        // The probe prints about every bad packet; keep the fuzzer's output readable.
        return std::freopen("/dev/null", "w", stdout) != nullptr;
    }();
    (void)quiet;
    if (size < 1)
        return 0;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const int32_t length = static_cast<int32_t>(size - 1);
    Quiet listener;

    COvelaEcho udpClient(0, COvelaEcho::kClient, COvelaEcho::kUDP);
    udpClient.setListener(&listener);
    udpClient.onData(0, 0, bytes, length);

    // TCP: the first byte cuts the stream into chunks, as the socket would deliver it.
    COvelaEcho tcpClient(1, COvelaEcho::kClient, COvelaEcho::kTCP);
    COvelaEcho tcpServer(2, COvelaEcho::kServer, COvelaEcho::kTCP);
    tcpClient.setListener(&listener);
    const int32_t chunk = 1 + data[0] * 8;
    tcpClient.onConnect(0, 3, "127.0.0.1", 1);
    for (int32_t at = 0; at < length; at += chunk) {
        const int32_t n = length - at < chunk ? length - at : chunk;
        tcpClient.onData(0, 3, bytes + at, n);
        tcpServer.onData(0, 4, bytes + at, n);
    }
    tcpClient.onClose(0, 3);
    return 0;
}
