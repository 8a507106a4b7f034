/*
 * Drives the server over real loopback sockets in raw and in socket-object mode. Recording
 * listeners collect what the sessions deliver, plain UDP or TCP sockets play the remote side, and
 * the return value of poll() tells work from idleness. Tests that need several passes repeat
 * poll() until a condition holds, while those about a single pass call it once and check exactly
 * what that pass took. Covered are slot handling, idling across threads, draining, pacing, and the
 * sets following their sessions.
 */
#include "base/rtp/crtpserverbase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "base/net/tp_test_support.h"
#include "base/rtp/rtp_test_support.h"
#include "base/test/wait_until.h"

namespace {

// Builds 13 bytes: a 12-byte header and one payload byte. 0x80 announces neither CSRC entries nor
// an extension, so the header length stays 12. The sequence goes high byte first: 258 becomes 1,
// 2.
std::vector<uint8_t> RtpDatagram(uint16_t sequence)
{
    return {/*V=2*/ 0x80,
            /*PT*/ 96,
            /*seq*/ static_cast<uint8_t>(sequence >> 8),
            static_cast<uint8_t>(sequence),
            /*ts*/ 0,
            0,
            0,
            1,
            /*ssrc*/ 0,
            0,
            0,
            2,
            /*payload*/ 0xEE};
}

// With no socket in the sets, maxSocket_ is 0 and poll() returns before it waits, in both modes.
TEST(CRTPServerBase, ServerWithoutSessionsIsIdle)
{
    for (int32_t mode : {CRTPServerBase::kModeRaw, CRTPServerBase::kModeSocketObjects}) {
        CRTPServerBase server(nullptr, mode);
        EXPECT_EQ(server.poll(), 1);
        // A session without transports gives no socket to wait on.
        CRTPSession session(1, 0, nullptr, CRTPSession::kModeUDP);
        EXPECT_EQ(server.addSession(&session), 0);
        EXPECT_EQ(server.poll(), 1);
        EXPECT_EQ(server.removeSession(0), 0);
    }
}

// The polling thread's idle: it lasts until sockets come or the server is woken.
TEST(CRTPServerBase, AServerWithoutSocketsIdlesUntilASessionBringsSomeOrItIsWoken)
{
    // 86400000 ms, far beyond the patience of the test: an idle that ends must have been ended by
    // the event, not by its time-out.
    const uint32_t kDay = 24u * 3600 * 1000;
    CRTPServerBase server(new CThreadMutex(), CRTPServerBase::kModeRaw);
    CRTPSession bare(1, 0, nullptr, CRTPSession::kModeUDP);
    ASSERT_EQ(server.addSession(&bare), 0);
    EXPECT_TRUE(server.idleWithoutSockets(1));  // a session without transports gives none

    CRTPSession listening(2, 0, nullptr, CRTPSession::kModeUDP);
    ASSERT_GE(listening.listen("127.0.0.1", FreeUDPPortPair()), 0);
    // -1 stands for a wait that has not returned yet; 0 and 1 are the two results.
    std::atomic<int> idled{-1};
    std::thread poller([&] { idled = server.idleWithoutSockets(kDay) ? 1 : 0; });
    // Depending on which thread is first, the poller sees the sockets at its check (0) or is woken
    // by them (1). The test therefore asks whether it ended and not with which value.
    ASSERT_EQ(server.addSession(&listening), 1);
    const bool ended = WaitUntil([&] { return idled.load() != -1; });
    // Without the wake a failing test would hang in join() for a day instead of reporting.
    if (!ended) {
        server.wake();
    }
    poller.join();
    EXPECT_TRUE(ended);                             // woken by the new sockets, or it saw them before it began to idle
    EXPECT_FALSE(server.idleWithoutSockets(kDay));  // sockets: back at once to polling

    // Sockets that came and went while the poller was busy end its next idle at once, so that a
    // change made between a poll and the idle is never slept through.
    ASSERT_EQ(server.removeSession(1), 0);
    // Reset before the thread starts, or WaitUntil would be satisfied by the earlier result.
    idled = -1;
    std::thread late([&] { idled = server.idleWithoutSockets(kDay) ? 1 : 0; });
    const bool endedAtOnce = WaitUntil([&] { return idled.load() != -1; });
    if (!endedAtOnce) {
        server.wake();
    }
    late.join();
    EXPECT_TRUE(endedAtOnce);

    idled = -1;
    std::thread stopped([&] { idled = server.idleWithoutSockets(kDay) ? 1 : 0; });
    // May run before the thread has begun to wait; the event has to remember it. The result is 1
    // because wake() brings no sockets.
    server.wake();
    stopped.join();
    EXPECT_EQ(idled.load(), 1);
    EXPECT_EQ(server.removeSession(0), 0);
}

// 1025 sessions for 1024 slots, none with transports, so no descriptors are used up.
TEST(CRTPServerBase, SlotsFillUpTo1024AndAreReused)
{
    CRTPServerBase server(new CThreadMutex(), CRTPServerBase::kModeRaw);
    std::vector<std::unique_ptr<CRTPSession>> sessions;
    for (int32_t i = 0; i < 1025; ++i)
        sessions.push_back(std::make_unique<CRTPSession>(i, 0, nullptr, CRTPSession::kModeUDP));
    for (int32_t i = 0; i < 1024; ++i)
        ASSERT_EQ(server.addSession(sessions[static_cast<size_t>(i)].get()), i);
    // The table is full: the extra session is refused and the count stays at 1024.
    EXPECT_EQ(server.addSession(sessions[1024].get()), -1);
    EXPECT_EQ(server.getSessionCount(), 1024);
    EXPECT_EQ(server.removeSession(5), 0);
    // Emptying a slot twice, and the indexes just outside 0..1023, must fail without changing the
    // count.
    EXPECT_EQ(server.removeSession(5), -1);
    EXPECT_EQ(server.removeSession(-1), -1);
    EXPECT_EQ(server.removeSession(1024), -1);
    // Slot 5 is the one gap, so the session refused before now lands there.
    EXPECT_EQ(server.addSession(sessions[1024].get()), 5);
    EXPECT_EQ(server.getSessionCount(), 1024);
}

TEST(CRTPServerBase, RawModeDrainsRtpInOnePassAndReadsOneRtcpDatagramPerPass)
{
    RecordingRTPListener rx;
    CRTPSession session(4, 0, nullptr, CRTPSession::kModeUDP);
    session.setRTPListener(&rx);
    session.setRTCPListener(&rx);
    const int32_t port = FreeUDPPortPair();
    ASSERT_GE(session.listen("127.0.0.1", port), 0);
    CRTPServerBase server(nullptr, CRTPServerBase::kModeRaw);
    // An upper limit only: the datagrams are queued before poll(), so the wait ends at once.
    server.setSelectTimeout(1, 0);
    ASSERT_EQ(server.addSession(&session), 0);

    RawUDPPeer peer;
    // All ten have to be queued before the single poll() below, or the drain could end early and
    // the count of 10 would fail.
    for (uint16_t seq = 1; seq <= 10; ++seq)
        ASSERT_TRUE(peer.sendQueued(port, RtpDatagram(seq)));
    // The length field counts 32-bit words less one: 1 means 2 words, the 8 bytes given here.
    const std::vector<uint8_t> rr = {/*V=2*/ 0x80, /*RR*/ 201, /*length*/ 0, 1, /*ssrc*/ 0, 0, 0, 3};
    // listen() opened the RTCP server one port above the RTP one.
    ASSERT_TRUE(peer.sendQueued(port + 1, rr));
    ASSERT_TRUE(peer.sendQueued(port + 1, rr));

    EXPECT_EQ(server.poll(), 0);
    ASSERT_EQ(rx.packets.size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(rx.packets[i].sequence, i + 1);
        EXPECT_EQ(rx.packets[i].transport, CRTPSession::kRTPServer);
        // 13 bytes received less the 12-byte header.
        EXPECT_EQ(rx.packets[i].payloadLength, 1);
    }
    EXPECT_EQ(rx.rtcp.size(), 1u);
    // The second report was left in the socket, which epoll therefore reports as ready again
    // without any new arrival.
    EXPECT_EQ(server.poll(), 0);
    EXPECT_EQ(rx.rtcp.size(), 2u);
    EXPECT_EQ(rx.rtcp[1].second, rr);
    // A zero time-out lets the closing idle pass return immediately.
    server.setSelectTimeout(0, 0);
    EXPECT_EQ(server.poll(), 1);
    EXPECT_EQ(server.removeSession(0), 0);
}

// The sockets join the server's wait set with their session and leave it with it: a removed
// session's datagrams stay unread, and the session is served again once it is back, in any slot.
TEST(CRTPServerBase, RawModeSocketsLeaveAndRejoinWithTheirSession)
{
    RecordingRTPListener rx;
    CRTPSession kept(1, 0, nullptr, CRTPSession::kModeUDP);
    CRTPSession moved(2, 0, nullptr, CRTPSession::kModeUDP);
    for (CRTPSession* s : {&kept, &moved})
        s->setRTPListener(&rx);
    const int32_t keptPort = FreeUDPPortPair();
    ASSERT_GE(kept.listen("127.0.0.1", keptPort), 0);
    const int32_t movedPort = FreeUDPPortPair();
    ASSERT_GE(moved.listen("127.0.0.1", movedPort), 0);
    CRTPServerBase server(nullptr, CRTPServerBase::kModeRaw);
    server.setSelectTimeout(0, 200000);
    ASSERT_EQ(server.addSession(&kept), 0);
    ASSERT_EQ(server.addSession(&moved), 1);

    RawUDPPeer peer;
    // The session itself keeps listening, so the datagram sent next queues in its socket although
    // the server no longer looks at it.
    ASSERT_EQ(server.removeSession(1), 0);
    peer.sendTo(movedPort, RtpDatagram(1));
    peer.sendTo(keptPort, RtpDatagram(2));
    // Both datagrams have been sent, but just the kept session's socket is in the wait set, so
    // sequence 2 arrives alone.
    EXPECT_EQ(server.poll(), 0);
    ASSERT_EQ(rx.packets.size(), 1u);
    EXPECT_EQ(rx.packets[0].sequence, 2u);
    server.setSelectTimeout(0, 0);
    EXPECT_EQ(server.poll(), 1);  // the removed session's datagram does not wake the server

    ASSERT_EQ(server.removeSession(0), 0);
    ASSERT_EQ(server.addSession(&moved), 0);  // back, in the other slot
    server.setSelectTimeout(0, 200000);
    // Sequence 1 has waited in the socket since the removal. Putting the session back makes its
    // socket ready at once, so the older number is delivered after 2.
    EXPECT_EQ(server.poll(), 0);
    ASSERT_EQ(rx.packets.size(), 2u);
    EXPECT_EQ(rx.packets[1].sequence, 1u);
    // Slot 0 is taken by the other session, so this one returns in slot 1: the two have changed
    // places.
    ASSERT_EQ(server.addSession(&kept), 1);
    peer.sendTo(keptPort, RtpDatagram(3));
    EXPECT_EQ(server.poll(), 0);
    ASSERT_EQ(rx.packets.size(), 3u);
    EXPECT_EQ(rx.packets[2].sequence, 3u);
    EXPECT_EQ(server.removeSession(0), 0);
    EXPECT_EQ(server.removeSession(1), 0);
}

// Receives on 64 sessions while one of them also sends, to show that pacing and receiving go on
// side by side in the same passes.
TEST(CRTPServerBase, RawModeServes64SessionsAndPacesTheirSends)
{
    constexpr int kSessions = 64;
    RecordingRTPListener rx;
    std::vector<std::unique_ptr<CRTPSession>> sessions;
    std::vector<int32_t> ports;
    CRTPServerBase server(new CThreadMutex(), CRTPServerBase::kModeRaw);
    RawUDPPeer sink;
    for (int i = 0; i < kSessions; ++i) {
        auto s = std::make_unique<CRTPSession>(i, 0, nullptr, CRTPSession::kModeUDP);
        s->setRTPListener(&rx);
        const int32_t port = FreeUDPPortPair();
        ASSERT_GE(s->listen("127.0.0.1", port), 0);
        ports.push_back(port);
        // The sessions are added in order to an empty server, so slot, session id and index in
        // ports agree. The checks below count on that.
        ASSERT_EQ(server.addSession(s.get()), i);
        sessions.push_back(std::move(s));
    }
    // Session 0 also sends: its RTP client is added by a rebuild.
    ASSERT_GE(sessions[0]->connectRTP("127.0.0.1", sink.port()), 0);
    // The new client socket joins the wait set here; addSession had seen the session before it
    // existed.
    server.rebuildSockets();
    const uint8_t b[5] = {1, 2, 3, 4, 5};
    // Five bytes fit in one packet, so the two calls queue two packets and sent must reach 2.
    ASSERT_EQ(sessions[0]->sendData(b, 5), 0);
    ASSERT_EQ(sessions[0]->sendData(b, 5), 0);

    RawUDPPeer peer;
    // Three rounds over 64 sessions make 192 datagrams.
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < kSessions; ++i)
            peer.sendTo(ports[static_cast<size_t>(i)], RtpDatagram(static_cast<uint16_t>(round + 1)));
    int sent = 0;
    // A single pass is not enough: the second queued packet has to wait until the pacing interval
    // has passed since the first.
    ASSERT_TRUE(RunUntil(
        [&] {
            server.poll();
            while (!sink.receive().empty())
                ++sent;
        },
        [&] { return rx.packets.size() == 3 * kSessions && sent == 2; }));
    // The total alone could hide one session served twice and another missed, hence the count for
    // each.
    std::vector<int> perSession(kSessions, 0);
    for (const auto& a : rx.packets)
        ++perSession[static_cast<size_t>(a.session)];
    EXPECT_EQ(perSession, std::vector<int>(kSessions, 3));
    for (int i = 0; i < kSessions; ++i)
        EXPECT_EQ(server.removeSession(i), 0);
    // The last removal empties the sets, so this pass is idle without waiting.
    EXPECT_EQ(server.poll(), 1);
}

TEST(CRTPServerBase, SocketObjectModeCarriesTcpSessionsAndSkipsUdpOnes)
{
    CRTPServerBase server(new CThreadMutex(), CRTPServerBase::kModeSocketObjects);
    RecordingRTPListener udpRx;
    CRTPSession udp(9, 0, nullptr, CRTPSession::kModeUDP);
    udp.setRTPListener(&udpRx);
    const int32_t udpPort = FreeUDPPortPair();
    ASSERT_GE(udp.listen("127.0.0.1", udpPort), 0);
    // The UDP session takes slot 0, ahead of the TCP ones, so the server has to pass over it to
    // reach them.
    ASSERT_EQ(server.addSession(&udp), 0);

    RecordingRTPListener serverRx, clientRx;
    CRTPSession listening(1, 0, nullptr, CRTPSession::kModeTCP);
    listening.setRTPListener(&serverRx);
    const int32_t port = UnusedLoopbackPort();
    ASSERT_GE(listening.listen("127.0.0.1", port), 0);
    CRTPSession connecting(2, 0, nullptr, CRTPSession::kModeTCP);
    connecting.setRTPListener(&clientRx);
    ASSERT_GE(ConnectOnLoopback(connecting, port), 0);
    ASSERT_EQ(server.addSession(&listening), 1);
    ASSERT_EQ(server.addSession(&connecting), 2);

    auto pump = [&] { server.poll(); };
    // Polling completes the connection; the listening session then reports its peer to the
    // listener.
    ASSERT_TRUE(RunUntil(pump, [&] { return serverRx.connects.size() == 1; }));
    const uint8_t b[3000] = {};
    ASSERT_EQ(connecting.sendData(b, 3000), 0);
    // Over TCP a header takes 20 bytes: 12, plus 4 for the extension header and 4 for its length
    // word. The 3000 bytes travel as 1452 + 1452 + 96, hence three packets with 96 in the last.
    ASSERT_TRUE(RunUntil(pump, [&] { return serverRx.packets.size() == 3; }));
    EXPECT_EQ(serverRx.packets[2].payloadLength, 96);
    // A packet stays in flight until its send is acknowledged, so reaching 0 shows that all three
    // were reported as fully sent.
    EXPECT_TRUE(RunUntil(pump, [&] { return connecting.getInFlightCount() == 0; }));

    // The listening side may answer once the owner confirms the peer, with the same address and
    // port that onConnect reported. The port is the part after the colon.
    const std::string peer = serverRx.connects[0].second;
    ASSERT_EQ(listening.connectRTP("127.0.0.1", std::stoi(peer.substr(peer.find(':') + 1))), 0);
    ASSERT_EQ(listening.sendData(b, 100), 0);
    ASSERT_TRUE(RunUntil(pump, [&] { return clientRx.packets.size() == 1; }));
    EXPECT_EQ(clientRx.packets[0].transport, CRTPSession::kRTPClient);

    RawUDPPeer udpPeer;
    udpPeer.sendTo(udpPort, RtpDatagram(1));
    // Twenty passes give the datagram ample chance to be delivered by mistake; the session's UDP
    // mode must keep it unread.
    for (int i = 0; i < 20; ++i)
        pump();
    EXPECT_TRUE(udpRx.packets.empty());
}

// One session loses its stream to bytes that are not framed, while the other session of the same
// server has to keep working.
TEST(CRTPServerBase, SocketObjectModeRebuildsAfterAFramingFaultClosesAClient)
{
    CapturedDayLog log;
    CRTPServerBase server(nullptr, CRTPServerBase::kModeSocketObjects);
    RecordingRTPListener rx;
    CRTPSession listening(1, 0, nullptr, CRTPSession::kModeTCP);
    listening.setRTPListener(&rx);
    const int32_t port = UnusedLoopbackPort();
    ASSERT_GE(listening.listen("127.0.0.1", port), 0);
    ASSERT_EQ(server.addSession(&listening), 0);

    // A broken media server: accepts and sends bytes without the length extension.
    int lfd = -1;
    int32_t listenPort = 0;
    ASSERT_NO_FATAL_FAILURE(ListenOnLoopback(&lfd, &listenPort));
    RecordingRTPListener brokenRx;
    CRTPSession broken(2, 0, nullptr, CRTPSession::kModeTCP);
    broken.setRTPListener(&brokenRx);
    ASSERT_GE(ConnectOnLoopback(broken, listenPort), 0);
    ASSERT_EQ(server.addSession(&broken), 1);
    // The test itself is the remote end here: it holds the accepted socket and writes the raw
    // bytes.
    const int fd = ::accept(lfd, nullptr, nullptr);
    ASSERT_GE(fd, 0);
    // A good peer of the other session, connected before the fault so that no descriptor
    // number freed by the fault is taken again.
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to = RawUDPPeer::loopback(port);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&to), sizeof(to)), 0);
    ASSERT_TRUE(RunUntil([&] { server.poll(); }, [&] { return rx.connects.size() == 1; }));

    // The first byte, 0x80, lacks the extension bit 0x10 that framing needs. 24 bytes cover the
    // 20-byte header, so the fault is found at once instead of waiting for more data.
    const std::vector<uint8_t> junk(24, 0x80);
    ASSERT_EQ(::send(fd, junk.data(), junk.size(), MSG_NOSIGNAL), 24);
    ASSERT_TRUE(RunUntil([&] { server.poll(); }, [&] { return !brokenRx.closes.empty(); }));
    // The faulty bytes are dropped with the stream, so further passes must not log them again.
    EXPECT_EQ(log.count("wrong protocol"), 1);

    // The other session still works: the closed socket left the sets.
    const std::vector<uint8_t> packet = FramedPacket(5, 10);
    ASSERT_EQ(::send(client, packet.data(), packet.size(), MSG_NOSIGNAL), static_cast<ssize_t>(packet.size()));
    ASSERT_TRUE(RunUntil([&] { server.poll(); }, [&] { return rx.packets.size() == 1; }));
    EXPECT_EQ(rx.packets[0].bytes, packet);
    ::close(client);
    ::close(fd);
    ::close(lfd);
}

}  // namespace
