#include "protocol/clientops/ptzops.h"

#include "protocol/rud/rudcatalogue.h"
#include "protocol/rud/rudoperationid.h"

namespace {

// Form requests read their pairs through a 128-byte buffer; presets and positions allow longer.
FxDesc PtzForm(int32_t operation, uint32_t flags = 0, int32_t pairSize = 128)
{
    FxDesc desc = FX_PAIRS(operation, flags);
    desc.pairSize = pairSize;
    return desc;
}

// Answers keep the method a response is made with.
FxDesc PtzAnswer(int32_t operation)
{
    return FxDesc{operation, kMethodGet, FxForm::Elements, 0, nullptr};
}

}  // namespace

FX_DEFINE(CFLCUPtzRequest, PtzForm(RUDOP_cuPtz))
FX_DEFINE(CFLCUCameraOperationRequest, PtzForm(RUDOP_cuCameraOperation))
// The pairs still go into the body.
FX_DEFINE(CFLCUPointRequest, PtzForm(RUDOP_cuPrePoint, kFxUriQuestion, 192))
FX_DEFINE(CFLCUSitRequest, PtzForm(RUDOP_cuSit, 0, 512))
FX_DEFINE(CFLCUPtzArrangeRequest, PtzForm(RUDOP_cuPtzArrange))
FX_DEFINE(CFLCUControlOutRequest, PtzForm(RUDOP_cuControlOut))
FX_DEFINE(CFLCUPtzArrangeResponse, PtzAnswer(RUDOP_cuPtzArrange))
FX_DEFINE(CFLCUControlOutResponse, PtzAnswer(RUDOP_cuControlOut))

RUDPtzAnswer::RUDPtzAnswer(int32_t operationId) : FxResponse(PtzAnswer(operationId)) {}

RUD_DEFINE_CREATOR(CFLCUPtzResponse)
RUD_DEFINE_CREATOR(CFLCUCameraOperationResponse)
RUD_DEFINE_CREATOR(CFLCUPointResponse)
RUD_DEFINE_CREATOR(CFLCUSitResponse)

CFLCUPtzResponse::CFLCUPtzResponse() : RUDPtzAnswer(RUDOP_cuPtz) {}
CFLCUCameraOperationResponse::CFLCUCameraOperationResponse() : RUDPtzAnswer(RUDOP_cuCameraOperation) {}
CFLCUPointResponse::CFLCUPointResponse() : RUDPtzAnswer(RUDOP_cuPrePoint) {}
CFLCUSitResponse::CFLCUSitResponse() : RUDPtzAnswer(RUDOP_cuSit) {}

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
