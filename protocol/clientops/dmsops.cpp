#include "protocol/clientops/dmsops.h"

#include "protocol/clientops/clientcodec.h"
#include "protocol/rud/rudcatalogue.h"
#include "protocol/rud/rudcodec.h"
#include "protocol/rud/rudoperationid.h"

RUD_DEFINE_CREATOR(CFLCUConnectToDMSRequest)
RUD_DEFINE_CREATOR(CFLCUConnectToDMSResponse)

CFLCUConnectToDMSRequest::CFLCUConnectToDMSRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_cuConnectToDMS;
}

int CFLCUConnectToDMSRequest::Encode()
{
    SetRequestUri(false);
    RUDFormBody form(*this);
    form.Num("clientid", clientid).Num("extend", extend).Num("token", token);
    form.Finish();
    return EncodePlain(*this);
}

int CFLCUConnectToDMSRequest::Decode(const char* data, int length)
{
    return DecodeFormStrict(*this, data, length, 128,
                            {FieldU32("clientid", clientid), FieldU32("token", token), FieldU32("extend", extend)});
}

CFLCUConnectToDMSResponse::CFLCUConnectToDMSResponse()
{
    header.operation = RUDOP_cuConnectToDMS;
}
int CFLCUConnectToDMSResponse::Encode()
{
    return EncodeSession(*this, session);
}
int CFLCUConnectToDMSResponse::Decode(const char* data, int length)
{
    return DecodeSession(*this, data, length, session);
}
