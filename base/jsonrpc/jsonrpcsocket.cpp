/*
 * Wraps the socket calls on bare descriptors for a client that reads and writes without waiting. A
 * caller creates a descriptor, makes it non-blocking, connects, then repeats the write and read
 * calls as it becomes ready. Progress lives in the caller's byte count and string; failures show
 * in the return value and errno.
 */
#include "base/jsonrpc/jsonrpcsocket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "base/jsonrpc/jsonrpcutil.h"
#include "base/ov_api/ov_string.h"

namespace JsonRpc {

namespace {

// These codes mean "try again later"; with EINTR among them, an interrupted call also ends as a
// success with nothing more done.
bool wouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS || error == EINTR;
}

}  // namespace

int JsonRpcSocket::socket()
{
    return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

void JsonRpcSocket::close(int fd)
{
    JsonRpcUtil::log(4, "JsonRpcSocket::close: fd %d.", fd);
    ::close(fd);
}

bool JsonRpcSocket::setNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL, 0);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool JsonRpcSocket::connect(int fd, const std::string& host, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || result == nullptr) {
        // getaddrinfo reports through its own return codes, so errno is set here for getError to
        // find.
        errno = EHOSTUNREACH;
        return false;
    }
    // Copied out because freeaddrinfo releases the list it points into.
    sockaddr_in address = *reinterpret_cast<const sockaddr_in*>(result->ai_addr);
    ::freeaddrinfo(result);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    return rc == 0 || wouldBlock(errno);
}

// True with *bytesSoFar below the length means call again: if 4 of 10 bytes went out, the next
// send starts at offset 4 with 6 left.
bool JsonRpcSocket::nbWrite(int fd, const std::string& s, int* bytesSoFar)
{
    const int total = static_cast<int>(s.length());
    while (*bytesSoFar < total) {
        const ssize_t n = ::send(fd, s.data() + *bytesSoFar, static_cast<size_t>(total - *bytesSoFar), MSG_NOSIGNAL);
        JsonRpcUtil::log(5, "JsonRpcSocket::nbWrite: send/write returned %d.", static_cast<int>(n));
        if (n > 0) {
            *bytesSoFar += static_cast<int>(n);
            continue;
        }
        if (n < 0 && wouldBlock(errno))
            return true;
        return false;
    }
    return true;
}

bool JsonRpcSocket::nbRead(int fd, std::string& s, bool* eof)
{
    for (;;) {
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer) - 1, 0);
        JsonRpcUtil::log(5, "JsonRpcSocket::nbRead: read/recv returned %d.", static_cast<int>(n));
        if (n > 0) {
            s.append(buffer, static_cast<size_t>(n));
            continue;
        }
        // Zero from recv means the peer closed its side; bytes appended in earlier rounds stay in
        // s.
        if (n == 0) {
            *eof = true;
            return true;
        }
        return wouldBlock(errno);
    }
}

int JsonRpcSocket::getError()
{
    return errno;
}

std::string JsonRpcSocket::getErrorMsg()
{
    return getErrorMsg(getError());
}

std::string JsonRpcSocket::getErrorMsg(int error)
{
    char text[60];
    OV_FormatString(text, sizeof(text), "error %d", error);
    return text;
}

}  // namespace JsonRpc
