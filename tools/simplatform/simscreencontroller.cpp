/*
 * Serves HTTP by hand on a thread of its own, one connection and one request at a time. Start()
 * binds and launches Loop(), which accepts, hands each socket to Serve() and closes it afterwards.
 * Serve() collects head and body, picks the answer by the request line and lets the fault set by
 * Control() change or withhold the answers to calls. The lock guards the fault alone; waits are
 * short polls so that Stop() is noticed soon.
 */
#include "tools/simplatform/simscreencontroller.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

constexpr size_t kMaxRequest = 64 * 1024;
constexpr int kReadMs = 5000;

std::string Answer(const std::string& status, const std::string& type, const std::string& body)
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// The value of the "method" member of a JSON text, found by its quotes.
std::string MethodOf(const std::string& body)
{
    // The text is searched, not parsed: in {"method": "A"} the key is at 1, the colon at 9 and the
    // quotes at 11 and 13, so one character from 12 is taken.
    const size_t key = body.find("\"method\"");
    if (key == std::string::npos)
        return "";
    const size_t open = body.find('"', body.find(':', key) + 1);
    const size_t close = open == std::string::npos ? open : body.find('"', open + 1);
    if (close == std::string::npos)
        return "";
    std::string method = body.substr(open + 1, close - open - 1);
    for (char& c : method)
        if (static_cast<unsigned char>(c) < 0x20)
            c = '?';
    return method;
}

}  // namespace

CSimScreenController::CSimScreenController(std::string name, std::string address)
    : name_(std::move(name)), address_(std::move(address))
{
}

CSimScreenController::~CSimScreenController()
{
    Stop();
}

int32_t CSimScreenController::Start(std::string* error)
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    // The port is left 0, so the system picks a free one, which getsockname() then reads back for
    // Port().
    sa.sin_family = AF_INET;
    ::inet_pton(AF_INET, address_.c_str(), &sa.sin_addr);
    socklen_t length = sizeof(sa);
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0 ||
        ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&sa), &length) != 0) {
        if (error != nullptr)
            *error = "screen controller " + name_ + ": cannot listen";
        if (listener_ >= 0)
            ::close(listener_);
        listener_ = -1;
        return -1;
    }
    port_ = ntohs(sa.sin_port);
    thread_ = std::thread([this] { Loop(); });
    return 0;
}

void CSimScreenController::Stop()
{
    // The flag comes first and the close last, as the thread may still be polling the listener
    // until it is joined. A second call finds nothing left to do.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (listener_ >= 0)
        ::close(listener_);
    listener_ = -1;
}

bool CSimScreenController::Control(const std::string& line)
{
    std::istringstream in(line);
    std::string word, name, mode;
    in >> word >> name >> mode;
    if (word != "screen-fault" || name != name_)
        return false;
    if (mode != "none" && mode != "error" && mode != "silent" && mode != "close" && mode != "malformed" &&
        mode != "huge")
        return false;
    std::lock_guard guard(lock_);
    // Holds for all later calls until another line replaces it; "none" ends it.
    fault_ = mode;
    return true;
}

void CSimScreenController::Loop()
{
    while (!stop_) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 50) != 1)
            continue;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        Serve(fd);
        ::close(fd);
    }
}

void CSimScreenController::Serve(int fd)
{
    std::string request;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadMs);
    size_t head = std::string::npos;
    size_t want = 0;
    while (!stop_ && std::chrono::steady_clock::now() < until && request.size() <= kMaxRequest) {
        head = request.find("\r\n\r\n");
        if (head != std::string::npos) {
            std::string lower = request.substr(0, head);
            for (char& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // Lowering the case keeps every offset, so the place found in the copy is used in the
            // request itself; 16 is the length of the name, colon and blank.
            const size_t at = lower.find("content-length: ");
            want = at == std::string::npos || at > head ? 0 : std::strtoul(request.c_str() + at + 16, nullptr, 10);
            // Complete once the head, its 4-byte blank line and the body are in: a head of 100
            // with 20 body bytes needs 124. A promise above the limit ends the reading and gets no
            // answer.
            if (want > kMaxRequest || request.size() >= head + 4 + want)
                break;
        }
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) != 1)
            continue;
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0)
            return;
        request.append(buffer, static_cast<size_t>(n));
    }
    if (head == std::string::npos || want > kMaxRequest)
        return;
    std::string reply;
    if (request.compare(0, 4, "GET ") == 0) {
        reply = Answer("200 OK", "text/html",
                       "<html><body><h1>Screen controller " + name_ +
                           "</h1><p>All screens of this video wall are switched from the client.</p></body></html>");
    } else if (request.compare(0, 11, "POST /RPC2 ") == 0) {
        const std::string method = MethodOf(request.substr(head + 4, want));
        std::string fault;
        {
            // Copied so that the lock is free while a silent answer waits; Control() would block
            // otherwise.
            std::lock_guard guard(lock_);
            fault = fault_;
        }
        std::printf("sim-screen: %s %s%s\n", name_.c_str(), method.c_str(),
                    fault == "none" ? "" : (" (fault " + fault + ")").c_str());
        std::fflush(stdout);
        if (fault == "close")
            return;
        // The one serving thread stays here, so no other connection is accepted meanwhile. What
        // the client sends is read and dropped to reach its close.
        if (fault == "silent") {
            while (!stop_) {  // until the client gives up and closes
                pollfd p{fd, POLLIN, 0};
                char buffer[256];
                if (::poll(&p, 1, 50) == 1 && ::recv(fd, buffer, sizeof(buffer), 0) <= 0)
                    return;
            }
            return;
        }
        // A malformed body still goes out with its true length, while the huge one promises
        // 2000000000 bytes, sends 16 and is then closed.
        if (fault == "error")
            reply = Answer("200 OK", "text/json", "{\"error\": {\"code\": 1, \"message\": \"refused\"}}");
        else if (fault == "malformed")
            reply = Answer("200 OK", "text/json", "{\"result\": tr");
        else if (fault == "huge")
            reply = "HTTP/1.1 200 OK\r\nContent-length: 2000000000\r\n\r\n{\"result\": true}";
        else
            reply = Answer("200 OK", "text/json", "{\"result\": true}");
    } else {
        reply = Answer("404 Not Found", "text/plain", "not found");
    }
    ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
}
