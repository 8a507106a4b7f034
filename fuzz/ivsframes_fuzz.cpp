// An analytics frame of a stream as the player hands it on: its elements become analytics callbacks,
// which feed a channel of the overlay on the same port.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "logic/ivs/ivslogic.h"
#include "platform/playsdk/ivsframes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        std::lock_guard lock(GetIvsLogic().Lock());
        GetIvsLogic().GetOrCreateChannel("fuzz001")->port = 5;
        return true;
    }();
    (void)ready;
    const std::vector<uint8_t> payload(data, data + size);  // exactly the payload
    for (IvsCallbackData& call : IvsCallbacksOfFrame(5, payload.data(), payload.size())) {
        if (call.buffer.size() != 4 + static_cast<size_t>(call.length)) {
            __builtin_trap();
        }
        GetIvsLogic().OnIvsData(call.buffer.data(), call.buffer.size(), kIvsObjectDataType, kIvsObjectElementSize,
                                static_cast<int32_t>(call.length), static_cast<int32_t>(call.action), 0);
    }
    return 0;
}
