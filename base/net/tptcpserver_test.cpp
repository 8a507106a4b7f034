/*
 * Runs TPTCPServer over loopback, usually against a TPTCPClient in the same thread, and judges it
 * by what recording listeners saw. PollUntil drives the named objects until a condition holds, so
 * a test decides which side makes progress. The cases cover refusal, delayed and immediate closes,
 * calls made from inside callbacks, queue limits and descriptor use. One test replaces poll with
 * the owner's own select through addToFdSets and handleFdSets.
 */
#include "base/net/tptcpserver.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/net/tp_test_support.h"
#include "base/net/tptcpclient.h"
#include "base/test/fd_count.h"

namespace {

// A server with one client that has already reached it. The order of the members matters: the
// listeners and the lock must exist before the server and client built on them, and the listeners
// must outlive both.
struct Pair {
    RecordingListener sl;
    RecordingListener cl;
    DepthMutex* lock = new DepthMutex();
    TPTCPServer server{1, &sl, lock};
    TPTCPClient client{&cl, 2};
    int32_t cid = 0;

    explicit Pair(int32_t connectAnswer = 0)
    {
        // Set before the first poll, so that the listener can record the lock depth of the first
        // event.
        sl.lock = lock;
        sl.connectAnswer = connectAnswer;
        EXPECT_GE(server.listen("127.0.0.1", 0), 0);
        // The longer timeout is meant for the connect alone; back at 0, later polls do not wait
        // and the two sides can take turns in one thread. The connect succeeds before the server
        // has polled, because the system completes the handshake for a listening socket.
        client.setSelectTimeout(3, 0);
        EXPECT_GE(client.connect("127.0.0.1", server.getBoundPort()), 0);
        client.setSelectTimeout(0, 0);
        // A refused connection is reported through onConnect too, so this holds for either answer
        // and cid is set in both cases.
        EXPECT_TRUE(PollUntil({&server}, [&] { return sl.count("connect") == 1; }));
        cid = sl.lastConnection;
    }
};

TEST(TPTCPServer, OnConnectRunsWithLockReleasedAndNonZeroRefuses)
{
    Pair p(1);
    EXPECT_EQ(p.sl.events[0].lockDepth, 0);
    // The refused connection was given an id but never registered, so both ways of sending find
    // nothing.
    EXPECT_EQ(p.server.Send(p.cid, "x", 1), -102);
    EXPECT_EQ(p.server.rawSend(p.cid, "x", 1), -102);
    ASSERT_TRUE(PollUntil({&p.server, &p.client}, [&] { return p.cl.count("close") == 1; }));
    EXPECT_EQ(p.client.getSocket(), TP_INVALID_SOCKET);
}

TEST(TPTCPServer, WithoutListenerAcceptedSocketIsClosed)
{
    // With no listener to ask, acceptOne keeps its refusing default answer, and the client sees
    // its connection closed.
    TPTCPServer server(nullptr, 1);
    ASSERT_GE(server.listen(nullptr, 0), 0);
    RecordingListener cl;
    TPTCPClient client(&cl, 2);
    client.setSelectTimeout(3, 0);
    ASSERT_GE(client.connect("127.0.0.1", server.getBoundPort()), 0);
    client.setSelectTimeout(0, 0);
    ASSERT_TRUE(PollUntil({&server, &client}, [&] { return cl.count("close") == 1; }));
}

TEST(TPTCPServer, CloseConnectionInsideOnDataTakesEffectAtNextPoll)
{
    Pair p;
    // Called while the server holds its lock for onData, so the close may only be queued here.
    p.sl.dataHook = [&](int32_t connection, const char*, int32_t) { return p.server.closeConnection(connection); };
    p.client.Send(0, "hi", 2);
    ASSERT_TRUE(PollUntil({&p.server, &p.client}, [&] { return p.sl.count("data") == 1; }));
    EXPECT_EQ(p.sl.events.back().lockDepth, 1);
    // Still there until the next poll.
    EXPECT_GT(p.server.Send(p.cid, "late", 4), 0);
    // The pending close runs before the poll sends anything, so the row "late" is dropped unsent.
    p.server.poll();
    EXPECT_EQ(p.server.Send(p.cid, "late", 4), -102);
    EXPECT_EQ(p.server.getSendQueue(p.cid), nullptr);
    ASSERT_TRUE(PollUntil({&p.server, &p.client}, [&] { return p.cl.count("close") == 1; }));
    EXPECT_EQ(p.cl.received.size(), 0u);            // the queued row went with the connection
    EXPECT_EQ(p.server.closeConnection(12345), 0);  // unknown: nothing happens
    p.server.poll();
}

TEST(TPTCPServer, PeerCloseReportsOnCloseOnceWithLockReleased)
{
    Pair p;
    p.client.close();
    ASSERT_TRUE(PollUntil({&p.server}, [&] { return p.sl.count("close") == 1; }));
    EXPECT_EQ(p.sl.events.back().connection, p.cid);
    EXPECT_EQ(p.sl.events.back().lockDepth, 0);
    // More polls would report the loss again if the dead connection were still being watched.
    for (int i = 0; i < 5; ++i)
        p.server.poll();
    EXPECT_EQ(p.sl.count("close"), 1);
    EXPECT_EQ(p.server.Send(p.cid, "x", 1), -102);
}

TEST(TPTCPServer, EchoFromOnDataDoesNotDeadlock)
{
    // Runs once with each constructor, as the second one is given its own lock. The echo calls
    // Send from onData while the lock is held, so the lock must allow its holder to take it again.
    for (int withThreadLock = 0; withThreadLock < 2; ++withThreadLock) {
        RecordingListener sl;
        std::unique_ptr<TPTCPServer> server;
        if (withThreadLock != 0)
            server = std::make_unique<TPTCPServer>(1, &sl, new CThreadMutex());
        else
            server = std::make_unique<TPTCPServer>(&sl, 1);
        // Adding at the end of a deque does not move its elements, so bytes already handed to Send
        // stay where they are.
        std::deque<std::string> kept;
        sl.dataHook = [&](int32_t connection, const char* data, int32_t length) {
            kept.emplace_back(data, static_cast<size_t>(length));
            return server->Send(connection, kept.back().data(), length) > 0 ? 0 : -1;
        };
        ASSERT_GE(server->listen("127.0.0.1", 0), 0);
        RecordingListener cl;
        TPTCPClient client(&cl, 2);
        client.setSelectTimeout(3, 0);
        const int32_t s = client.connect("127.0.0.1", server->getBoundPort());
        client.setSelectTimeout(0, 0);
        ASSERT_GE(s, 0);
        client.Send(0, "echo me", 7);
        ASSERT_TRUE(PollUntil({server.get(), &client}, [&] { return cl.received[s] == "echo me"; })) << withThreadLock;
    }
}

TEST(TPTCPServer, ClearSendQueueKeepsAHalfSentRow)
{
    Pair p;
    p.server.setSocketBufferSize(1, 4096);
    // 4 << 20 is 4194304 bytes.
    std::string big(4 << 20, 'q');  // far more than the socket buffers hold: a partial send
    ASSERT_GT(p.server.Send(p.cid, big.data(), static_cast<int32_t>(big.size())), 0);
    ASSERT_GT(p.server.Send(p.cid, "next", 4), 0);
    ASSERT_TRUE(PollUntil({&p.server}, [&] { return p.sl.count("ack") > 0; }));  // the client never reads
    EXPECT_GT(p.sl.events.back().value, 0);
    DataRowQueue* queue = p.server.getSendQueue(p.cid);
    ASSERT_NE(queue, nullptr);
    // "next" is still queued, because sending stops at the first row that does not go out whole.
    ASSERT_EQ(queue->size(), 2u);
    EXPECT_EQ(queue->front()->partlySent, 1);
    EXPECT_EQ(p.server.clearSendQueue(), 0);
    // Looked up again because clearSendQueue erases queues that end up empty, which would leave
    // the old pointer dangling.
    queue = p.server.getSendQueue(p.cid);
    ASSERT_NE(queue, nullptr);
    ASSERT_EQ(queue->size(), 1u);
    // The length of the row left in the queue and the value of the last ack add up to the 4194304
    // bytes first queued.
    EXPECT_EQ(queue->front()->length, static_cast<int32_t>(big.size()) - p.sl.events.back().value);
}

TEST(TPTCPServer, QueueLimitPerConnection)
{
    Pair p;
    p.server.setMaxSendQueue(2);
    EXPECT_GT(p.server.Send(p.cid, "a", 1), 0);
    EXPECT_GT(p.server.Send(p.cid, "b", 1), 0);
    EXPECT_EQ(p.server.Send(p.cid, "c", 1), -1);
    // The connection is looked up before the limit is checked, so an unknown id gives -102 and not
    // -1.
    EXPECT_EQ(p.server.Send(p.cid + 1000, "c", 1), -102);
}

TEST(TPTCPServer, TwoServersNeverGiveTheSameConnectionId)
{
    Pair a;
    Pair b;
    EXPECT_NE(a.cid, b.cid);
    EXPECT_GT(a.cid, 0);
    EXPECT_GT(b.cid, 0);
    // Both servers draw from one process-wide counter, so a further id lies above those already
    // given.
    EXPECT_GT(ITPObject::nextConnectionId(), std::max(a.cid, b.cid));
}

TEST(TPTCPServer, ListenOnABusyPortFails)
{
    Pair p;
    TPTCPServer other(nullptr, 3);
    // On Linux, SO_REUSEADDR does not let a second socket listen on a port where another one is
    // listening. The failed listen also leaves no socket behind, so the poll fails.
    EXPECT_EQ(other.listen("127.0.0.1", p.server.getBoundPort()), -1);
    EXPECT_EQ(other.getSocket(), TP_INVALID_SOCKET);
    EXPECT_EQ(other.poll(), -1);
}

TEST(TPTCPServer, OwnerWaitingOnFdSetsAcceptsReceivesAndClosesAtOnce)
{
    RecordingListener sl;
    TPTCPServer server(&sl, 1);
    ASSERT_GE(server.listen("127.0.0.1", 0), 0);
    // One round of an owner's loop. The sets are built anew each time, because select overwrites
    // them with its results.
    auto handle = [&](int32_t& changed) {
        OV_FdSet readSet, writeSet;
        TPSocket maxSocket = -1;
        server.addToFdSets(maxSocket, &readSet, &writeSet);
        int32_t ready = OV_Select(&readSet, &writeSet, nullptr, 0, 1000);
        if (ready > 0)
            server.handleFdSets(ready, &readSet, &writeSet, changed);
    };
    RecordingListener cl;
    TPTCPClient client(&cl, 2);
    client.setSelectTimeout(3, 0);
    const int32_t s = client.connect("127.0.0.1", server.getBoundPort());
    client.setSelectTimeout(0, 0);
    ASSERT_GE(s, 0);
    int32_t changed = 0;
    ASSERT_TRUE(PollUntil(
        {}, [&] { return changed == 1; }, 5000, [&] { handle(changed); }));
    const int32_t cid = sl.lastConnection;
    client.Send(0, "up", 2);
    server.Send(cid, "down", 4);
    changed = 0;
    ASSERT_TRUE(PollUntil(
        {&client}, [&] { return sl.received[cid] == "up" && cl.received[s] == "down"; }, 5000,
        [&] { handle(changed); }));
    // Data in either direction leaves the flag alone; it marks only connections that come or go.
    EXPECT_EQ(changed, 0);
    client.close();
    ASSERT_TRUE(PollUntil(
        {}, [&] { return changed == 1; }, 5000, [&] { handle(changed); }));
    EXPECT_EQ(sl.count("close"), 1);
    EXPECT_EQ(server.Send(cid, "x", 1), -102);  // closed at once, not at the next poll
}

TEST(TPTCPServer, NoDescriptorLeaksOverConnectAcceptAndClose)
{
    // Counted before any socket is opened. Each round makes one accepted and one refused
    // connection, and the destructors at its end must give all their descriptors back.
    const int before = OpenDescriptorCount();
    for (int round = 0; round < 3; ++round) {
        Pair p;
        Pair refused(1);
        p.server.Send(p.cid, "x", 1);
        PollUntil({&p.server, &p.client, &refused.server, &refused.client},
                  [&] { return p.cl.count("data") == 1 && refused.cl.count("close") == 1; });
        p.server.closeConnection(p.cid);
        p.server.poll();
    }
    EXPECT_EQ(OpenDescriptorCount(), before);
}

}  // namespace
