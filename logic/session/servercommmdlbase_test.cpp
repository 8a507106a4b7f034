#include "logic/session/servercommmdlbase.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ov_api/ov_os.h"
#include "base/test/loopback_socket.h"
#include "logic/core/deadlineclock.h"
#include "logic/core/logicmessage.h"
#include "protocol/rud/rudmessage.h"
#include "protocol/rud/rudoperationid.h"
#include "protocol/session/sessionoperations.h"

namespace {

// The server's side of one connection on 127.0.0.1, driven step by step by the test.
class ScriptedPeer {
public:
    ScriptedPeer() { listen_ = ListeningLoopbackSocket(1, &port_); }
    ~ScriptedPeer()
    {
        if (conn_ >= 0)
            ::close(conn_);
        ::close(listen_);
    }
    int port() const { return port_; }
    bool Accept()
    {
        pollfd p{listen_, POLLIN, 0};
        if (::poll(&p, 1, 5000) != 1)
            return false;
        conn_ = ::accept(listen_, nullptr, nullptr);
        int one = 1;
        ::setsockopt(conn_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        return conn_ >= 0;
    }
    // Reads until `count` bytes arrived (or 5 s passed); returns them.
    std::string Read(size_t count)
    {
        std::string got;
        int64_t end = OV_GetMilliseconds() + 5000;
        while (got.size() < count && OV_GetMilliseconds() < end) {
            pollfd p{conn_, POLLIN, 0};
            if (::poll(&p, 1, 50) != 1)
                continue;
            char buf[65536];
            ssize_t n = ::recv(conn_, buf, sizeof(buf), 0);
            if (n <= 0)
                break;
            got.append(buf, static_cast<size_t>(n));
        }
        return got;
    }
    void Write(const std::string& bytes)
    {
        ASSERT_EQ(::send(conn_, bytes.data(), bytes.size(), 0), (ssize_t)bytes.size());
    }
    void Close()
    {
        ::close(conn_);
        conn_ = -1;
    }

private:
    int listen_ = -1;
    int conn_ = -1;
    int port_ = 0;
};

// A session that records what the stream reader hands it.
class TestSession : public CServerCommMdlBase {
public:
    TestSession() : CServerCommMdlBase(0, nullptr) { CreateConnection(); }
    void SetLogin(uint32_t id, uint32_t session)
    {
        loginId_ = id;
        loginSession_ = session;
    }
    int onMessage(int32_t, int32_t, RUDMessage* m) override
    {
        events.push_back("msg " + std::to_string(m->header.operation) + " " + std::to_string(m->header.sequence) + " " +
                         std::to_string(TakeInFlight(m)));
        return 0;
    }
    int onLargeMessage(int32_t, int32_t, RUDMessage* m, char* body) override
    {
        const int n = m->Http().contentLength;
        events.push_back("large " + std::to_string(m->header.operation) + " " + std::to_string(n) + " " +
                         std::to_string(TakeInFlight(m)));
        bodies.emplace_back(body, static_cast<size_t>(n));
        EXPECT_EQ(body[n], '\0');
        return 0;
    }
    int32_t onClose(int32_t id, int32_t connection) override
    {
        closed = true;
        return CServerCommMdlBase::onClose(id, connection);
    }
    void PollRounds(int n)
    {
        for (int i = 0; i < n; ++i) {
            PollConnection();
            OV_Sleep(1);
        }
    }
    bool closed = false;
    // What the session gave up on: the requester's seq (0 for none) and the result.
    struct GivenUp {
        int32_t requester;
        int32_t result;
        bool operator==(const GivenUp&) const = default;
    };
    std::vector<GivenUp> given;
    // Polls until pred holds or 5 s passed.
    bool PollUntil(const std::function<bool()>& pred)
    {
        int64_t end = OV_GetMilliseconds() + 5000;
        while (!pred() && OV_GetMilliseconds() < end) {
            PollConnection();
            OV_Sleep(1);
        }
        return pred();
    }
    std::vector<std::string> events;
    std::vector<std::string> bodies;

protected:
    void GiveUp(const RUD_IN_FLIGHT& sent, int32_t result) override
    {
        given.push_back(GivenUp{sent.hasRequester ? sent.requester.seq : 0, result});
    }
};

std::string Answer(const char* operation, uint32_t sequence, const std::string& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nRUD_Asynch:version=1.0.0.0&operation=" + operation + "&session=9&sequence=" + std::to_string(sequence) +
           "&unit=CMS&id=2\r\n\r\n" + body;
}

const std::string kHeartbeatBody = "<body><unit>1</unit><time>2</time><expires>60</expires></body>";

// Reads one request (header block and its Content-Length body) from the peer.
std::string ReadRequest(ScriptedPeer& peer)
{
    std::string got = peer.Read(1);
    int64_t end = OV_GetMilliseconds() + 5000;
    while (got.find("\r\n\r\n") == std::string::npos && OV_GetMilliseconds() < end)
        got += peer.Read(1);
    size_t head = got.find("\r\n\r\n");
    if (head == std::string::npos)
        return got;
    size_t cl = got.find("Content-Length: ");
    size_t want = head + 4 + (cl != std::string::npos ? std::stoul(got.substr(cl + 16)) : 0);
    if (got.size() < want)
        got += peer.Read(want - got.size());
    return got;
}

class ServerCommTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_GE(session_.Connect("127.0.0.1", peer_.port()), 0);
        ASSERT_TRUE(peer_.Accept());
    }
    // Sends one heartbeat numbered seq and returns the request as the peer read it.
    std::string SendHeartbeat(uint32_t seq, CFLCUHeartBeatRequest* request)
    {
        request->header.sequence = seq;
        EXPECT_EQ(session_.SendRudRequest(request), 0);
        session_.PollUntil([&] { return session_.SentRequestCount() == 0; });
        return ReadRequest(peer_);
    }
    ScriptedPeer peer_;
    TestSession session_;
};

TEST_F(ServerCommTest, ConnectKeepsTheServerAndRequestsCarryTheSessionFields)
{
    EXPECT_EQ(session_.IsConnected(), 1);
    EXPECT_STREQ(session_.ServerAddress(), "127.0.0.1");
    EXPECT_EQ(session_.ServerPort(), peer_.port());
    session_.SetLogin(4242, 777);
    auto* request = new CFLCUHeartBeatRequest;
    request->addRef();
    std::string wire = SendHeartbeat(31, request);
    EXPECT_NE(wire.find("operation=cuHeartbeat"), std::string::npos) << wire;
    EXPECT_NE(wire.find("session=777"), std::string::npos) << wire;
    EXPECT_NE(wire.find("sequence=31"), std::string::npos) << wire;
    EXPECT_NE(wire.find("id=4242"), std::string::npos) << wire;
    EXPECT_EQ(static_cast<RUDMessage*>(request)->header.unit, CServerCommMdlBase::kClientUnit);
    // The connection's reference was given back once the message was written.
    EXPECT_EQ(request->refCount(), 1);
    request->release();
}

TEST_F(ServerCommTest, SendToServerAddressesTheRequestAndKeepsItUntilItsAnswer)
{
    session_.SetLogin(5, 6);
    LOGIC_MESSAGE requester{};
    {
        const OV_Ref<CFLCUGetUsergroupRequest> held = OV_MakeRef<CFLCUGetUsergroupRequest>();
        ASSERT_EQ(session_.SendToServer(held.get(), 44, &requester), 0);
        EXPECT_EQ(held->header.sequence, 44u);
        EXPECT_STREQ(held->serverAddress, "127.0.0.1");
        EXPECT_EQ(held->serverPort, peer_.port());
        const std::string uri = "http://127.0.0.1:" + std::to_string(peer_.port()) + "/cuGetUserGroups";
        EXPECT_EQ(std::string(held->uri).rfind(uri, 0), 0u) << held->uri;  // its encoder adds the query
    }  // the caller's reference goes at once; the connection holds its own until written
    ASSERT_TRUE(session_.PollUntil([&] { return session_.SentRequestCount() == 0; }));
    const std::string wire = ReadRequest(peer_);
    EXPECT_NE(wire.find("sequence=44"), std::string::npos) << wire;
    EXPECT_EQ(session_.InFlightCount(), 1u);
}

TEST_F(ServerCommTest, AnswersSplitMergedAndLargeAreDeliveredInOrder)
{
    auto* request = new CFLCUHeartBeatRequest;
    request->addRef();
    for (uint32_t seq : {1u, 2u, 3u}) {
        SendHeartbeat(seq, request);
    }
    request->release();
    // One answer split over three writes.
    std::string a1 = Answer("cuHeartbeat", 1, kHeartbeatBody);
    peer_.Write(a1.substr(0, 10));
    session_.PollRounds(5);
    peer_.Write(a1.substr(10, 40));
    peer_.Write(a1.substr(50));
    ASSERT_TRUE(session_.PollUntil([&] { return session_.events.size() == 1; }))
        << ::testing::PrintToString(session_.events);
    // Two answers merged into one write.
    peer_.Write(Answer("cuHeartbeat", 2, kHeartbeatBody) + Answer("cuHeartbeat", 3, kHeartbeatBody));
    ASSERT_TRUE(session_.PollUntil([&] { return session_.events.size() == 3; }));
    // A 10000-byte body arriving in pieces, followed in the last write by the next answer (an
    // operation with a plain body, which no request here awaits).
    std::string big(10000, 'z');
    std::string a4 = Answer("cuEnvQuery", 4, big);
    peer_.Write(a4.substr(0, 300));
    peer_.Write(a4.substr(300, 6000));
    peer_.Write(a4.substr(6300) + Answer("cuHeartbeat", 99, kHeartbeatBody));
    ASSERT_TRUE(session_.PollUntil([&] { return session_.events.size() == 5; }));
    EXPECT_EQ(session_.events, (std::vector<std::string>{"msg 43 1 0", "msg 43 2 0", "msg 43 3 0", "large 133 10000 -1",
                                                         "msg 43 99 -1"}));
    ASSERT_EQ(session_.bodies.size(), 1u);
    EXPECT_EQ(session_.bodies[0], big);
}

TEST_F(ServerCommTest, StrayAnswerWithCollidingSequenceIsNotTakenForTheRequest)
{
    auto* request = new CFLCUHeartBeatRequest;
    request->addRef();
    SendHeartbeat(7, request);
    request->release();
    peer_.Write(Answer("cuEnvQuery", 7, "a=1") + Answer("cuHeartbeat", 7, kHeartbeatBody));
    ASSERT_TRUE(session_.PollUntil([&] { return session_.events.size() == 2; }));
    EXPECT_EQ(session_.events[0], "msg 133 7 -2");
    EXPECT_EQ(session_.events[1], "msg 43 7 0");
}

TEST_F(ServerCommTest, LargeUploadBufferIsKeptUntilWritten)
{
    const std::string text(200000, 'u');
    std::unique_ptr<char[]> buffer(new char[text.size()]);
    std::copy(text.begin(), text.end(), buffer.get());
    ASSERT_EQ(session_.SendPrebuilt(std::move(buffer), static_cast<int32_t>(text.size()), 12, 49), 0);
    std::string got;
    int64_t end = OV_GetMilliseconds() + 5000;
    while ((got.size() < text.size() || session_.SentBufferCount() != 0) && OV_GetMilliseconds() < end) {
        session_.PollConnection();
        got += peer_.Read(got.size() < text.size() ? 1 : 0);
    }
    EXPECT_EQ(got, text);
    EXPECT_EQ(session_.SentBufferCount(), 0u);
}

// The sequence numbers of the RUD header lines in text, in order.
std::vector<std::string> SequencesIn(const std::string& text)
{
    std::vector<std::string> found;
    for (size_t at = text.find("RUD_Asynch:"); at != std::string::npos; at = text.find("RUD_Asynch:", at + 1)) {
        const size_t line = text.find("\r\n", at);
        const size_t key = text.find("&sequence=", at);
        if (key == std::string::npos || line == std::string::npos || key > line)
            continue;
        const size_t from = key + 10;
        found.push_back(text.substr(from, text.find_first_not_of("0123456789", from) - from));
    }
    return found;
}

TEST_F(ServerCommTest, RequestsQueuedBehindOthersGoOutFromCopiesOfTheirTexts)
{
    // A large upload not yet written, and queued behind it three requests sent from one request
    // record that its owner fills anew for each: each must go out as it was when it was sent.
    const std::string upload(1 << 18, 'u');
    std::unique_ptr<char[]> buffer(new char[upload.size()]);
    std::copy(upload.begin(), upload.end(), buffer.get());
    ASSERT_EQ(session_.SendPrebuilt(std::move(buffer), static_cast<int32_t>(upload.size()), 0, 0), 0);
    const OV_Ref<CFLCUHeartBeatRequest> request = OV_MakeRef<CFLCUHeartBeatRequest>();
    for (uint32_t seq : {101u, 102u, 103u}) {
        request->header.sequence = seq;
        ASSERT_EQ(session_.SendRudRequest(request.get()), 0);
    }
    std::string got;
    const int64_t end = OV_GetMilliseconds() + 30000;
    while ((session_.SentRequestCount() != 0 || session_.SentBufferCount() != 0 || SequencesIn(got).size() < 3) &&
           OV_GetMilliseconds() < end) {
        session_.PollConnection();
        got += peer_.Read(1);
    }
    ASSERT_GE(got.size(), upload.size());
    EXPECT_EQ(got.compare(0, upload.size(), upload), 0);
    EXPECT_EQ(SequencesIn(got), (std::vector<std::string>{"101", "102", "103"}));
    EXPECT_EQ(session_.InFlightCount(), 3u);
}

TEST_F(ServerCommTest, PeerCloseResetsTheReaderAndLaterSendsAreRefused)
{
    peer_.Write(Answer("cuHeartbeat", 1, kHeartbeatBody).substr(0, 30));  // half an answer
    peer_.Close();
    ASSERT_TRUE(session_.PollUntil([&] { return session_.closed; }));
    auto* request = new CFLCUHeartBeatRequest;
    request->addRef();
    EXPECT_EQ(session_.SendRudRequest(request), 5);
    EXPECT_EQ(request->refCount(), 1);  // the reference taken for the send was given back
    request->release();
    EXPECT_TRUE(session_.events.empty());
}

// A request that cannot be encoded.
class UnencodableRequest : public CFLCUHeartBeatRequest {
public:
    int Encode() override { return -1; }
};

TEST(CServerCommMdlBase, UnencodableRequestGivesFourAndNotConnectedGivesFive)
{
    TestSession session;
    auto* bad = new UnencodableRequest;
    bad->addRef();
    EXPECT_EQ(session.SendRudRequest(bad), 4);
    EXPECT_EQ(bad->refCount(), 1);
    bad->release();
    auto* request = new CFLCUHeartBeatRequest;
    request->addRef();
    EXPECT_EQ(session.SendRudRequest(request), 5);
    EXPECT_EQ(request->refCount(), 1);
    request->release();
    EXPECT_EQ(session.SendPrebuilt(std::unique_ptr<char[]>(new char[4]), 4, 1, 49), 5);
}

TEST(CServerCommMdlBase, ConnectToAClosedPortFails)
{
    int port = 0;
    {
        ScriptedPeer closed;  // bound and closed again: nobody listens there any more
        port = closed.port();
    }
    TestSession session;
    EXPECT_LT(session.Connect("127.0.0.1", port), 0);
    EXPECT_EQ(session.IsConnected(), 0);
}

TEST(CServerCommMdlBase, DestructionReleasesRequestsNotYetWritten)
{
    ScriptedPeer peer;
    auto* request = new CFLCUHeartBeatRequest;
    request->addRef();
    {
        TestSession session;
        ASSERT_GE(session.Connect("127.0.0.1", peer.port()), 0);
        ASSERT_EQ(session.SendRudRequest(request), 0);  // queued, never polled out
        EXPECT_EQ(request->refCount(), 2);
    }
    EXPECT_EQ(request->refCount(), 1);
    request->release();
}

// Over several losses of the server, what each connection held is let go when the loss is seen:
// the requests queued on it and never written (those a requester waits for, and those sent and
// forgotten, such as a grant's cancel) and a large upload's buffer, and everything in flight is
// given up as lost, its requesters answered then, not at the time-out. What is kept comes back to
// where it started after each loss.
TEST(CServerCommMdlBase, WhatALostConnectionHeldIsLetGoAndGivenUpAtTheLoss)
{
    TestSession session;
    const OV_Ref<CFLCUGetUsergroupRequest> asked = OV_MakeRef<CFLCUGetUsergroupRequest>();
    const OV_Ref<CFLCUHeartBeatRequest> forgotten = OV_MakeRef<CFLCUHeartBeatRequest>();
    uint32_t sequence = 0;
    for (int loss = 0; loss < 3; ++loss) {
        SCOPED_TRACE(loss);
        // A server that takes the connection, reads nothing and goes: nothing queued is written.
        ScriptedPeer peer;
        ASSERT_GE(session.Connect("127.0.0.1", peer.port()), 0);
        ASSERT_TRUE(peer.Accept());
        session.closed = false;
        session.given.clear();
        std::vector<TestSession::GivenUp> expected;
        for (int i = 0; i < 5; ++i) {
            LOGIC_MESSAGE requester{};
            requester.seq = static_cast<int32_t>(++sequence);
            ASSERT_EQ(session.SendToServer(asked.get(), sequence, &requester), 0);
            expected.push_back({requester.seq, LR_CONNECTION_LOST});
            ASSERT_EQ(session.SendToServer(forgotten.get(), ++sequence), 0);
            expected.push_back({0, LR_CONNECTION_LOST});
        }
        LOGIC_MESSAGE uploader{};
        uploader.seq = static_cast<int32_t>(++sequence);
        ASSERT_EQ(session.SendPrebuilt(std::unique_ptr<char[]>(new char[100000]()), 100000, sequence, 49, &uploader),
                  0);
        expected.push_back({uploader.seq, LR_CONNECTION_LOST});
        EXPECT_EQ(asked->refCount(), 6);
        EXPECT_EQ(forgotten->refCount(), 6);
        EXPECT_EQ(session.SentBufferCount(), 1u);
        EXPECT_EQ(session.InFlightCount(), 11u);
        EXPECT_TRUE(session.given.empty());

        peer.Close();
        ASSERT_TRUE(session.PollUntil([&] { return session.closed; }));
        EXPECT_EQ(session.SentRequestCount(), 0u);
        EXPECT_EQ(session.SentBufferCount(), 0u);
        EXPECT_EQ(asked->refCount(), 1);
        EXPECT_EQ(forgotten->refCount(), 1);
        EXPECT_EQ(session.InFlightCount(), 0u);
        EXPECT_EQ(session.given, expected);
    }
}

// On a connection that stays, a request is given up as timed out once the answer time-out has
// passed since it was sent, not before; its answer after that finds nothing.
TEST_F(ServerCommTest, AnUnansweredRequestIsGivenUpAtItsTimeOut)
{
    constexpr int32_t kTimeoutMs = 60000;
    const OV_Ref<CFLCUHeartBeatRequest> asked = OV_MakeRef<CFLCUHeartBeatRequest>();
    LOGIC_MESSAGE requester{};
    requester.seq = 7;
    const int64_t sentMs = DeadlineNowMs();
    ASSERT_EQ(session_.SendToServer(asked.get(), 12, &requester), 0);
    session_.ExpireInFlight(sentMs + kTimeoutMs - 1000, kTimeoutMs);
    EXPECT_TRUE(session_.given.empty());
    EXPECT_EQ(session_.InFlightCount(), 1u);
    session_.ExpireInFlight(sentMs + kTimeoutMs + 1000, kTimeoutMs);
    EXPECT_EQ(session_.given, (std::vector<TestSession::GivenUp>{{7, LR_TIMED_OUT}}));
    EXPECT_EQ(session_.InFlightCount(), 0u);
    peer_.Write(Answer("cuHeartbeat", 12, kHeartbeatBody));
    ASSERT_TRUE(session_.PollUntil([&] { return !session_.events.empty(); }));
    EXPECT_EQ(session_.events[0],
              "msg " + std::to_string(RUDOP_cuHeartbeat) + " 12 " + std::to_string(CServerCommMdlBase::kNotAwaited));
}

}  // namespace
