// A TCP server polled by its owner: accepts connections (each with a process-wide connection id),
// keeps one send queue per connection and closes connections at the start of the next poll.
// Threads and lock rules as in itpobject.h; closeConnection may also be called from any thread
// and never waits for the object's lock.
#pragma once

#include <deque>
#include <vector>

#include "base/net/itpobject.h"

class TPTCPServer : public ITPObject {
public:
    TPTCPServer(ITPListener* listener, int32_t id);
    TPTCPServer(int32_t id, ITPListener* listener, CNewMutex* lock);
    ~TPTCPServer() override;

    // Asks for the connection's close, carried out at the next poll; 0.
    int32_t closeConnection(int32_t connectionId) override;
    // Address text or null (any). The listening socket, -1 or -103 (the server is then closed).
    int32_t listen(const char* address, int32_t port) override;
    // Send id; -102 for an unknown connection; -1 when its queue is at the limit.
    int32_t Send(int32_t connectionId, const char* data, int32_t length) override;
    // Closes every connection and the listening socket (whose result is returned), drops all rows.
    int32_t close() override;
    int32_t poll() override;
    DataRowQueue* getSendQueue(int32_t connectionId) override;
    // Drops the queued rows but keeps a row whose first part already went out.
    int32_t clearSendQueue() override;
    int32_t rawSend(int32_t connectionId, const char* data, int32_t length) override;
    int32_t addToFdSets(TPSocket& maxSocket, OV_FdSet* readSet, OV_FdSet* writeSet) override;
    int32_t handleFdSets(int32_t& readyCount, OV_FdSet* readSet, OV_FdSet* writeSet, int32_t& changed) override;
    // Largest number of rows per connection queue; 0 = no limit. Returns 0.
    virtual int32_t setMaxSendQueue(int32_t rows);

protected:
    DataRowQueue* queueOf(TPSocket socket) override;

private:
    void runPendingCloses();
    // The work of a poll on the ready sets: accepts, receives, then sends the queued rows.
    void servePolled(const OV_FdSet& readSet, const OV_FdSet& writeSet);
    // One receive on the connection, whose bytes go to the listener: TPReceiveStream's result.
    int32_t receiveFrom(int32_t connectionId, TPSocket s);
    // Removes the connection, closes its socket and drops its rows. Takes the lock.
    void closeNow(int32_t connectionId);
    // Accepts one connection and asks the listener (lock released around onConnect); true when a
    // connection was registered.
    bool acceptOne();
    Connection* findConnection(int32_t connectionId);
    // The sockets that have a queue; callbacks may change the queues while the caller works
    // through them, so it looks each one up again with rowsOf.
    std::vector<TPSocket> queuedSockets() const;
    // The socket's queue when it holds rows; an empty queue is dropped (null).
    DataRowQueue* rowsOf(TPSocket socket);

    int32_t maxSendQueue_ = 0;
    std::deque<int32_t> pendingCloses_;  // guarded by pendingLock_
    OV_Mutex pendingLock_;
};
