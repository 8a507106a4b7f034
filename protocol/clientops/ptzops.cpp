#include "protocol/clientops/ptzops.h"

#include <cstring>

#include "base/ov_api/ov_number.h"
#include "protocol/rud/rudcatalogue.h"
#include "protocol/rud/rudcodec.h"
#include "protocol/rud/rudoperationid.h"

namespace {

// Signed values travel with "%u", as their unsigned 32-bit equivalents.
uint32_t AsUnsigned(int32_t value)
{
    return static_cast<uint32_t>(value);
}

}  // namespace

RUD_DEFINE_CREATOR(CFLCUPtzRequest)
RUD_DEFINE_CREATOR(CFLCUPtzResponse)
RUD_DEFINE_CREATOR(CFLCUCameraOperationRequest)
RUD_DEFINE_CREATOR(CFLCUCameraOperationResponse)
RUD_DEFINE_CREATOR(CFLCUPointRequest)
RUD_DEFINE_CREATOR(CFLCUPointResponse)
RUD_DEFINE_CREATOR(CFLCUSitRequest)
RUD_DEFINE_CREATOR(CFLCUSitResponse)
RUD_DEFINE_CREATOR(CFLCUPtzArrangeRequest)
RUD_DEFINE_CREATOR(CFLCUPtzArrangeResponse)
RUD_DEFINE_CREATOR(CFLCUControlOutRequest)
RUD_DEFINE_CREATOR(CFLCUControlOutResponse)

// --- cuPtz ---

CFLCUPtzRequest::CFLCUPtzRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_cuPtz;
}

int CFLCUPtzRequest::Encode()
{
    SetRequestUri(false);
    RUDFormBody form(*this);
    form.Num("direct", direct)
        .Num("stepX", stepX)
        .Num("stepY", stepY)
        .Num("clientid", clientid)
        .Num("channelno", channelno)
        .Text("id", id)
        .Num("extend", extend)
        .Num("stop", stop);
    form.Finish();
    return EncodePlain(*this);
}

int CFLCUPtzRequest::Decode(const char* data, int length)
{
    return DecodeFormStrict(*this, data, length, 128,
                            {FieldText("id", id), FieldU8("direct", direct), FieldU8("stepX", stepX),
                             FieldU8("stepY", stepY), FieldU32("channelno", channelno), FieldU32("clientid", clientid),
                             FieldU32("stop", stop), FieldU32("extend", extend)});
}

CFLCUPtzResponse::CFLCUPtzResponse() : RUDPtzAnswer(RUDOP_cuPtz) {}

// --- cuCameraOperation ---

CFLCUCameraOperationRequest::CFLCUCameraOperationRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_cuCameraOperation;
}

int CFLCUCameraOperationRequest::Encode()
{
    SetRequestUri(false);
    RUDFormBody form(*this);
    form.Num("clientid", clientid)
        .Num("operation", operation)
        .Text("id", id)
        .Text("cameraid", cameraid)
        .Num("channelno", channelno)
        .Num("type", type)
        .Num("step", step)
        .Num("extend", extend)
        .Num("stop", stop);
    form.Finish();
    return EncodePlain(*this);
}

int CFLCUCameraOperationRequest::Decode(const char* data, int length)
{
    return DecodeFormStrict(*this, data, length, 128,
                            {FieldU32("clientid", clientid), FieldText("id", id), FieldU8("operation", operation),
                             FieldU8("type", type), FieldU8("step", step), FieldU32("channelno", channelno),
                             FieldText("cameraid", cameraid), FieldU32("stop", stop), FieldU32("extend", extend)});
}

CFLCUCameraOperationResponse::CFLCUCameraOperationResponse() : RUDPtzAnswer(RUDOP_cuCameraOperation) {}

// --- cuPrePoint ---

CFLCUPointRequest::CFLCUPointRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_cuPrePoint;
}

int CFLCUPointRequest::Encode()
{
    SetRequestUri(true);  // the pairs still go into the body
    RUDFormBody form(*this);
    form.Num("channelno", channelno)
        .Num("type", type)
        .Num("point", point)
        .Num("clientid", clientid)
        .Text("devid", devid)
        .Num("extend", extend)
        .Text("filename", filename);
    form.Finish();
    return EncodePlain(*this);
}

int CFLCUPointRequest::Decode(const char* data, int length)
{
    return DecodeFormStrict(
        *this, data, length, 192,
        {FieldText("devid", devid), FieldU32("channelno", channelno), FieldU32("clientid", clientid),
         FieldU8("point", point), FieldText("filename", filename), FieldU8("type", type), FieldU32("extend", extend)});
}

CFLCUPointResponse::CFLCUPointResponse() : RUDPtzAnswer(RUDOP_cuPrePoint) {}

// --- cuSit ---

CFLCUSitRequest::CFLCUSitRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_cuSit;
}

int CFLCUSitRequest::Encode()
{
    SetRequestUri(false);
    RUDFormBody form(*this);
    form.Num("clientid", clientid)
        .Num("pointX", AsUnsigned(pointX))
        .Num("pointY", AsUnsigned(pointY))
        .Num("pointZ", AsUnsigned(pointZ))
        .Num("channelno", channelno)
        .Text("devid", devid)
        .Num("extend", extend)
        .Text("cameraid", cameraid);
    form.Finish();
    return EncodePlain(*this);
}

int CFLCUSitRequest::Decode(const char* data, int length)
{
    return DecodeFormStrict(*this, data, length, 512,
                            {FieldU32("clientid", clientid), FieldText("devid", devid), FieldU8("channelno", channelno),
                             FieldText("cameraid", cameraid), FieldI32("pointX", pointX), FieldI32("pointY", pointY),
                             FieldI32("pointZ", pointZ), FieldU32("extend", extend)});
}

void CFLCUSitRequest::SetPosition(const SitRect& window, const SitRect& drawn, bool inverted)
{
    // 64-bit intermediates: the products of client coordinates overflow 32 bits on large screens.
    // Integer division truncates toward zero, as the device expects.
    const int64_t width = static_cast<int64_t>(window.right) - window.left;
    const int64_t height = static_cast<int64_t>(window.bottom) - window.top;
    const int64_t cx = (static_cast<int64_t>(drawn.left) + drawn.right) / 2;
    const int64_t cy = (static_cast<int64_t>(drawn.top) + drawn.bottom) / 2;
    const int64_t midX = (static_cast<int64_t>(window.left) + window.right) / 2;
    const int64_t midY = (static_cast<int64_t>(window.top) + window.bottom) / 2;
    pointX = width == 0 ? 0 : static_cast<int32_t>((cx - midX) * 16384 / width);
    pointY = height == 0 ? 0 : static_cast<int32_t>((cy - midY) * 16384 / height);
    const int64_t area =
        (static_cast<int64_t>(drawn.right) - drawn.left) * (static_cast<int64_t>(drawn.bottom) - drawn.top);
    const int64_t zoom = area == 0 ? 0 : width * height / area;
    pointZ = static_cast<int32_t>(inverted ? -zoom : zoom);
}

CFLCUSitResponse::CFLCUSitResponse() : RUDPtzAnswer(RUDOP_cuSit) {}

// --- cuPtzArrange ---

CFLCUPtzArrangeRequest::CFLCUPtzArrangeRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_cuPtzArrange;
}

int CFLCUPtzArrangeRequest::Encode()
{
    SetRequestUri(false);
    RUDFormBody form(*this);
    form.Num("clientid", clientid)
        .Num("channelno", channelno)
        .Num("command", command)
        .Num("timelen", timelen)
        .Text("id", id);
    form.Finish();
    return EncodePlain(*this);
}

int CFLCUPtzArrangeRequest::Decode(const char* data, int length)
{
    const int used = DecodeHttpPart(*this, data, length, true);
    if (used < 0)
        return used;
    uint32_t lastCommand = 0;
    ScanPairs(body, 128, [&](const char* name, const char* value) {
        if (std::strcmp(name, "command") == 0)
            lastCommand = OV_StrToUL(value, nullptr, 10);
        else if (std::strcmp(name, "id") == 0)
            StoreField(FieldText("id", id), value);
        else if (std::strcmp(name, "channelno") == 0)
            StoreField(FieldU32("channelno", channelno), value);
        else if (std::strcmp(name, "clientid") == 0)
            StoreField(FieldU32("clientid", clientid), value);
        else if (std::strcmp(name, "timelen") == 0)
            StoreField(FieldU32("timelen", timelen), value);
    });
    command = lastCommand;
    return used;
}

CFLCUPtzArrangeResponse::CFLCUPtzArrangeResponse()
{
    header.operation = RUDOP_cuPtzArrange;
}

int CFLCUPtzArrangeResponse::Encode()
{
    RUDXmlWriter xml;
    xml.Num("level", level);
    xml.Text("clientname", clientname);
    if (xml.PrintInto(*this) != 0)
        return -1;
    return EncodePlain(*this);
}

int CFLCUPtzArrangeResponse::Decode(const char* data, int length)
{
    return DecodeXmlAnswer(*this, data, length, true, {FieldU8("level", level), FieldText("clientname", clientname)});
}

// --- cuControlOut ---

CFLCUControlOutRequest::CFLCUControlOutRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_cuControlOut;
}

int CFLCUControlOutRequest::Encode()
{
    SetRequestUri(false);
    RUDFormBody form(*this);
    form.Text("id", id).Num("channelno", channelno).Num("clientid", clientid).Num("command", command);
    form.Finish();
    return EncodePlain(*this);
}

int CFLCUControlOutRequest::Decode(const char* data, int length)
{
    return DecodeFormStrict(*this, data, length, 128,
                            {FieldText("id", id), FieldU32("channelno", channelno), FieldU32("clientid", clientid),
                             FieldU32("command", command)});
}

CFLCUControlOutResponse::CFLCUControlOutResponse()
{
    header.operation = RUDOP_cuControlOut;
}

int CFLCUControlOutResponse::Encode()
{
    return EncodePtzAnswer(*this, clientname, level);
}

int CFLCUControlOutResponse::Decode(const char* data, int length)
{
    return DecodePtzAnswer(*this, data, length, clientname, level);
}
