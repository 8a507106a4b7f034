#include "base/net/tpudpclient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

TPUDPClient::TPUDPClient(ITPListener* listener, int32_t id) : ITPObject(listener, id) {}

TPUDPClient::TPUDPClient(int32_t id, ITPListener* listener, CNewMutex* lock) : ITPObject(listener, id, lock) {}

TPUDPClient::~TPUDPClient()
{
    close();
}

int32_t TPUDPClient::connect(const char* address, int32_t port)
{
    CNewMutexGuard guard(*lock_);
    address_ = 0;
    if (address != nullptr && address[0] != '\0' && resolveAddress(address, &address_) != 0)
        address_ = 0;
    port_ = port < 1 ? 0 : htons(static_cast<uint16_t>(port));
    if (socket_ == TP_INVALID_SOCKET) {
        socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (socket_ < 0) {
            socket_ = TP_INVALID_SOCKET;
            close();
            return -1;
        }
    }
    const int on = 1;
    if (::setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0) {
        close();
        return -1;
    }
    applyBufferOptions(socket_);
    if (makeNonBlocking(socket_) != 0) {
        close();
        return -1;
    }
    if (localPort_ != 0) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = localAddress_;
        local.sin_port = localPort_;
        if (::bind(socket_, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0) {
            close();
            return -1;
        }
    }
    return socket_;
}

int32_t TPUDPClient::connectFrom(const char* localAddress, int32_t localPort, const char* remoteAddress,
                                 int32_t remotePort)
{
    CNewMutexGuard guard(*lock_);
    uint32_t local = 0;
    if (localAddress != nullptr && localAddress[0] != '\0' && resolveAddress(localAddress, &local) != 0)
        local = INADDR_NONE;  // the bind then fails
    localAddress_ = local;
    localPort_ = htons(static_cast<uint16_t>(localPort));
    return connect(remoteAddress, remotePort);
}

int32_t TPUDPClient::Send(int32_t connectionId, const char* data, int32_t length)
{
    CNewMutexGuard guard(*lock_);
    DataRow* row = getDataRow(connectionId, socket_, data, length);
    sendQueue_.push_back(row);
    return row->sendId;
}

int32_t TPUDPClient::close()
{
    CNewMutexGuard guard(*lock_);
    if (socket_ == TP_INVALID_SOCKET)
        return 0;
    const int32_t result = closeSocket(socket_);
    releaseRows(sendQueue_);
    return result;
}

int32_t TPUDPClient::rawSend(int32_t, const char* data, int32_t length)
{
    if (socket_ == TP_INVALID_SOCKET)
        return -1;
    if (data == nullptr || length <= 0)
        return 0;
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_addr.s_addr = address_;
    remote.sin_port = port_;
    return static_cast<int32_t>(::sendto(socket_, data, static_cast<size_t>(length), MSG_NOSIGNAL,
                                         reinterpret_cast<const sockaddr*>(&remote), sizeof(remote)));
}

int32_t TPUDPClient::receiveOne(bool deliverEmpty)
{
    sockaddr_in from{};
    socklen_t len = sizeof(from);
    const ssize_t n = ::recvfrom(socket_, recvBuffer_.get(), static_cast<size_t>(recvBufferSize_), 0,
                                 reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0)
        return -1;
    if ((n > 0 || deliverEmpty) && listener_ != nullptr)
        listener_->onData(id_, socket_, recvBuffer_.get(), static_cast<int32_t>(n));
    return static_cast<int32_t>(n);
}

int32_t TPUDPClient::poll()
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

int32_t TPUDPClient::handleFdSets(int32_t& readyCount, OV_FdSet* readSet, OV_FdSet*, int32_t&)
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
