/*
 * Drives the client against a real server object or a raw slow peer over loopback, all on one
 * thread. Nothing moves unless a test polls, so tests can queue rows or prepare a peer's close and
 * know that the client has not reacted yet. PollUntil alternates the polls until the expected
 * callback has been recorded. The recorded lock depth shows which callbacks run with the client's
 * lock held.
 */
#include "base/net/tptcpclient.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <deque>
#include <string>

#include "base/net/tp_test_support.h"
#include "base/net/tptcpserver.h"
#include "base/test/fd_count.h"

namespace {

// A server listening on an ephemeral loopback port with a recording listener.
struct Server {
    // Declared before the server, which keeps a pointer to it, so it is built first and destroyed
    // last.
    RecordingListener listener;
    TPTCPServer server{&listener, 1};
    int32_t port = 0;
    Server()
    {
        // Port 0 lets the kernel pick a free port, which is then read back.
        EXPECT_GE(server.listen("127.0.0.1", 0), 0);
        port = server.getBoundPort();
    }
};

int32_t connectClient(TPTCPClient& client, int32_t port)
{
    // connect waits at most the select time-out, so it gets 3 s for the handshake; going back to 0
    // keeps later polls from waiting.
    client.setSelectTimeout(3, 0);
    const int32_t s = client.connect("127.0.0.1", port);
    client.setSelectTimeout(0, 0);
    return s;
}

TEST(TPTCPClient, RoundTripWithServerOnLoopback)
{
    // The inner scope destroys the client and the server, so the count at the end shows whether
    // each descriptor was given back.
    const int fdsBefore = OpenDescriptorCount();
    {
        Server srv;
        RecordingListener cl;
        auto* lock = new DepthMutex();
        cl.lock = lock;
        TPTCPClient client(2, &cl, lock);
        const int32_t s = connectClient(client, srv.port);
        ASSERT_GE(s, 0);
        EXPECT_EQ(client.getSocket(), s);
        ASSERT_TRUE(PollUntil({&srv.server, &client}, [&] { return srv.listener.count("connect") == 1; }));
        EXPECT_EQ(srv.listener.events[0].text, "127.0.0.1");
        const int32_t cid = srv.listener.lastConnection;
        EXPECT_GT(cid, 0);

        static const char hello[] = "hello";
        const int32_t sendId = client.Send(0, hello, 5);
        EXPECT_GT(sendId, 0);
        ASSERT_TRUE(PollUntil({&srv.server, &client}, [&] { return srv.listener.received[cid] == "hello"; }));
        // The client records the acknowledgement in the same poll that sends the row, so it is
        // there before the server can have read the bytes.
        ASSERT_EQ(cl.count("ack"), 1);
        const TPEvent& ack = cl.events.back();
        EXPECT_EQ(ack.sendId, sendId);
        // A value of 0 means the row has gone out whole; a partly sent row reports a positive
        // count.
        EXPECT_EQ(ack.value, 0);
        EXPECT_EQ(ack.lockDepth, 1);

        static const char answer[] = "world!";
        EXPECT_GT(srv.server.Send(cid, answer, 6), 0);
        // Client data is recorded under the socket number, because receiveOnce passes that as the
        // connection.
        ASSERT_TRUE(PollUntil({&srv.server, &client}, [&] { return cl.received[s] == "world!"; }));
        EXPECT_EQ(cl.events.back().kind, "data");
        EXPECT_EQ(cl.events.back().lockDepth, 1);
        EXPECT_EQ(srv.listener.count("ack"), 1);
        EXPECT_EQ(client.close(), 0);
        EXPECT_EQ(client.getSocket(), TP_INVALID_SOCKET);
        // A closed object answers poll with -1 instead of 0.
        EXPECT_EQ(client.poll(), -1);
    }
    EXPECT_EQ(OpenDescriptorCount(), fdsBefore);
}

TEST(TPTCPClient, ConnectWhereNothingListensFailsAndLeavesNoSocket)
{
    const int fdsBefore = OpenDescriptorCount();
    RecordingListener cl;
    TPTCPClient client(&cl, 2);
    const int64_t start = OV_GetMilliseconds();
    EXPECT_EQ(connectClient(client, UnusedLoopbackPort()), -1);
    EXPECT_LT(OV_GetMilliseconds() - start, 30000);  // refused at once, not left to a time-out
    EXPECT_EQ(client.getSocket(), TP_INVALID_SOCKET);
    EXPECT_EQ(client.connect("", 80), -1);
    EXPECT_EQ(OpenDescriptorCount(), fdsBefore);
}

TEST(TPTCPClient, ConnectFromAPortInUseGivesMinus10)
{
    Server srv;
    TPTCPClient client(nullptr, 2);
    client.setSelectTimeout(3, 0);
    // The server's own listening port serves as the local port, so the bind fails before any
    // connection is tried.
    EXPECT_EQ(client.connectFrom("127.0.0.1", srv.port, "127.0.0.1", srv.port), -10);
    EXPECT_EQ(client.getSocket(), TP_INVALID_SOCKET);
    const int32_t local = UnusedLoopbackPort();
    ASSERT_GE(client.connectFrom("127.0.0.1", local, "127.0.0.1", srv.port), 0);
    ASSERT_TRUE(PollUntil({&srv.server}, [&] { return srv.listener.count("connect") == 1; }));
    // The server reports the peer's port, which proves that the requested local port was really
    // bound.
    EXPECT_EQ(srv.listener.events[0].value, local);
}

TEST(TPTCPClient, QueueLimitRefusesTheEleventhRowUntilAPollSendsThem)
{
    Server srv;
    RecordingListener cl;
    TPTCPClient client(&cl, 2);
    EXPECT_EQ(client.setMaxSendQueue(10), 0);
    static const char byte[] = "z";
    // Without a socket rows still queue.
    for (int i = 0; i < 10; ++i)
        ASSERT_GT(client.Send(0, byte, 1), 0) << i;
    EXPECT_EQ(client.Send(0, byte, 1), -1);
    // Clears the ten rows queued without a socket, so that the count starts again at zero once
    // connected.
    client.clearSendQueue();
    ASSERT_GE(connectClient(client, srv.port), 0);
    // There is no poll between these sends, so all ten rows are still queued when the eleventh
    // arrives.
    for (int i = 0; i < 10; ++i)
        ASSERT_GT(client.Send(0, byte, 1), 0) << i;
    EXPECT_EQ(client.Send(0, byte, 1), -1);
    ASSERT_TRUE(PollUntil({&srv.server, &client}, [&] { return cl.count("ack") == 10; }));
    EXPECT_GT(client.Send(0, byte, 1), 0);
}

TEST(TPTCPClient, PeerCloseGivesOneOnCloseAndDropsQueuedRowsWithoutAck)
{
    Server srv;
    RecordingListener cl;
    auto* lock = new DepthMutex();
    cl.lock = lock;
    TPTCPClient client(2, &cl, lock);
    const int32_t s = connectClient(client, srv.port);
    ASSERT_GE(s, 0);
    ASSERT_TRUE(PollUntil({&srv.server}, [&] { return srv.listener.count("connect") == 1; }));
    EXPECT_EQ(srv.server.closeConnection(srv.listener.lastConnection), 0);
    srv.server.poll();  // carries out the close
    // Waits for the close to arrive, so that the client's first poll is sure to meet it. Without
    // this, the two rows could be sent and acknowledged first.
    pollfd closed{client.getSocket(), POLLRDHUP, 0};
    ASSERT_EQ(::poll(&closed, 1, 30000), 1);  // the peer's close has reached the client's socket
    static const char rows[] = "abc";
    client.Send(0, rows, 3);
    client.Send(0, rows, 3);
    // The socket may well be writable too, but poll receives first and skips sending once the
    // connection is lost.
    ASSERT_TRUE(PollUntil({&client}, [&] { return cl.count("close") == 1; }));
    EXPECT_EQ(cl.events.back().connection, s);
    // Depth 0 shows that the lock was released around onClose, while onData and the
    // acknowledgements see depth 1.
    EXPECT_EQ(cl.events.back().lockDepth, 0);
    EXPECT_EQ(cl.count("ack"), 0);
    EXPECT_TRUE(client.getSendQueue(0)->empty());
    EXPECT_EQ(client.getSocket(), TP_INVALID_SOCKET);
    EXPECT_EQ(client.poll(), -1);
    // The poll after the loss must not report the close a second time.
    EXPECT_EQ(cl.count("close"), 1);
}

// A raw peer that accepts one connection with a tiny receive buffer and reads slowly.
struct SlowPeer {
    int listenFd = -1;
    int fd = -1;
    int32_t port = 0;
    std::string got;
    SlowPeer()
    {
        listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
        // Set on the listening socket before listen, because an accepted socket takes its buffer
        // size from there.
        const int small = 2048;
        ::setsockopt(listenFd, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listenFd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
        ::listen(listenFd, 1);
        socklen_t len = sizeof(sa);
        ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&sa), &len);
        port = ntohs(sa.sin_port);
    }
    ~SlowPeer()
    {
        if (fd >= 0)
            ::close(fd);
        ::close(listenFd);
    }
    void accept() { fd = ::accept(listenFd, nullptr, nullptr); }
    // n may be at most 4096, the size of the buffer. MSG_DONTWAIT returns at once when nothing has
    // arrived, so the client, on the same thread, gets its turn.
    void readSome(int n)
    {
        char buf[4096];
        const ssize_t r = ::recv(fd, buf, static_cast<size_t>(n), MSG_DONTWAIT);
        if (r > 0)
            got.append(buf, static_cast<size_t>(r));
    }
};

TEST(TPTCPClient, LargeRowToSlowPeerIsReportedInPartsThenWithZero)
{
    SlowPeer peer;
    RecordingListener cl;
    TPTCPClient client(&cl, 2);
    client.setSocketBufferSize(1, 4096);
    ASSERT_GE(connectClient(client, peer.port), 0);
    // Does not block: the kernel completed the connection from the backlog when the client
    // connected.
    peer.accept();
    std::string data(100000, '\0');
    // Neighbouring bytes differ by 7 modulo 256 and the pattern repeats only every 256 bytes, so
    // most lost or repeated pieces would show up in the final comparison. Byte 37, for example,
    // holds 259 - 256 = 3.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    const int32_t sendId = client.Send(0, data.data(), static_cast<int32_t>(data.size()));
    // The peer takes at most 1500 bytes a round, so the client keeps running into full buffers and
    // has to send the row in parts.
    ASSERT_TRUE(PollUntil(
        {&client}, [&] { return cl.count("ack") > 0 && cl.events.back().value == 0; }, 10000,
        [&] { peer.readSome(1500); }));
    int partial = 0;
    int64_t partialBytes = 0;
    for (const auto& e : cl.events) {
        ASSERT_EQ(e.sendId, sendId);
        if (e.value > 0) {
            ++partial;
            partialBytes += e.value;
        }
    }
    EXPECT_GT(partial, 0);
    // The last part is reported as 0 rather than with its size, so the positive values add up to
    // less than the whole row.
    EXPECT_LT(partialBytes, 100000);
    // The client has handed over everything by now; only the bytes still in the kernel's buffers
    // remain to be read.
    while (peer.got.size() < data.size() && PollUntil({}, [] { return true; }))
        peer.readSome(4096);
    EXPECT_EQ(peer.got, data);
}

TEST(TPTCPClient, ListenerDroppingPartialRowDropsEveryRowOfTheConnection)
{
    SlowPeer peer;
    RecordingListener cl;
    // A non-zero answer to a partial report gives the row up. The rows behind it must go too, as
    // the peer would otherwise read "tail" as part of the cut row.
    cl.ackHook = [](int32_t, int32_t, int32_t bytes) { return bytes > 0 ? 1 : 0; };
    TPTCPClient client(&cl, 2);
    client.setSocketBufferSize(1, 4096);
    ASSERT_GE(connectClient(client, peer.port), 0);
    peer.accept();
    std::string big(200000, 'b');
    client.Send(0, big.data(), static_cast<int32_t>(big.size()));
    client.Send(0, "tail", 4);
    // Exactly one report: the partial one for the big row. "tail" is dropped without any.
    ASSERT_TRUE(PollUntil({&client}, [&] { return cl.count("ack") == 1; }));
    EXPECT_GT(cl.events[0].value, 0);
    EXPECT_TRUE(client.getSendQueue(0)->empty());
}

TEST(TPTCPClient, CloseInsideOnDataAndSendFromOnData)
{
    Server srv;
    RecordingListener cl;
    TPTCPClient client(&cl, 2);  // default CNullMutex
    std::deque<std::string> kept;
    cl.dataHook = [&](int32_t, const char* data, int32_t length) {
        if (std::string(data, static_cast<size_t>(length)).find("bye") != std::string::npos) {
            // Closes the object in the middle of its own poll, which must then leave the vanished
            // socket alone.
            client.close();
            return 0;
        }
        // The bytes given to onData lie in the receive buffer, which the next receive overwrites.
        // The deque keeps its own copy, and adding to its end does not move earlier strings.
        kept.emplace_back(data, static_cast<size_t>(length));
        return client.Send(0, kept.back().data(), length) > 0 ? 0 : -1;
    };
    ASSERT_GE(connectClient(client, srv.port), 0);
    ASSERT_TRUE(PollUntil({&srv.server, &client}, [&] { return srv.listener.count("connect") == 1; }));
    const int32_t cid = srv.listener.lastConnection;
    srv.server.Send(cid, "ping", 4);
    ASSERT_TRUE(PollUntil({&srv.server, &client}, [&] { return srv.listener.received[cid] == "ping"; }));
    srv.server.Send(cid, "bye", 3);
    ASSERT_TRUE(PollUntil({&srv.server, &client}, [&] { return client.getSocket() == TP_INVALID_SOCKET; }));
    EXPECT_EQ(cl.count("close"), 0);  // closed by its owner, not by the peer
    // The server still sees the client's close as a lost connection and reports it once.
    ASSERT_TRUE(PollUntil({&srv.server}, [&] { return srv.listener.count("close") == 1; }));
}

TEST(TPTCPClient, OwnerWaitingOnFdSetsDrivesTheClient)
{
    Server srv;
    RecordingListener cl;
    TPTCPClient client(&cl, 2);
    const int32_t s = connectClient(client, srv.port);
    ASSERT_GE(s, 0);
    ASSERT_TRUE(PollUntil({&srv.server}, [&] { return srv.listener.count("connect") == 1; }));
    const int32_t cid = srv.listener.lastConnection;
    client.Send(0, "one", 3);
    client.Send(0, "two", 3);
    srv.server.Send(cid, "in", 2);
    int32_t changed = 0;
    // The client is not in the list of polled objects, so all its traffic has to come through
    // handleFdSets. The two rows arrive as "onetwo" because a stream keeps no row boundaries.
    const bool done = PollUntil(
        {&srv.server}, [&] { return cl.received[s] == "in" && srv.listener.received[cid] == "onetwo"; }, 5000,
        [&] {
            // New sets each round, since OV_Select leaves only the ready sockets in them.
            OV_FdSet readSet, writeSet;
            TPSocket maxSocket = -1;
            client.addToFdSets(maxSocket, &readSet, &writeSet);
            EXPECT_EQ(maxSocket, s);
            int32_t ready = OV_Select(&readSet, &writeSet, nullptr, 0, 1000);
            if (ready > 0)
                client.handleFdSets(ready, &readSet, &writeSet, changed);
        });
    EXPECT_TRUE(done);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(cl.count("ack"), 2);

    srv.server.closeConnection(cid);
    srv.server.poll();
    // The step runs before the condition is tested, so the loop ends in the round that sees the
    // loss and never waits on a closed client.
    ASSERT_TRUE(PollUntil(
        {}, [&] { return changed == 1; }, 5000,
        [&] {
            OV_FdSet readSet, writeSet;
            TPSocket maxSocket = -1;
            client.addToFdSets(maxSocket, &readSet, &writeSet);
            int32_t ready = OV_Select(&readSet, &writeSet, nullptr, 0, 1000);
            if (ready > 0)
                client.handleFdSets(ready, &readSet, &writeSet, changed);
        }));
    EXPECT_EQ(cl.count("close"), 1);
    EXPECT_EQ(client.getSocket(), TP_INVALID_SOCKET);
}

}  // namespace
