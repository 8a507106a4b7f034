// ICmsLink: what the CMS session's parts (the request table, the device grants, the server's own
// requests) ask of the session: its send paths, its timers, its connection and its login id.
#pragma once

#include <cstdint>

#include "logic/core/logicmessage.h"

class RUDMessage;
class RUDMessageRequest;

class ICmsLink {
public:
    // Sends a request and forgets it (its answer, when one comes, goes to the grants or is
    // dropped); the request's sequence number is set. 0, or the send's failure.
    virtual int32_t SendOnly(RUDMessageRequest* request) = 0;
    // Sends a request whose answer goes to requester; 0, or the send's failure.
    virtual int32_t SendAndKeep(RUDMessageRequest* request, const LOGIC_MESSAGE& requester) = 0;
    // The same with a form body of length bytes (a long one travels outside the message text).
    virtual int32_t SendFormAndKeep(RUDMessageRequest* request, const char* body, int32_t length,
                                    const LOGIC_MESSAGE& requester) = 0;
    // The wire answer to a request of the server.
    virtual int32_t SendAnswer(RUDMessage* response) = 0;
    // Sends a logic request to another module; its answer comes back through the session.
    virtual void SendToModule(const LOGIC_MESSAGE& request) = 0;
    // A repeating timer of the session's connection with this user value; -1 without one.
    virtual int32_t StartTimer(int32_t periodMs, int32_t userValue) = 0;
    virtual void StopTimer(int32_t timerId) = 0;
    virtual uint32_t ClientId() const = 0;
    // Drops the connection with everything it held and connects to address:port anew (waiting up
    // to 3 s): 0 or more, or less than 0 when it cannot.
    virtual int32_t Reconnect(const char* address, int32_t port) = 0;

protected:
    ~ICmsLink() = default;
};
