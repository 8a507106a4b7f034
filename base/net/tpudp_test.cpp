/*
 * Exercises TPUDPServer and TPUDPClient over loopback, against each other and against plain
 * datagram sockets whose traffic a test controls directly. UDP has no connections, so the server
 * treats a sender's address and port as a peer: it announces the peer through onConnect, gives it
 * an id and keeps a record unless refused. The tests check those records, the order of unsent
 * rows, the draining done by handleFdSets, and who may hold a port. Helpers bind, send and receive
 * on the plain sockets, with a time limit on the receive.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/net/tp_test_support.h"
#include "base/net/tpudpclient.h"
#include "base/net/tpudpserver.h"
#include "base/test/fd_count.h"
#include "base/test/socket_queue.h"

namespace {

// A server already listening on a port the system picked. The listener and the lock are declared
// first because the server's constructor uses them, and the listener has to outlive the server.
struct UdpServer {
    RecordingListener listener;
    DepthMutex* lock = new DepthMutex();
    TPUDPServer server{1, &listener, lock};
    int32_t port = 0;
    UdpServer()
    {
        // Without the lock the listener could not record the depth that tests compare.
        listener.lock = lock;
        EXPECT_GE(server.listen("127.0.0.1", 0), 0);
        port = server.getBoundPort();
    }
};

// A server that is not listening yet.
struct IdleUdpServer {
    RecordingListener listener;
    DepthMutex* lock = new DepthMutex();
    TPUDPServer server{1, &listener, lock};
    IdleUdpServer() { listener.lock = lock; }
};

// A plain datagram socket bound to address:port (0 = any port); -1 when the port is taken.
int boundSocket(const char* address, int32_t port)
{
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, address, &sa.sin_addr);
    // The failed socket is closed here, so callers that retry do not pile up descriptors.
    if (::bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

// Needed because binding to port 0 leaves the choice to the system. The result is in host byte
// order, ready to be passed to the helpers and to listen.
int32_t portOf(int s)
{
    sockaddr_in sa{};
    socklen_t len = sizeof(sa);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len);
    return ntohs(sa.sin_port);
}

void sendTo(int s, int32_t port, const std::string& bytes)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(s, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
}

// Returns one datagram, cut at 2048 bytes. A timeout, an error and an empty datagram all give an
// empty string, so a caller cannot tell them apart. A wait of 1500 ms becomes 1 s and 500000 us.
std::string receiveWithin(int s, int ms)
{
    timeval tv{ms / 1000, (ms % 1000) * 1000};  // the microseconds must stay below a second
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    char buf[2048];
    const ssize_t n = ::recv(s, buf, sizeof(buf), 0);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// The helper above gives up on a silent socket: a whole second of wait is 1 s and 0 us (a
// microsecond count of a million is refused by the system, and the wait would never end).
TEST(TPUDP, ReceiveWithinGivesUpOnASilentSocket)
{
    const int silent = boundSocket("127.0.0.1", 0);
    ASSERT_GE(silent, 0);
    // The receive runs in its own thread so that the test can notice when it does not end.
    auto got = std::async(std::launch::async, [&] { return receiveWithin(silent, 1000); });
    // Thirty seconds against a one-second limit leaves room for a slow machine. The result of
    // std::async waits for its thread when read or destroyed, so a stuck receive has to be woken
    // before the test can go on.
    const bool ended = got.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    if (!ended)
        ::shutdown(silent, SHUT_RDWR);  // wakes the receive, so that the test ends all the same
    EXPECT_TRUE(ended);
    EXPECT_EQ(got.get(), "");
    ::close(silent);
}

TEST(TPUDP, ClientServerRoundTrip)
{
    // The inner block destroys the server and client before the descriptors are counted again.
    const int before = OpenDescriptorCount();
    {
        UdpServer srv;
        RecordingListener cl;
        TPUDPClient client(&cl, 2);
        const int32_t s = client.connect("127.0.0.1", srv.port);
        ASSERT_GE(s, 0);
        const int32_t sendId = client.Send(0, "ping", 4);
        ASSERT_TRUE(PollUntil({&client, &srv.server}, [&] { return srv.listener.count("data") == 1; }));
        ASSERT_EQ(srv.listener.count("connect"), 1);
        // The first event is the connect, because the server announces an unknown peer before it
        // delivers that peer's data.
        const TPEvent& connect = srv.listener.events[0];
        EXPECT_EQ(connect.text, "127.0.0.1");
        EXPECT_EQ(connect.value, client.getBoundPort());
        EXPECT_EQ(connect.lockDepth, 0);  // released in a poll
        const int32_t peer = connect.connection;
        EXPECT_EQ(srv.listener.received[peer], "ping");
        EXPECT_EQ(srv.listener.events.back().lockDepth, 1);
        ASSERT_EQ(cl.count("ack"), 1);
        EXPECT_EQ(cl.events[0].sendId, sendId);
        // An ack value of 0 goes with a datagram that left whole.
        EXPECT_EQ(cl.events[0].value, 0);

        EXPECT_GT(srv.server.Send(peer, "pong", 4), 0);
        ASSERT_TRUE(PollUntil({&client, &srv.server}, [&] { return cl.received[s] == "pong"; }));
        client.Send(0, "again", 5);
        ASSERT_TRUE(PollUntil({&client, &srv.server}, [&] { return srv.listener.count("data") == 2; }));
        EXPECT_EQ(srv.listener.count("connect"), 1);  // a known peer is not asked again

        // The UDP server forgets a peer at once, so the second close already fails with -102. The
        // TCP server only queues the request and answers 0 both times.
        EXPECT_EQ(srv.server.closeConnection(peer), 0);
        EXPECT_EQ(srv.server.closeConnection(peer), -102);
        EXPECT_EQ(srv.server.rawSend(peer, "x", 1), -102);
        // After the close the same sender is a stranger again, so its next datagram brings a
        // second onConnect.
        client.Send(0, "back", 4);
        ASSERT_TRUE(PollUntil({&client, &srv.server}, [&] { return srv.listener.count("connect") == 2; }));
    }
    EXPECT_EQ(OpenDescriptorCount(), before);
}

TEST(TPUDP, RefusedPeerIsAskedAgainAndItsDataStillDelivered)
{
    UdpServer srv;
    // A refusal only keeps the peer from being recorded. Each further datagram therefore asks
    // again, while its bytes still reach the listener.
    srv.listener.connectAnswer = 1;
    const int raw = boundSocket("127.0.0.1", 0);
    sendTo(raw, srv.port, "one");
    ASSERT_TRUE(PollUntil({&srv.server}, [&] { return srv.listener.count("data") == 1; }));
    sendTo(raw, srv.port, "two");
    ASSERT_TRUE(PollUntil({&srv.server}, [&] { return srv.listener.count("data") == 2; }));
    EXPECT_EQ(srv.listener.count("connect"), 2);
    const int32_t peer = srv.listener.lastConnection;
    // Both datagrams are found under one id, so an unrecorded peer gets the same id when it is
    // asked about again.
    EXPECT_EQ(srv.listener.received[peer], "onetwo");
    // There is no record to close.
    EXPECT_EQ(srv.server.closeConnection(peer), -102);
    ::close(raw);
}

TEST(TPUDP, PeersWithEqualAddressPlusPortSumsGetTheirOwnRecords)
{
    // 127.0.0.1:p+1 and 127.1.0.1:p have the same 32-bit sum of network-order address and port.
    int a = -1;
    int b = -1;
    // The system picks p for b, and a then needs p + 1, which may be taken; the loop draws a new
    // pair up to 50 times.
    for (int attempt = 0; attempt < 50 && a < 0; ++attempt) {
        b = boundSocket("127.1.0.1", 0);
        ASSERT_GE(b, 0);
        const int32_t pb = portOf(b);
        if ((pb & 0xFF) != 0xFF)
            a = boundSocket("127.0.0.1", pb + 1);
        if (a < 0)
            ::close(b);
    }
    ASSERT_GE(a, 0) << "no pair of free ports found";
    sockaddr_in sa{};
    sa.sin_port = htons(static_cast<uint16_t>(portOf(a)));
    ::inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
    sockaddr_in sb{};
    sb.sin_port = htons(static_cast<uint16_t>(portOf(b)));
    ::inet_pton(AF_INET, "127.1.0.1", &sb.sin_addr);
    // Makes sure that the two peers really collide; otherwise the rest would pass without testing
    // anything.
    ASSERT_EQ(sa.sin_addr.s_addr + sa.sin_port, sb.sin_addr.s_addr + sb.sin_port);

    UdpServer srv;
    sendTo(a, srv.port, "from a");
    ASSERT_TRUE(PollUntil({&srv.server}, [&] { return srv.listener.count("data") == 1; }));
    sendTo(b, srv.port, "from b");
    ASSERT_TRUE(PollUntil({&srv.server}, [&] { return srv.listener.count("data") == 2; }));
    ASSERT_EQ(srv.listener.count("connect"), 2);
    const int32_t peerA = srv.listener.events[0].connection;
    // The events run connect, data, connect, data, so the second connect has index 2.
    const int32_t peerB = srv.listener.events[2].connection;
    // The first peer's id is the plain sum. The second peer has the same sum and must be given
    // another id.
    EXPECT_EQ(peerA, static_cast<int32_t>(sa.sin_addr.s_addr + sa.sin_port));
    EXPECT_NE(peerA, peerB);
    EXPECT_EQ(srv.listener.events[2].text, "127.1.0.1");

    // Two different answers show that each id leads back to its own address and port, not just
    // that the ids differ.
    srv.server.Send(peerA, "to a", 4);
    srv.server.Send(peerB, "to b", 4);
    ASSERT_TRUE(PollUntil({&srv.server}, [&] { return srv.listener.count("ack") == 2; }));
    EXPECT_EQ(receiveWithin(a, 1000), "to a");
    EXPECT_EQ(receiveWithin(b, 1000), "to b");
    ::close(a);
    ::close(b);
}

TEST(TPUDP, UnsentDatagramStaysFirstUntilItGoesOutWhole)
{
    const int raw = boundSocket("127.0.0.1", 0);
    RecordingListener cl;
    TPUDPClient client(&cl, 2);
    ASSERT_GE(client.connect(nullptr, 0), 0);  // no remote address: sends fail
    client.Send(0, "first", 5);
    client.Send(0, "second", 6);
    // Each poll tries the first row again. A failed send must neither drop it, nor report an ack,
    // nor let "second" go ahead.
    for (int i = 0; i < 3; ++i)
        client.poll();
    EXPECT_EQ(cl.count("ack"), 0);
    ASSERT_EQ(client.getSendQueue(0)->size(), 2u);
    ASSERT_GE(client.connect("127.0.0.1", portOf(raw)), 0);  // same socket, new remote address
    ASSERT_TRUE(PollUntil({&client}, [&] { return cl.count("ack") == 2; }));
    // Both rows arrive in the order they were queued, although sending failed several times
    // before.
    EXPECT_EQ(receiveWithin(raw, 1000), "first");
    EXPECT_EQ(receiveWithin(raw, 1000), "second");
    ::close(raw);
}

TEST(TPUDP, CloseWithoutSocketReturnsZeroAndLeavesTheLockFree)
{
    TPUDPClient client(2, nullptr, new CThreadMutex());
    EXPECT_EQ(client.close(), 0);
    // Tried from another thread because a lock that its holder may take again would not show, in
    // this thread, that close() had left it held.
    auto other = std::async(std::launch::async, [&] { return client.setTimer(1000, 0, 0); });
    // Waits with a limit, so that a lock left held is reported as a failure here.
    ASSERT_EQ(other.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_GT(other.get(), 0);
    EXPECT_EQ(client.poll(), -1);
}

TEST(TPUDP, HandleFdSetsDeliversEveryWaitingDatagramInOneCall)
{
    UdpServer srv;
    const int raw = boundSocket("127.0.0.1", 0);
    // Each datagram is seen waiting in the server's socket before the next step, so all three are
    // there when handleFdSets is called once.
    for (const char* d : {"d1", "d2", "d3"})
        ASSERT_TRUE(SendAndWaitQueued(raw, srv.port, d));
    OV_FdSet readSet, writeSet;
    TPSocket maxSocket = -1;
    srv.server.addToFdSets(maxSocket, &readSet, &writeSet);
    int32_t ready = OV_Select(&readSet, &writeSet, nullptr, 1, 0);
    ASSERT_GT(ready, 0);
    int32_t changed = 0;
    // Three datagrams count as one operation: the result counts the drain, not what it delivered.
    EXPECT_EQ(srv.server.handleFdSets(ready, &readSet, &writeSet, changed), 1);
    EXPECT_EQ(srv.listener.count("data"), 3);
    EXPECT_EQ(srv.listener.count("connect"), 1);
    EXPECT_EQ(srv.listener.events[0].lockDepth, 1);  // handleFdSets keeps the lock for onConnect
    EXPECT_EQ(srv.listener.received[srv.listener.lastConnection], "d1d2d3");
    // A new peer does not set the flag here, whereas the TCP server sets it for a new connection.
    EXPECT_EQ(changed, 0);

    // An empty datagram ends the drain and is delivered with length 0.
    ASSERT_TRUE(SendAndWaitQueued(raw, srv.port, ""));
    ASSERT_TRUE(SendAndWaitQueued(raw, srv.port, "after"));
    // The sets still hold the results of the last select and must be cleared before they are
    // filled again.
    readSet.zero();
    writeSet.zero();
    srv.server.addToFdSets(maxSocket, &readSet, &writeSet);
    ready = OV_Select(&readSet, &writeSet, nullptr, 1, 0);
    srv.server.handleFdSets(ready, &readSet, &writeSet, changed);
    // Four and not five: "after" is still waiting in the socket, because the empty datagram ended
    // the drain before it.
    ASSERT_EQ(srv.listener.count("data"), 4);
    EXPECT_EQ(srv.listener.events.back().value, 0);
    ::close(raw);
}

TEST(TPUDP, ClientHandleFdSetsSendsOneRowAndDrains)
{
    const int raw = boundSocket("127.0.0.1", 0);
    RecordingListener cl;
    TPUDPClient client(&cl, 2);
    const int32_t s = client.connect("127.0.0.1", portOf(raw));
    ASSERT_GE(s, 0);
    client.Send(0, "r1", 2);
    client.Send(0, "r2", 2);
    // Both sets are empty and the ready count is 0, yet the call below sends a row: the client
    // does not wait to be marked writable.
    OV_FdSet readSet, writeSet;
    int32_t ready = 0;
    int32_t changed = 0;
    EXPECT_EQ(client.handleFdSets(ready, &readSet, &writeSet, changed), 1);
    // One call sends one row, so "r2" stays for the next.
    EXPECT_EQ(client.getSendQueue(0)->size(), 1u);
    EXPECT_EQ(receiveWithin(raw, 1000), "r1");
    ASSERT_TRUE(SendAndWaitQueued(raw, client.getBoundPort(), "x"));
    ASSERT_TRUE(SendAndWaitQueued(raw, client.getBoundPort(), "y"));
    TPSocket maxSocket = -1;
    client.addToFdSets(maxSocket, &readSet, &writeSet);
    ready = OV_Select(&readSet, nullptr, nullptr, 1, 0);
    // Two operations: sending "r2" is one, and draining "x" and "y" together is the other.
    EXPECT_EQ(client.handleFdSets(ready, &readSet, &writeSet, changed), 2);
    EXPECT_EQ(cl.received[s], "xy");
    ::close(raw);
}

}  // namespace

// A receiver never shares its port: a second server on a held port is refused (the caller tries
// another), while the receiving session's own client still sends from the server's port.
TEST(TPUDP, AServerRefusesAPortAnotherSocketHoldsButItsClientMaySendFromIt)
{
    UdpServer first;
    RecordingListener listener;
    DepthMutex* lock = new DepthMutex();
    listener.lock = lock;
    TPUDPServer second(2, &listener, lock);
    EXPECT_LT(second.listen("127.0.0.1", first.port), 0);
    EXPECT_LT(second.listen("0.0.0.0", first.port), 0);

    RecordingListener cl;
    TPUDPClient client(&cl, 3);
    // The client gets the very port that was just refused to a second server, and uses it as its
    // own sending port.
    ASSERT_GE(client.connectFrom("127.0.0.1", first.port, "127.0.0.1", first.port), 0);
    EXPECT_EQ(client.getBoundPort(), first.port);

    const int held = boundSocket("127.0.0.1", 0);
    ASSERT_GE(held, 0);
    const int32_t port = portOf(held);
    // The holder is a plain socket this time, so the refusal does not depend on the other side
    // being a TPUDPServer.
    EXPECT_LT(second.listen("127.0.0.1", port), 0);
    ::close(held);
    // The same object that was refused three times can still listen once the port is free.
    EXPECT_GE(second.listen("127.0.0.1", port), 0);
}

// Receivers that pick the same free port at the same moment (two programs on one machine opening
// their streams together): exactly one of them has it, the others are refused and try another.
TEST(TPUDP, ServersRacingForOneFreePortLeaveItToExactlyOne)
{
    constexpr int kRacers = 6;
    int rounds = 0;
    for (int round = 0; round < 200; ++round) {
        // Binding to port 0 and closing again yields a number that was free a moment ago; the
        // racers then compete for it.
        const int probe = boundSocket("127.0.0.1", 0);
        ASSERT_GE(probe, 0);
        const int32_t port = portOf(probe);
        ::close(probe);
        // The servers are built before any thread starts, so the threads compete in listen alone.
        // Each is held by pointer because the server keeps the address of the listener beside it,
        // which must not move when the vector grows.
        std::vector<std::unique_ptr<IdleUdpServer>> racers;
        for (int i = 0; i < kRacers; ++i) {
            racers.push_back(std::make_unique<IdleUdpServer>());
        }
        std::atomic<int> ready{0};
        std::atomic<bool> go{false};
        std::atomic<int> won{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < kRacers; ++i) {
            // The index is captured by value, since the loop goes on changing its variable while
            // the threads run.
            threads.emplace_back([&, i] {
                ready.fetch_add(1);
                // The threads spin here until all have started and are then let go together;
                // threads started one after another might never overlap in listen.
                while (!go.load()) {
                    std::this_thread::yield();
                }
                if (racers[static_cast<size_t>(i)]->server.listen("127.0.0.1", port) >= 0) {
                    won.fetch_add(1);
                }
            });
        }
        while (ready.load() < kRacers) {
            std::this_thread::yield();
        }
        go.store(true);
        // Joining first makes the count final and ends all use of the servers before the round
        // destroys them.
        for (std::thread& t : threads) {
            t.join();
        }
        // None when another program took the port between the probe and the race.
        EXPECT_LE(won.load(), 1) << "round " << round << ", port " << port;
        rounds += won.load();
    }
    // If no round had a winner, the limit of one above would hold without proving anything.
    EXPECT_GT(rounds, 0);
}
