#include "base/net/httpcommon.h"

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/net/httprequest.h"
#include "base/net/httpresponse.h"
#include "base/ov_api/ov_string.h"
#include "base/text/textscan.h"

namespace {

constexpr int kLineSize = 256;       // a start or header line: at most 255 characters
constexpr int kNameValueSize = 128;  // a header name or value: at most 127 characters
constexpr int kScratchSize = 2048;   // the header block seen by the parser: at most 2047 bytes
constexpr int kFormatSize = 512;     // one written header line

const char* const kContentTypes[] = {"text/xml", "application/sdp", "application/http", "text/html",
                                     "application/octet-stream"};

enum class Kind { Integer, Text, ContentLength, ContentType };

// One known header: where its value lives and when it is written.
struct HeaderEntry {
    const char* name;
    Kind kind;
    char* (*textField)(HTTPCommon&);
    size_t textSize;
    int32_t HTTPCommon::*intField;
};

#define QEL_TEXT_HEADER(name, field)                                                                         \
    {                                                                                                        \
        name, Kind::Text, [](HTTPCommon& m) -> char* { return m.field; }, sizeof(HTTPCommon::field), nullptr \
    }
#define QEL_INT_HEADER(name, field)                         \
    {                                                       \
        name, Kind::Integer, nullptr, 0, &HTTPCommon::field \
    }

// In the order in which the lines are written; the parser matches the same names.
const HeaderEntry kHeaders[] = {
    {"Content-Length", Kind::ContentLength, nullptr, 0, &HTTPCommon::contentLength},
    {"Content-Type", Kind::ContentType, nullptr, 0, &HTTPCommon::contentType},
    QEL_TEXT_HEADER("From", from),
    QEL_TEXT_HEADER("To", to),
    QEL_TEXT_HEADER("Call-ID", callId),
    QEL_TEXT_HEADER("Contact", contact),
    QEL_TEXT_HEADER("CSeq", cseq),
    QEL_INT_HEADER("Max-Forwards", maxForwards),
    QEL_TEXT_HEADER("Date", date),
    QEL_TEXT_HEADER("X-Client-Address", xClientAddress),
    QEL_TEXT_HEADER("X-Transaction-ID", xTransactionId),
    QEL_TEXT_HEADER("Via", via),
    QEL_TEXT_HEADER("Server", server),
    QEL_TEXT_HEADER("Set-Cookie", setCookie),
    QEL_TEXT_HEADER("Cookie", cookie),
    QEL_TEXT_HEADER("Host", host),
    QEL_TEXT_HEADER("Accept", accept),
    QEL_TEXT_HEADER("User-Agent", userAgent),
    QEL_TEXT_HEADER("Accept-Encoding", acceptEncoding),
    QEL_TEXT_HEADER("Accept-Language", acceptLanguage),
    QEL_TEXT_HEADER("Allow", allow),
    QEL_TEXT_HEADER("Conference", conference),
    QEL_TEXT_HEADER("Connection", connection),
    QEL_TEXT_HEADER("Content-Base", contentBase),
    QEL_TEXT_HEADER("Content-Encoding", contentEncoding),
    QEL_TEXT_HEADER("Content-Language", contentLanguage),
    QEL_TEXT_HEADER("Range", range),
    QEL_TEXT_HEADER("RTP-Info", rtpInfo),
    QEL_TEXT_HEADER("Session", rtspSession),
    QEL_TEXT_HEADER("Timestamp", timestamp),
    QEL_TEXT_HEADER("Transport", transport),
    QEL_TEXT_HEADER("WWW-Authenticate", wwwAuthenticate),
    QEL_TEXT_HEADER("Scale", scale),
    QEL_TEXT_HEADER("Speed", speed),
    QEL_TEXT_HEADER("Unsupported", unsupported),
    QEL_TEXT_HEADER("Last-Modified", lastModified),
    QEL_TEXT_HEADER("Vary", vary),
    QEL_TEXT_HEADER("Expires", expiresHeader),
    QEL_INT_HEADER("Bandwidth", bandwidth),
    QEL_INT_HEADER("Blocksize", blocksize),
    QEL_TEXT_HEADER("Cache-Control", cacheControl),
    QEL_TEXT_HEADER("x-Accept-Retransmit", xAcceptRetransmit),
    QEL_TEXT_HEADER("x-Accept-Dynamic-Rate", xAcceptDynamicRate),
    QEL_TEXT_HEADER("x-Dynamic-Rate", xDynamicRate),
    QEL_TEXT_HEADER("Public", publicMethods),
    QEL_INT_HEADER("Token", tokenHeader),
};
static_assert(sizeof(kHeaders) / sizeof(kHeaders[0]) == 46);

#undef QEL_TEXT_HEADER
#undef QEL_INT_HEADER

}  // namespace

void HTTPFirstLine(const char* text, char* line, size_t size)
{
    const int cr = FindCharIndex(text, '\r');
    const size_t len = cr >= 0 ? static_cast<size_t>(cr) : std::strlen(text);
    OV_CopyStringN(line, size, text, len);
    TrimWhitespace(line);
}

const char* HTTPFindBlankLine(const char* data, size_t length)
{
    if (data == nullptr || length < 4)
        return nullptr;
    // Every line ends in CR LF: jumping from CR to CR is faster than a general substring search
    // on header blocks of a few hundred bytes.
    const char* p = data;
    const char* const last = data + length - 3;  // a blank line starts before this
    while (p < last) {
        p = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(last - p)));
        if (p == nullptr)
            return nullptr;
        if (p[1] == '\n' && p[2] == '\r' && p[3] == '\n')
            return p;
        ++p;
    }
    return nullptr;
}

int HTTPFindHeaderEnd(const char* data, int length)
{
    if (data == nullptr || length < 4)
        return -1;
    // One pass over the header block only: the bytes after it are not read.
    const char* blank = HTTPFindBlankLine(data, static_cast<size_t>(length));
    if (blank == nullptr)
        return -1;
    const size_t end = static_cast<size_t>(blank - data);
    if (std::memchr(data, '\0', end) != nullptr)
        return -1;  // the text ends before the blank line
    return static_cast<int>(end);
}

namespace {

bool IsTrimSpace(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\b' || ch == '\f';
}

// Narrows [begin, end) to its trimmed part.
void TrimSpan(const char*& begin, const char*& end)
{
    while (end > begin && IsTrimSpace(end[-1]))
        --end;
    while (begin < end && IsTrimSpace(*begin))
        ++begin;
}

// Walks the header lines of a header block in place, as the parser always cut them: the first
// window bytes of the block are seen (the parser's scratch), lines start after each CR LF before
// the blank line, a line ends at its first CR and keeps at most kLineSize - 1 characters, trimmed.
// Calls visit(lineBegin, lineEnd) for each line.
// blank: the first blank line of the window when the caller knows it, else null (it is looked for).
template <typename Visit>
void ForEachHeaderLine(const char* text, size_t window, const char* blank, Visit&& visit)
{
    const char* const limit = text + window;
    if (blank == nullptr)
        blank = HTTPFindBlankLine(text, window);
    const char* const stop = blank != nullptr ? blank : limit;
    auto findCrLf = [limit](const char* from) -> const char* {
        return from >= limit ? nullptr
                             : static_cast<const char*>(memmem(from, static_cast<size_t>(limit - from), "\r\n", 2));
    };
    const char* pos = findCrLf(text);
    while (pos != nullptr && pos < stop) {
        const char* lineStart = pos + 2;
        const void* cr = std::memchr(lineStart, '\r', static_cast<size_t>(limit - lineStart));
        const char* lineEnd = cr != nullptr ? static_cast<const char*>(cr) : limit;
        // The next line starts after the next CR LF, which cannot begin before the first CR.
        if (cr == nullptr)
            pos = nullptr;
        else if (lineEnd + 1 < limit && lineEnd[1] == '\n')
            pos = lineEnd;
        else
            pos = findCrLf(lineEnd + 1);
        if (lineEnd - lineStart > kLineSize - 1)
            lineEnd = lineStart + (kLineSize - 1);
        const char* begin = lineStart;
        const char* end = lineEnd;
        TrimSpan(begin, end);
        visit(begin, end);
    }
}

// A header line cut into its trimmed name and value (each at most kNameValueSize - 1 characters
// before trimming); false without a colon.
bool SplitHeaderLine(const char* begin, const char* end, const char*& nameBegin, const char*& nameEnd,
                     const char*& valueBegin, const char*& valueEnd)
{
    const void* colonAt = std::memchr(begin, ':', static_cast<size_t>(end - begin));
    if (colonAt == nullptr)
        return false;
    const char* colon = static_cast<const char*>(colonAt);
    nameBegin = begin;
    nameEnd = colon - begin > kNameValueSize - 1 ? begin + (kNameValueSize - 1) : colon;
    TrimSpan(nameBegin, nameEnd);
    valueBegin = colon + 1;
    valueEnd = end - valueBegin > kNameValueSize - 1 ? valueBegin + (kNameValueSize - 1) : end;
    TrimSpan(valueBegin, valueEnd);
    return true;
}

int32_t ParseDecimalSpan(const char* begin, const char* end)
{
    uint32_t value = 0;
    for (const char* p = begin; p < end && *p >= '0' && *p <= '9'; ++p)
        value = value * 10u + static_cast<uint32_t>(*p - '0');
    return static_cast<int32_t>(value);
}

// The table's entries grouped by the length of their names, for a look-up without a full scan.
struct HeaderIndex {
    static constexpr size_t kMaxName = 24;
    const HeaderEntry* byLength[kMaxName][8] = {};
    HeaderIndex()
    {
        for (const HeaderEntry& h : kHeaders) {
            const size_t n = std::strlen(h.name);
            for (const HeaderEntry*& slot : byLength[n]) {
                if (slot == nullptr) {
                    slot = &h;
                    break;
                }
            }
        }
    }
    // The first entry whose name equals [begin, end) regardless of case, or null.
    const HeaderEntry* Find(const char* begin, const char* end) const
    {
        const size_t n = static_cast<size_t>(end - begin);
        if (n >= kMaxName)
            return nullptr;
        for (const HeaderEntry* h : byLength[n]) {
            if (h == nullptr)
                return nullptr;
            if (strncasecmp(h->name, begin, n) == 0)
                return h;
        }
        return nullptr;
    }
};

const HeaderIndex& Headers()
{
    static const HeaderIndex index;
    return index;
}

// The part of a header block of headerLength bytes that the header parser sees.
size_t HeaderWindow(int headerLength)
{
    return std::min<size_t>(static_cast<size_t>(headerLength), kScratchSize - 1);
}

}  // namespace

int32_t HTTPHeaderContentLength(const char* data, int headerLength)
{
    int32_t contentLength = 0;
    if (data == nullptr || headerLength <= 0)
        return contentLength;
    const size_t window = HeaderWindow(headerLength);
    // The blank line ends the block when the parser sees all of it.
    const char* blank = window == static_cast<size_t>(headerLength) ? data + headerLength - 4 : nullptr;
    static constexpr char kName[] = "Content-Length";
    ForEachHeaderLine(data, window, blank, [&](const char* begin, const char* end) {
        // Only a line that starts with the name (after white space) can name it.
        if (end - begin < 15 || (*begin != 'C' && *begin != 'c'))
            return;
        const char *nb, *ne, *vb, *ve;
        if (SplitHeaderLine(begin, end, nb, ne, vb, ve) && ne - nb == sizeof(kName) - 1 &&
            strncasecmp(nb, kName, sizeof(kName) - 1) == 0)
            contentLength = ParseDecimalSpan(vb, ve);
    });
    return contentLength;
}

HTTPBuffer& HTTPBuffer::operator=(const HTTPBuffer& other)
{
    if (&other != this) {
        if (other.capacity_ == 0) {
            clear();
        } else {
            std::unique_ptr<char[]> copy(new char[other.capacity_]);
            std::memcpy(copy.get(), other.bytes_.get(), other.capacity_);
            bytes_ = std::move(copy);
            capacity_ = other.capacity_;
        }
    }
    return *this;
}

char* HTTPBuffer::room(size_t size)
{
    if (size > capacity_) {
        std::unique_ptr<char[]> grown(new char[size]);
        if (capacity_ > 0)
            std::memcpy(grown.get(), bytes_.get(), capacity_);
        std::memset(grown.get() + capacity_, 0, size - capacity_);
        bytes_ = std::move(grown);
        capacity_ = size;
    }
    return bytes_.get();
}

void HTTPBuffer::resize(size_t length, size_t keep)
{
    if (length == 0) {
        clear();
        return;
    }
    keep = std::min({keep, length, capacity_});
    if (length + 1 == capacity_) {
        std::memset(bytes_.get() + keep, 0, capacity_ - keep);
        return;
    }
    std::unique_ptr<char[]> fitted(new char[length + 1]);
    if (keep > 0)
        std::memcpy(fitted.get(), bytes_.get(), keep);
    std::memset(fitted.get() + keep, 0, length + 1 - keep);
    bytes_ = std::move(fitted);
    capacity_ = length + 1;
}

void HTTPBuffer::assign(const char* data, size_t length)
{
    if (length == 0) {
        clear();
        return;
    }
    if (length + 1 != capacity_) {
        bytes_.reset(new char[length + 1]);
        capacity_ = length + 1;
    }
    std::memcpy(bytes_.get(), data, length);
    bytes_[length] = '\0';
}

void HTTPBuffer::clear()
{
    bytes_.reset();
    capacity_ = 0;
}

HTTPCommon::HTTPCommon()
{
    reset();
}

void HTTPCommon::reset()
{
    method = -1;
    maxForwards = -1;
    contentType = -1;
    contentLength = 0;
    bandwidth = -1;
    blocksize = -1;
    tokenHeader = 0;
    for (const HeaderEntry& h : kHeaders)
        if (h.kind == Kind::Text)
            h.textField(*this)[0] = '\0';
    uri[0] = '\0';
    contentTypeText[0] = '\0';
    body.clear();
    text.clear();
    bodyLength = 0;
    textLength = 0;
    messageType = 0;
    protocol = kProtocolHttp;
}

int HTTPCommon::decode(const char* data, int length)
{
    const int end = HTTPFindHeaderEnd(data, length);
    if (end <= 0)
        return -100;
    char scratch[kScratchSize];
    const size_t window = HeaderWindow(end + 4);
    std::memcpy(scratch, data, window);
    scratch[window] = '\0';
    if (decodeStartLine(scratch) != 0)
        return -1;
    const int headerLength = end + 4;
    if (contentLength > 0) {
        int take = contentLength;
        if (take > length - headerLength)
            take = length - headerLength;
        if (take > kBodySize)
            take = kBodySize;
        body.assign(data + headerLength, static_cast<size_t>(take));
        bodyLength = take;
    }
    return headerLength + bodyLength;
}

int HTTPCommon::parseHeaders(const char* headerText)
{
    const HeaderIndex& index = Headers();
    const size_t window = strnlen(headerText, kScratchSize - 1);
    ForEachHeaderLine(headerText, window, nullptr, [&](const char* begin, const char* end) {
        const char *nameBegin, *nameEnd, *valueBegin, *valueEnd;
        const HeaderEntry* entry = nullptr;
        if (SplitHeaderLine(begin, end, nameBegin, nameEnd, valueBegin, valueEnd))
            entry = index.Find(nameBegin, nameEnd);
        if (entry == nullptr) {
            char line[kLineSize];
            const size_t n = static_cast<size_t>(end - begin);
            std::memcpy(line, begin, n);
            line[n] = '\0';
            onUnknownHeader(line);
            return;
        }
        const size_t valueSize = static_cast<size_t>(valueEnd - valueBegin);
        switch (entry->kind) {
            case Kind::Text:
                OV_CopyStringN(entry->textField(*this), entry->textSize, valueBegin, valueSize);
                break;
            case Kind::ContentType:
                contentType = kContentNone;
                for (int i = 0; i < 5; ++i)
                    if (std::strlen(kContentTypes[i]) == valueSize &&
                        std::memcmp(valueBegin, kContentTypes[i], valueSize) == 0)
                        contentType = i + 1;
                OV_CopyStringN(contentTypeText, sizeof(contentTypeText), valueBegin, valueSize);
                break;
            case Kind::Integer:
            case Kind::ContentLength:
                this->*(entry->intField) = ParseDecimalSpan(valueBegin, valueEnd);
                break;
        }
    });
    return 0;
}

void HTTPCommon::appendText(const char* piece)
{
    OV_AppendString(headerRoom(), piece, kHeaderTextSize);
}

void HTTPCommon::writeHeaders()
{
    char line[kFormatSize];
    for (const HeaderEntry& h : kHeaders) {
        line[0] = '\0';
        switch (h.kind) {
            case Kind::ContentLength:
                OV_FormatString(line, sizeof(line), "%s: %d\r\n", h.name, contentLength);
                break;
            case Kind::ContentType:
                if (contentType >= 1 && contentType <= 5)
                    OV_FormatString(line, sizeof(line), "%s: %s\r\n", h.name, kContentTypes[contentType - 1]);
                else if (contentType >= 0 || contentTypeText[0] != '\0')
                    OV_FormatString(line, sizeof(line), "%s: %s\r\n", h.name, contentTypeText);
                break;
            case Kind::Text: {
                const char* value = h.textField(*this);
                if (value[0] != '\0')
                    OV_FormatString(line, sizeof(line), "%s: %s\r\n", h.name, value);
                break;
            }
            case Kind::Integer:
                if (this->*(h.intField) > 0)
                    OV_FormatString(line, sizeof(line), "%s: %d\r\n", h.name, this->*(h.intField));
                break;
        }
        appendText(line);
    }
    writeExtraHeaders();
}

const char* HTTPCommon::encode()
{
    // The body as written: bodyLength bytes, or up to its terminator when it was filled in place.
    const size_t bodyHeld = body.capacity() > 0 ? body.capacity() - 1 : 0;
    const size_t written =
        std::min(std::max(static_cast<size_t>(std::max(bodyLength, 0)), strnlen(body, bodyHeld)), bodyHeld);
    body.resize(written, written);
    if (contentLength == 0)
        contentLength = static_cast<int32_t>(strnlen(body, kBodySize));
    headerRoom()[0] = '\0';
    encodeStartLine();
    appendText("\r\n");
    const size_t headerLength = std::strlen(text);
    textLength = static_cast<int32_t>(headerLength);
    size_t copied = 0;
    if (contentLength > 0) {
        // A body of 8192 bytes or more is not part of the text: the sender sends it after the
        // header block, and textLength counts it all the same.
        // Only the bytes written into the body are copied; the text is zero after them.
        if (contentLength < kBodySize)
            copied = std::min(static_cast<size_t>(contentLength), written);
        // A peer's Content-Length can be anything up to the int32 limit: the sum saturates.
        const int64_t total = static_cast<int64_t>(textLength) + contentLength;
        textLength = static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
    }
    // The text holds every byte a sender reads up to textLength (no more than kTextSize of them).
    text.resize(std::min(static_cast<size_t>(textLength), static_cast<size_t>(kTextSize)), headerLength);
    if (copied > 0)
        std::memcpy(text.room(headerLength + copied) + headerLength, body, copied);
    return text;
}

HTTPCommon* HTTPCommon::createFromText(const char* data, int length, int* consumed, int mode)
{
    if (data == nullptr)
        return nullptr;
    char line[kLineSize];
    HTTPFirstLine(data, line, sizeof(line));
    static const char* const kRequestNames[] = {"POST",          "GET",           "PUT",      "INVITE",  "ACK",
                                                "BYE",           "INFO",          "REGISTER", "OPTIONS", "DESCRIBE",
                                                "ANNOUNCE",      "SETUP",         "PLAY",     "PAUSE",   "TEARDOWN",
                                                "GET_PARAMETER", "SET_PARAMETER", "REDIRECT", "RECORD"};
    static const char* const kResponseNames[] = {"HTTP", "SIP", "RTSP"};
    auto beginsWithAny = [&line](const char* const* names, size_t count) {
        for (size_t i = 0; i < count; ++i)
            if (std::strncmp(line, names[i], std::strlen(names[i])) == 0)
                return true;
        return false;
    };
    HTTPCommon* message = nullptr;
    if (beginsWithAny(kRequestNames, sizeof(kRequestNames) / sizeof(kRequestNames[0])))
        message = new (std::nothrow) HTTPRequest();
    else if (beginsWithAny(kResponseNames, 3))
        message = new (std::nothrow) HTTPResponse();
    if (message == nullptr)
        return nullptr;
    const int result = message->decode(data, length);
    if (consumed != nullptr)
        *consumed = result;
    if (result < 0 || (mode == 1 && message->bodyLength < message->contentLength)) {
        delete message;
        return nullptr;
    }
    return message;
}

int HTTPCommon::setBody(const char* data, int length)
{
    if (data == nullptr)
        return -2;
    if (length > kBodySize)
        return -1;
    if (length < 0)
        length = 0;
    body.assign(data, static_cast<size_t>(length));
    bodyLength = length;
    return 0;
}

const char* HTTPCommon::getContent(int* length) const
{
    if (length != nullptr)
        *length = bodyLength;
    return body;
}

int HTTPCommon::onUnknownHeader(const char*)
{
    return 0;
}

void HTTPCommon::writeExtraHeaders() {}

bool HTTPRtpInfoSequence(const char* rtpInfo, uint16_t* sequence)
{
    if (rtpInfo == nullptr) {
        return false;
    }
    // Parameters are split by ';', streams by ','; only the first stream counts.
    const char* at = rtpInfo;
    while (*at != '\0' && *at != ',') {
        while (*at == ' ' || *at == ';') {
            ++at;
        }
        if (strncasecmp(at, "seq=", 4) == 0) {
            const char* digit = at + 4;
            uint32_t value = 0;
            int count = 0;
            while (*digit >= '0' && *digit <= '9' && count < 6) {
                value = value * 10 + static_cast<uint32_t>(*digit - '0');
                ++digit;
                ++count;
            }
            if (count == 0 || count == 6 || value > 0xFFFF || (*digit != '\0' && *digit != ';' && *digit != ',')) {
                return false;
            }
            *sequence = static_cast<uint16_t>(value);
            return true;
        }
        while (*at != '\0' && *at != ';' && *at != ',') {
            ++at;
        }
    }
    return false;
}
