// Further operations of the platform's function servers: alarm schemes, server information,
// resources and logins, the picture server, picture storage plans, vehicle surveys, ITC devices,
// alarm recording and record locks, system reports and the matrix server. Fields in wire order.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "protocol/further/furtherserverops.h"

// --- Alarm-scheme server -------------------------------------------------------------------

class RUDGetAlarmSchemeRequest : public FxRequest {
public:
    using Base = FxRequest;
    // The constructor is defined through FX_DEFINE in furtherplatformops.cpp, which ties the class
    // to the descriptor of its operation. The other message classes here that declare a
    // constructor follow the same pattern.
    RUDGetAlarmSchemeRequest();
    // Signed and 64 bits wide, so both -5 and 4294967296 come through decoding unchanged.
    int64_t Time = 0;
    uint32_t SchemeID = 0;
    uint32_t Type = 0;
    // One binding serves both directions: Encode writes the fields in this order, and Decode
    // stores received values in the same members. A fresh request gives
    // "Time=0&SchemeID=0&Type=0".
    void Bind(FxFields& b) override { b("Time", Time)("SchemeID", SchemeID)("Type", Type); }
};
FX_PLAIN_CLASS(RUDGetAlarmSchemeResponse, FxResponse);

class RUDNotifyAlarmSchemeInfoRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDNotifyAlarmSchemeInfoRequest();
    uint32_t SchemeID = 0;
    // Text here, while the change request below has a number under the same key. "changed" is kept
    // as it is in this class and becomes 0 in the other.
    std::string NotifyType;
    uint32_t State = 0;
    void Bind(FxFields& b) override { b("SchemeID", SchemeID)("NotifyType", NotifyType)("State", State); }
};
FX_PLAIN_CLASS(RUDNotifyAlarmSchemeInfoResponse, FxResponse);

class RUDNotifyAlarmSchemeChangeRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDNotifyAlarmSchemeChangeRequest();
    uint32_t SchemeID = 0;
    // Must stay numeric to match its key's use in this message; text without digits is accepted
    // and reads as 0.
    uint32_t NotifyType = 0;
    uint32_t State = 0;
    void Bind(FxFields& b) override { b("SchemeID", SchemeID)("NotifyType", NotifyType)("State", State); }
};
FX_PLAIN_CLASS(RUDNotifyAlarmSchemeChangeResponse, FxResponse);

// Nothing of it travels; the values are held for the peer's use.
class RUDSetAlarmEnableRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDSetAlarmEnableRequest();
    // No Bind names these members, so they keep their values even when a received body contains
    // "value1=4".
    uint32_t value1 = 0;
    uint32_t value2 = 0;
    std::vector<uint8_t> data;
};
FX_PLAIN_CLASS(RUDSetAlarmEnableResponse, FxResponse);

class RUDReportAlarmRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDReportAlarmRequest();
    // A std::string has no fixed limit, so an id of 300 characters is kept in full, unlike the
    // char arrays of the picture and storage requests.
    std::string DeviceID;
    uint32_t Channel = 0;
    uint32_t Type = 0;
    uint32_t Status = 0;
    int64_t Time = 0;
    uint32_t DeviceType = 0;
    void Bind(FxFields& b) override
    {
        // The order differs from the query below: here the device id opens the list, there Action
        // does.
        b("DeviceID", DeviceID)("Channel", Channel)("Type", Type)("Status", Status)("Time", Time)("DeviceType",
                                                                                                  DeviceType);
    }
};
FX_PLAIN_CLASS(RUDReportAlarmResponse, FxResponse);

class RUDQueryAlarmRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDQueryAlarmRequest();
    uint32_t Action = 0;
    std::string DeviceID;
    uint32_t Channel = 0;
    uint32_t Type = 0;
    int64_t StartTime = 0;
    int64_t EndTime = 0;
    // Sent as 100 unless the caller sets something else. A received "MaxCount=" without a value
    // gives 0, not this default.
    uint32_t MaxCount = 100;
    void Bind(FxFields& b) override
    {
        b("Action", Action)("DeviceID", DeviceID)("Channel", Channel)("Type", Type)("StartTime", StartTime)(
            "EndTime", EndTime)("MaxCount", MaxCount);
    }
};

// A bare answer: its values never travel.
class RUDQueryAlarmResponse : public FxResponse {
public:
    using Base = FxResponse;
    RUDQueryAlarmResponse();
    uint32_t value1 = 0;
    uint32_t value2 = 0;
    uint32_t value3 = 0;
    uint32_t value4 = 0;
    std::vector<uint8_t> result;
};

// A message without fields of its own needs no Bind, so the macro declares the whole class.
FX_PLAIN_CLASS(RUDNotifyReportAlarmCloseRequest, FxRequest);
FX_PLAIN_CLASS(RUDNotifyReportAlarmCloseResponse, FxResponse);

// --- Server information, resources, login, EAS heartbeat -----------------------------------

class RUDGetServerInfoRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDGetServerInfoRequest();
    uint32_t Type = 0;
    void Bind(FxFields& b) override { b("Type", Type); }
};

// The platform's servers: per unit id, address to port.
class RUDGetServerInfoResponse : public FxResponse {
public:
    using Base = FxResponse;
    // Decode's result for a "ServerInfo" element without its "unitID".
    static constexpr int kMissingUnitId = -202;
    RUDGetServerInfoResponse();
    // Overridden together with Decode because the nested map cannot be bound key by key. The two
    // must agree on the element names and on the "address:port" text.
    int Encode() override;
    int Decode(const char* data, int length) override;

    // Stays as it was when the answer has no ServerType element or an empty one; that is not an
    // error.
    uint32_t ServerType = 0;
    // The outer key is the signed unit id and the inner map leads from address to port. An address
    // occurs once per unit, so the last port read wins, and the sorting fixes the order in which
    // Encode writes.
    std::map<int32_t, std::map<std::string, int32_t>> servers;
};

class RUDNotifyServerInfoChangeRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDNotifyServerInfoChangeRequest();
    uint32_t Type = 0;
    void Bind(FxFields& b) override { b("Type", Type); }
};
FX_PLAIN_CLASS(RUDNotifyServerInfoChangeResponse, FxResponse);

class RUDGetResourceRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDGetResourceRequest();
    std::string ResURL;
    void Bind(FxFields& b) override { b("ResURL", ResURL); }
};
FX_PLAIN_CLASS(RUDGetResourceResponse, FxResponse);

FX_PLAIN_CLASS(RUDSendResourceRequest, FxRequest);
FX_PLAIN_CLASS(RUDSendResourceResponse, FxResponse);

class RUDLoginRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDLoginRequest();
    uint32_t Expires = 0;
    uint32_t Param = 0;
    void Bind(FxFields& b) override { b("Expires", Expires)("Param", Param); }
};
FX_PLAIN_CLASS(RUDLoginResponse, FxResponse);

class CFLEASHeartBeatRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLEASHeartBeatRequest();
    uint32_t easId = 0;
    uint32_t sessionkey = 0;
    uint32_t expires = 0;
    void Bind(FxFields& b) override { b("easId", easId)("sessionkey", sessionkey)("expires", expires); }
};

class CFLEASHeartBeatResponse : public FxResponse {
public:
    using Base = FxResponse;
    CFLEASHeartBeatResponse();
    uint32_t easId = 0;
    uint32_t sessionkey = 0;
    uint32_t time = 0;
    uint32_t expires = 0;
    // The answer repeats the fields of the request and puts time between sessionkey and expires.
    void Bind(FxFields& b) override { b("easId", easId)("sessionkey", sessionkey)("time", time)("expires", expires); }
};

// --- Picture server ------------------------------------------------------------------------

// The password travels in clear text because the picture server expects it so.
class RUDLoginPtsRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDLoginPtsRequest();
    // Holds 63 characters and the terminator, as does the password.
    char username[64] = {};
    char password[64] = {};
    void Bind(FxFields& b) override { b("username", username)("password", password); }
};

class RUDLoginPtsResponse : public FxResponse {
public:
    using Base = FxResponse;
    RUDLoginPtsResponse();
    uint32_t sessionkey = 0;
    uint32_t heartbeat = 0;
    // All three elements are expected in the answer. Without "useless" decoding returns -1, though
    // sessionkey and heartbeat are filled by then. That last member is inherited, not declared
    // here.
    void Bind(FxFields& b) override { b("sessionkey", sessionkey)("heartbeat", heartbeat)("useless", useless); }
};

FX_PLAIN_CLASS(RUDNotifyPtsListRequest, FxRequest);

class RUDNotifyPtsListResponse : public FxResponse {
public:
    using Base = FxResponse;
    RUDNotifyPtsListResponse();
    uint32_t result = 0;
    void Bind(FxFields& b) override { b("result", result); }
};

class RUDNotifyPtsPictureInfoRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDNotifyPtsPictureInfoRequest();
    // An id longer than 49 characters is cut when it is decoded, since the last byte holds the
    // terminator.
    char devid[50] = {};
    uint32_t devChnId = 0;
    char chnId[50] = {};
    char devName[50] = {};
    char devChnName[50] = {};
    char carNum[32] = {};
    uint32_t carNumType = 0;
    uint32_t carNumColor = 0;
    uint32_t carSpeed = 0;
    uint32_t carType = 0;
    uint32_t carColor = 0;
    uint32_t carLen = 0;
    uint32_t carDirect = 0;
    uint32_t wayId = 0;
    // 64 bits wide, so a value such as 6000000000 is not cut.
    uint64_t captureTime = 0;
    uint32_t picGroupStoreID = 0;
    // The one number here that does not start at 0: unless the caller changes it, the request says
    // "isNeedStore=1".
    uint32_t isNeedStore = 1;
    uint32_t isStored = 0;
    char captureOrg[50] = {};
    char optOrg[50] = {};
    char opteUser[50] = {};
    char optNote[255] = {};
    // Six rows, bound in a loop to the keys img0Path to img5Path. The row count, the key table and
    // the loop limit in the source file have to change together.
    char imgPath[6][256] = {};
    void Bind(FxFields& b) override;
};

class RUDNotifyPtsPictureInfoResponse : public FxResponse {
public:
    using Base = FxResponse;
    RUDNotifyPtsPictureInfoResponse();
    uint32_t result = 0;
    void Bind(FxFields& b) override { b("result", result); }
};

class CFLFUNPtsWorkNotifyRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLFUNPtsWorkNotifyRequest();
    uint32_t workNotify = 0;
    // The descriptor adds an ampersand behind this single pair, so the body reads "workNotify=1&".
    void Bind(FxFields& b) override { b("workNotify", workNotify); }
};
FX_PLAIN_CLASS(CFLFUNPtsWorkNotifyResponse, FxResponse);

class CPtsRtpToPtsReq : public FxRequest {
public:
    using Base = FxRequest;
    CPtsRtpToPtsReq();
    char cameraid[32] = {};
    char ip[20] = {};
    uint32_t port = 0;
    char alias[32] = {};
    void Bind(FxFields& b) override { b("cameraid", cameraid)("ip", ip)("port", port)("alias", alias); }
};

class CPtsRtpToPtsRes : public FxResponse {
public:
    using Base = FxResponse;
    CPtsRtpToPtsRes();
    uint32_t result = 0;
    // The same size as cameraid in the request, so an id that fits there also fits here.
    char cameraid[32] = {};
    void Bind(FxFields& b) override { b("result", result)("cameraid", cameraid); }
};

// --- Picture storage plans and ways --------------------------------------------------------

class RUDPlanStorageRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDPlanStorageRequest();
    char id[32] = {};
    uint32_t channelno = 0;
    uint32_t bPause = 0;
    void Bind(FxFields& b) override { b("id", id)("channelno", channelno)("bPause", bPause); }
};
FX_PLAIN_CLASS(RUDPlanStorageResponse, FxResponse);

class RUD_FUN_WayRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUD_FUN_WayRequest();
    char id[32] = {};
    uint32_t channelno = 0;
    // The largest text field of these requests. A value of 5000 characters is cut to 4095.
    char way[4096] = {};
    void Bind(FxFields& b) override { b("id", id)("channelno", channelno)("way", way); }
};
FX_PLAIN_CLASS(RUD_FUN_WayResponse, FxResponse);

class RUDUpdatePlanStorageRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDUpdatePlanStorageRequest();
    char id[32] = {};
    uint32_t channelno = 0;
    uint32_t planId = 0;
    uint32_t enable = 0;
    uint32_t type = 0;
    // Room for 13 characters and the terminator; a longer text loses its end.
    char weekday[14] = {};
    uint64_t startTime = 0;
    // Spelled with a lower-case t, unlike startTime, and the key on the wire has the same
    // spelling. Changing one of them to match the other would change the message.
    uint64_t endtime = 0;
    void Bind(FxFields& b) override
    {
        b("id", id)("channelno", channelno)("planId", planId)("enable", enable)("type", type)("weekday", weekday)(
            "startTime", startTime)("endtime", endtime);
    }
};
FX_PLAIN_CLASS(RUDUpdatePlanStorageResponse, FxResponse);

class RUDDeletePlanStorageRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDDeletePlanStorageRequest();
    char id[32] = {};
    uint32_t channelno = 0;
    uint32_t planId = 0;
    // The body ends in an ampersand: a fresh request gives "id=&channelno=0&planId=0&".
    void Bind(FxFields& b) override { b("id", id)("channelno", channelno)("planId", planId); }
};
FX_PLAIN_CLASS(RUDDeletePlanStorageResponse, FxResponse);

// --- Vehicle surveys -----------------------------------------------------------------------

// The survey record that the add and the modify request share.
class FxSurveyRequest : public FxRequest {
public:
    using FxRequest::FxRequest;
    // Cut to 29 characters when decoded, so 40 characters lose the last eleven.
    char optSurvet[30] = {};
    uint32_t surveyId = 0;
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
    // Both dates are 64 bits wide; 5000000000 is read back unchanged.
    uint64_t beginDate = 0;
    uint64_t endDate = 0;
    char identify[128] = {};
    char ownName[128] = {};
    char ownAddr[128] = {};
    char ownPhone[128] = {};
    char optNote[128] = {};
    char orderlyPhone[32] = {};
    // The shortest text of the survey, with room for 15 characters, while the phone numbers on
    // either side have room for 31.
    char linkMan[16] = {};
    char linkmanPhone[32] = {};
    char oriUrl[512] = {};
    // Defined once for both derived requests, which therefore send the same 32 pairs in the same
    // order.
    void Bind(FxFields& b) override;
};

class CFLFUNSingleSurAddRequest : public FxSurveyRequest {
public:
    using Base = FxSurveyRequest;
    // Adds nothing but its constructor, which selects the operation; fields and binding come from
    // the shared base.
    CFLFUNSingleSurAddRequest();
};
FX_PLAIN_CLASS(CFLFUNSingleSurAddResponse, FxResponse);

class CFLFUNSingleSurModRequest : public FxSurveyRequest {
public:
    using Base = FxSurveyRequest;
    // The modify request differs from the add request in its operation id alone, so a field added
    // to the base reaches both.
    CFLFUNSingleSurModRequest();
};
FX_PLAIN_CLASS(CFLFUNSingleSurModResponse, FxResponse);

// Nothing of it travels.
class CFLFUNBatchSurveyRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLFUNBatchSurveyRequest();
    // These members have no binding, so a fresh request goes out as an address ending in a
    // question mark with a content length of 0.
    char surveyText[30] = {};
    uint32_t value1 = 0;
    uint32_t value2 = 0;
    std::vector<uint8_t> data;
    std::string dataText;
};
FX_PLAIN_CLASS(CFLFUNBatchSurveyResponse, FxResponse);

class CFLFUNSurveyCompleteRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLFUNSurveyCompleteRequest();
    uint32_t surComplete = 0;
    // Written with an ampersand at the end, and "surComplete=1&" is also accepted when it is
    // received.
    void Bind(FxFields& b) override { b("surComplete", surComplete); }
};
FX_PLAIN_CLASS(CFLFUNSurveyCompleteResponse, FxResponse);
