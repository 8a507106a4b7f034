// Messages per second through the stream reader and the packet factory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include "protocol/rud/rudmessage.h"
#include "protocol/stream/ccmdstreamparser.h"

namespace {

class CountingListener : public ICmdListener {
public:
    int onMessage(int32_t, int32_t, RUDMessage*) override
    {
        ++messages;
        return 0;
    }
    int onLargeMessage(int32_t, int32_t, RUDMessage*, char*) override
    {
        ++messages;
        return 0;
    }
    int64_t messages = 0;
};

std::string HeartbeatRequest(uint32_t sequence)
{
    const std::string body = "id=42&expires=" + std::to_string(sequence);
    return "POST http://10.0.0.5:9000/cuHeartbeat HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nContent-Type: application/octet-stream\r\nRUD_Asynch:version=1.0.0.0&operation=cuHeartbeat&session=11"
           "&sequence=" +
           std::to_string(sequence) + "&unit=OP_CLIENT&id=3\r\n\r\n" + body;
}

// Small form messages through the reader in reads of 4 KB (factory, decode and delivery).
void BM_StreamSmallFormMessages(benchmark::State& state)
{
    std::string stream;
    const int count = 1000;
    for (int i = 0; i < count; ++i)
        stream += HeartbeatRequest(static_cast<uint32_t>(i));
    CountingListener listener;
    CCmdStreamParser parser(&listener);
    for (auto _ : state) {
        for (size_t off = 0; off < stream.size(); off += 4096) {
            const size_t n = std::min<size_t>(4096, stream.size() - off);
            parser.Feed(stream.data() + off, static_cast<int>(n));
        }
    }
    state.SetItemsProcessed(listener.messages);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.size()));
}
BENCHMARK(BM_StreamSmallFormMessages);

// The factory alone on one small form message.
void BM_CreateFromPacketSmallForm(benchmark::State& state)
{
    const std::string message = HeartbeatRequest(17);
    for (auto _ : state) {
        int used = 0;
        std::unique_ptr<RUDMessage> m(
            RUDMessage::CreateFromPacket(message.c_str(), static_cast<int>(message.size()), &used));
        benchmark::DoNotOptimize(m.get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CreateFromPacketSmallForm);

// A 100 KB body arriving in 1 KB pieces.
void BM_Stream100KBodyIn1KPieces(benchmark::State& state)
{
    const std::string body(100 * 1024, 'b');
    const std::string message = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                "\r\nRUD_Asynch:version=1.0.0.0&operation=cuEnvQuery&session=1&sequence=1&unit=DMS"
                                "&id=0\r\n\r\n" +
                                body;
    CountingListener listener;
    CCmdStreamParser parser(&listener);
    for (auto _ : state) {
        for (size_t off = 0; off < message.size(); off += 1024) {
            const size_t n = std::min<size_t>(1024, message.size() - off);
            parser.Feed(message.data() + off, static_cast<int>(n));
        }
    }
    state.SetItemsProcessed(listener.messages);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(message.size()));
}
BENCHMARK(BM_Stream100KBodyIn1KPieces);

}  // namespace
