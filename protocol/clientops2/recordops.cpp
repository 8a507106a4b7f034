/*
 * Gives the record query and playback messages their operation ids and body forms. Requests are
 * POSTs with a pair body, and the stop request and both playback start answers reuse the shared
 * media shapes.
 */
#include "protocol/clientops2/recordops.h"

#include "protocol/rud/rudcatalogue.h"
#include "protocol/rud/rudoperationid.h"

namespace {

// pairSize is the decoder's pair buffer: the two record queries pass 1024 and the two playback
// starts 256.
FxDesc Form(int32_t operation, int32_t pairSize)
{
    return FxDesc{operation, kMethodPost, FxForm::Pairs, 0, nullptr, pairSize};
}

// The query answers' record lists are read by AppendEntries from the HTTP part.
FxDesc ListAnswer(int32_t operation)
{
    return FxDesc{operation, kMethodGet, FxForm::Bare, 0, nullptr};
}

}  // namespace

// The descriptor written out for CFLCUStopPlayBackResponse needs its outer parentheses: braces do
// not protect commas from the preprocessor, which would split it into several macro arguments.
FX_DEFINE(CFLCUQueryRecordRequest, Form(RUDOP_cuQueryRecord, 1024))
FX_DEFINE(CFLCUQueryRecordResponse, ListAnswer(RUDOP_cuQueryRecord))
FX_DEFINE(CFLCUQueryRecordByAlarmRequest, Form(RUDOP_cuRecQueryByAlarm, 1024))
FX_DEFINE(CFLCUQueryRecordByAlarmResponse, ListAnswer(RUDOP_cuRecQueryByAlarm))
FX_DEFINE(CFLCUStartPlayBackRequest, Form(RUDOP_cuStartPlayBack, 256))
FX_DEFINE(CFLCUTimePlayRequest, Form(RUDOP_cuStartTimePlayback, 256))
FX_DEFINE(CFLCUStopPlayBackResponse, (FxDesc{RUDOP_cuStopPlayBack, kMethodGet, FxForm::Filler, 0, nullptr}))

RUD_DEFINE_CREATOR(CFLCUStartPlayBackResponse)
RUD_DEFINE_CREATOR(CFLCUTimePlayResponse)
RUD_DEFINE_CREATOR(CFLCUStopPlayBackRequest)

CFLCUStartPlayBackResponse::CFLCUStartPlayBackResponse() : RUDPlayStartResponse(RUDOP_cuStartPlayBack) {}
CFLCUTimePlayResponse::CFLCUTimePlayResponse() : RUDPlayStartResponse(RUDOP_cuStartTimePlayback) {}
CFLCUStopPlayBackRequest::CFLCUStopPlayBackRequest() : RUDSessionStopRequest(RUDOP_cuStopPlayBack) {}
