/*
 * Builds payloads with the stream library's own AppendElement and checks the calls made of them:
 * their order, lengths and byte offsets, and that a payload which does not parse to its last byte
 * gives none.
 */
#include "platform/playsdk/ivsframes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/stream/streamframe.h"

namespace {

std::vector<uint8_t> Object(int32_t id)
{
    std::vector<uint8_t> value(kIvsObjectElementSize, 0);
    std::memcpy(value.data(), &id, 4);
    return value;
}

void Add(std::vector<uint8_t>& payload, uint16_t type, const std::vector<uint8_t>& value)
{
    // ASSERT_TRUE needs a function returning void, so the payload is extended through a reference.
    ASSERT_TRUE(qelstream::AppendElement(payload, type, value.data(), value.size()));
}

int32_t IntAt(const std::vector<uint8_t>& b, size_t at)
{
    int32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

TEST(IvsFrames, RunsOfObjectsAndClearsBecomeCallsInOrder)
{
    std::vector<uint8_t> payload;
    Add(payload, kIvsElementObject, Object(5));
    Add(payload, kIvsElementObject, Object(6));
    Add(payload, 9, {1, 2, 3});                     // unknown type: passed over
    Add(payload, kIvsElementObject, {1, 2, 3, 4});  // wrong size: passed over
    Add(payload, kIvsElementClear, {});
    Add(payload, kIvsElementObject, Object(7));
    const std::vector<IvsCallbackData> calls = IvsCallbacksOfFrame(41, payload.data(), payload.size());
    // The two elements passed over do not end a run, so objects 5 and 6 share the first call; the
    // clear is the second, object 7 the third.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].action, kIvsActionUpdate);
    EXPECT_EQ(calls[0].length, 2 * kIvsObjectElementSize);
    ASSERT_EQ(calls[0].buffer.size(), 4u + 2 * kIvsObjectElementSize);
    EXPECT_EQ(IntAt(calls[0].buffer, 0), 41);
    EXPECT_EQ(IntAt(calls[0].buffer, 4), 5);
    // The second object begins at 4 + 232 = 236.
    EXPECT_EQ(IntAt(calls[0].buffer, 4 + kIvsObjectElementSize), 6);
    EXPECT_EQ(calls[1].action, kIvsActionClear);
    EXPECT_EQ(calls[1].length, 0);
    EXPECT_EQ(calls[1].buffer.size(), 4u);
    EXPECT_EQ(calls[2].length, kIvsObjectElementSize);
    EXPECT_EQ(IntAt(calls[2].buffer, 4), 7);
}

TEST(IvsFrames, APayloadTheElementsDoNotFillMakesNoCall)
{
    std::vector<uint8_t> payload;
    Add(payload, kIvsElementObject, Object(5));
    // One stray byte is no whole element header, so even the intact object before it yields no
    // call.
    payload.push_back(0);
    EXPECT_TRUE(IvsCallbacksOfFrame(1, payload.data(), payload.size()).empty());
    // Seven bytes hold the 4-byte header but only 3 of the value's 232.
    EXPECT_TRUE(IvsCallbacksOfFrame(1, payload.data(), 7).empty());
    EXPECT_TRUE(IvsCallbacksOfFrame(1, nullptr, 0).empty());
}

}  // namespace
