// Plain socket calls the TCP and UDP objects share: IPv4 addresses, opening and binding a socket,
// one datagram out and one receive in. Internal to base/net; addresses and ports in network order.
#pragma once

#include <netinet/in.h>

#include <cstdint>

#include "base/net/itpobject.h"

// An IPv4 socket address.
sockaddr_in TPIpv4Address(uint32_t address, uint16_t port);

// Gives s a new close-on-exec IPv4 socket of the type (SOCK_STREAM, SOCK_DGRAM) unless it has one
// already; false when the socket could not be made (s stays TP_INVALID_SOCKET).
bool TPOpenSocket(TPSocket& s, int type);

// Binds s to the address and port; 0 on success, as ::bind.
int TPBind(TPSocket s, uint32_t address, uint16_t port);

// One datagram to the address and port: bytes sent, or negative. Never raises SIGPIPE.
int32_t TPSendTo(TPSocket s, uint32_t address, uint16_t port, const char* data, int32_t length);

// One datagram into the buffer, its sender in from: bytes received (0 for an empty datagram), or
// negative when the receive failed.
int32_t TPReceiveFrom(TPSocket s, char* buffer, int32_t size, sockaddr_in* from);

// What one receive on a connected stream socket got.
constexpr int32_t TP_RECV_NOTHING = 0;  // nothing there after all (would block, interrupted)
constexpr int32_t TP_RECV_LOST = -1;    // the peer closed the connection or it failed

// One receive on a connected stream socket: bytes received (more than 0), TP_RECV_NOTHING or
// TP_RECV_LOST.
int32_t TPReceiveStream(TPSocket s, char* buffer, int32_t size);
