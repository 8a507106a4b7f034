// The preset answer of "cuQueryPoint": a RUD answer whose body is packed 36-byte preset records.
#include <cstddef>
#include <cstdint>
#include <string>

#include "protocol/clientops/grantops.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string wire(reinterpret_cast<const char*>(data), size);  // zero-terminated
    CFLCUQueryPointResponse answer;
    if (answer.Decode(wire.c_str(), static_cast<int>(size)) > 0 &&
        (answer.pointCount > CFLCUQueryPointResponse::kMaxPoints || answer.pointCount * 36 > answer.bodyLength))
        __builtin_trap();
    return 0;
}
