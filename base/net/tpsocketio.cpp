/*
 * Wraps the IPv4 socket calls and turns their results into the few outcomes the socket objects act
 * on. Addresses and ports pass through unconverted, so callers must supply them in network byte
 * order.
 */
#include "base/net/tpsocketio.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

sockaddr_in TPIpv4Address(uint32_t address, uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = address;
    a.sin_port = port;
    return a;
}

bool TPOpenSocket(TPSocket& s, int type)
{
    if (s != TP_INVALID_SOCKET)
        return true;
    s = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    // Callers test for TP_INVALID_SOCKET, so a failed call must not leave another negative number
    // in s.
    if (s < 0) {
        s = TP_INVALID_SOCKET;
        return false;
    }
    return true;
}

int TPBind(TPSocket s, uint32_t address, uint16_t port)
{
    const sockaddr_in local = TPIpv4Address(address, port);
    return ::bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof(local));
}

int32_t TPSendTo(TPSocket s, uint32_t address, uint16_t port, const char* data, int32_t length)
{
    const sockaddr_in to = TPIpv4Address(address, port);
    return static_cast<int32_t>(::sendto(s, data, static_cast<size_t>(length), MSG_NOSIGNAL,
                                         reinterpret_cast<const sockaddr*>(&to), sizeof(to)));
}

int32_t TPReceiveFrom(TPSocket s, char* buffer, int32_t size, sockaddr_in* from)
{
    socklen_t len = sizeof(*from);
    const ssize_t n = ::recvfrom(s, buffer, static_cast<size_t>(size), 0, reinterpret_cast<sockaddr*>(from), &len);
    // Zero is passed on as a valid empty datagram, unlike on a stream, where it means the end.
    return n < 0 ? -1 : static_cast<int32_t>(n);
}

int32_t TPReceiveStream(TPSocket s, char* buffer, int32_t size)
{
    const ssize_t n = ::recv(s, buffer, static_cast<size_t>(size), 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return TP_RECV_NOTHING;
    // recv gives 0 when the peer has closed. It also gives 0 for a buffer of size 0, so size must
    // be positive or a live connection would be taken for lost.
    if (n <= 0)
        return TP_RECV_LOST;
    return static_cast<int32_t>(n);
}
