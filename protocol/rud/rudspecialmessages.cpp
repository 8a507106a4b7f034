// Unknown packets, large messages and the generic messages of the descriptor rows.
#include <new>

#include "protocol/rud/rudcodec.h"
#include "protocol/rud/rudgeneric.h"
#include "protocol/rud/rudlargemessage.h"
#include "protocol/rud/rudunknownpacket.h"

RUDUnknownPacketRequest::RUDUnknownPacketRequest()
{
    method = kMethodPost;
    // Operation 0 has no table row, so Encode puts "invalidOperation" in the URI. Decoding may
    // replace it with the operation from the header line.
    header.operation = 0;
}

int RUDUnknownPacketRequest::Encode()
{
    SetRequestUri(false);
    return EncodePlain(*this);
}

int RUDUnknownPacketRequest::Decode(const char* data, int length)
{
    return DecodePlain(*this, data, length);
}

int RUDUnknownPacketResponse::Encode()
{
    return EncodePlain(*this);
}

int RUDUnknownPacketResponse::Decode(const char* data, int length)
{
    return DecodePlain(*this, data, length);
}

int RUDLargeMessageRequest::Encode()
{
    SetRequestUri(true);
    // The bytes of bodyBlock do not become part of the text, so their length has to be declared
    // here, before EncodePlain writes the headers. A contentLength or contentType set by the
    // caller is overwritten.
    contentLength = bodyBlockSize;
    contentType = kContentOctetStream;
    return EncodePlain(*this);
}

int RUDLargeMessageRequest::Decode(const char* data, int length)
{
    return DecodePlain(*this, data, length);
}

// The default hooks succeed without touching the document. The generic large messages inherit
// them, so a class with a real XML body must override both.
int RUDLargeMessageRequest::WriteBody(CXmlMsgDoc&)
{
    return 0;
}

int RUDLargeMessageRequest::ReadBody(CXmlMsgDoc&)
{
    return 0;
}

int RUDLargeMessageResponse::Encode()
{
    // Unlike the request, this does not derive contentLength from bodyBlockSize; the message goes
    // to EncodePlain as the caller left it.
    return EncodePlain(*this);
}

int RUDLargeMessageResponse::Decode(const char* data, int length)
{
    return DecodePlain(*this, data, length);
}

int RUDLargeMessageResponse::WriteBody(CXmlMsgDoc&)
{
    return 0;
}

int RUDLargeMessageResponse::ReadBody(CXmlMsgDoc&)
{
    return 0;
}

RUDGenericRequest::RUDGenericRequest(int32_t operationId, int32_t methodCode)
{
    // Assigned in the body because method and header belong to base classes and cannot stand in
    // this constructor's initializer list.
    method = methodCode;
    header.operation = operationId;
}

int RUDGenericRequest::Encode()
{
    SetRequestUri(false);
    return EncodePlain(*this);
}

int RUDGenericRequest::Decode(const char* data, int length)
{
    return DecodePlain(*this, data, length);
}

RUDGenericResponse::RUDGenericResponse(int32_t operationId)
{
    header.operation = operationId;
}

int RUDGenericResponse::Encode()
{
    return EncodePlain(*this);
}

int RUDGenericResponse::Decode(const char* data, int length)
{
    return DecodePlain(*this, data, length);
}

RUDGenericLargeRequest::RUDGenericLargeRequest(int32_t operationId, int32_t methodCode)
{
    method = methodCode;
    header.operation = operationId;
}

RUDGenericLargeResponse::RUDGenericLargeResponse(int32_t operationId)
{
    header.operation = operationId;
}

RUDMessage* RUDCreateGenericRequest(int32_t operationId, int32_t methodCode, RUDShape shape)
{
    // Only the request side is judged here: a LARGE_RESPONSE row still gets an ordinary request,
    // and its large class comes from RUDCreateGenericResponse. The new object has reference count
    // 0, so the caller must take the first reference.
    if (shape == RUDShape::LARGE_REQUEST)
        return new (std::nothrow) RUDGenericLargeRequest(operationId, methodCode);
    return new (std::nothrow) RUDGenericRequest(operationId, methodCode);
}

RUDMessage* RUDCreateGenericResponse(int32_t operationId, RUDShape shape)
{
    // The mirror of the request creator: a LARGE_REQUEST row is answered with an ordinary
    // response.
    if (shape == RUDShape::LARGE_RESPONSE)
        return new (std::nothrow) RUDGenericLargeResponse(operationId);
    return new (std::nothrow) RUDGenericResponse(operationId);
}
