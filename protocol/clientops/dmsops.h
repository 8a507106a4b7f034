// Registering the client on a device management server: "cuConnectToDMS" with the client id and
// the token of the grant that named the server; the answer assigns the connection's session.
// Fields are public: the DMS connection fills them before Encode and reads them after Decode.
#pragma once

#include <cstdint>

#include "protocol/rud/rudmessage.h"

// 66 "cuConnectToDMS": form body clientid, extend, token.
class CFLCUConnectToDMSRequest : public RUDMessageRequest {
public:
    CFLCUConnectToDMSRequest();
    int Encode() override;
    int Decode(const char* data, int length) override;

    uint32_t clientid = 0;
    uint32_t token = 0;   // the token of the grant answer
    uint32_t extend = 0;  // always 0 from the client
};

// The answer: XML body/session, the session of every later request on the connection.
class CFLCUConnectToDMSResponse : public RUDMessageResponse {
public:
    CFLCUConnectToDMSResponse();
    int Encode() override;
    int Decode(const char* data, int length) override;

    uint32_t session = 0;  // the body's session; the header's is header.session
};
