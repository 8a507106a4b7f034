/*
 * Runs a listening TCP socket and its accepted connections, driven either by poll() or by an owner
 * that selects itself and calls addToFdSets and handleFdSets. Outgoing data is filed as rows in a
 * map keyed by socket, while connections are keyed by id, so a send first goes from id to socket.
 * Both maps can change whenever a listener callback runs, so loops that call out walk copied ids
 * or sockets and look each one up again. onConnect and onClose run with the object's lock
 * released, onData with it held.
 */
#include "base/net/tptcpserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>
#include <vector>

#include "base/net/tpsocketio.h"

TPTCPServer::TPTCPServer(ITPListener* listener, int32_t id) : ITPObject(listener, id) {}

TPTCPServer::TPTCPServer(int32_t id, ITPListener* listener, CNewMutex* lock) : ITPObject(listener, id, lock) {}

TPTCPServer::~TPTCPServer()
{
    // In a destructor this resolves to this class's close(), so the connections and rows go while
    // the members holding them still exist.
    close();
}

int32_t TPTCPServer::closeConnection(int32_t connectionId)
{
    // Only pendingLock_ is taken, and just for the push. The id is not checked here: an unknown or
    // repeated one is skipped later by closeNow.
    OV_Guard<OV_Mutex> guard(pendingLock_);
    pendingCloses_.push_back(connectionId);
    return 0;
}

int32_t TPTCPServer::listen(const char* address, int32_t port)
{
    // The failure paths call close(), which takes the same lock again, so the lock must allow
    // re-entry by its holder.
    CNewMutexGuard guard(*lock_);
    if (resolveOptional(address, &address_) != 0) {
        close();
        return -1;
    }
    // Kept in network byte order, as the socket calls expect it.
    port_ = htons(static_cast<uint16_t>(port));
    if (!TPOpenSocket(socket_, SOCK_STREAM))
        return -1;
    // Select can report a connection that is gone again before accept4 runs; on a blocking socket
    // that accept would stall the whole poll.
    if (makeNonBlocking(socket_) != 0) {
        close();
        return TP_ERR_NON_BLOCKING;
    }
    // A server started again at once must get its port back while old connections of its
    // previous run linger in TIME_WAIT.
    int on = 1;
    ::setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    // The reuse option has to be set before the bind to count for it. The 7 bounds the connections
    // the system holds ready until they are accepted.
    if (TPBind(socket_, address_, port_) != 0 || ::listen(socket_, 7) != 0) {
        close();
        return -1;
    }
    applyBufferOptions(socket_);
    return socket_;
}

ITPObject::Connection* TPTCPServer::findConnection(int32_t connectionId)
{
    auto it = connections_.find(connectionId);
    return it == connections_.end() ? nullptr : it->second.get();
}

int32_t TPTCPServer::Send(int32_t connectionId, const char* data, int32_t length)
{
    CNewMutexGuard guard(*lock_);
    Connection* c = findConnection(connectionId);
    if (c == nullptr)
        return TP_ERR_NO_CONNECTION;
    // The lookup creates an empty slot for a socket without a queue, and the slot is filled at
    // once, so code that walks the map need not test for null. A fresh queue skips the limit
    // check. With a limit of 2, the third waiting row is refused before a row is built for it.
    auto& queue = socketQueues_[c->socket];
    if (!queue)
        queue = std::make_unique<DataRowQueue>();
    else if (maxSendQueue_ > 0 && static_cast<int32_t>(queue->size()) >= maxSendQueue_)
        return -1;
    DataRow* row = getDataRow(connectionId, c->socket, data, length);
    queue->push_back(row);
    return row->sendId;
}

// Goes past the queue, so these bytes can overtake rows that are still waiting. The result is that
// of send(): possibly fewer bytes than asked for, or -1.
int32_t TPTCPServer::rawSend(int32_t connectionId, const char* data, int32_t length)
{
    Connection* c = findConnection(connectionId);
    if (c == nullptr || c->socket == TP_INVALID_SOCKET)
        return TP_ERR_NO_CONNECTION;
    if (data == nullptr || length <= 0)
        return 0;
    // MSG_NOSIGNAL turns a write to a connection the peer has closed into an error result instead
    // of a SIGPIPE that would end the process.
    return static_cast<int32_t>(::send(c->socket, data, static_cast<size_t>(length), MSG_NOSIGNAL));
}

// Drops the connections without calling onClose; a listener that needs to know must be told by the
// caller.
int32_t TPTCPServer::close()
{
    CNewMutexGuard guard(*lock_);
    for (auto& entry : connections_)
        closeSocket(entry.second->socket);
    connections_.clear();
    const int32_t result = closeSocket(socket_);
    // The queues are moved out first, so the member map is already empty while the rows are being
    // released.
    std::map<TPSocket, std::unique_ptr<DataRowQueue>> queues;
    queues.swap(socketQueues_);
    for (auto& entry : queues)
        releaseRows(*entry.second);
    return result;
}

DataRowQueue* TPTCPServer::queueOf(TPSocket socket)
{
    auto it = socketQueues_.find(socket);
    return it == socketQueues_.end() ? nullptr : it->second.get();
}

DataRowQueue* TPTCPServer::getSendQueue(int32_t connectionId)
{
    Connection* c = findConnection(connectionId);
    return c == nullptr ? nullptr : queueOf(c->socket);
}

int32_t TPTCPServer::clearSendQueue()
{
    CNewMutexGuard guard(*lock_);
    for (auto it = socketQueues_.begin(); it != socketQueues_.end();) {
        // A row that is partly out must be finished, or the peer would see the stream break off
        // inside it. With rows A (partly sent), B and C, the queue keeps A while B and C are
        // released. The order of kept rows does not change.
        DataRowQueue kept;
        DataRowQueue dropped;
        for (DataRow* row : *it->second)
            (row->partlySent != 0 ? kept : dropped).push_back(row);
        it->second->swap(kept);
        releaseRows(dropped);
        if (it->second->empty())
            it = socketQueues_.erase(it);
        else
            ++it;
    }
    return 0;
}

std::vector<TPSocket> TPTCPServer::queuedSockets() const
{
    std::vector<TPSocket> sockets;
    for (auto& entry : socketQueues_)
        sockets.push_back(entry.first);
    return sockets;
}

DataRowQueue* TPTCPServer::rowsOf(TPSocket socket)
{
    DataRowQueue* queue = queueOf(socket);
    // Drained queues are removed here, when next looked up, rather than at the moment the last row
    // leaves.
    if (queue != nullptr && queue->empty()) {
        socketQueues_.erase(socket);
        return nullptr;
    }
    return queue;
}

void TPTCPServer::closeNow(int32_t connectionId)
{
    CNewMutexGuard guard(*lock_);
    auto it = connections_.find(connectionId);
    if (it == connections_.end())
        return;
    TPSocket s = it->second->socket;
    connections_.erase(it);
    auto q = socketQueues_.find(s);
    if (q != socketQueues_.end()) {
        std::unique_ptr<DataRowQueue> queue = std::move(q->second);
        socketQueues_.erase(q);
        releaseRows(*queue);
    }
    // The socket is closed last: once closed, its number can be given to a new connection, which
    // must not find the old rows filed under it.
    closeSocket(s);
}

void TPTCPServer::runPendingCloses()
{
    std::deque<int32_t> ids;
    {
        // The list is swapped out so that pendingLock_ is free again before closeNow takes the
        // object's lock. Requests that arrive during the loop wait for the next run.
        OV_Guard<OV_Mutex> guard(pendingLock_);
        ids.swap(pendingCloses_);
    }
    for (int32_t connectionId : ids)
        closeNow(connectionId);
}

bool TPTCPServer::acceptOne()
{
    sockaddr_in peer{};
    socklen_t len = sizeof(peer);
    TPSocket s = ::accept4(socket_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
    if (s < 0)
        return false;
    auto c = std::make_unique<Connection>();
    // The id is drawn before the listener is asked, so a refused connection uses one up. Until it
    // is registered below, Send with this id finds no connection.
    c->id = nextConnectionId();
    c->address = peer.sin_addr.s_addr;
    c->port = peer.sin_port;
    c->socket = s;
    // Stays -1 without a listener, so a server that has none refuses each connection.
    int32_t answer = -1;
    if (listener_ != nullptr) {
        char text[32];
        addressText(c->address, text, sizeof(text));
        lock_->unlock();
        answer = listener_->onConnect(id_, c->id, text, ntohs(c->port));
        lock_->lock();
    }
    // The server may have been closed while the lock was released, so the listening socket is
    // checked again. The new socket is not in the map yet, so close() could not reach it and it
    // must be closed here.
    if (answer != 0 || socket_ == TP_INVALID_SOCKET) {
        closeSocket(s);
        return false;
    }
    applyBufferOptions(s);
    if (makeNonBlocking(s) != 0) {
        closeSocket(s);
        return false;
    }
    connections_[c->id] = std::move(c);
    return true;
}

int32_t TPTCPServer::poll()
{
    // The first function fills the sets, the second serves them. Pending closes run first, so a
    // connection due to close is neither watched nor served again.
    return pollFrame(
        [this](OV_FdSet& readSet, OV_FdSet& writeSet) {
            runPendingCloses();
            readSet.add(socket_);
            for (auto& entry : connections_)
                readSet.add(entry.second->socket);
            // A connected socket with buffer space counts as writable, so watching one without
            // rows would end each wait at once.
            for (auto& entry : socketQueues_) {
                if (!entry.second->empty())
                    writeSet.add(entry.first);
            }
        },
        [this](OV_FdSet& readSet, OV_FdSet& writeSet, int32_t) { servePolled(readSet, writeSet); });
}

void TPTCPServer::servePolled(const OV_FdSet& readSet, const OV_FdSet& writeSet)
{
    if (readSet.isSet(socket_))
        acceptOne();

    // Callbacks may change the connections: walk a copy and look each one up again.
    std::set<TPSocket> closedSockets;
    std::vector<int32_t> readable;
    for (auto& entry : connections_) {
        if (readSet.isSet(entry.second->socket))
            readable.push_back(entry.first);
    }
    for (int32_t connectionId : readable) {
        Connection* c = findConnection(connectionId);
        if (c == nullptr)
            continue;
        const TPSocket s = c->socket;
        // Any result but TP_RECV_LOST leaves the connection in place.
        if (receiveFrom(connectionId, s) != TP_RECV_LOST)
            continue;
        closedSockets.insert(s);
        if (listener_ != nullptr) {
            lock_->unlock();
            listener_->onClose(id_, connectionId);
            lock_->lock();
        }
        // Only queued: the connection stays registered until the next poll, which removes it
        // before filling its sets, so onClose is not reported twice. The break leaves the other
        // readable connections to that poll as well.
        closeConnection(connectionId);
        break;
    }

    for (TPSocket s : queuedSockets()) {
        DataRowQueue* queue = rowsOf(s);
        if (queue == nullptr)
            continue;
        if (closedSockets.count(s) != 0 || !writeSet.isSet(s))
            continue;
        // The count is fixed before sending, so rows that callbacks add meanwhile wait for the
        // next poll and one busy socket cannot hold the loop. A row that does not go out whole
        // ends the turn, as later rows must not overtake it.
        const size_t rows = queue->size();
        for (size_t i = 0; i < rows; ++i) {
            if (sendFirstRowTCP(s, true) != kSentWhole)
                break;
        }
    }
}

int32_t TPTCPServer::receiveFrom(int32_t connectionId, TPSocket s)
{
    const int32_t got = TPReceiveStream(s, recvBuffer_.get(), recvBufferSize_);
    // The receive buffer is shared by the connections and overwritten by the next receive, so the
    // listener must use or copy the bytes during the call. Its answer is ignored.
    if (got > 0 && listener_ != nullptr)
        listener_->onData(id_, connectionId, recvBuffer_.get(), got);
    return got;
}

int32_t TPTCPServer::addToFdSets(TPSocket& maxSocket, OV_FdSet* readSet, OV_FdSet* writeSet)
{
    if (socket_ == TP_INVALID_SOCKET)
        return 0;
    ITPObject::addToFdSets(maxSocket, readSet, writeSet);
    for (auto& entry : connections_) {
        const TPSocket s = entry.second->socket;
        readSet->add(s);
        writeSet->add(s);
        if (s > maxSocket)
            maxSocket = s;
    }
    return 0;
}

// Serves sets the owner has selected on and returns the number of operations tried. readyCount is
// lowered for each ready entry met but not below zero; changed is set to 1 when a connection is
// added or lost and is otherwise left as it was.
int32_t TPTCPServer::handleFdSets(int32_t& readyCount, OV_FdSet* readSet, OV_FdSet* writeSet, int32_t& changed)
{
    std::vector<int32_t> lost;
    int32_t operations = 0;
    {
        CNewMutexGuard guard(*lock_);
        if (socket_ == TP_INVALID_SOCKET)
            return 0;
        if (readSet->isSet(socket_)) {
            if (readyCount > 0)
                --readyCount;
            // Counted even if the connection is refused; changed is set only when one was
            // registered.
            ++operations;
            if (acceptOne())
                changed = 1;
        }
        std::vector<std::pair<int32_t, TPSocket>> current;
        for (auto& entry : connections_)
            current.emplace_back(entry.first, entry.second->socket);
        bool anyWritable = false;
        for (const auto& [connectionId, s] : current) {
            if (writeSet->isSet(s)) {
                anyWritable = true;
                if (readyCount > 0)
                    --readyCount;
            }
            if (!readSet->isSet(s))
                continue;
            if (readyCount > 0)
                --readyCount;
            // An earlier callback in this loop may have removed the connection.
            if (findConnection(connectionId) == nullptr)
                continue;
            ++operations;
            if (receiveFrom(connectionId, s) != TP_RECV_LOST)
                continue;
            lost.push_back(connectionId);
            changed = 1;
            if (listener_ != nullptr) {
                lock_->unlock();
                listener_->onClose(id_, connectionId);
                lock_->lock();
            }
        }
        if (anyWritable) {
            for (TPSocket s : queuedSockets()) {
                DataRowQueue* queue = rowsOf(s);
                if (queue == nullptr)
                    continue;
                if (!writeSet->isSet(s))
                    continue;
                bool isLost = false;
                for (int32_t connectionId : lost) {
                    // rowsOf returns only queues that hold rows, so front() exists, and its
                    // connection id tells whether the queue belongs to a lost connection.
                    if (queue->front()->connectionId == connectionId)
                        isLost = true;
                }
                if (isLost)
                    continue;
                ++operations;
                // One row per socket and call, unlike poll, which works through the rows it finds.
                sendFirstRowTCP(s, false);
            }
        }
    }
    // Lost connections go at the end of this call instead of at the next poll. closeNow takes the
    // lock itself for each id.
    for (int32_t connectionId : lost)
        closeNow(connectionId);
    return operations;
}

int32_t TPTCPServer::setMaxSendQueue(int32_t rows)
{
    CNewMutexGuard guard(*lock_);
    // A value of zero or below switches the limit off. Rows already queued stay, even if they
    // exceed a lower limit.
    maxSendQueue_ = rows;
    return 0;
}
