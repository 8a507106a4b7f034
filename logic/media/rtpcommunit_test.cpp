#include "logic/media/rtpcommunit.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "base/test/loopback_socket.h"
#include "base/test/wait_until.h"

namespace {

TEST(RtpPortAllocator, HandsOutEvenPortsAndWrapsAfter65532)
{
    SetNextRtpPort(4588);
    EXPECT_EQ(AllocRtpPort(), 4588);
    EXPECT_EQ(AllocRtpPort(), 4590);
    SetNextRtpPort(65530);
    EXPECT_EQ(AllocRtpPort(), 65530);
    EXPECT_EQ(AllocRtpPort(), 65532);
    EXPECT_EQ(AllocRtpPort(), 4588);
}

// A UDP socket on 127.0.0.1 at port, which keeps a receive unit (listening on every address) off
// it as a second client's unit would; -1 when the port is taken.
int HoldUdpPort(int32_t port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa = LoopbackAddress(port);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// An even port from which count ports are free at the moment; 0 when none was found.
int32_t FreePortRun(int32_t count)
{
    for (int32_t base = 41000; base < 60000; base += 64) {
        bool free = true;
        for (int32_t p = base; p < base + count && free; ++p) {
            const int fd = HoldUdpPort(p);
            free = fd >= 0;
            if (fd >= 0) {
                ::close(fd);
            }
        }
        if (free) {
            return base;
        }
    }
    return 0;
}

TEST(PlayerSlots, SixtyThreeSlotsFrom36AndFreedOnesComeBack)
{
    std::vector<int32_t> taken;
    for (int32_t slot = AllocPlayerSlot(); slot >= 0; slot = AllocPlayerSlot()) {
        taken.push_back(slot);
    }
    ASSERT_EQ(taken.size(), 63u);
    EXPECT_EQ(taken.front(), 36);
    EXPECT_EQ(taken.back(), 98);
    FreePlayerSlot(35);
    FreePlayerSlot(99);
    EXPECT_EQ(AllocPlayerSlot(), -1);
    FreePlayerSlot(40);
    EXPECT_EQ(AllocPlayerSlot(), 40);
    for (int32_t slot : taken) {
        FreePlayerSlot(slot);
    }
}

struct Collect : IRTPCommListener {
    int32_t OnData(int32_t unitId, const uint8_t* data, int32_t length, CRTPPacket*) override
    {
        lastUnit = unitId;
        bytes += std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
        ++packets;
        return 0;
    }
    int32_t OnClosed(int32_t) override { return 0; }
    std::atomic<int32_t> packets{0};
    std::string bytes;  // written on the receive thread, read after it stopped
    int32_t lastUnit = 0;
};

// Another client holds the first five pairs the allocator hands out: the unit goes on to the next
// free pair; with only five tries it fails plainly.
TEST(RtpCommUnit, ListenSkipsPortsHeldElsewhereWithinItsBound)
{
    const int32_t base = FreePortRun(14);
    ASSERT_GT(base, 0);
    std::vector<int> held;
    for (int32_t port = base; port < base + 10; port += 2) {
        held.push_back(HoldUdpPort(port));
        ASSERT_GE(held.back(), 0);
    }
    Collect listener;
    CRTPCommUnit unit(3, &listener);
    unit.SetTransport(RTP_OVER_UDP);
    SetNextRtpPort(base);
    EXPECT_EQ(unit.ListenOnFreePort(5), -1);
    SetNextRtpPort(base);
    EXPECT_EQ(unit.ListenOnFreePort(), base + 10);
    // The pair is the unit's now: another socket cannot have it.
    EXPECT_EQ(HoldUdpPort(base + 10), -1);
    EXPECT_EQ(HoldUdpPort(base + 11), -1);
    for (int fd : held) {
        ::close(fd);
    }
}

TEST(RtpCommUnit, UdpConnectNeedsTheSecondPort)
{
    Collect listener;
    CRTPCommUnit unit(7, &listener);
    unit.SetTransport(RTP_OVER_UDP);
    EXPECT_EQ(unit.Connect("127.0.0.1", 0, 5000), -1);
    EXPECT_EQ(unit.connected(), 0);
    CRTPCommUnit tcp(8, &listener);
    tcp.SetTransport(RTP_OVER_TCP);
    EXPECT_EQ(tcp.Connect("127.0.0.1", 5001, 0), -1);
}

// The server learns the client from the tunnel packet and sends RTP back to where it came from;
// the unit, registered with a receive server on its thread, hands the payloads on in order.
TEST(RtpCommUnit, SendsTheTunnelPacketAndReceivesPayloadsThroughItsServer)
{
    int32_t rtpPort = 0;
    int32_t rtcpPort = 0;
    const int rtp = BoundLoopbackSocket(SOCK_DGRAM, &rtpPort);
    const int rtcp = BoundLoopbackSocket(SOCK_DGRAM, &rtcpPort);
    Collect listener;
    CRTPCommUnit unit(7, &listener);
    unit.SetTransport(RTP_OVER_UDP);
    const int32_t local = unit.ListenOnFreePort();
    ASSERT_GT(local, 0);
    ASSERT_GE(unit.Connect("127.0.0.1", rtcpPort, rtpPort), 0);
    EXPECT_EQ(unit.connected(), 1);

    uint8_t tunnel[64];
    sockaddr_in from{};
    socklen_t fromLen = sizeof(from);
    timeval tv{2, 0};
    ::setsockopt(rtp, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    const ssize_t n = ::recvfrom(rtp, tunnel, sizeof(tunnel), 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
    ASSERT_EQ(n, 18);
    EXPECT_EQ(tunnel[0], 0x80);
    EXPECT_EQ(tunnel[1], 0x80);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(tunnel + 12), 6), "tunnel");
    EXPECT_EQ(ntohs(from.sin_port), local);

    CRTPServerBase server(new CThreadMutex(), CRTPServerBase::kModeRaw);
    unit.setServerSlot(server.addSession(unit.Session()));
    ASSERT_GE(unit.serverSlot(), 0);
    CRTPThread thread(&server);
    thread.start();
    for (uint16_t seq = 0; seq < 3; ++seq) {
        uint8_t packet[12 + 4] = {0x80, 96, 0, static_cast<uint8_t>(seq), 0, 0, 0, 0, 0, 0, 0, 1};
        std::memcpy(packet + 12, seq == 0 ? "abcd" : seq == 1 ? "efgh" : "ijkl", 4);
        ::sendto(rtp, packet, sizeof(packet), 0, reinterpret_cast<sockaddr*>(&from), fromLen);
    }
    EXPECT_TRUE(WaitUntil([&] { return listener.packets.load() == 3; }));
    thread.stop();
    EXPECT_EQ(listener.bytes, "abcdefghijkl");
    EXPECT_EQ(listener.lastUnit, 7);
    server.removeSession(unit.serverSlot());
    ::close(rtp);
    ::close(rtcp);
}

}  // namespace
