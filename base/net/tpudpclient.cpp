/*
 * Opens a non-blocking datagram socket and passes the stored remote address and port with each
 * send, so the socket is not tied to a peer by the system's connect. Setup runs under the shared
 * lock, and a step that fails ends in close and -1. The methods nest (connectFrom calls connect,
 * which may call close) and each takes the lock, so it has to be recursive.
 */
#include "base/net/tpudpclient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "base/net/tpsocketio.h"

TPUDPClient::TPUDPClient(ITPListener* listener, int32_t id) : TPUDPObject(listener, id) {}

TPUDPClient::TPUDPClient(int32_t id, ITPListener* listener, CNewMutex* lock) : TPUDPObject(listener, id, lock) {}

TPUDPClient::~TPUDPClient()
{
    close();
}

int32_t TPUDPClient::connect(const char* address, int32_t port)
{
    CNewMutexGuard guard(*lock_);
    // An address that does not resolve does not fail the call; it is stored as 0.
    if (resolveOptional(address, &address_) != 0)
        address_ = 0;
    port_ = port < 1 ? 0 : htons(static_cast<uint16_t>(port));
    if (!TPOpenSocket(socket_, SOCK_DGRAM)) {
        close();
        return -1;
    }
    const int on = 1;
    // Has to come before the bind, where the option takes effect: it lets this socket share a
    // local port.
    if (::setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0) {
        close();
        return -1;
    }
    applyBufferOptions(socket_);
    if (makeNonBlocking(socket_) != 0) {
        close();
        return -1;
    }
    // With local port 0 nothing is bound here, and the system picks a port at the first send.
    if (localPort_ != 0 && TPBind(socket_, localAddress_, localPort_) != 0) {
        close();
        return -1;
    }
    return socket_;
}

int32_t TPUDPClient::connectFrom(const char* localAddress, int32_t localPort, const char* remoteAddress,
                                 int32_t remotePort)
{
    CNewMutexGuard guard(*lock_);
    // Set first, because connect reads the local end for its bind.
    setLocalEnd(localAddress, localPort);
    return connect(remoteAddress, remotePort);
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
    return TPSendTo(socket_, address_, port_, data, length);
}

int32_t TPUDPClient::receiveOne(bool fromHandleFdSets)
{
    sockaddr_in from{};
    const int32_t n = TPReceiveFrom(socket_, recvBuffer_.get(), recvBufferSize_, &from);
    if (n < 0)
        return -1;
    if ((n > 0 || fromHandleFdSets) && listener_ != nullptr)
        listener_->onData(id_, socket_, recvBuffer_.get(), n);
    // handleFdSets reads on while this is above 0, so an empty datagram ends its round.
    return n;
}
