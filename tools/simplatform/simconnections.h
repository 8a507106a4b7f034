// What the simulated servers share about their client connections: the reader of each, and the
// bytes handed to the server socket, kept until it has written them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "base/net/tptcpserver.h"
#include "protocol/stream/ccmdstreamparser.h"

// The part of a connection record every simulated server has.
struct SimConnectionBase {
    explicit SimConnectionBase(ICmdListener* listener) : parser(listener) {}
    CCmdStreamParser parser;
    std::map<int32_t, std::unique_ptr<std::string>> inFlight;  // send id -> bytes being written
};

// Connection: a SimConnectionBase of the server's own.
template <class Connection>
class SimConnections {
public:
    std::map<int32_t, std::unique_ptr<Connection>>& All() { return map_; }
    const std::map<int32_t, std::unique_ptr<Connection>>& All() const { return map_; }
    Connection* Find(int32_t connection)
    {
        auto it = map_.find(connection);
        return it != map_.end() ? it->second.get() : nullptr;
    }
    void Feed(int32_t connection, const char* data, int32_t length)
    {
        if (Connection* c = Find(connection)) {
            c->parser.Feed(data, length);
        }
    }
    // The server's acknowledgement: a send of 0 remaining bytes is written.
    void Acked(int32_t connection, int32_t sendId, int32_t bytesLeft)
    {
        Connection* c = bytesLeft == 0 ? Find(connection) : nullptr;
        if (c != nullptr) {
            c->inFlight.erase(sendId);
        }
    }
    // Hands bytes to the server socket, kept until written; false without the connection.
    bool Send(TPTCPServer& server, int32_t connection, std::unique_ptr<std::string> bytes)
    {
        Connection* c = Find(connection);
        if (c == nullptr) {
            return false;
        }
        const int32_t sendId = server.Send(connection, bytes->data(), static_cast<int32_t>(bytes->size()));
        if (sendId >= 0) {
            c->inFlight[sendId] = std::move(bytes);
        }
        return true;
    }

private:
    std::map<int32_t, std::unique_ptr<Connection>> map_;
};
