#include "logic/core/responseobject.h"

#include "base/utils/ov_handleregistry.h"
#include "protocol/rud/rudmessage.h"

void AttachResponseObject(LOGIC_COMMAND& answer, RUDMessage* response)
{
    if (response == nullptr) {
        answer.param[2] = 0;
        return;
    }
    response->addRef();
    answer.param[2] = static_cast<int32_t>(OV_HandleRegistry::Instance().Put(response));
}

RUDMessage* TakeResponseObject(const LOGIC_COMMAND& answer)
{
    return OV_HandleRegistry::Instance().TakeAs<RUDMessage>(static_cast<uint32_t>(answer.param[2]));
}

void DiscardResponseObject(const LOGIC_COMMAND& answer)
{
    OV_HandleRegistry::Instance().Discard(static_cast<uint32_t>(answer.param[2]));
}
