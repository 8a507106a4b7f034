// Further operations of other client types: doors, cars, environment and diagnosis, people
// counting, look-ups, alarm hosts and catalogues, alarm reports, device settings and tracking.
// Fields are listed in wire order; Bind gives each its key.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "protocol/further/furthercodec.h"

// A class without fields of its own.
#define FX_PLAIN_CLASS(Class, BaseClass) \
    class Class : public BaseClass {     \
    public:                              \
        using Base = BaseClass;          \
        Class();                         \
    }

// --- Doors ---------------------------------------------------------------------------------

class CFLCUDoorProgramRequest : public FxLargeRequest {
public:
    // The base constructor takes the name of a container element, and the keys bound below become
    // elements inside it. WriteBody and ReadBody of FxLargeRequest both go through this one Bind,
    // so a key added or renamed here changes writing and reading together.
    CFLCUDoorProgramRequest();
    uint32_t UserId = 0;
    // Room for 31 characters and the terminator; a longer value is cut when it is read.
    char DeviceId[32] = {};
    uint32_t Type = 0;
    uint32_t StartTime = 0;
    uint32_t EndTime = 0;
    void Bind(FxFields& b) override
    {
        b("UserId", UserId)("DeviceId", DeviceId)("Type", Type)("StartTime", StartTime)("EndTime", EndTime);
    }
};
// The macro declares just the Base alias and a constructor. A reply that gains a value of its own
// can't stay with it: it needs a full class with a member and a Bind, like
// CFLCUQueryDoorCameraResponse below.
FX_PLAIN_CLASS(CFLCUDoorProgramResponse, FxResponse);

class CFLCUQueryDoorCameraRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUQueryDoorCameraRequest();
    char cameraid[32] = {};
    void Bind(FxFields& b) override { b("cameraid", cameraid); }
};

class CFLCUQueryDoorCameraResponse : public FxResponse {
public:
    using Base = FxResponse;
    CFLCUQueryDoorCameraResponse();
    // Starts empty, and decoding stores into it when the reply brings text for the key. On a fresh
    // object an empty cameraid after a successful decode therefore means that the key was absent
    // or had no text.
    char cameraid[32] = {};
    void Bind(FxFields& b) override { b("cameraid", cameraid); }
};

class CFLCUSetDoorAuthRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUSetDoorAuthRequest();
    char doorID[64] = {};
    char cardID[64] = {};
    uint32_t tgID = 0;
    uint32_t status = 0;
    // The two numbers have no flags, so they are written even when they are 0; a receiver can't
    // tell an unset tgID from one that was set to 0.
    void Bind(FxFields& b) override { b("doorID", doorID)("cardID", cardID)("tgID", tgID)("status", status); }
};
FX_PLAIN_CLASS(CFLCUSetDoorAuthResponse, FxResponse);

class CFLCUGetDoorAuthRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUGetDoorAuthRequest();
    char doorID[64] = {};
    char cardID[64] = {};
    void Bind(FxFields& b) override { b("doorID", doorID)("cardID", cardID); }
};

// One authorisation of a card on a door.
struct FxDoorAuthItem {
    int32_t tgId = 0;
    char tgName[128] = {};
    char subName[128] = {};
    int32_t weekDay = 0;
    char BT[32] = {};
    char ET[32] = {};
    int32_t HS = 0;
    // The item is no message, so this Bind is an ordinary method that its user must call. FxFields
    // keeps plain pointers to the bound members, so the item must stay alive and in place for as
    // long as the FxFields is in use.
    void Bind(FxFields& b)
    {
        b("tgId", tgId)("tgName", tgName)("subName", subName)("weekDay", weekDay)("BT", BT)("ET", ET)("HS", HS);
    }
};

class CFLCUGetDoorAuthResponse : public FxLargeResponse {
public:
    using Base = FxLargeResponse;
    CFLCUGetDoorAuthResponse();
    // A reply can hold any number of items, which a fixed Bind list can't express, so the class
    // overrides both body methods. The two must agree on element names and nesting, or a reply
    // written by one side is not understood by the other.
    int WriteBody(CXmlMsgDoc& doc) override;
    int ReadBody(CXmlMsgDoc& doc) override;
    std::list<FxDoorAuthItem> items;
};

class CFLCUDelDoorAuthRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUDelDoorAuthRequest();
    char doorID[64] = {};
    char cardID[64] = {};
    // Unlike the set request, this one carries no tgID: door and card are all that it can name.
    void Bind(FxFields& b) override { b("doorID", doorID)("cardID", cardID); }
};
FX_PLAIN_CLASS(CFLCUDelDoorAuthResponse, FxResponse);

// --- Cars ----------------------------------------------------------------------------------

class CFLCUCarInfoRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUCarInfoRequest();
    char cameraid[32] = {};
    uint32_t type = 0;
    uint32_t streamtype = 0;
    char msg1[256] = {};
    void Bind(FxFields& b) override
    {
        // Flags acts on the field added last, so msg1 alone is optional. As pairs, an empty msg1
        // is left out, key and all: "cameraid=7&type=1&streamtype=0". The numbers before it are
        // written even when they are 0.
        b("cameraid", cameraid)("type", type)("streamtype", streamtype)("msg1", msg1).Flags(kFxOptional);
    }
};

class CFLCUCarInfoResponse : public FxResponse {
public:
    using Base = FxResponse;
    CFLCUCarInfoResponse();
    char ip[20] = {};
    uint32_t port = 0;
    // The signed 8-bit and 16-bit fields of this reply are sign-extended and written as unsigned
    // 32-bit numbers. A rate of -1 goes out as "4294967295" and is narrowed back to -1 by the
    // decoder.
    int16_t rate = 0;
    int16_t type = 0;
    int8_t stum = 0;
    uint32_t protocol = 0;
    int16_t stumport = 0;
    int16_t model = 0;
    int16_t manufacturer = 0;
    uint32_t session = 0;
    uint32_t token = 0;
    char url[512] = {};
    char username[64] = {};
    char password[64] = {};
    void Bind(FxFields& b) override
    {
        b("ip", ip).Keep(15)("port", port)("rate", rate)("type", type)("stum", stum)("protocol", protocol)(
            "stumport", stumport)("model", model)("manufacturer", manufacturer)("session", session)("token", token)(
            "url", url)("username", username)("password", password);
    }
};

class CFLCUStopCarInfoRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUStopCarInfoRequest();
    uint32_t session = 0;
    // The filler inherited from the base is bound like any other field here, so it goes out as a
    // pair after session and is read back by its key. Requests of the FillerOnly form get theirs
    // from the codec instead, without a Bind.
    void Bind(FxFields& b) override { b("session", session)("useless", useless); }
};
FX_PLAIN_CLASS(CFLCUStopCarInfoResponse, FxResponse);

class CFLCUQueryCarInfoRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUQueryCarInfoRequest();
    char cameraid[32] = {};
    void Bind(FxFields& b) override { b("cameraid", cameraid); }
};

class CFLCUQueryCarInfoResponse : public FxResponse {
public:
    using Base = FxResponse;
    CFLCUQueryCarInfoResponse();
    char name[64] = {};
    uint32_t gender = 0;
    char department[32] = {};
    char mobile[32] = {};
    char phone[32] = {};
    char remark[512] = {};
    char url[512] = {};
    // The order of these calls is the order on the wire. Keys are matched by name when read, so a
    // reordering still decodes here but changes the text that other programs receive.
    void Bind(FxFields& b) override
    {
        b("name", name)("gender", gender)("department", department)("mobile", mobile)("phone", phone)("remark", remark)(
            "url", url);
    }
};

class CFLCUSaveCarInfoRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUSaveCarInfoRequest();
    // The card and door texts hold 31 characters here but 63 in the door authorisation requests
    // above, so a longer identifier that fits there is cut when this request is decoded.
    char cardID[32] = {};
    char doorID[32] = {};
    uint32_t time = 0;
    uint32_t id = 0;
    char name[64] = {};
    char url[512] = {};
    char remark[512] = {};
    void Bind(FxFields& b) override
    {
        b("cardID", cardID)("doorID", doorID)("time", time)("id", id)("name", name)("url", url)("remark", remark);
    }
};
FX_PLAIN_CLASS(CFLCUSaveCarInfoResponse, FxResponse);

// --- Environment and diagnosis ------------------------------------------------------------

class CFLCUEnvReportRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUEnvReportRequest();
    char id[32] = {};
    uint32_t devtype = 0;
    uint32_t subType = 0;
    uint32_t dataType = 0;
    // A plain number of its own: nothing in Bind derives it from message, so the sender must set
    // both. As message is handled as text, it ends at the first zero byte whatever length says.
    uint32_t length = 0;
    char message[256] = {};
    void Bind(FxFields& b) override
    {
        b("id", id)("devtype", devtype)("subType", subType)("dataType", dataType)("length", length)("message", message);
    }
};
FX_PLAIN_CLASS(CFLCUEnvReportResponse, FxResponse);

class CFLCUEnvQueryRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUEnvQueryRequest();
    uint32_t userId = 0;
    char id[32] = {};
    uint32_t devtype = 0;
    uint32_t subType = 0;
    uint32_t startTime = 0;
    uint32_t endtime = 0;
    void Bind(FxFields& b) override
    {
        // Keys are compared with case, and the two times differ in style: "startTime" but
        // "endtime". Spelling the second "endTime" would leave the field at its old value on
        // decoding.
        b("userId", userId)("id", id)("devtype", devtype)("subType", subType)("startTime", startTime)("endtime",
                                                                                                      endtime);
    }
};

// One reading of an environment device.
struct FxEnvItem {
    int32_t DataType = 0;
    // Sent beside Data and not used to cut or extend it; Data is bound as text and ends at its
    // terminator.
    int32_t DataLen = 0;
    char Data[256] = {};
    void Bind(FxFields& b) { b("DataType", DataType)("DataLen", DataLen)("Data", Data); }
};

class CFLCUEnvQueryResponse : public FxLargeResponse {
public:
    using Base = FxLargeResponse;
    CFLCUEnvQueryResponse();
    // Rows go through items, one FxEnvItem for each reading, so the body is written and read by
    // these overrides and not by a Bind of the message.
    int WriteBody(CXmlMsgDoc& doc) override;
    int ReadBody(CXmlMsgDoc& doc) override;
    std::list<FxEnvItem> items;
};

class CFLCUQueryDiagnosisIdRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUQueryDiagnosisIdRequest();
    char id[32] = {};
    void Bind(FxFields& b) override { b("id", id); }
};
FX_PLAIN_CLASS(CFLCUQueryDiagnosisIdResponse, FxResponse);

class CFLCUQueryDiagnosisCountRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUQueryDiagnosisCountRequest();
    char id[32] = {};
    uint32_t diagnosisId = 0;
    char diagDeviceId[260] = {};
    uint32_t startTime = 0;
    uint32_t endtime = 0;
    // The largest 32-bit value, not 0, is the default. It is written as "4294967295" when the
    // caller sets nothing, and it stays in place when a decoded request has no channelno pair.
    uint32_t channelno = 4294967295u;
    std::vector<std::string> diagType;  // one "diagType" pair per item, between endtime and channelno
    void Bind(FxFields& b) override
    {
        // The 260 bounds the text of each list item, because a vector has no array size to take a
        // width from. Two items "a" and "b" are written as "diagType=a&diagType=b", an empty list
        // writes nothing, and decoding appends one item per pair to what the vector already holds.
        b("id", id)("diagnosisId", diagnosisId)("diagDeviceId", diagDeviceId)("startTime", startTime)(
            "endtime", endtime)("diagType", diagType, 260)("channelno", channelno);
    }
};
FX_PLAIN_CLASS(CFLCUQueryDiagnosisCountResponse, FxResponse);

class CFLCUQueryDiagnosisInfoRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUQueryDiagnosisInfoRequest();
    char id[32] = {};
    uint32_t querySession = 0;
    uint32_t count = 0;
    uint32_t beginNum = 0;
    // Here count goes before beginNum, whereas CFLCUQueryPersonCountRequest has them the other way
    // round. Keep both orders when copying code between the two.
    void Bind(FxFields& b) override { b("id", id)("querySession", querySession)("count", count)("beginNum", beginNum); }
};
FX_PLAIN_CLASS(CFLCUQueryDiagnosisInfoResponse, FxResponse);

class CFLCUStopQueryDiagnosisInfoRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUStopQueryDiagnosisInfoRequest();
    char id[32] = {};
    uint32_t querySession = 0;
    void Bind(FxFields& b) override { b("id", id)("querySession", querySession); }
};
FX_PLAIN_CLASS(CFLCUStopQueryDiagnosisInfoResponse, FxResponse);

// --- People counting -----------------------------------------------------------------------

class CFLCUStartQueryPersonCountRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUStartQueryPersonCountRequest();
    char id[32] = {};
    uint32_t channelno = 0;
    uint32_t startTime = 0;
    uint32_t endtime = 0;
    uint32_t granularity = 0;
    void Bind(FxFields& b) override
    {
        b("id", id)("channelno", channelno)("startTime", startTime)("endtime", endtime)("granularity", granularity);
    }
};

class CFLCUStartQueryPersonCountResponse : public FxResponse {
public:
    using Base = FxResponse;
    CFLCUStartQueryPersonCountResponse();
    // A total and a session in one reply: the query and stop requests below carry a querySession
    // too, so a caller has to hold on to this one between the calls.
    uint32_t count = 0;
    uint32_t querySession = 0;
    void Bind(FxFields& b) override { b("count", count)("querySession", querySession); }
};

class CFLCUQueryPersonCountRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUQueryPersonCountRequest();
    char id[32] = {};
    uint32_t querySession = 0;
    uint32_t beginNum = 0;
    uint32_t count = 0;
    // The beginNum and count pair lets the caller ask for part of the result at a time; both are
    // sent as they stand, with no check here against the total in the start reply.
    void Bind(FxFields& b) override { b("id", id)("querySession", querySession)("beginNum", beginNum)("count", count); }
};
FX_PLAIN_CLASS(CFLCUQueryPersonCountResponse, FxResponse);

class CFLCUStopQueryPersonCountRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUStopQueryPersonCountRequest();
    char id[32] = {};
    uint32_t querySession = 0;
    void Bind(FxFields& b) override { b("id", id)("querySession", querySession); }
};
FX_PLAIN_CLASS(CFLCUStopQueryPersonCountResponse, FxResponse);

class CFLCUQueryPersonsRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUQueryPersonsRequest();
    char devid[32] = {};
    uint32_t channelno = 0;
    // The order of the Bind calls decides the wire order, not that of the members: channelno goes
    // first here, while the reply below starts with devid.
    void Bind(FxFields& b) override { b("channelno", channelno)("devid", devid); }
};

class CFLCUQueryPersonsResponse : public FxResponse {
public:
    using Base = FxResponse;
    CFLCUQueryPersonsResponse();
    char devid[32] = {};
    uint32_t channelno = 0;
    uint32_t duenum = 0;
    uint32_t currentnum = 0;
    void Bind(FxFields& b) override
    {
        b("devid", devid)("channelno", channelno)("duenum", duenum)("currentnum", currentnum);
    }
};

// --- Look-ups ------------------------------------------------------------------------------

class CFLCUGetServerListRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUGetServerListRequest();
    uint32_t type = 0;
    void Bind(FxFields& b) override { b("type", type); }
};
FX_PLAIN_CLASS(CFLCUGetServerListResponse, FxResponse);

class CFLCUGetGroupRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUGetGroupRequest();
    uint32_t id = 0;
    uint32_t type = 0;
    // Signed, unlike its neighbours: -1 is written as "-1", not as "4294967295" as the 8-bit and
    // 16-bit signed fields are.
    int32_t subType = 0;
    char code[256] = {};
    // Bound like the others, so "reserved" keeps its place on the wire even while it is 0.
    // Dropping it from Bind would change the message.
    uint32_t reserved = 0;
    void Bind(FxFields& b) override
    {
        b("id", id)("type", type)("subType", subType)("code", code)("reserved", reserved);
    }
};
FX_PLAIN_CLASS(CFLCUGetGroupResponse, FxResponse);

class CFLCUGetDevDmsRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUGetDevDmsRequest();
    uint32_t id = 0;
    char devid[64] = {};
    uint32_t reserved = 0;
    void Bind(FxFields& b) override { b("id", id)("devid", devid)("reserved", reserved); }
};

class CFLCUGetDevDmsResponse : public FxResponse {
public:
    using Base = FxResponse;
    CFLCUGetDevDmsResponse();
    char dmsId[16] = {};
    char dmsAddr[512] = {};
    void Bind(FxFields& b) override { b("dmsId", dmsId)("dmsAddr", dmsAddr); }
};

// Neither class adds fields, so what tells this operation apart is the description that its
// constructor passes to the base.
FX_PLAIN_CLASS(CFLCUGetDomainInfoRequest, FxRequest);
FX_PLAIN_CLASS(CFLCUGetDomainInfoResponse, FxResponse);

class CFLCUGetDomainADSByIdRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUGetDomainADSByIdRequest();
    uint32_t type = 0;
    uint32_t id = 0;
    // As with CFLCUQueryPersonsRequest, Bind and not the declarations sets the order: id is
    // written before type.
    void Bind(FxFields& b) override { b("id", id)("type", type); }
};
FX_PLAIN_CLASS(CFLCUGetDomainADSByIdResponse, FxResponse);

class CFLCUCheckUdiskIdRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUCheckUdiskIdRequest();
    char id[128] = {};
    void Bind(FxFields& b) override { b("id", id); }
};

class CFLCUCheckUdiskIdResponse : public FxResponse {
public:
    using Base = FxResponse;
    CFLCUCheckUdiskIdResponse();
    // The default 0 also stands when a reply has no status pair, so 0 alone doesn't prove that the
    // other side sent one.
    uint32_t status = 0;
    void Bind(FxFields& b) override { b("status", status); }
};

// --- Alarm host and catalogues -------------------------------------------------------------

class CFLCUSetAlarmHostRequest : public FxLargeRequest {
public:
    // Binds the same five keys as CFLCUDoorProgramRequest. The operation and the container name
    // given to the base constructor are what can tell the two apart, so those must not be swapped.
    CFLCUSetAlarmHostRequest();
    uint32_t UserId = 0;
    char DeviceId[32] = {};
    uint32_t Type = 0;
    uint32_t StartTime = 0;
    uint32_t EndTime = 0;
    void Bind(FxFields& b) override
    {
        b("UserId", UserId)("DeviceId", DeviceId)("Type", Type)("StartTime", StartTime)("EndTime", EndTime);
    }
};
FX_PLAIN_CLASS(CFLCUSetAlarmHostResponse, FxResponse);

FX_PLAIN_CLASS(CFLCUAlarmTypeQueryRequest, FxRequest);

// One alarm type of the catalogue.
struct FxAlarmTypeItem {
    int32_t ATId = 0;
    char ATName[64] = {};
    char DeviceType[128] = {};
    int32_t ATCategory = 0;
    char BaseTypes[128] = {};
    char RemarkInfo[256] = {};
    int32_t ATSys = 0;
    // Each text is cut to its own array when read, for instance ATName to 63 characters and
    // RemarkInfo to 255, so widening one means changing just its member.
    void Bind(FxFields& b)
    {
        b("ATId", ATId)("ATName", ATName)("DeviceType", DeviceType)("ATCategory", ATCategory)("BaseTypes", BaseTypes)(
            "RemarkInfo", RemarkInfo)("ATSys", ATSys);
    }
};

class CFLCUAlarmTypeQueryResponse : public FxLargeResponse {
public:
    using Base = FxLargeResponse;
    CFLCUAlarmTypeQueryResponse();
    // The request has no fields to narrow the answer, and the whole catalogue goes through items,
    // which the two overrides write and read.
    int WriteBody(CXmlMsgDoc& doc) override;
    int ReadBody(CXmlMsgDoc& doc) override;
    std::list<FxAlarmTypeItem> items;
};

FX_PLAIN_CLASS(CFLCUDatetimeTemplateQueryRequest, FxRequest);

// One date-time template.
struct FxDateTimeTemplateItem {
    int32_t DTIId = 0;
    char DTIName[64] = {};
    char DTIRemark[256] = {};
    // The longest text of the template, with room for 511 characters and the terminator; it is
    // carried as text and not interpreted here.
    char DTIFlag[512] = {};
    void Bind(FxFields& b) { b("DTIId", DTIId)("DTIName", DTIName)("DTIRemark", DTIRemark)("DTIFlag", DTIFlag); }
};

class CFLCUDatetimeTemplateQueryResponse : public FxLargeResponse {
public:
    using Base = FxLargeResponse;
    CFLCUDatetimeTemplateQueryResponse();
    // Same arrangement as the alarm type catalogue: a list in the message and a matching pair of
    // overrides, which must be changed together.
    int WriteBody(CXmlMsgDoc& doc) override;
    int ReadBody(CXmlMsgDoc& doc) override;
    std::list<FxDateTimeTemplateItem> items;
};
