// Test helper: sockets on 127.0.0.1 on a port the system chooses.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <random>

// 127.0.0.1:port.
inline sockaddr_in LoopbackAddress(int32_t port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(static_cast<uint16_t>(port));
    return sa;
}

namespace loopback_detail {

// Binds fd to 127.0.0.1 on a free port and reads the port back; closes fd when it fails.
inline int BindToFreePort(int fd, int32_t* port)
{
    sockaddr_in sa = LoopbackAddress(0);
    socklen_t len = sizeof(sa);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
        ::close(fd);
        return -1;
    }
    *port = ntohs(sa.sin_port);
    return fd;
}

}  // namespace loopback_detail

// A socket of `type` (SOCK_STREAM or SOCK_DGRAM, with flags such as SOCK_CLOEXEC) bound to
// 127.0.0.1; its port goes to *port. -1, and port 0, when the system gives none.
inline int BoundLoopbackSocket(int type, int32_t* port)
{
    *port = 0;
    const int fd = ::socket(AF_INET, type, 0);
    return fd < 0 ? -1 : loopback_detail::BindToFreePort(fd, port);
}

// A TCP socket listening on 127.0.0.1 with room for `backlog` waiting connections (SO_REUSEADDR,
// `flags` such as SOCK_CLOEXEC); its port goes to *port. -1, and port 0, when it fails.
inline int ListeningLoopbackSocket(int backlog, int32_t* port, int flags = 0)
{
    *port = 0;
    const int fd = ::socket(AF_INET, SOCK_STREAM | flags, 0);
    if (fd < 0) {
        return -1;
    }
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    if (loopback_detail::BindToFreePort(fd, port) < 0) {
        return -1;
    }
    if (::listen(fd, backlog) != 0) {
        ::close(fd);
        *port = 0;
        return -1;
    }
    return fd;
}

// A TCP port on 127.0.0.1 that was free a moment ago (for another process or object to listen
// on); 0 when none can be had.
inline int32_t FreeLoopbackPort()
{
    int32_t port = 0;
    const int fd = BoundLoopbackSocket(SOCK_STREAM, &port);
    if (fd >= 0) {
        ::close(fd);
    }
    return port;
}

// An even UDP port on 127.0.0.1 whose next port was free as well a moment ago (an RTP and RTCP
// pair); -1 when none turned up.
inline int32_t FreeUDPPortPair()
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        int32_t probed = 0;
        const int a = BoundLoopbackSocket(SOCK_DGRAM, &probed);
        if (a >= 0) {
            ::close(a);
        }
        const int32_t port = probed & ~1;
        if (port == 0) {
            continue;
        }
        int ok = 0;
        for (int i = 0; i < 2; ++i) {
            const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
            const sockaddr_in sa = LoopbackAddress(port + i);
            ok += ::bind(s, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) == 0 ? 1 : 0;
            ::close(s);
        }
        if (ok == 2) {
            return port;
        }
    }
    return -1;
}

// The first of `count` TCP ports on 127.0.0.1 that were all free a moment ago, for a program that
// listens on a run of ports (the simulated devices and their stream proxies). The run lies below
// the system's range of ports for outgoing connections: a port from that range that is free now
// may be the local port of a connection made a moment later, before the program listens on it.
// Where the run starts differs from one call to the next, so tests side by side rarely probe the
// same one. 0 when none turned up.
inline int32_t FreeLoopbackPortRange(int32_t count)
{
    int32_t outgoingFirst = 32768;
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    range >> outgoingFirst;
    constexpr int32_t kLowest = 10000;
    const int32_t starts = (outgoingFirst < 1024 ? 65536 : outgoingFirst) - kLowest - count;
    if (count <= 0 || starts <= 0) {
        return 0;
    }
    std::minstd_rand pick(static_cast<uint32_t>(::getpid()) ^
                          static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int32_t first = kLowest + static_cast<int32_t>(pick() % static_cast<uint32_t>(starts));
        bool free = true;
        for (int32_t port = first; free && port < first + count; ++port) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            const sockaddr_in sa = LoopbackAddress(port);
            free = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) == 0;
            if (fd >= 0) {
                ::close(fd);
            }
        }
        if (free) {
            return first;
        }
    }
    return 0;
}
