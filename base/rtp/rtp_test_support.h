// Test support for the RTP session and the receive server: a listener that records what arrives,
// the day logger's lines, loopback port pairs and raw peer sockets.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "base/log/ov_dailylogger.h"
#include "base/ov_api/ov_os.h"
#include "base/rtp/crtpsession.h"
#include "base/test/loopback_socket.h"
#include "base/test/socket_queue.h"

struct RTPArrival {
    int32_t session = 0;
    int32_t transport = 0;
    std::vector<uint8_t> bytes;  // header and payload
    int32_t payloadLength = 0;
    uint16_t sequence = 0;
    uint32_t timestamp = 0;
};

class RecordingRTPListener : public IRTPListener, public IRTCPListener {
public:
    int32_t onRTPPacket(int32_t session, int32_t transport, CRTPPacket* packet) override
    {
        RTPArrival a;
        a.session = session;
        a.transport = transport;
        a.payloadLength = packet->getPayloadLength();
        const int32_t total = packet->getHeaderLength() + a.payloadLength;
        if (total <= packet->getCapacity())
            a.bytes.assign(packet->getBuffer(), packet->getBuffer() + total);
        a.sequence = packet->getSequence();
        a.timestamp = packet->getTimestamp();
        packets.push_back(std::move(a));
        return 0;
    }
    int32_t onConnect(int32_t, int32_t transport, const char* address, int32_t port) override
    {
        connects.push_back({transport, std::string(address) + ":" + std::to_string(port)});
        return connectAnswer;
    }
    int32_t onClose(int32_t, int32_t transport) override
    {
        closes.push_back(transport);
        return 0;
    }
    int32_t onRTCPPacket(int32_t, int32_t transport, CRTCPPacket* packet) override
    {
        const int32_t n = packet->getLength() < packet->getBufferSize() ? packet->getLength() : packet->getBufferSize();
        rtcp.push_back({transport, std::vector<uint8_t>(packet->getBuffer(), packet->getBuffer() + n)});
        return 0;
    }

    std::vector<RTPArrival> packets;
    std::vector<std::pair<int32_t, std::string>> connects;
    std::vector<int32_t> closes;
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> rtcp;
    int32_t connectAnswer = 0;
};

// Collects the day logger's lines while it lives (level 1 and up, through the debug sink).
class CapturedDayLog {
public:
    CapturedDayLog()
    {
        lines().clear();
        OV_GetLogger()->setDebugSink(&CapturedDayLog::sink);
        OV_GetLogger()->setThreshold(1);
        OV_GetLogger()->setDebugger(true);
    }
    ~CapturedDayLog()
    {
        OV_GetLogger()->setDebugger(false);
        OV_GetLogger()->setThreshold(OV_DailyLogger::kInfo);
        OV_GetLogger()->setDebugSink(nullptr);
    }
    // Lines whose message contains the text.
    int count(const std::string& text) const
    {
        int n = 0;
        for (const auto& l : lines())
            n += l.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    static std::vector<std::string>& lines()
    {
        static std::vector<std::string> all;
        return all;
    }

private:
    static void sink(const char* line) { lines().push_back(line); }
};

// A plain UDP socket on 127.0.0.1 (port 0 = any) that sends and receives datagrams.
class RawUDPPeer {
public:
    explicit RawUDPPeer(int32_t port = 0)
    {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in sa = loopback(port);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
        timeval tv{0, 20000};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    }
    ~RawUDPPeer() { ::close(fd_); }
    int32_t port() const
    {
        sockaddr_in sa{};
        socklen_t len = sizeof(sa);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
        return ntohs(sa.sin_port);
    }
    void sendTo(int32_t port, const std::vector<uint8_t>& bytes) const
    {
        sockaddr_in sa = loopback(port);
        ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
    }
    // Sends and waits until the datagram waits at the receiving socket; false when it never does.
    bool sendQueued(int32_t port, const std::vector<uint8_t>& bytes) const
    {
        return SendAndWaitQueued(fd_, port, std::string(bytes.begin(), bytes.end()));
    }
    // One datagram, or an empty vector after about 20 ms.
    std::vector<uint8_t> receive() const
    {
        std::vector<uint8_t> buf(65536);
        const ssize_t n = ::recv(fd_, buf.data(), buf.size(), 0);
        buf.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return buf;
    }
    static sockaddr_in loopback(int32_t port) { return LoopbackAddress(port); }

private:
    int fd_ = -1;
};

// A TCP socket listening on 127.0.0.1 at an ephemeral port: its descriptor in *fd, the port (host
// order) in *port. Call inside ASSERT_NO_FATAL_FAILURE.
inline void ListenOnLoopback(int* fd, int32_t* port)
{
    *fd = ListeningLoopbackSocket(1, port);
    ASSERT_GE(*fd, 0);
}

// Connects a TCP-mode session to 127.0.0.1:port, waiting up to 5 s for the connect, and sets its
// poll time-out to 0 afterwards. The connect's result.
inline int32_t ConnectOnLoopback(CRTPSession& session, int32_t port)
{
    session.setSelectTimeout(5, 0);
    const int32_t result = session.connect("127.0.0.1", port);
    session.setSelectTimeout(0, 0);
    return result;
}

// Runs `step` until `done` holds or the time is up; true when done.
inline bool RunUntil(const std::function<void()>& step, const std::function<bool()>& done, int timeoutMs = 30000)
{
    const int64_t until = OV_GetMilliseconds() + timeoutMs;
    while (OV_GetMilliseconds() < until) {
        step();
        if (done())
            return true;
        OV_Sleep(1);
    }
    return done();
}

// A framed RTP-over-TCP packet: 20-byte header with the little-endian total length, then payload.
inline std::vector<uint8_t> FramedPacket(uint16_t sequence, int32_t payloadLength, uint8_t fill = 0x5A)
{
    const uint32_t total = static_cast<uint32_t>(20 + payloadLength);
    std::vector<uint8_t> p = {/*V=2 X=1 CC=0*/ 0x90,
                              /*M=0 PT=97*/ 97,
                              /*seq*/ static_cast<uint8_t>(sequence >> 8),
                              static_cast<uint8_t>(sequence),
                              /*timestamp*/ 0,
                              0,
                              0,
                              1,
                              /*ssrc*/ 0,
                              0,
                              0,
                              0,
                              /*ext profile*/ 0x00,
                              0x01,
                              /*ext words*/ 0x00,
                              0x01,
                              /*total length, little-endian*/ static_cast<uint8_t>(total),
                              static_cast<uint8_t>(total >> 8),
                              static_cast<uint8_t>(total >> 16),
                              static_cast<uint8_t>(total >> 24)};
    p.insert(p.end(), static_cast<size_t>(payloadLength), fill);
    return p;
}
