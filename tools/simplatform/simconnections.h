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
    bool closeWhenWritten = false;  // an answer cut short: the connection goes once it is written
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
    // The server's acknowledgement: a send of 0 remaining bytes is written. A connection whose
    // answer was cut short is closed once everything it was handed is written.
    void Acked(TPTCPServer& server, int32_t connection, int32_t sendId, int32_t bytesLeft)
    {
        Connection* c = bytesLeft == 0 ? Find(connection) : nullptr;
        if (c == nullptr) {
            return;
        }
        c->inFlight.erase(sendId);
        CloseWhenWritten(server, connection, *c);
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
    // Hands the first half of an answer to the server socket and closes the connection once it is
    // written, as a server that goes in the middle of an answer; false without the connection.
    bool SendCut(TPTCPServer& server, int32_t connection, const std::string& answer)
    {
        Connection* c = Find(connection);
        if (c == nullptr ||
            !Send(server, connection, std::make_unique<std::string>(answer.substr(0, answer.size() / 2)))) {
            return false;
        }
        c->closeWhenWritten = true;
        CloseWhenWritten(server, connection, *c);  // at once when the socket took nothing
        return true;
    }

private:
    void CloseWhenWritten(TPTCPServer& server, int32_t connection, Connection& c)
    {
        if (c.closeWhenWritten && c.inFlight.empty()) {
            server.closeConnection(connection);
            map_.erase(connection);
        }
    }

    std::map<int32_t, std::unique_ptr<Connection>> map_;
};
