// HTTPCommon::decode sees every RTSP, SIP and HTTP message a peer sends. Besides running it, this
// target checks the in-place header parser against a plain reference that cuts the header lines
// the slow, obvious way (a copy of the block, a copy per line, per name and per value): both must
// fill every field alike and hand the same unknown lines on.
#include <strings.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "base/net/httprequest.h"
#include "base/net/httpresponse.h"
#include "base/ov_api/ov_string.h"
#include "base/text/textscan.h"

namespace {

// One header of the table: its name and where its value goes (a text of some size, or a number).
struct RefHeader {
    const char* name;
    char* (*text)(HTTPCommon&);
    size_t size;
    int32_t HTTPCommon::*number;
};

#define TEXT_HEADER(n, f)                                                             \
    {                                                                                 \
        n, [](HTTPCommon& m) -> char* { return m.f; }, sizeof(HTTPCommon::f), nullptr \
    }
#define INT_HEADER(n, f)              \
    {                                 \
        n, nullptr, 0, &HTTPCommon::f \
    }
const RefHeader kRef[] = {
    INT_HEADER("Content-Length", contentLength),
    {"Content-Type", nullptr, 0, nullptr},  // the code and its text, below
    TEXT_HEADER("From", from),
    TEXT_HEADER("To", to),
    TEXT_HEADER("Call-ID", callId),
    TEXT_HEADER("Contact", contact),
    TEXT_HEADER("CSeq", cseq),
    INT_HEADER("Max-Forwards", maxForwards),
    TEXT_HEADER("Date", date),
    TEXT_HEADER("X-Client-Address", xClientAddress),
    TEXT_HEADER("X-Transaction-ID", xTransactionId),
    TEXT_HEADER("Via", via),
    TEXT_HEADER("Server", server),
    TEXT_HEADER("Set-Cookie", setCookie),
    TEXT_HEADER("Cookie", cookie),
    TEXT_HEADER("Host", host),
    TEXT_HEADER("Accept", accept),
    TEXT_HEADER("User-Agent", userAgent),
    TEXT_HEADER("Accept-Encoding", acceptEncoding),
    TEXT_HEADER("Accept-Language", acceptLanguage),
    TEXT_HEADER("Allow", allow),
    TEXT_HEADER("Conference", conference),
    TEXT_HEADER("Connection", connection),
    TEXT_HEADER("Content-Base", contentBase),
    TEXT_HEADER("Content-Encoding", contentEncoding),
    TEXT_HEADER("Content-Language", contentLanguage),
    TEXT_HEADER("Range", range),
    TEXT_HEADER("RTP-Info", rtpInfo),
    TEXT_HEADER("Session", rtspSession),
    TEXT_HEADER("Timestamp", timestamp),
    TEXT_HEADER("Transport", transport),
    TEXT_HEADER("WWW-Authenticate", wwwAuthenticate),
    TEXT_HEADER("Scale", scale),
    TEXT_HEADER("Speed", speed),
    TEXT_HEADER("Unsupported", unsupported),
    TEXT_HEADER("Last-Modified", lastModified),
    TEXT_HEADER("Vary", vary),
    TEXT_HEADER("Expires", expiresHeader),
    INT_HEADER("Bandwidth", bandwidth),
    INT_HEADER("Blocksize", blocksize),
    TEXT_HEADER("Cache-Control", cacheControl),
    TEXT_HEADER("x-Accept-Retransmit", xAcceptRetransmit),
    TEXT_HEADER("x-Accept-Dynamic-Rate", xAcceptDynamicRate),
    TEXT_HEADER("x-Dynamic-Rate", xDynamicRate),
    TEXT_HEADER("Public", publicMethods),
    INT_HEADER("Token", tokenHeader),
};
#undef TEXT_HEADER
#undef INT_HEADER

const char* const kTypes[] = {"text/xml", "application/sdp", "application/http", "text/html",
                              "application/octet-stream"};

// The reference: the header block copied (at most 2047 bytes), each line copied up to its first CR
// (at most 255 characters) and trimmed, names and values copied (at most 127) and trimmed.
void ReferenceHeaders(const char* data, int length, HTTPCommon& m, std::string& unknown)
{
    const size_t n = strnlen(data, static_cast<size_t>(length));
    const void* blank = memmem(data, n, "\r\n\r\n", 4);
    if (blank == nullptr || blank == data)
        return;
    char block[2048];
    OV_CopyStringN(block, sizeof(block), data, static_cast<size_t>(static_cast<const char*>(blank) - data) + 4);
    int end = FindSubstringIndex(block, "\r\n\r\n");
    if (end < 0)
        end = static_cast<int>(std::strlen(block));
    int pos = FindSubstringIndex(block, "\r\n");
    while (pos >= 0 && pos < end) {
        const char* start = block + pos + 2;
        char line[256];
        HTTPFirstLine(start, line, sizeof(line));
        const int next = FindSubstringIndex(start, "\r\n");
        pos = next < 0 ? -1 : pos + 2 + next;
        const int colon = FindCharIndex(line, ':');
        const RefHeader* h = nullptr;
        char value[128] = "";
        if (colon >= 0) {
            char name[128];
            OV_CopyStringN(name, sizeof(name), line, static_cast<size_t>(colon));
            TrimWhitespace(name);
            OV_CopyString(value, line + colon + 1, sizeof(value));
            TrimWhitespace(value);
            for (const RefHeader& r : kRef)
                if (strcasecmp(r.name, name) == 0)
                    h = &r;
        }
        if (h == nullptr) {
            unknown += std::string(line) + "\n";
        } else if (h->text != nullptr) {
            OV_CopyString(h->text(m), value, h->size);
        } else if (h->number != nullptr) {
            m.*(h->number) = ParseDecimal(value);
        } else {
            m.contentType = -1;
            for (int i = 0; i < 5; ++i)
                if (std::strcmp(value, kTypes[i]) == 0)
                    m.contentType = i + 1;
            OV_CopyString(m.contentTypeText, value);
        }
    }
}

// A response whose header lines the reference reads instead of the parser.
struct ReferenceResponse : HTTPResponse {
    std::string unknown;
    const char* data = nullptr;
    int length = 0;
    int decodeStartLine(const char*) override
    {
        ReferenceHeaders(data, length, *this, unknown);
        return 0;
    }
};

struct ParsedResponse : HTTPResponse {
    std::string unknown;
    int onUnknownHeader(const char* line) override
    {
        unknown += std::string(line) + "\n";
        return 0;
    }
};

bool SameHeaders(HTTPCommon& a, HTTPCommon& b)
{
    for (const RefHeader& r : kRef) {
        if (r.text != nullptr && std::strcmp(r.text(a), r.text(b)) != 0)
            return false;
        if (r.number != nullptr && a.*(r.number) != b.*(r.number))
            return false;
    }
    return a.contentType == b.contentType && std::strcmp(a.contentTypeText, b.contentTypeText) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);  // NUL after the bytes
    const int length = static_cast<int>(size);

    auto request = std::make_unique<HTTPRequest>();
    if (request->decode(text.c_str(), length) >= 0)
        request->encode();
    auto response = std::make_unique<HTTPResponse>();
    if (response->decode(text.c_str(), length) >= 0)
        response->encode();

    int consumed = 0;
    std::unique_ptr<HTTPCommon> any(HTTPCommon::createFromText(text.c_str(), length, &consumed, 1));
    if (any != nullptr)
        any->encode();

    auto parsed = std::make_unique<ParsedResponse>();
    auto reference = std::make_unique<ReferenceResponse>();
    reference->data = text.c_str();
    reference->length = length;
    const int got = parsed->decode(text.c_str(), length);
    const int want = reference->decode(text.c_str(), length);
    if (got != want || !SameHeaders(*parsed, *reference) || parsed->unknown != reference->unknown)
        __builtin_trap();
    // The header end: the first blank line before any NUL.
    const int end = HTTPFindHeaderEnd(text.c_str(), length);
    const size_t visible = strnlen(text.c_str(), size);
    const void* blank = memmem(text.c_str(), visible, "\r\n\r\n", 4);
    if (end != (blank == nullptr ? -1 : static_cast<int>(static_cast<const char*>(blank) - text.c_str())))
        __builtin_trap();
    // The stream reader reads the Content-Length straight from the bytes, as decode does.
    if (end > 0 && HTTPHeaderContentLength(text.c_str(), end + 4) != reference->contentLength)
        __builtin_trap();
    // The first RTP sequence of a PLAY answer's range, read from the RTP-Info value.
    uint16_t sequence = 0;
    HTTPRtpInfoSequence(parsed->rtpInfo, &sequence);
    HTTPRtpInfoSequence(text.c_str(), &sequence);
    return 0;
}
