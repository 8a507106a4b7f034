/*
 * Swaps a response pointer for a registry handle that fits the answer's record, and on the
 * receiving side turns that handle back into the pointer or drops it.
 */
#include "logic/core/responseobject.h"

#include "base/utils/ov_handleregistry.h"
#include "logic/core/records/corerecords.h"
#include "protocol/rud/rudmessage.h"

void AttachResponseObject(LOGIC_COMMAND& answer, RUDMessage* response)
{
    if (response == nullptr) {
        records::ResponseHandle{.handle = 0}.Write(answer);
        return;
    }
    // Counted before the handle is written, so the sender may release its own reference as soon as
    // this returns.
    response->addRef();
    records::ResponseHandle{.handle = static_cast<int32_t>(OV_HandleRegistry::Instance().Put(response))}.Write(answer);
}

RUDMessage* TakeResponseObject(const LOGIC_COMMAND& answer)
{
    return OV_HandleRegistry::Instance().TakeAs<RUDMessage>(
        static_cast<uint32_t>(records::ResponseHandle::Read(answer).handle));
}

void DiscardResponseObject(const LOGIC_COMMAND& answer)
{
    OV_HandleRegistry::Instance().Discard(static_cast<uint32_t>(records::ResponseHandle::Read(answer).handle));
}
