// RUD messages: HTTP/1.1 text messages (HTTPRequest / HTTPResponse) with one extra header line,
// "RUD_Asynch", naming the protocol version, the operation, the session and sequence numbers,
// the sender's unit and the sender's id.
//
// Ownership: a new message has reference count 0; each holder calls addRef once and release when
// done; the last release deletes it. The count is shared with the HTTP part (one virtual
// OV_IAddRefAble base). The other fields are not guarded: one thread builds and encodes a message,
// or builds and decodes it, before another holder reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/net/httprequest.h"
#include "base/net/httpresponse.h"

class RUDMessageResponse;

// The fields of the "RUD_Asynch" line. A message's body fields may share these names (a body `id`,
// `session` or `unit`); the header's own stay apart in RUDMessage::header.
struct RUD_HEADER {
    char version[16] = "1.0.0.0";  // protocol version, at most 15 characters
    int32_t unit = 0;              // index into the unit table
    int32_t operation = 0;         // RUDOperationId; 0 means none
    uint32_t session = 0;
    uint32_t sequence = 0;
    uint32_t id = 0;  // id of the sending party
};

class RUDMessage : public virtual OV_IAddRefAble {
public:
    // Content lengths from this size on travel outside the HTTP part's body.
    static constexpr int kLargeBodySize = 8192;
    // The pair buffer of the RUD header line and of decoders that name no other size.
    static constexpr int kDefaultPairSize = 128;

    RUDMessage();
    ~RUDMessage() override = default;

    // Writes the complete message text into the HTTP part's text: 0, or -1 when an XML body
    // cannot be printed (and then no text is written).
    virtual int Encode() = 0;
    // What Kind() answers.
    enum MessageKind : int { kRequest = 1, kResponse = 2 };
    // kRequest or kResponse.
    virtual int Kind() = 0;
    // Parses a message from the first length bytes of data (followed by a zero byte): the bytes
    // the message occupies (> 0), -1 when malformed, -2 when a body below 8192 bytes has not fully
    // arrived (patient decoders only).
    virtual int Decode(const char* data, int length) = 0;
    // Reads a "RUD_Asynch" header line into the header fields; 0, or -1 for another line.
    virtual int ParseAsynchHeader(const char* line);
    // Appends the "RUD_Asynch" line to the zero-terminated text of the given size; returns 0.
    virtual int BuildAsynchHeader(char* text, size_t size);

    // The HTTP part of this message (the same object).
    virtual HTTPCommon& Http() = 0;
    const HTTPCommon& Http() const { return const_cast<RUDMessage*>(this)->Http(); }

    // Unit and operation look-ups in the catalogue; unknown names give 0, unknown numbers the
    // names "UnKnown" and "invalidOperation". Return 0.
    int SetUnitByName(const char* name);
    int GetUnitName(char* out, size_t size) const;
    int SetOperationByName(const char* name);
    int GetOperationName(char* out, size_t size) const;

    // The packet factory: a decoded message of the operation named by the header block at the
    // start of data (length buffered bytes, followed by a zero byte), with reference count 0, or
    // null. used receives the result of Decode, and stays untouched when there is no complete
    // header block or the start line is neither a response nor GET/POST.
    static RUDMessage* CreateFromPacket(const char* data, int length, int* used);

    RUD_HEADER header;
    char useless[4];
    std::unique_ptr<uint8_t[]> attachment;
    int32_t attachmentSize;
};

class RUDMessageRequest : public RUDMessage, public HTTPRequest {
public:
    RUDMessageRequest();
    int Kind() override { return kRequest; }
    HTTPCommon& Http() override { return *this; }
    using RUDMessage::Http;

    char serverAddress[20];
    int32_t serverPort;

protected:
    // uri = "http://serverAddress:serverPort/operationName", with "?" appended for query forms.
    void SetRequestUri(bool withQuestionMark);
    int onUnknownHeader(const char* line) override { return ParseAsynchHeader(line); }
    void writeExtraHeaders() override { BuildAsynchHeader(headerRoom(), kHeaderTextSize); }
};

class RUDMessageResponse : public RUDMessage, public HTTPResponse {
public:
    RUDMessageResponse() = default;
    int Kind() override { return kResponse; }
    HTTPCommon& Http() override { return *this; }
    using RUDMessage::Http;

protected:
    int onUnknownHeader(const char* line) override { return ParseAsynchHeader(line); }
    void writeExtraHeaders() override { BuildAsynchHeader(headerRoom(), kHeaderTextSize); }
};

// The answer to a received request: a new response of the request's operation (or an unknown
// packet response) carrying the request's version, unit, operation, session, sequence and id,
// status 200 "OK", reference count 0; null when memory cannot be had.
RUDMessageResponse* CreateResponseForRequest(const RUDMessage* request);
