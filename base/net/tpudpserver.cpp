#include "base/net/tpudpserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "base/net/tpsocketio.h"

TPUDPServer::TPUDPServer(ITPListener* listener, int32_t id) : TPUDPObject(listener, id) {}

TPUDPServer::TPUDPServer(int32_t id, ITPListener* listener, CNewMutex* lock) : TPUDPObject(listener, id, lock) {}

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
    if (resolveOptional(address, &address_) != 0) {
        close();
        return -1;
    }
    port_ = htons(static_cast<uint16_t>(port));
    // The port is bound without address reuse, so the bind itself refuses a port that any socket
    // holds (another session, another program) and two receivers that pick the same free port at
    // once cannot both have it. Reuse is allowed only once the port is this socket's: the
    // session's UDP client then shares the port to send from it.
    if (!TPOpenSocket(socket_, SOCK_DGRAM))
        return -1;
    const int on = 1;
    if (makeNonBlocking(socket_) != 0 || TPBind(socket_, address_, port_) != 0 ||
        ::setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0) {
        close();
        return -1;
    }
    applyBufferOptions(socket_);
    return socket_;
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
    return TPSendTo(socket_, it->second->address, it->second->port, data, length);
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
    const int32_t n = TPReceiveFrom(socket_, recvBuffer_.get(), recvBufferSize_, &from);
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
        listener_->onData(id_, peerId, recvBuffer_.get(), n);
    return n;
}
