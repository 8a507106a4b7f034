// A UDP socket bound to a port that receives from any peer, keeps a record for each peer its
// listener accepted and sends to those peers (Send takes the peer id as connection id). Threads
// and lock rules as in itpobject.h.
//
// Peer id: the 32-bit sum of the peer's address and port (both in network order). Peers are
// matched by exact address and port; a new peer whose sum is already the id of another peer gets
// the next free id, so two peers never share a record.
#pragma once

#include "base/net/tpudpobject.h"

class TPUDPServer : public TPUDPObject {
public:
    TPUDPServer(ITPListener* listener, int32_t id);
    TPUDPServer(int32_t id, ITPListener* listener, CNewMutex* lock);
    ~TPUDPServer() override;

    // Forgets the peer (its next datagram asks onConnect again): 0; -102 for an unknown peer.
    int32_t closeConnection(int32_t peerId) override;
    // Address text or null (any). The socket, or -1 (the socket is then closed).
    int32_t listen(const char* address, int32_t port) override;
    int32_t close() override;
    // One datagram to the peer: bytes sent, 0 for no data, -102 for an unknown peer.
    int32_t rawSend(int32_t peerId, const char* data, int32_t length) override;

private:
    // Asks the listener about a new peer (in a poll with the lock released around onConnect), then
    // reports the datagram with the peer id as connection.
    int32_t receiveOne(bool fromHandleFdSets) override;
    // The id of a peer: its record's id, or the id a new record would get.
    int32_t peerIdOf(uint32_t address, uint16_t port, bool* known);
};
