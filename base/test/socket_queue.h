// Test helper: what the kernel holds in the queues of sockets on 127.0.0.1, so that a test can
// wait until bytes have arrived at (or been read by) a peer instead of sleeping "long enough".
// Loopback delivery usually completes inside the send call, but not always: a loaded machine may
// leave a datagram or a segment in the backlog for a while.
#pragma once

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "base/test/loopback_socket.h"
#include "base/test/wait_until.h"

namespace socket_queue_detail {

// The receive and send queues (in that order) of the socket bound to 127.0.0.1:port (or to any
// address on that port) in the
// /proc/net table `table` ("udp" or "tcp"), with a remote port of remotePort when it is not 0;
// false when no such socket is listed.
inline bool QueuesOf(const char* table, int32_t port, int32_t remotePort, int64_t* rx, int64_t* tx)
{
    std::ifstream in(std::string("/proc/net/") + table);
    char loopback[32];
    std::snprintf(loopback, sizeof(loopback), "0100007F:%04X", static_cast<unsigned>(port));
    char any[32];
    std::snprintf(any, sizeof(any), "00000000:%04X", static_cast<unsigned>(port));
    char remote[16];
    std::snprintf(remote, sizeof(remote), ":%04X", static_cast<unsigned>(remotePort));
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, localField, remoteField, state, queues;
        fields >> slot >> localField >> remoteField >> state >> queues;
        if ((localField != loopback && localField != any) ||
            (remotePort != 0 && remoteField.substr(remoteField.size() - 5) != remote)) {
            continue;
        }
        const size_t colon = queues.find(':');
        if (colon == std::string::npos) {
            return false;
        }
        *tx = std::stoll(queues.substr(0, colon), nullptr, 16);
        *rx = std::stoll(queues.substr(colon + 1), nullptr, 16);
        return true;
    }
    return false;
}

}  // namespace socket_queue_detail

// The memory the datagrams waiting at the UDP socket bound to 127.0.0.1:port (or any address on
// that port) take up (each
// datagram, an empty one too, adds to it); -1 when no such socket is listed.
inline int64_t UdpReceiveQueue(int32_t port)
{
    int64_t rx = 0;
    int64_t tx = 0;
    return socket_queue_detail::QueuesOf("udp", port, 0, &rx, &tx) ? rx : -1;
}

// Sends `bytes` from the datagram socket fd to 127.0.0.1:port and waits until the datagram waits
// in the receiver's queue (nothing may read that queue meanwhile); false when it never arrives.
inline bool SendAndWaitQueued(int fd, int32_t port, const std::string& bytes)
{
    // The kernel hands out /proc/net/udp a page at a time and finds where the next page starts
    // by counting lines afresh: while other programs open and close sockets, one read of the
    // table may miss a line. A socket that is there shows on the next read.
    int64_t before = -1;
    WaitUntil([&] { return (before = UdpReceiveQueue(port)) >= 0; });
    const sockaddr_in to = LoopbackAddress(port);
    if (before < 0 || ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) !=
                          static_cast<ssize_t>(bytes.size())) {
        return false;
    }
    return WaitUntil([&] { return UdpReceiveQueue(port) > before; });
}

// True when everything the TCP socket fd sent has reached its peer on 127.0.0.1 and the peer's
// program has read it: fd's send queue is empty and so is the receive queue of the peer's end.
inline bool PeerHasRead(int fd)
{
    int unsent = 0;
    if (::ioctl(fd, SIOCOUTQ, &unsent) != 0 || unsent != 0) {
        return false;
    }
    sockaddr_in own{};
    sockaddr_in peer{};
    socklen_t len = sizeof(own);
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&own), &len) != 0) {
        return false;
    }
    len = sizeof(peer);
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0) {
        return false;
    }
    int64_t rx = 0;
    int64_t tx = 0;
    return socket_queue_detail::QueuesOf("tcp", ntohs(peer.sin_port), ntohs(own.sin_port), &rx, &tx) && rx == 0;
}
