// A request: the request line "METHOD uri VERSION" over the shared text message.
#pragma once

#include "base/net/httpcommon.h"

class HTTPRequest : public HTTPCommon {
public:
    HTTPRequest();

protected:
    // Sets method and protocol from the method names, uri from the second word; -101 for an
    // unknown method (method becomes 7).
    int decodeStartLine(const char* headerText) override;
    void encodeStartLine() override;
};
