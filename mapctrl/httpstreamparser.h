// Cuts a TCP byte stream into HTTP messages and reports each message's body in pieces and its end.
// A body is framed by "Content-Length", by chunked transfer coding, or (a 2xx response without
// either) by the connection's close, which the owner reports with Close(). Header blocks collect
// in a fixed 64 KB buffer; body bytes pass straight through, so a body of any size needs no more
// memory than that.
//
// Threads: the owner's thread only (the download's worker thread).
#pragma once

#include <cstdint>

// The statuses the parser reports and its owners read.
enum HttpStreamStatus : int {
    kHttpOk = 200,
    kHttpSuccessLast = 299,  // 200..299 is success
    kHttpBadRequest = 400,   // also: the framing could not be read
};

constexpr bool IsHttpSuccess(int status)
{
    return status >= kHttpOk && status <= kHttpSuccessLast;
}

class IHTTPStreamListener {
public:
    virtual ~IHTTPStreamListener() = default;
    // A piece of a message's body; contentLength is the whole length its "Content-Length" announced,
    // -1 when the body is not framed by a length.
    virtual int onBody(int parserId, int sequence, const char* data, int length, int64_t contentLength) = 0;
    // The message is complete: its status code (200 for a request), 400 for a malformed framing.
    virtual int onMessageEnd(int parserId, int sequence, int status) = 0;
};

class HTTPStreamParser {
public:
    static constexpr int kBufferSize = 65536;

    HTTPStreamParser(int parserId, IHTTPStreamListener* listener);
    HTTPStreamParser(const HTTPStreamParser&) = delete;
    HTTPStreamParser& operator=(const HTTPStreamParser&) = delete;

    // Any number of bytes; a piece larger than the buffer is taken in parts that fit. 0.
    int Feed(const char* data, int length);
    // The connection closed: ends a body that runs to the close (1); -1 when a message was cut
    // short, 0 when none was under way. The parser is then ready for a new stream.
    int Close();

private:
    enum State { kHeader, kBody, kToClose, kChunkSize, kChunkData, kChunkDataEnd, kChunkTrailer };

    // Appends up to the buffer's size and decodes what it can.
    void Parse(const char* data, int length);
    // Decodes one header block at data: the bytes it took, or 0 while none is complete.
    int DecodeHeader(const char* data, int length);
    // Body and chunk bytes of the current message: the bytes taken (all of them unless the
    // message ended on the way).
    int ConsumeBody(const char* data, int length);
    // Collects a chunk-coding line; true when it is complete (in line_).
    bool CollectLine(const char* data, int length, int* used);
    void EndMessage(int status);

    int parserId_;
    IHTTPStreamListener* listener_;
    char buffer_[kBufferSize + 1];
    int fill_ = 0;
    State state_ = kHeader;
    int sequence_ = 0;
    int status_ = 0;
    int64_t contentLength_ = 0;
    int64_t remaining_ = 0;
    char line_[128] = {};
    int lineFill_ = 0;
    bool lineTooLong_ = false;
};
