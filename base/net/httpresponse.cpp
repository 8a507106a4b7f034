/*
 * Reads and writes the status line of a response and leaves the headers to parseHeaders and
 * writeHeaders. The protocol found by the line's prefix when decoding selects the version text
 * when encoding.
 */
#include "base/net/httpresponse.h"

#include <cstring>

#include "base/ov_api/ov_string.h"
#include "base/text/textscan.h"

HTTPResponse::HTTPResponse() : statusCode(200)
{
    messageType = 2;
    OV_CopyString(reason, "OK");
}

// For "HTTP/1.1 404 Not Found" the second word gives 404, and the second space, at index 12, makes
// the reason start at 13. An unknown prefix leaves protocol as it was.
int HTTPResponse::decodeStartLine(const char* headerText)
{
    char line[256];
    HTTPFirstLine(headerText, line, sizeof(line));
    if (std::strncmp(line, "HTTP", 4) == 0)
        protocol = kProtocolHttp;
    else if (std::strncmp(line, "SIP", 3) == 0)
        protocol = kProtocolSip;
    else if (std::strncmp(line, "RTSP", 4) == 0)
        protocol = kProtocolRtsp;

    char word[64];
    CopyNthField(line, ' ', 2, word, sizeof(word));
    statusCode = ParseDecimal(word);
    // Without a second space this is the whole line, as the peers' parsers always did.
    OV_CopyString(reason, line + (FindNthCharIndex(2, line, ' ') + 1));
    return parseHeaders(headerText);
}

void HTTPResponse::encodeStartLine()
{
    // Stays null for any other protocol, and then only the headers are written.
    const char* version = nullptr;
    if (protocol == kProtocolHttp)
        version = "HTTP/1.1";
    else if (protocol == kProtocolSip)
        version = "SIP/2.0";
    else if (protocol == kProtocolRtsp)
        version = "RTSP/1.0";
    if (version != nullptr) {
        char line[256];
        OV_FormatString(line, sizeof(line), "%s %d %s\r\n", version, statusCode, reason);
        appendText(line);
    }
    writeHeaders();
}
