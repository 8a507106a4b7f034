/*
 * Builds the descriptors that several media messages share, so a derived class supplies only its
 * operation id; playback answers read token first, though Bind writes session first.
 */
#include "protocol/clientops2/mediasessionmessages.h"

RUDSessionStopRequest::RUDSessionStopRequest(int32_t operation)
    : FxRequest(FxDesc{operation, kMethodPost, FxForm::Pairs, 0, nullptr, 128})
{
}

RUDTalkStopRequest::RUDTalkStopRequest(int32_t operation)
    : FxRequest(FxDesc{operation, kMethodPost, FxForm::Pairs, 0, nullptr, 128})
{
}

RUDPlayStartResponse::RUDPlayStartResponse(int32_t operation)
    : FxResponse(FxDesc{operation, kMethodGet, FxForm::Elements, 0, "token url prot session"})
{
}
