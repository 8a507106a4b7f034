#include "protocol/clientops2/liveops.h"

#include "protocol/rud/rudcatalogue.h"
#include "protocol/rud/rudcodec.h"
#include "protocol/rud/rudoperationid.h"

RUD_DEFINE_CREATOR(CFLCUVideoRequest)
RUD_DEFINE_CREATOR(CFLCUVideoResponse)
RUD_DEFINE_CREATOR(CFLCUStopVideoRequest)
RUD_DEFINE_CREATOR(CFLCUStopVideoResponse)
RUD_DEFINE_CREATOR(CFLCUStartTalkRequest)
RUD_DEFINE_CREATOR(CFLCUStartTalkResponse)
RUD_DEFINE_CREATOR(CFLCUStopTalkRequest)
RUD_DEFINE_CREATOR(CFLCUStopTalkResponse)

// --- cuRequestVideo ---

CFLCUVideoRequest::CFLCUVideoRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_cuRequestVideo;
}

int CFLCUVideoRequest::Encode()
{
    SetRequestUri(false);
    RUDFormBody form(*this);
    form.Text("cameraid", cameraid).Num("type", type).Num("mobile", mobile).Num("streamtype", streamtype);
    if (msg1[0] != '\0')
        form.Text("msg1", msg1);
    form.Finish();
    return EncodePlain(*this);
}

int CFLCUVideoRequest::Decode(const char* data, int length)
{
    return DecodeFormStrict(*this, data, length, 128,
                            {FieldText("cameraid", cameraid), FieldU32("type", type),
                             FieldU32("streamtype", streamtype), FieldText("msg1", msg1), FieldU32("mobile", mobile)});
}

CFLCUVideoResponse::CFLCUVideoResponse()
{
    header.operation = RUDOP_cuRequestVideo;
}

int CFLCUVideoResponse::Encode()
{
    RUDXmlWriter xml;
    xml.Text("ip", ip);
    xml.Num("port", port);
    xml.Num("rate", rate);
    xml.Num("type", type);
    xml.Num("stum", stum);
    xml.Num("protocol", protocol);
    xml.Num("stumport", stumport);
    xml.Num("session", session);
    xml.Num("token", token);
    xml.Text("url", url);
    xml.Num("model", model);
    xml.Num("manufacturer", manufacturer);
    xml.Text("username", username);
    xml.Text("password", password);
    if (xml.PrintInto(*this) != 0)
        return -1;
    return EncodePlain(*this);
}

int CFLCUVideoResponse::Decode(const char* data, int length)
{
    return DecodeXmlAnswer(
        *this, data, length, true,
        {FieldU16("port", port), FieldU16("type", type), FieldU16("rate", rate), FieldU8("stum", stum),
         FieldU32("protocol", protocol), FieldU16("stumport", stumport), FieldU32("session", session),
         FieldU32("token", token), FieldText("ip", ip, 16), FieldText("url", url), FieldU16("model", model),
         FieldU16("manufacturer", manufacturer), FieldText("username", username), FieldText("password", password)});
}

// --- cuStopVideo ---

CFLCUStopVideoRequest::CFLCUStopVideoRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_cuStopVideo;
}

CFLCUStopVideoResponse::CFLCUStopVideoResponse()
{
    header.operation = RUDOP_cuStopVideo;
}
int CFLCUStopVideoResponse::Encode()
{
    return EncodeResult(*this);
}
int CFLCUStopVideoResponse::Decode(const char* data, int length)
{
    return DecodeResult(*this, data, length);
}

// --- cuStartTalk ---

CFLCUStartTalkRequest::CFLCUStartTalkRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_cuStartTalk;
}

int CFLCUStartTalkRequest::Encode()
{
    SetRequestUri(false);
    RUDFormBody form(*this);
    form.Text("cameraid", cameraid).Num("autiotype", autiotype).Num("type", type).Num("channelno", channelno);
    form.Finish();
    return EncodePlain(*this);
}

int CFLCUStartTalkRequest::Decode(const char* data, int length)
{
    return DecodeFormStrict(*this, data, length, 128,
                            {FieldText("cameraid", cameraid), FieldU32("autiotype", autiotype), FieldU32("type", type),
                             FieldU32("channelno", channelno)});
}

CFLCUStartTalkResponse::CFLCUStartTalkResponse()
{
    header.operation = RUDOP_cuStartTalk;
}

int CFLCUStartTalkResponse::Encode()
{
    RUDXmlWriter xml;
    xml.Num("token", token);
    xml.Num("autiotype", autiotype);
    xml.Num("session", session);
    xml.Text("url", url);
    xml.Num("audiobit", audiobit);
    xml.Num("auSampleRate", auSampleRate);
    if (xml.PrintInto(*this) != 0)
        return -1;
    return EncodePlain(*this);
}

int CFLCUStartTalkResponse::Decode(const char* data, int length)
{
    RUDXmlReader xml;
    const int used = DecodeXmlBody(*this, data, length, true, xml);
    if (used < 0)
        return used;
    if (!xml.ReadAll({FieldU32("token", token), FieldU32("autiotype", autiotype), FieldU32("session", session),
                      FieldText("url", url)}))
        return -1;
    xml.Read(FieldU32("audiobit", audiobit));
    xml.Read(FieldU32("auSampleRate", auSampleRate));
    return used;
}

// --- cuStopTalk ---

CFLCUStopTalkRequest::CFLCUStopTalkRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_cuStopTalk;
}

int CFLCUStopTalkRequest::Decode(const char* data, int length)
{
    return DecodeFormStrict(*this, data, length, 128,
                            {FieldText("cameraid", cameraid), FieldU32("session", session), FieldU32("type", type),
                             FieldU32("channelno", channelno)});
}

CFLCUStopTalkResponse::CFLCUStopTalkResponse()
{
    header.operation = RUDOP_cuStopTalk;
}
int CFLCUStopTalkResponse::Encode()
{
    return EncodeResult(*this);
}
int CFLCUStopTalkResponse::Decode(const char* data, int length)
{
    return DecodeResult(*this, data, length);
}
