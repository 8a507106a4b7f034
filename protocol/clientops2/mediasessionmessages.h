// Message shapes that several media operations share, so that they carry one wire form: the stop
// request of a stream or playback session, the stop request of a talk, and the start answer of a
// playback. The operations' own classes derive from these and set their operation id.
#pragma once

#include <cstdint>

#include "protocol/further/furthercodec.h"

// Form body "session=N&useless=<useless>"; the decoder is strict (pair buffer 128) and reads both.
class RUDSessionStopRequest : public FxRequest {
public:
    void Bind(FxFields& b) override { b("session", session)("useless", useless); }

    uint32_t session = 0;  // the session of the start answer (the header's is header.session)

protected:
    explicit RUDSessionStopRequest(int32_t operation);
};

// Form body "cameraid=C&session=N&type=T&channelno=H"; the decoder is strict (pair buffer 128).
class RUDTalkStopRequest : public FxRequest {
public:
    void Bind(FxFields& b) override
    {
        b("cameraid", cameraid)("session", session)("type", type)("channelno", channelno);
    }

    char cameraid[32] = {};
    uint32_t session = 0;
    uint32_t type = 0;
    uint32_t channelno = 0;

protected:
    explicit RUDTalkStopRequest(int32_t operation);
};

// XML session, prot, url, token; the decoder is strict and requires token, url, prot and session
// in that order.
class RUDPlayStartResponse : public FxResponse {
public:
    void Bind(FxFields& b) override { b("session", session)("prot", prot)("url", url)("token", token); }

    char url[512] = {};  // up to four media addresses separated by "|"
    uint32_t session = 0;
    uint32_t prot = 0;
    uint32_t token = 0;

protected:
    explicit RUDPlayStartResponse(int32_t operation);
};
