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
#include "protocol/rud/rudmessage.h"

// 108 "cuAlarmUpdate": form body channelno, devid, type, status, alarmLevel, alarmTime, userId,
// username, confirmTime, message. Encode clears the body first, so it can be repeated.
class CFLCUAlarmUpdateRequest : public RUDMessageRequest {
public:
    CFLCUAlarmUpdateRequest();
    int Encode() override;
    int Decode(const char* data, int length) override;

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

class CFLCUAlarmUpdateResponse : public RUDMessageResponse {
public:
    CFLCUAlarmUpdateResponse();
    int Encode() override;
    int Decode(const char* data, int length) override;
};

// 109 "cuQueryAlarm": form body userId, devid, channelno, startTime, endtime, alarmLevel, source,
// devtype, type, planname, firstNo, count.
class CFLCUQueryAlarmRequest : public RUDMessageRequest {
public:
    CFLCUQueryAlarmRequest();
    int Encode() override;
    int Decode(const char* data, int length) override;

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
class CFLCUQueryAlarmResponse : public RUDMessageResponse {
public:
    CFLCUQueryAlarmResponse();
    int Encode() override;
    int Decode(const char* data, int length) override;
};

// 171 "cuQueryAlarmCount": form body userId, devid, channelno, startTime, endtime, alarmLevel,
// source, devtype, alarmtype, type, planname, ending with "&".
class CFLCUQueryAlarmCountRequest : public RUDMessageRequest {
public:
    CFLCUQueryAlarmCountRequest();
    int Encode() override;
    int Decode(const char* data, int length) override;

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
// CXmlMsgDoc; a missing result, count or plan name fails the decode.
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
class CFLCUSystemAlarmRequest : public RUDMessageRequest {
public:
    CFLCUSystemAlarmRequest();
    int Encode() override;
    int Decode(const char* data, int length) override;

    uint32_t id = 0;  // the alarm's id
    uint32_t type = 0;
    uint32_t subType = 0;
    uint32_t alarmLevel = 0;
    uint32_t alarmTime = 0;
    uint32_t status = 0;
    char message[4096] = {};
};

class CFLCUSystemAlarmResponse : public RUDMessageResponse {
public:
    CFLCUSystemAlarmResponse();
    int Encode() override;
    int Decode(const char* data, int length) override;
};
