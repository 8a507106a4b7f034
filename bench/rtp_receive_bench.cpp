// RTP receive over UDP on loopback through a raw-mode receive server (one stream, and 64 sessions
// served by one poll per pass; 36 streams against a plain epoll + recvmmsg loop on as many
// sockets, interleaved in one run), and RTP-over-TCP reassembly in a session. Every allocation of the
// process is counted (operator new is replaced below), so the figures show whether a packet in
// steady state costs any.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "base/rtp/crtpserverbase.h"
#include "base/rtp/crtpsession.h"
#include "base/test/loopback_socket.h"
#include "bench/interleave.h"

namespace {

std::atomic<int64_t> g_allocations{0};

}  // namespace

// The replaced operators pair malloc with free; GCC cannot see that through the replacement.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size)
{
    return operator new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept
{
    std::free(p);
}

namespace {

class CountingListener : public IRTPListener {
public:
    int32_t onRTPPacket(int32_t, int32_t, CRTPPacket* packet) override
    {
        ++packets;
        bytes += packet->getPayloadLength();
        return 0;
    }
    int32_t onConnect(int32_t, int32_t, const char*, int32_t) override { return 0; }
    int64_t packets = 0;
    int64_t bytes = 0;
};

// Sessions listening on loopback, served by one raw-mode server; a plain socket sends to them.
struct RawReceiveRig {
    explicit RawReceiveRig(int sessions) : server(nullptr, CRTPServerBase::kModeRaw)
    {
        for (int i = 0; i < sessions; ++i) {
            auto s = std::make_unique<CRTPSession>(i, 0, nullptr, CRTPSession::kModeUDP);
            s->setRTPListener(&listener);
            s->setSocketBufferSize(2, 4 << 20);  // capped by the kernel's rmem_max
            const int32_t port = FreeUDPPortPair();
            if (port < 0 || s->listen("127.0.0.1", port) < 0)
                ok = false;
            targets.push_back(LoopbackAddress(port));
            server.addSession(s.get());
            list.push_back(std::move(s));
        }
        sender = ::socket(AF_INET, SOCK_DGRAM, 0);
        datagram.assign(1200, 0x5A);
        datagram[0] = 0x80;
        datagram[1] = 96;
    }
    ~RawReceiveRig()
    {
        for (int i = 0; i < static_cast<int>(list.size()); ++i)
            server.removeSession(i);
        ::close(sender);
    }
    // Sends `perSession` datagrams to every session; the packet count the drain must reach.
    int64_t send(int perSession)
    {
        for (int k = 0; k < perSession; ++k) {
            for (const sockaddr_in& to : targets) {
                datagram[3] = static_cast<uint8_t>(++sequence);
                ::sendto(sender, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                         sizeof(to));
            }
        }
        return listener.packets + perSession * static_cast<int64_t>(targets.size());
    }
    // Polls until `expected` packets have arrived; false when some were lost on the way.
    bool drain(int64_t expected)
    {
        int idle = 0;
        while (listener.packets < expected && idle < 1000)
            idle = server.poll() == 1 ? idle + 1 : 0;
        return listener.packets >= expected;
    }
    // Sends `perSession` datagrams to every session, then polls until all have arrived.
    bool round(int perSession) { return drain(send(perSession)); }

    CountingListener listener;
    CRTPServerBase server;
    std::vector<std::unique_ptr<CRTPSession>> list;
    std::vector<sockaddr_in> targets;
    std::vector<uint8_t> datagram;
    int sender = -1;
    uint16_t sequence = 0;
    bool ok = true;
};

void RunRawReceive(benchmark::State& state, int sessions, int perSession)
{
    RawReceiveRig rig(sessions);
    if (!rig.ok) {
        state.SkipWithError("no loopback ports");
        return;
    }
    for (int i = 0; i < 20; ++i)  // fill the pools and size the sets
        rig.round(perSession);
    const int64_t packetsBefore = rig.listener.packets;
    const int64_t allocationsBefore = g_allocations.load();
    int64_t lost = 0;
    for (auto _ : state) {
        if (!rig.round(perSession))
            ++lost;
    }
    const int64_t packets = rig.listener.packets - packetsBefore;
    state.SetItemsProcessed(packets);
    state.SetBytesProcessed(rig.listener.bytes * packets / (rig.listener.packets > 0 ? rig.listener.packets : 1));
    state.counters["allocs_per_packet"] =
        static_cast<double>(g_allocations.load() - allocationsBefore) / static_cast<double>(packets > 0 ? packets : 1);
    state.counters["lost_rounds"] = static_cast<double>(lost);
}

// One stream: 32 datagrams of 1200 bytes per round, sent and then drained by the server.
void BM_RawReceiveOneStream(benchmark::State& state)
{
    RunRawReceive(state, 1, 32);
}
BENCHMARK(BM_RawReceiveOneStream)->UseRealTime();

// 64 sessions: 4 datagrams to each per round, all served by one poll per pass.
void BM_RawReceive64Sessions(benchmark::State& state)
{
    RunRawReceive(state, 64, 4);
}
BENCHMARK(BM_RawReceive64Sessions)->UseRealTime();

// One datagram per round: the pass cost when packets trickle in one at a time, as a live stream's
// do.
void BM_RawReceiveOnePacketPerPass(benchmark::State& state)
{
    RunRawReceive(state, 1, 1);
}
BENCHMARK(BM_RawReceiveOnePacketPerPass)->UseRealTime();

// The anchor: as many RTP and RTCP sockets in one epoll set, drained with recvmmsg, the datagrams
// counted and dropped.
struct PlainRecvmmsgRig {
    explicit PlainRecvmmsgRig(int streams)
    {
        epoll = ::epoll_create1(EPOLL_CLOEXEC);
        for (int i = 0; i < streams * 2; ++i) {
            const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
            sockaddr_in sa = LoopbackAddress(0);
            int size = 4 << 20;
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
            socklen_t len = sizeof(sa);
            if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0 ||
                ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
                ok = false;
            epoll_event event{};
            event.events = EPOLLIN;
            event.data.fd = fd;
            ::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event);
            sockets.push_back(fd);
            if (i % 2 == 0)
                targets.push_back(sa);  // the RTP socket of each pair gets the stream
        }
        sender = ::socket(AF_INET, SOCK_DGRAM, 0);
        datagram.assign(1200, 0x5A);
        buffers.assign(kBatch, std::vector<uint8_t>(2048));
        for (int i = 0; i < kBatch; ++i) {
            iov[i] = {buffers[static_cast<size_t>(i)].data(), buffers[static_cast<size_t>(i)].size()};
            msgs[i] = {};
            msgs[i].msg_hdr.msg_iov = &iov[i];
            msgs[i].msg_hdr.msg_iovlen = 1;
        }
    }
    ~PlainRecvmmsgRig()
    {
        for (int fd : sockets)
            ::close(fd);
        ::close(epoll);
        ::close(sender);
    }
    int64_t send(int perStream)
    {
        for (int k = 0; k < perStream; ++k)
            for (const sockaddr_in& to : targets)
                ::sendto(sender, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                         sizeof(to));
        return packets + perStream * static_cast<int64_t>(targets.size());
    }
    bool drain(int64_t expected)
    {
        int idle = 0;
        while (packets < expected && idle < 1000) {
            epoll_event events[128];
            const int n = ::epoll_wait(epoll, events, 128, 0);
            idle = n <= 0 ? idle + 1 : 0;
            for (int i = 0; i < n; ++i) {
                for (;;) {
                    const int got = ::recvmmsg(events[i].data.fd, msgs, kBatch, MSG_DONTWAIT, nullptr);
                    if (got <= 0)
                        break;
                    packets += got;
                    for (int m = 0; m < got; ++m)
                        bytes += msgs[m].msg_len;
                }
            }
        }
        return packets >= expected;
    }

    static constexpr int kBatch = 32;
    int epoll = -1;
    int sender = -1;
    std::vector<int> sockets;
    std::vector<sockaddr_in> targets;
    std::vector<uint8_t> datagram;
    std::vector<std::vector<uint8_t>> buffers;
    iovec iov[kBatch];
    mmsghdr msgs[kBatch];
    int64_t packets = 0;
    int64_t bytes = 0;
    bool ok = true;
};

// 36 streams of 4 Mbit/s (about 400 datagrams of 1200 bytes a second each) as the live view of a
// 36-window grid receives them: the logic thread sleeps 5 ms when a pass was idle, so a pass
// finds about two datagrams per stream. Our server against the plain loop, interleaved; the ratio
// is our receive time over the plain loop's (a cost multiple; goal 1.1).
void BM_Raw36StreamsVsPlainRecvmmsg(benchmark::State& state)
{
    constexpr int kStreams = 36;
    constexpr int kPerPass = 2;
    constexpr int kPassesPerRound = 200;
    RawReceiveRig ours(kStreams);
    PlainRecvmmsgRig plain(kStreams);
    if (!ours.ok || !plain.ok) {
        state.SkipWithError("no loopback ports");
        return;
    }
    int64_t lost = 0;
    auto timedRounds = [&](auto& rig) {
        double seconds = 0;
        for (int i = 0; i < kPassesPerRound; ++i) {
            const int64_t expected = rig.send(kPerPass);
            const auto start = std::chrono::steady_clock::now();
            if (!rig.drain(expected))
                ++lost;
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        return seconds;
    };
    for (auto _ : state) {
        const InterleavedRatio r = InterleaveTimed(
            15, [&] { return timedRounds(plain); }, [&] { return timedRounds(ours); });
        ReportRatio(state, r, 1.1, kPassesPerRound * kStreams * kPerPass, true);
    }
    state.counters["lost_rounds"] = static_cast<double>(lost);
}
BENCHMARK(BM_Raw36StreamsVsPlainRecvmmsg)->Iterations(1)->Unit(benchmark::kMillisecond);

// RTP over TCP: a stream of 1472-byte framed packets fed to a session in pieces of the given
// size, as its TCP transport hands them on.
void BM_TCPReassembly(benchmark::State& state)
{
    const size_t piece = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> stream;
    for (int i = 0; i < 256; ++i) {
        uint8_t header[20] = {0x90,
                              97,
                              static_cast<uint8_t>(i >> 8),
                              static_cast<uint8_t>(i),
                              0,
                              0,
                              0,
                              1,
                              0,
                              0,
                              0,
                              0,
                              0x00,
                              0x01,
                              0x00,
                              0x01,
                              1472 & 0xFF,
                              1472 >> 8,
                              0,
                              0};
        stream.insert(stream.end(), header, header + 20);
        stream.insert(stream.end(), 1452, static_cast<uint8_t>(i));
    }
    CountingListener listener;
    CRTPSession session(1, 0, nullptr, CRTPSession::kModeTCP);
    session.setRTPListener(&listener);
    auto feed = [&] {
        for (size_t at = 0; at < stream.size(); at += piece) {
            const size_t n = stream.size() - at < piece ? stream.size() - at : piece;
            session.onData(CRTPSession::kRTPServer, 1, reinterpret_cast<const char*>(stream.data() + at),
                           static_cast<int32_t>(n));
        }
    };
    feed();
    const int64_t packetsBefore = listener.packets;
    const int64_t allocationsBefore = g_allocations.load();
    for (auto _ : state)
        feed();
    const int64_t packets = listener.packets - packetsBefore;
    state.SetItemsProcessed(packets);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.size()));
    state.counters["allocs_per_packet"] =
        static_cast<double>(g_allocations.load() - allocationsBefore) / static_cast<double>(packets > 0 ? packets : 1);
}
BENCHMARK(BM_TCPReassembly)->Arg(1452)->Arg(16384)->Arg(49152);

}  // namespace
