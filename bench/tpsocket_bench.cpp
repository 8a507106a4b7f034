// Socket objects on loopback under one polling owner: TCP and UDP throughput, and the CPU that
// 50 idle objects cost when their owner polls them the way the session modules do (each object
// once per pass, 10 ms sleep in a pass that found nothing to do).
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "base/net/tptcpclient.h"
#include "base/net/tptcpserver.h"
#include "base/net/tpudpclient.h"
#include "base/net/tpudpserver.h"
#include "base/ov_api/ov_os.h"

namespace {

// TCP and UDP objects exchange data over loopback on a single thread, which must keep polling both
// ends for the transfer to finish. Results come back through CountingListener, and the loops wait
// on its totals: the server's listener counts what arrived, the client's counts finished sends. A
// last benchmark measures the processor time of polling 50 objects that carry no data. Listeners
// are declared before the objects given their addresses, so they are destroyed after them.
class CountingListener : public ITPListener {
public:
    int32_t onData(int32_t, int32_t, const char*, int32_t length) override
    {
        bytes += length;
        ++datagrams;
        return 0;
    }
    int32_t onClose(int32_t, int32_t) override { return 0; }
    int32_t onConnect(int32_t, int32_t connection, const char*, int32_t) override
    {
        last = connection;
        ++connects;
        return 0;
    }
    int32_t onSendDataAck(int32_t, int32_t, int32_t, int32_t sent) override
    {
        // Only a report whose last argument is zero counts; the UDP loop compares this total with
        // the datagrams handed to Send.
        if (sent == 0)
            ++acks;
        return 0;
    }
    int32_t onSendQueue(int32_t, int32_t, int32_t, int32_t) override { return 0; }
    int32_t onTimeout(int32_t, int32_t) override { return 0; }

    int64_t bytes = 0;
    int64_t datagrams = 0;
    int64_t acks = 0;
    int32_t connects = 0;
    int32_t last = 0;
};

void BM_TCPThroughput(benchmark::State& state)
{
    const int32_t rowSize = static_cast<int32_t>(state.range(0));
    // Rounded down: 1,460-byte rows give 2,872 rows or 4,193,120 bytes, a little under 4 MiB,
    // while 65,536 gives 64 rows exactly. The total is built from rows * rowSize, so the remainder
    // does not matter.
    const int32_t rows = (4 << 20) / rowSize;  // 4 MiB per iteration
    CountingListener sl, cl;
    TPTCPServer server(&sl, 1);
    TPTCPClient client(&cl, 2);
    server.setSelectTimeout(0, 0);
    // Port 0 lets the system choose a free one, so getBoundPort has a usable answer only after
    // listen.
    server.listen("127.0.0.1", 0);
    // The longer select timeout is for connecting only; it goes back to zero before the loops,
    // where a waiting poll would distort the timing.
    client.setSelectTimeout(3, 0);
    if (client.connect("127.0.0.1", server.getBoundPort()) < 0) {
        state.SkipWithError("connect failed");
        return;
    }
    client.setSelectTimeout(0, 0);
    // Accepting the connection is finished here so that it does not fall into the first timed
    // round.
    while (sl.connects == 0)
        server.poll();
    const std::string payload(static_cast<size_t>(rowSize), 'p');
    int64_t total = 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < rows; ++i)
            client.Send(0, payload.data(), rowSize);
        total += static_cast<int64_t>(rows) * rowSize;
        // Both totals run on across iterations, so neither is reset. TCP delivers every byte of a
        // working connection, which makes an exact byte count a fit end condition.
        while (sl.bytes < total) {
            client.poll();
            server.poll();
        }
    }
    state.SetBytesProcessed(total);
}
BENCHMARK(BM_TCPThroughput)->Arg(1460)->Arg(65536)->Unit(benchmark::kMillisecond);

void BM_UDPThroughput(benchmark::State& state)
{
    const int32_t size = 1400;
    const int32_t batch = static_cast<int32_t>(state.range(0));
    CountingListener sl, cl;
    TPUDPServer server(&sl, 1);
    TPUDPClient client(&cl, 2);
    server.setSelectTimeout(0, 0);
    client.setSelectTimeout(0, 0);
    // A batch of 32 datagrams of 1,400 bytes is 44,800 bytes, far below the 4 MiB asked for, as
    // the server is not polled while the batch is being sent.
    server.setSocketBufferSize(2, 4 << 20);
    server.listen("127.0.0.1", 0);
    client.connect("127.0.0.1", server.getBoundPort());
    const std::string payload(size, 'u');
    int64_t sent = 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < batch; ++i)
            client.Send(0, payload.data(), size);
        sent += batch;
        // Until every datagram went out and the receiver has seen them or stays quiet.
        int idle = 0;
        // Sends are awaited in full, but arrivals only until 50 server polls in a row found
        // nothing, because UDP may drop datagrams and an exact count might never be reached.
        while (cl.acks < sent || (sl.datagrams < sent && idle < 50)) {
            client.poll();
            // A poll result of 1 means nothing to do; anything else starts the quiet count again.
            idle = server.poll() == 1 ? idle + 1 : 0;
        }
    }
    // Throughput is taken from what arrived, so lost datagrams do not raise it.
    state.SetBytesProcessed(sl.bytes);
    state.SetItemsProcessed(sl.datagrams);
    state.counters["lost"] = static_cast<double>(sent - sl.datagrams);
}
BENCHMARK(BM_UDPThroughput)->Arg(32)->Unit(benchmark::kMillisecond);

double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void BM_IdleCpuOf50PolledObjects(benchmark::State& state)
{
    CountingListener sl, cl;
    TPTCPServer server(&sl, 1);
    server.setSelectTimeout(0, 0);
    server.listen("127.0.0.1", 0);
    std::vector<std::unique_ptr<ITPObject>> objects;
    // 49 clients and the server make the 50 objects.
    for (int i = 0; i < 49; ++i) {
        auto client = std::make_unique<TPTCPClient>(&cl, 10 + i);
        client->setSelectTimeout(3, 0);
        client->connect("127.0.0.1", server.getBoundPort());
        client->setSelectTimeout(0, 0);
        objects.push_back(std::move(client));
        // Polling after each connect takes up connections as they come, rather than leaving 49 in
        // the listen queue.
        server.poll();
    }
    while (sl.connects < 49)
        server.poll();
    double cpu = 0;
    double wall = 0;
    int64_t passes = 0;
    for (auto _ : state) {
        const double cpu0 = processCpuSeconds();
        const int64_t wall0 = OV_GetMilliseconds();
        while (OV_GetMilliseconds() - wall0 < 2000) {
            bool work = server.poll() == 0;
            // The poll stands left of the || so that each object is polled even when work is
            // already true; the other way round, short-circuiting would skip it.
            for (auto& o : objects)
                work = (o->poll() == 0) || work;
            ++passes;
            // With nothing to do, a pass lasts at least about 10 ms, so passes_per_second stays
            // near or below 100.
            if (!work)
                OV_Sleep(10);
        }
        cpu += processCpuSeconds() - cpu0;
        wall += static_cast<double>(OV_GetMilliseconds() - wall0) / 1000.0;
    }
    // 0.01 s of processor time over 2 s of wall time gives 0.5.
    state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / wall;
    state.counters["passes_per_second"] = static_cast<double>(passes) / wall;
}
BENCHMARK(BM_IdleCpuOf50PolledObjects)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
