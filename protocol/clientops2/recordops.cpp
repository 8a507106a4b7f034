#include "protocol/clientops2/recordops.h"

#include "protocol/rud/rudcatalogue.h"
#include "protocol/rud/rudcodec.h"
#include "protocol/rud/rudoperationid.h"

RUD_DEFINE_CREATOR(CFLCUQueryRecordRequest)
RUD_DEFINE_CREATOR(CFLCUQueryRecordResponse)
RUD_DEFINE_CREATOR(CFLCUQueryRecordByAlarmRequest)
RUD_DEFINE_CREATOR(CFLCUQueryRecordByAlarmResponse)
RUD_DEFINE_CREATOR(CFLCUStartPlayBackRequest)
RUD_DEFINE_CREATOR(CFLCUStartPlayBackResponse)
RUD_DEFINE_CREATOR(CFLCUTimePlayRequest)
RUD_DEFINE_CREATOR(CFLCUTimePlayResponse)
RUD_DEFINE_CREATOR(CFLCUStopPlayBackRequest)
RUD_DEFINE_CREATOR(CFLCUStopPlayBackResponse)

// --- cuQueryRecord ---

CFLCUQueryRecordRequest::CFLCUQueryRecordRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_cuQueryRecord;
}

int CFLCUQueryRecordRequest::Encode()
{
    SetRequestUri(false);
    RUDFormBody form(*this);
    form.Num("id", id).Num("begintime", begintime).Num("endtime", endtime).Text("cameraid", cameraid);
    form.Num("source", source).Num("type", type).Text("cardinfo", cardinfo);
    form.Finish();
    return EncodePlain(*this);
}

int CFLCUQueryRecordRequest::Decode(const char* data, int length)
{
    return DecodeFormStrict(*this, data, length, 1024,
                            {FieldU32("id", id), FieldText("cameraid", cameraid), FieldU32("begintime", begintime),
                             FieldU32("endtime", endtime), FieldU8("source", source), FieldU8("type", type),
                             FieldText("cardinfo", cardinfo)});
}

CFLCUQueryRecordResponse::CFLCUQueryRecordResponse()
{
    header.operation = RUDOP_cuQueryRecord;
}
int CFLCUQueryRecordResponse::Encode()
{
    return EncodePlain(*this);
}
int CFLCUQueryRecordResponse::Decode(const char* data, int length)
{
    return DecodePlain(*this, data, length);
}

// --- cuRecQueryByAlarm ---

CFLCUQueryRecordByAlarmRequest::CFLCUQueryRecordByAlarmRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_cuRecQueryByAlarm;
}

int CFLCUQueryRecordByAlarmRequest::Encode()
{
    SetRequestUri(false);
    RUDFormBody form(*this);
    form.Num("id", id).Num("alarmTime", alarmTime).Num("planId", planId);
    form.Finish();
    return EncodePlain(*this);
}

int CFLCUQueryRecordByAlarmRequest::Decode(const char* data, int length)
{
    return DecodeFormStrict(*this, data, length, 1024,
                            {FieldU32("id", id), FieldU32("alarmTime", alarmTime), FieldU32("planId", planId)});
}

CFLCUQueryRecordByAlarmResponse::CFLCUQueryRecordByAlarmResponse()
{
    header.operation = RUDOP_cuRecQueryByAlarm;
}
int CFLCUQueryRecordByAlarmResponse::Encode()
{
    return EncodePlain(*this);
}
int CFLCUQueryRecordByAlarmResponse::Decode(const char* data, int length)
{
    return DecodePlain(*this, data, length);
}

// --- cuStartPlayBack ---

CFLCUStartPlayBackRequest::CFLCUStartPlayBackRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_cuStartPlayBack;
}

int CFLCUStartPlayBackRequest::Encode()
{
    SetRequestUri(false);
    RUDFormBody form(*this);
    form.Num("id", id).Num("source", source).Num("ssId", ssId).Num("handle", handle);
    form.Text("diskid", diskid).Text("cameraid", cameraid).Text("filename", filename);
    form.Finish();
    return EncodePlain(*this);
}

int CFLCUStartPlayBackRequest::Decode(const char* data, int length)
{
    return DecodeFormStrict(
        *this, data, length, 256,
        {FieldU32("id", id), FieldText("cameraid", cameraid), FieldText("filename", filename),
         FieldU8("source", source), FieldU32("ssId", ssId), FieldText("diskid", diskid), FieldU32("handle", handle)});
}

CFLCUStartPlayBackResponse::CFLCUStartPlayBackResponse()
{
    header.operation = RUDOP_cuStartPlayBack;
}

// --- cuStartTimePlayback ---

CFLCUTimePlayRequest::CFLCUTimePlayRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_cuStartTimePlayback;
}

int CFLCUTimePlayRequest::Encode()
{
    SetRequestUri(false);
    RUDFormBody form(*this);
    form.Num("id", id).Num("source", source).Text("cameraid", cameraid);
    form.Num("endtime", endtime).Num("begintime", begintime);
    form.Finish();
    return EncodePlain(*this);
}

int CFLCUTimePlayRequest::Decode(const char* data, int length)
{
    return DecodeFormStrict(*this, data, length, 256,
                            {FieldU32("id", id), FieldText("cameraid", cameraid), FieldU8("source", source),
                             FieldU32("begintime", begintime), FieldU32("endtime", endtime)});
}

CFLCUTimePlayResponse::CFLCUTimePlayResponse()
{
    header.operation = RUDOP_cuStartTimePlayback;
}

// --- cuStopPlayBack ---

CFLCUStopPlayBackRequest::CFLCUStopPlayBackRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_cuStopPlayBack;
}

CFLCUStopPlayBackResponse::CFLCUStopPlayBackResponse()
{
    header.operation = RUDOP_cuStopPlayBack;
}
int CFLCUStopPlayBackResponse::Encode()
{
    return EncodeResult(*this);
}
int CFLCUStopPlayBackResponse::Decode(const char* data, int length)
{
    return DecodeResult(*this, data, length);
}
