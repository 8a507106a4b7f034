// What a device management server tells the client of its own accord over the DMS connection:
// device alarms and device messages, a device's online state, and a change of the user holding a
// camera's PTZ lock. The client answers the last two with a result-only answer.
#pragma once

#include <cstdint>

#include "protocol/clientops/ptzops.h"
#include "protocol/further/furthercodec.h"

// 62 "cuAlarm": type, status, channelno, alarmLevel, alarmTime, devtype, id, message. Not answered.
// A message holding "&" is cut there by the reader: the rest is read as further pairs.
class CFLCUAlarmRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUAlarmRequest();
    void Bind(FxFields& b) override
    {
        b("type", type)("status", status)("channelno", channelno)("alarmLevel", alarmLevel)("alarmTime", alarmTime)(
            "devtype", devtype)("id", id)("message", message);
    }

    uint32_t channelno = 0;
    char id[32] = {};
    uint32_t type = 0;  // 8 marks a device message
    uint8_t status = 0;
    uint32_t alarmLevel = 0;
    uint32_t alarmTime = 0;
    uint32_t devtype = 0;
    char message[4096] = {};
};

// 64 "cuDeviceStatus": status, id. Answered.
class CFLCUDeviceStatusRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUDeviceStatusRequest();
    void Bind(FxFields& b) override { b("status", status)("id", id); }

    char id[32] = {};
    uint8_t status = 0;  // 1 online
};

// 107 "cuPtzNotify": msgtype, level, channelno, id, clientname. Answered. msgtype comes from the
// last "msgtype" pair, 0 when there is none.
class CFLCUPtzNotifyRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUPtzNotifyRequest();
    void Bind(FxFields& b) override
    {
        b("msgtype", msgtype)
            .Flags(kFxZeroFirst)("level", level)("channelno", channelno)("id", id)("clientname", clientname);
    }

    char id[32] = {};
    uint32_t channelno = 0;
    uint32_t msgtype = 0;
    char clientname[kPtzClientNameSize] = {};  // the user who now holds the lock
    uint8_t level = 0;
};

// Result-only answers.
class CFLCUAlarmResponse : public FxResponse {
public:
    using Base = FxResponse;
    CFLCUAlarmResponse();
};

class CFLCUDeviceStatusResponse : public FxResponse {
public:
    using Base = FxResponse;
    CFLCUDeviceStatusResponse();
};

class CFLCUPtzNotifyResponse : public FxResponse {
public:
    using Base = FxResponse;
    CFLCUPtzNotifyResponse();
};
