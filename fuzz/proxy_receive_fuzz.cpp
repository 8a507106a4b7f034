// Bytes from a stream proxy arrive in pieces; the receive buffer cuts them into messages and the
// reply fields are read from each body. The first input byte sets the piece size.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "logic/proxy/proxyprocessor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    const size_t piece = static_cast<size_t>(data[0]) * 64 + 1;
    static CProxyReceiveBuffer buffer;
    size_t fields = 0;
    auto handler = [&](int32_t, const char* body, int32_t length) {
        char text[kProxyMaxHandledBody] = {};
        std::memcpy(text, body, static_cast<size_t>(length));
        uint32_t value = 0;
        for (const char* name : {"Sequence", "Result", "RealplayChn", "RemoveChn"}) {
            fields += ProxyField(text, name, &value) ? 1 : 0;
        }
    };
    for (size_t at = 1; at < size; at += piece) {
        const size_t n = size - at < piece ? size - at : piece;
        buffer.Append(reinterpret_cast<const char*>(data + at), static_cast<int32_t>(n), handler);
    }
    return fields > 1000000 ? 1 : 0;
}
