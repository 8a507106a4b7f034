// Message shapes that several media operations share, so that they carry one wire form: the stop
// request of a stream or playback session, the stop request of a talk, and the start answer of a
// playback. The operations' own classes derive from these and set their operation id.
#pragma once

#include <cstdint>

#include "protocol/rud/rudmessage.h"

// Form body "session=N&useless=<useless>"; the decoder is strict (pair buffer 128) and reads both.
class RUDSessionStopRequest : public RUDMessageRequest {
public:
    int Encode() override;
    int Decode(const char* data, int length) override;

    uint32_t session = 0;  // the session of the start answer (the header's is header.session)
};

// Form body "cameraid=C&session=N&type=T&channelno=H".
class RUDTalkStopRequest : public RUDMessageRequest {
public:
    int Encode() override;

    char cameraid[32] = {};
    uint32_t session = 0;
    uint32_t type = 0;
    uint32_t channelno = 0;
};

// XML session, prot, url, token; the decoder is strict and requires token, url, prot and session
// in that order.
class RUDPlayStartResponse : public RUDMessageResponse {
public:
    int Encode() override;
    int Decode(const char* data, int length) override;

    char url[512] = {};  // up to four media addresses separated by "|"
    uint32_t session = 0;
    uint32_t prot = 0;
    uint32_t token = 0;
};
