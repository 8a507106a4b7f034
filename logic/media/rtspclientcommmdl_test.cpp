/*
 * Runs the module against real loopback sockets and checks both the request text the server
 * received and the answer the owner collected. The fixture joins a recording server, a collecting
 * owner and one module, and Exchange passes a single request round that loop. The remaining tests
 * build their own module for an unreachable address, a silent server and the address ranking. The
 * clock, the answer time-out and the last good index are process-wide, so tests set them before
 * use, and the clock and time-out are put back afterwards.
 */
#include "logic/media/rtspclientcommmdl.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/test/loopback_socket.h"
#include "base/test/wait_until.h"
#include "logic/core/records/records.h"
#include "logic/test/collectingprocessor.h"
#include "logic/test/silentmediaserver.h"
#include "logic/text/logictext.h"

namespace {

// A media server that records each request's text and answers with the status the test gives
// for its method ("SETUP" -> 200 ...), a Session and a Transport.
class FakeRtspServer {
public:
    FakeRtspServer()
    {
        // The socket listens before the thread starts, so port() is valid and connects are queued
        // as soon as the constructor returns.
        listen_ = ListeningLoopbackSocket(4, &port_);
        thread_ = std::thread([this] { Serve(); });
    }
    ~FakeRtspServer()
    {
        // Serve sees the flag after at most one 20 ms poll when no traffic arrives. The listening
        // socket is closed only after the join, as the thread still polls it.
        stop_ = true;
        thread_.join();
        ::close(listen_);
    }
    int32_t port() const { return port_; }
    std::vector<std::string> Requests()
    {
        std::lock_guard<std::mutex> g(lock_);
        return requests_;
    }
    // Applies to every request except OPTIONS, and may be changed while the server runs.
    std::atomic<int> status{200};

private:
    // Serves one connection at a time: while one is open, only that socket is polled, and a
    // further client waits in the listen queue until it closes.
    void Serve()
    {
        int conn = -1;
        std::string in;
        while (!stop_) {
            pollfd p{conn >= 0 ? conn : listen_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) {
                continue;
            }
            if (conn < 0) {
                conn = ::accept(listen_, nullptr, nullptr);
                continue;
            }
            char buf[4096];
            const ssize_t n = ::recv(conn, buf, sizeof(buf), 0);
            // Zero means the peer closed and a negative value an error; both return the loop to
            // accepting.
            if (n <= 0) {
                ::close(conn);
                conn = -1;
                continue;
            }
            in.append(buf, static_cast<size_t>(n));
            size_t end;
            // TCP may split a request or join several, so the text is collected and cut at each
            // blank line; an incomplete rest stays in the buffer for the next read.
            while ((end = in.find("\r\n\r\n")) != std::string::npos) {
                const std::string request = in.substr(0, end + 4);
                in.erase(0, end + 4);
                {
                    std::lock_guard<std::mutex> g(lock_);
                    // Recorded before the reply goes out, so a test that holds its answer is sure
                    // to find the request in the list.
                    requests_.push_back(request);
                }
                const size_t c = request.find("CSeq: ");
                // Skips the six characters of "CSeq: " and stops at the line end: for "CSeq: 12"
                // the line end lies 8 after c, and 8 - 6 leaves the two digits.
                const std::string cseq = request.substr(c + 6, request.find("\r\n", c) - c - 6);
                // Keep-alives succeed even when a test asks for an error status.
                const int code = request.rfind("OPTIONS", 0) == 0 ? 200 : status.load();
                const std::string reply =
                    "RTSP/1.0 " + std::to_string(code) + " X\r\nCSeq: " + cseq +
                    "\r\nSession: 77\r\nTransport: RTP/AVP/UDP;unicast;server_port=9000-9001\r\n\r\n";
                ::send(conn, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
        }
        if (conn >= 0) {
            ::close(conn);
        }
    }

    int listen_ = -1;
    int32_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex lock_;
    std::vector<std::string> requests_;
};

// Read by the module's connection thread while the test moves it on.
std::atomic<int64_t> g_now{1000};
int64_t TestClock()
{
    return g_now.load();
}

class RtspModuleTest : public ::testing::Test {
protected:
    // The shared index is cleared so that an earlier test's server does not steer this one. Clock
    // and addresses are set before start(), since the module's thread reads them without further
    // coordination.
    void SetUp() override
    {
        CRTSPClientCommMdl::ResetLastGoodIndex();
        SetRtspKeepAliveClock(&TestClock);
        owner_.start();
        const char* addresses[4] = {"127.0.0.1", "", "", ""};
        const int32_t ports[4] = {server_.port(), 0, 0, 0};
        module_ = std::make_unique<CRTSPClientCommMdl>(NextRtspConnectionKey(), 0, &owner_);
        module_->SetAddresses(addresses, ports);
        module_->start();
    }
    void TearDown() override
    {
        // The module goes first: its thread reads the test clock and posts to owner_, which
        // outlives it as a fixture member.
        module_.reset();
        SetRtspKeepAliveClock(nullptr);
    }
    // A request of code id; first is a setup's local port or a play's range mode.
    LOGIC_MESSAGE Request(int32_t id, int32_t first)
    {
        LOGIC_MESSAGE m;
        std::memset(&m, 0, sizeof(m));
        m.id = id;
        records::RtspRequest{.localPort = first, .token = 4242, .url = "rtsp://127.0.0.1/live/cam$0", .session = "77"}
            .Write(m);
        return m;
    }
    // Sends and waits for the answer; returns the request's text as the server saw it.
    std::string Exchange(LOGIC_MESSAGE m, LOGIC_MESSAGE* answer)
    {
        // The count before sending is the index of the answer to come, which works for any number
        // of exchanges as long as they run one at a time.
        const size_t before = owner_.Received().Count();
        owner_.SendRequest(module_.get(), m);
        EXPECT_TRUE(owner_.Received().WaitFor(before + 1, 30000));
        *answer = owner_.Received().Message(before);
        // The last entry is this request, provided no keep-alive has been sent since; tests that
        // leave the clock alone meet that.
        return server_.Requests().back();
    }

    FakeRtspServer server_;
    CollectingProcessor owner_{"rtsp-owner"};
    std::unique_ptr<CRTSPClientCommMdl> module_;
};

TEST_F(RtspModuleTest, SetupCarriesTheTransportOfEachKindAndAnswersWithSessionAndTransport)
{
    LOGIC_MESSAGE answer;
    std::string text = Exchange(Request(LOT_Rtsp_Setup, 7000), &answer);
    EXPECT_EQ(text.rfind("SETUP rtsp://127.0.0.1/live/cam$0?token=4242 RTSP/1.0\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("Transport: RTP/AVP/UDP;unicast;client_port=7000-7001\r\n"), std::string::npos) << text;
    EXPECT_EQ(answer.result, 0);
    const auto setup = records::RtspSetupAnswer::Read(answer);
    EXPECT_EQ(setup.session, "77");
    EXPECT_EQ(setup.serverPorts, "RTP/AVP/UDP;unicast;server_port=9000-9001");
    EXPECT_EQ(records::RtspAnswerFrom::Read(answer).connection, module_->Key());
    // Local port 0 selects the other transport, over the connection the first setup opened.
    text = Exchange(Request(LOT_Rtsp_Setup, 0), &answer);
    EXPECT_NE(text.find("Transport: RTP/AVP/QKTP;unicast\r\n"), std::string::npos) << text;
}

TEST_F(RtspModuleTest, PlayRangesAndStatusAnswers)
{
    LOGIC_MESSAGE answer;
    LOGIC_MESSAGE play = Request(LOT_Rtsp_Play, 1);
    records::RtspPlayRange{.mode = 1, .start = 1700000000}.Write(play);  // start only: no range
    std::string text = Exchange(play, &answer);
    EXPECT_EQ(text.find("Range:"), std::string::npos) << text;
    EXPECT_NE(text.find("Session: 77\r\n"), std::string::npos) << text;
    EXPECT_EQ(answer.result, 0);
    EXPECT_EQ(records::RtspRequest::Read(answer).session, "77");  // the request's own texts, nothing added
    // Mode 0 with no start set gives the byte form from offset 0.
    text = Exchange(Request(LOT_Rtsp_Play, 0), &answer);
    EXPECT_NE(text.find("Range: byte=0-\r\n"), std::string::npos) << text;
    // Only replies from here on carry 454, so the answers above were still successes.
    server_.status = 454;
    Exchange(Request(LOT_Rtsp_Pause, 0), &answer);
    EXPECT_EQ(answer.result, LR_RTSP_STATUS);
    EXPECT_EQ(records::AnswerStatus::Read(answer).status, 454);
}

// Checks both sides of the limit: 39 seconds after the connect nothing is sent, at 40 an OPTIONS
// follows. The clock is moved by steps and not set, because the tests share it and its start value
// does not matter.
TEST_F(RtspModuleTest, KeepAliveAfterFortySecondsOnly)
{
    LOGIC_MESSAGE answer;
    // Opens the connection, which stamps the keep-alive time with the present test clock.
    Exchange(Request(LOT_Rtsp_Teardown, 0), &answer);
    g_now += 39;
    // The connection's thread looks at the clock after each pass's request and before it takes the
    // next one, and a keep-alive goes out on the same connection: once the second request is
    // answered, a keep-alive sent too early would be on the server's list before that request.
    Exchange(Request(LOT_Rtsp_Teardown, 0), &answer);
    Exchange(Request(LOT_Rtsp_Teardown, 0), &answer);
    const std::vector<std::string> early = server_.Requests();
    // Exactly the three exchanges; a premature OPTIONS would make it four.
    ASSERT_EQ(early.size(), 3u);
    for (const std::string& text : early) {
        EXPECT_EQ(text.rfind("TEARDOWN ", 0), 0u) << text;
    }
    g_now += 1;
    // No answer reaches the owner for a keep-alive, so the server's list is watched instead.
    EXPECT_TRUE(WaitUntil([&] { return server_.Requests().size() == 4; }));
    EXPECT_EQ(server_.Requests().back().rfind("OPTIONS * RTSP/1.0\r\n", 0), 0u) << server_.Requests().back();
}

// The setup fails while connecting to port 1, where no server is expected. The login code is
// refused before any connect, so its result does not depend on the network.
TEST(RtspModule, NoReachableAddressAnswers10AndOtherCodesAnswer2)
{
    CollectingProcessor owner("rtsp-owner");
    owner.start();
    CRTSPClientCommMdl::ResetLastGoodIndex();
    CRTSPClientCommMdl module(NextRtspConnectionKey(), 0, &owner);
    const char* addresses[4] = {"127.0.0.1", "", "", ""};
    const int32_t ports[4] = {1, 0, 0, 0};
    module.SetAddresses(addresses, ports);
    module.start();
    LOGIC_MESSAGE m;
    std::memset(&m, 0, sizeof(m));
    m.id = LOT_Rtsp_Setup;
    owner.SendRequest(&module, m);
    m.id = LOT_Cms_Login;
    owner.SendRequest(&module, m);
    ASSERT_TRUE(owner.Received().WaitFor(2, 30000));
    EXPECT_EQ(owner.Received().Message(0).result, LR_RTSP_NOT_CONNECTED);
    EXPECT_EQ(owner.Received().Message(1).result, LR_NOT_HANDLED);
}

// A server that accepts and never answers: SETUP and PLAY each end, after the answer time-out,
// with the failure a refusing server gives (11, status 0), and nothing stays pending.
TEST(RtspModule, RequestsToASilentServerFailAfterTheAnswerTimeout)
{
    SilentMediaServer server;
    // The deadline is computed when a request is sent, so the shorter time-out has to be in place
    // before the first one.
    SetRtspAnswerTimeoutMs(300);
    CollectingProcessor owner("rtsp-owner");
    owner.start();
    CRTSPClientCommMdl::ResetLastGoodIndex();
    {
        // The inner scope ends the module's thread before the default time-out is restored and
        // before the owner goes.
        CRTSPClientCommMdl module(NextRtspConnectionKey(), 0, &owner);
        const char* addresses[4] = {"127.0.0.1", "", "", ""};
        const int32_t ports[4] = {server.port(), 0, 0, 0};
        module.SetAddresses(addresses, ports);
        module.start();
        LOGIC_MESSAGE m;
        std::memset(&m, 0, sizeof(m));
        m.kind = LK_REQUEST;
        records::RtspRequest{.url = "rtsp://127.0.0.1/live/cam$0"}.Write(m);
        m.id = LOT_Rtsp_Setup;
        owner.SendRequest(&module, m);
        m.id = LOT_Rtsp_Play;
        owner.SendRequest(&module, m);
        ASSERT_TRUE(owner.Received().WaitFor(2, 20000));
        // The answers come from the module's timer, not from the server, whose count may therefore
        // lag behind them.
        EXPECT_TRUE(WaitUntil([&] { return server.Count("SETUP") == 1 && server.Count("PLAY") == 1; }, 30000));
        for (size_t i = 0; i < 2; ++i) {
            const LOGIC_MESSAGE answer = owner.Received().Message(i);
            EXPECT_EQ(answer.id, i == 0 ? LOT_Rtsp_Setup : LOT_Rtsp_Play);
            EXPECT_EQ(answer.result, LR_RTSP_STATUS);
            EXPECT_EQ(records::AnswerStatus::Read(answer).status, 0);
            EXPECT_EQ(records::RtspAnswerFrom::Read(answer).connection, module.Key());
        }
        // An expired request must leave three stores: the owner's pending list, the module's
        // pending copy under the CSeq, and the kept original.
        EXPECT_EQ(owner.PendingCount(), 0u);
        EXPECT_EQ(module.PendingCount(), 0u);
        EXPECT_EQ(module.KeptCount(), 0u);
    }
    SetRtspAnswerTimeoutMs(kDefaultRtspAnswerTimeoutMs);
}

TEST(RtspModule, AddressesCloserToTheCmsAreTriedFirst)
{
    SetCmsServerAddress("192.168.1.5");
    CollectingProcessor owner("rtsp-owner");
    CRTSPClientCommMdl module(NextRtspConnectionKey(), 0, &owner);
    const char* addresses[4] = {"10.1.2.3", "192.168.1.9", "", ""};
    const int32_t ports[4] = {554, 554, 0, 0};
    module.SetAddresses(addresses, ports);
    EXPECT_EQ(module.ConnectOrder(0), 1);
    EXPECT_EQ(module.ConnectOrder(1), 0);
    EXPECT_EQ(module.ConnectOrder(2), -1);
    EXPECT_EQ(module.Matches(addresses, ports), 1);
    // A single differing port is enough to refuse the match.
    const int32_t other[4] = {554, 555, 0, 0};
    EXPECT_EQ(module.Matches(addresses, other), 0);
    SetCmsServerAddress("");
}

}  // namespace
