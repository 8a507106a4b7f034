// Messages of an operation that the operation table does not name (operation 0,
// "invalidOperation"). The header line still sets operation, session, sequence, unit and id.
#pragma once

#include "protocol/rud/rudmessage.h"

class RUDUnknownPacketRequest : public RUDMessageRequest {
public:
    RUDUnknownPacketRequest();
    // uri "http://address:port/name" with the body unchanged (EncodePlain); returns 0.
    int Encode() override;
    int Decode(const char* data, int length) override;  // DecodePlain
};

class RUDUnknownPacketResponse : public RUDMessageResponse {
public:
    RUDUnknownPacketResponse() = default;
    int Encode() override;                              // EncodePlain
    int Decode(const char* data, int length) override;  // DecodePlain
};
