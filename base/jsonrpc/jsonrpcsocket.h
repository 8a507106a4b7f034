// Non-blocking socket functions of the JSON-RPC client, on plain descriptors. Sends never raise
// SIGPIPE.
#pragma once

#include <string>

namespace JsonRpc {

class JsonRpcSocket {
public:
    // A TCP stream socket, or -1.
    static int socket();
    static void close(int fd);
    static bool setNonBlocking(int fd);
    // Resolves the host (first IPv4 address) and starts a non-blocking connect; a connect in
    // progress counts as success, its outcome shows later as a writable or exception event.
    static bool connect(int fd, const std::string& host, int port);
    // Sends the rest of s from *bytesSoFar on until done or the socket would block.
    static bool nbWrite(int fd, const std::string& s, int* bytesSoFar);
    // Appends what can be read without blocking; *eof when the peer closed.
    static bool nbRead(int fd, std::string& s, bool* eof);
    static int getError();
    // "error %d" with the last socket error code.
    static std::string getErrorMsg();
    static std::string getErrorMsg(int error);
};

}  // namespace JsonRpc
