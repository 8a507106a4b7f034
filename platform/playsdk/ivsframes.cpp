/*
 * Turns the elements of one analytics payload into callback records: objects gather in one pending
 * update, which a clear element or the payload's end pushes out first, so the calls keep the
 * payload's order.
 */
#include "platform/playsdk/ivsframes.h"

#include <cstring>

#include "platform/stream/streamframe.h"

namespace {

IvsCallbackData NewCall(long port, long action)
{
    IvsCallbackData call;
    call.action = action;
    // A long may have 8 bytes; narrowing it first makes the 4 copied bytes the value on either
    // byte order.
    const auto value = static_cast<int32_t>(port);
    call.buffer.resize(sizeof value);
    std::memcpy(call.buffer.data(), &value, sizeof value);
    return call;
}

}  // namespace

std::vector<IvsCallbackData> IvsCallbacksOfFrame(long port, const uint8_t* payload, size_t size)
{
    std::vector<IvsCallbackData> calls;
    std::vector<qelstream::Element> elements;
    if (payload == nullptr || !qelstream::DecodeElements(payload, size, &elements))
        return calls;
    IvsCallbackData objects = NewCall(port, kIvsActionUpdate);
    auto flush = [&] {
        // No empty update goes out when clears follow each other or come first.
        if (objects.length > 0) {
            calls.push_back(std::move(objects));
            // Moving leaves length as it was, so the next run needs a fresh record.
            objects = NewCall(port, kIvsActionUpdate);
        }
    };
    for (const qelstream::Element& element : elements) {
        if (element.type == kIvsElementObject && element.value.size() == static_cast<size_t>(kIvsObjectElementSize)) {
            objects.buffer.insert(objects.buffer.end(), element.value.begin(), element.value.end());
            objects.length += kIvsObjectElementSize;
        } else if (element.type == kIvsElementClear) {
            flush();
            calls.push_back(NewCall(port, kIvsActionClear));
        }
    }
    flush();
    return calls;
}
