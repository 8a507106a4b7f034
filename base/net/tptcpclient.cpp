/*
 * Runs one TCP connection without blocking, apart from a bounded wait while connecting. Send only
 * queues rows; they leave later, when poll or handleFdSets finds the socket writable, and both of
 * these receive through receiveOnce before they send. Listener callbacks run inside those calls
 * and may close the object, so socket_ and the queue are tested again afterwards. Methods call one
 * another with the lock already held, so a real lock has to be re-entrant.
 */
#include "base/net/tptcpclient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>

#include "base/net/tpsocketio.h"

TPTCPClient::TPTCPClient(ITPListener* listener, int32_t id) : ITPObject(listener, id) {}

TPTCPClient::TPTCPClient(int32_t id, ITPListener* listener, CNewMutex* lock) : ITPObject(listener, id, lock) {}

TPTCPClient::~TPTCPClient()
{
    // In a destructor the virtual call resolves to this class, so an override of close() in a
    // derived class does not run here.
    close();
}

int32_t TPTCPClient::connect(const char* address, int32_t port)
{
    CNewMutexGuard guard(*lock_);
    port_ = htons(static_cast<uint16_t>(port));
    if (resolveAddress(address, &address_) != 0) {
        address_ = 0;
        close();
        return -1;
    }
    // A socket that is already open is reused as it stands, without a new bind.
    if (socket_ == TP_INVALID_SOCKET) {
        if (!TPOpenSocket(socket_, SOCK_STREAM))
            return -1;
        if (localPort_ != 0 && TPBind(socket_, localAddress_, localPort_) != 0) {
            close();
            return TP_ERR_BIND;
        }
    }
    if (makeNonBlocking(socket_) != 0) {
        close();
        return TP_ERR_NON_BLOCKING;
    }
    applyBufferOptions(socket_);

    const sockaddr_in remote = TPIpv4Address(address_, port_);
    if (::connect(socket_, reinterpret_cast<const sockaddr*>(&remote), sizeof(remote)) == 0)
        return socket_;
    // After EINPROGRESS or EINTR the connection attempt carries on in the kernel, and the wait
    // below picks up its result.
    if (errno != EINPROGRESS && errno != EINTR) {
        close();
        return -1;
    }

    OV_FdSet readSet, writeSet, errorSet;
    readSet.add(socket_);
    writeSet.add(socket_);
    errorSet.add(socket_);
    const int32_t n = OV_Select(&readSet, &writeSet, &errorSet, timeoutSeconds_, timeoutMicroseconds_);
    if (n <= 0 || errorSet.isSet(socket_)) {
        close();
        return -1;
    }
    // Readable can mean early data from the peer or a connection that has already ended. Peeking
    // one byte tells them apart and leaves the byte for the first receiveOnce.
    if (readSet.isSet(socket_)) {
        char byte;
        if (::recv(socket_, &byte, 1, MSG_PEEK) == 1)
            return socket_;
        close();
        return -1;
    }
    // Writable alone does not prove success, since a failed attempt also wakes the writer;
    // SO_ERROR holds the outcome.
    int error = 0;
    socklen_t len = sizeof(error);
    if (::getsockopt(socket_, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0)
        return socket_;
    close();
    return -1;
}

int32_t TPTCPClient::connectFrom(const char* localAddress, int32_t localPort, const char* remoteAddress,
                                 int32_t remotePort)
{
    // Held over both steps, so no other thread using the lock can change the local end before
    // connect binds it.
    CNewMutexGuard guard(*lock_);
    setLocalEnd(localAddress, localPort);  // an address that does not resolve: -10
    return connect(remoteAddress, remotePort);
}

int32_t TPTCPClient::Send(int32_t connectionId, const char* data, int32_t length)
{
    CNewMutexGuard guard(*lock_);
    // The limit counts rows, not bytes: with a limit of 10, the eleventh unsent row is refused
    // whatever its size.
    if (maxSendQueue_ > 0 && static_cast<int32_t>(sendQueue_.size()) >= maxSendQueue_)
        return -1;
    DataRow* row = getDataRow(connectionId, socket_, data, length);
    sendQueue_.push_back(row);
    return row->sendId;
}

int32_t TPTCPClient::close()
{
    CNewMutexGuard guard(*lock_);
    const int32_t result = closeSocket(socket_);
    releaseRows(sendQueue_);
    return result;
}

int32_t TPTCPClient::rawSend(int32_t, const char* data, int32_t length)
{
    if (socket_ == TP_INVALID_SOCKET)
        return -1;
    if (data == nullptr || length <= 0)
        return 0;
    // Goes past the queue, so these bytes leave ahead of waiting rows, and send may take fewer
    // than length.
    return static_cast<int32_t>(::send(socket_, data, static_cast<size_t>(length), MSG_NOSIGNAL));
}

bool TPTCPClient::receiveOnce()
{
    const TPSocket s = socket_;
    const int32_t n = TPReceiveStream(s, recvBuffer_.get(), recvBufferSize_);
    if (n == TP_RECV_NOTHING)
        return true;
    if (n == TP_RECV_LOST) {
        if (listener_ != nullptr) {
            // onClose runs with this hold on the lock released and the socket still open; close()
            // follows only after the lock is taken back.
            lock_->unlock();
            listener_->onClose(id_, s);
            lock_->lock();
        }
        close();
        return false;
    }
    if (listener_ != nullptr)
        listener_->onData(id_, s, recvBuffer_.get(), n);
    // True even if the listener closed the object inside onData, which is why callers look at
    // socket_ again.
    return true;
}

int32_t TPTCPClient::poll()
{
    return pollOwnSocket([this](OV_FdSet& readSet, OV_FdSet& writeSet, int32_t n) {
        bool open = true;
        if (readSet.isSet(socket_)) {
            --n;
            open = receiveOnce();
        }
        // The listener may have closed or reconnected the object inside onData.
        if (open && n > 0 && socket_ != TP_INVALID_SOCKET && writeSet.isSet(socket_)) {
            // Taking the count first limits the pass to rows present now, so a listener that
            // queues more from its callback cannot keep poll here. The empty test covers rows
            // dropped meanwhile, for example by close().
            const size_t rows = sendQueue_.size();
            for (size_t i = 0; i < rows && !sendQueue_.empty(); ++i) {
                if (sendFirstRowTCP(socket_, false) != kSentWhole)
                    break;
            }
        }
    });
}

int32_t TPTCPClient::handleFdSets(int32_t& readyCount, OV_FdSet* readSet, OV_FdSet* writeSet, int32_t& changed)
{
    CNewMutexGuard guard(*lock_);
    if (socket_ == TP_INVALID_SOCKET)
        return 0;
    // Both answers are read before any callback can change socket_.
    const bool readable = readSet->isSet(socket_);
    const bool writable = writeSet->isSet(socket_);
    // The count is shared with the owner, so this object takes off its own entries, one per set,
    // never below 0.
    if (readable && readyCount > 0)
        --readyCount;
    if (writable && readyCount > 0)
        --readyCount;
    int32_t operations = 0;
    if (readable) {
        ++operations;
        if (!receiveOnce()) {
            // Only ever set to 1 here, never cleared, so the owner must reset it.
            changed = 1;
            return operations;
        }
    }
    if (writable) {
        while (socket_ != TP_INVALID_SOCKET && !sendQueue_.empty()) {
            // A row that was not sent whole counts as well: one receive and three rows tried
            // return 4.
            ++operations;
            if (sendFirstRowTCP(socket_, false) != kSentWhole)
                break;
        }
    }
    return operations;
}

int32_t TPTCPClient::setMaxSendQueue(int32_t rows)
{
    CNewMutexGuard guard(*lock_);
    // Lowering the limit drops no queued rows; Send refuses new ones until the queue is below it.
    // A negative value acts like 0.
    maxSendQueue_ = rows;
    return 0;
}
