/*
 * Ties both cuConnectToDMS classes to constant descriptors: the request is a POST of pairs, the
 * answer a set of elements.
 */
#include "protocol/clientops/dmsops.h"

#include "protocol/rud/rudcatalogue.h"
#include "protocol/rud/rudoperationid.h"

namespace {

const FxDesc kConnectRequest{RUDOP_cuConnectToDMS, kMethodPost, FxForm::Pairs, 0, nullptr, 128};
const FxDesc kConnectResponse{RUDOP_cuConnectToDMS, kMethodGet, FxForm::Elements, 0, nullptr};

}  // namespace

FX_DEFINE(CFLCUConnectToDMSRequest, kConnectRequest)
FX_DEFINE(CFLCUConnectToDMSResponse, kConnectResponse)
