#include "protocol/clientops2/mediasessionmessages.h"

#include "protocol/rud/rudcodec.h"

int RUDSessionStopRequest::Encode()
{
    SetRequestUri(false);
    RUDFormBody form(*this);
    form.Num("session", session).Text("useless", useless);
    form.Finish();
    return EncodePlain(*this);
}

int RUDSessionStopRequest::Decode(const char* data, int length)
{
    return DecodeFormStrict(*this, data, length, 128, {FieldU32("session", session), FieldText("useless", useless)});
}

int RUDTalkStopRequest::Encode()
{
    SetRequestUri(false);
    RUDFormBody form(*this);
    form.Text("cameraid", cameraid).Num("session", session).Num("type", type).Num("channelno", channelno);
    form.Finish();
    return EncodePlain(*this);
}

int RUDPlayStartResponse::Encode()
{
    RUDXmlWriter xml;
    xml.Num("session", session);
    xml.Num("prot", prot);
    xml.Text("url", url);
    xml.Num("token", token);
    if (xml.PrintInto(*this) != 0)
        return -1;
    return EncodePlain(*this);
}

int RUDPlayStartResponse::Decode(const char* data, int length)
{
    return DecodeXmlAnswer(
        *this, data, length, true,
        {FieldU32("token", token), FieldText("url", url), FieldU32("prot", prot), FieldU32("session", session)});
}
