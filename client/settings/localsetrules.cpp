/*
 * Each function turns a key's number or the edit's text into a value the pages can use, and falls
 * back to a fixed choice instead of failing.
 */
#include "client/settings/localsetrules.h"

#include <cstdlib>

namespace localsetrules {

int TransportIndex(int value)
{
    return value >= 0 && value <= 2 ? value : 0;
}

int StreamIndex(int streamType)
{
    return streamType == 1 ? 0 : 1;
}

int PictureType(int value)
{
    return value == 0 ? 0 : 1;
}

int ReadPtzTimeout(int value, bool defaults)
{
    return value < 1 || (defaults && value > kMaxPtzTimeout) ? kDefaultPtzTimeout : value;
}

PtzTimeoutCheck CheckPtzTimeout(const std::string& text)
{
    // atoi stops at the first non-digit: "12s" gives 12, "abc" gives 0 and is refused.
    const int timeout = std::atoi(text.c_str());
    if (timeout < 1 || timeout > kMaxPtzTimeout)
        return {"The value is not valid,resume the default value!", kDefaultPtzTimeout};
    return {"", timeout};
}

}  // namespace localsetrules
