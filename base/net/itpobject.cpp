/*
 * Holds the state and the steps that the socket objects share: settings, timers, queued send rows
 * and address helpers. A row comes from getDataRow with one reference, which belongs to the queue
 * it is put on. The sendFirstRow functions pass the front row to rawSend, report to the listener
 * and drop the row once it is whole. Callbacks may re-enter the object, so queues and timers are
 * looked up afresh after each one instead of being held across it.
 */
#include "base/net/itpobject.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "base/ov_api/ov_os.h"
#include "base/ov_api/ov_string.h"

namespace {

// Atomic because servers with different locks, on different threads, draw from this one counter.
std::atomic<int32_t> g_connectionIds{0};

DataRow* makeDataRow()
{
    return new DataRow();
}

}  // namespace

int32_t TPStartup()
{
    return 0;
}
int32_t TPCleanup()
{
    return 0;
}

int32_t DataRow::release()
{
    const int32_t count = OV_AtomicDecrement(&refCount_);
    if (count > 0)
        return count;
    if (pool_ == nullptr) {
        delete this;
        return 0;
    }
    // Must come before put(), after which the row may be handed out again.
    partlySent = 0;
    pool_->put(this);
    return 0;
}

ITPObject::ITPObject(ITPListener* listener, int32_t id, CNewMutex* lock)
    : listener_(listener),
      lock_(lock != nullptr ? lock : new CNullMutex()),
      id_(id),
      recvBuffer_(new char[kDefaultBufferSize]),
      rowPool_(new DataRowPool(&makeDataRow))
{
}

ITPObject::~ITPObject()
{
    // The classes' destructors have closed the sockets; what is left is memory.
    connections_.clear();
    // Rows go back to rowPool_ when released, so every queue must be emptied before the pool is
    // reset below. The queues hold bare pointers and would not release the rows themselves.
    releaseRows(sendQueue_);
    for (auto& entry : socketQueues_)
        releaseRows(*entry.second);
    socketQueues_.clear();
    timers_.clear();
    rowPool_.reset();
}

int32_t ITPObject::closeConnection(int32_t)
{
    return TP_ERR_NOT_SUPPORTED;
}
int32_t ITPObject::listen(const char*, int32_t)
{
    return TP_ERR_NOT_SUPPORTED;
}
int32_t ITPObject::connectFrom(const char*, int32_t, const char*, int32_t)
{
    return TP_ERR_NOT_SUPPORTED;
}
int32_t ITPObject::connect(const char*, int32_t)
{
    return TP_ERR_NOT_SUPPORTED;
}
int32_t ITPObject::close()
{
    return 0;
}

DataRowQueue* ITPObject::getSendQueue(int32_t)
{
    return &sendQueue_;
}

int32_t ITPObject::clearSendQueue()
{
    CNewMutexGuard guard(*lock_);
    releaseRows(sendQueue_);
    return 0;
}

// The socket is watched for writing even when no row is queued, unlike in pollOwnSocket. maxSocket
// is only ever raised, so one variable can be passed through many objects in turn.
int32_t ITPObject::addToFdSets(TPSocket& maxSocket, OV_FdSet* readSet, OV_FdSet* writeSet)
{
    if (socket_ == TP_INVALID_SOCKET)
        return 0;
    readSet->add(socket_);
    writeSet->add(socket_);
    if (socket_ > maxSocket)
        maxSocket = socket_;
    return 0;
}

// Does no work on the socket; it only takes this object's share off readyCount. A socket ready for
// both reading and writing turns 3 into 1, leaving the rest for the objects asked next.
int32_t ITPObject::handleFdSets(int32_t& readyCount, OV_FdSet* readSet, OV_FdSet* writeSet, int32_t&)
{
    if (socket_ == TP_INVALID_SOCKET)
        return 0;
    if (readyCount > 0 && readSet->isSet(socket_))
        --readyCount;
    if (readyCount > 0 && writeSet->isSet(socket_))
        --readyCount;
    return 0;
}

int32_t ITPObject::setSocketBufferSize(int32_t kind, int32_t bytes)
{
    CNewMutexGuard guard(*lock_);
    // Tested before the kind, so a negative size gives -2 even for an unknown kind. Zero is
    // accepted and makes applyBufferOptions leave the system's own size in place.
    if (bytes < 0)
        return -2;
    if (kind == 1)
        sendBufferOption_ = bytes;
    else if (kind == 2)
        recvBufferOption_ = bytes;
    else
        return -1;
    return 0;
}

int32_t ITPObject::setSelectTimeout(int32_t seconds, int32_t microseconds)
{
    CNewMutexGuard guard(*lock_);
    if (seconds < 0 || microseconds < 0)
        return -1;
    timeoutSeconds_ = seconds;
    timeoutMicroseconds_ = microseconds;
    return 0;
}

int32_t ITPObject::setRecvBufferSize(int32_t bytes)
{
    CNewMutexGuard guard(*lock_);
    if (bytes < 1 || bytes > kMaxRecvBufferSize)
        return -1;
    // The new buffer is obtained before the old one is freed, so a failed allocation leaves the
    // object usable with its former buffer and size.
    char* buffer = new (std::nothrow) char[static_cast<size_t>(bytes)];
    if (buffer == nullptr)
        return -2;
    recvBuffer_.reset(buffer);
    recvBufferSize_ = bytes;
    return 0;
}

int32_t ITPObject::setTimer(int64_t intervalMs, int64_t firstDelayMs, int32_t userValue)
{
    CNewMutexGuard guard(*lock_);
    if (intervalMs < 0 || firstDelayMs < 0)
        return -1;
    auto timer = std::make_unique<Timer>();
    timer->interval = intervalMs;
    timer->firstDelay = firstDelayMs;
    timer->userValue = userValue;
    timer->created = OV_GetMilliseconds();
    const int32_t timerId = nextTimerId();
    timers_[timerId] = std::move(timer);
    return timerId;
}

int32_t ITPObject::killTimer(int32_t timerId)
{
    CNewMutexGuard guard(*lock_);
    return timers_.erase(timerId) > 0 ? 0 : -1;
}

int32_t ITPObject::getBoundPort() const
{
    if (socket_ == TP_INVALID_SOCKET)
        return -1;
    // The system is asked instead of reading port_, because a bind to port 0 lets it choose the
    // port.
    sockaddr_in sa{};
    socklen_t len = sizeof(sa);
    if (::getsockname(socket_, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
        return -1;
    return ntohs(sa.sin_port);
}

int32_t ITPObject::nextConnectionId()
{
    // fetch_add returns the value before the addition, so the first id is 1.
    return g_connectionIds.fetch_add(1) + 1;
}

int32_t ITPObject::nextSendId()
{
    // Ids run from 1 to kMaxId and then start at 1 again; 0 is not handed out.
    sendIdCounter_ = sendIdCounter_ >= kMaxId ? 1 : sendIdCounter_ + 1;
    return sendIdCounter_;
}

int32_t ITPObject::nextTimerId()
{
    timerIdCounter_ = timerIdCounter_ >= kMaxId ? 1 : timerIdCounter_ + 1;
    return timerIdCounter_;
}

// Every field is set because a pooled row still carries values from its last use. The caller must
// queue the row or release it, since it holds the only reference taken here.
DataRow* ITPObject::getDataRow(int32_t connectionId, TPSocket socket, const char* data, int32_t length)
{
    DataRow* row = rowPool_->get();
    row->addRef();
    row->data = data;
    row->length = length;
    row->connectionId = connectionId;
    row->socket = socket;
    row->sendId = nextSendId();
    row->partlySent = 0;
    return row;
}

void ITPObject::releaseRows(DataRowQueue& queue)
{
    // Take the rows out first: a release may run code that looks at the queue.
    DataRowQueue rows;
    rows.swap(queue);
    for (DataRow* row : rows)
        row->release();
}

DataRowQueue* ITPObject::queueOf(TPSocket)
{
    return &sendQueue_;
}

namespace {

// Removes one row from a queue; true when it was there.
bool takeRow(DataRowQueue* queue, DataRow* row)
{
    if (queue == nullptr)
        return false;
    for (auto it = queue->begin(); it != queue->end(); ++it) {
        if (*it == row) {
            queue->erase(it);
            return true;
        }
    }
    return false;
}

}  // namespace

// Handles at most one row per call. kSentWhole tells the caller that the next row may be tried;
// kSendStopped means that the queue is empty or the socket took less than the whole row.
ITPObject::SendOutcome ITPObject::sendFirstRowTCP(TPSocket socket, bool markPartlySent)
{
    DataRowQueue* queue = queueOf(socket);
    if (queue == nullptr || queue->empty())
        return kSendStopped;
    DataRow* row = queue->front();
    const int32_t sent = rawSend(row->connectionId, row->data, row->length);
    if (sent < 0)
        return kSendStopped;
    // The listener may close the object or clear its queues inside the callback: keep the row
    // alive across it and look the queue up again afterwards.
    const OV_Ref<DataRow> keep(row);
    const int32_t connectionId = row->connectionId;
    if (sent < row->length) {
        if (markPartlySent)
            row->partlySent = 1;
        const int32_t ack = listener_ != nullptr ? listener_->onSendDataAck(id_, connectionId, row->sendId, sent) : 0;
        // The callback may have removed the queue, so the earlier pointer must not be used from
        // here on.
        queue = queueOf(socket);
        if (ack == 0) {
            // The row stays in front under the same send id. With 1000 bytes queued and 600 sent,
            // data moves on by 600 and length becomes 400.
            row->data += sent;
            row->length -= sent;
        } else if (ack == 1 && queue != nullptr) {
            // Splitting into two queues keeps the order of the other connections' rows. The swap
            // comes before the release so that the live queue no longer holds the dropped rows.
            DataRowQueue kept;
            DataRowQueue dropped;
            for (DataRow* r : *queue)
                (r->connectionId == connectionId ? dropped : kept).push_back(r);
            queue->swap(kept);
            releaseRows(dropped);
        }
        return kSendStopped;
    }
    if (listener_ != nullptr)
        listener_->onSendDataAck(id_, connectionId, row->sendId, 0);
    // If the callback already cleared the queue, its reference is gone, and a second release here
    // would take the one that keep still holds.
    if (takeRow(queueOf(socket), row))
        row->release();  // the queue's reference
    return kSentWhole;
}

ITPObject::SendOutcome ITPObject::sendFirstRowUDP()
{
    if (sendQueue_.empty())
        return kSendStopped;
    DataRow* row = sendQueue_.front();
    const int32_t sent = rawSend(row->connectionId, row->data, row->length);
    // Covers failures and short sends alike: a datagram cannot be continued, so the row stays
    // first, unchanged, and the listener is not told.
    if (sent != row->length)
        return kSendStopped;
    const OV_Ref<DataRow> keep(row);
    if (listener_ != nullptr)
        listener_->onSendDataAck(id_, row->connectionId, row->sendId, 0);
    if (takeRow(&sendQueue_, row))
        row->release();  // the queue's reference
    return kSentWhole;
}

void ITPObject::fireTimers()
{
    if (listener_ == nullptr)
        return;
    const int64_t now = OV_GetMilliseconds();
    // Copies of id and user value, because a callback may kill timers and so destroy the Timer
    // objects. The callbacks can then run with the lock released.
    std::vector<std::pair<int32_t, int32_t>> due;
    {
        CNewMutexGuard guard(*lock_);
        for (auto& entry : timers_) {
            Timer& t = *entry.second;
            // With created 1000, firstDelay 40 and interval 60, the timer is first due at 1040. If
            // a late poll fires it at 1045, it is next due at 1105: missed intervals are not made
            // up, and interval 0 fires on every call.
            const bool isDue = t.lastFired != 0 ? now - t.lastFired >= t.interval : now - t.created >= t.firstDelay;
            if (isDue) {
                due.emplace_back(entry.first, t.userValue);
                t.lastFired = now;
            }
        }
    }
    for (const auto& [timerId, userValue] : due) {
        if (listener_->onTimeout(timerId, userValue) == 1) {
            CNewMutexGuard guard(*lock_);
            // Does nothing when the listener has already killed the timer itself.
            timers_.erase(timerId);
        }
    }
}

int32_t ITPObject::makeNonBlocking(TPSocket s)
{
    // The present flags are read first so that setting O_NONBLOCK does not clear the others.
    const int flags = ::fcntl(s, F_GETFL, 0);
    if (flags < 0 || ::fcntl(s, F_SETFL, flags | O_NONBLOCK) < 0)
        return -1;
    return 0;
}

void ITPObject::applyBufferOptions(TPSocket s) const
{
    if (recvBufferOption_ > 0)
        ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &recvBufferOption_, sizeof(recvBufferOption_));
    if (sendBufferOption_ > 0)
        ::setsockopt(s, SOL_SOCKET, SO_SNDBUF, &sendBufferOption_, sizeof(sendBufferOption_));
}

int32_t ITPObject::resolveAddress(const char* text, uint32_t* address)
{
    if (text == nullptr || text[0] == '\0')
        return -1;
    addrinfo hints{};
    // Limits the results to IPv4, which the cast to sockaddr_in below relies on. Only the first
    // result is used.
    hints.ai_family = AF_INET;
    addrinfo* result = nullptr;
    if (::getaddrinfo(text, nullptr, &hints, &result) != 0 || result == nullptr)
        return -1;
    *address = reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(result);
    return 0;
}

int32_t ITPObject::resolveOptional(const char* text, uint32_t* address)
{
    *address = INADDR_ANY;
    if (text == nullptr || text[0] == '\0')
        return 0;
    return resolveAddress(text, address);
}

void ITPObject::setLocalEnd(const char* localAddress, int32_t localPort)
{
    uint32_t local = 0;
    if (resolveOptional(localAddress, &local) != 0)
        local = INADDR_NONE;
    localAddress_ = local;
    localPort_ = htons(static_cast<uint16_t>(localPort));
}

void ITPObject::addressText(uint32_t address, char* text, int32_t size)
{
    in_addr in{};
    in.s_addr = address;
    char buf[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &in, buf, sizeof(buf));
    OV_CopyString(text, buf, size);
}

int32_t ITPObject::closeSocket(TPSocket& s)
{
    if (s == TP_INVALID_SOCKET)
        return 0;
    const int32_t result = ::close(s);
    // Cleared even when close fails, so a repeated call returns 0 and cannot close a descriptor
    // number that the system has since given to something else.
    s = TP_INVALID_SOCKET;
    return result;
}
