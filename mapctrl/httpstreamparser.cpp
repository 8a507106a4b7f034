/*
 * A state machine that turns pieces of a byte stream into body and end-of-message calls. In
 * kHeader, Feed goes through Parse, which gathers bytes in the buffer until DecodeHeader finds a
 * whole header block and picks the framing: a length, chunks, the close, or no body at all. In the
 * other states ConsumeBody reports bytes directly from the caller's data and follows the chunk
 * lines with CollectLine. EndMessage leads back to kHeader, so the next message may begin in the
 * middle of a read. Close must follow the last Feed of a connection, as it alone can end a body
 * without a length.
 */
#include "mapctrl/httpstreamparser.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "base/log/clogger.h"
#include "base/net/httpcommon.h"
#include "base/net/httpresponse.h"
#include "base/ov_api/ov_number.h"
#include "base/ov_api/ov_string.h"

namespace {

const char kLogNegativeLength[] = "error packet, content length is less than body length";
const char kLogBadChunk[] = "picture stream: malformed chunk line";

// The value of the first header line called name in the header block (case-insensitive name),
// trimmed, into value; false when there is none.
bool HeaderValue(const char* block, int length, const char* name, char* value, size_t size)
{
    const size_t nameLength = std::strlen(name);
    const char* end = block + length;
    // The search starts after the first line feed, so the request or status line is never taken
    // for a header.
    const char* line = static_cast<const char*>(std::memchr(block, '\n', static_cast<size_t>(length)));
    while (line != nullptr && line + 1 < end) {
        const char* begin = line + 1;
        const char* next = static_cast<const char*>(std::memchr(begin, '\n', static_cast<size_t>(end - begin)));
        const char* lineEnd = next != nullptr ? next : end;
        // The length test comes first because it guarantees that begin[nameLength] lies inside the
        // line.
        if (static_cast<size_t>(lineEnd - begin) > nameLength && begin[nameLength] == ':' &&
            strncasecmp(begin, name, nameLength) == 0) {
            const char* v = begin + nameLength + 1;
            while (v < lineEnd && (*v == ' ' || *v == '\t'))
                ++v;
            const char* e = lineEnd;
            while (e > v && (e[-1] == '\r' || e[-1] == ' ' || e[-1] == '\t'))
                --e;
            OV_CopyStringN(value, size, v, static_cast<size_t>(e - v));
            return true;
        }
        line = next;
    }
    return false;
}

// A chunk size line: hex digits, then optional extensions after ';'. -1 when malformed.
int64_t ChunkSize(const char* line)
{
    int64_t size = 0;
    int digits = 0;
    for (; *line != '\0' && *line != ';' && *line != ' ' && *line != '\t'; ++line) {
        const char c = *line;
        int v = -1;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        // 15 hex digits are 60 bits, so size cannot overflow; a 16th digit makes the line
        // malformed even if the leading ones are zeros.
        if (v < 0 || ++digits > 15)
            return -1;
        size = size * 16 + v;
    }
    // "5;x=1" gives 5 and "A" gives 10. A line without digits gives -1, not 0, because 0 would
    // announce the last chunk.
    return digits > 0 ? size : -1;
}

}  // namespace

HTTPStreamParser::HTTPStreamParser(int parserId, IHTTPStreamListener* listener)
    : parserId_(parserId), listener_(listener)
{
    buffer_[0] = '\0';
}

int HTTPStreamParser::Feed(const char* data, int length)
{
    if (data == nullptr)
        return 0;
    while (length > 0) {
        int used;
        // Outside kHeader the buffer is empty, since Parse stops early only while it waits for a
        // header. Body bytes can therefore bypass it without overtaking older ones.
        if (state_ != kHeader) {
            used = ConsumeBody(data, length);
        } else {
            used = std::min(length, kBufferSize - 1);
            Parse(data, used);
        }
        data += used;
        length -= used;
    }
    return 0;
}

int HTTPStreamParser::Close()
{
    const State state = state_;
    fill_ = 0;
    lineFill_ = 0;
    if (state == kToClose) {
        EndMessage(status_);
        return 1;
    }
    // A partly collected header block is dropped here and still counts as no message under way, so
    // the result is 0.
    state_ = kHeader;
    return state == kHeader ? 0 : -1;
}

void HTTPStreamParser::Parse(const char* data, int length)
{
    // Bytes that never formed a header block are dropped rather than overrun the buffer.
    if (fill_ + length >= kBufferSize)
        fill_ = 0;
    std::memcpy(buffer_ + fill_, data, static_cast<size_t>(length));
    fill_ += length;
    buffer_[fill_] = '\0';
    int pos = 0;
    while (pos < fill_) {
        if (state_ == kHeader) {
            const int used = DecodeHeader(buffer_ + pos, fill_ - pos);
            if (used == 0)
                break;
            pos += used;
        } else {
            pos += ConsumeBody(buffer_ + pos, fill_ - pos);
        }
    }
    // What remains is the start of a header block; it moves to the front, where the next read is
    // appended to it.
    fill_ -= pos;
    std::memmove(buffer_, buffer_ + pos, static_cast<size_t>(fill_));
    buffer_[fill_] = '\0';
}

int HTTPStreamParser::DecodeHeader(const char* data, int length)
{
    const int end = HTTPFindHeaderEnd(data, length);
    if (end <= 0)
        return 0;
    // The block includes the four bytes of the line end and empty line that close it, so the body
    // starts right after headerLength.
    const int headerLength = end + 4;
    int consumed = 0;
    HTTPCommon* message = HTTPCommon::createFromText(data, length, &consumed, 0);
    if (message == nullptr)
        return 0;
    const bool response = message->getMessageType() == 2;
    // A request has no status; 200 stands in for it, so its end is reported as a success.
    status_ = response ? static_cast<HTTPResponse*>(message)->statusCode : kHttpOk;
    sequence_ = OV_Atoi(message->cseq);
    message->release();

    char value[64];
    const bool chunked = HeaderValue(data, headerLength, "Transfer-Encoding", value, sizeof(value)) &&
                         strcasestr(value, "chunked") != nullptr;
    const bool hasLength = HeaderValue(data, headerLength, "Content-Length", value, sizeof(value));
    // Read in 64 bits: a length past 32 bits announces no shorter body than it says.
    const int64_t contentLength = hasLength ? OV_StrToI64(value, nullptr, 10) : 0;
    // Stays -1 for chunked and close-delimited bodies; the listener reads it as "no announced
    // length".
    contentLength_ = -1;
    // Chunked coding is tested first and wins over a Content-Length in the same header block.
    if (chunked) {
        state_ = kChunkSize;
        lineFill_ = 0;
        lineTooLong_ = false;
    } else if (hasLength && contentLength < 0) {
        QEL_LOG(LOG_WARNING, "%s", kLogNegativeLength);
        EndMessage(kHttpBadRequest);
    } else if (hasLength && contentLength > 0) {
        contentLength_ = contentLength;
        remaining_ = contentLength;
        state_ = kBody;
    } else if (!hasLength && response && IsHttpSuccess(status_)) {
        // A successful answer without a length runs to the connection's close.
        state_ = kToClose;
    } else {
        EndMessage(status_);
    }
    return headerLength;
}

int HTTPStreamParser::ConsumeBody(const char* data, int length)
{
    switch (state_) {
        case kBody:
        case kChunkData: {
            // Compared in 64 bits because remaining_ can exceed an int; the result is at most
            // length, so the cast fits. With 4294967296 remaining and 10 bytes at hand, n is 10.
            const int n = static_cast<int>(std::min<int64_t>(remaining_, length));
            listener_->onBody(parserId_, sequence_, data, n, contentLength_);
            remaining_ -= n;
            if (remaining_ == 0) {
                if (state_ == kBody)
                    EndMessage(status_);
                else
                    state_ = kChunkDataEnd;
            }
            return n;
        }
        case kToClose:
            listener_->onBody(parserId_, sequence_, data, length, -1);
            return length;
        case kChunkSize:
        case kChunkDataEnd:
        case kChunkTrailer: {
            int used = 0;
            // An unfinished line stays in line_ with its fill count, so a size such as "1F" may be
            // split between two reads.
            if (!CollectLine(data, length, &used))
                return used;
            if (lineTooLong_) {
                QEL_LOG(LOG_WARNING, "%s", kLogBadChunk);
                EndMessage(kHttpBadRequest);
            } else if (state_ == kChunkDataEnd) {
                // The line break after a chunk's data arrives as an empty line. Any text here
                // means that the chunk's size and its data disagree.
                if (lineFill_ != 0) {
                    QEL_LOG(LOG_WARNING, "%s", kLogBadChunk);
                    EndMessage(kHttpBadRequest);
                } else {
                    state_ = kChunkSize;
                }
            } else if (state_ == kChunkTrailer) {
                // Trailer fields are read and ignored; the empty line after them, not the
                // zero-size chunk, ends the message.
                if (lineFill_ == 0)
                    EndMessage(status_);
            } else {
                const int64_t size = ChunkSize(line_);
                if (size < 0) {
                    QEL_LOG(LOG_WARNING, "%s", kLogBadChunk);
                    EndMessage(kHttpBadRequest);
                } else if (size == 0) {
                    state_ = kChunkTrailer;
                } else {
                    remaining_ = size;
                    state_ = kChunkData;
                }
            }
            // Cleared after each complete line, also when the message has just ended, so no text
            // leaks into the next line.
            lineFill_ = 0;
            lineTooLong_ = false;
            return used;
        }
        case kHeader:
            break;
    }
    return 0;
}

bool HTTPStreamParser::CollectLine(const char* data, int length, int* used)
{
    const char* nl = static_cast<const char*>(std::memchr(data, '\n', static_cast<size_t>(length)));
    const int take = nl != nullptr ? static_cast<int>(nl - data) : length;
    for (int i = 0; i < take; ++i) {
        if (data[i] == '\r')
            continue;
        // line_ holds 127 characters and the terminator. A longer line is only marked, and the
        // scan goes on to the line feed, so the line is still consumed as a whole before it is
        // refused.
        if (lineFill_ + 1 >= static_cast<int>(sizeof(line_)))
            lineTooLong_ = true;
        else
            line_[lineFill_++] = data[i];
    }
    line_[lineFill_] = '\0';
    *used = nl != nullptr ? take + 1 : take;
    return nl != nullptr;
}

void HTTPStreamParser::EndMessage(int status)
{
    // The state is reset before the listener is called. After a framing error too, the bytes that
    // follow are read as a new header block.
    state_ = kHeader;
    remaining_ = 0;
    listener_->onMessageEnd(parserId_, sequence_, status);
}
