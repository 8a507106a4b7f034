// A non-blocking TCP connection polled by its owner (session modules, the RTSP transport, the
// RTP session over TCP, the TCP echo probe). Threads and lock rules as in itpobject.h.
#pragma once

#include "base/net/itpobject.h"

class TPTCPClient : public ITPObject {
public:
    // Own CNullMutex: the owner's thread only.
    TPTCPClient(ITPListener* listener, int32_t id);
    // The given lock (one reference taken), or an own CNullMutex when none.
    TPTCPClient(int32_t id, ITPListener* listener, CNewMutex* lock);
    ~TPTCPClient() override;

    // The connect waits at most the poll time-out (callers raise it to 3 s around a connect).
    // The socket, -1 (refused, timed out, bad address), -10 (local bind) or -103; every failure
    // leaves the object closed.
    int32_t connect(const char* address, int32_t port) override;
    int32_t connectFrom(const char* localAddress, int32_t localPort, const char* remoteAddress,
                        int32_t remotePort) override;
    // The connection id is ignored (callers pass 0). Queues even without a socket; -1 when the
    // queue is at its limit.
    int32_t Send(int32_t connectionId, const char* data, int32_t length) override;
    // Closes the socket and drops the queued rows without acknowledging them.
    int32_t close() override;
    int32_t poll() override;
    int32_t rawSend(int32_t connectionId, const char* data, int32_t length) override;
    int32_t handleFdSets(int32_t& readyCount, OV_FdSet* readSet, OV_FdSet* writeSet, int32_t& changed) override;
    // Largest number of queued rows; 0 = no limit. Returns 0.
    virtual int32_t setMaxSendQueue(int32_t rows);

private:
    // Receives once; false when the connection was lost (then reported and closed). Lock held.
    bool receiveOnce();

    int32_t maxSendQueue_ = 0;
};
