#include "protocol/clientops2/alarmrecordops.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/ov_api/ov_number.h"
#include "base/ov_api/ov_string.h"
#include "base/xml/cxmlmsgdoc.h"
#include "protocol/rud/rudcatalogue.h"
#include "protocol/rud/rudcodec.h"
#include "protocol/rud/rudoperationid.h"

RUD_DEFINE_CREATOR(CFLCUAlarmUpdateRequest)
RUD_DEFINE_CREATOR(CFLCUAlarmUpdateResponse)
RUD_DEFINE_CREATOR(CFLCUQueryAlarmRequest)
RUD_DEFINE_CREATOR(CFLCUQueryAlarmResponse)
RUD_DEFINE_CREATOR(CFLCUQueryAlarmCountRequest)
RUD_DEFINE_CREATOR(CFLCUQueryAlarmCountResponse)
RUD_DEFINE_CREATOR(CFLCUSystemAlarmRequest)
RUD_DEFINE_CREATOR(CFLCUSystemAlarmResponse)

// --- cuAlarmUpdate ---

CFLCUAlarmUpdateRequest::CFLCUAlarmUpdateRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_cuAlarmUpdate;
}

int CFLCUAlarmUpdateRequest::Encode()
{
    SetRequestUri(false);
    std::memset(body, 0, sizeof(body));
    RUDFormBody form(*this);
    form.Num("channelno", channelno).Text("devid", devid).Num("type", type).Num("status", status);
    form.Num("alarmLevel", alarmLevel).Num("alarmTime", alarmTime).Num("userId", userId);
    form.Text("username", username).Num("confirmTime", confirmTime).Text("message", message);
    form.Finish();
    return EncodePlain(*this);
}

int CFLCUAlarmUpdateRequest::Decode(const char* data, int length)
{
    return DecodeFormStrict(
        *this, data, length, 2048,
        {FieldU32("channelno", channelno), FieldText("devid", devid), FieldU32("type", type),
         FieldU32("status", status), FieldU32("alarmLevel", alarmLevel), FieldU32("alarmTime", alarmTime),
         FieldU32("userId", userId), FieldText("username", username), FieldU32("confirmTime", confirmTime),
         FieldText("message", message)});
}

CFLCUAlarmUpdateResponse::CFLCUAlarmUpdateResponse()
{
    header.operation = RUDOP_cuAlarmUpdate;
}
int CFLCUAlarmUpdateResponse::Encode()
{
    return EncodeResult(*this);
}
int CFLCUAlarmUpdateResponse::Decode(const char* data, int length)
{
    return DecodeResult(*this, data, length);
}

// --- cuQueryAlarm ---

CFLCUQueryAlarmRequest::CFLCUQueryAlarmRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_cuQueryAlarm;
}

int CFLCUQueryAlarmRequest::Encode()
{
    SetRequestUri(false);
    RUDFormBody form(*this);
    form.Num("userId", userId).Text("devid", devid).Num("channelno", channelno).Num("startTime", startTime);
    form.Num("endtime", endtime).Num("alarmLevel", alarmLevel).Num("source", source).Num("devtype", devtype);
    form.Num("type", type).Text("planname", planname).Num("firstNo", firstNo).Num("count", count);
    form.Finish();
    return EncodePlain(*this);
}

int CFLCUQueryAlarmRequest::Decode(const char* data, int length)
{
    return DecodeFormStrict(
        *this, data, length, 1024,
        {FieldU32("userId", userId), FieldText("devid", devid), FieldU32("channelno", channelno),
         FieldU32("startTime", startTime), FieldU32("endtime", endtime), FieldU32("alarmLevel", alarmLevel),
         FieldU32("source", source), FieldU32("type", type), FieldU32("devtype", devtype), FieldU32("firstNo", firstNo),
         FieldU32("count", count), FieldText("planname", planname)});
}

CFLCUQueryAlarmResponse::CFLCUQueryAlarmResponse()
{
    header.operation = RUDOP_cuQueryAlarm;
}
int CFLCUQueryAlarmResponse::Encode()
{
    return EncodePlain(*this);
}
int CFLCUQueryAlarmResponse::Decode(const char* data, int length)
{
    return DecodePlain(*this, data, length);
}

// --- cuQueryAlarmCount ---

CFLCUQueryAlarmCountRequest::CFLCUQueryAlarmCountRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_cuQueryAlarmCount;
}

int CFLCUQueryAlarmCountRequest::Encode()
{
    SetRequestUri(false);
    RUDFormBody form(*this);
    form.Num("userId", userId).Text("devid", devid).Num("channelno", channelno).Num("startTime", startTime);
    form.Num("endtime", endtime).Num("alarmLevel", alarmLevel).Num("source", source).Num("devtype", devtype);
    form.Num("alarmtype", alarmtype).Num("type", type).Text("planname", planname);
    OV_AppendString(body, "&", kBodySize);  // this body ends with the last pair's "&"
    form.Finish();
    return EncodePlain(*this);
}

int CFLCUQueryAlarmCountRequest::Decode(const char* data, int length)
{
    return DecodeFormStrict(
        *this, data, length, 1024,
        {FieldU32("userId", userId), FieldText("devid", devid), FieldU32("channelno", channelno),
         FieldU32("startTime", startTime), FieldU32("endtime", endtime), FieldU32("alarmLevel", alarmLevel),
         FieldU32("source", source), FieldU32("alarmtype", alarmtype), FieldU32("devtype", devtype),
         FieldU32("type", type), FieldText("planname", planname)});
}

CFLCUQueryAlarmCountResponse::CFLCUQueryAlarmCountResponse()
{
    header.operation = RUDOP_cuQueryAlarmCount;
}

int CFLCUQueryAlarmCountResponse::Encode()
{
    std::string text;
    try {
        CXmlMsgDoc doc;
        doc.newDocument("1.0", "UTF-8", "");
        doc.addChild("result");
        doc.setAttrInt("count", count);
        for (const std::string& name : planNames) {
            doc.addChild("plan");
            doc.setAttrValue("name", name.c_str());
            doc.leaveChild();
        }
        doc.leaveChild();
        doc.saveString(text, 5120, 10485760);
    } catch (const std::string&) {
        return -1;
    } catch (const std::bad_alloc&) {
        return -1;
    }
    const size_t copied = std::min(text.size(), static_cast<size_t>(kBodySize - 1));
    std::memcpy(body, text.data(), copied);
    body[copied] = '\0';
    bodyLength = static_cast<int32_t>(copied);
    contentType = kContentXml;
    contentLength = static_cast<int32_t>(copied);
    return EncodePlain(*this);
}

int CFLCUQueryAlarmCountResponse::Decode(const char* data, int length)
{
    const int used = DecodeHttpPart(*this, data, length, true);
    if (used < 0)
        return -1;
    try {
        CXmlMsgDoc doc;
        doc.loadString(std::string(body, static_cast<size_t>(bodyLength > 0 ? bodyLength : 0)).c_str());
        doc.enterChild("result");
        count = OV_StrToL(doc.getAttrValue("count").c_str(), nullptr, 10);
        if (doc.hasChild("plan")) {
            doc.enterChild("plan");
            do
                planNames.push_back(doc.getAttrValue("name"));
            while (doc.nextSibling("plan"));
            doc.leaveChild();
        }
        doc.leaveChild();
    } catch (const std::string&) {
        return -1;
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return used;
}

// --- cuSystemAlarm ---

CFLCUSystemAlarmRequest::CFLCUSystemAlarmRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_cuSystemAlarm;
}

int CFLCUSystemAlarmRequest::Encode()
{
    SetRequestUri(false);
    RUDFormBody form(*this);
    form.Num("id", id).Num("type", type).Num("status", status).Num("subType", subType);
    form.Num("alarmLevel", alarmLevel).Num("alarmTime", alarmTime).Text("message", message);
    form.Finish();
    return EncodePlain(*this);
}

int CFLCUSystemAlarmRequest::Decode(const char* data, int length)
{
    return DecodeFormStrict(
        *this, data, length, 4224,
        {FieldU32("id", id), FieldU32("type", type), FieldU32("subType", subType), FieldU32("alarmLevel", alarmLevel),
         FieldU32("alarmTime", alarmTime), FieldU32("status", status), FieldText("message", message)});
}

CFLCUSystemAlarmResponse::CFLCUSystemAlarmResponse()
{
    header.operation = RUDOP_cuSystemAlarm;
}
int CFLCUSystemAlarmResponse::Encode()
{
    return EncodeResult(*this);
}
int CFLCUSystemAlarmResponse::Decode(const char* data, int length)
{
    return DecodeResult(*this, data, length);
}
