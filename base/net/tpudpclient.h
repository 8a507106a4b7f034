// A UDP socket that sends datagrams to one remote address and receives on its socket, polled by
// its owner. A row goes out whole or not at all; Send ignores the connection id. Threads and lock
// rules as in itpobject.h.
#pragma once

#include "base/net/tpudpobject.h"

class TPUDPClient : public TPUDPObject {
public:
    TPUDPClient(ITPListener* listener, int32_t id);
    TPUDPClient(int32_t id, ITPListener* listener, CNewMutex* lock);
    ~TPUDPClient() override;

    // Remote address text or null (0), port (below 1 means 0). Makes the socket; nothing is sent.
    // The socket, or -1 (the socket is then closed).
    int32_t connect(const char* address, int32_t port) override;
    int32_t connectFrom(const char* localAddress, int32_t localPort, const char* remoteAddress,
                        int32_t remotePort) override;
    // The close result, or 0 without a socket; drops the queued rows.
    int32_t close() override;
    // One datagram to the remote address: bytes sent, 0 for no data, -1 without a socket.
    int32_t rawSend(int32_t connectionId, const char* data, int32_t length) override;

private:
    // Reports the datagram to the listener with the socket as connection (an empty one only from
    // handleFdSets).
    int32_t receiveOne(bool fromHandleFdSets) override;
};
