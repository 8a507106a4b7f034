// Generic messages for the descriptor rows of the operation table: operations the client neither
// sends nor handles (and any operation whose classes are not written yet). They carry the row's
// id and method, encode their fields as they are and decode with the plain codec.
#pragma once

#include "protocol/rud/rudlargemessage.h"

enum class RUDShape { PLAIN, LARGE_REQUEST, LARGE_RESPONSE };
constexpr int32_t RUD_METHOD_GET = kMethodGet;
constexpr int32_t RUD_METHOD_POST = kMethodPost;

class RUDGenericRequest : public RUDMessageRequest {
public:
    RUDGenericRequest(int32_t operationId, int32_t methodCode);
    int Encode() override;
    int Decode(const char* data, int length) override;
};

class RUDGenericResponse : public RUDMessageResponse {
public:
    explicit RUDGenericResponse(int32_t operationId);
    int Encode() override;
    int Decode(const char* data, int length) override;
};

class RUDGenericLargeRequest : public RUDLargeMessageRequest {
public:
    RUDGenericLargeRequest(int32_t operationId, int32_t methodCode);
};

class RUDGenericLargeResponse : public RUDLargeMessageResponse {
public:
    explicit RUDGenericLargeResponse(int32_t operationId);
};

// The creators of a descriptor row; null when memory cannot be had.
RUDMessage* RUDCreateGenericRequest(int32_t operationId, int32_t methodCode, RUDShape shape);
RUDMessage* RUDCreateGenericResponse(int32_t operationId, RUDShape shape);
