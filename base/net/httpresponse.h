// A response: the status line "VERSION status reason" over the shared text message.
#pragma once

#include "base/net/httpcommon.h"

class HTTPResponse : public HTTPCommon {
public:
    HTTPResponse();

    int32_t statusCode;
    char reason[64];

protected:
    int decodeStartLine(const char* headerText) override;
    void encodeStartLine() override;
};
