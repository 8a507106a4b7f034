// The body of a "cuIVSAlarm" from a device management server: 11 pairs with Base64 data.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/clientops/ivsops.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<char> body(data, data + size);
    RUDIvsAlarmRequest alarm;
    if (alarm.ParseBody(static_cast<int>(size), body.data()) == 0 &&
        (alarm.dataSize < 0 || static_cast<size_t>(alarm.dataSize) > size))
        __builtin_trap();

    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<uint8_t> out(size / 4 * 3);
    Base64Decode(text.c_str(), out.data(), out.size());
    return 0;
}
