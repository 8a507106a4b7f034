#include "logic/core/responseobject.h"

#include <gtest/gtest.h>

#include <cstring>

#include "logic/core/records/corerecords.h"
#include "protocol/session/sessionoperations.h"

namespace {

TEST(ResponseObject, TravelsAsHandleAndIsTakenOnce)
{
    auto* response = new CFLCUHeartBeatResponse;
    response->addRef();  // the sender's own reference
    LOGIC_COMMAND answer;
    std::memset(&answer, 0, sizeof(answer));
    AttachResponseObject(answer, response);
    EXPECT_NE(records::ResponseHandle::Read(answer).handle, 0);
    EXPECT_EQ(response->refCount(), 2);
    response->release();          // the sender is done with it
    LOGIC_COMMAND copy = answer;  // answers are copied at every hop
    RUDMessage* taken = TakeResponseObject(copy);
    ASSERT_EQ(taken, static_cast<RUDMessage*>(response));
    EXPECT_EQ(TakeResponseObject(answer), nullptr);  // another copy cannot release it again
    EXPECT_EQ(taken->release(), 0);
}

TEST(ResponseObject, NullAndDiscard)
{
    LOGIC_COMMAND answer;
    std::memset(&answer, 0, sizeof(answer));
    AttachResponseObject(answer, nullptr);
    EXPECT_EQ(records::ResponseHandle::Read(answer).handle, 0);
    EXPECT_EQ(TakeResponseObject(answer), nullptr);
    auto* response = new CFLCUHeartBeatResponse;
    AttachResponseObject(answer, response);
    DiscardResponseObject(answer);  // the only reference: the response is deleted (ASan checks)
    EXPECT_EQ(TakeResponseObject(answer), nullptr);
}

}  // namespace
