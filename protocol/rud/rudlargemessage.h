// Messages whose body is 8192 bytes or longer: the body travels after the header block, outside
// the HTTP part's body. Classes derived from these write and read it as an XML document through
// WriteBody and ReadBody.
#pragma once

#include <cstdint>
#include <memory>

#include "protocol/rud/rudmessage.h"

class CXmlMsgDoc;

class RUDLargeMessageRequest : public RUDMessageRequest {
public:
    RUDLargeMessageRequest() = default;
    // uri "http://address:port/name?", Content-Length bodyBlockSize, content type 5; the text then
    // holds the header block only and textLength counts the body as well. Returns 0.
    int Encode() override;
    int Decode(const char* data, int length) override;  // DecodePlain
    virtual int WriteBody(CXmlMsgDoc& doc);
    virtual int ReadBody(CXmlMsgDoc& doc);

    int32_t spareBlockSize = 0;
    std::unique_ptr<uint8_t[]> spareBlock;
    std::unique_ptr<uint8_t[]> bodyBlock;
    int32_t bodyBlockSize = 0;
};

class RUDLargeMessageResponse : public RUDMessageResponse {
public:
    RUDLargeMessageResponse() = default;
    int Encode() override;                              // EncodePlain
    int Decode(const char* data, int length) override;  // DecodePlain
    virtual int WriteBody(CXmlMsgDoc& doc);
    virtual int ReadBody(CXmlMsgDoc& doc);

    int32_t spareBlockSize = 0;
    std::unique_ptr<uint8_t[]> spareBlock;
    std::unique_ptr<uint8_t[]> bodyBlock;
    int32_t bodyBlockSize = 0;
};
