// The browser view: a local file, an http page from a loopback server, and pages that do not come
// (a refused connection, a status other than 200, a silent peer, a page too large).
#include "platform/ui/browserview.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "base/test/loopback_socket.h"
#include "base/test/temp_dir.h"

namespace {

// Answers each connection with the scripted bytes after reading its request head; "silent" sends
// nothing and holds the connection until the client goes.
class PageServer {
public:
    explicit PageServer(std::string answer) : answer_(std::move(answer))
    {
        // The socket listens and the port is known before the thread starts, so Url can be used as
        // soon as the constructor returns.
        listen_ = ListeningLoopbackSocket(4, &port);
        thread_ = std::thread([this] { Run(); });
    }
    ~PageServer()
    {
        // The thread polls listen_ until it sees the flag, so it is joined before the socket is
        // closed.
        stop_ = true;
        thread_.join();
        ::close(listen_);
    }
    std::string Url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    int32_t port = 0;
    std::atomic<int> requests{0};

private:
    void Run()
    {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            // The short wait lets the loop notice stop_ within about 20 ms when no client comes.
            if (::poll(&p, 1, 20) != 1)
                continue;
            const int fd = ::accept(listen_, nullptr, nullptr);
            if (fd < 0)
                continue;
            std::string head;
            char buffer[1024];
            // The request head may arrive in several pieces, so they are gathered until the blank
            // line.
            while (!stop_ && head.find("\r\n\r\n") == std::string::npos) {
                pollfd q{fd, POLLIN, 0};
                if (::poll(&q, 1, 20) != 1)
                    continue;
                const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
                if (n <= 0)
                    break;
                head.append(buffer, static_cast<size_t>(n));
            }
            // Also counts a client that left before its head was complete.
            ++requests;
            if (answer_ == "silent") {
                // Reads and drops whatever comes; a result of 0 or less means the client has gone.
                while (!stop_) {
                    pollfd q{fd, POLLIN, 0};
                    if (::poll(&q, 1, 20) == 1 && ::recv(fd, buffer, sizeof(buffer), 0) <= 0)
                        break;
                }
            } else {
                ::send(fd, answer_.data(), answer_.size(), MSG_NOSIGNAL);
            }
            ::close(fd);
        }
    }
    // Set before the thread starts and not changed afterwards, so Run reads it without a lock.
    std::string answer_;
    int listen_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A complete 200 answer whose declared length matches the body.
std::string Ok(const std::string& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           body;
}

TEST(BrowserView, ShowsALocalFileAndAnHttpPage)
{
    // Declared before the view, so it is destroyed after it.
    CWnd host;
    ASSERT_TRUE(host.Create("Host", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 300}, nullptr, 0));
    CBrowserView view;
    ASSERT_TRUE(view.Create(WS_VISIBLE, RECT{0, 0, 400, 300}, &host, 1616));
    TempDir dir;
    const std::string file = (std::filesystem::path(dir.path()) / "Black.htm").string();
    // The temporary stream closes at the end of this statement, so the text is written out before
    // Navigate opens the file.
    std::ofstream(file) << "<html><body bgcolor=\"#000000\"><p>blank page</p></body></html>";
    view.Navigate(file);
    EXPECT_EQ(view.LocationURL(), file);
    EXPECT_EQ(view.ShownText(), "blank page");

    PageServer server(Ok("<html><body><h1>Wall controller</h1><script>alert(1)</script></body></html>"));
    // Navigate blocks this thread until the page is in, which works because the server answers
    // from its own.
    view.Navigate(server.Url("/index.htm"));
    EXPECT_EQ(view.LocationURL(), server.Url("/index.htm"));
    // Looks only for the heading, leaving open what else of the page appears as text.
    EXPECT_NE(view.ShownText().find("Wall controller"), std::string::npos);

    // The error text replaces the page shown before, and its paragraph tags do not appear in
    // ShownText.
    view.Navigate((std::filesystem::path(dir.path()) / "missing.htm").string());
    EXPECT_EQ(view.ShownText(), "The page cannot be shown.");
}

TEST(BrowserView, PagesThatDoNotComeGiveTheirReason)
{
    struct Case {
        const char* name;
        std::string answer;
        const char* error;
    };
    // Each row ends the fetch at a different check. The 404 is refused by status before its length
    // matters, "garbage" ends with a close but no blank line, and "silent" never closes, so the
    // deadline ends it.
    const Case cases[] = {
        {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", "HTTP status 404"},
        {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort", "the page was cut short"},
        {"no head", "garbage", "no HTTP answer"},
        {"silent", "silent", "no complete answer in time"},
        {"too large", Ok(std::string(3000, 'x')), "page too large"},
    };
    for (const Case& c : cases) {
        // A new server for each case; its destructor stops the thread before the next case starts.
        PageServer server(c.answer);
        std::string body, error;
        // The limits are 300 ms, which keeps the silent case short, and 2048 bytes, which the 3000
        // byte body exceeds.
        EXPECT_FALSE(qel::ui::FetchHttpPage(server.Url(), &body, &error, 300, 2048)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
    std::string body, error;
    // Refused by its scheme, before a socket is opened.
    EXPECT_FALSE(qel::ui::FetchHttpPage("ftp://127.0.0.1/", &body, &error));
    EXPECT_EQ(error, "not an http URL");
    int32_t port = 0;
    ::close(ListeningLoopbackSocket(1, &port));  // a port nobody listens on any more
    // The refusal may come from connect itself or through the later poll; both end as the same
    // error.
    EXPECT_FALSE(qel::ui::FetchHttpPage("http://127.0.0.1:" + std::to_string(port) + "/", &body, &error, 2000));
    EXPECT_EQ(error, "no connection");
}

}  // namespace
