// The simulated devices spoken to in raw bytes, written from the protocol table of
// platform/README.md (not with the SDKs' own encoder), on 127.0.0.1.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tools/simplatform/simdevices.h"

namespace {

class RawDevice {
public:
    explicit RawDevice(int32_t port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(static_cast<uint16_t>(port));
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) == 0;
    }
    ~RawDevice() { ::close(fd_); }
    bool connected() const { return connected_; }

    void Send(const std::vector<uint8_t>& bytes)
    {
        ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    }

    // Reads exactly n bytes (or fewer on time-out / close).
    std::vector<uint8_t> Read(size_t n, int32_t timeoutMs = 3000)
    {
        std::vector<uint8_t> out;
        while (out.size() < n) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) != 1) {
                break;
            }
            uint8_t chunk[4096];
            const ssize_t got = ::recv(fd_, chunk, n - out.size() < sizeof(chunk) ? n - out.size() : sizeof(chunk), 0);
            if (got <= 0) {
                break;
            }
            out.insert(out.end(), chunk, chunk + got);
        }
        return out;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

TEST(SimDevicesWire, LoginAnswersAndBadMagicClosesTheConnection)
{
    SimDevicesConfig config;
    config.password = "pw";
    config.liveProfile = "qcif";
    config.recordHours = 0;
    std::vector<SimDeviceShape> shapes(1);
    shapes[0].id = "raw1";
    shapes[0].channels = 3;
    CSimDevices devices(config, shapes);
    std::string error;
    ASSERT_EQ(devices.Start(&error), 0) << error;
    ASSERT_TRUE(devices.WaitReady(10000));

    RawDevice dev(devices.PortOf("raw1"));
    ASSERT_TRUE(dev.connected());
    dev.Send({
        'Q', 'D', 'V', '1',                 // magic
        1,   0,                             // type: login
        0,   0,                             // reserved
        42,  0,   0,   0,                   // request id
        15,  0,   0,   0,                   // body length
        2,   0,   0,   0,                   // dialect: the second vendor's
        5,   0,   'a', 'd', 'm', 'i', 'n',  // user
        2,   0,   'p', 'w',                 // password
    });
    const std::vector<uint8_t> head = dev.Read(16);
    ASSERT_EQ(head.size(), 16u);
    EXPECT_EQ(std::string(head.begin(), head.begin() + 4), "QDV1");
    EXPECT_EQ(head[4] | (head[5] << 8), 0x80);  // answer
    EXPECT_EQ(U32(head, 8), 42u);
    const std::vector<uint8_t> body = dev.Read(U32(head, 12));
    ASSERT_GE(body.size(), 14u);
    EXPECT_EQ(U32(body, 0), 0u);  // status ok
    EXPECT_EQ(U32(body, 4), 3u);  // channels
    EXPECT_EQ(U32(body, 8), 1u);  // start channel of the vendor's dialect
    const size_t serialLength = body[12] | (body[13] << 8);
    EXPECT_EQ(std::string(body.begin() + 14, body.begin() + 14 + static_cast<std::ptrdiff_t>(serialLength)),
              "SIM-raw1");

    // A live start on channel 3 (the vendor's numbering): the head block comes first.
    dev.Send({'Q', 'D', 'V', '1', 4, 0, 0, 0, 43, 0, 0, 0, 12, 0, 0, 0,  //
              9,   0,   0,   0,                                          // stream id
              3,   0,   0,   0,                                          // channel
              0,   0,   0,   0});                                        // stream type
    const std::vector<uint8_t> answer = dev.Read(20);
    ASSERT_EQ(answer.size(), 20u);
    EXPECT_EQ(U32(answer, 8), 43u);
    EXPECT_EQ(U32(answer, 16), 0u);
    const std::vector<uint8_t> data = dev.Read(16 + 4 + 40);
    ASSERT_EQ(data.size(), 60u);
    EXPECT_EQ(data[4] | (data[5] << 8), 0x100);  // data
    EXPECT_EQ(U32(data, 8), 9u);                 // our stream id
    EXPECT_EQ(U32(data, 12), 44u);
    EXPECT_EQ(U32(data, 16), 1u);  // data type: head
    EXPECT_EQ(std::string(data.begin() + 20, data.begin() + 24), "QSH2");

    // Garbage instead of a message: the device drops the connection.
    RawDevice bad(devices.PortOf("raw1"));
    bad.Send({'G', 'E', 'T', ' ', '/', '\r', '\n', '\r', '\n'});
    EXPECT_TRUE(bad.Read(1, 3000).empty());
}

}  // namespace
