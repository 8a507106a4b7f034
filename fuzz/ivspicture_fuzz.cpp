// The IVS alarm picture bodies a device management server sends: the picture answer (picture, IVS
// data, 8-digit picture length at the end) and the "IVSPIC" picture request.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "protocol/clientops/ivsops.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy, so that a read past the body is caught.
    const std::vector<char> body(data, data + size);
    const int length = static_cast<int>(size);
    RUDGetIvsAlarmPicResponse answer;
    if (answer.ParseBody(length, body.data()) == 0 && answer.pictureSize + answer.ivsDataSize + 8 != length)
        __builtin_trap();
    const char* picture = nullptr;
    int pictureLength = 0;
    RUDIvsAlarmPicRequest::CheckPicture(body.data(), length, 42, &picture, &pictureLength);
    return 0;
}
