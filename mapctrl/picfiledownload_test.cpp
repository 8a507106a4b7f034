#include "mapctrl/picfiledownload.h"

#include <gtest/gtest.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QImage>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/test/loopback_socket.h"
#include "base/test/temp_dir.h"
#include "mapctrl/mappicture.h"
#include "mapctrl/testpictureserver.h"

namespace {

// A picture server on 127.0.0.1 for one connection: captures the raw request up to its empty
// line, then plays the scripted reply pieces and either closes or stays silent until the client
// goes.
class ScriptedServer {
public:
    ScriptedServer(std::vector<std::string> pieces, bool closeAfter)
        : pieces_(std::move(pieces)), closeAfter_(closeAfter)
    {
        listener_ = ListeningLoopbackSocket(1, &port_, SOCK_CLOEXEC);
        thread_ = std::thread([this] { Serve(); });
    }
    ~ScriptedServer()
    {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    int port() const { return port_; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // The request as received (joins the server's reading first).
    std::string request()
    {
        while (!requestRead_ && !stop_)
            std::this_thread::yield();
        return request_;
    }

private:
    // Waits for fd to become readable, checking the stop flag between bounded waits.
    bool WaitReadable(int fd)
    {
        while (!stop_) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0)
                return true;
        }
        return false;
    }
    void Serve()
    {
        if (!WaitReadable(listener_))
            return;
        const int fd = ::accept(listener_, nullptr, nullptr);
        if (fd < 0)
            return;
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        std::string received;
        char buffer[4096];
        while (received.find("\r\n\r\n") == std::string::npos && WaitReadable(fd)) {
            const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
            if (n <= 0)
                break;
            received.append(buffer, static_cast<size_t>(n));
        }
        request_ = received;
        requestRead_ = true;
        for (const std::string& piece : pieces_)
            for (size_t at = 0; at < piece.size();) {
                const ssize_t n = ::send(fd, piece.data() + at, piece.size() - at, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                at += static_cast<size_t>(n);
            }
        if (!closeAfter_) {
            // Silent: hold the connection until the client closes it or the test ends.
            while (WaitReadable(fd) && ::recv(fd, buffer, sizeof(buffer), 0) > 0) {
            }
        }
        ::close(fd);
    }

    std::vector<std::string> pieces_;
    bool closeAfter_;
    int listener_ = -1;
    int32_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> requestRead_{false};
    std::string request_;
    std::thread thread_;
};

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::string> Split(const std::string& text, size_t piece)
{
    std::vector<std::string> pieces;
    for (size_t at = 0; at < text.size(); at += piece)
        pieces.push_back(text.substr(at, piece));
    return pieces;
}

TEST(CPicFileDownloadTest, SendsTheExactRequestWithHost)
{
    TempDir dir;
    ScriptedServer server({"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc"}, false);
    const std::string path = dir.path() + "/a.jpg";
    CPicFileDownload download;
    const std::string url = server.url("/maps/a.jpg");
    ASSERT_EQ(download.Download(path.c_str(), url.c_str()), 0);
    EXPECT_EQ(server.request(), "GET " + url + " HTTP/1.1\r\nContent-Length: 0\r\nCSeq: 1\r\nHost: 127.0.0.1:" +
                                    std::to_string(server.port()) + "\r\n\r\n");
    EXPECT_EQ(FileText(path), "abc");
}

TEST(CPicFileDownloadTest, RepliesGiveTheirResultAndFile)
{
    const std::string big(100000, 'p');
    std::string picture;
    for (int i = 0; i < 30000; ++i)
        picture += static_cast<char>('a' + i % 26);
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4e20\r\n" +
                                picture.substr(0, 20000) + "\r\n2710\r\n" + picture.substr(20000) + "\r\n0\r\n\r\n";
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        bool closeAfter;
        int result;
        std::string file;  // expected content when result is 0
    };
    const std::vector<Case> cases = {
        {"404 with a body", {"HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found"}, false, -1, ""},
        {"100000 bytes in many pieces", Split("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + big, 7919), false,
         0, big},
        {"chunked", Split(chunked, 4096), false, 0, picture},
        {"to the close", Split("HTTP/1.1 200 OK\r\nServer: x\r\n\r\n" + picture, 5000), true, 0, picture},
        {"close right after a complete answer", {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nfull"}, true, 0, "full"},
        {"closed before the end", {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhalf"}, true, -1, ""},
        {"empty body", {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}, false, -1, ""},
        {"empty chunked body", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n"}, false, -1, ""},
        {"empty to the close", {"HTTP/1.1 200 OK\r\n\r\n"}, true, -1, ""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        ScriptedServer server(c.pieces, c.closeAfter);
        const std::string path = dir.path() + "/p.jpg";
        CPicFileDownload download;
        EXPECT_EQ(download.Download(path.c_str(), server.url("/p.jpg").c_str()), c.result) << c.name;
        EXPECT_EQ(std::filesystem::exists(path), c.result == 0) << c.name;
        if (c.result == 0)
            EXPECT_EQ(FileText(path), c.file) << c.name;
    }
}

TEST(CPicFileDownloadTest, SilentServerTimesOutWithoutAFile)
{
    TempDir dir;
    ScriptedServer server({}, false);
    const std::string path = dir.path() + "/s.jpg";
    CPicFileDownload download;
    download.SetWaitTimeout(300);
    EXPECT_EQ(download.Download(path.c_str(), server.url("/s.jpg").c_str()), -3);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(CPicFileDownloadTest, RefusedRequestsLeaveNoFile)
{
    TempDir dir;
    const int32_t port = FreeLoopbackPort();
    const std::string path = dir.path() + "/r.jpg";
    struct Case {
        const char* name;
        std::string url;
        int result;
    };
    const std::vector<Case> cases = {
        {"no port", "http://127.0.0.1/maps/a.jpg", -2},
        {"no scheme slashes", "127.0.0.1:80/a.jpg", -2},
        {"no path after the port", "http://127.0.0.1:80", -2},
        {"host name", "http://localhost:" + std::to_string(port) + "/a.jpg", -2},
        {"over 256 characters", "http://127.0.0.1:" + std::to_string(port) + "/" + std::string(300, 'a'), -2},
        {"nobody listening", "http://127.0.0.1:" + std::to_string(port) + "/a.jpg", -2},
    };
    for (const Case& c : cases) {
        CPicFileDownload download;
        EXPECT_EQ(download.Download(path.c_str(), c.url.c_str()), c.result) << c.name;
        EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
    }
    CPicFileDownload download;
    EXPECT_EQ(download.Download((dir.path() + "/missing/x.jpg").c_str(), "http://127.0.0.1:1/x.jpg"), -1);
}

// A picture already at the local path (an older download) is not taken for the refused one: a
// refused request leaves no file there, whatever the reason of the refusal.
TEST(CPicFileDownloadTest, ARefusedRequestLeavesNoOlderFileAtThePath)
{
    TempDir dir;
    const int32_t port = FreeLoopbackPort();
    const std::string path = dir.path() + "/map.jpg";
    const struct {
        const char* name;
        std::string url;
    } cases[] = {
        {"over 256 characters", "http://127.0.0.1:" + std::to_string(port) + "/" + std::string(300, 'a')},
        {"no port", "http://127.0.0.1/maps/a.jpg"},
        {"nobody listening", "http://127.0.0.1:" + std::to_string(port) + "/a.jpg"},
    };
    for (const auto& c : cases) {
        std::ofstream(path, std::ios::binary) << "an older picture";
        ASSERT_TRUE(std::filesystem::exists(path));
        CPicFileDownload download;
        EXPECT_EQ(download.Download(path.c_str(), c.url.c_str()), -2) << c.name;
        EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
    }
}

// A real HTTP server that announces or sends more than any picture, or stops mid-body: each
// download fails and leaves no file, not even an older picture at its path.
TEST(CPicFileDownloadTest, OversizedStalledAndDroppedPicturesLeaveNoFile)
{
    TestPictureServer server;
    ASSERT_NE(server.port(), 0) << "python3 " << SourcePath("mapctrl/testdata/picture_server.py");
    TempDir dir;
    const std::string path = dir.path() + "/map.jpg";
    {
        CPicFileDownload download;
        ASSERT_EQ(download.Download(path.c_str(), server.url("small.jpg").c_str()), 0);
        EXPECT_EQ(FileText(path), "abc");
    }
    struct Case {
        const char* name;
        int64_t maxBytes;  // 0: the download's own bound
        uint32_t waitMs;   // 0: the download's own wait
        int result;
    };
    const Case cases[] = {
        {"huge.jpg", 0, 0, -1},                    // 4 GiB announced
        {"endless.jpg", int64_t{1} << 20, 0, -1},  // no length, more than the bound sent
        {"drop.jpg", 0, 0, -1},                    // closed after 5000 of 100000 bytes
        {"stall.jpg", 0, 2000, -3},                // silent after 5000 of 100000 bytes
    };
    for (const Case& c : cases) {
        std::ofstream(path, std::ios::binary) << "an older picture";
        CPicFileDownload download;
        if (c.maxBytes != 0)
            download.SetMaxBytes(c.maxBytes);
        if (c.waitMs != 0)
            download.SetWaitTimeout(c.waitMs);
        EXPECT_EQ(download.Download(path.c_str(), server.url(c.name).c_str()), c.result) << c.name;
        EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
    }
}

// A real HTTP server completes answers that hold no picture the map can show: with the map's
// picture check none is kept, and nothing of the download stays in the folder; the good picture is
// kept whole under the local name.
TEST(CPicFileDownloadTest, OnlyABodyThePictureCheckTakesIsKept)
{
    TestPictureServer server;
    ASSERT_NE(server.port(), 0) << "python3 " << SourcePath("mapctrl/testdata/picture_server.py");
    const struct {
        const char* name;
        int result;
    } cases[] = {
        {"good.png", 0},     // 64 x 48
        {"page.png", -1},    // an HTML page
        {"cut.png", -1},     // the length header cuts the picture short
        {"drop.png", -1},    // closed before the announced length
        {"claims.png", -1},  // a header claiming 100000 x 100000 pixels
        {"bomb.png", -1},    // 8192 x 8192 pixels from 8 KB
        {"big.png", -1},     // 8000 x 8000 pixels
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = dir.path() + "/map.png";
        std::ofstream(path, std::ios::binary) << "an older picture";
        CPicFileDownload download;
        download.SetPictureCheck([](const std::string& body) { return IsMapPicture(body); });
        EXPECT_EQ(download.Download(path.c_str(), server.url(c.name).c_str()), c.result) << c.name;
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, c.result == 0 ? std::vector<std::string>{"map.png"} : std::vector<std::string>{}) << c.name;
        if (c.result == 0) {
            QImage picture;
            ASSERT_TRUE(LoadMapPicture(path, &picture)) << c.name;
            EXPECT_EQ(picture.size(), QSize(64, 48)) << c.name;
            EXPECT_EQ(picture.pixel(10, 10) & 0xFFFFFF, 0x336699u) << c.name;
        }
    }
    // Without a check the transport alone decides: the page, a complete answer, is kept as sent.
    TempDir dir;
    const std::string path = dir.path() + "/map.png";
    CPicFileDownload download;
    ASSERT_EQ(download.Download(path.c_str(), server.url("page.png").c_str()), 0);
    EXPECT_EQ(FileText(path).rfind("<!DOCTYPE html>", 0), 0u);
}

}  // namespace
