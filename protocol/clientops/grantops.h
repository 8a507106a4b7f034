// What the client asks of the central management server about devices: online states, grants
// (the user's rights as channel masks; the answer names the DMS, a grant session and a token),
// the end of a grant, a camera's presets and its cruise document. Fields are public: the CMS
// session fills them before Encode and reads them after Decode.
#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/clientops/presetpoint.h"
#include "protocol/further/furthercodec.h"
#include "protocol/rud/rudmessage.h"

// 63 "cuGetDeviceStatus": type, id.
class CFLCUGetDeviceStatusRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUGetDeviceStatusRequest();
    void Bind(FxFields& b) override { b("type", type)("id", id); }

    char id[32] = {};  // device (type 1) or decoder (type 2)
    uint32_t type = 0;
};

// The answer: XML status (1 online), required.
class CFLCUGetDeviceStatusResponse : public FxResponse {
public:
    using Base = FxResponse;
    CFLCUGetDeviceStatusResponse();
    void Bind(FxFields& b) override { b("status", status); }

    uint32_t status = 0;
};

// 67 "cuDeviceGrant": the user's rights on a device. Each channel list travels as a text of "1"
// and "0", one per channel (flag i is channel number i + 1), cut after the last "1"; an empty list
// travels as "0".
// Decoding is strict, pair buffer 1024. A channel text sets flag i for each position i below its
// length and 256 (1 unless the character is "0"); flags beyond the text keep their value.
class CFLCUDeviceGrantRequest : public FxRequest {
public:
    using Base = FxRequest;
    static constexpr int kChannels = 256;
    static_assert(kChannels == kFxMaskFlags, "a channel list travels as a mask");

    CFLCUDeviceGrantRequest();
    void Bind(FxFields& b) override
    {
        b("id", id)("reserved", reserved)("diskspace", diskspace)("diskfailed", diskfailed)("clientid", clientid)(
            "level", level)("ptzRight", ptzRight)("ptzChannel", ptzChannel)("configRight", configRight)(
            "configChannel", configChannel)("alarmRight", alarmRight)("alarmChannel", alarmChannel)(
            "statusRight", statusRight)("videoRight", videoRight)("videoChannel", videoChannel);
    }

    uint32_t clientid = 0;
    char id[32] = {};
    uint8_t level = 0;
    uint8_t ptzRight = 0;
    uint8_t ptzChannel[kChannels] = {};
    uint8_t configRight = 0;
    uint8_t configChannel[kChannels] = {};  // the client leaves every flag 0
    uint8_t alarmRight = 0;
    uint8_t alarmChannel[kChannels] = {};
    uint8_t statusRight = 0;  // always 1
    uint8_t videoRight = 0;
    uint8_t videoChannel[kChannels] = {};
    uint8_t diskspace = 0;   // always 1
    uint8_t diskfailed = 0;  // always 1
    uint32_t reserved = 0;   // always 0
};

// One entry of a grant's DMS address list.
struct GRANT_DMS_ADDRESS {
    char address[21];  // at most 20 characters
    uint16_t port;
};

// The grant answer: XML session, port, token, ip, devip, devport (required), ip1, port1, ip3,
// port3, ip4, port4 (read when present).
class CFLCUDeviceGrantResponse : public FxResponse {
public:
    using Base = FxResponse;
    static constexpr int kMaxDmsAddresses = 4;

    CFLCUDeviceGrantResponse();
    void Bind(FxFields& b) override
    {
        b("session", session)("port", port)("token", token)("ip", ip)("devip", devip)("devport", devport)("ip1", ip1)
            .Flags(kFxOptional)("port1", port1)
            .Flags(kFxOptional)("ip3", ip3)
            .Flags(kFxOptional)("port3", port3)
            .Flags(kFxOptional)("ip4", ip4)
            .Flags(kFxOptional)("port4", port4)
            .Flags(kFxOptional);
    }

    // The DMS address list: everything after the first "|" of ip when ip holds one; otherwise ip
    // with ":port|", then devip with ":devport". Cut to size.
    void GetAddressList(char* list, size_t size) const;
    // Splits an address list ("address:port" entries separated by "|") into at most four entries
    // in order, skipping entries without an address. Addresses are cut to 20 characters and ports
    // keep their low 16 bits. Returns the number of entries.
    static int SplitAddressList(const char* list, GRANT_DMS_ADDRESS (&entries)[kMaxDmsAddresses]);

    uint32_t session = 0;  // the grant session; the header's is header.session
    char ip[512] = {};
    uint16_t port = 0;
    uint32_t token = 0;
    char devip[20] = {};
    uint32_t devport = 0;
    char ip1[20] = {};
    uint16_t port1 = 0;
    char ip3[20] = {};
    uint16_t port3 = 0;
    char ip4[20] = {};
    uint16_t port4 = 0;
};

// 88 "cuCancelGrant": session.
class CFLCUCancelGrantRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUCancelGrantRequest();
    void Bind(FxFields& b) override { b("session", session); }

    uint32_t session = 0;  // the grant session to end; the header's is header.session
};

class CFLCUCancelGrantResponse : public FxResponse {
public:
    using Base = FxResponse;
    CFLCUCancelGrantResponse();
};

// 74 "cuQueryPoint": clientid, channelno, cameraid, devid.
class CFLCUQueryPointRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUQueryPointRequest();
    void Bind(FxFields& b) override
    {
        b("clientid", clientid)("channelno", channelno)("cameraid", cameraid)("devid", devid);
    }

    uint32_t clientid = 0;
    char cameraid[32] = {};
    uint32_t channelno = 0;
    char devid[32] = {};
};

// The preset answer: a body of whole PRESET_POINT records (a remainder is ignored), patient. The
// records are binary, not named fields: this class keeps a codec of its own.
class CFLCUQueryPointResponse : public RUDMessageResponse {
public:
    static constexpr int kMaxPoints = 128;

    CFLCUQueryPointResponse();
    // The pointCount records as the body, content type 5.
    int Encode() override;
    // At most kMaxPoints records are kept; only bytes that arrived are read.
    int Decode(const char* data, int length) override;

    uint8_t pointCount = 0;  // does not travel by name
    PRESET_POINT points[kMaxPoints] = {};
};

// 76 "cuLoadCruise": clientid, channelno, devid, cameraid.
class CFLCULoadCruiseRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCULoadCruiseRequest();
    void Bind(FxFields& b) override
    {
        b("clientid", clientid)("channelno", channelno)("devid", devid)("cameraid", cameraid);
    }

    uint32_t clientid = 0;
    char devid[32] = {};
    uint32_t channelno = 0;
    char cameraid[32] = {};
};

// The cruise answer: one form pair "xml" in the body (content type as held). The pair scanning
// cuts the document at its first "&", which is why cruise names must not hold one.
class CFLCULoadCruiseResponse : public FxResponse {
public:
    using Base = FxResponse;
    CFLCULoadCruiseResponse();
    void Bind(FxFields& b) override { b("xml", xml); }

    char xml[7168] = {};
};

// 77 "cuSaveCruise": clientid, channelno, devid, xml, cameraid. The server reads the document as a
// form value: an "&" in it would end it there.
class CFLCUSaveCruiseRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUSaveCruiseRequest();
    void Bind(FxFields& b) override
    {
        b("clientid", clientid)("channelno", channelno)("devid", devid)("xml", xml)("cameraid", cameraid);
    }

    uint32_t clientid = 0;
    char devid[32] = {};
    uint32_t channelno = 0;
    char cameraid[32] = {};
    char xml[7168] = {};
};

class CFLCUSaveCruiseResponse : public FxResponse {
public:
    using Base = FxResponse;
    CFLCUSaveCruiseResponse();
};
