/*
 * Plays the stream proxies of simulated devices: each listens on its own port and answers start
 * and stop requests for live channels. Start opens the listeners and runs one thread that calls
 * Pass over and over; Pass applies queued control lines, polls the sockets, cuts the received
 * bytes into messages for Handle, and accepts new connections. Control may be called from other
 * threads, since it only checks a line and queues it under the lock. The proxies and connections
 * have no lock: they belong to the thread while it runs, and Stop joins it before touching them.
 */
#include "tools/simplatform/simproxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

namespace {

// Every message starts with this many bytes: the type at 0 and the body's length at 4, both
// little-endian, with the rest sent as zeros.
constexpr size_t kHead = 32;

// Lowest byte first, so 300 is stored as 2C 01 00 00; the caller must have made room for four
// bytes at `at`.
void PutLE32(std::string& out, size_t at, int32_t value)
{
    for (int i = 0; i < 4; ++i) {
        out[at + static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
    }
}

int32_t GetLE32(const std::string& in, size_t at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        // Going through uint8_t stops a byte of 0x80 or more from being sign-extended over the
        // higher ones.
        v |= static_cast<uint32_t>(static_cast<uint8_t>(in[at + static_cast<size_t>(i)])) << (8 * i);
    }
    return static_cast<int32_t>(v);
}

std::string Message(int32_t type, const std::string& body)
{
    std::string out(kHead, '\0');
    PutLE32(out, 0, type);
    PutLE32(out, 4, static_cast<int32_t>(body.size()));
    return out + body;
}

// Takes the text from the first "name:" in the body up to the line's end, so "Sequence:7\r\n"
// gives "7". A missing name gives an empty string, and a last line without an ending runs to the
// end of the body.
std::string Field(const std::string& body, const std::string& name)
{
    const size_t at = body.find(name + ":");
    if (at == std::string::npos) {
        return "";
    }
    const size_t start = at + name.size() + 1;
    return body.substr(start, body.find("\r\n", start) - start);
}

}  // namespace

struct CSimProxy::Impl {
    struct Proxy {
        SimProxyDevice device;
        int listenFd = -1;
        bool refuse = false;
    };
    struct Connection {
        int fd = -1;
        // Index into proxies, which holds because that list does not change while the thread runs.
        size_t proxy = 0;
        // Bytes received but not yet handled; may end in the middle of a message.
        std::string in;
    };
    std::string address;
    std::vector<Proxy> proxies;
    std::vector<Connection> connections;
    std::mutex lock;
    std::vector<std::string> controls;  // guarded by lock

    // MSG_NOSIGNAL keeps a peer that has hung up from ending the process with SIGPIPE.
    void Send(Connection& c, const std::string& bytes) { ::send(c.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

    // Types 1 and 2 are both answered with type 16, echoing the Sequence so that the client can
    // match the reply. Only type 1 heeds the refuse switch, with Result 1 and channel -1; a
    // success returns the CameraID as the channel. Other types get no reply.
    void Handle(Connection& c, int32_t type, const std::string& body)
    {
        const std::string sequence = Field(body, "Sequence");
        const std::string camera = Field(body, "CameraID");
        if (type == 1) {
            if (proxies[c.proxy].refuse) {
                Send(c, Message(16, "Sequence:" + sequence + "\r\nResult:1\r\nRealplayChn:-1\r\n\r\n"));
            } else {
                Send(c, Message(16, "Sequence:" + sequence + "\r\nResult:0\r\nRealplayChn:" + camera + "\r\n\r\n"));
            }
        } else if (type == 2) {
            Send(c, Message(16, "Sequence:" + sequence + "\r\nResult:0\r\nRealplayChn:" + camera + "\r\n\r\n"));
        }
    }

    void ApplyControls()
    {
        std::vector<std::string> lines;
        {
            std::lock_guard<std::mutex> guard(lock);
            // Swapping the queue out keeps the lock short, so Control never waits for the sends
            // below.
            lines.swap(controls);
        }
        for (const std::string& line : lines) {
            std::istringstream in(line);
            std::string word;
            std::string id;
            std::string value;
            in >> word >> id >> value;
            for (size_t p = 0; p < proxies.size(); ++p) {
                if (proxies[p].device.id != id) {
                    continue;
                }
                // Control lets only two words through, so the other branch is proxy-remove: its
                // value goes as the channel to every open connection of that proxy.
                if (word == "proxy-refuse") {
                    proxies[p].refuse = value == "on";
                } else {
                    for (Connection& c : connections) {
                        if (c.proxy == p && c.fd >= 0) {
                            Send(c, Message(3, "RemoveChn:" + value + "\r\n\r\n"));
                        }
                    }
                }
            }
        }
    }

    void Pass()
    {
        ApplyControls();
        std::vector<pollfd> fds;
        // Listeners come first and connections after them, so connection i is found at
        // proxies.size() + i; the loops below depend on this order.
        for (const Proxy& p : proxies) {
            fds.push_back({p.listenFd, POLLIN, 0});
        }
        const size_t connectionCount = connections.size();
        for (const Connection& c : connections) {
            fds.push_back({c.fd, POLLIN, 0});
        }
        // With nothing to poll, a short sleep keeps the thread from spinning.
        if (fds.empty()) {
            ::usleep(10000);
            return;
        }
        ::poll(fds.data(), fds.size(), 10);
        for (size_t i = 0; i < connectionCount; ++i) {
            Connection& c = connections[i];
            // A hang-up or error also leads to recv, whose result of zero or less then closes the
            // connection.
            if ((fds[proxies.size() + i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            char buf[4096];
            const ssize_t n = ::recv(c.fd, buf, sizeof(buf), 0);
            if (n <= 0) {
                ::close(c.fd);
                c.fd = -1;
                continue;
            }
            c.in.append(buf, static_cast<size_t>(n));
            // One read may bring several messages or only part of one. With a body of 20 bytes, 52
            // must be there before it is handled; until then the bytes wait in c.in.
            while (c.in.size() >= kHead) {
                const int32_t length = GetLE32(c.in, 4);
                // A length outside 0 to 65536 ends the connection, as the start of the next
                // message could no longer be found.
                if (length < 0 || length > 65536) {
                    ::close(c.fd);
                    c.fd = -1;
                    break;
                }
                if (c.in.size() < kHead + static_cast<size_t>(length)) {
                    break;
                }
                // Only the type's lowest byte is read, which is enough for the types handled.
                Handle(c, static_cast<uint8_t>(c.in[0]), c.in.substr(kHead, static_cast<size_t>(length)));
                c.in.erase(0, kHead + static_cast<size_t>(length));
            }
        }
        // Accepting comes after the reads, so the new entries, which have no pollfd yet, do not
        // disturb the indexes used above.
        for (size_t p = 0; p < proxies.size(); ++p) {
            if ((fds[p].revents & POLLIN) != 0) {
                const int fd = ::accept4(proxies[p].listenFd, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    connections.push_back(Connection{fd, p, {}});
                }
            }
        }
        // Closed connections are dropped only here, since removing them during the read loop would
        // shift the others against fds.
        std::vector<Connection> open;
        for (Connection& c : connections) {
            if (c.fd >= 0) {
                open.push_back(std::move(c));
            }
        }
        connections = std::move(open);
    }
};

CSimProxy::CSimProxy(std::string address, std::vector<SimProxyDevice> devices) : impl_(std::make_unique<Impl>())
{
    impl_->address = std::move(address);
    for (SimProxyDevice& d : devices) {
        impl_->proxies.push_back(Impl::Proxy{std::move(d), -1, false});
    }
}

CSimProxy::~CSimProxy()
{
    Stop();
}

// Always returns 0: a proxy whose port cannot be opened is reported and dropped from the list,
// after which control lines for its device match nothing.
int32_t CSimProxy::Start(std::string*)
{
    std::vector<Impl::Proxy> listening;
    for (Impl::Proxy& p : impl_->proxies) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // SO_REUSEADDR lets a restarted platform bind a port whose old connections are still in
        // TIME_WAIT.
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(static_cast<uint16_t>(p.device.port));
        inet_pton(AF_INET, impl_->address.c_str(), &sa.sin_addr);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0 || ::listen(fd, 8) != 0) {
            // As with a device: the rest of the platform goes on, and the one left out is said.
            std::fprintf(stderr, "qel-simplatform: cannot listen on %s:%d for the stream proxy of device %s\n",
                         impl_->address.c_str(), p.device.port, p.device.id.c_str());
            if (fd >= 0) {
                ::close(fd);
            }
            continue;
        }
        p.listenFd = fd;
        listening.push_back(p);
    }
    impl_->proxies = std::move(listening);
    // Cleared before the thread starts, or a Start after a Stop would end at once.
    stop_ = false;
    thread_ = std::thread([this] {
        while (!stop_.load()) {
            impl_->Pass();
        }
    });
    return 0;
}

// May be called again or without a Start, as the destructor does: joinable() and the fd checks
// make the repeat do nothing. Pass waits at most about 10 ms in poll, so the join is short.
void CSimProxy::Stop()
{
    stop_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
    for (Impl::Connection& c : impl_->connections) {
        if (c.fd >= 0) {
            ::close(c.fd);
        }
    }
    impl_->connections.clear();
    for (Impl::Proxy& p : impl_->proxies) {
        if (p.listenFd >= 0) {
            ::close(p.listenFd);
            p.listenFd = -1;
        }
    }
}

// Returns false for lines that are not for the proxies, or lack a device id or value. True means
// queued, not applied: the thread acts on it in its next pass, and the id is not checked here.
bool CSimProxy::Control(const std::string& line)
{
    std::istringstream in(line);
    std::string word;
    std::string id;
    std::string value;
    if (!(in >> word >> id >> value) || (word != "proxy-refuse" && word != "proxy-remove")) {
        return false;
    }
    std::lock_guard<std::mutex> guard(impl_->lock);
    impl_->controls.push_back(line);
    return true;
}
