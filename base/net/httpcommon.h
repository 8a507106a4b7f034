// The HTTP-style text message shared by HTTP/1.1, SIP/2.0 and RTSP/1.0: a start line, header lines,
// a blank line and a body. A plain record: callers fill and read the fields directly and call
// encode() or decode(). The header fields are inline; the body and the encoded text hold as many
// bytes as they carry, so a message queued until it is written costs what it says, not the most
// that a message may say.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "base/ov_api/ov_refcount.h"

// Method codes (any other value writes no start line).
enum HTTPMethod : int32_t {
    kMethodGet = 0,
    kMethodPut = 1,
    kMethodPost = 2,
    kMethodOptions = 5,
    kMethodUnknown = 7,
    kMethodIgnored = 9,  // DELETE, CONNECT and TRACE alike
    kMethodInvite = 11,
    kMethodAck = 12,
    kMethodBye = 13,
    kMethodInfo = 14,
    kMethodRegister = 15,
    kMethodDescribe = 22,
    kMethodAnnounce = 23,
    kMethodSetup = 24,
    kMethodPlay = 25,
    kMethodPause = 26,
    kMethodTeardown = 27,
    kMethodGetParameter = 28,
    kMethodSetParameter = 29,
    kMethodRedirect = 30,
    kMethodRecord = 31,
};

enum HTTPProtocol : int32_t { kProtocolHttp = 1, kProtocolSip = 2, kProtocolRtsp = 3 };

// Content type codes 1..5: "text/xml", "application/sdp", "application/http", "text/html",
// "application/octet-stream"; -1 for none or a text outside the table.
enum HTTPContentType : int32_t {
    kContentNone = -1,
    kContentXml = 1,
    kContentSdp = 2,
    kContentHttp = 3,
    kContentHtml = 4,
    kContentOctetStream = 5,
};

// The body or the encoded text of a message: as many bytes as it holds, with a terminator after
// them. Reads see a terminated text ("" before anything is written). A writer that fills it in
// place asks for room first; the message cuts it back to its content once it is complete
// (decode(), encode(), setBody()).
class HTTPBuffer {
public:
    HTTPBuffer() = default;
    HTTPBuffer(const HTTPBuffer& other) { *this = other; }
    HTTPBuffer& operator=(const HTTPBuffer& other);
    HTTPBuffer(HTTPBuffer&& other) noexcept { *this = std::move(other); }
    HTTPBuffer& operator=(HTTPBuffer&& other) noexcept
    {
        bytes_ = std::move(other.bytes_);
        capacity_ = other.capacity_;
        other.capacity_ = 0;
        return *this;
    }
    ~HTTPBuffer() = default;

    operator const char*() const { return data(); }  // NOLINT: read as the text it holds
    const char* data() const { return bytes_ != nullptr ? bytes_.get() : ""; }
    // The bytes allocated (the terminator's included); 0 before anything is written.
    size_t capacity() const { return capacity_; }

    // Room for size bytes from the start, for a writer that fills the buffer in place: the bytes
    // held are kept, the new ones are zero. Throws std::bad_alloc when memory runs out.
    char* room(size_t size);
    // Holds length bytes: the first keep of those held (at most length), zero after them, and a
    // terminator after the length bytes; nothing for a length of 0. Throws std::bad_alloc when
    // memory runs out.
    void resize(size_t length, size_t keep);
    // Holds a copy of length bytes of data (length 0: nothing).
    void assign(const char* data, size_t length);
    void clear();

private:
    std::unique_ptr<char[]> bytes_;
    size_t capacity_ = 0;
};

// OV_IAddRefAble is a virtual base so that a message class that is also reference counted
// through another base (the RUD messages) keeps one count.
class HTTPCommon : public virtual OV_IAddRefAble {
public:
    static constexpr int kBodySize = 8192;
    // The header part of the text (start line, headers, blank line) never exceeds this - 1
    // characters; the text buffer has room for a whole body after it.
    static constexpr int kHeaderTextSize = 9216;
    static constexpr int kTextSize = kHeaderTextSize + kBodySize;

    HTTPCommon();
    ~HTTPCommon() override = default;

    // Sets every field to its initial value.
    void reset();

    // Parses a message from data (NUL-terminated after length bytes). Returns the bytes consumed
    // (header block plus the body bytes taken), -100 while the header block is incomplete, -1
    // when the start line is rejected. A body that has not fully arrived is no error here.
    int decode(const char* data, int length);
    // Writes the message into text and sets textLength; returns text.
    const char* encode();

    // A new HTTPRequest or HTTPResponse read from data, or null; consumed (may be null) receives
    // the decode result. Mode 1 also refuses a message whose body has not fully arrived.
    static HTTPCommon* createFromText(const char* data, int length, int* consumed, int mode);

    // -2 for a null pointer, -1 for more than 8192 bytes, else copies into body and sets
    // bodyLength (not contentLength) and returns 0.
    int setBody(const char* data, int length);
    // The body to be filled in place, with room for a whole body (kBodySize bytes and a
    // terminator) and what it held kept; encode() cuts it back to what was written.
    char* bodyRoom() { return body.room(kBodySize + 1); }
    const char* getBody() const { return body; }
    int getBodyLength() const { return bodyLength; }
    const char* getContent(int* length) const;
    const char* getText() const { return text; }
    int getTextLength() const { return textLength; }
    int getMessageType() const { return messageType; }
    int getProtocol() const { return protocol; }
    void setProtocol(int value) { protocol = value; }

    int32_t method;
    char from[64];
    char to[64];
    char cseq[64];
    char callId[64];
    int32_t maxForwards;
    char contact[64];
    int32_t contentType;
    int32_t contentLength;
    char uri[256];
    char via[128];
    char contentTypeText[64];
    char accept[128];
    char userAgent[64];
    char host[64];
    char xClientAddress[64];
    char xTransactionId[64];
    char setCookie[64];
    char date[64];
    char server[64];
    char cookie[64];
    char acceptEncoding[64];
    char acceptLanguage[64];
    char allow[64];
    int32_t bandwidth;
    int32_t blocksize;
    char scale[64];
    char speed[64];
    char conference[64];
    char connection[64];
    char contentBase[64];
    char contentEncoding[64];
    char contentLanguage[64];
    char range[64];
    char rtpInfo[64];
    char rtspSession[64];  // the "Session" header
    char timestamp[64];
    char transport[128];
    char wwwAuthenticate[64];
    char unsupported[64];
    char vary[64];
    char expiresHeader[64];  // the "Expires" header
    char lastModified[64];
    char cacheControl[32];
    char xAcceptRetransmit[32];
    char xAcceptDynamicRate[4];
    char xDynamicRate[16];
    char publicMethods[64];  // the "Public" header
    int32_t tokenHeader;     // the "Token" header
    // At most kBodySize bytes; filled in place through bodyRoom().
    HTTPBuffer body;
    // The message as encode() wrote it: the header part, then the body when it is below
    // kBodySize bytes, zero up to textLength (or kTextSize when textLength is larger).
    HTTPBuffer text;
    int32_t bodyLength;
    int32_t textLength;
    int32_t messageType;  // 1 request, 2 response
    int32_t protocol;

protected:
    // Parses the start line and the headers of the header block text; nonzero rejects it.
    virtual int decodeStartLine(const char* headerText) = 0;
    // Appends the start line and the header lines to text.
    virtual void encodeStartLine() = 0;
    // Receives every header line whose name is not in the table; the result is ignored.
    virtual int onUnknownHeader(const char* line);
    // Runs after the table's header lines, before the blank line; appends to text itself.
    virtual void writeExtraHeaders();

    // Reads the header lines after the start line into the fields. Returns 0.
    int parseHeaders(const char* headerText);
    // Appends the table's header lines, then writeExtraHeaders().
    void writeHeaders();
    // Appends to the header part of text (bounded by kHeaderTextSize).
    void appendText(const char* piece);
    // The header part of text while encode() writes it: kHeaderTextSize bytes of room, terminated.
    char* headerRoom() { return text.room(kHeaderTextSize); }
};

// Copies the first line of text (up to the first CR, at most 255 characters) and trims it.
void HTTPFirstLine(const char* text, char* line, size_t size);
// The first "\r\n\r\n" within the length bytes at data (NUL bytes included), or null.
const char* HTTPFindBlankLine(const char* data, size_t length);
// Position of the first "\r\n\r\n" within the first length bytes (stopping at a NUL), or -1.
int HTTPFindHeaderEnd(const char* data, int length);
// The Content-Length of the header block at data, read straight from the bytes as decode() reads
// it (0 when absent). headerLength: HTTPFindHeaderEnd's result + 4.
int32_t HTTPHeaderContentLength(const char* data, int headerLength);
// The "seq" of an RTP-Info value ("url=...;seq=N;rtptime=T", the first stream's when several are
// listed): the sequence number of the first RTP packet a PLAY's range begins with. False when the
// value names none or N is not a number of 0..65535.
bool HTTPRtpInfoSequence(const char* rtpInfo, uint16_t* sequence);
