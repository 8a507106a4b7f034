#include "protocol/clientops/notifyops.h"

#include <cstring>

#include "base/ov_api/ov_number.h"
#include "protocol/rud/rudcatalogue.h"
#include "protocol/rud/rudcodec.h"
#include "protocol/rud/rudoperationid.h"

RUD_DEFINE_CREATOR(CFLCUAlarmRequest)
RUD_DEFINE_CREATOR(CFLCUAlarmResponse)
RUD_DEFINE_CREATOR(CFLCUDeviceStatusRequest)
RUD_DEFINE_CREATOR(CFLCUDeviceStatusResponse)
RUD_DEFINE_CREATOR(CFLCUPtzNotifyRequest)
RUD_DEFINE_CREATOR(CFLCUPtzNotifyResponse)

// --- cuAlarm ---

CFLCUAlarmRequest::CFLCUAlarmRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_cuAlarm;
}

int CFLCUAlarmRequest::Encode()
{
    SetRequestUri(false);
    std::memset(body, 0, kBodySize);
    RUDFormBody form(*this);
    form.Num("type", type)
        .Num("status", status)
        .Num("channelno", channelno)
        .Num("alarmLevel", alarmLevel)
        .Num("alarmTime", alarmTime)
        .Num("devtype", devtype)
        .Text("id", id)
        .Text("message", message);
    form.Finish();
    return EncodePlain(*this);
}

int CFLCUAlarmRequest::Decode(const char* data, int length)
{
    return DecodeFormStrict(
        *this, data, length, 4224,
        {FieldU32("channelno", channelno), FieldText("id", id), FieldU32("type", type), FieldU8("status", status),
         FieldU32("alarmLevel", alarmLevel), FieldU32("alarmTime", alarmTime), FieldU32("devtype", devtype),
         FieldText("message", message)});
}

CFLCUAlarmResponse::CFLCUAlarmResponse()
{
    header.operation = RUDOP_cuAlarm;
}
int CFLCUAlarmResponse::Encode()
{
    return EncodeResult(*this);
}
int CFLCUAlarmResponse::Decode(const char* data, int length)
{
    return DecodeResult(*this, data, length);
}

// --- cuDeviceStatus ---

CFLCUDeviceStatusRequest::CFLCUDeviceStatusRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_cuDeviceStatus;
}

int CFLCUDeviceStatusRequest::Encode()
{
    SetRequestUri(false);
    RUDFormBody form(*this);
    form.Num("status", status).Text("id", id);
    form.Finish();
    return EncodePlain(*this);
}

int CFLCUDeviceStatusRequest::Decode(const char* data, int length)
{
    return DecodeDeviceStatusForm(*this, data, length, status, id);
}

CFLCUDeviceStatusResponse::CFLCUDeviceStatusResponse()
{
    header.operation = RUDOP_cuDeviceStatus;
}
int CFLCUDeviceStatusResponse::Encode()
{
    return EncodeResult(*this);
}
int CFLCUDeviceStatusResponse::Decode(const char* data, int length)
{
    return DecodeResult(*this, data, length);
}

// --- cuPtzNotify ---

CFLCUPtzNotifyRequest::CFLCUPtzNotifyRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_cuPtzNotify;
}

int CFLCUPtzNotifyRequest::Encode()
{
    SetRequestUri(false);
    RUDFormBody form(*this);
    form.Num("msgtype", msgtype)
        .Num("level", level)
        .Num("channelno", channelno)
        .Text("id", id)
        .Text("clientname", clientname);
    form.Finish();
    return EncodePlain(*this);
}

int CFLCUPtzNotifyRequest::Decode(const char* data, int length)
{
    const int used = DecodeHttpPart(*this, data, length, true);
    if (used < 0)
        return used;
    uint32_t lastMsgtype = 0;
    ScanPairs(body, 128, [&](const char* name, const char* value) {
        if (std::strcmp(name, "msgtype") == 0)
            lastMsgtype = OV_StrToUL(value, nullptr, 10);
        else if (std::strcmp(name, "id") == 0)
            StoreField(FieldText("id", id), value);
        else if (std::strcmp(name, "channelno") == 0)
            StoreField(FieldU32("channelno", channelno), value);
        else if (std::strcmp(name, "clientname") == 0)
            StoreField(FieldText("clientname", clientname), value);
        else if (std::strcmp(name, "level") == 0)
            StoreField(FieldU8("level", level), value);
    });
    msgtype = lastMsgtype;
    return used;
}

CFLCUPtzNotifyResponse::CFLCUPtzNotifyResponse()
{
    header.operation = RUDOP_cuPtzNotify;
}
int CFLCUPtzNotifyResponse::Encode()
{
    return EncodeResult(*this);
}
int CFLCUPtzNotifyResponse::Decode(const char* data, int length)
{
    return DecodeResult(*this, data, length);
}
