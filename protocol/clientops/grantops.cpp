#include "protocol/clientops/grantops.h"

#include <algorithm>
#include <cstring>

#include "base/ov_api/ov_number.h"
#include "base/ov_api/ov_string.h"
#include "protocol/clientops/clientcodec.h"
#include "protocol/rud/rudcatalogue.h"
#include "protocol/rud/rudcodec.h"
#include "protocol/rud/rudoperationid.h"

namespace {

constexpr int kCruisePairSize = 7296;
constexpr int kPointSize = static_cast<int>(sizeof(PRESET_POINT));

using ChannelFlags = uint8_t[CFLCUDeviceGrantRequest::kChannels];

// "1" per set flag and "0" per clear one, cut after the last "1"; "0" when none is set.
void WriteChannelText(const ChannelFlags& flags, char (&text)[CFLCUDeviceGrantRequest::kChannels + 1])
{
    int last = -1;
    for (int i = 0; i < CFLCUDeviceGrantRequest::kChannels; ++i) {
        text[i] = flags[i] != 0 ? '1' : '0';
        if (flags[i] != 0)
            last = i;
    }
    text[last < 0 ? 1 : last + 1] = '\0';
}

void ReadChannelText(ChannelFlags& flags, const char* text)
{
    for (int i = 0; i < CFLCUDeviceGrantRequest::kChannels && text[i] != '\0'; ++i)
        flags[i] = text[i] != '0' ? 1 : 0;
}

}  // namespace

RUD_DEFINE_CREATOR(CFLCUGetDeviceStatusRequest)
RUD_DEFINE_CREATOR(CFLCUGetDeviceStatusResponse)
RUD_DEFINE_CREATOR(CFLCUDeviceGrantRequest)
RUD_DEFINE_CREATOR(CFLCUDeviceGrantResponse)
RUD_DEFINE_CREATOR(CFLCUCancelGrantRequest)
RUD_DEFINE_CREATOR(CFLCUCancelGrantResponse)
RUD_DEFINE_CREATOR(CFLCUQueryPointRequest)
RUD_DEFINE_CREATOR(CFLCUQueryPointResponse)
RUD_DEFINE_CREATOR(CFLCULoadCruiseRequest)
RUD_DEFINE_CREATOR(CFLCULoadCruiseResponse)
RUD_DEFINE_CREATOR(CFLCUSaveCruiseRequest)
RUD_DEFINE_CREATOR(CFLCUSaveCruiseResponse)

// --- cuGetDeviceStatus ---

CFLCUGetDeviceStatusRequest::CFLCUGetDeviceStatusRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_cuGetDeviceStatus;
}

int CFLCUGetDeviceStatusRequest::Encode()
{
    SetRequestUri(false);
    RUDFormBody form(*this);
    form.Num("type", type).Text("id", id);
    form.Finish();
    return EncodePlain(*this);
}

int CFLCUGetDeviceStatusRequest::Decode(const char* data, int length)
{
    return DecodeFormStrict(*this, data, length, 128, {FieldText("id", id), FieldU32("type", type)});
}

CFLCUGetDeviceStatusResponse::CFLCUGetDeviceStatusResponse()
{
    header.operation = RUDOP_cuGetDeviceStatus;
}

int CFLCUGetDeviceStatusResponse::Encode()
{
    RUDXmlWriter xml;
    xml.Num("status", status);
    if (xml.PrintInto(*this) != 0)
        return -1;
    return EncodePlain(*this);
}

int CFLCUGetDeviceStatusResponse::Decode(const char* data, int length)
{
    return DecodeStatusAnswer(*this, data, length, status);
}

// --- cuDeviceGrant ---

CFLCUDeviceGrantRequest::CFLCUDeviceGrantRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_cuDeviceGrant;
}

int CFLCUDeviceGrantRequest::Encode()
{
    char ptz[kChannels + 1];
    char config[kChannels + 1];
    char alarm[kChannels + 1];
    char video[kChannels + 1];
    WriteChannelText(ptzChannel, ptz);
    WriteChannelText(configChannel, config);
    WriteChannelText(alarmChannel, alarm);
    WriteChannelText(videoChannel, video);

    SetRequestUri(false);
    RUDFormBody form(*this);
    form.Text("id", id)
        .Num("reserved", reserved)
        .Num("diskspace", diskspace)
        .Num("diskfailed", diskfailed)
        .Num("clientid", clientid)
        .Num("level", level)
        .Num("ptzRight", ptzRight)
        .Text("ptzChannel", ptz)
        .Num("configRight", configRight)
        .Text("configChannel", config)
        .Num("alarmRight", alarmRight)
        .Text("alarmChannel", alarm)
        .Num("statusRight", statusRight)
        .Num("videoRight", videoRight)
        .Text("videoChannel", video);
    form.Finish();
    return EncodePlain(*this);
}

int CFLCUDeviceGrantRequest::Decode(const char* data, int length)
{
    const int used = DecodeHttpPart(*this, data, length, true);
    if (used < 0)
        return used;
    const RUDField fields[] = {FieldU32("clientid", clientid),
                               FieldText("id", id),
                               FieldU8("level", level),
                               FieldU8("ptzRight", ptzRight),
                               FieldU8("configRight", configRight),
                               FieldU8("alarmRight", alarmRight),
                               FieldU8("statusRight", statusRight),
                               FieldU8("videoRight", videoRight),
                               FieldU8("diskspace", diskspace),
                               FieldU8("diskfailed", diskfailed),
                               FieldU32("reserved", reserved)};
    ScanPairs(body, 1024, [&](const char* name, const char* value) {
        if (std::strcmp(name, "ptzChannel") == 0)
            ReadChannelText(ptzChannel, value);
        else if (std::strcmp(name, "configChannel") == 0)
            ReadChannelText(configChannel, value);
        else if (std::strcmp(name, "alarmChannel") == 0)
            ReadChannelText(alarmChannel, value);
        else if (std::strcmp(name, "videoChannel") == 0)
            ReadChannelText(videoChannel, value);
        for (const RUDField& f : fields)
            if (std::strcmp(f.name, name) == 0)
                StoreField(f, value);
    });
    return used;
}

CFLCUDeviceGrantResponse::CFLCUDeviceGrantResponse()
{
    header.operation = RUDOP_cuDeviceGrant;
}

int CFLCUDeviceGrantResponse::Encode()
{
    RUDXmlWriter xml;
    xml.Num("session", session);
    xml.Num("port", port);
    xml.Num("token", token);
    xml.Text("ip", ip);
    xml.Text("devip", devip);
    xml.Num("devport", devport);
    xml.Text("ip1", ip1);
    xml.Num("port1", port1);
    xml.Text("ip3", ip3);
    xml.Num("port3", port3);
    xml.Text("ip4", ip4);
    xml.Num("port4", port4);
    if (xml.PrintInto(*this) != 0)
        return -1;
    return EncodePlain(*this);
}

int CFLCUDeviceGrantResponse::Decode(const char* data, int length)
{
    RUDXmlReader xml;
    const int used = DecodeXmlBody(*this, data, length, true, xml);
    if (used < 0)
        return used;
    if (!xml.ReadAll({FieldU32("session", session), FieldU16("port", port), FieldU32("token", token),
                      FieldText("ip", ip), FieldText("devip", devip), FieldU32("devport", devport)}))
        return -1;
    xml.Read(FieldText("ip1", ip1));
    xml.Read(FieldU16("port1", port1));
    xml.Read(FieldText("ip3", ip3));
    xml.Read(FieldU16("port3", port3));
    xml.Read(FieldText("ip4", ip4));
    xml.Read(FieldU16("port4", port4));
    return used;
}

void CFLCUDeviceGrantResponse::GetAddressList(char* list, size_t size) const
{
    if (list == nullptr || size == 0)
        return;
    if (const char* bar = std::strchr(ip, '|')) {
        OV_CopyString(list, bar + 1, size);
        return;
    }
    OV_FormatString(list, size, "%s:%d|%s:%d", ip, static_cast<int>(port), devip, static_cast<int>(devport));
}

int CFLCUDeviceGrantResponse::SplitAddressList(const char* list, GRANT_DMS_ADDRESS (&entries)[kMaxDmsAddresses])
{
    std::memset(entries, 0, sizeof(entries));
    if (list == nullptr)
        return 0;
    int count = 0;
    const char* p = list;
    while (count < kMaxDmsAddresses) {
        const char* bar = std::strchr(p, '|');
        const size_t entryLength = bar != nullptr ? static_cast<size_t>(bar - p) : std::strlen(p);
        const char* colon = static_cast<const char*>(std::memchr(p, ':', entryLength));
        const size_t addressLength = colon != nullptr ? static_cast<size_t>(colon - p) : entryLength;
        if (addressLength > 0) {
            GRANT_DMS_ADDRESS& e = entries[count++];
            OV_CopyStringN(e.address, sizeof(e.address), p, addressLength);
            if (colon != nullptr) {
                char portText[16];
                OV_CopyStringN(portText, sizeof(portText), colon + 1, entryLength - addressLength - 1);
                e.port = static_cast<uint16_t>(OV_StrToUL(portText, nullptr, 10));
            }
        }
        if (bar == nullptr)
            break;
        p = bar + 1;
    }
    return count;
}

// --- cuCancelGrant ---

CFLCUCancelGrantRequest::CFLCUCancelGrantRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_cuCancelGrant;
}

int CFLCUCancelGrantRequest::Encode()
{
    SetRequestUri(false);
    WriteSessionForm(*this, session);
    return EncodePlain(*this);
}

int CFLCUCancelGrantRequest::Decode(const char* data, int length)
{
    return DecodeSessionForm(*this, data, length, session);
}

CFLCUCancelGrantResponse::CFLCUCancelGrantResponse()
{
    header.operation = RUDOP_cuCancelGrant;
}
int CFLCUCancelGrantResponse::Encode()
{
    return EncodeResult(*this);
}
int CFLCUCancelGrantResponse::Decode(const char* data, int length)
{
    return DecodeResult(*this, data, length);
}

// --- cuQueryPoint ---

CFLCUQueryPointRequest::CFLCUQueryPointRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_cuQueryPoint;
}

int CFLCUQueryPointRequest::Encode()
{
    SetRequestUri(false);
    RUDFormBody form(*this);
    form.Num("clientid", clientid).Num("channelno", channelno).Text("cameraid", cameraid).Text("devid", devid);
    form.Finish();
    return EncodePlain(*this);
}

int CFLCUQueryPointRequest::Decode(const char* data, int length)
{
    return DecodeFormStrict(*this, data, length, 512,
                            {FieldU32("clientid", clientid), FieldText("cameraid", cameraid),
                             FieldU32("channelno", channelno), FieldText("devid", devid)});
}

CFLCUQueryPointResponse::CFLCUQueryPointResponse()
{
    header.operation = RUDOP_cuQueryPoint;
}

int CFLCUQueryPointResponse::Encode()
{
    const int count = std::min<int>(pointCount, kMaxPoints);
    const size_t size = static_cast<size_t>(count) * sizeof(PRESET_POINT);
    std::memcpy(body, points, size);
    body[size] = '\0';
    bodyLength = static_cast<int32_t>(size);
    contentLength = bodyLength;
    contentType = kContentOctetStream;
    return EncodePlain(*this);
}

int CFLCUQueryPointResponse::Decode(const char* data, int length)
{
    const int used = DecodeHttpPart(*this, data, length, false);
    if (used < 0)
        return used;
    // Whole records of the bytes that arrived; the record area holds kMaxPoints of them.
    // A negative Content-Length from a peer counts as an empty body.
    const int available = std::max(0, std::min(contentLength, bodyLength));
    const int count = std::min(available / kPointSize, kMaxPoints);
    std::memcpy(points, body, static_cast<size_t>(count) * sizeof(PRESET_POINT));
    pointCount = static_cast<uint8_t>(count);
    return used;
}

// --- cuLoadCruise ---

CFLCULoadCruiseRequest::CFLCULoadCruiseRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_cuLoadCruise;
}

int CFLCULoadCruiseRequest::Encode()
{
    SetRequestUri(false);
    RUDFormBody form(*this);
    form.Num("clientid", clientid).Num("channelno", channelno).Text("devid", devid).Text("cameraid", cameraid);
    form.Finish();
    return EncodePlain(*this);
}

int CFLCULoadCruiseRequest::Decode(const char* data, int length)
{
    return DecodeFormStrict(*this, data, length, 512,
                            {FieldU32("clientid", clientid), FieldText("devid", devid),
                             FieldU32("channelno", channelno), FieldText("cameraid", cameraid)});
}

CFLCULoadCruiseResponse::CFLCULoadCruiseResponse()
{
    header.operation = RUDOP_cuLoadCruise;
}

int CFLCULoadCruiseResponse::Encode()
{
    RUDFormWriter(body, sizeof(body)).Text("xml", xml);
    bodyLength = static_cast<int32_t>(std::strlen(body));
    contentLength = bodyLength;
    return EncodePlain(*this);
}

int CFLCULoadCruiseResponse::Decode(const char* data, int length)
{
    return DecodeFormStrict(*this, data, length, kCruisePairSize, {FieldText("xml", xml)});
}

// --- cuSaveCruise ---

CFLCUSaveCruiseRequest::CFLCUSaveCruiseRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_cuSaveCruise;
}

int CFLCUSaveCruiseRequest::Encode()
{
    SetRequestUri(false);
    RUDFormBody form(*this);
    form.Num("clientid", clientid)
        .Num("channelno", channelno)
        .Text("devid", devid)
        .Text("xml", xml)
        .Text("cameraid", cameraid);
    form.Finish();
    return EncodePlain(*this);
}

int CFLCUSaveCruiseRequest::Decode(const char* data, int length)
{
    return DecodeFormStrict(*this, data, length, kCruisePairSize,
                            {FieldU32("clientid", clientid), FieldText("devid", devid),
                             FieldU32("channelno", channelno), FieldText("cameraid", cameraid), FieldText("xml", xml)});
}

CFLCUSaveCruiseResponse::CFLCUSaveCruiseResponse()
{
    header.operation = RUDOP_cuSaveCruise;
}
int CFLCUSaveCruiseResponse::Encode()
{
    return EncodeResult(*this);
}
int CFLCUSaveCruiseResponse::Decode(const char* data, int length)
{
    return DecodeResult(*this, data, length);
}
