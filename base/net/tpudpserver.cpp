#include "base/net/tpudpserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

TPUDPServer::TPUDPServer(ITPListener* listener, int32_t id) : ITPObject(listener, id) {}

TPUDPServer::TPUDPServer(int32_t id, ITPListener* listener, CNewMutex* lock) : ITPObject(listener, id, lock) {}

TPUDPServer::~TPUDPServer()
{
    close();
}

int32_t TPUDPServer::closeConnection(int32_t peerId)
{
    CNewMutexGuard guard(*lock_);
    return connections_.erase(peerId) > 0 ? 0 : TP_ERR_NO_CONNECTION;
}

int32_t TPUDPServer::listen(const char* address, int32_t port)
{
    CNewMutexGuard guard(*lock_);
    address_ = INADDR_ANY;
    if (address != nullptr && address[0] != '\0' && resolveAddress(address, &address_) != 0) {
        close();
        return -1;
    }
    port_ = htons(static_cast<uint16_t>(port));
    if (socket_ == TP_INVALID_SOCKET) {
        socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (socket_ < 0) {
            socket_ = TP_INVALID_SOCKET;
            return -1;
        }
    }
    const int on = 1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = address_;
    local.sin_port = port_;
    if (::setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0 || makeNonBlocking(socket_) != 0 ||
        ::bind(socket_, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0) {
        close();
        return -1;
    }
    applyBufferOptions(socket_);
    return socket_;
}

int32_t TPUDPServer::Send(int32_t peerId, const char* data, int32_t length)
{
    CNewMutexGuard guard(*lock_);
    DataRow* row = getDataRow(peerId, socket_, data, length);
    sendQueue_.push_back(row);
    return row->sendId;
}

int32_t TPUDPServer::close()
{
    CNewMutexGuard guard(*lock_);
    const int32_t result = closeSocket(socket_);
    releaseRows(sendQueue_);
    connections_.clear();
    return result;
}

int32_t TPUDPServer::rawSend(int32_t peerId, const char* data, int32_t length)
{
    auto it = connections_.find(peerId);
    if (it == connections_.end())
        return TP_ERR_NO_CONNECTION;
    if (data == nullptr || length <= 0)
        return 0;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = it->second->address;
    to.sin_port = it->second->port;
    return static_cast<int32_t>(::sendto(socket_, data, static_cast<size_t>(length), MSG_NOSIGNAL,
                                         reinterpret_cast<const sockaddr*>(&to), sizeof(to)));
}

int32_t TPUDPServer::peerIdOf(uint32_t address, uint16_t port, bool* known)
{
    uint32_t id = address + port;
    // Bounded by the number of records: each step passes one id taken by another peer.
    for (;;) {
        auto it = connections_.find(static_cast<int32_t>(id));
        if (it == connections_.end()) {
            *known = false;
            return static_cast<int32_t>(id);
        }
        if (it->second->address == address && it->second->port == port) {
            *known = true;
            return static_cast<int32_t>(id);
        }
        ++id;
    }
}

int32_t TPUDPServer::receiveOne(bool fromHandleFdSets)
{
    sockaddr_in from{};
    socklen_t len = sizeof(from);
    const ssize_t n = ::recvfrom(socket_, recvBuffer_.get(), static_cast<size_t>(recvBufferSize_), 0,
                                 reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0)
        return -1;
    if (n == 0 && !fromHandleFdSets)
        return 0;
    bool known = false;
    const int32_t peerId = peerIdOf(from.sin_addr.s_addr, from.sin_port, &known);
    if (!known && listener_ != nullptr) {
        char text[32];
        addressText(from.sin_addr.s_addr, text, sizeof(text));
        if (!fromHandleFdSets)
            lock_->unlock();
        const int32_t answer = listener_->onConnect(id_, peerId, text, ntohs(from.sin_port));
        if (!fromHandleFdSets)
            lock_->lock();
        if (answer == 0) {
            bool nowKnown = false;
            const int32_t id = peerIdOf(from.sin_addr.s_addr, from.sin_port, &nowKnown);
            if (!nowKnown) {
                auto c = std::make_unique<Connection>();
                c->address = from.sin_addr.s_addr;
                c->port = from.sin_port;
                c->id = id;
                connections_[id] = std::move(c);
            }
        }
    }
    if (listener_ != nullptr)
        listener_->onData(id_, peerId, recvBuffer_.get(), static_cast<int32_t>(n));
    return static_cast<int32_t>(n);
}

int32_t TPUDPServer::poll()
{
    lock_->lock();
    if (socket_ == TP_INVALID_SOCKET) {
        lock_->unlock();
        fireTimers();
        return -1;
    }
    OV_FdSet readSet, writeSet;
    readSet.add(socket_);
    if (!sendQueue_.empty())
        writeSet.add(socket_);
    int32_t n = OV_Select(&readSet, &writeSet, nullptr, timeoutSeconds_, timeoutMicroseconds_);
    int32_t result = 0;
    if (n < 0) {
        result = -1;
    } else if (n == 0) {
        result = 1;
    } else {
        if (readSet.isSet(socket_)) {
            --n;
            receiveOne(false);
        }
        if (n > 0 && socket_ != TP_INVALID_SOCKET && writeSet.isSet(socket_)) {
            const size_t tries = sendQueue_.size();
            for (size_t i = 0; i < tries && !sendQueue_.empty(); ++i)
                sendFirstRowUDP();
        }
    }
    lock_->unlock();
    fireTimers();
    return result;
}

int32_t TPUDPServer::handleFdSets(int32_t& readyCount, OV_FdSet* readSet, OV_FdSet*, int32_t&)
{
    CNewMutexGuard guard(*lock_);
    if (socket_ == TP_INVALID_SOCKET)
        return 0;
    int32_t operations = 0;
    if (!sendQueue_.empty() && sendFirstRowUDP() == kSentWhole)
        ++operations;
    if (readyCount > 0 && socket_ != TP_INVALID_SOCKET && readSet->isSet(socket_)) {
        --readyCount;
        ++operations;
        while (socket_ != TP_INVALID_SOCKET && receiveOne(true) > 0) {
        }
    }
    return operations;
}
