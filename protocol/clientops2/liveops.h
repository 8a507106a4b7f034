// Live video and talk through the CMS: asking for a camera's live stream ("cuRequestVideo") and
// ending it ("cuStopVideo"), starting a talk with a device or one of its channels ("cuStartTalk")
// and ending it ("cuStopTalk"). Fields are public: the CMS session fills them before Encode and
// reads them after Decode. Camera ids are "device$channel", "device$0" for a whole device.
#pragma once

#include <cstdint>

#include "protocol/clientops2/mediasessionmessages.h"
#include "protocol/further/furthercodec.h"

// 45 "cuRequestVideo": form body cameraid, type, mobile, streamtype, then "&msg1=..." only when
// msg1 holds text.
class CFLCUVideoRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUVideoRequest();
    void Bind(FxFields& b) override
    {
        b("cameraid", cameraid)("type", type)("mobile", mobile)("streamtype", streamtype)("msg1", msg1)
            .Flags(kFxOptional);
    }

    char cameraid[32] = {};
    uint32_t type = 0;  // the client sends 1
    uint32_t streamtype = 0;
    char msg1[256] = {};
    uint32_t mobile = 0;  // the client sends 0
};

// The video answer: fourteen XML elements, all required. The client reads url (up to four
// addresses separated by "|"), session and token; it carries the rest.
// Written in the order below, read in another (see the descriptor); ip keeps 15 characters.
class CFLCUVideoResponse : public FxResponse {
public:
    using Base = FxResponse;
    CFLCUVideoResponse();
    void Bind(FxFields& b) override
    {
        b("ip", ip).Keep(15)("port", port)("rate", rate)("type", type)("stum", stum)("protocol", protocol)(
            "stumport", stumport)("session", session)("token", token)("url", url)("model", model)(
            "manufacturer", manufacturer)("username", username)("password", password);
    }

    uint16_t rate = 0;
    uint32_t protocol = 0;  // the answer's element; the HTTP part's protocol is HTTPCommon::protocol
    char ip[20] = {};       // at most 15 characters are kept
    uint16_t port = 0;
    uint8_t stum = 0;
    uint16_t stumport = 0;
    char url[512] = {};
    uint16_t type = 0;
    uint32_t session = 0;  // the stream's session, carried back by cuStopVideo
    uint32_t token = 0;
    uint16_t manufacturer = 0;
    uint16_t model = 0;
    char username[64] = {};
    char password[64] = {};
};

// 50 "cuStopVideo": form body session, useless.
class CFLCUStopVideoRequest : public RUDSessionStopRequest {
public:
    CFLCUStopVideoRequest();
};

class CFLCUStopVideoResponse : public FxResponse {
public:
    using Base = FxResponse;
    CFLCUStopVideoResponse();
};

// 98 "cuStartTalk": form body cameraid, autiotype, type, channelno.
class CFLCUStartTalkRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUStartTalkRequest();
    void Bind(FxFields& b) override
    {
        b("cameraid", cameraid)("autiotype", autiotype)("type", type)("channelno", channelno);
    }

    char cameraid[32] = {};
    uint32_t autiotype = 0;
    uint32_t type = 0;  // 1 the device, 2 one channel
    uint32_t channelno = 0;
};

// The talk answer: XML token, autiotype, session, url required; audiobit and auSampleRate keep
// their defaults when absent.
class CFLCUStartTalkResponse : public FxResponse {
public:
    using Base = FxResponse;
    CFLCUStartTalkResponse();
    void Bind(FxFields& b) override
    {
        b("token", token)("autiotype", autiotype)("session", session)("url", url)("audiobit", audiobit)
            .Flags(kFxOptional)("auSampleRate", auSampleRate)
            .Flags(kFxOptional);
    }

    char url[512] = {};
    uint32_t token = 0;
    uint32_t session = 0;  // the talk's session, carried back by cuStopTalk
    uint32_t autiotype = 0;
    uint32_t audiobit = 8;
    uint32_t auSampleRate = 8000;
};

// 99 "cuStopTalk": form body cameraid, session, type, channelno; strict decoder (pair buffer 128).
class CFLCUStopTalkRequest : public RUDTalkStopRequest {
public:
    CFLCUStopTalkRequest();
};

class CFLCUStopTalkResponse : public FxResponse {
public:
    using Base = FxResponse;
    CFLCUStopTalkResponse();
};
