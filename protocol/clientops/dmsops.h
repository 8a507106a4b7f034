// Registering the client on a device management server: "cuConnectToDMS" with the client id and
// the token of the grant that named the server; the answer assigns the connection's session.
// Fields are public: the DMS connection fills them before Encode and reads them after Decode.
#pragma once

#include <cstdint>

#include "protocol/further/furthercodec.h"

// 66 "cuConnectToDMS": form body clientid, extend, token.
class CFLCUConnectToDMSRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUConnectToDMSRequest();
    void Bind(FxFields& b) override { b("clientid", clientid)("extend", extend)("token", token); }

    uint32_t clientid = 0;
    uint32_t token = 0;   // the token of the grant answer
    uint32_t extend = 0;  // always 0 from the client
};

// The answer: XML body/session, the session of every later request on the connection.
class CFLCUConnectToDMSResponse : public FxResponse {
public:
    using Base = FxResponse;
    CFLCUConnectToDMSResponse();
    void Bind(FxFields& b) override { b("session", session); }

    uint32_t session = 0;  // the body's session; the header's is header.session
};
