// Further operations of the media and recording servers: recording and record plans, record
// files, playback, talk and snapshots, internal alarms, status, PTZ and preset points.
#pragma once

#include "protocol/further/furtherserverops.h"

// --- Recording and record plans ------------------------------------------------------------

class RUDStartRecordRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDStartRecordRequest();
    char cameraid[32] = {};
    uint32_t policy = 0;
    uint32_t policyValue = 0;
    uint32_t rectype = 0;
    uint32_t recmode = 0;
    uint32_t audioenable = 0;
    uint32_t type = 0;
    uint32_t protocol = 0;
    char url[512] = {};
    uint32_t token = 0;
    uint32_t id = 0;
    char provider[8] = {};
    char model[16] = {};
    uint32_t alarmTime = 0;
    uint32_t preRecTime = 0;
    void Bind(FxFields& b) override
    {
        b("id", id)("token", token)("policy", policy)("policyValue", policyValue)("rectype", rectype)(
            "recmode", recmode)("audioenable", audioenable)("protocol", protocol)("type", type)("cameraid", cameraid)(
            "model", model)("provider", provider)("alarmTime", alarmTime)("preRecTime", preRecTime)("url", url);
    }
};

class RUDStartRecordResponse : public FxResponse {
public:
    using Base = FxResponse;
    RUDStartRecordResponse();
    uint32_t id = 0;
    uint32_t type = 0;
    char cameraid[32] = {};
    uint32_t alarmTime = 0;
    void Bind(FxFields& b) override
    {
        // Flags marks just the field bound before it, so alarmTime alone is optional; a field
        // added at the end of the chain has to go after the Flags call, or the mark moves to it.
        b("id", id)("type", type)("cameraid", cameraid)("alarmTime", alarmTime).Flags(kFxOptional);
    }
};

class RUDStopRecordRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDStopRecordRequest();
    uint32_t id = 0;
    uint32_t type = 0;
    char cameraid[32] = {};
    uint32_t alarmTime = 0;
    // Same four fields, in the same types and order, as RUDStartRecordResponse, so that answer's
    // values can be copied over directly. Here alarmTime carries no optional mark.
    void Bind(FxFields& b) override { b("id", id)("type", type)("cameraid", cameraid)("alarmTime", alarmTime); }
};
FX_PLAIN_CLASS(RUDStopRecordResponse, FxResponse);

class RUDAddRecordPlanRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDAddRecordPlanRequest();
    uint32_t id = 0;
    char cameraid[32] = {};
    uint32_t rectype = 0;
    uint32_t policy = 0;
    uint32_t policyValue = 0;
    char provider[8] = {};
    char model[16] = {};
    char mtsIp[20] = {};
    uint32_t mtsPort = 0;
    uint32_t begintime = 0;
    uint32_t devtype = 0;
    // 16 bytes fit the longest dotted IPv4 address exactly: four groups of three digits and three
    // dots make 15 characters, plus the terminator. Copying from a 20-byte field such as mtsIp
    // needs a length check.
    char devip[16] = {};
    // 16 bits, while mtsPort above and the devport of RUDStartTalkRequest have 32; a larger value
    // wraps on assignment, 65537 becoming 1.
    uint16_t devport = 0;
    char username[64] = {};
    char userpsw[64] = {};
    void Bind(FxFields& b) override
    {
        b("id", id)("cameraid", cameraid)("devip", devip)("devport", devport)("devtype", devtype)("username", username)(
            "userpsw", userpsw)("rectype", rectype)("policy", policy)("policyValue", policyValue)("provider", provider)(
            "model", model)("mtsIp", mtsIp)("mtsPort", mtsPort)("begintime", begintime);
    }
};
FX_PLAIN_CLASS(RUDAddRecordPlanResponse, FxResponse);

class RUDStopRecordPlanRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDStopRecordPlanRequest();
    uint32_t id = 0;
    void Bind(FxFields& b) override { b("id", id); }
};
FX_PLAIN_CLASS(RUDStopRecordPlanResponse, FxResponse);

// --- Record files --------------------------------------------------------------------------

class RUDQueryRecordRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDQueryRecordRequest();
    uint32_t id = 0;
    char cameraid[32] = {};
    uint32_t begintime = 0;
    uint32_t endtime = 0;
    // source and type are one byte each and hold 0 to 255; RUDGetRecordStatusRequest has a 32-bit
    // type, and assigning that here would drop the upper bits.
    uint8_t source = 0;
    uint8_t type = 0;
    char cardinfo[32] = {};
    void Bind(FxFields& b) override
    {
        b("id", id)("begintime", begintime)("endtime", endtime)("cameraid", cameraid)("source", source)("type", type)(
            "cardinfo", cardinfo);
    }
};
FX_PLAIN_CLASS(RUDQueryRecordResponse, FxResponse);

class RUDDeleteRecordRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDDeleteRecordRequest();
    uint32_t id = 0;
    uint32_t ssId = 0;
    uint32_t handle = 0;
    // 256 bytes here against 32 for diskid in RUDStartPlaybackRequest and in the lock requests:
    // text of up to 255 characters fits here, but only 31 there.
    char diskid[256] = {};
    char filename[256] = {};
    void Bind(FxFields& b) override
    {
        // The inherited filler useless closes the chain; RUDDeleteRecordResponse repeats the other
        // five fields in the same order without it.
        b("id", id)("ssId", ssId)("handle", handle)("diskid", diskid)("filename", filename)("useless", useless);
    }
};

class RUDDeleteRecordResponse : public FxResponse {
public:
    using Base = FxResponse;
    RUDDeleteRecordResponse();
    uint32_t id = 0;
    uint32_t ssId = 0;
    uint32_t handle = 0;
    char diskid[256] = {};
    char filename[256] = {};
    void Bind(FxFields& b) override
    {
        b("id", id)("ssId", ssId)("handle", handle)("diskid", diskid)("filename", filename);
    }
};

// The times travel as their low 32 bits; recordDBID in signed decimal, read back by the
// unsigned conversion, 0 when the body has none.
class RUDFunRecordFileNotifyRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDFunRecordFileNotifyRequest();
    // A change here has to keep the rule for a missing recordDBID. It matters when one object is
    // decoded twice: without the 0, the number of the earlier file would stay and look like part
    // of the new message.
    int Decode(const char* data, int length) override;
    uint32_t isPreSSRecord = 0;
    // The unsigned read still gives back negative values: "-1" converted in the manner of strtoull
    // is 18446744073709551615, whose 64 bits stored in an int64_t are -1 again.
    int64_t recordDBID = 0;
    uint32_t planId = 0;
    char cameraid[32] = {};
    uint32_t rectype = 0;
    uint32_t recmode = 0;
    int64_t begintime = 0;
    int64_t endtime = 0;
    uint32_t handle = 0;
    char filename[256] = {};
    uint32_t ssId = 0;
    char diskid[32] = {};
    uint32_t fileLength = 0;
    int64_t alarmTime = 0;
    void Bind(FxFields& b) override
    {
        // Each Flags call belongs to the field at the end of the line above it: kFxParseUnsigned
        // to recordDBID, kFxLow32 to begintime, endtime and alarmTime. recordDBID thus keeps all
        // 64 bits, while a time of 4294967296 goes out as 0. Inserting a field just before a Flags
        // call hands the flag to the new field.
        b("isPreSSRecord", isPreSSRecord)("recordDBID", recordDBID)
            .Flags(kFxParseUnsigned)("planId", planId)("cameraid", cameraid)("rectype", rectype)("recmode", recmode)(
                "begintime", begintime)
            .Flags(kFxLow32)("endtime", endtime)
            .Flags(kFxLow32)("handle", handle)("filename", filename)("ssId", ssId)("diskid", diskid)(
                "fileLength", fileLength)("alarmTime", alarmTime)
            .Flags(kFxLow32);
    }
};

// recordDBID is taken over only when the filler element is present too.
class RUDFunRecordFileNotifyResponse : public FxResponse {
public:
    using Base = FxResponse;
    RUDFunRecordFileNotifyResponse();
    // An answer with recordDBID 7 but no filler leaves the 7 untaken, so code that reads the
    // member afterwards cannot treat it as the number the peer sent.
    int Decode(const char* data, int length) override;
    uint32_t isPreSSRecord = 0;
    int64_t recordDBID = 0;
    // useless has to stay in the chain: without it an answer built here would lack the element
    // that decoding looks for, and a receiver using this class would not take over recordDBID.
    void Bind(FxFields& b) override { b("isPreSSRecord", isPreSSRecord)("recordDBID", recordDBID)("useless", useless); }
};

class RUDDeviceRecordStatusRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDDeviceRecordStatusRequest();
    char devid[32] = {};
    void Bind(FxFields& b) override { b("devid", devid); }
};
FX_PLAIN_CLASS(RUDDeviceRecordStatusResponse, FxResponse);

// --- Playback ------------------------------------------------------------------------------

class RUDStartPlaybackRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDStartPlaybackRequest();
    uint32_t id = 0;
    char cameraid[32] = {};
    // 64 bytes, whereas the notification and delete messages allow 256 for filename; a name over
    // 63 characters does not fit and has to be caught before copying.
    char filename[64] = {};
    uint8_t source = 0;
    uint32_t token = 0;
    uint32_t ssId = 0;
    char diskid[32] = {};
    uint32_t handle = 0;
    void Bind(FxFields& b) override
    {
        b("token", token)("id", id)("ssId", ssId)("handle", handle)("source", source)("diskid", diskid)(
            "cameraid", cameraid)("filename", filename);
    }
};

class RUDStartPlaybackResponse : public FxResponse {
public:
    using Base = FxResponse;
    RUDStartPlaybackResponse();
    uint32_t session = 0;
    uint8_t prot = 0;
    char url[512] = {};
    uint32_t token = 0;
    void Bind(FxFields& b) override
    {
        // The order is url, prot, session, token, whereas RUDTimePlayResponse binds the same four
        // with session first and url third, so the two chains are not interchangeable by position.
        // The optional mark covers token alone.
        b("url", url)("prot", prot)("session", session)("token", token).Flags(kFxOptional);
    }
};

class RUDStopPlaybackRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDStopPlaybackRequest();
    uint32_t session = 0;
    // session is the whole content, so the value from the start answer has to be kept until the
    // stop is sent; nothing else here identifies the playback.
    void Bind(FxFields& b) override { b("session", session); }
};
FX_PLAIN_CLASS(RUDStopPlaybackResponse, FxResponse);

class RUDTimePlayRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDTimePlayRequest();
    uint32_t id = 0;
    char cameraid[32] = {};
    uint8_t source = 0;
    uint32_t begintime = 0;
    uint32_t endtime = 0;
    uint32_t token = 0;
    void Bind(FxFields& b) override
    {
        // endtime precedes token and begintime, against the member order, so whoever reads a
        // captured message by position must expect the end before the start.
        b("id", id)("source", source)("cameraid", cameraid)("endtime", endtime)("token", token)("begintime", begintime);
    }
};

class RUDTimePlayResponse : public FxResponse {
public:
    using Base = FxResponse;
    RUDTimePlayResponse();
    char url[512] = {};
    uint32_t session = 0;
    uint8_t prot = 0;
    uint32_t token = 0;
    void Bind(FxFields& b) override
    {
        b("session", session)("prot", prot)("url", url)("token", token).Flags(kFxOptional);
    }
};

class RUDDomainPlayRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDDomainPlayRequest();
    uint32_t id = 0;
    char cameraid[32] = {};
    uint32_t devtype = 0;
    char url[512] = {};
    uint32_t token = 0;
    void Bind(FxFields& b) override
    {
        b("id", id)("cameraid", cameraid)("devtype", devtype)("url", url)("token", token);
    }
};

class RUDDomainPlayResponse : public FxResponse {
public:
    using Base = FxResponse;
    RUDDomainPlayResponse();
    uint32_t session = 0;
    char url[512] = {};
    uint32_t token = 0;
    uint8_t prot = 0;
    // Unlike in the other two play answers, token is not marked optional here, and prot follows
    // it.
    void Bind(FxFields& b) override { b("session", session)("url", url)("token", token)("prot", prot); }
};

// --- Talk and snapshots --------------------------------------------------------------------

class RUDStartTalkRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDStartTalkRequest();
    char cameraid[32] = {};
    char devip[20] = {};
    uint32_t devport = 0;
    char username[64] = {};
    char userpsw[64] = {};
    // The spelling autiotype is also the wire key, in this request and in its answer; changing it
    // in the key strings would break the match with the peer.
    uint32_t autiotype = 0;
    char provider[8] = {};
    uint32_t devtype = 0;
    uint32_t type = 0;
    uint32_t channelno = 0;
    char url[512] = {};
    uint32_t token = 0;
    void Bind(FxFields& b) override
    {
        b("cameraid", cameraid)("devport", devport)("devip", devip)("username", username)("userpsw", userpsw)(
            "autiotype", autiotype)("provider", provider)("devtype", devtype)("type", type)("channelno", channelno)(
            "url", url)("token", token);
    }
};

class RUDStartTalkResponse : public FxResponse {
public:
    using Base = FxResponse;
    RUDStartTalkResponse();
    char cameraid[32] = {};
    char url[512] = {};
    uint32_t token = 0;
    uint32_t session = 0;
    uint32_t autiotype = 0;
    // audiobit and auSampleRate are optional and start at 8 and 8000 instead of 0. If an absent
    // element leaves the member alone, the caller then finds 8 x 8000 = 64000 bits per second for
    // one channel rather than a rate of zero.
    uint32_t audiobit = 8;
    uint32_t auSampleRate = 8000;
    uint32_t type = 0;
    uint32_t channelno = 0;
    void Bind(FxFields& b) override
    {
        b("token", token)("session", session)("autiotype", autiotype)("cameraid", cameraid)("url", url);
        // A second chain for the fields marked optional, while the five above are bound without
        // the mark. Flags is repeated four times because one call covers one field: a single call
        // at the end would mark channelno only.
        b("audiobit", audiobit)
            .Flags(kFxOptional)("auSampleRate", auSampleRate)
            .Flags(kFxOptional)("type", type)
            .Flags(kFxOptional)("channelno", channelno)
            .Flags(kFxOptional);
    }
};

class RUDStopTalkRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDStopTalkRequest();
    char cameraid[32] = {};
    uint32_t session = 0;
    uint32_t type = 0;
    uint32_t channelno = 0;
    void Bind(FxFields& b) override
    {
        // A stop repeats type and channelno beside session. Both are optional in
        // RUDStartTalkResponse, so the caller does better to keep the values it put in the start
        // request.
        b("cameraid", cameraid)("session", session)("type", type)("channelno", channelno);
    }
};

class RUDStopTalkResponse : public FxResponse {
public:
    using Base = FxResponse;
    RUDStopTalkResponse();
    char cameraid[32] = {};
    void Bind(FxFields& b) override { b("cameraid", cameraid)("useless", useless); }
};

class RUDSnapRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDSnapRequest();
    // Initialised to 1 while snapPixel starts at 0; a caller that wants 0 has to set it.
    uint32_t snapType = 1;
    uint32_t snapPixel = 0;
    char cameraid[32] = {};
    char snapStorePath[256] = {};
    void Bind(FxFields& b) override
    {
        b("cameraid", cameraid)("snapType", snapType)("snapStorePath", snapStorePath)("snapPixel", snapPixel);
    }
};

// A bare answer: its three fields never travel.
class RUDSnapResponse : public FxResponse {
public:
    using Base = FxResponse;
    RUDSnapResponse();
    uint32_t field1 = 0;
    // The initial 1 stays local, since the class has no Bind that could send or overwrite it.
    uint32_t field2 = 1;
    char field3[16] = {};
};

class RUDStartSnapTaskRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDStartSnapTaskRequest();
    uint32_t reserved = 0;
    uint32_t snapPixel = 0;
    char cameraid[32] = {};
    char snapStorePath[256] = {};
    uint32_t begintime = 0;
    uint32_t endtime = 0;
    uint32_t interval = 0;
    void Bind(FxFields& b) override
    {
        // reserved travels too, third in the chain, so it cannot be dropped from the class without
        // changing the message.
        b("cameraid", cameraid)("snapStorePath", snapStorePath)("reserved", reserved)("begintime", begintime)(
            "endtime", endtime)("interval", interval)("snapPixel", snapPixel);
    }
};
FX_PLAIN_CLASS(RUDStartSnapTaskResponse, FxResponse);

// --- Internal alarm, device status, PTZ, preset point --------------------------------------

class RUDAlarmRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDAlarmRequest();
    uint32_t channelno = 0;
    char id[32] = {};
    uint32_t type = 0;
    // One byte here but 32 bits in CFLFUNSystemAlarmRequest, so a status of 256 copied from there
    // would become 0.
    uint8_t status = 0;
    uint32_t alarmLevel = 0;
    uint32_t alarmTime = 0;
    uint32_t devtype = 0;
    char message[4096] = {};
    void Bind(FxFields& b) override
    {
        b("type", type)("status", status)("channelno", channelno)("alarmLevel", alarmLevel)("alarmTime", alarmTime)(
            "devtype", devtype)("id", id)("message", message);
    }
};
FX_PLAIN_CLASS(RUDAlarmResponse, FxResponse);

class RUDDeviceStatusRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDDeviceStatusRequest();
    char id[32] = {};
    uint8_t status = 0;
    void Bind(FxFields& b) override { b("status", status)("id", id); }
};
FX_PLAIN_CLASS(RUDDeviceStatusResponse, FxResponse);

class RUDPtzRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDPtzRequest();
    char id[32] = {};
    // direct and step are unsigned bytes, so -1 would be stored as 255 and 256 as 0.
    uint8_t direct = 0;
    uint8_t step = 0;
    void Bind(FxFields& b) override { b("direct", direct)("step", step)("id", id); }
};
FX_PLAIN_CLASS(RUDPtzResponse, FxResponse);

// The URI ends with '?', the pairs stand in the body. Its answer is the preset-point answer of
// the client's own operation.
class RUDPointRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDPointRequest();
    char devid[32] = {};
    uint32_t channelno = 0;
    uint32_t clientid = 0;
    uint8_t point = 0;
    char filename[64] = {};
    uint8_t type = 0;
    void Bind(FxFields& b) override
    {
        // The two byte-sized fields, type and point, are bound ahead of clientid and devid;
        // filename comes last although type is declared after it.
        b("channelno", channelno)("type", type)("point", point)("clientid", clientid)("devid", devid)("filename",
                                                                                                      filename);
    }
};
