// Further operations between server units: sessions, time and notifications, camera, DVR and
// client registration, DMS clients and grants, recording, record files, playback, talk and
// snapshots, internal alarms, status, PTZ and preset points. Fields in wire order.
#pragma once

#include "protocol/further/furtherclientops.h"

// --- Server sessions -----------------------------------------------------------------------

FX_PLAIN_CLASS(RUDLoginFunServerRequest, FxRequest);

class RUDLoginFunServerResponse : public FxResponse {
public:
    using Base = FxResponse;
    RUDLoginFunServerResponse();
    uint32_t sessionkey = 0;
    uint32_t heartbeat = 0;
    // useless is not declared in this class; it is the filler inherited from the base. It is bound
    // last, after the real values.
    void Bind(FxFields& b) override { b("sessionkey", sessionkey)("heartbeat", heartbeat)("useless", useless); }
};

// Has no values to bind; its descriptor in the source file selects the filler-only form.
FX_PLAIN_CLASS(RUDLogoutFunServerRequest, FxRequest);
FX_PLAIN_CLASS(RUDLogoutFunServerResponse, FxResponse);

class RUDHeartBeatRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDHeartBeatRequest();
    uint32_t expires = 0;
    uint32_t capability = 0;
    uint32_t session = 0;  // the body's pair, not the header line's session
    uint32_t count = 0;
    void Bind(FxFields& b) override
    {
        b("expires", expires)("capability", capability)("session", session)("count", count);
    }
};

class RUDHeartBeatResponse : public FxResponse {
public:
    using Base = FxResponse;
    RUDHeartBeatResponse();
    uint32_t expires = 0;
    // Inside this class the name time means this member and hides the C library function; a member
    // function that needs the clock has to call ::time.
    uint32_t time = 0;
    void Bind(FxFields& b) override { b("expires", expires)("time", time)("useless", useless); }
};

class RUDRegisterToBlsRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDRegisterToBlsRequest();
    uint32_t type = 0;
    uint32_t id = 0;
    uint32_t capability = 0;
    uint32_t session = 0;
    char tcpAddr[512] = {};
    void Bind(FxFields& b) override
    {
        // Both flags belong to tcpAddr, the pair named last; the four before it are bound without
        // flags. A new pair placed between tcpAddr and the Flags call would take the flags over.
        b("type", type)("id", id)("capability", capability)("session", session)("tcpAddr", tcpAddr)
            .Flags(kFxOptional | kFxAmpAlways);
    }
};

class RUDRegisterToBlsResponse : public FxResponse {
public:
    using Base = FxResponse;
    RUDRegisterToBlsResponse();
    uint32_t time = 0;
    uint32_t expires = 0;
    // Binds expires before time, the reverse of the declarations above. Bind sets the order, so
    // rearranging the members changes nothing in the body.
    void Bind(FxFields& b) override { b("expires", expires)("time", time); }
};

class RUDUnregisterFromBlsRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDUnregisterFromBlsRequest();
    // Described as pairs like the register request, yet there is no value to send, so the
    // inherited filler is the only pair.
    void Bind(FxFields& b) override { b("useless", useless); }
};

class RUDUnregisterFromBlsResponse : public FxResponse {
public:
    using Base = FxResponse;
    RUDUnregisterFromBlsResponse();
    uint32_t time = 0;
    void Bind(FxFields& b) override { b("time", time); }
};

// --- Time, subscription, notification, DDNS ------------------------------------------------

class RUDTimeSyncRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDTimeSyncRequest();
    uint32_t year = 0;
    uint32_t month = 0;
    uint32_t day = 0;
    uint32_t hour = 0;
    // The one upper-case key of this request. The string given to Bind is the name used in the
    // body, so changing its case for uniformity would produce a different key for the peer.
    uint32_t MINUTE = 0;
    uint32_t second = 0;
    char ntsserver[128] = {};
    void Bind(FxFields& b) override
    {
        b("year", year)("month", month)("day", day)("hour", hour)("MINUTE", MINUTE)("second", second)(
            "ntsserver", ntsserver)("useless", useless);
    }
};
FX_PLAIN_CLASS(RUDTimeSyncResponse, FxResponse);

class RUDMessageSubscribeRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDMessageSubscribeRequest();
    uint32_t type = 0;
    char ip[20] = {};
    uint16_t port = 0;
    // port is named before ip here, although the members stand the other way round.
    void Bind(FxFields& b) override { b("type", type)("port", port)("ip", ip)("useless", useless); }
};
FX_PLAIN_CLASS(RUDMessageSubscribeResponse, FxResponse);

// msgType and size as pairs, then "data=" and size raw bytes of data.
class RUDMessageNotifyRequest : public FxRequest {
public:
    using Base = FxRequest;
    // Upper limit for size. A larger notification does not fit into one request and has to be
    // split or refused by the caller.
    static constexpr uint32_t kDataSize = 256;
    RUDMessageNotifyRequest();
    int Encode() override;
    // The parameter data hides the member of the same name, so the implementation has to write
    // this->data to reach the buffer.
    int Decode(const char* data, int length) override;
    // Covers just the two text pairs. data is left out because it is raw and may contain zero
    // bytes, which would end a text value early. size has to precede it, as it alone tells the
    // reader how many bytes follow "data=": with size 3, exactly three are taken.
    void Bind(FxFields& b) override { b("msgtype", msgtype)("size", size); }

    uint32_t msgtype = 0;
    uint8_t data[kDataSize] = {};
    uint32_t size = 0;  // bytes of data in use; Encode and Decode keep it within data
};
FX_PLAIN_CLASS(RUDMessageNotifyResponse, FxResponse);

// The DDNS configuration travels as 24 raw little-endian words, the whole body.
class RUDDdnsConfigNotifyRequest : public FxRequest {
public:
    using Base = FxRequest;
    // The number of words fixes the length of the body: 24 * 4 = 96 bytes. There are no names or
    // separators, so a value is known by its position alone.
    static constexpr int kWords = 24;
    RUDDdnsConfigNotifyRequest();
    int Encode() override;
    int Decode(const char* data, int length) override;

    // Word i takes bytes 4 * i to 4 * i + 3, so the last one, record[23], ends at byte 95. The
    // values are in host form; 0x01020304 travels as 04 03 02 01.
    uint32_t record[kWords] = {};
};
// Stops the build if kWords or the element type changes the size, since the peer expects this
// exact length.
static_assert(sizeof(RUDDdnsConfigNotifyRequest::record) == 96, "the DDNS record is 96 bytes");
FX_PLAIN_CLASS(RUDDdnsConfigNotifyResponse, FxResponse);

// --- Cameras, DVRs and clients on a media server -------------------------------------------

class RUDAddCameraRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDAddCameraRequest();
    char cameraid[32] = {};
    uint32_t devtype = 0;
    char devip[64] = {};
    uint16_t devport = 0;
    char username[64] = {};
    char userpsw[64] = {};
    uint32_t streamtype = 0;
    uint32_t prot = 0;
    uint32_t keyframe = 0;
    char url[512] = {};
    uint32_t token = 0;
    void Bind(FxFields& b) override
    {
        // kFxNoDecode stands behind useless and so affects the filler alone; token and the pairs
        // before it are handled normally. Keep the filler last, or the flag lands on a real value.
        b("cameraid", cameraid)("devip", devip)("devport", devport)("devtype", devtype)("username", username)(
            "userpsw", userpsw)("streamtype", streamtype)("prot", prot)("keyframe", keyframe)("url", url)(
            "token", token)("useless", useless)
            .Flags(kFxNoDecode);
    }
};

class RUDAddCameraResponse : public FxResponse {
public:
    using Base = FxResponse;
    RUDAddCameraResponse();
    char url[512] = {};
    // The caller should keep this number: RUDAddClientRequest and RUDDeleteCameraRequest both
    // carry a field of the same name and width.
    uint32_t cameraSessionId = 0;
    void Bind(FxFields& b) override { b("url", url)("cameraSessionId", cameraSessionId)("useless", useless); }
};

class RUDDeleteCameraRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDDeleteCameraRequest();
    uint32_t cameraSessionId = 0;
    void Bind(FxFields& b) override { b("cameraSessionId", cameraSessionId)("useless", useless); }
};
FX_PLAIN_CLASS(RUDDeleteCameraResponse, FxResponse);

class RUDAddClientRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDAddClientRequest();
    uint32_t clienttype = 0;
    char clientname[64] = {};
    char clientip[16] = {};
    uint16_t clientport = 0;
    uint32_t prot = 0;
    uint32_t clientid = 0;
    uint32_t token = 0;
    uint32_t cameraSessionId = 0;
    void Bind(FxFields& b) override
    {
        b("clientport", clientport)("clienttype", clienttype)("prot", prot)("token", token)(
            "cameraSessionId", cameraSessionId)("clientname", clientname)("clientip", clientip)("clientid", clientid)(
            "useless", useless);
    }
};

class RUDAddClientResponse : public FxResponse {
public:
    using Base = FxResponse;
    RUDAddClientResponse();
    // Identifies the added client; RUDDeleteClientRequest takes a field of the same name, not the
    // clientid sent when adding.
    uint32_t clientSessionId = 0;
    uint32_t token = 0;
    // The flag touches token alone, so clientSessionId is still required. The class declares no
    // member that tells whether a token was present.
    void Bind(FxFields& b) override { b("clientSessionId", clientSessionId)("token", token).Flags(kFxOptional); }
};

class RUDDeleteClientRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDDeleteClientRequest();
    uint32_t clientSessionId = 0;
    void Bind(FxFields& b) override { b("clientSessionId", clientSessionId)("useless", useless); }
};
FX_PLAIN_CLASS(RUDDeleteClientResponse, FxResponse);

class RUDAddDvrRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDAddDvrRequest();
    char id[32] = {};
    char provider[8] = {};
    char model[16] = {};
    char ip[64] = {};
    // 32 bits wide, unlike devport in RUDAddCameraRequest. Check the range before copying it into
    // a 16-bit port: 70000 would become 4464 (70000 - 65536).
    uint32_t port = 0;
    char username[64] = {};
    char userpsw[64] = {};
    uint32_t streamtype = 0;
    uint32_t devtype = 0;
    uint32_t proxyPort = 0;
    char regid[128] = {};
    void Bind(FxFields& b) override
    {
        b("port", port)("streamtype", streamtype)("model", model)("ip", ip)("username", username)("userpsw", userpsw)(
            "provider", provider)("id", id)("devtype", devtype)("proxyPort", proxyPort)("regid", regid)("useless",
                                                                                                        useless);
    }
};

class RUDAddDvrResponse : public FxResponse {
public:
    using Base = FxResponse;
    RUDAddDvrResponse();
    uint32_t session = 0;
    void Bind(FxFields& b) override { b("session", session); }
};

class RUDDeleteDvrRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDDeleteDvrRequest();
    // A number, while the id in RUDAddDvrRequest is text of up to 31 characters; the two cannot be
    // assigned to each other.
    uint32_t id = 0;
    void Bind(FxFields& b) override { b("id", id); }
};
FX_PLAIN_CLASS(RUDDeleteDvrResponse, FxResponse);

// --- DMS clients and grants ----------------------------------------------------------------

class RUDDeleteDMSClientRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDDeleteDMSClientRequest();
    // Required here but optional in RUDAddDMSClientResponse, so keep the value sent in
    // RUDAddDMSClientRequest instead of relying on the answer to repeat it.
    uint32_t clientid = 0;
    uint32_t session = 0;
    void Bind(FxFields& b) override { b("session", session)("clientid", clientid); }
};
FX_PLAIN_CLASS(RUDDeleteDMSClientResponse, FxResponse);

class RUDAddDMSClientRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDAddDMSClientRequest();
    uint32_t clientid = 0;
    uint32_t token = 0;
    char clientname[64] = {};
    void Bind(FxFields& b) override { b("token", token)("clientid", clientid)("clientname", clientname); }
};

// An answer with one main address and up to three further ones. Its descriptor carries its own
// list of names, so a new field has to be entered there as well as in Bind.
class RUDAddDMSClientResponse : public FxResponse {
public:
    using Base = FxResponse;
    RUDAddDMSClientResponse();
    // Holds up to 511 characters, while ip2, ip3 and ip4 hold 19. A long host name that fits here
    // must not be copied into those without a length check.
    char ip[512] = {};
    uint16_t port = 0;
    char devip[20] = {};
    uint16_t devport = 0;
    uint8_t prot = 0;
    uint32_t session = 0;
    uint32_t clientid = 0;
    uint32_t token = 0;
    char ip2[20] = {};
    uint16_t port2 = 0;
    char ip3[20] = {};
    uint16_t port3 = 0;
    char ip4[20] = {};
    uint16_t port4 = 0;
    void Bind(FxFields& b) override
    {
        // These six are required. The next statement continues the same list on the same b; the
        // split does not start a new group.
        b("ip", ip)("port", port)("devip", devip)("devport", devport)("prot", prot)("session", session);
        // Each Flags call marks the pair before it, so the first one belongs to clientid and the
        // last to port4. All eight are optional, and an answer that ends after the six required
        // fields is still complete.
        b("clientid", clientid)
            .Flags(kFxOptional)("token", token)
            .Flags(kFxOptional)("ip2", ip2)
            .Flags(kFxOptional)("port2", port2)
            .Flags(kFxOptional)("ip3", ip3)
            .Flags(kFxOptional)("port3", port3)
            .Flags(kFxOptional)("ip4", ip4)
            .Flags(kFxOptional)("port4", port4)
            .Flags(kFxOptional);
    }
};

class RUDCancelGrantRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDCancelGrantRequest();
    uint32_t session = 0;
    uint32_t clientid = 0;
    // Names a single camera, whereas RUDGrantClientRequest names a device by id and selects
    // channels through its masks.
    char cameraid[32] = {};
    void Bind(FxFields& b) override { b("session", session)("clientid", clientid)("cameraid", cameraid); }
};
FX_PLAIN_CLASS(RUDCancelGrantResponse, FxResponse);

// Rights of a client on one device; a mask holds one flag per channel (nonzero grants).
class RUDGrantClientRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDGrantClientRequest();
    uint32_t clientid = 0;
    char id[32] = {};
    uint8_t level = 0;
    uint8_t ptzRight = 0;
    // The array index selects the channel, and a 2 grants just as a 1 does. Masks are uint8_t
    // arrays, while the char arrays bound in this file hold text, so keep the element type.
    uint8_t ptzChannel[kFxMaskFlags] = {};
    uint8_t configRight = 0;
    uint8_t configChannel[kFxMaskFlags] = {};
    uint8_t alarmRight = 0;
    uint8_t alarmChannel[kFxMaskFlags] = {};
    // The only right without a channel mask; ptz, config, alarm and video each have one.
    uint8_t statusRight = 0;
    uint8_t videoRight = 0;
    uint8_t videoChannel[kFxMaskFlags] = {};
    uint8_t diskspace = 0;
    uint8_t diskfailed = 0;
    uint32_t reserved = 0;
    void Bind(FxFields& b) override
    {
        // The order differs from the members: id comes first and clientid fifth, after reserved
        // and the two disk values. Each mask directly follows its right; keep such a pair together
        // when adding another.
        b("id", id)("reserved", reserved)("diskspace", diskspace)("diskfailed", diskfailed)("clientid", clientid)(
            "level", level)("ptzRight", ptzRight)("ptzChannel", ptzChannel)("configRight", configRight)(
            "configChannel", configChannel)("alarmRight", alarmRight)("alarmChannel", alarmChannel)(
            "statusRight", statusRight)("videoRight", videoRight)("videoChannel", videoChannel);
    }
};

class RUDGrantClientResponse : public FxResponse {
public:
    using Base = FxResponse;
    RUDGrantClientResponse();
    // RUDCancelGrantRequest carries a field of the same name and width, so the caller should keep
    // this value for as long as the grant may have to be withdrawn.
    uint32_t session = 0;
    void Bind(FxFields& b) override { b("session", session)("useless", useless); }
};
