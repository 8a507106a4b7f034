/*
 * Tests the proxy client from the inside out: message framing, field parsing, one connection
 * object, and the whole processor with its thread. The framing tests feed hand-built bytes to the
 * receive buffer. The processor tests send requests from a collecting processor, let a small fake
 * proxy on loopback read and answer them, and then check what arrived back in the collector.
 * Because the processor adds one to the device port, those tests pass the fake proxy's port minus
 * one.
 */
#include "logic/proxy/proxyprocessor.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/test/loopback_socket.h"
#include "logic/core/records/liverecords.h"
#include "logic/core/records/ptzrecords.h"
#include "logic/test/collectingprocessor.h"

namespace {

// With the default of -2 the head states the real body size. Any other length is patched into
// bytes 4 to 7 of an empty message and the body is appended, which yields a head that does not
// match its body.
std::string Message(int32_t type, const std::string& body, int32_t length = -2)
{
    const std::vector<char> m =
        BuildProxyMessage(type, body.data(), length == -2 ? static_cast<int32_t>(body.size()) : 0);
    std::string out(m.begin(), m.end());
    if (length != -2) {
        for (int i = 0; i < 4; ++i) {
            out[4 + i] = static_cast<char>((static_cast<uint32_t>(length) >> (8 * i)) & 0xFF);
        }
        out += body;
    }
    return out;
}

struct Seen {
    int32_t type;
    std::string body;
};

std::vector<Seen> Feed(CProxyReceiveBuffer& buffer, const std::string& bytes, int32_t* result = nullptr)
{
    std::vector<Seen> seen;
    const int32_t r =
        buffer.Append(bytes.data(), static_cast<int32_t>(bytes.size()), [&](int32_t type, const char* body, int32_t n) {
            // The body is copied at once, since the pointer goes into the buffer and is not valid
            // after the call.
            seen.push_back({type, std::string(body, static_cast<size_t>(n))});
        });
    if (result != nullptr) {
        *result = r;
    }
    return seen;
}

TEST(ProxyReceiveBuffer, MessagesSplitAndMergedAcrossSegments)
{
    CProxyReceiveBuffer buffer;
    const std::string a = Message(PROXY_REPLY, "Sequence:7\r\nResult:0\r\nRealplayChn:3\r\n\r\n");
    const std::string b = Message(PROXY_CHANNEL_REMOVED, "RemoveChn:2\r\n\r\n");
    // The first segment ends ten bytes into the second message, before its 32-byte head is
    // complete, so just one message may come out.
    auto seen = Feed(buffer, a + b.substr(0, 10));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].type, PROXY_REPLY);
    seen = Feed(buffer, b.substr(10));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].type, PROXY_CHANNEL_REMOVED);
    // Both messages are consumed whole, with no byte left waiting.
    EXPECT_EQ(buffer.Fill(), 0);
}

TEST(ProxyReceiveBuffer, LongBodiesAreSkippedAndImpossibleLengthsClearTheBuffer)
{
    CProxyReceiveBuffer buffer;
    auto seen = Feed(buffer, Message(PROXY_REPLY, std::string(300, 'x')) + Message(4, ""));
    ASSERT_EQ(seen.size(), 1u);  // the 300-byte body is consumed unhandled
    EXPECT_EQ(seen[0].type, 4);
    struct Case {
        int32_t length;
    };
    // Negative lengths and lengths above 65504 (the buffer less one head) are refused as soon as
    // the head is read. kProxyBufferSize would fit without a head, and so checks that the head is
    // counted.
    for (const int32_t length : {-1, -32, INT32_MIN, kProxyBufferSize, INT32_MAX}) {
        int32_t result = 0;
        seen = Feed(buffer, Message(PROXY_REPLY, "Sequence:1\r\n", length), &result);
        EXPECT_TRUE(seen.empty()) << length;
        EXPECT_EQ(result, -1) << length;
        EXPECT_EQ(buffer.Fill(), 0) << length;
    }
    // After the corrupt head the stream goes on with the next message.
    seen = Feed(buffer, Message(PROXY_REPLY, "Sequence:2\r\n\r\n"));
    EXPECT_EQ(seen.size(), 1u);
}

TEST(ProxyField, ReadsNumbersBetweenColonAndLineEnd)
{
    uint32_t v = 0;
    // The blank after the colon must not spoil the number.
    EXPECT_TRUE(ProxyField("Sequence:7\r\nResult: 0\r\n", "Result", &v));
    EXPECT_EQ(v, 0u);
    EXPECT_TRUE(ProxyField("Sequence:7\r\n", "Sequence", &v));
    EXPECT_EQ(v, 7u);
    // The three failures in turn: no line end, no colon, no such name.
    EXPECT_FALSE(ProxyField("Sequence:7", "Sequence", &v));
    EXPECT_FALSE(ProxyField("Sequence 7\r\n", "Sequence", &v));
    EXPECT_FALSE(ProxyField("Result:1\r\n", "RealplayChn", &v));
}

// A stream proxy on loopback: takes one connection, records what comes and sends what the test
// gives.
class FakeProxy {
public:
    // The helper fills in the port it listens on, which the tests then build their requests from.
    FakeProxy() { listen_ = ListeningLoopbackSocket(2, &port); }
    ~FakeProxy()
    {
        if (conn_ >= 0) {
            ::close(conn_);
        }
        ::close(listen_);
    }
    // Reads what arrived within ms.
    std::string Read(int ms)
    {
        // The connection is accepted on the first call; if none arrives in time the result is
        // empty and a later call tries again.
        if (conn_ < 0) {
            pollfd p{listen_, POLLIN, 0};
            if (::poll(&p, 1, ms) <= 0) {
                return "";
            }
            conn_ = ::accept(listen_, nullptr, nullptr);
        }
        std::string out;
        pollfd p{conn_, POLLIN, 0};
        while (::poll(&p, 1, ms) > 0) {
            char buf[4096];
            const ssize_t n = ::recv(conn_, buf, sizeof(buf), 0);
            if (n <= 0) {
                break;
            }
            out.append(buf, static_cast<size_t>(n));
            // Once something has arrived, a silence of 50 ms ends the read, so a message in
            // several pieces is still collected without waiting the full time again.
            ms = 50;
        }
        return out;
    }
    // Needs an earlier Read that accepted the connection. MSG_NOSIGNAL turns a write to a closed
    // peer into an error instead of a signal that would end the test program.
    void Write(const std::string& bytes) { ::send(conn_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    int32_t port = 0;

private:
    int listen_ = -1;
    int conn_ = -1;
};

// A request to the proxy processor for the proxy on 127.0.0.1, its fields those of record.
LOGIC_MESSAGE ProxyRequest(int32_t id, const auto& record)
{
    LOGIC_MESSAGE m;
    // Zeroed first, so the fields that the record does not write have a known value.
    std::memset(&m, 0, sizeof(m));
    m.id = id;
    record.Write(m);
    return m;
}

LOGIC_MESSAGE ProxyRequest(int32_t id, int32_t devicePort, int32_t channel)
{
    return ProxyRequest(id, records::ProxyStream{.port = devicePort, .channel = channel, .address = "127.0.0.1"});
}

// Over several losses of the proxy, the messages queued on each connection and never written are
// let go when the loss is seen (the connection drops them without a word), not kept for good.
TEST(ProxyDevice, MessagesALostConnectionNeverWroteAreLetGo)
{
    // A proxy that takes each connection, reads nothing and closes it.
    int port = 0;
    const int listening = ListeningLoopbackSocket(1, &port);
    ASSERT_GE(listening, 0);
    // The processor may be null because this proxy sends nothing, so Handle is not reached. The
    // port is the proxy's own here; the step of one is made by the processor, not by the device.
    CProxyDevice device(nullptr, "127.0.0.1", port);
    for (int loss = 0; loss < 3; ++loss) {
        SCOPED_TRACE(loss);
        // From the second round on, this call also shows that a lost connection is opened again by
        // the next request.
        ASSERT_EQ(device.TakeStream(2, 5, 2 * loss + 1), 0);
        ASSERT_EQ(device.ReleaseStream(2, 2 * loss + 2), 0);
        // Sending just queues the bytes; with no Poll yet, neither message can have been
        // acknowledged.
        EXPECT_EQ(device.UnwrittenCount(), 2u);
        pollfd p{listening, POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 5000), 1);
        ::close(::accept(listening, nullptr, nullptr));
        // The loss is noticed inside Poll. The pauses of 1 ms bound the wait to about five
        // seconds.
        for (int i = 0; i < 5000 && device.connected(); ++i) {
            device.Poll();
            ::poll(nullptr, 0, 1);
        }
        ASSERT_FALSE(device.connected());
        EXPECT_EQ(device.UnwrittenCount(), 0u);
    }
    ::close(listening);
}

TEST(ProxyProcessor, TakesAStreamAndAnswersFromTheReplyOfItsSequence)
{
    FakeProxy proxy;
    CollectingProcessor requester("proxy-user");
    requester.start();
    CProxyProcessor processor(&requester);  // answers go to the requester's queue
    processor.start();
    // The level is set so that the third line of the body can be checked too.
    LOGIC_MESSAGE take = ProxyRequest(
        LOT_Proxy_TakeStream,
        records::ProxyStream{.port = proxy.port - 1, .channel = 2, .rightLevel = 5, .address = "127.0.0.1"});
    requester.SendRequest(&processor, take);
    const std::string sent = proxy.Read(3000);
    // The 32-byte head comes before the text, and the first number given out is 1.
    ASSERT_EQ(sent.size(), 32u + std::strlen("Sequence:1\r\nCameraID:2\r\nRightLevel:5\r\n\r\n"));
    EXPECT_EQ(sent[0], 1);
    EXPECT_EQ(sent.substr(32), "Sequence:1\r\nCameraID:2\r\nRightLevel:5\r\n\r\n");
    // Two replies in one segment: the unknown sequence is dropped, the known one answers.
    proxy.Write(Message(PROXY_REPLY, "Sequence:9\r\nResult:0\r\nRealplayChn:4\r\n\r\n") +
                Message(PROXY_REPLY, "Sequence:1\r\nResult:0\r\nRealplayChn:3\r\n\r\n") +
                Message(PROXY_CHANNEL_REMOVED, "RemoveChn:6\r\n\r\n"));
    // Two messages are expected from three sent: the reply for sequence 9 matches no kept request
    // and leaves no trace. The others arrive in the order of the segment.
    ASSERT_TRUE(requester.Received().WaitFor(2, 30000));
    const auto got = requester.Received().Messages();
    EXPECT_EQ(got[0].id, LOT_Proxy_TakeStream);
    EXPECT_EQ(got[0].result, 0);
    EXPECT_EQ(records::AnswerStatus::Read(got[0]).status, 3) << "the proxy's channel";
    EXPECT_EQ(got[1].id, LOT_Proxy_ChannelRemoved);
    EXPECT_EQ(records::ProxyChannelRemoved::Read(got[1]),
              (records::ProxyChannelRemoved{.port = proxy.port - 1, .channel = 6, .address = "127.0.0.1"}));

    // A reply without RealplayChn is a refusal (35, channel -1).
    requester.SendRequest(&processor, ProxyRequest(LOT_Proxy_ReleaseStream, proxy.port - 1, 2));
    // The numbering runs on across kinds of request, so the release is number 2.
    EXPECT_NE(proxy.Read(3000).find("Sequence:2\r\nCameraID:2\r\n\r\n"), std::string::npos);
    proxy.Write(Message(PROXY_REPLY, "Sequence:2\r\nResult:0\r\n\r\n"));
    ASSERT_TRUE(requester.Received().WaitFor(3, 30000));
    EXPECT_EQ(requester.Received().Message(2).result, LR_PROXY_REFUSED);
    EXPECT_EQ(records::AnswerStatus::Read(requester.Received().Message(2)).status, -1);

    // PTZ through the proxy: direction 2 value 5 is "5Da", answered at once.
    LOGIC_MESSAGE operate = ProxyRequest(
        LOT_Proxy_Operate,
        records::ProxyOperate{.port = proxy.port - 1, .channel = 1, .code = 2, .value = 5, .address = "127.0.0.1"});
    requester.SendRequest(&processor, operate);
    // The fake proxy writes no reply to this one, yet an answer must arrive.
    EXPECT_NE(proxy.Read(3000).find("Operate:5Da\r\n\r\n"), std::string::npos);
    ASSERT_TRUE(requester.Received().WaitFor(4, 30000));
    EXPECT_EQ(requester.Received().Message(3).result, 0);
    // Stopped while the requester still exists, because the processor's thread posts its answers
    // there.
    processor.stop();
}

TEST(ProxyProcessor, ReleaseForAnUnknownProxyAndUnreachableProxies)
{
    CollectingProcessor requester("proxy-user");
    requester.start();
    CProxyProcessor processor(&requester);
    processor.start();
    // No earlier request named this proxy, so the release must fail without a connection attempt.
    requester.SendRequest(&processor, ProxyRequest(LOT_Proxy_ReleaseStream, 1, 0));
    requester.SendRequest(&processor, ProxyRequest(LOT_Proxy_TakeStream, 0, 0));  // proxy port 1: nobody
    // Ten seconds leave room for the five that a connect may take.
    ASSERT_TRUE(requester.Received().WaitFor(2, 10000));
    EXPECT_EQ(requester.Received().Message(0).result, LR_PROXY_UNKNOWN);
    EXPECT_EQ(requester.Received().Message(1).result, LR_PROXY_UNREACHABLE);
    processor.stop();
}

}  // namespace
