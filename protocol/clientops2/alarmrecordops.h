// The alarm records the CMS keeps: the operator's handling of an alarm ("cuAlarmUpdate"),
// searching records ("cuQueryAlarm", answered with a list of ALARM_RECORD_ENTRY), counting them
// ("cuQueryAlarmCount", answered with a small XML document) and the system alarms the CMS sends
// ("cuSystemAlarm"; the client does not answer). Fields are public: the CMS session fills them
// before Encode and reads them after Decode. Times are seconds since 1970.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/clientops2/alarmrecordentry.h"
#include "protocol/clientops2/entrylist.h"
#include "protocol/further/furthercodec.h"
#include "protocol/rud/rudmessage.h"

// 108 "cuAlarmUpdate": form body channelno, devid, type, status, alarmLevel, alarmTime, userId,
// username, confirmTime, message. Encode clears the body first, so it can be repeated.
class CFLCUAlarmUpdateRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUAlarmUpdateRequest();
    void Bind(FxFields& b) override
    {
        b("channelno", channelno)("devid", devid)("type", type)("status", status)("alarmLevel", alarmLevel)(
            "alarmTime", alarmTime)("userId", userId)("username", username)("confirmTime", confirmTime)("message",
                                                                                                        message);
    }

    uint32_t channelno = 0;
    char devid[32] = {};
    uint32_t type = 0;
    uint32_t status = 0;  // the new handling state, 0 to 255
    uint32_t alarmLevel = 0;
    uint32_t alarmTime = 0;
    uint32_t userId = 0;  // the client id
    char username[64] = {};
    uint32_t confirmTime = 0;
    char message[1024] = {};  // the operator's note
};

class CFLCUAlarmUpdateResponse : public FxResponse {
public:
    using Base = FxResponse;
    CFLCUAlarmUpdateResponse();
};

// 109 "cuQueryAlarm": form body userId, devid, channelno, startTime, endtime, alarmLevel, source,
// devtype, type, planname, firstNo, count.
class CFLCUQueryAlarmRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUQueryAlarmRequest();
    void Bind(FxFields& b) override
    {
        b("userId", userId)("devid", devid)("channelno", channelno)("startTime", startTime)("endtime", endtime)(
            "alarmLevel", alarmLevel)("source", source)("devtype", devtype)("type", type)("planname", planname)(
            "firstNo", firstNo)("count", count);
    }

    uint32_t userId = 0;
    char devid[32] = {};
    uint32_t channelno = 0;
    uint32_t startTime = 0;
    uint32_t endtime = 0;
    uint32_t alarmLevel = 0;
    uint32_t source = 0;
    uint32_t type = 0;
    uint32_t devtype = 0;
    uint32_t firstNo = 0;
    uint32_t count = 0;
    char planname[512] = {};
};

// The body is a list of ALARM_RECORD_ENTRY that replaces the kept result.
class CFLCUQueryAlarmResponse : public FxResponse {
public:
    using Base = FxResponse;
    CFLCUQueryAlarmResponse();
};

// 171 "cuQueryAlarmCount": form body userId, devid, channelno, startTime, endtime, alarmLevel,
// source, devtype, alarmtype, type, planname, ending with "&".
class CFLCUQueryAlarmCountRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUQueryAlarmCountRequest();
    void Bind(FxFields& b) override
    {
        b("userId", userId)("devid", devid)("channelno", channelno)("startTime", startTime)("endtime", endtime)(
            "alarmLevel", alarmLevel)("source", source)("devtype", devtype)("alarmtype", alarmtype)("type", type)(
            "planname", planname);
    }

    uint32_t userId = 0;
    char devid[32] = {};
    uint32_t channelno = 0;
    uint32_t startTime = 0;
    uint32_t endtime = 0;
    uint32_t alarmLevel = 0;
    uint32_t source = 0;
    uint32_t alarmtype = 0;
    uint32_t devtype = 0;
    uint32_t type = 0;
    char planname[512] = {};
};

// The count answer: <result count="N"><plan name="..."/>...</result>, read and written with
// CXmlMsgDoc; a missing result, count or plan name fails the decode. Its values are attributes
// and a list, not named fields: this class keeps a codec of its own.
class CFLCUQueryAlarmCountResponse : public RUDMessageResponse {
public:
    CFLCUQueryAlarmCountResponse();
    int Encode() override;
    int Decode(const char* data, int length) override;

    int32_t count = -1;
    std::vector<std::string> planNames;  // in document order
};

// 145 "cuSystemAlarm" from the CMS: form body id, type, status, subType, alarmLevel, alarmTime,
// message.
class CFLCUSystemAlarmRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUSystemAlarmRequest();
    void Bind(FxFields& b) override
    {
        b("id", id)("type", type)("status", status)("subType", subType)("alarmLevel", alarmLevel)(
            "alarmTime", alarmTime)("message", message);
    }

    uint32_t id = 0;  // the alarm's id
    uint32_t type = 0;
    uint32_t subType = 0;
    uint32_t alarmLevel = 0;
    uint32_t alarmTime = 0;
    uint32_t status = 0;
    char message[4096] = {};
};

class CFLCUSystemAlarmResponse : public FxResponse {
public:
    using Base = FxResponse;
    CFLCUSystemAlarmResponse();
};
