// The socket object model shared by the TCP and UDP clients and servers: the listener interface,
// the queued send row, timers and the poll contract.
//
// Threads: a socket object owns no thread. Its owner calls poll() (or, waiting on many objects
// at once, addToFdSets / OV_Select / handleFdSets) over and over, and every listener callback runs
// on the owner's thread inside that call. onData and onSendDataAck run with the object's lock
// held; onClose, onTimeout and (in a poll) onConnect with it released. The lock is re-entrant, so
// a listener may call any operation of the object (Send, close, setTimer ...) from any callback.
// With the default CNullMutex only the owner's thread may touch the object; an object other
// threads also use is given a CThreadMutex at construction.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>

#include "base/net/ov_fdset.h"
#include "base/ov_api/ov_mutex.h"
#include "base/ov_api/ov_refcount.h"
#include "base/rtp/cobjectpool.h"

using TPSocket = int;
constexpr TPSocket TP_INVALID_SOCKET = -1;

// Result codes of the socket objects (besides -1, "the operation failed").
constexpr int32_t TP_ERR_BIND = -10;            // a TCP client's local address could not be bound
constexpr int32_t TP_ERR_NOT_SUPPORTED = -101;  // not an operation of this kind of object
constexpr int32_t TP_ERR_NO_CONNECTION = -102;  // no such connection or peer
constexpr int32_t TP_ERR_NON_BLOCKING = -103;   // the socket could not be made non-blocking

// Receives what a socket object has to report. The first argument of the first five calls is the
// id of the object that calls; "connection" is a client's socket, a TCP server's connection id or
// a UDP server's peer id.
class ITPListener {
public:
    ITPListener() {}
    virtual ~ITPListener() {}
    // Bytes arrived; they live in the object's receive buffer for this call only. Lock held.
    virtual int32_t onData(int32_t id, int32_t connection, const char* data, int32_t length) = 0;
    // The peer closed the connection or it failed; the object then closes it. Lock released.
    virtual int32_t onClose(int32_t id, int32_t connection) = 0;
    // A new peer of a server (port in host order): 0 accepts it, anything else refuses it.
    virtual int32_t onConnect(int32_t id, int32_t connection, const char* address, int32_t port) = 0;
    // A queued row went out whole (bytesSent 0) or in part. For a partial send 0 keeps the row
    // (its rest goes later) and 1 drops every row queued for that connection. Lock held.
    virtual int32_t onSendDataAck(int32_t id, int32_t connectionId, int32_t sendId, int32_t bytesSent) = 0;
    // Never called by the objects of this library; return 0.
    virtual int32_t onSendQueue(int32_t id, int32_t zero1, int32_t zero2, int32_t queuedRows) = 0;
    // A timer is due; 1 deletes it. Lock released.
    virtual int32_t onTimeout(int32_t timerId, int32_t userValue) = 0;
};

class DataRow;
using DataRowPool = CObjectPool<DataRow>;

// One queued send. The bytes are the caller's, neither copied nor owned: the caller keeps them
// alive until the row is acknowledged whole, dropped, or the object is closed or destroyed.
class DataRow : public OV_IAddRefAble {
public:
    // At 0 the row goes back to its pool (partly-sent flag cleared), or is deleted without one.
    int32_t release() override;
    void setPool(DataRowPool* pool) { pool_ = pool; }

    int32_t length = 0;        // bytes still to send
    int32_t connectionId = 0;  // as given to Send
    TPSocket socket = TP_INVALID_SOCKET;
    int32_t sendId = 0;
    int32_t partlySent = 0;  // part went out in a TCP server's poll
    const char* data = nullptr;

private:
    DataRowPool* pool_ = nullptr;
};

using DataRowQueue = std::deque<DataRow*>;

class ITPObject {
public:
    static constexpr int32_t kDefaultBufferSize = 65536;
    static constexpr int32_t kMaxRecvBufferSize = 1048575;
    static constexpr int32_t kMaxId = 0x7FFEFFFF;

    // No socket; 64 KiB buffers; poll time-out 0 s 1 us. The lock (one reference taken) defaults
    // to a CNullMutex of the object's own.
    ITPObject(ITPListener* listener, int32_t id, CNewMutex* lock = nullptr);
    virtual ~ITPObject();
    ITPObject(const ITPObject&) = delete;
    ITPObject& operator=(const ITPObject&) = delete;

    virtual int32_t closeConnection(int32_t connectionId);
    // Address text or null (any), port in host order.
    virtual int32_t listen(const char* address, int32_t port);
    virtual int32_t connectFrom(const char* localAddress, int32_t localPort, const char* remoteAddress,
                                int32_t remotePort);
    virtual int32_t connect(const char* address, int32_t port);
    // Queues a row for the bytes; returns its send id (1 or more) or a negative code.
    virtual int32_t Send(int32_t connectionId, const char* data, int32_t length) = 0;
    virtual int32_t close();
    // 1 time-out, 0 work done, -1 no socket or the wait failed. Fires due timers before it returns.
    virtual int32_t poll() = 0;
    // The queue of that connection's rows, or null. No lock: for the owner's thread.
    virtual DataRowQueue* getSendQueue(int32_t connectionId);
    // Releases queued rows without acknowledging them; 0.
    virtual int32_t clearSendQueue();
    // One platform send now: bytes sent, 0 for no data, or negative. No lock.
    virtual int32_t rawSend(int32_t connectionId, const char* data, int32_t length) = 0;
    // Adds the object's sockets to both sets and raises maxSocket. No lock.
    virtual int32_t addToFdSets(TPSocket& maxSocket, OV_FdSet* readSet, OV_FdSet* writeSet);
    // Works on the ready sets of an outside OV_Select; returns the number of operations done and
    // sets `changed` when the object's sockets changed. Fires no timers.
    virtual int32_t handleFdSets(int32_t& readyCount, OV_FdSet* readSet, OV_FdSet* writeSet, int32_t& changed);

    // kind 1 send buffer, 2 receive buffer; applied to sockets made or accepted later.
    // 0; -2 for a negative size; -1 for another kind.
    int32_t setSocketBufferSize(int32_t kind, int32_t bytes);
    // 0; -1 when either is negative.
    int32_t setSelectTimeout(int32_t seconds, int32_t microseconds);
    // 0; -1 unless 1 to 1,048,575; -2 without memory (size and buffer unchanged).
    int32_t setRecvBufferSize(int32_t bytes);
    // The new timer id, or -1 when a time is negative. Works with or without a socket.
    int32_t setTimer(int64_t intervalMs, int64_t firstDelayMs, int32_t userValue);
    // 0; -1 when there is no such timer.
    int32_t killTimer(int32_t timerId);

    TPSocket getSocket() const { return socket_; }
    // Port (host order) the socket is bound to; for owners that bind port 0. -1 without a socket.
    int32_t getBoundPort() const;

    // Process-wide connection ids of the TCP servers, from 1.
    static int32_t nextConnectionId();

protected:
    struct Connection {
        uint32_t address = 0;  // network order
        uint16_t port = 0;     // network order
        TPSocket socket = TP_INVALID_SOCKET;
        int32_t id = 0;
    };
    struct Timer {
        int64_t firstDelay = 0;
        int64_t interval = 0;
        int32_t userValue = 0;
        int64_t created = 0;
        int64_t lastFired = 0;  // 0 = never
    };
    enum SendOutcome { kSentWhole, kSendStopped };

    int32_t nextSendId();
    int32_t nextTimerId();
    // A row from the pool with one reference, filled in and given a new send id.
    DataRow* getDataRow(int32_t connectionId, TPSocket socket, const char* data, int32_t length);
    static void releaseRows(DataRowQueue& queue);
    // The queue that holds the rows of a socket (the object's queue, or a TCP server's own).
    virtual DataRowQueue* queueOf(TPSocket socket);
    // Sends the first row of the socket's queue by the TCP rule: a negative send keeps it, a
    // partial one asks the listener, a whole one is acknowledged and dropped. Lock held; copes
    // with a listener that closes or changes the object from inside its callback.
    SendOutcome sendFirstRowTCP(TPSocket socket, bool markPartlySent);
    // The UDP rule: a row goes out whole (acknowledged and dropped) or stays first.
    SendOutcome sendFirstRowUDP();
    // Fires the due timers; called at the end of a poll with the lock released.
    void fireTimers();
    // The frame of a poll. Without a socket: fires the due timers, -1. Otherwise, with the lock
    // held, prepare(readSet, writeSet) fills the sets, OV_Select waits the poll time-out and, when
    // sockets are ready, work(readSet, writeSet, readyCount) handles them; then the due timers fire
    // with the lock released. 1 time-out, 0 work done, -1 the wait failed.
    template <class Prepare, class Work>
    int32_t pollFrame(Prepare prepare, Work work);
    // pollFrame over the object's one socket: readable, and writable while rows are queued.
    template <class Work>
    int32_t pollOwnSocket(Work work);

    // Socket helpers shared by the four classes.
    static int32_t makeNonBlocking(TPSocket s);
    void applyBufferOptions(TPSocket s) const;
    // Address text to a network-order IPv4 address (dotted decimal or a name); 0 on success.
    static int32_t resolveAddress(const char* text, uint32_t* address);
    // As resolveAddress, but null or empty text gives the any-address (0) and success.
    static int32_t resolveOptional(const char* text, uint32_t* address);
    // Where a client binds before connecting (port 0: no bind). An address that does not resolve
    // becomes INADDR_NONE, so that the bind fails. Lock held.
    void setLocalEnd(const char* localAddress, int32_t localPort);
    static void addressText(uint32_t address, char* text, int32_t size);
    static int32_t closeSocket(TPSocket& s);

    uint32_t address_ = 0;
    TPSocket socket_ = TP_INVALID_SOCKET;
    uint16_t port_ = 0;
    int32_t timerIdCounter_ = 0;
    int32_t sendIdCounter_ = 0;
    uint32_t localAddress_ = 0;
    uint16_t localPort_ = 0;  // 0 = do not bind before connecting
    ITPListener* listener_;   // not owned
    OV_Ref<CNewMutex> lock_;  // guards everything here
    std::map<int32_t, std::unique_ptr<Connection>> connections_;
    DataRowQueue sendQueue_;
    std::map<TPSocket, std::unique_ptr<DataRowQueue>> socketQueues_;
    int32_t id_;
    int32_t recvBufferOption_ = kDefaultBufferSize;
    int32_t sendBufferOption_ = kDefaultBufferSize;
    int32_t recvBufferSize_ = kDefaultBufferSize;
    int32_t timeoutSeconds_ = 0;
    int32_t timeoutMicroseconds_ = 1;
    std::unique_ptr<char[]> recvBuffer_;
    std::unique_ptr<DataRowPool> rowPool_;
    std::map<int32_t, std::unique_ptr<Timer>> timers_;
};

// Start and end of the socket layer for the process; both return 0 on this platform (sends never
// raise SIGPIPE, so there is nothing to set up).
int32_t TPStartup();
int32_t TPCleanup();

template <class Prepare, class Work>
int32_t ITPObject::pollFrame(Prepare prepare, Work work)
{
    lock_->lock();
    if (socket_ == TP_INVALID_SOCKET) {
        lock_->unlock();
        fireTimers();
        return -1;
    }
    OV_FdSet readSet, writeSet;
    prepare(readSet, writeSet);
    const int32_t n = OV_Select(&readSet, &writeSet, nullptr, timeoutSeconds_, timeoutMicroseconds_);
    int32_t result = 0;
    if (n < 0)
        result = -1;
    else if (n == 0)
        result = 1;
    else
        work(readSet, writeSet, n);
    lock_->unlock();
    fireTimers();
    return result;
}

template <class Work>
int32_t ITPObject::pollOwnSocket(Work work)
{
    return pollFrame(
        [this](OV_FdSet& readSet, OV_FdSet& writeSet) {
            readSet.add(socket_);
            if (!sendQueue_.empty())
                writeSet.add(socket_);
        },
        work);
}
