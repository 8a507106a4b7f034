/*
 * Checks the RTSP client's sending, receiving and overflow handling, and how its buffer regains
 * room. Some tests use a loopback TCP connection, with client and scripted server taking turns on
 * one thread, so progress depends on the test polling. Others pass bytes straight to onData, which
 * fixes where the pieces are cut. The listener copies what it is handed into a list, and the tests
 * compare that list and the PDU reference counts, which show when a pending send was released.
 */
#include "base/rtsp/rtspclient.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "base/ov_api/ov_os.h"
#include "base/ov_api/ov_string.h"
#include "base/rtp/rtp_test_support.h"
#include "base/test/captured_log.h"

namespace {

// Values copied out of a PDU during the call, because the PDU may be gone once the listener
// returns. Status stays 0 for a request.
struct Received {
    std::string operation;
    int32_t id = 0;
    int32_t method = 0;
    int32_t status = 0;
    std::string cseq;
    std::string body;
    std::string session;
};

// Records messages in arrival order under the name of the operation called, which shows the branch
// dispatch took. The calls come from poll or onData on the test's thread, so the lists need no
// lock.
class RecordingRTSPListener : public IRTSPListener {
public:
    int32_t onConnect(int32_t, int32_t, const char*, int32_t) override { return 0; }
    int32_t onClose(int32_t, int32_t) override
    {
        ++closes;
        return 0;
    }
    int32_t onSetup(int32_t id, int32_t, CRTSPPdu* pdu) override { return record("setup", id, pdu); }
    int32_t onAnnounce(int32_t id, int32_t, CRTSPPdu* pdu) override { return record("announce", id, pdu); }
    int32_t onTeardown(int32_t id, int32_t, CRTSPPdu* pdu) override { return record("teardown", id, pdu); }
    int32_t onOptions(int32_t id, int32_t, CRTSPPdu* pdu) override { return record("options", id, pdu); }
    int32_t onDescribe(int32_t id, int32_t, CRTSPPdu* pdu) override { return record("describe", id, pdu); }
    int32_t onPlay(int32_t id, int32_t, CRTSPPdu* pdu) override { return record("play", id, pdu); }
    int32_t onPause(int32_t id, int32_t, CRTSPPdu* pdu) override { return record("pause", id, pdu); }
    int32_t onRecord(int32_t id, int32_t, CRTSPPdu* pdu) override { return record("record", id, pdu); }
    int32_t onGetParameter(int32_t id, int32_t, CRTSPPdu* pdu) override { return record("get_parameter", id, pdu); }
    int32_t onSetParameter(int32_t id, int32_t, CRTSPPdu* pdu) override { return record("set_parameter", id, pdu); }
    int32_t onResponse(int32_t id, int32_t, CRTSPPdu* pdu) override { return record("response", id, pdu); }

    int32_t record(const char* operation, int32_t id, CRTSPPdu* pdu)
    {
        HTTPCommon* m = pdu->getMessage();
        Received r;
        r.operation = operation;
        r.id = id;
        r.method = m->method;
        EXPECT_EQ(m->getProtocol(), kProtocolRtsp);
        if (m->getMessageType() == 2)
            r.status = static_cast<HTTPResponse*>(m)->statusCode;
        r.cseq = m->cseq;
        r.body.assign(m->getBody(), static_cast<size_t>(m->getBodyLength()));
        r.session = m->rtspSession;
        received.push_back(r);
        if (keep) {
            // parseBuffered drops its own reference after the dispatch, so a PDU stored without
            // this one would dangle; the destructor gives it back.
            pdu->addRef();
            kept.push_back(pdu);
        }
        return 0;
    }
    ~RecordingRTSPListener() override
    {
        for (CRTSPPdu* pdu : kept)
            pdu->release();
    }

    std::vector<Received> received;
    std::vector<CRTSPPdu*> kept;
    bool keep = false;
    int closes = 0;
};

// A media server scripted by the test: accepts one connection, reads requests, writes answers.
class ScriptedRTSPServer {
public:
    ScriptedRTSPServer()
    {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa = RawUDPPeer::loopback(0);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
        ::listen(listen_, 1);
        socklen_t len = sizeof(sa);
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&sa), &len);
        port = ntohs(sa.sin_port);
    }
    ~ScriptedRTSPServer()
    {
        if (conn_ >= 0)
            ::close(conn_);
        ::close(listen_);
    }
    // Blocks until a connection is there. Connected calls it after connect, which works on one
    // thread because the kernel completes the TCP handshake for a listening socket before accept
    // is called.
    bool accept()
    {
        conn_ = ::accept(listen_, nullptr, nullptr);
        return conn_ >= 0;
    }
    // Reads until a whole header block is in, polling the client meanwhile; returns the block.
    std::string readRequest(CRTSPClient& client)
    {
        // The client shares this thread, so it must be polled in the same loop for its queued
        // bytes to move.
        RunUntil(
            [&] {
                client.poll();
                char buf[4096];
                pollfd p{conn_, POLLIN, 0};
                // Asked with a zero wait first, so that recv cannot block and stall the client.
                if (::poll(&p, 1, 0) == 1) {
                    const ssize_t n = ::recv(conn_, buf, sizeof(buf), 0);
                    if (n > 0)
                        pending_.append(buf, static_cast<size_t>(n));
                }
            },
            [&] { return pending_.find("\r\n\r\n") != std::string::npos; });
        const size_t end = pending_.find("\r\n\r\n");
        if (end == std::string::npos)
            return "";
        std::string block = pending_.substr(0, end + 4);
        pending_.erase(0, end + 4);
        return block;
    }
    void hangUp()
    {
        ::close(conn_);
        conn_ = -1;
    }
    void write(const std::string& bytes) const
    {
        // MSG_NOSIGNAL turns a write to a closed connection into an error result instead of a
        // SIGPIPE. A short send fails the check too, since the rest is not retried.
        ASSERT_EQ(::send(conn_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }

    int32_t port = 0;

private:
    int listen_ = -1;
    int conn_ = -1;
    std::string pending_;
};

// Returns a request that already carries the caller's reference, which the caller must release.
// Without it, the release of the pending send would be the last one and delete the PDU while the
// test still reads its count.
CRTSPRequestPdu* Request(int32_t method, const char* uri, int cseq)
{
    auto* pdu = new CRTSPRequestPdu();
    HTTPRequest* r = pdu->getRequest();
    r->method = method;
    OV_CopyString(r->uri, uri, sizeof(r->uri));
    OV_FormatString(r->cseq, sizeof(r->cseq), "%d", cseq);
    pdu->addRef();
    return pdu;
}

// A client connected to its own scripted server. The listener is declared first because the client
// takes its address, and so it also outlives the client on destruction.
struct Connected {
    RecordingRTSPListener listener;
    CRTSPClient client{&listener, 0};
    ScriptedRTSPServer server;
    Connected()
    {
        // connect waits at most the select time-out, so it gets three seconds; zero afterwards
        // suits the polling, whose thread also plays the server.
        client.setSelectTimeout(3, 0);
        EXPECT_GE(client.connect("127.0.0.1", server.port), 0);
        client.setSelectTimeout(0, 0);
        EXPECT_TRUE(server.accept());
    }
    // The count is the total since construction, not the number of new messages: after two
    // responses, waiting for one more means passing 3.
    bool pumpUntil(size_t count)
    {
        return RunUntil([&] { client.poll(); }, [&] { return listener.received.size() >= count; });
    }
};

TEST(CRTSPClient, SessionRequestsAndResponsesAgainstScriptedServer)
{
    Connected c;
    const struct {
        int32_t method;
        const char* requestLine;
        std::string answer;
    } steps[] = {
        {kMethodOptions, "OPTIONS rtsp://127.0.0.1/cam RTSP/1.0\r\n",
         "RTSP/1.0 200 OK\r\nCSeq: 1\r\nPublic: OPTIONS, DESCRIBE, SETUP, PLAY, PAUSE, TEARDOWN\r\n\r\n"},
        {kMethodDescribe, "DESCRIBE rtsp://127.0.0.1/cam RTSP/1.0\r\n",
         "RTSP/1.0 200 OK\r\nCSeq: 2\r\nContent-Type: application/sdp\r\nContent-Length: 9\r\n\r\nv=0\r\nm=v\n"},
        {kMethodSetup, "SETUP rtsp://127.0.0.1/cam RTSP/1.0\r\n",
         "RTSP/1.0 200 OK\r\nCSeq: 3\r\nSession: 12345678\r\nTransport: RTP/AVP;unicast\r\n\r\n"},
        {kMethodPlay, "PLAY rtsp://127.0.0.1/cam RTSP/1.0\r\n", "RTSP/1.0 200 OK\r\nCSeq: 4\r\n\r\n"},
        {kMethodPause, "PAUSE rtsp://127.0.0.1/cam RTSP/1.0\r\n", "RTSP/1.0 200 OK\r\nCSeq: 5\r\n\r\n"},
        {kMethodTeardown, "TEARDOWN rtsp://127.0.0.1/cam RTSP/1.0\r\n",
         "RTSP/1.0 454 Session Not Found\r\nCSeq: 6\r\n\r\n"},
    };
    int cseq = 0;
    for (const auto& step : steps) {
        ++cseq;
        SCOPED_TRACE(step.requestLine);
        CRTSPRequestPdu* pdu = Request(step.method, "rtsp://127.0.0.1/cam", cseq);
        const int32_t sendId = c.client.send(0, pdu);
        ASSERT_GE(sendId, 0);
        EXPECT_EQ(pdu->refCount(), 2);  // the caller's and the pending send's
        const std::string request = c.server.readRequest(c.client);
        EXPECT_EQ(request.rfind(step.requestLine, 0), 0u) << request;
        EXPECT_NE(request.find("CSeq: " + std::to_string(cseq) + "\r\n"), std::string::npos);
        // onSendDataAck with 0 bytes drops the pending reference and leaves the caller's. That may
        // take more polls than the server needed to see the request.
        EXPECT_TRUE(RunUntil([&] { c.client.poll(); }, [&] { return pdu->refCount() == 1; }));
        EXPECT_EQ(c.client.getPendingCount(), 0);
        pdu->release();
        c.server.write(step.answer);
        ASSERT_TRUE(c.pumpUntil(static_cast<size_t>(cseq)));
        const Received& r = c.listener.received.back();
        EXPECT_EQ(r.operation, "response");
        EXPECT_EQ(r.id, 0);
        // A response carries method -1, which matches no case in dispatch and so ends in
        // onResponse; the CSeq ties it to its request.
        EXPECT_EQ(r.method, -1);
        EXPECT_EQ(r.cseq, std::to_string(cseq));
    }
    EXPECT_EQ(c.listener.received[1].body, "v=0\r\nm=v\n");
    EXPECT_EQ(c.listener.received[2].session, "12345678");
    EXPECT_EQ(c.listener.received[5].status, 454);
}

TEST(CRTSPClient, SplitAndMergedResponsesAndServerRequests)
{
    Connected c;
    // Two responses in one read: two calls, in order.
    c.server.write("RTSP/1.0 200 OK\r\nCSeq: 1\r\n\r\nRTSP/1.0 200 OK\r\nCSeq: 2\r\n\r\n");
    ASSERT_TRUE(c.pumpUntil(2));
    EXPECT_EQ(c.listener.received[0].cseq, "1");
    EXPECT_EQ(c.listener.received[1].cseq, "2");

    // Split after the header block: dispatched once the body is in.
    c.server.write("RTSP/1.0 200 OK\r\nCSeq: 3\r\nContent-Length: 6\r\n\r\n");
    // A window in which a response without its body would wrongly be dispatched.
    for (int i = 0; i < 30; ++i) {
        c.client.poll();
        OV_Sleep(1);
    }
    // None of the declared 6 body bytes are in, so parseBuffered deletes the parsed message
    // without consuming its text and parses it afresh when more data comes.
    EXPECT_EQ(c.listener.received.size(), 2u);
    c.server.write("abc");
    c.server.write("def");
    ASSERT_TRUE(c.pumpUntil(3));
    EXPECT_EQ(c.listener.received[2].body, "abcdef");

    // Requests from the server go to their own operations; REDIRECT to onResponse.
    c.server.write(
        "GET_PARAMETER rtsp://127.0.0.1/cam RTSP/1.0\r\nCSeq: 9\r\n\r\n"
        "REDIRECT rtsp://127.0.0.1/cam RTSP/1.0\r\nCSeq: 10\r\n\r\n"
        "SET_PARAMETER rtsp://127.0.0.1/cam RTSP/1.0\r\nCSeq: 11\r\n\r\n"
        "ANNOUNCE rtsp://127.0.0.1/cam RTSP/1.0\r\nCSeq: 12\r\n\r\n");
    ASSERT_TRUE(c.pumpUntil(7));
    EXPECT_EQ(c.listener.received[3].operation, "get_parameter");
    EXPECT_EQ(c.listener.received[3].method, kMethodGetParameter);
    EXPECT_EQ(c.listener.received[4].operation, "response");
    EXPECT_EQ(c.listener.received[4].method, kMethodRedirect);
    EXPECT_EQ(c.listener.received[5].operation, "set_parameter");
    EXPECT_EQ(c.listener.received[6].operation, "announce");
}

TEST(CRTSPClient, OverLongBodyIsDeliveredCutAndSkippedWhole)
{
    // The first 8192 bytes, the part delivered, are x and the other 1808 are y, so a wrong cut
    // shows in the compared body.
    std::string body(10000, 'x');
    for (size_t i = 8192; i < body.size(); ++i)
        body[i] = 'y';
    const std::string head = "RTSP/1.0 200 OK\r\nCSeq: 1\r\nContent-Length: 10000\r\n\r\n";
    const std::string next = "RTSP/1.0 200 OK\r\nCSeq: 2\r\n\r\n";
    // The same bytes cut where the skipped rest lies in the buffer, in later pieces, or both.
    const std::vector<std::vector<size_t>> cuts = {{5000, 9000}, {8192}, {1, 20000}, {9500}};
    for (const auto& cut : cuts) {
        RecordingRTSPListener listener;
        CRTSPClient client(&listener, 0);
        const std::string all = head + body + next;
        size_t from = 0;
        std::vector<size_t> ends = cut;
        ends.push_back(all.size());
        for (size_t end : ends) {
            // Cuts count body bytes, hence the added head size. With {5000, 9000} the first piece
            // waits; the second delivers 8192 bytes, discards 808 from the buffer and leaves 1000
            // to skip from the third. The clamp handles 20000: the whole rest then lies in the
            // buffer, and the final piece is empty, which onData ignores.
            end = std::min(end + head.size(), all.size());
            client.onData(0, 7, all.data() + from, static_cast<int32_t>(end - from));
            from = end;
        }
        // The second message shows that exactly 1808 bytes were skipped: one too few or too many
        // would damage its start line.
        ASSERT_EQ(listener.received.size(), 2u);
        EXPECT_EQ(listener.received[0].cseq, "1");
        EXPECT_EQ(listener.received[0].body, std::string(8192, 'x'));
        EXPECT_EQ(listener.received[1].cseq, "2");
    }
}

TEST(CRTSPClient, UnparseableHeaderBlockIsDroppedAndTheNextMessageRead)
{
    RecordingRTSPListener listener;
    CRTSPClient client(&listener, 3);
    const struct {
        const char* name;
        // A std::string, because the last case contains a zero byte: its length of 29 is given
        // explicitly, or the text would end at CS.
        std::string bytes;
    } cases[] = {
        {"no start line", "hello there\r\nCSeq: 1\r\n\r\n"},
        {"binary bytes", std::string("\x01\x02\xff\r\n\r\n")},
        {"NUL inside", std::string("RTSP/1.0 200 OK\r\nCS\0eq: 1\r\n\r\n", 29)},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        listener.received.clear();
        const std::string bytes = k.bytes + "RTSP/1.0 200 OK\r\nCSeq: 2\r\n\r\n";
        // The first block yields no message, so parseBuffered finds its empty line with a search
        // by length that passes zero bytes, consumes up to and including it, and loops on to the
        // good response.
        client.onData(3, 7, bytes.data(), static_cast<int32_t>(bytes.size()));
        ASSERT_EQ(listener.received.size(), 1u);
        EXPECT_EQ(listener.received[0].cseq, "2");
    }
    // Without a complete header block the bytes wait.
    client.onData(3, 7, "garbage", 7);
    EXPECT_EQ(listener.received.size(), 1u);
}

TEST(CRTSPClient, BufferOverflowDropsEverythingWithBothWarnings)
{
    CapturedDayLog log;
    RecordingRTSPListener listener;
    CRTSPClient client(&listener, 0);
    // A header block that never ends fills the buffer.
    const std::string start = "RTSP/1.0 200 OK\r\nX: ";
    const std::string filler(511000 - start.size(), 'a');
    client.onData(0, 7, (start + filler).data(), 511000);
    const std::string more(2000, 'b');
    CapturedLog out;
    // 511000 plus 2000 exceeds the 511999 usable bytes, and as nothing was consumed, moving to the
    // front gains no room. append drops old and new bytes alike and returns -1, on which onData
    // logs the second warning.
    client.onData(0, 7, more.data(), 2000);
    EXPECT_EQ(out.take(), "warning: drop rtsp data, due to length-exceed. \n");
    EXPECT_EQ(log.count("rtsp pdu len too large, drop!"), 1);
    // Parsing resumes with the next bytes.
    const std::string next = "RTSP/1.0 200 OK\r\nCSeq: 8\r\n\r\n";
    client.onData(0, 7, next.data(), static_cast<int32_t>(next.size()));
    ASSERT_EQ(listener.received.size(), 1u);
    EXPECT_EQ(listener.received[0].cseq, "8");
}

TEST(CRTSPBuffer, ConsumedBytesMakeRoomByMovingTheRestToTheFront)
{
    auto buffer = std::make_unique<CRTSPBuffer>();
    const std::string a(511000, 'a');
    ASSERT_EQ(buffer->append(a.data(), 511000), 0);
    ASSERT_EQ(buffer->consume(510990), 0);
    const std::string b(2000, 'b');
    // The 10 unread bytes start at 510990, and 2000 more would end at 513000, so append moves the
    // 10 to the front and writes behind them.
    ASSERT_EQ(buffer->append(b.data(), 2000), 0);
    EXPECT_EQ(buffer->getDataLength(), 2010);
    EXPECT_EQ(std::string(buffer->getReadPointer()), std::string(10, 'a') + b);  // zero-terminated
    EXPECT_EQ(buffer->consume(-1), -1);
    // The read position is 0 after the move, so this count lands exactly on kSize, the first value
    // refused. A refused call leaves the positions alone.
    EXPECT_EQ(buffer->consume(512000), -1);
    EXPECT_EQ(buffer->getDataLength(), 2010);
}

TEST(CRTSPClient, AckReleasesPendingSendsAtMost1000Below)
{
    RecordingRTSPListener listener;
    CRTSPClient client(&listener, 0);
    // Unconnected, the TCP client still queues: send ids 1 .. 5000 for one PDU.
    CRTSPRequestPdu* pdu = Request(kMethodOptions, "rtsp://127.0.0.1/cam", 1);
    for (int32_t i = 1; i <= 5000; ++i)
        ASSERT_EQ(client.send(0, pdu), i);
    EXPECT_EQ(pdu->refCount(), 5001);
    EXPECT_EQ(client.onSendDataAck(0, 0, 5000, 7), 0);  // partial: nothing released
    EXPECT_EQ(pdu->refCount(), 5001);
    // The range starts at 5000 - 1000 = 4000, so 1001 entries go: the 1000 from 4000 to 4999, and
    // 5000 itself.
    EXPECT_EQ(client.onSendDataAck(0, 0, 5000, 0), 0);
    // 4000 .. 5000 released, 1 .. 3999 kept (3900 among them).
    EXPECT_EQ(client.getPendingCount(), 3999);
    EXPECT_EQ(pdu->refCount(), 4000);
    // An id that is not found returns before the range is looked at, so 3500 to 3999 stay although
    // they lie within 1000 below.
    EXPECT_EQ(client.onSendDataAck(0, 0, 4500, 0), 0);  // no longer pending
    EXPECT_EQ(client.getPendingCount(), 3999);
    client.getTransport()->close();
    pdu->release();
}

TEST(CRTSPClient, SendRefusesNullPduAndEmptyPdu)
{
    RecordingRTSPListener listener;
    CRTSPClient client(&listener, 0);
    EXPECT_EQ(client.send(0, nullptr), -1);
    CRTSPResponsePdu* pdu = new CRTSPResponsePdu();
    pdu->addRef();
    EXPECT_EQ(pdu->getMessage()->getProtocol(), kProtocolRtsp);
    pdu->getResponse()->contentLength = 100000;  // more than the text holds
    EXPECT_EQ(client.send(0, pdu), -1);
    // send takes its reference only after the TCP client has accepted the text, so a refused PDU
    // keeps just the test's own.
    EXPECT_EQ(pdu->refCount(), 1);
    pdu->release();
}

TEST(CRTSPClient, ListenerReferenceKeepsPduAndMessageAlive)
{
    RecordingRTSPListener listener;
    listener.keep = true;
    CRTSPClient client(&listener, 0);
    const std::string bytes = "RTSP/1.0 200 OK\r\nCSeq: 4\r\nContent-Length: 2\r\n\r\nok";
    client.onData(0, 7, bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_EQ(listener.kept.size(), 1u);
    CRTSPPdu* pdu = listener.kept[0];
    // The reference held during parsing is gone once onData returns; the one left is the
    // listener's.
    EXPECT_EQ(pdu->refCount(), 1);
    EXPECT_STREQ(pdu->getMessage()->cseq, "4");
    EXPECT_EQ(std::string(pdu->getMessage()->getBody()), "ok");
}

TEST(CRTSPClient, PeerCloseReachesTheListener)
{
    Connected c;
    c.server.hangUp();
    ASSERT_TRUE(RunUntil([&] { c.client.poll(); }, [&] { return c.listener.closes == 1; }));
    // Once the close has been reported, a further poll returns an error and not the 1 that means
    // idle.
    EXPECT_EQ(c.client.poll(), -1);
}

}  // namespace
