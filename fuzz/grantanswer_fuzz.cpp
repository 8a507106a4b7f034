// The grant answer from the central management server: an XML body with the DMS addresses, and
// the address list the client builds and splits from it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "protocol/clientops/grantops.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nRUD_Asynch:version=1.0.0.0&operation=cuDeviceGrant&session=1"
        "&sequence=2&unit=SS&id=0\r\nContent-Length: ";
    const std::string body(reinterpret_cast<const char*>(data), size);
    const std::string wire = head + std::to_string(size) + "\r\n\r\n" + body;
    CFLCUDeviceGrantResponse answer;
    if (answer.Decode(wire.c_str(), static_cast<int>(wire.size())) > 0) {
        char list[600];
        answer.GetAddressList(list, sizeof(list));
        GRANT_DMS_ADDRESS entries[CFLCUDeviceGrantResponse::kMaxDmsAddresses];
        if (CFLCUDeviceGrantResponse::SplitAddressList(list, entries) > CFLCUDeviceGrantResponse::kMaxDmsAddresses)
            __builtin_trap();
    }
    GRANT_DMS_ADDRESS entries[CFLCUDeviceGrantResponse::kMaxDmsAddresses];
    CFLCUDeviceGrantResponse::SplitAddressList(body.c_str(), entries);
    return 0;
}
