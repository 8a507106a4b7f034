// The simulated media server's live streams, spoken to over RTSP on 127.0.0.1 as a client does: the
// first picture after PLAY (over TCP and over UDP, a maker's camera and the second vendor's, and again
// after PAUSE) is a key frame that decodes on its own, its time is the moment of PLAY and its time
// strip shows that time; the pictures after it decode without a complaint. A UDP session's ports are
// its own, so the client's tunnel packet reaches the session.
#include "tools/simplatform/simmedia.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "platform/stream/streamframe.h"
#include "tools/simplatform/testpattern.h"
#include "tools/tests/picturedecoder.h"

namespace {

constexpr int kAnswerWaitMs = 20000;  // for any one answer or packet

int64_t WallMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

sockaddr_in Loopback(int port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return sa;
}

int Connect(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in sa = Loopback(port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int BoundUdp()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa = Loopback(0);
    ::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa));
    return fd;
}

int LocalPort(int fd)
{
    sockaddr_in sa{};
    socklen_t len = sizeof(sa);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    return ntohs(sa.sin_port);
}

bool Readable(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, kAnswerWaitMs) == 1;
}

// The value after `key` in text up to the next ';', '-', ',' or end of line.
std::string After(const std::string& text, const std::string& key)
{
    const size_t at = text.find(key);
    if (at == std::string::npos) {
        return "";
    }
    const size_t from = at + key.size();
    return text.substr(from, text.find_first_of(";-,\r\n", from) - from);
}

struct MediaRoute {
    const char* name;
    bool tcp;
    const char* camera;  // "dev1_2..." is the second vendor's: its packets carry the stream head
};

void PrintTo(const MediaRoute& route, std::ostream* out)
{
    *out << route.name;
}

class SimMediaFirstPicture : public testing::TestWithParam<MediaRoute> {
protected:
    void SetUp() override
    {
        SimMediaConfig config;
        config.profile = "cif";
        config.clipSeconds = 1;
        media_ = std::make_unique<CSimMedia>(config);
        std::string error;
        ASSERT_EQ(media_->Start(&error), 0) << error;
        rtsp_ = Connect(media_->Port());
        ASSERT_GE(rtsp_, 0);
    }
    void TearDown() override
    {
        for (int fd : {rtsp_, data_, rtcp_}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
        media_->Stop();
    }

    // One request and its answer's head.
    std::string Ask(const std::string& method, const std::string& extra)
    {
        const std::string request = method + " " + Url() + " RTSP/1.0\r\nCSeq: " + std::to_string(++cseq_) + "\r\n" +
                                    (session_.empty() ? "" : "Session: " + session_ + "\r\n") + extra + "\r\n";
        if (::send(rtsp_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
            return "";
        }
        std::string answer;
        char buf[2048];
        while (answer.find("\r\n\r\n") == std::string::npos && Readable(rtsp_)) {
            const ssize_t n = ::recv(rtsp_, buf, sizeof(buf), 0);
            if (n <= 0) {
                break;
            }
            answer.append(buf, static_cast<size_t>(n));
        }
        return answer;
    }
    std::string Url() const
    {
        return "rtsp://127.0.0.1:" + std::to_string(media_->Port()) + "/live/" + GetParam().camera;
    }

    void SetUpStream()
    {
        const bool tcp = GetParam().tcp;
        if (!tcp) {
            data_ = BoundUdp();
            rtcp_ = BoundUdp();
        }
        const std::string answer =
            Ask("SETUP", tcp ? "Transport: RTP/AVP/QKTP;unicast\r\n"
                             : "Transport: RTP/AVP;unicast;client_port=" + std::to_string(LocalPort(data_)) + "-" +
                                   std::to_string(LocalPort(rtcp_)) + "\r\n");
        ASSERT_NE(answer.find("RTSP/1.0 200"), std::string::npos) << answer;
        session_ = After(answer, "Session: ");
        const int serverPort = std::stoi(After(answer, "server_port="));
        if (tcp) {
            data_ = Connect(serverPort);
            ASSERT_GE(data_, 0);
        } else {
            // The server learns where to send from a "tunnel" packet to its port.
            uint8_t tunnel[18] = {0x80, 96};
            std::memcpy(tunnel + 12, "tunnel", 6);
            const sockaddr_in to = Loopback(serverPort);
            ASSERT_EQ(::sendto(data_, tunnel, sizeof(tunnel), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to)),
                      static_cast<ssize_t>(sizeof(tunnel)));
        }
    }

    // The next RTP packet's payload (after the vendor's head), its sequence and marker bit.
    bool NextPacket(std::vector<uint8_t>* payload, uint16_t* sequence, bool* marker)
    {
        std::vector<uint8_t> packet;
        if (GetParam().tcp) {
            // RTP header, an extension whose last four bytes give the packet's length, the rest.
            packet.resize(20);
            if (!ReadAll(packet.data(), 20)) {
                return false;
            }
            const uint32_t total = packet[16] | (packet[17] << 8) | (packet[18] << 16) | (packet[19] << 24);
            if (total < 20 || total > 65536) {
                return false;
            }
            packet.resize(total);
            if (!ReadAll(packet.data() + 20, total - 20)) {
                return false;
            }
        } else {
            if (!Readable(data_)) {
                return false;
            }
            packet.resize(2048);
            const ssize_t n = ::recv(data_, packet.data(), packet.size(), 0);
            if (n < 12) {
                return false;
            }
            packet.resize(static_cast<size_t>(n));
        }
        const size_t header = (GetParam().tcp ? 20 : 12) +
                              (std::string(GetParam().camera).rfind("dev1_2", 0) == 0 ? qelstream::kStreamHeadSize : 0);
        if (packet.size() < header) {
            return false;
        }
        *sequence = static_cast<uint16_t>((packet[2] << 8) | packet[3]);
        *marker = (packet[1] & 0x80) != 0;
        payload->assign(packet.begin() + static_cast<std::ptrdiff_t>(header), packet.end());
        return true;
    }
    bool ReadAll(uint8_t* to, size_t size)
    {
        while (size > 0 && Readable(data_)) {
            const ssize_t n = ::recv(data_, to, size, 0);
            if (n <= 0) {
                return false;
            }
            to += n;
            size -= static_cast<size_t>(n);
        }
        return size == 0;
    }

    // The next whole container frame of packets from sequence `from` on (earlier ones are left).
    bool NextFrame(uint16_t from, std::vector<uint8_t>* frame)
    {
        frame->clear();
        std::vector<uint8_t> payload;
        uint16_t sequence = 0;
        bool marker = false;
        bool started = false;
        while (NextPacket(&payload, &sequence, &marker)) {
            if (!started && static_cast<int16_t>(sequence - from) < 0) {
                continue;  // sent before the PLAY
            }
            started = true;
            frame->insert(frame->end(), payload.begin(), payload.end());
            if (marker) {
                return true;
            }
        }
        return false;
    }

    // PLAY; the first packet's sequence of what it plays.
    uint16_t Play(int64_t* before, int64_t* after)
    {
        *before = WallMs();
        const std::string answer = Ask("PLAY", "Range: npt=now-\r\n");
        *after = WallMs();
        EXPECT_NE(answer.find("RTSP/1.0 200"), std::string::npos) << answer;
        return static_cast<uint16_t>(std::stoi("0" + After(answer, "seq=")));
    }

    // The first picture from `from` on: a key frame of the moment of PLAY that decodes alone and shows
    // its time; then a second of pictures that follow it without a complaint.
    void ExpectKeyFirst(uint16_t from, int64_t before, int64_t after)
    {
        const VideoProfile& cif = *FindVideoProfile("cif");
        PictureDecoder decoder;
        ASSERT_TRUE(decoder.ok());
        for (int n = 0; n < cif.frameRate; ++n) {
            std::vector<uint8_t> bytes;
            ASSERT_TRUE(NextFrame(n == 0 ? from : static_cast<uint16_t>(from - 1), &bytes)) << n;
            qelstream::FrameView view;
            size_t used = 0;
            ASSERT_EQ(qelstream::ParseFrame(bytes.data(), bytes.size(), &view, &used), qelstream::ParseResult::Frame);
            ASSERT_EQ(view.header.kind, qelstream::FrameKind::Video);
            DecodedPicture picture;
            ASSERT_TRUE(decoder.Decode(view.payload, view.header.length, &picture)) << n;
            uint32_t strip = 0;
            ASSERT_TRUE(ReadPatternStrip(
                cif.width, cif.height, cif.width, cif.height, [&](int32_t x, int32_t y) { return picture.Luma(x, y); },
                &strip))
                << n;
            EXPECT_EQ(strip, StripTime(view.header.timeMs)) << n;
            if (n == 0) {
                EXPECT_TRUE(view.header.keyFrame());
                // The platform stamps the first picture with its clock when it takes the PLAY, before
                // it answers: an order of events (request sent, stamp, answer read), not a duration,
                // so it holds however slow the machine is.
                EXPECT_GE(view.header.timeMs, before);
                EXPECT_LE(view.header.timeMs, after);
            }
        }
        EXPECT_EQ(decoder.errors(), 0);
    }

    std::unique_ptr<CSimMedia> media_;
    int rtsp_ = -1;
    int data_ = -1;
    int rtcp_ = -1;
    int cseq_ = 0;
    std::string session_;
};

TEST_P(SimMediaFirstPicture, TheFirstPictureAfterPlayIsAKeyFrameOfThatMoment)
{
    SetUpStream();
    int64_t before = 0;
    int64_t after = 0;
    const uint16_t from = Play(&before, &after);
    ExpectKeyFirst(from, before, after);
}

TEST_P(SimMediaFirstPicture, AfterPauseThePlayStartsOnAKeyFrameAgain)
{
    SetUpStream();
    int64_t before = 0;
    int64_t after = 0;
    Play(&before, &after);
    std::vector<uint8_t> frame;
    ASSERT_TRUE(NextFrame(0, &frame));
    ASSERT_NE(Ask("PAUSE", "").find("RTSP/1.0 200"), std::string::npos);
    const uint16_t from = Play(&before, &after);
    ExpectKeyFirst(from, before, after);
}

// A socket of another program that allows address reuse, bound to a port after the session's socket
// took it; -1 when the port is refused to it.
int ReusingUdpOn(int port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    const sockaddr_in sa = Loopback(port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The ports of a UDP session are its own: a socket of another program that allows address reuse and
// asks for one of them is refused. One that had it beside the session's socket would take the
// client's tunnel packet, and the server, never told where the client is, would send nothing.
TEST(SimMediaPorts, AUdpSessionsPortsAreItsOwnSoTheClientsTunnelReachesIt)
{
    SimMediaConfig config;
    config.profile = "qcif";
    config.clipSeconds = 1;
    CSimMedia media(config);
    std::string error;
    ASSERT_EQ(media.Start(&error), 0) << error;
    const int rtsp = Connect(media.Port());
    ASSERT_GE(rtsp, 0);
    const int data = BoundUdp();
    const int rtcp = BoundUdp();
    const std::string url = "rtsp://127.0.0.1:" + std::to_string(media.Port()) + "/live/cam1";
    int cseq = 0;
    std::string session;
    auto ask = [&](const std::string& method, const std::string& extra) {
        const std::string request = method + " " + url + " RTSP/1.0\r\nCSeq: " + std::to_string(++cseq) + "\r\n" +
                                    (session.empty() ? "" : "Session: " + session + "\r\n") + extra + "\r\n";
        std::string answer;
        if (::send(rtsp, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
            return answer;
        char buf[2048];
        while (answer.find("\r\n\r\n") == std::string::npos && Readable(rtsp)) {
            const ssize_t n = ::recv(rtsp, buf, sizeof(buf), 0);
            if (n <= 0)
                break;
            answer.append(buf, static_cast<size_t>(n));
        }
        return answer;
    };
    const std::string setup = ask("SETUP", "Transport: RTP/AVP;unicast;client_port=" + std::to_string(LocalPort(data)) +
                                               "-" + std::to_string(LocalPort(rtcp)) + "\r\n");
    ASSERT_NE(setup.find("RTSP/1.0 200"), std::string::npos) << setup;
    session = After(setup, "Session: ");
    const std::string ports = After(setup, "server_port=");
    const int rtpPort = std::stoi(ports);
    const int rtcpPort = std::stoi(After(setup, "server_port=" + ports + "-"));
    const int others[] = {ReusingUdpOn(rtpPort), ReusingUdpOn(rtcpPort)};
    EXPECT_EQ(others[0], -1) << "another socket has the session's RTP port " << rtpPort;
    EXPECT_EQ(others[1], -1) << "another socket has the session's RTCP port " << rtcpPort;

    uint8_t tunnel[18] = {0x80, 96};
    std::memcpy(tunnel + 12, "tunnel", 6);
    const sockaddr_in to = Loopback(rtpPort);
    ASSERT_EQ(::sendto(data, tunnel, sizeof(tunnel), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to)),
              static_cast<ssize_t>(sizeof(tunnel)));
    EXPECT_NE(ask("PLAY", "Range: npt=now-\r\n").find("RTSP/1.0 200"), std::string::npos);
    EXPECT_TRUE(Readable(data)) << "no RTP packet reached the client";
    for (int fd : {rtsp, data, rtcp, others[0], others[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
    media.Stop();
}

INSTANTIATE_TEST_SUITE_P(Routes, SimMediaFirstPicture,
                         testing::Values(MediaRoute{"TcpMaker", true, "cam1"}, MediaRoute{"UdpMaker", false, "cam1"},
                                         MediaRoute{"TcpVendor", true, "dev1_2$1"}),
                         [](const testing::TestParamInfo<MediaRoute>& info) { return std::string(info.param.name); });

}  // namespace
