// Live view's receive path under load: 36 streams at 4 Mbit/s from the simulated media server on
// loopback, set up over RTSP, received by UDP receive units in one raw-mode receive server and
// handed to their live stream sessions (the player's input, without decoding). The figures are the
// CPU time of the receiving thread per stream and the allocations that thread makes per packet.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/rtp/crtpserverbase.h"
#include "logic/live/livesettings.h"
#include "logic/live/realmonitorsession.h"
#include "logic/media/rtpcommunit.h"
#include "logic/text/logictext.h"
#include "tools/simplatform/simmedia.h"

namespace {

// Shared by all threads, but raised only by a thread that has g_counting set; it needs no ordering
// with other memory, so the relaxed add is enough.
std::atomic<int64_t> g_allocations{0};
// Thread-local, so allocations made on other threads while the benchmark thread counts are left
// out.
thread_local bool g_counting = false;

}  // namespace

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Replaces the global operator new for the whole program. Nothing in here may allocate through
// new, or it would call itself.
void* operator new(size_t size)
{
    if (g_counting)
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like exhausted memory, so a request for 0 bytes
    // asks for 1.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
// Forwards to the single-object form, so an array allocation is counted once.
void* operator new[](size_t size)
{
    return operator new(size);
}
// The memory comes from malloc, so each replaced delete form must give it back with free.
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

// Together 36 x 4 Mbit/s = 144 Mbit/s over loopback. kStreams is also the divisor of the
// per-stream CPU figure.
constexpr int32_t kStreams = 36;
constexpr int32_t kBitRate = 4000000;

// CPU time of the calling thread alone: other threads' work and this thread's own sleeps add
// nothing.
double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// One request on a blocking RTSP connection; the answer's text.
std::string Exchange(int fd, const std::string& request)
{
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buf[2048];
    // Reads up to the blank line that ends the headers. A closed connection or an error ends the
    // loop early with whatever came, possibly an empty string.
    while (answer.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
        if (n <= 0) {
            break;
        }
        answer.append(buf, static_cast<size_t>(n));
    }
    return answer;
}

// The value between "name: " and the line's end, or empty when the header is absent. For "Session:
// 42" at position 0 the line ends at 11, so the length is 11 - 0 - 7 - 2 = 2, giving "42". The
// match is case-sensitive.
std::string Header(const std::string& text, const std::string& name)
{
    const size_t at = text.find(name + ": ");
    return at == std::string::npos ? ""
                                   : text.substr(at + name.size() + 2, text.find("\r\n", at) - at - name.size() - 2);
}

// Set-up, warm-up and measurement all run on this one thread, which also polls the server, so the
// thread clock and g_counting cover the same work.
void BM_LiveReceive36StreamsAt4Mbit(benchmark::State& state)
{
    SimMediaConfig config;
    config.profile = "d1";
    config.clipSeconds = 1;
    config.bitRate = kBitRate;
    CSimMedia media(config);
    std::string error;
    if (media.Start(&error) != 0) {
        state.SkipWithError(error.c_str());
        return;
    }
    GetLiveViewSettings().showRate.store(1);  // the sessions count their bytes, as with the rate overlay
    CRTPServerBase server(new CThreadMutex(), CRTPServerBase::kModeRaw);
    std::vector<std::unique_ptr<CRealMonitorSession>> sessions;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(media.Port()));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
    const std::string url = "rtsp://127.0.0.1:" + std::to_string(media.Port()) + "/live/bench$0";
    std::vector<std::string> rtspSessions;
    for (int32_t i = 0; i < kStreams; ++i) {
        auto session = std::make_unique<CRealMonitorSession>(1, i + 1, "bench$0");
        CRTPCommUnit* unit = session->Unit();
        unit->SetTransport(RTP_OVER_UDP);
        int32_t port = -1;
        // A candidate port may fail to open, so up to four are tried; port stays -1 until a Listen
        // succeeds, which ends the loop.
        for (int32_t tries = 0; tries < 4 && port < 0; ++tries) {
            const int32_t candidate = AllocRtpPort();
            port = unit->Listen(candidate) >= 0 ? candidate : -1;
        }
        unit->Session()->setLocalAddress("0.0.0.0", port);
        // The unit already listens when its port is announced. The request names the pair port and
        // port + 1, as RTSP does for RTP and RTCP.
        const std::string setup =
            Exchange(fd, "SETUP " + url + " RTSP/1.0\r\nCSeq: " + std::to_string(i + 1) +
                             "\r\nTransport: RTP/AVP/UDP;unicast;client_port=" + std::to_string(port) + "-" +
                             std::to_string(port + 1) + "\r\n\r\n");
        int32_t first = 0;
        int32_t second = 0;
        ParseServerPort(&second, Header(setup, "Transport").c_str(), &first);
        unit->Connect("127.0.0.1", second, first);
        // The slot is kept in the unit because removeSession needs it at the end.
        unit->setServerSlot(server.addSession(unit->Session()));
        rtspSessions.push_back(Header(setup, "Session"));
        sessions.push_back(std::move(session));
    }
    // Playing starts only after every session is in the receive server. CSeq runs from 100 to 135
    // here, clear of the 1 to 36 used by SETUP.
    for (int32_t i = 0; i < kStreams; ++i) {
        Exchange(fd, "PLAY " + url + " RTSP/1.0\r\nCSeq: " + std::to_string(100 + i) +
                         "\r\nSession: " + rtspSessions[static_cast<size_t>(i)] + "\r\n\r\n");
    }
    // Warm-up: the clip is encoded on first use and the queues fill.
    const auto warm = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < warm) {
        if (server.poll() != 0) {
            usleep(1000);
        }
    }
    for (auto _ : state) {
        // The packet figures rest on the media server's count of packets sent during the period.
        const int64_t packets = media.PacketsSent();
        const auto start = std::chrono::steady_clock::now();
        const double cpu = ThreadCpuSeconds();
        g_allocations.store(0);
        g_counting = true;
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
            if (server.poll() != 0) {
                usleep(5000);  // as the receive thread rests when a poll found nothing
            }
        }
        // Counting stops before the results are stored, since filling state.counters allocates
        // too.
        g_counting = false;
        const double used = ThreadCpuSeconds() - cpu;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double received = static_cast<double>(media.PacketsSent() - packets);
        // For example, 0.9 s of CPU over 5 s of wall time is 18 % for all streams and 0.5 % for
        // each of the 36.
        state.counters["cpu_pct_per_stream"] = used / wall * 100.0 / kStreams;
        state.counters["cpu_pct_all_streams"] = used / wall * 100.0;
        state.counters["packets_per_s"] = received / wall;
        state.counters["allocs_per_packet"] = received > 0 ? static_cast<double>(g_allocations.load()) / received : 0;
    }
    // The sessions vector is declared after the server and so destroyed before it; each session is
    // taken out first, so the server is not left holding destroyed ones.
    for (auto& session : sessions) {
        server.removeSession(session->Unit()->serverSlot());
    }
    ::close(fd);
}
// One iteration, as the body times its own five seconds and each pass overwrites the counters.
BENCHMARK(BM_LiveReceive36StreamsAt4Mbit)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
