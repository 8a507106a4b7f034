// The JSON-RPC client reads an HTTP answer (header, Content-length body) from its socket and parses
// the JSON body. The input is the whole answer, written into a socket pair the client reads.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "base/jsonrpc/jsonrpcclient.h"

namespace {

class Silent : public JsonRpc::JsonRpcErrorHandler {
public:
    void error(const char*) override {}
};

class ReadingClient : public JsonRpc::JsonRpcClient {
public:
    ReadingClient() : JsonRpcClient("127.0.0.1", 1) { setKeepOpen(false); }
    void read(int fd)
    {
        setfd(fd);
        bool more = readHeader();
        while (more && getState() == READ_HEADER)
            more = readHeader();
        if (more && getState() == READ_RESPONSE) {
            while (readResponse()) {
            }
            Json::Value result;
            if (getState() == IDLE)
                parseResponse(result);
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Silent silent;
    JsonRpc::JsonRpcErrorHandler::setErrorHandler(&silent);
    if (size > 60000)
        return 0;
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
        return 0;
    int sndbuf = 1 << 17;
    ::setsockopt(pair[1], SOL_SOCKET, SO_SNDBUF, &sndbuf, sizeof(sndbuf));
    if (size > 0 && ::write(pair[1], data, size) != static_cast<ssize_t>(size)) {
        ::close(pair[0]);
        ::close(pair[1]);
        return 0;
    }
    ::close(pair[1]);
    ReadingClient client;
    client.read(pair[0]);  // the client closes the descriptor when it is destroyed
    return 0;
}
