// RUDMessage::CreateFromPacket turns whatever a server sends into typed messages.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "protocol/rud/rudmessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);  // NUL after the bytes
    int offset = 0;
    // Take every message the bytes hold, as the stream reader does.
    while (offset < static_cast<int>(size)) {
        int used = 0;
        std::unique_ptr<RUDMessage> m(
            RUDMessage::CreateFromPacket(text.c_str() + offset, static_cast<int>(size) - offset, &used));
        if (m == nullptr)
            break;
        if (used <= 0 || used > static_cast<int>(size) - offset)
            __builtin_trap();
        offset += used;
        std::unique_ptr<RUDMessage> answer(CreateResponseForRequest(m.get()));
        if (answer != nullptr)
            answer->Encode();
        m->Encode();
    }
    return 0;
}
