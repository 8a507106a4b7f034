#include "protocol/clientops/notifyops.h"

#include "protocol/rud/rudcatalogue.h"
#include "protocol/rud/rudoperationid.h"

namespace {

// The alarm body is zero-filled first; its pairs are read through a buffer that holds a whole
// message.
const FxDesc kAlarmRequest{RUDOP_cuAlarm, kMethodPost, FxForm::Pairs, kFxClearBody, nullptr, 4224};
const FxDesc kDeviceStatusRequest{RUDOP_cuDeviceStatus, kMethodPost, FxForm::Pairs, 0, nullptr, 128};
const FxDesc kPtzNotifyRequest{RUDOP_cuPtzNotify, kMethodPost, FxForm::Pairs, 0, nullptr, 128};

// Result-only answers.
FxDesc ResultAnswer(int32_t operation)
{
    return FxDesc{operation, kMethodGet, FxForm::Filler, 0, nullptr};
}

}  // namespace

FX_DEFINE(CFLCUAlarmRequest, kAlarmRequest)
FX_DEFINE(CFLCUAlarmResponse, ResultAnswer(RUDOP_cuAlarm))
FX_DEFINE(CFLCUDeviceStatusRequest, kDeviceStatusRequest)
FX_DEFINE(CFLCUDeviceStatusResponse, ResultAnswer(RUDOP_cuDeviceStatus))
FX_DEFINE(CFLCUPtzNotifyRequest, kPtzNotifyRequest)
FX_DEFINE(CFLCUPtzNotifyResponse, ResultAnswer(RUDOP_cuPtzNotify))
