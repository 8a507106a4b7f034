// What a server connection receives from its stream reader. All calls run on the connection's
// own thread. The message is held by the reader during the call; a listener that keeps it calls
// addRef.
#pragma once

#include <cstdint>

class RUDMessage;

class ICmdListener {
public:
    virtual ~ICmdListener() = default;
    // A message whose body is shorter than 8192 bytes (the body is in the message).
    virtual int onMessage(int32_t connectionId, int32_t socket, RUDMessage* message);
    // A message whose body is 8192 bytes or longer: body holds all Content-Length bytes and a NUL.
    virtual int onLargeMessage(int32_t connectionId, int32_t socket, RUDMessage* message, char* body);
    // 1: a message was dropped (undecodable), or nothing more could be taken after a message;
    // 2: the buffered bytes were discarded (overflow or a body above the size limit);
    // 3: the buffered bytes do not form a message yet.
    virtual int onParseError(int32_t connectionId, int32_t socket, int32_t code);
};
