#include "base/rtp/crtpsession.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/net/tp_test_support.h"
#include "base/rtp/rtp_test_support.h"

namespace {

std::vector<uint8_t> Pattern(int32_t length)
{
    std::vector<uint8_t> v(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i)
        v[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7 + 3);
    return v;
}

uint32_t LE32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

bool HasArrived(const RecordingRTPListener& rx, uint16_t sequence)
{
    return std::any_of(rx.packets.begin(), rx.packets.end(),
                       [&](const RTPArrival& a) { return a.sequence == sequence; });
}

// A UDP sender session connected to a receiver session listening on a fresh port pair.
struct UDPPair {
    RecordingRTPListener rx;
    CRTPSession sender{1, CRTPSession::kRoleSender, nullptr, CRTPSession::kModeUDP};
    CRTPSession receiver{2, CRTPSession::kRoleReceiver, nullptr, CRTPSession::kModeUDP};
    int32_t port = FreeUDPPortPair();
    UDPPair()
    {
        receiver.setRTPListener(&rx);
        receiver.setRTCPListener(&rx);
        EXPECT_GE(receiver.listen("127.0.0.1", port), 0);
        EXPECT_GE(sender.connect("127.0.0.1", port), 0);
    }
    bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 30000)
    {
        return RunUntil(
            [&] {
                sender.process();
                receiver.process();
            },
            done, timeoutMs);
    }
};

TEST(CRTPSession, UdpPayloadOf3000BytesBecomesThreePacketsWithOneTimestamp)
{
    UDPPair p;
    const std::vector<uint8_t> payload = Pattern(3000);
    ASSERT_EQ(p.sender.sendData(payload.data(), 3000), 0);
    EXPECT_EQ(p.sender.getQueuedCount(), 3);
    ASSERT_TRUE(p.pumpUntil([&] { return p.rx.packets.size() == 3; }));

    const int32_t sizes[3] = {1460, 1460, 80};
    std::vector<uint8_t> joined;
    for (int i = 0; i < 3; ++i) {
        const RTPArrival& a = p.rx.packets[static_cast<size_t>(i)];
        EXPECT_EQ(a.session, 2);
        EXPECT_EQ(a.transport, CRTPSession::kRTPServer);
        EXPECT_EQ(a.payloadLength, sizes[i]);
        EXPECT_EQ(a.bytes.size(), static_cast<size_t>(12 + sizes[i]));
        EXPECT_EQ(a.sequence, i + 1);
        EXPECT_EQ(a.timestamp, 1u);
        EXPECT_EQ(a.bytes[0], 0x80);      // V=2, no X
        EXPECT_EQ(a.bytes[1], 97);        // no marker, PT 97
        EXPECT_EQ(LE32(a.bytes, 8), 0u);  // SSRC 0
        joined.insert(joined.end(), a.bytes.begin() + 12, a.bytes.end());
    }
    EXPECT_EQ(joined, payload);
    // The sender's RTP client sent from its own port: one onConnect for the new sender.
    ASSERT_EQ(p.rx.connects.size(), 1u);
    EXPECT_EQ(p.rx.connects[0].first, CRTPSession::kRTPServer);
    EXPECT_EQ(p.rx.connects[0].second.rfind("127.0.0.1:", 0), 0u);
    EXPECT_EQ(p.receiver.getHighestSequence(), 3);

    // The next call steps the timestamp once.
    ASSERT_EQ(p.sender.sendData(payload.data(), 10), 0);
    ASSERT_TRUE(p.pumpUntil([&] { return p.rx.packets.size() == 4; }));
    EXPECT_EQ(p.rx.packets[3].timestamp, 2u);
    EXPECT_EQ(p.rx.packets[3].sequence, 4);
}

TEST(CRTPSession, SendResultsWithoutTransportAndForEmptyPayload)
{
    CRTPSession s(1, 0, nullptr, CRTPSession::kModeUDP);
    const uint8_t b[4] = {1, 2, 3, 4};
    EXPECT_EQ(s.sendData(b, 4), -1);
    CRTPPacket* packet = new CRTPPacket();
    packet->addRef();
    EXPECT_EQ(s.sendPacket(packet), -1);
    EXPECT_EQ(s.listen("", 5000), -1);
    EXPECT_EQ(s.connect("127.0.0.1", 0), -1);
    EXPECT_EQ(s.connectRTCP("", 5001), -1);
    ASSERT_GE(s.connect("127.0.0.1", FreeUDPPortPair()), 0);
    EXPECT_EQ(s.sendData(b, 0), -1);
    EXPECT_EQ(s.sendData(b, 4), 0);
    EXPECT_EQ(s.sendPacket(nullptr), -1);
    packet->release();
}

TEST(CRTPSession, SequenceWrapsFrom65534ToZeroAndUdpQueueIsClearedAbove50)
{
    CapturedDayLog log;
    RawUDPPeer peer;
    CRTPSession s(1, 0, nullptr, CRTPSession::kModeUDP);
    ASSERT_GE(s.connect("127.0.0.1", peer.port()), 0);
    const std::vector<uint8_t> payload = Pattern(1460 * 51);
    // 1284 calls of 51 packets and one of 49: 65533 packets; every call from the second on finds
    // 51 queued and empties the queue first.
    for (int i = 0; i < 1284; ++i)
        ASSERT_EQ(s.sendData(payload.data(), 1460 * 51), 0);
    ASSERT_EQ(s.sendData(payload.data(), 1460 * 49), 0);
    EXPECT_EQ(log.count("rtp buffer exceed ,clean all."), 1284);
    EXPECT_EQ(s.getQueuedCount(), 49);
    ASSERT_EQ(s.sendData(payload.data(), 1460 * 3), 0);  // 49 queued: not cleared
    ASSERT_EQ(s.getQueuedCount(), 52);

    std::vector<uint16_t> sequences;
    ASSERT_TRUE(RunUntil(
        [&] {
            s.process();
            for (auto d = peer.receive(); !d.empty(); d = peer.receive())
                sequences.push_back(static_cast<uint16_t>((d[2] << 8) | d[3]));
        },
        [&] { return sequences.size() == 52; }, 10000));
    EXPECT_EQ(sequences.front(), 65485);
    const std::vector<uint16_t> tail(sequences.end() - 4, sequences.end());
    EXPECT_EQ(tail, (std::vector<uint16_t>{65533, 65534, 0, 1}));
}

TEST(CRTPSession, TunnelPacketGoesOutWithMarkerAndPayloadTypeZero)
{
    RawUDPPeer server;
    CRTPSession s(1, 0, nullptr, CRTPSession::kModeUDP);
    ASSERT_GE(s.connectRTP("127.0.0.1", server.port()), 0);
    CRTPPacket* packet = getRTPPacketPool()->get();
    packet->addRef();
    packet->setPayloadType(128);
    packet->setPayload(reinterpret_cast<const uint8_t*>("tunnel"), 6);
    ASSERT_EQ(s.sendPacket(packet), 0);
    EXPECT_EQ(packet->refCount(), 2);
    packet->release();
    std::vector<uint8_t> got;
    ASSERT_TRUE(RunUntil(
        [&] {
            s.process();
            if (got.empty())
                got = server.receive();
        },
        [&] { return !got.empty(); }));
    // clang-format off
    const std::vector<uint8_t> expected = {
        /*V=2*/ 0x80, /*M=1 PT=0*/ 0x80, /*seq*/ 0, 0, /*timestamp*/ 0, 0, 0, 0, /*ssrc*/ 0, 0, 0, 0,
        't', 'u', 'n', 'n', 'e', 'l'};
    // clang-format on
    EXPECT_EQ(got, expected);
}

TEST(CRTPSession, UdpReceiverUsesOnePortForListenAndSend)
{
    // The way the system receives: servers on the local pair, clients bound to the same pair.
    RecordingRTPListener rx;
    CRTPSession s(7, CRTPSession::kRoleReceiver, nullptr, CRTPSession::kModeUDP);
    s.setRTPListener(&rx);
    const int32_t local = FreeUDPPortPair();
    const int32_t remote = FreeUDPPortPair();
    ASSERT_GE(s.listen("127.0.0.1", local), 0);
    ASSERT_EQ(s.setLocalAddress("127.0.0.1", local), 0);
    RawUDPPeer mediaRtp(remote);
    RawUDPPeer mediaRtcp(remote + 1);
    ASSERT_GE(s.connectRTCP("127.0.0.1", remote + 1), 0);
    ASSERT_GE(s.connectRTP("127.0.0.1", remote), 0);
    EXPECT_EQ(s.getTransport(CRTPSession::kRTPClient)->getBoundPort(), local);
    EXPECT_EQ(s.getTransport(CRTPSession::kRTCPClient)->getBoundPort(), local + 1);

    const uint8_t b[3] = {1, 2, 3};
    ASSERT_EQ(s.sendData(b, 3), 0);
    std::vector<uint8_t> out;
    ASSERT_TRUE(RunUntil(
        [&] {
            s.process();
            if (out.empty())
                out = mediaRtp.receive();
        },
        [&] { return !out.empty(); }));
    EXPECT_EQ(out.size(), 15u);

    // Both the server and the client are bound to the local port (SO_REUSEADDR). Linux hands a
    // unicast datagram to one of them only; the session reads both, so it arrives exactly once.
    // The sixth goes out after the five: the session reads one datagram of each ready socket per
    // pass, so a second copy of any of the five, on either socket, turns up before the sixth.
    for (uint16_t seq = 1; seq <= 6; ++seq) {
        std::vector<uint8_t> d = {0x80, 96, 0, static_cast<uint8_t>(seq), 0, 0, 0, 9, 0, 0, 0, 1, 0xAB};
        mediaRtp.sendTo(local, d);
    }
    ASSERT_TRUE(RunUntil([&] { s.process(); }, [&] { return HasArrived(rx, 6); }));
    ASSERT_EQ(rx.packets.size(), 6u);
    for (size_t i = 0; i < rx.packets.size(); ++i)
        EXPECT_EQ(rx.packets[i].sequence, static_cast<uint16_t>(i + 1));
    // Linux picks the socket bound last: the RTP client.
    for (const auto& a : rx.packets)
        EXPECT_EQ(a.transport, CRTPSession::kRTPClient);
    EXPECT_TRUE(rx.connects.empty());  // the client does not track senders
}

TEST(CRTPSession, DatagramsShorterThanTheirHeaderAreDropped)
{
    RecordingRTPListener rx;
    CRTPSession s(3, 0, nullptr, CRTPSession::kModeUDP);
    s.setRTPListener(&rx);
    const int32_t port = FreeUDPPortPair();
    ASSERT_GE(s.listen("127.0.0.1", port), 0);
    RawUDPPeer peer;
    peer.sendTo(port, {0x80, 96, 0, 1, 0});  // 5 bytes
    // CC=15 claims a 72-byte header; 20 bytes arrive.
    peer.sendTo(port, {0x8F, 96, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2});
    // X set, extension of 0x0100 words claimed behind a 16-byte datagram.
    peer.sendTo(port, {0x90, 96, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0});
    peer.sendTo(port, {/*V=2*/ 0x80, /*PT*/ 96, /*seq*/ 0, 4, /*ts*/ 0, 0, 0, 0, /*ssrc*/ 0, 0, 0, 0});
    // The good one was sent last, from the same socket to the same socket: a wrongly accepted
    // datagram would come before it.
    ASSERT_TRUE(RunUntil([&] { s.process(); }, [&] { return HasArrived(rx, 4); }));
    ASSERT_EQ(rx.packets.size(), 1u);
    EXPECT_EQ(rx.packets[0].sequence, 4);
    EXPECT_EQ(rx.packets[0].payloadLength, 0);
}

TEST(CRTPSession, AlternatingSendersEachCallOnConnect)
{
    RecordingRTPListener rx;
    CRTPSession s(3, 0, nullptr, CRTPSession::kModeUDP);
    s.setRTPListener(&rx);
    const int32_t port = FreeUDPPortPair();
    ASSERT_GE(s.listen("127.0.0.1", port), 0);
    RawUDPPeer a, b;
    const std::vector<uint8_t> d = {0x80, 96, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 7};
    RawUDPPeer* order[4] = {&a, &a, &b, &a};
    for (RawUDPPeer* peer : order) {
        const size_t before = rx.packets.size();
        peer->sendTo(port, d);
        ASSERT_TRUE(RunUntil([&] { s.process(); }, [&] { return rx.packets.size() == before + 1; }));
    }
    const std::string ta = "127.0.0.1:" + std::to_string(a.port());
    const std::string tb = "127.0.0.1:" + std::to_string(b.port());
    ASSERT_EQ(rx.connects.size(), 3u);
    EXPECT_EQ(rx.connects[0].second, ta);
    EXPECT_EQ(rx.connects[1].second, tb);
    EXPECT_EQ(rx.connects[2].second, ta);
}

TEST(CRTPSession, CompoundRtcpDatagramIsDeliveredPacketByPacket)
{
    RecordingRTPListener rx;
    CRTPSession s(3, 0, nullptr, CRTPSession::kModeUDP);
    s.setRTCPListener(&rx);
    const int32_t port = FreeUDPPortPair();
    ASSERT_GE(s.listen("127.0.0.1", port), 0);
    RawUDPPeer peer;
    // clang-format off
    std::vector<uint8_t> d = {
        /*V=2 RC=0*/ 0x80, /*SR*/ 200, /*length*/ 0, 6, /*ssrc*/ 0, 0, 0, 5,
        /*ntp*/ 0, 0, 0, 1, 0, 0, 0, 2, /*rtp ts*/ 0, 0, 0, 3, /*packets*/ 0, 0, 0, 4, /*octets*/ 0, 0, 0, 5,
        /*V=2 SC=1*/ 0x81, /*SDES*/ 202, /*length*/ 0, 2, /*ssrc*/ 0, 0, 0, 5,
        /*CNAME*/ 1, /*len*/ 2, 'a', 'b'};
    // clang-format on
    peer.sendTo(port + 1, d);
    ASSERT_TRUE(RunUntil([&] { s.process(); }, [&] { return rx.rtcp.size() == 2; }));
    EXPECT_EQ(rx.rtcp[0].first, CRTPSession::kRTCPServer);
    EXPECT_EQ(rx.rtcp[0].second, std::vector<uint8_t>(d.begin(), d.begin() + 28));
    EXPECT_EQ(rx.rtcp[1].second, std::vector<uint8_t>(d.begin() + 28, d.end()));
    ASSERT_EQ(rx.connects.size(), 1u);
    EXPECT_EQ(rx.connects[0].first, CRTPSession::kRTCPServer);
}

TEST(CRTPSession, ReportsGoOutEvery5000MsWithSdes)
{
    RawUDPPeer rtcpPeerOfReceiver, rtcpPeerOfSender;
    const int64_t start = OV_GetMilliseconds();  // no later than the receiver's own reading
    CRTPSession receiver(0x01020304, CRTPSession::kRoleReceiver, nullptr, CRTPSession::kModeUDP);
    CRTPSession sender(9, CRTPSession::kRoleSender, nullptr, CRTPSession::kModeUDP);
    CRTPSession silent(10, 0, nullptr, CRTPSession::kModeUDP);
    RawUDPPeer rtpSink;
    ASSERT_GE(receiver.connectRTCP("127.0.0.1", rtcpPeerOfReceiver.port()), 0);
    ASSERT_GE(sender.connect("127.0.0.1", rtpSink.port()), 0);
    ASSERT_GE(sender.connectRTCP("127.0.0.1", rtcpPeerOfSender.port()), 0);
    ASSERT_GE(silent.connectRTCP("127.0.0.1", rtcpPeerOfSender.port()), 0);

    // The receiver has seen sequence 0x0102.
    RecordingRTPListener rx;
    receiver.setRTPListener(&rx);
    const int32_t port = FreeUDPPortPair();
    ASSERT_GE(receiver.listen("127.0.0.1", port), 0);
    rtpSink.sendTo(port, {0x80, 96, 0x01, 0x02, 0, 0, 0, 0, 0, 0, 0, 0});
    const uint8_t b[100] = {};
    ASSERT_EQ(sender.sendData(b, 100), 0);
    ASSERT_EQ(sender.sendData(b, 100), 0);

    std::vector<uint8_t> rr, sr;
    int64_t rrAt = 0;
    ASSERT_TRUE(RunUntil(
        [&] {
            receiver.process();
            sender.process();
            silent.process();
            if (rr.empty() && !(rr = rtcpPeerOfReceiver.receive()).empty())
                rrAt = OV_GetMilliseconds();
            if (sr.empty())
                sr = rtcpPeerOfSender.receive();
        },
        [&] { return !rr.empty() && !sr.empty(); }));
    EXPECT_GE(rrAt - start, 4900);  // the first report 5000 ms after construction

    // clang-format off
    const std::vector<uint8_t> sdes = {
        /*V=2 SC=1*/ 0x81, /*SDES*/ 202, /*length*/ 0, 4, /*ssrc = session id*/ 0x01, 0x02, 0x03, 0x04,
        /*EMAIL*/ 3, /*item length with padding*/ 10, 'v', 'e', 'x', 't', 'a', 'l', 0, 0, 0, 0};
    std::vector<uint8_t> expectedRR = {
        /*V=2 RC=1*/ 0x81, /*RR*/ 201, /*length*/ 0, 7, /*sender ssrc*/ 0, 0, 0, 0,
        /*ssrc*/ 0, 0, 0, 0, /*fraction, lost*/ 0, 0, 0, 0, /*highest seq*/ 0, 0, 0x01, 0x02,
        /*jitter*/ 0, 0, 0, 0, /*last SR*/ 0, 0, 0, 0, /*delay*/ 0, 0, 0, 0};
    // clang-format on
    expectedRR.insert(expectedRR.end(), sdes.begin(), sdes.end());
    EXPECT_EQ(rr.size(), 52u);
    EXPECT_EQ(rr, expectedRR);

    ASSERT_EQ(sr.size(), 72u);
    EXPECT_EQ(sr[0], 0x81);
    EXPECT_EQ(sr[1], 200);
    EXPECT_EQ(sr[3], 12);  // 52 bytes
    const std::vector<uint8_t> info(sr.begin() + 8, sr.begin() + 28);
    // clang-format off
    EXPECT_EQ(info, (std::vector<uint8_t>{/*ntp*/ 0, 0, 0, 0, 0, 0, 0, 0, /*rtp ts*/ 0, 0, 0, 2,
                                          /*packets*/ 0, 0, 0, 2, /*octets*/ 0, 0, 0, 224}));
    // clang-format on
    EXPECT_EQ(sr[52 + 7], 9);                         // SDES chunk SSRC = session id
    EXPECT_TRUE(rtcpPeerOfSender.receive().empty());  // role 0 sends none

    // The counts restart after a sender report.
    ASSERT_EQ(sender.sendSenderReport(), 0);
    const std::vector<uint8_t> again = rtcpPeerOfSender.receive();
    ASSERT_EQ(again.size(), 72u);
    EXPECT_EQ(std::vector<uint8_t>(again.begin() + 20, again.begin() + 28), std::vector<uint8_t>(8, 0));
}

// ---- RTP over TCP ----

// A TCP receiver session listening on a loopback port.
struct TCPListener {
    RecordingRTPListener rx;
    CRTPSession session{2, 0, nullptr, CRTPSession::kModeTCP};
    int32_t port = UnusedLoopbackPort();
    TCPListener()
    {
        session.setRTPListener(&rx);
        EXPECT_GE(session.listen("127.0.0.1", port), 0);
    }
};

int ConnectRaw(int32_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa = RawUDPPeer::loopback(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void WriteAll(int fd, const std::vector<uint8_t>& bytes, size_t from = 0, size_t count = SIZE_MAX)
{
    count = std::min(count, bytes.size() - from);
    ASSERT_EQ(::send(fd, bytes.data() + from, count, MSG_NOSIGNAL), static_cast<ssize_t>(count));
}

bool PeerClosed(int fd)
{
    pollfd p{fd, POLLIN, 0};
    char c;
    return ::poll(&p, 1, 0) == 1 && ::recv(fd, &c, 1, MSG_DONTWAIT) == 0;
}

TEST(CRTPSession, TcpSessionsExchangeFramedPacketsWithExactLengthWords)
{
    TCPListener server;
    RecordingRTPListener crx;
    CRTPSession client(1, 0, nullptr, CRTPSession::kModeTCP);
    client.setRTPListener(&crx);
    ASSERT_GE(ConnectOnLoopback(client, server.port), 0);
    EXPECT_EQ(client.connect("127.0.0.1", server.port), -1);  // one TCP client per session
    auto pump = [&] {
        client.process();
        server.session.process();
    };
    ASSERT_TRUE(RunUntil(pump, [&] { return server.rx.connects.size() == 1; }));
    EXPECT_EQ(server.rx.connects[0].first, CRTPSession::kRTPServer);
    const std::string peer = server.rx.connects[0].second;
    const int32_t peerPort = std::stoi(peer.substr(peer.find(':') + 1));
    EXPECT_EQ(server.session.connectRTP("127.0.0.1", peerPort + 1), -1);
    EXPECT_EQ(server.session.connectRTCP("127.0.0.1", peerPort), -1);

    const std::vector<uint8_t> payload = Pattern(3000);
    ASSERT_EQ(client.sendData(payload.data(), 3000), 0);
    ASSERT_TRUE(RunUntil(pump, [&] { return server.rx.packets.size() == 3; }));
    const int32_t sizes[3] = {1452, 1452, 96};
    std::vector<uint8_t> joined;
    for (int i = 0; i < 3; ++i) {
        const RTPArrival& a = server.rx.packets[static_cast<size_t>(i)];
        EXPECT_EQ(a.transport, CRTPSession::kRTPServer);
        EXPECT_EQ(a.payloadLength, sizes[i]);
        EXPECT_EQ(a.sequence, i + 1);
        EXPECT_EQ(a.bytes[0], 0x90);  // V=2, X
        EXPECT_EQ(a.bytes[12], 0x00);
        EXPECT_EQ(a.bytes[13], 0x01);  // profile 1
        EXPECT_EQ(a.bytes[14], 0x00);
        EXPECT_EQ(a.bytes[15], 0x01);  // one word
        EXPECT_EQ(LE32(a.bytes, 16), static_cast<uint32_t>(20 + sizes[i]));
        joined.insert(joined.end(), a.bytes.begin() + 20, a.bytes.end());
    }
    EXPECT_EQ(joined, payload);
    EXPECT_TRUE(RunUntil(pump, [&] { return client.getInFlightCount() == 0; }));

    // The listening side sends only to a confirmed peer.
    ASSERT_EQ(server.session.sendData(payload.data(), 10), 0);
    for (int i = 0; i < 30; ++i)
        pump();
    EXPECT_TRUE(crx.packets.empty());
    ASSERT_EQ(server.session.connectRTP("127.0.0.1", peerPort), 0);
    ASSERT_TRUE(RunUntil(pump, [&] { return crx.packets.size() == 1; }));
    EXPECT_EQ(crx.packets[0].transport, CRTPSession::kRTPClient);
    EXPECT_EQ(crx.packets[0].payloadLength, 10);

    // A second peer is refused; the first stays.
    const int second = ConnectRaw(server.port);
    ASSERT_GE(second, 0);
    EXPECT_TRUE(RunUntil(pump, [&] { return PeerClosed(second); }));
    ::close(second);
    EXPECT_EQ(server.rx.connects.size(), 1u);
}

TEST(CRTPSession, TcpPartialSendIsLoggedAndTheRestFollows)
{
    // Whether the kernel takes part of a packet depends on where its send buffer fills up. A
    // receiver that stops reading freezes that state, and a packet boundary may fall exactly at
    // the full buffer, so the test reads slower than the session sends, in steps smaller than a
    // packet, and hands over packets until one goes out in part.
    CapturedDayLog log;
    int listenFd = -1;
    int32_t port = 0;
    ASSERT_NO_FATAL_FAILURE(ListenOnLoopback(&listenFd, &port));
    const int small = 2048;
    ::setsockopt(listenFd, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
    CRTPSession client(1, 0, nullptr, CRTPSession::kModeTCP);
    client.setSocketBufferSize(1, 2048);
    ASSERT_GE(ConnectOnLoopback(client, port), 0);
    const int peer = ::accept(listenFd, nullptr, nullptr);
    ::close(listenFd);
    ASSERT_GE(peer, 0);
    ::setsockopt(peer, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));

    constexpr int32_t kPacket = 1452;
    constexpr int32_t kMostPackets = 2000;  // 10 ms apart: more than the 10 s allowed below
    const std::vector<uint8_t> payload = Pattern(kPacket * kMostPackets);
    int32_t handedOver = 0;
    std::vector<uint8_t> stream;
    auto readUpTo = [&](size_t n) {
        uint8_t buf[65536];
        const ssize_t r = ::recv(peer, buf, std::min(n, sizeof(buf)), MSG_DONTWAIT);
        if (r > 0)
            stream.insert(stream.end(), buf, buf + r);
    };
    auto partial = [&] { return log.count("warning : RTP over TCP, send partial!!\n") > 0; };
    ASSERT_TRUE(RunUntil(
        [&] {
            while (handedOver < kMostPackets && client.getQueuedCount() < 8) {
                ASSERT_EQ(client.sendData(payload.data() + kPacket * handedOver, kPacket), 0);
                ++handedOver;
            }
            client.process();
            readUpTo(64);
        },
        partial, 10000));
    const size_t wanted = static_cast<size_t>(handedOver) * (20 + kPacket);
    ASSERT_TRUE(RunUntil(
        [&] {
            client.process();
            readUpTo(65536);
        },
        [&] { return stream.size() >= wanted && client.getInFlightCount() == 0 && client.getQueuedCount() == 0; },
        10000));
    ::close(peer);

    // Every packet arrived whole, framed, in order: the stream is exactly the packets one after another.
    ASSERT_EQ(stream.size(), wanted);
    std::vector<uint8_t> joined;
    for (size_t at = 0, i = 0; at < stream.size(); at += 20 + kPacket, ++i) {
        EXPECT_EQ(stream[at], 0x90) << i;  // V=2, X
        EXPECT_EQ((stream[at + 2] << 8 | stream[at + 3]), static_cast<int>((i + 1) & 0xFFFF)) << i;
        EXPECT_EQ(LE32(stream, at + 16), static_cast<uint32_t>(20 + kPacket)) << i;
        joined.insert(joined.end(), stream.begin() + static_cast<std::ptrdiff_t>(at + 20),
                      stream.begin() + static_cast<std::ptrdiff_t>(at + 20 + kPacket));
    }
    EXPECT_TRUE(std::equal(joined.begin(), joined.end(), payload.begin()));
    EXPECT_EQ(joined.size(), wanted / (20 + kPacket) * kPacket);
    EXPECT_EQ(log.count("what the ??"), 0);
}

TEST(CRTPSession, TcpQueueRefusesAt50)
{
    TCPListener server;
    CRTPSession client(1, 0, nullptr, CRTPSession::kModeTCP);
    const uint8_t b[1] = {1};
    EXPECT_EQ(client.sendData(b, 1), -1);
    client.setSelectTimeout(5, 0);
    ASSERT_GE(client.connect("127.0.0.1", server.port), 0);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(client.sendData(b, 1), 0);
    EXPECT_EQ(client.sendData(b, 1), -2);
    EXPECT_EQ(client.getQueuedCount(), 50);
}

TEST(CRTPSession, TcpStreamReassemblesPiecesOf7And13And1452)
{
    TCPListener server;
    const int fd = ConnectRaw(server.port);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(RunUntil([&] { server.session.process(); }, [&] { return server.rx.connects.size() == 1; }));
    const std::vector<uint8_t> packet = FramedPacket(77, 1452);
    ASSERT_EQ(packet.size(), 1472u);
    // Until the session has read the piece (it holds it, unfinished).
    auto settle = [&] { ASSERT_TRUE(RunUntil([&] { server.session.process(); }, [&] { return PeerHasRead(fd); })); };
    WriteAll(fd, packet, 0, 7);
    settle();
    EXPECT_TRUE(server.rx.packets.empty());
    WriteAll(fd, packet, 7, 13);
    settle();
    EXPECT_TRUE(server.rx.packets.empty());
    WriteAll(fd, packet, 20, 1452);
    ASSERT_TRUE(RunUntil([&] { server.session.process(); }, [&] { return server.rx.packets.size() == 1; }));
    EXPECT_EQ(server.rx.packets[0].bytes, packet);
    EXPECT_EQ(server.rx.packets[0].payloadLength, 1452);

    // Two packets in one piece: two deliveries.
    std::vector<uint8_t> two = FramedPacket(78, 5);
    const std::vector<uint8_t> second = FramedPacket(79, 0);
    two.insert(two.end(), second.begin(), second.end());
    WriteAll(fd, two);
    ASSERT_TRUE(RunUntil([&] { server.session.process(); }, [&] { return server.rx.packets.size() == 3; }));
    EXPECT_EQ(server.rx.packets[1].sequence, 78);
    EXPECT_EQ(server.rx.packets[1].payloadLength, 5);
    EXPECT_EQ(server.rx.packets[2].sequence, 79);
    EXPECT_EQ(server.rx.packets[2].payloadLength, 0);

    // A framed packet beyond a pooled packet's 5120 bytes is consumed and handed on empty.
    WriteAll(fd, FramedPacket(80, 6000));
    WriteAll(fd, FramedPacket(81, 1));
    ASSERT_TRUE(RunUntil([&] { server.session.process(); }, [&] { return server.rx.packets.size() == 5; }));
    EXPECT_EQ(server.rx.packets[3].payloadLength, 0);
    EXPECT_EQ(server.rx.packets[4].sequence, 81);
    ::close(fd);
}

TEST(CRTPSession, TcpFramingFaultIsLoggedOnceAndClosesTheConnection)
{
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"without X", {0x80, 97, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 24, 0, 0, 0, 1, 2, 3, 4}},
        {"profile 2", {0x90, 97, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 24, 0, 0, 0, 1, 2, 3, 4}},
        {"length below header", {0x90, 97, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 19, 0, 0, 0, 1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedDayLog log;
        TCPListener server;
        const int fd = ConnectRaw(server.port);
        ASSERT_GE(fd, 0);
        WriteAll(fd, FramedPacket(1, 4));
        WriteAll(fd, c.bytes);
        ASSERT_TRUE(RunUntil([&] { server.session.process(); }, [&] { return PeerClosed(fd); }));
        WriteAll(fd, c.bytes);  // may be refused by now; nothing more is read either way
        for (int i = 0; i < 10; ++i)
            server.session.process();
        EXPECT_EQ(server.rx.packets.size(), 1u);
        EXPECT_EQ(log.count("wrong protocol: extenstion detection fault while over TCP! \n"), 1);
        EXPECT_EQ(server.rx.closes, std::vector<int32_t>{CRTPSession::kRTPServer});
        ::close(fd);
    }
}

// A TCP client session and a plain listening socket on loopback for it to connect to.
struct TcpClientOnLoopback {
    RecordingRTPListener rx;
    CRTPSession client{5, 0, nullptr, CRTPSession::kModeTCP};
    int lfd = -1;
    int32_t port = 0;
    TcpClientOnLoopback() { client.setRTPListener(&rx); }
    ~TcpClientOnLoopback()
    {
        if (lfd >= 0)
            ::close(lfd);
    }
    // Connects the session; the server's end of the connection, or -1.
    int Connect() { return ConnectOnLoopback(client, port) >= 0 ? ::accept(lfd, nullptr, nullptr) : -1; }
};

TEST(CRTPSession, TcpClientFramingFaultClosesItsTransport)
{
    CapturedDayLog log;
    TcpClientOnLoopback c;
    ASSERT_NO_FATAL_FAILURE(ListenOnLoopback(&c.lfd, &c.port));
    const int fd = c.Connect();
    ASSERT_GE(fd, 0);
    WriteAll(fd, std::vector<uint8_t>(40, 0x80));
    ASSERT_TRUE(RunUntil([&] { c.client.process(); }, [&] { return !c.rx.closes.empty(); }));
    EXPECT_EQ(c.client.getTransport(CRTPSession::kRTPClient)->getSocket(), TP_INVALID_SOCKET);
    EXPECT_EQ(log.count("wrong protocol"), 1);
    EXPECT_TRUE(c.rx.packets.empty());
    ::close(fd);
}

TEST(CRTPSession, ConnectAfterAClientFramingFaultStartsClean)
{
    CapturedDayLog log;
    TcpClientOnLoopback c;
    ASSERT_NO_FATAL_FAILURE(ListenOnLoopback(&c.lfd, &c.port));
    const int first = c.Connect();
    ASSERT_GE(first, 0);
    WriteAll(first, FramedPacket(1, 4));
    WriteAll(first, std::vector<uint8_t>(40, 0x80));
    ASSERT_TRUE(RunUntil([&] { c.client.process(); }, [&] { return !c.rx.closes.empty(); }));
    ASSERT_EQ(c.rx.packets.size(), 1u);

    const int second = c.Connect();
    ASSERT_GE(second, 0);
    WriteAll(second, FramedPacket(2, 4));
    ASSERT_TRUE(RunUntil([&] { c.client.process(); }, [&] { return c.rx.packets.size() == 2; }));
    EXPECT_EQ(log.count("wrong protocol"), 1);
    // A live client still refuses a second connect.
    EXPECT_EQ(c.client.connect("127.0.0.1", c.port), -1);
    ::close(first);
    ::close(second);
}

TEST(CRTPSession, StrayCallbacksAreLoggedAndASecondPeerIsRefused)
{
    CapturedDayLog log;
    CRTPSession s(1, 0, nullptr, CRTPSession::kModeTCP);
    EXPECT_EQ(s.onSendDataAck(100, 0, 42, 0), 0);
    EXPECT_EQ(log.count("what the ??\n"), 1);
    EXPECT_EQ(s.onConnect(101, 3, "127.0.0.1", 5), 0);
    EXPECT_EQ(log.count("onConnect wtf? \n"), 1);
    EXPECT_EQ(s.onConnect(102, 3, "127.0.0.1", 5), 0);
    EXPECT_EQ(s.onConnect(100, 4, "127.0.0.1", 6), -1);  // the first peer stays
    EXPECT_EQ(s.connectRTP("127.0.0.1", 5), 0);
}

}  // namespace
