/*
 * Tests the echo probe from both ends, over real loopback sockets and by calling its callbacks
 * directly. The socket tests poll client and server in turn on the test's own thread, so callbacks
 * arrive inside those polls and the listener can record them in plain vectors. Where exact bytes
 * matter, a raw UDP socket takes the place of one end. The other tests hand hand-built packets to
 * onData, which makes wrong lengths, split streams and failing sends repeatable without a network
 * peer.
 */
#include "base/net/covelaecho.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/ov_api/ov_os.h"
#include "base/test/captured_log.h"
#include "base/test/fd_count.h"
#include "base/test/loopback_socket.h"
#include "base/test/wait_until.h"

namespace {

// Records each callback in arrival order. ids and results grow together, so the same index in both
// belongs to one callback, and the size of results counts the probes reported so far.
class ResultListener : public IOvelaEchoListener {
public:
    int32_t onEchoResult(int32_t echoId, int64_t ms) override
    {
        ids.push_back(echoId);
        results.push_back(ms);
        return 0;
    }
    int32_t onEchoClose(int32_t echoId) override
    {
        closes.push_back(echoId);
        return 0;
    }
    std::vector<int32_t> ids;
    std::vector<int64_t> results;
    std::vector<int32_t> closes;
};

// Builds the 32-byte packet independently of the class under test, so a layout change there shows
// up as a mismatch. Sequence 0x01020304 puts 04 03 02 01 at offsets 9 to 12, and the bytes from 13
// on stay zero.
std::string probe(int32_t sequence)
{
    std::string p(32, '\0');
    std::memcpy(&p[0], "OvelaEcho", 9);
    // Unsigned, so that the shifts below work on the plain bit pattern for a negative sequence
    // too.
    const auto v = static_cast<uint32_t>(sequence);
    for (int i = 0; i < 4; ++i)
        p[9 + i] = static_cast<char>(v >> (8 * i));
    return p;
}

// Drives both ends from one thread. The condition is read after both polls of a pass, so a
// callback raised by either end is seen in that same pass.
bool pollBoth(COvelaEcho& a, COvelaEcho& b, const std::function<bool()>& done)
{
    return WaitUntil([&] {
        a.poll();
        b.poll();
        return done();
    });
}

TEST(COvelaEcho, RoundTripOverUdpAndTcp)
{
    // Taken before any probe exists. Both probes live inside the loop body and are destroyed at
    // the end of each pass, so the final count must match unless a descriptor leaked.
    const int before = OpenDescriptorCount();
    for (int32_t transport : {COvelaEcho::kUDP, COvelaEcho::kTCP}) {
        COvelaEcho server(5, COvelaEcho::kServer, transport);
        // Port 0 lets the system pick a free port, which is then read back from the socket object;
        // a fixed port could clash with another process.
        ASSERT_GE(server.listen("127.0.0.1", 0), 0);
        const int32_t port = server.getTPObject()->getBoundPort();
        EXPECT_EQ(server.connect("127.0.0.1", port), 0);  // nothing for a server
        // The id differs by transport, so the check on ids shows that the constructor's value is
        // the one handed to the listener.
        COvelaEcho client(transport == COvelaEcho::kTCP ? 1 : 0, COvelaEcho::kClient, transport);
        ResultListener results;
        client.setListener(&results);
        // An interval far beyond any round trip on a loaded machine: a probe answered late would
        // otherwise be followed by a second one and reported lost (as the interval).
        constexpr int32_t kInterval = 60000;
        EXPECT_EQ(client.setInterval(kInterval), 0);
        EXPECT_EQ(client.listen("127.0.0.1", port), 0);  // nothing for a client
        client.setSelectTimeout(3, 0);
        ASSERT_GE(client.connect("127.0.0.1", port), 0) << transport;
        // Back to zero before the shared polling: the two ends take turns on one thread, and a
        // wait in one would hold up the other.
        client.setSelectTimeout(0, 0);
        ASSERT_TRUE(pollBoth(client, server, [&] { return !results.results.empty(); })) << transport;
        ASSERT_EQ(results.results.size(), 1u);
        // The answer to the probe sent, not a probe reported lost.
        EXPECT_GE(results.results[0], 0);
        EXPECT_LT(results.results[0], kInterval);
        EXPECT_EQ(results.ids[0], transport == COvelaEcho::kTCP ? 1 : 0);
        // No second probe within the interval.
        for (int i = 0; i < 20; ++i) {
            client.poll();
            server.poll();
        }
        EXPECT_EQ(results.results.size(), 1u);
    }
    EXPECT_EQ(OpenDescriptorCount(), before);
}

TEST(COvelaEcho, ClientProbeBytesWithSequenceAndZeroTail)
{
    int32_t rawPort = 0;
    // A plain socket stands in for the server, so the datagram can be read exactly as the client
    // sent it.
    const int raw = BoundLoopbackSocket(SOCK_DGRAM, &rawPort);
    ASSERT_GE(raw, 0);

    COvelaEcho client(0, COvelaEcho::kClient, COvelaEcho::kUDP);
    ASSERT_GE(client.connect("127.0.0.1", rawPort), 0);
    // A single poll must be enough: the first probe goes out at once and does not wait for the
    // default interval of 8000 ms.
    client.poll();
    timeval tv{30, 0};  // a bound only: the probe went out in the poll above
    ::setsockopt(raw, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    // Larger than a probe, so an overlong datagram would give a count above 32 instead of being
    // cut to fit.
    char buf[64];
    const ssize_t n = ::recv(raw, buf, sizeof(buf), 0);
    ASSERT_EQ(n, 32);
    // clang-format off
    const std::vector<uint8_t> expected = {
        /*name*/ 'O', 'v', 'e', 'l', 'a', 'E', 'c', 'h', 'o',
        /*sequence 1, little-endian*/ 0x01, 0x00, 0x00, 0x00,
        /*zero*/ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        /*unused, zero*/ 0, 0, 0, 0};
    // clang-format on
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 32), expected);
    ::close(raw);
}

TEST(COvelaEcho, ServerEchoesAllThirtyTwoBytesUnchanged)
{
    COvelaEcho server(0, COvelaEcho::kServer, COvelaEcho::kUDP);
    ASSERT_GE(server.listen("127.0.0.1", 0), 0);
    const int raw = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(server.getTPObject()->getBoundPort()));
    // Four different sequence bytes, so a change of byte order on the way would show.
    std::string packet = probe(0x01020304);
    // A client leaves these last bytes zero. Filling them shows that the server returns the
    // received bytes and does not build a fresh probe from the sequence number.
    packet[28] = '\xDE';
    packet[29] = '\xAD';
    packet[30] = '\xBE';
    packet[31] = '\xEF';
    ::sendto(raw, packet.data(), 32, 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    std::string got;
    WaitUntil([&] {
        server.poll();
        char buf[64];
        // Must not block: the echo is produced by server.poll() on this same thread, so a waiting
        // recv would stop the very work it waits for.
        const ssize_t n = ::recv(raw, buf, sizeof(buf), MSG_DONTWAIT);
        if (n > 0)
            got.assign(buf, static_cast<size_t>(n));
        return !got.empty();
    });
    // Also covers a wait that ran out, since got is then still empty and differs from the packet.
    EXPECT_EQ(got, packet);
    ::close(raw);
}

TEST(COvelaEcho, WithoutServerFirstProbeReportsNothingAndLaterOnesTheInterval)
{
    int32_t rawPort = 0;
    // Keeping the port bound means probes vanish quietly; a closed port could answer with an ICMP
    // error and disturb the client's socket.
    const int raw = BoundLoopbackSocket(SOCK_DGRAM, &rawPort);  // bound and silent

    COvelaEcho client(3, COvelaEcho::kClient, COvelaEcho::kUDP);
    ResultListener results;
    client.setListener(&results);
    ASSERT_EQ(client.setInterval(1000), 0);
    ASSERT_GE(client.connect("127.0.0.1", rawPort), 0);
    // Sends probe 1. No earlier probe is outstanding, so there is nothing to report as lost yet.
    client.poll();
    EXPECT_TRUE(results.results.empty());
    // Read no later than the poll that sends the second probe reads the clock.
    int64_t lastPoll = 0;
    ASSERT_TRUE(WaitUntil([&] {  // the interval passes without an answer
        lastPoll = OV_GetMilliseconds();
        client.poll();
        return !results.results.empty();
    }));
    // Sending probe 2 while probe 1 is unanswered reports the loss, with the interval of 1000 as
    // its value.
    ASSERT_EQ(results.results.size(), 1u);
    EXPECT_EQ(results.results[0], 1000);
    // The late reply to the first probe counts as missing too.
    EXPECT_EQ(client.onData(0, 0, probe(1).data(), 32), 0);
    ASSERT_EQ(results.results.size(), 2u);
    EXPECT_EQ(results.results[1], 1000);
    // The reply to the latest probe gives its round trip.
    EXPECT_EQ(client.onData(0, 0, probe(2).data(), 32), 0);
    // An upper bound that holds on a slow machine: lastPoll was read before the send and this
    // clock after the reply. With lastPoll 5000, a send at 5002, a reply at 5003 and this reading
    // at 5004, the round trip is 1 and the bound 4.
    const int64_t roundTripBound = OV_GetMilliseconds() - lastPoll;
    ASSERT_EQ(results.results.size(), 3u);
    EXPECT_LE(results.results[2], roundTripBound);
    ::close(raw);
}

TEST(COvelaEcho, IntervalBelowOneSecondIsRefused)
{
    COvelaEcho client(0, COvelaEcho::kClient, COvelaEcho::kUDP);
    // 999 and 1000 sit on either side of the limit, so a shift by one in the comparison would fail
    // here.
    EXPECT_EQ(client.setInterval(999), -1);
    EXPECT_EQ(client.setInterval(1000), 0);
    EXPECT_EQ(client.poll(), -1);  // no socket yet
}

TEST(COvelaEcho, UdpDatagramsOfWrongLengthOrNameAreRefusedWithText)
{
    COvelaEcho client(0, COvelaEcho::kClient, COvelaEcho::kUDP);
    ResultListener results;
    client.setListener(&results);
    CapturedLog out;
    // The name is right and one byte is missing, so only the length can cause the refusal; the
    // second packet has the right length and a wrong name.
    EXPECT_EQ(client.onData(0, 0, probe(1).data(), 31), -1);
    std::string wrong = probe(1);
    wrong[0] = 'X';
    EXPECT_EQ(client.onData(0, 0, wrong.data(), 32), -1);
    EXPECT_EQ(out.take(),
              "unexpected packet int COvelaEcho::onData()! len=31 \n"
              "unexpected packet int COvelaEcho::onData()! head=XvelaEcho \n");
    EXPECT_TRUE(results.results.empty());
}

TEST(COvelaEcho, TcpStreamKeepsAPartialProbeForTheNextCall)
{
    COvelaEcho client(1, COvelaEcho::kClient, COvelaEcho::kTCP);
    ResultListener results;
    client.setListener(&results);
    // Called by hand, so connection 9 exists for the probe without a real socket behind it.
    client.onConnect(0, 9, "127.0.0.1", 1);
    const std::string stream = probe(7) + probe(8) + probe(0);
    // The stream is 96 bytes. The first 80 hold two whole probes and 16 bytes of the third, which
    // must be kept until the next 16 complete it.
    EXPECT_EQ(client.onData(0, 9, stream.data(), 80), 0);  // two and a half
    EXPECT_EQ(results.results.size(), 2u);
    EXPECT_EQ(client.onData(0, 9, stream.data() + 80, 16), 0);
    EXPECT_EQ(results.results.size(), 3u);

    CapturedLog out;
    std::string junk = probe(1);
    // The replacement is also nine bytes long, so the junk still fills exactly one 32-byte slot
    // and the good probe after it stays aligned.
    junk.replace(0, 9, "NotAnEcho");
    EXPECT_EQ(client.onData(0, 9, (junk + probe(1)).data(), 64), 0);
    EXPECT_EQ(results.results.size(), 4u);  // the bad one is skipped, the good one handled
    // One byte more than kReassemblySize, the smallest input that cannot fit even into an empty
    // buffer.
    const std::string big(1601, 'x');
    EXPECT_EQ(client.onData(0, 9, big.data(), 1601), 0);
    EXPECT_EQ(out.take(),
              "unexpected packet int COvelaEcho::onData()! head=NotAnEcho \n"
              "warning: drop ovela-echo data, due to length-exceed. \n");
    EXPECT_EQ(client.onData(0, 9, probe(1).data(), 32), 0);  // emptied: starts clean
    EXPECT_EQ(results.results.size(), 5u);
    client.onClose(0, 9);
    // The listener gets the echo id 1, not the connection number 9.
    EXPECT_EQ(results.closes, std::vector<int32_t>{1});
}

TEST(COvelaEcho, FailedSendRecyclesTheBufferAndSaysSo)
{
    COvelaEcho server(0, COvelaEcho::kServer, COvelaEcho::kTCP);  // not listening: no connection 4
    CapturedLog out;
    // The server tries to echo to a connection that does not exist. The failed send is only
    // logged; onData still returns 0.
    EXPECT_EQ(server.onData(0, 4, probe(1).data(), 32), 0);
    EXPECT_EQ(server.onData(0, 4, probe(2).data(), 32), 0);
    EXPECT_EQ(out.take(),
              "OvelaEcho: _tpObject->Send() return < 0 ! \n"
              "OvelaEcho: _tpObject->Send() return < 0 ! \n");
}

// A probe without a peer fails at every interval: a log kept at the warning level says so once
// for each run of failures, and a send that goes through ends the run.
TEST(COvelaEcho, ARunOfFailedSendsWarnsOnce)
{
    COvelaEcho server(0, COvelaEcho::kServer, COvelaEcho::kTCP);
    ASSERT_GE(server.listen("127.0.0.1", 0), 0);
    const int32_t port = server.getTPObject()->getBoundPort();
    CapturedLog all;
    // Two captures at different levels see the same failures: this one shows what a log kept at
    // warnings would hold, the other one everything.
    CapturedLog warnings(LOG_WARNING);
    for (int32_t sequence = 1; sequence <= 3; ++sequence)
        EXPECT_EQ(server.onData(0, 4, probe(sequence).data(), 32), 0);  // no connection 4
    EXPECT_EQ(warnings.take(), "OvelaEcho: _tpObject->Send() return < 0 ! \n");
    COvelaEcho client(1, COvelaEcho::kClient, COvelaEcho::kTCP);
    ResultListener results;
    client.setListener(&results);
    client.setSelectTimeout(3, 0);
    ASSERT_GE(client.connect("127.0.0.1", port), 0);
    client.setSelectTimeout(0, 0);
    ASSERT_TRUE(pollBoth(client, server, [&] { return !results.results.empty(); }));  // the echo went back
    // The successful echo ended the first run of failures, so this failure opens a new one and
    // warns again.
    EXPECT_EQ(server.onData(0, 4, probe(9).data(), 32), 0);
    EXPECT_EQ(warnings.take(), "OvelaEcho: _tpObject->Send() return < 0 ! \n");
    std::string every = all.take();
    size_t lines = 0;
    for (size_t at = every.find("return < 0"); at != std::string::npos; at = every.find("return < 0", at + 1))
        ++lines;
    // Three failures before the successful echo and one after it.
    EXPECT_EQ(lines, 4u);  // every failure is still told at the debug level
}

TEST(COvelaEcho, ClosedTcpConnectionReportsEchoCloseOnTheServer)
{
    COvelaEcho server(0, COvelaEcho::kServer, COvelaEcho::kTCP);
    ASSERT_GE(server.listen("127.0.0.1", 0), 0);
    const int32_t port = server.getTPObject()->getBoundPort();
    // On the heap so that it can be destroyed in the middle of the test while the server lives on.
    auto* client = new COvelaEcho(1, COvelaEcho::kClient, COvelaEcho::kTCP);
    ResultListener results;
    client->setListener(&results);
    client->setSelectTimeout(3, 0);
    ASSERT_GE(client->connect("127.0.0.1", port), 0);
    client->setSelectTimeout(0, 0);
    // A full round trip first proves that the server has accepted the connection, so the close
    // that follows is one it can notice.
    ASSERT_TRUE(pollBoth(*client, server, [&] { return !results.results.empty(); }));
    delete client;  // closes the connection
    ResultListener serverResults;
    server.setListener(&serverResults);
    WaitUntil([&] {
        server.poll();
        return !serverResults.closes.empty();
    });
    // Exactly one close, carrying the server's own echo id 0 and not the client's 1.
    EXPECT_EQ(serverResults.closes, std::vector<int32_t>{0});
}

}  // namespace
