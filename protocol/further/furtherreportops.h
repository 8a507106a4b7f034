// Further operations of other client types: alarm reports with long pair bodies, channel
// settings, record status of a day and tracking.
#pragma once

#include "protocol/further/furtherclientops.h"

// --- Alarm reports (the body is zero-filled before the pairs) ------------------------------

class CFLCUDpAlarmRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUDpAlarmRequest();
    uint32_t type = 0;
    uint8_t status = 0;
    uint32_t channelno = 0;
    uint32_t alarmLevel = 0;
    uint32_t alarmTime = 0;
    uint32_t devtype = 0;
    char id[32] = {};
    char ptsIp[20] = {};
    char ptsIpy[20] = {};
    uint32_t carNumColor = 0;
    uint32_t carColor = 0;
    uint32_t logo = 0;
    uint32_t wayNo = 0;
    uint32_t picGroupStoreID = 0;
    // The one field of this class that does not start at zero or empty. A sender that never
    // touches it reports 1, so the other case has to be set explicitly.
    uint32_t isNeedStore = 1;
    uint32_t isStored = 0;
    // Six slots of 512 bytes; each takes a path of up to 511 characters and its terminating zero.
    // Unused slots stay empty strings.
    char imgPath[6][512] = {};
    // Held inline like imgPath, so the two arrays alone add 7168 bytes (3072 + 4096) to an object.
    // Mind this where requests are queued or the stack is small.
    char message[4096] = {};
    // The body is defined outside the class, unlike in the shorter classes below. A new member
    // needs an entry there too; otherwise it stays unbound and keeps its default.
    void Bind(FxFields& b) override;
};
FX_PLAIN_CLASS(CFLCUDpAlarmResponse, FxResponse);

// Repeats the device, picture and message fields of CFLCUDpAlarmRequest without deriving from it,
// so a change to a common field such as channelno or imgPath has to be made in both classes.
class CFLCUWantedAlarmRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUWantedAlarmRequest();
    uint32_t type = 0;
    uint8_t status = 0;
    uint32_t channelno = 0;
    uint32_t alarmLevel = 0;
    uint32_t alarmTime = 0;
    uint32_t devtype = 0;
    char id[32] = {};
    char ptsIp[20] = {};
    char ptsIpy[20] = {};
    char surveyId[32] = {};
    char optOrg[128] = {};
    char captureOrg[128] = {};
    char opteUser[128] = {};
    uint32_t optAlart = 0;
    uint32_t optLevel = 0;
    uint32_t optState = 0;
    uint32_t carType = 0;
    char carTypeName[128] = {};
    char carNum[128] = {};
    uint32_t carNumColor = 0;
    char carLicenName[128] = {};
    uint32_t carNumType = 0;
    char carnoTypeName[128] = {};
    uint32_t carColor = 0;
    char carPower[128] = {};
    uint32_t carLen = 0;
    char frameNo[128] = {};
    uint32_t bckColor = 0;
    uint32_t optType = 0;
    char identify[128] = {};
    char ownName[128] = {};
    char ownAddr[128] = {};
    char ownPhone[128] = {};
    char optNote[128] = {};
    char orderlyPhone[32] = {};
    // Much narrower than ownName: 15 bytes and the terminating zero. In UTF-8 text with three
    // bytes per character that is five characters.
    char linkMan[16] = {};
    char linkmanPhone[32] = {};
    char oriUrl[512] = {};
    uint32_t picGroupStoreID = 0;
    // Starts at 1, as in CFLCUDpAlarmRequest; all other members start at zero or empty.
    uint32_t isNeedStore = 1;
    uint32_t isStored = 0;
    uint32_t logo = 0;
    char imgPath[6][512] = {};
    char message[4096] = {};
    // Both dates are 64 bits wide, unlike alarmTime, so copying one into a uint32_t would cut off
    // values above 4294967295. Setting them on an outgoing request does not change its body.
    uint64_t beginDate = 0;  // read, never written
    uint64_t endDate = 0;    // read, never written
    void Bind(FxFields& b) override;
};
FX_PLAIN_CLASS(CFLCUWantedAlarmResponse, FxResponse);

class CFLCUMfAlarmRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUMfAlarmRequest();
    uint8_t type = 0;
    uint8_t status = 0;
    // One byte here, while the two requests above keep type and channelno in 32 bits. Assigning
    // channel 300 would leave 44 (300 - 256).
    uint8_t channelno = 0;
    uint32_t alarmLevel = 0;
    uint32_t alarmTime = 0;
    uint32_t devtype = 0;
    char id[32] = {};
    uint32_t mfAlarmMsg1 = 0;
    uint32_t mfAlarmMsg2 = 0;
    uint8_t omtype = 0;
    char message[4096] = {};
    void Bind(FxFields& b) override
    {
        b("type", type)("status", status)("channelno", channelno)("alarmLevel", alarmLevel)("alarmTime", alarmTime)(
            "devtype", devtype)("id", id)("mfAlarmMsg1", mfAlarmMsg1)("mfAlarmMsg2", mfAlarmMsg2)("omtype", omtype)(
            "message", message);
    }
};
FX_PLAIN_CLASS(CFLCUMfAlarmResponse, FxResponse);

// --- Channel settings, record status, tracking ---------------------------------------------

class CFLCUDeviceSetRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUDeviceSetRequest();
    uint32_t clientid = 0;
    uint32_t channelno = 0;
    // The four settings are single bytes, so each ranges from 0 to 255.
    // CFLCUQueryDeviceSettingResponse returns them in the same width.
    uint8_t stream = 0;
    uint8_t size = 0;
    uint8_t quality = 0;
    uint8_t rate = 0;
    char cameraid[32] = {};
    char devid[32] = {};
    void Bind(FxFields& b) override
    {
        b("clientid", clientid)("channelno", channelno)("stream", stream)("size", size)("quality", quality)(
            "rate", rate)("cameraid", cameraid)("devid", devid);
    }
};

// The body of the preset-point answer: client name and level are optional, the filler required.
class CFLCUDeviceSetResponse : public FxResponse {
public:
    using Base = FxResponse;
    CFLCUDeviceSetResponse();
    char clientname[64] = {};
    uint32_t level = 0;
    void Bind(FxFields& b) override
    {
        // Flags applies to the pair named just before it, which is why each optional field has its
        // own call. With the second call moved behind useless, level would become required and the
        // filler optional.
        b("clientname", clientname).Flags(kFxOptional)("level", level).Flags(kFxOptional)("useless", useless);
    }
};

// Carries the same four addressing fields as CFLCUDeviceSetRequest, but none of the settings.
class CFLCUQueryDeviceSettingRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUQueryDeviceSettingRequest();
    uint32_t clientid = 0;
    uint32_t channelno = 0;
    char cameraid[32] = {};
    char devid[32] = {};
    void Bind(FxFields& b) override
    {
        b("clientid", clientid)("channelno", channelno)("cameraid", cameraid)("devid", devid);
    }
};

class CFLCUQueryDeviceSettingResponse : public FxResponse {
public:
    using Base = FxResponse;
    CFLCUQueryDeviceSettingResponse();
    uint8_t rate = 0;
    uint8_t quality = 0;
    uint8_t size = 0;
    uint8_t stream = 0;
    // Names the settings in the reverse order of CFLCUDeviceSetRequest, which starts with stream
    // and ends its settings with rate. Do not copy one list over the other.
    void Bind(FxFields& b) override { b("rate", rate)("quality", quality)("size", size)("stream", stream); }
};

class CFLCUGetRecordStatusRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUGetRecordStatusRequest();
    char id[32] = {};
    uint32_t channelno = 0;
    uint32_t type = 0;
    // Room for nine characters and the terminating zero: eight digits such as 20240131 fit, while
    // 2024-01-31 would need eleven bytes.
    char data[10] = {};
    void Bind(FxFields& b) override { b("id", id)("channelno", channelno)("type", type)("data", data); }
};

class CFLCUGetRecordStatusResponse : public FxResponse {
public:
    using Base = FxResponse;
    CFLCUGetRecordStatusResponse();
    char day[128] = {};
    void Bind(FxFields& b) override { b("day", day); }
};

class CFLCUConIntelliTraclerRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUConIntelliTraclerRequest();
    char id[32] = {};
    uint32_t channelno = 0;
    uint32_t object = 0;
    // The edges are unsigned, so a rectangle reaching left of or above the origin cannot be
    // expressed: -1 would turn into 4294967295.
    uint32_t left = 0;
    uint32_t top = 0;
    uint32_t right = 0;
    uint32_t bottom = 0;
    void Bind(FxFields& b) override
    {
        b("id", id)("channelno", channelno)("object", object)("left", left)("top", top)("right", right)("bottom",
                                                                                                        bottom);
    }
};
FX_PLAIN_CLASS(CFLCUConIntelliTraclerResponse, FxResponse);
