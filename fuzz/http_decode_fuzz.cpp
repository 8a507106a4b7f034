// HTTPCommon::decode sees every RTSP, SIP and HTTP message a peer sends.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/net/httprequest.h"
#include "base/net/httpresponse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);  // NUL after the bytes
    const int length = static_cast<int>(size);

    auto request = std::make_unique<HTTPRequest>();
    if (request->decode(text.c_str(), length) >= 0)
        request->encode();
    auto response = std::make_unique<HTTPResponse>();
    if (response->decode(text.c_str(), length) >= 0)
        response->encode();

    int consumed = 0;
    std::unique_ptr<HTTPCommon> any(HTTPCommon::createFromText(text.c_str(), length, &consumed, 1));
    if (any != nullptr)
        any->encode();
    return 0;
}
