/*
 * Tests the power switch end to end over a real loopback socket, and the address parser on its
 * own. Each network test starts a ScriptedPeer, whose thread stores the request before it sends
 * the scripted reply. A test can therefore read Request() as soon as SwitchAllScreens returns. The
 * peer then leaves closing to the client, except for the script that closes at once, so the
 * client's own reading of length and time-out is what gets exercised.
 */
#include "client/tvwall/snscreencontroller.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "base/ov_api/ov_os.h"
#include "base/test/loopback_socket.h"

namespace {

// A JSON-RPC peer on 127.0.0.1: takes one connection at a time, reads one request and answers
// with the scripted bytes; "close" closes at once, "silent" waits for the client to go.
class ScriptedPeer {
public:
    explicit ScriptedPeer(std::string reply) : reply_(std::move(reply))
    {
        // The socket is already listening when the constructor returns, so a client can connect
        // before the thread first polls. The thread starts last, when the members it uses are
        // initialised.
        listen_ = ListeningLoopbackSocket(4, &port);
        thread_ = std::thread([this] { Run(); });
    }
    ~ScriptedPeer()
    {
        // The thread must end before the listening socket is closed, or it could poll a descriptor
        // number that is already in use elsewhere. The short polls in Run and its helpers notice
        // the flag within some 20 ms.
        stop_ = true;
        thread_.join();
        ::close(listen_);
    }
    std::string Request()
    {
        std::lock_guard guard(lock_);
        return request_;
    }
    int32_t port = 0;

private:
    void Run()
    {
        while (!stop_) {
            // The 20 ms poll keeps accept from blocking, so the stop flag is looked at even when
            // no client ever comes.
            pollfd p{listen_, POLLIN, 0};
            if (::poll(&p, 1, 20) != 1)
                continue;
            const int fd = ::accept(listen_, nullptr, nullptr);
            if (fd < 0)
                continue;
            const std::string request = ReadRequest(fd);
            {
                // The request is stored before any answer or close, so a client call that has
                // returned finds it here. The lock covers only the copy, not the socket work.
                std::lock_guard guard(lock_);
                request_ = request;
            }
            if (reply_ == "silent") {
                WaitForClose(fd);
            } else if (reply_ != "close") {
                ::send(fd, reply_.data(), reply_.size(), MSG_NOSIGNAL);
                WaitForClose(fd);
            }
            ::close(fd);
        }
    }
    std::string ReadRequest(int fd)
    {
        std::string data;
        const int64_t until = OV_GetMilliseconds() + 30000;
        while (OV_GetMilliseconds() < until && !stop_) {
            // A request may arrive in several pieces. It is complete when the blank line is there
            // and the data reaches past it by the announced length. "Content-length: " is 16
            // characters, hence the offset: with the blank line at 150 and a length of 80, 234
            // bytes are needed.
            const size_t end = data.find("\r\n\r\n");
            const size_t at = data.find("Content-length: ");
            if (end != std::string::npos && at != std::string::npos &&
                data.size() >= end + 4 + std::stoul(data.substr(at + 16)))
                return data;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 10) != 1)
                continue;
            char buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
            if (n <= 0)
                return data;
            data.append(buffer, static_cast<size_t>(n));
        }
        return data;
    }
    void WaitForClose(int fd)
    {
        // Waiting for the client to hang up keeps the connection open after the reply, so the
        // client cannot take an end of stream for the end of the body. The 30 s limit stops a
        // client that never closes from holding the thread.
        const int64_t until = OV_GetMilliseconds() + 30000;
        while (OV_GetMilliseconds() < until && !stop_) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 10) != 1)
                continue;
            char buffer[256];
            if (::recv(fd, buffer, sizeof(buffer), 0) <= 0)
                return;
        }
    }

    std::string reply_;
    int listen_ = -1;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::string request_;
    std::thread thread_;
};

std::string Reply(const std::string& body)
{
    // The length is counted from the body, so replies built here are consistent; the cases with a
    // wrong or absent length write their headers by hand.
    return "HTTP/1.1 200 OK\r\nContent-Type: text/json\r\nContent-length: " + std::to_string(body.size()) + "\r\n\r\n" +
           body;
}

std::string Address(const ScriptedPeer& peer)
{
    return "127.0.0.1:" + std::to_string(peer.port);
}

TEST(ScreenController, TheRequestIsThePostTheControllerExpects)
{
    ScriptedPeer peer(Reply(R"({"result": true})"));
    ASSERT_GT(peer.port, 0);
    // One peer serves both rounds, since Run accepts the next connection once the first is closed.
    for (int on : {1, 0}) {
        ASSERT_TRUE(SwitchAllScreens(Address(peer), on));
        const std::string method = on == 1 ? "ScreenController.PowerOnAll" : "ScreenController.PowerOffAll";
        // The comparison is byte for byte: the three-space indent, the blanks around the colons
        // and the final newline all count towards Content-length.
        const std::string body =
            "{\n   \"method\" : \"" + method + "\",\n   \"params\" : [],\n   \"version\" : \"1.1\"\n}\n";
        const std::string head =
            "POST /RPC2 HTTP/1.1\r\nUser-Agent: JSONRPC++ 0.7\r\nHost: 127.0.0.1:" + std::to_string(peer.port) +
            "\r\nContent-Type: text/json\r\nContent-length: " + std::to_string(body.size()) + "\r\n\r\n";
        EXPECT_EQ(peer.Request(), head + body);
        EXPECT_EQ(peer.Request().find("\"id\""), std::string::npos);
    }
}

TEST(ScreenController, OnlyAReplyWithoutFaultAndANonzeroResultCountsAsSuccess)
{
    struct Case {
        const char* name;
        std::string reply;
        bool shown;
    };
    // The result is judged as an integer: 2.5 becomes 2 and 1e300 is clamped to the int range, so
    // both are nonzero, while a text or an array gives 0. An error of 1 would also read as
    // nonzero, and only the fault flag makes it a failure.
    const Case cases[] = {
        {"true", Reply(R"({"result": true})"), true},
        {"five", Reply(R"({"result": 5})"), true},
        {"a fraction", Reply(R"({"result": 2.5})"), true},
        {"false", Reply(R"({"result": false})"), false},
        {"zero", Reply(R"({"result": 0})"), false},
        {"null", Reply(R"({"result": null})"), false},
        {"no result", Reply(R"({"version": "1.1"})"), false},
        {"an error of 1", Reply(R"({"error": 1})"), false},
        {"an error beside a result", Reply(R"({"error": {"code": 3}, "result": true})"), false},
        {"a text result", Reply(R"({"result": "done"})"), false},
        {"an array result", Reply(R"({"result": [1]})"), false},
        {"a huge number", Reply(R"({"result": 1e300})"), true},
        {"malformed JSON", Reply(R"({"result": tr)"), false},
        {"no Content-length", "HTTP/1.1 200 OK\r\n\r\n{\"result\": true}", false},
        {"a closed connection", "close", false},
        {"Content-length 0", "HTTP/1.1 200 OK\r\nContent-length: 0\r\n\r\n", false},
    };
    for (const Case& c : cases) {
        ScriptedPeer peer(c.reply);
        EXPECT_EQ(SwitchAllScreens(Address(peer), 1, 20), c.shown) << c.name;
        // Shows that the call did reach the peer, so an expected false comes from the reply and
        // not from a failed connection.
        EXPECT_NE(peer.Request().find("PowerOnAll"), std::string::npos) << c.name;
    }
}

TEST(ScreenController, APeerThatNeverAnswersOrPromisesTooMuchGivesNothing)
{
    // The second reply announces 2000000000 bytes but sends 12. Its start already looks like a
    // result of 1, which must not be taken from an incomplete body.
    for (const char* reply : {"silent", "HTTP/1.1 200 OK\r\nContent-length: 2000000000\r\n\r\n{\"result\": 1"}) {
        ScriptedPeer peer(reply);
        EXPECT_FALSE(SwitchAllScreens(Address(peer), 0, 0.3)) << reply;
    }
}

TEST(ScreenController, TheAddressTextIsTakenOnlyAsHostAndPortOrAnHttpUrl)
{
    struct Case {
        const char* text;
        bool taken;
        const char* host;
        int port;
        const char* url;
    };
    // The ports 0 and 65536 lie just outside the range, and 99999999999 does not fit 32 bits. A
    // plain host gets its port written into the page URL, while an http URL is kept as typed,
    // without an added slash.
    const Case cases[] = {
        {"10.0.0.7", true, "10.0.0.7", 80, "http://10.0.0.7:80/"},
        {"127.0.0.1:8080", true, "127.0.0.1", 8080, "http://127.0.0.1:8080/"},
        {"wall-ctl.local", true, "wall-ctl.local", 80, "http://wall-ctl.local:80/"},
        {"http://127.0.0.1:81/index.htm", true, "127.0.0.1", 81, "http://127.0.0.1:81/index.htm"},
        {"http://ctl", true, "ctl", 80, "http://ctl"},
        {"", false, "", 0, ""},
        {"10.0.0.7 ", false, "", 0, ""},
        {"10.0.0.7\r\nX-Evil: 1", false, "", 0, ""},
        {"10.0.0.7\n", false, "", 0, ""},
        {"10.0.0.7:0", false, "", 0, ""},
        {"10.0.0.7:65536", false, "", 0, ""},
        {"10.0.0.7:99999999999", false, "", 0, ""},
        {"10.0.0.7:-1", false, "", 0, ""},
        {"10.0.0.7:", false, "", 0, ""},
        {"file:///etc/passwd", false, "", 0, ""},
        {"javascript:alert(1)", false, "", 0, ""},
        {"https://10.0.0.7", false, "", 0, ""},
        {"http://", false, "", 0, ""},
        {"http://user@host/", false, "", 0, ""},
        {"ho\tst", false, "", 0, ""},
        {"h\x7fst", false, "", 0, ""},
        {"caf\xc3\xa9", false, "", 0, ""},
    };
    for (const Case& c : cases) {
        ScreenControllerAddress address;
        ASSERT_EQ(ParseScreenControllerAddress(c.text, &address), c.taken) << c.text;
        if (!c.taken)
            continue;
        EXPECT_EQ(address.host, c.host);
        EXPECT_EQ(address.port, c.port);
        EXPECT_EQ(address.url, c.url);
    }
}

TEST(ScreenController, ARefusedAddressMakesNoCallAndNoClientGivesMinusOne)
{
    ScriptedPeer peer(Reply(R"({"result": true})"));
    // Without the line end this address would reach the listening peer, so the empty request below
    // proves that the refusal came before any connection.
    EXPECT_FALSE(SwitchAllScreens("127.0.0.1:" + std::to_string(peer.port) + "\r\n", 1));
    EXPECT_EQ(peer.Request(), "");
    // Connect is left out on purpose: the port is a live one, and -1 comes from the absent client
    // alone.
    CSNScreenController unconnected("127.0.0.1", peer.port);
    EXPECT_EQ(unconnected.PowerOnAll(), -1);
    EXPECT_EQ(unconnected.PowerOffAll(), -1);
}

}  // namespace
