/*
 * Gives the live video and talk messages their descriptors: operation id, HTTP method and body
 * form. Requests are POSTs with a pair body; answers hold XML elements or only a result. The two
 * stop requests get their descriptor from shared base classes and pass on just the operation id.
 */
#include "protocol/clientops2/liveops.h"

#include "protocol/rud/rudcatalogue.h"
#include "protocol/rud/rudoperationid.h"

namespace {

const FxDesc kVideoRequest{RUDOP_cuRequestVideo, kMethodPost, FxForm::Pairs, 0, nullptr, 128};
// This list sets the reading order, which differs from the writing order in Bind: an answer
// without username fails after manufacturer is filled and before password is.
const FxDesc kVideoResponse{RUDOP_cuRequestVideo, kMethodGet, FxForm::Elements, 0,
                            "port type rate stum protocol stumport session token ip url model manufacturer username "
                            "password"};
const FxDesc kStartTalkRequest{RUDOP_cuStartTalk, kMethodPost, FxForm::Pairs, 0, nullptr, 128};
const FxDesc kStartTalkResponse{RUDOP_cuStartTalk, kMethodGet, FxForm::Elements, 0, nullptr};

// Result-only answers.
FxDesc ResultAnswer(int32_t operation)
{
    return FxDesc{operation, kMethodGet, FxForm::Filler, 0, nullptr};
}

}  // namespace

FX_DEFINE(CFLCUVideoRequest, kVideoRequest)
FX_DEFINE(CFLCUVideoResponse, kVideoResponse)
FX_DEFINE(CFLCUStopVideoResponse, ResultAnswer(RUDOP_cuStopVideo))
FX_DEFINE(CFLCUStartTalkRequest, kStartTalkRequest)
FX_DEFINE(CFLCUStartTalkResponse, kStartTalkResponse)
FX_DEFINE(CFLCUStopTalkResponse, ResultAnswer(RUDOP_cuStopTalk))

RUD_DEFINE_CREATOR(CFLCUStopVideoRequest)
RUD_DEFINE_CREATOR(CFLCUStopTalkRequest)

CFLCUStopVideoRequest::CFLCUStopVideoRequest() : RUDSessionStopRequest(RUDOP_cuStopVideo) {}
CFLCUStopTalkRequest::CFLCUStopTalkRequest() : RUDTalkStopRequest(RUDOP_cuStopTalk) {}
