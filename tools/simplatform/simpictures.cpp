/*
 * Serves pictures over HTTP/1.1, from a directory or drawn on request, with answers that can be
 * bent for tests. Start binds the listener and runs AcceptLoop on a thread, which gives each
 * connection a thread of its own in Serve; Serve cuts the bytes into requests, logs them and sends
 * what Answer builds. Control changes the settings from outside, and lock_ guards these, the
 * request log and the list of connection threads. Stop sets stop_, which both loops check between
 * polls, and joins the threads; nothing here clears it again.
 */
#include "tools/simplatform/simpictures.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "protocol/rud/rudstatus.h"
#include "tools/simplatform/testpattern.h"

namespace {

// Bounds how long an idle loop takes to notice stop_.
constexpr int kPollMs = 50;
constexpr size_t kMaxRequest = 16384;

// The last segment of the target's path, percent-decoded; empty when it is not a plain name.
std::string FileNameOf(const std::string& target)
{
    std::string path = target;
    const size_t scheme = path.find("//");
    if (scheme != std::string::npos) {
        const size_t slash = path.find('/', scheme + 2);
        path = slash == std::string::npos ? "" : path.substr(slash);
    }
    // The query goes before the last slash is sought, since it may contain slashes itself.
    path = path.substr(0, path.find_first_of("?#"));
    const std::string raw = path.substr(path.rfind('/') + 1);
    std::string name;
    for (size_t i = 0; i < raw.size(); ++i) {
        // Both digits must be there: a trailing "%4" is kept as it stands.
        if (raw[i] == '%' && i + 2 < raw.size() && std::isxdigit(static_cast<unsigned char>(raw[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(raw[i + 2]))) {
            name += static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            name += raw[i];
        }
    }
    // Checked after decoding, so "%2F" and "%2e%2e" are refused like their plain forms. The length
    // 3 makes the NUL part of the set, which a plain literal would end at.
    if (name.empty() || name == "." || name.find("..") != std::string::npos ||
        name.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
        return "";
    return name;
}

bool HasHeader(const std::string& request, const char* name)
{
    std::istringstream lines(request);
    std::string line;
    std::getline(lines, line);
    const size_t n = std::strlen(name);
    // The size test keeps line[n] in range, and the colon must follow directly, so "Hostname:"
    // does not count as "Host".
    while (std::getline(lines, line))
        if (line.size() > n && line[n] == ':' && strncasecmp(line.c_str(), name, n) == 0)
            return true;
    return false;
}

const char* ReasonOf(int32_t code)
{
    switch (code) {
        case HTTP_STATUS_OK:
            return "OK";
        case HTTP_STATUS_BAD_REQUEST:
            return "Bad Request";
        case HTTP_STATUS_NOT_FOUND:
            return "Not Found";
        case HTTP_STATUS_SERVER_ERROR:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

// Repeats until everything is out, since send may take only a part. MSG_NOSIGNAL turns a
// connection closed by the client into an error instead of a SIGPIPE that would end the process; a
// send that hits the time limit set in AcceptLoop also gives false.
bool SendAll(int fd, const char* data, size_t size)
{
    for (size_t at = 0; at < size;) {
        const ssize_t n = ::send(fd, data + at, size - at, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        at += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

CSimPictures::CSimPictures(SimPicturesConfig config) : config_(std::move(config)) {}

CSimPictures::~CSimPictures()
{
    Stop();
}

int32_t CSimPictures::Start(std::string* error)
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(config_.port));
    socklen_t len = sizeof(sa);
    // getsockname fills in the port actually bound, which matters when the configured one is 0. A
    // failed socket() is caught here too.
    if (listener_ < 0 || ::inet_pton(AF_INET, config_.address.c_str(), &sa.sin_addr) != 1 ||
        ::bind(listener_, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0 || ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
        *error = "cannot listen on " + config_.address + ":" + std::to_string(config_.port);
        if (listener_ >= 0)
            ::close(listener_);
        listener_ = -1;
        return -1;
    }
    port_ = ntohs(sa.sin_port);
    // Last, because the thread uses listener_ at once.
    acceptThread_ = std::thread([this] { AcceptLoop(); });
    return 0;
}

void CSimPictures::Stop()
{
    stop_ = true;
    // The accept thread goes first, so that no connection is added after the swap below. The
    // connection threads are joined outside the lock, because Serve and Answer take it and would
    // otherwise never finish.
    if (acceptThread_.joinable())
        acceptThread_.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard<std::mutex> guard(lock_);
        connections.swap(connections_);
    }
    for (std::thread& t : connections)
        t.join();
    if (listener_ >= 0)
        ::close(listener_);
    listener_ = -1;
}

void CSimPictures::AcceptLoop()
{
    pthread_setname_np(pthread_self(), "sim-pictures");
    while (!stop_) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, kPollMs) <= 0)
            continue;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Small pieces leave at once instead of being gathered into larger segments.
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        // A client that stops reading cannot hold a sender (and Stop) for long.
        const timeval sendLimit{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof(sendLimit));
        std::lock_guard<std::mutex> guard(lock_);
        connections_.emplace_back([this, fd] { Serve(fd); });
    }
}

bool CSimPictures::Control(const std::string& line)
{
    std::istringstream words(line);
    std::string command, value;
    words >> command >> value;
    std::lock_guard<std::mutex> guard(lock_);
    if (command == "picture-status" && !value.empty()) {
        statusCode_ = std::atoi(value.c_str());
        // A missing count leaves 1, a word that is no number makes it 0, which switches the forced
        // status off, and a negative one never runs out.
        int32_t count = 1;
        words >> count;
        statusCount_ = count;
    } else if (command == "picture-silent" && (value == "on" || value == "off")) {
        silent_ = value == "on";
    } else if (command == "picture-framing" && (value == "length" || value == "close" || value == "chunked")) {
        framing_ = value;
    } else if (command == "picture-pieces" && !value.empty()) {
        // 0 and below mean that Serve sends the answer in one go.
        pieceSize_ = static_cast<size_t>(std::max(0, std::atoi(value.c_str())));
    } else if (command == "picture-require-host" && (value == "on" || value == "off")) {
        requireHost_ = value == "on";
    } else {
        return false;
    }
    return true;
}

std::vector<std::string> CSimPictures::RequestLog()
{
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
}

std::string CSimPictures::Answer(const std::string& request)
{
    std::istringstream first(request);
    std::string method, target, version;
    first >> method >> target >> version;
    int32_t status = HTTP_STATUS_OK;
    std::string framing;
    {
        // Held for the settings only, so that reading a file or encoding a picture does not hold
        // up other connections. A count of 2 covers two answered requests, 2 to 1 to 0; a missing
        // Host overrides even a forced status.
        std::lock_guard<std::mutex> guard(lock_);
        framing = framing_;
        if (statusCount_ != 0) {
            status = statusCode_;
            if (statusCount_ > 0)
                --statusCount_;
        }
        if (requireHost_ && !HasHeader(request, "Host"))
            status = HTTP_STATUS_BAD_REQUEST;
    }
    std::string body;
    const std::string name = FileNameOf(target);
    if (method != "GET" || name.empty()) {
        // A forced error code stays as it is; only a 200 turns into 400.
        status = status == HTTP_STATUS_OK ? HTTP_STATUS_BAD_REQUEST : status;
    } else if (status == HTTP_STATUS_OK && !config_.pictureDir.empty()) {
        std::ifstream in(config_.pictureDir + "/" + name, std::ios::binary);
        if (in) {
            std::ostringstream bytes;
            bytes << in.rdbuf();
            body = bytes.str();
        } else {
            status = HTTP_STATUS_NOT_FOUND;
        }
    } else if (status == HTTP_STATUS_OK) {
        // Without a directory every name exists: a picture is drawn for it, and an empty result
        // becomes a 500.
        const std::vector<uint8_t> jpeg = EncodeFloorPlanJpeg(640, 480, name);
        body.assign(jpeg.begin(), jpeg.end());
        if (body.empty())
            status = HTTP_STATUS_SERVER_ERROR;
    }
    if (status != HTTP_STATUS_OK)
        body = std::string(ReasonOf(status)) + "\n";
    // Left without the closing blank line, which each framing below adds after its own header.
    std::string head =
        "HTTP/1.1 " + std::to_string(status) + " " + ReasonOf(status) + "\r\nServer: qel-simplatform\r\n";
    if (status == HTTP_STATUS_OK && (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".jpg") == 0))
        head += "Content-Type: image/jpeg\r\n";
    if (framing == "chunked") {
        std::string chunked;
        // A body of 5000 bytes goes as chunks "1000" (4096) and "388" (904); the zero chunk then
        // ends it, and stands alone for an empty body.
        for (size_t at = 0; at < body.size(); at += 4096) {
            const size_t n = std::min<size_t>(4096, body.size() - at);
            char size[16];
            std::snprintf(size, sizeof(size), "%zx\r\n", n);
            chunked += size + body.substr(at, n) + "\r\n";
        }
        return head + "Transfer-Encoding: chunked\r\n\r\n" + chunked + "0\r\n\r\n";
    }
    // No length is given: the client knows the end by the connection closing, which Serve does
    // after sending.
    if (framing == "close")
        return head + "Connection: close\r\n\r\n" + body;
    return head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

void CSimPictures::Serve(int fd)
{
    // Carries bytes from one read to the next, so a request may come in parts and several may come
    // in one read.
    std::string pending;
    char buffer[4096];
    bool open = true;
    while (open && !stop_) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, kPollMs) <= 0)
            continue;
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0)
            break;
        pending.append(buffer, static_cast<size_t>(n));
        size_t end;
        while (open && (end = pending.find("\r\n\r\n")) != std::string::npos) {
            const std::string request = pending.substr(0, end + 4);
            pending.erase(0, end + 4);
            bool silent;
            std::string framing;
            size_t pieces;
            {
                std::lock_guard<std::mutex> guard(lock_);
                // Logged before the silent test, so unanswered requests show in RequestLog too.
                requests_.push_back(request);
                silent = silent_;
                framing = framing_;
                pieces = pieceSize_;
            }
            // The connection stays open, and a "picture-status" count is not used up, since Answer
            // is not called.
            if (silent)
                continue;
            const std::string answer = Answer(request);
            // With pieces of 4, a 10-byte answer goes as 4, 4 and 2.
            const size_t step = pieces == 0 ? answer.size() : pieces;
            for (size_t at = 0; open && at < answer.size(); at += step)
                open = SendAll(fd, answer.data() + at, std::min(step, answer.size() - at));
            if (framing == "close")
                open = false;
        }
        // Whole requests are already removed, so this limits one whose blank line has not come;
        // the connection then closes without an answer.
        if (pending.size() > kMaxRequest)
            break;
    }
    ::close(fd);
}
