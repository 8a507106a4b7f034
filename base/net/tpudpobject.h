// What the UDP client and server share: the send queue, where a row goes out whole or stays first,
// and the poll / handleFdSets rounds around one socket. Internal to base/net. Threads and lock
// rules as in itpobject.h.
#pragma once

#include "base/net/itpobject.h"

class TPUDPObject : public ITPObject {
public:
    using ITPObject::ITPObject;

    // Queues a row (no limit).
    int32_t Send(int32_t connectionId, const char* data, int32_t length) override;
    int32_t poll() override;
    int32_t handleFdSets(int32_t& readyCount, OV_FdSet* readSet, OV_FdSet* writeSet, int32_t& changed) override;

private:
    // Receives one datagram and reports it; <0 when the receive failed. A poll passes false, and
    // handleFdSets true (it keeps the lock and also reports an empty datagram). Lock held.
    virtual int32_t receiveOne(bool fromHandleFdSets) = 0;
};
