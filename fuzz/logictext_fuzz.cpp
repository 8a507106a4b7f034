// The logic text helpers on outside texts: URLs, address lists (and media routes) and RTSP
// transport values from server answers, alarm-output ids and dotted addresses.
#include <cstddef>
#include <cstdint>
#include <string>

#include "logic/media/rtspaddresslist.h"
#include "logic/text/logictext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* t = text.c_str();
    char host[kHostTextSize];
    int32_t port = 0;
    int32_t second = 0;
    ParseUrlHostPort(host, t, &port);
    ParseAddressPort(host, t, &port);
    char a[32], b[32], c[32], d[32];
    SplitAddressList(t, a, b, c, d, sizeof(a));
    RtspAddressList route;
    ParseRtspAddressList(t, &route);
    ParseServerPort(&second, t, &port);
    char device[32];
    SplitAlarmOutId(t, device, sizeof(device), &port);
    const size_t half = text.find('|');
    if (half != std::string::npos) {
        CompareAddressOctets(text.substr(0, half).c_str(), text.substr(half + 1).c_str());
    }
    GetDeviceTypeCode(t);
    GetManufacturerCode(t);
    return 0;
}
