// A screen controller's "ip" text comes from the organisation the CMS sends: the reading that takes
// only host[:port] or an http URL gets any bytes. What it accepts must be a usable address: a
// host of address characters, a port of 1-65535 and a page URL without blanks or control bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "client/tvwall/snscreencontroller.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    ScreenControllerAddress address;
    if (!ParseScreenControllerAddress(text, &address))
        return 0;
    if (address.host.empty() || address.port < 1 || address.port > 65535 || address.url.compare(0, 7, "http://") != 0)
        std::abort();
    for (unsigned char c : address.host + address.url)
        if (c <= 0x20 || c >= 0x7f)
            std::abort();
    return 0;
}
