/*
 * Turns the text of a request into method, protocol and uri, and writes method and uri back as
 * text. Decoding copies the first line, tries two tables of method names with a separate REGISTER
 * test between them, and gives the full text to parseHeaders once a name has matched. Encoding
 * looks the method code up in a third table, which also fixes the version, then calls
 * writeHeaders. A new method therefore needs a row for each direction it is to support.
 */
#include "base/net/httprequest.h"

#include <cstring>

#include "base/ov_api/ov_string.h"
#include "base/text/textscan.h"

namespace {

struct MethodName {
    const char* name;
    int32_t code;
    int32_t protocol;  // 0: unchanged; -1: SIP when "SIP" is in the line, else RTSP
};

// Tested in this order against the start of the line; REGISTER is searched anywhere between
// the two groups.
const MethodName kLeading[] = {
    {"POST", kMethodPost, 0},
    {"GET_PARAMETER", kMethodGetParameter, kProtocolRtsp},
    {"GET", kMethodGet, 0},
    {"PUT", kMethodPut, 0},
    {"DELETE", kMethodIgnored, 0},
    {"CONNECT", kMethodIgnored, 0},
    {"TRACE", kMethodIgnored, 0},
    {"INVITE", kMethodInvite, kProtocolSip},
    {"ACK", kMethodAck, kProtocolSip},
    {"BYE", kMethodBye, kProtocolSip},
    {"INFO", kMethodInfo, kProtocolSip},
};
const MethodName kTrailing[] = {
    {"OPTIONS", kMethodOptions, -1},
    {"DESCRIBE", kMethodDescribe, kProtocolRtsp},
    {"ANNOUNCE", kMethodAnnounce, kProtocolRtsp},
    {"SETUP", kMethodSetup, kProtocolRtsp},
    {"PLAY", kMethodPlay, kProtocolRtsp},
    {"PAUSE", kMethodPause, kProtocolRtsp},
    {"TEARDOWN", kMethodTeardown, kProtocolRtsp},
    {"SET_PARAMETER", kMethodSetParameter, kProtocolRtsp},
    {"REDIRECT", kMethodRedirect, kProtocolRtsp},
    {"RECORD", kMethodRecord, kProtocolRtsp},
};

struct StartLine {
    int32_t code;
    const char* name;
    const char* version;
};

// DELETE, CONNECT and TRACE share kMethodIgnored, which has no row here, so those requests decode
// but encode to headers without a request line.
const StartLine kStartLines[] = {
    {kMethodGet, "GET", "HTTP/1.1"},
    {kMethodPut, "PUT", "HTTP/1.1"},
    {kMethodPost, "POST", "HTTP/1.1"},
    {kMethodOptions, "OPTIONS", "RTSP/1.0"},
    {kMethodInvite, "INVITE", "SIP/2.0"},
    {kMethodAck, "ACK", "SIP/2.0"},
    {kMethodBye, "BYE", "SIP/2.0"},
    {kMethodInfo, "INFO", "SIP/2.0"},
    {kMethodRegister, "REGISTER", "SIP/2.0"},
    {kMethodDescribe, "DESCRIBE", "RTSP/1.0"},
    {kMethodAnnounce, "ANNOUNCE", "RTSP/1.0"},
    {kMethodSetup, "SETUP", "RTSP/1.0"},
    {kMethodPlay, "PLAY", "RTSP/1.0"},
    {kMethodPause, "PAUSE", "RTSP/1.0"},
    {kMethodTeardown, "TEARDOWN", "RTSP/1.0"},
    {kMethodGetParameter, "GET_PARAMETER", "RTSP/1.0"},
    {kMethodSetParameter, "SET_PARAMETER", "RTSP/1.0"},
    {kMethodRedirect, "REDIRECT", "RTSP/1.0"},
    {kMethodRecord, "RECORD", "RTSP/1.0"},
};

// Prefix test that ignores what follows the name, so a longer name must be listed before its own
// prefix: GET would otherwise claim a GET_PARAMETER line.
bool BeginsWith(const char* line, const char* name)
{
    return std::strncmp(line, name, std::strlen(name)) == 0;
}

}  // namespace

HTTPRequest::HTTPRequest()
{
    messageType = 1;
}

int HTTPRequest::decodeStartLine(const char* headerText)
{
    char line[256];
    HTTPFirstLine(headerText, line, sizeof(line));

    const MethodName* found = nullptr;
    for (const MethodName& m : kLeading)
        if (found == nullptr && BeginsWith(line, m.name))
            found = &m;
    static const MethodName kRegister = {"REGISTER", kMethodRegister, kProtocolSip};
    if (found == nullptr && std::strstr(line, "REGISTER") != nullptr)
        found = &kRegister;
    for (const MethodName& m : kTrailing)
        if (found == nullptr && BeginsWith(line, m.name))
            found = &m;
    if (found == nullptr) {
        // On this path uri and protocol keep their earlier values and the headers are not parsed.
        method = kMethodUnknown;
        return -101;
    }
    method = found->code;
    // OPTIONS exists in both protocols, so the rest of the line decides: "OPTIONS sip:a SIP/2.0"
    // gives SIP, "OPTIONS * RTSP/1.0" gives RTSP. The search is case-sensitive.
    if (found->protocol == -1)
        protocol = std::strstr(line, "SIP") != nullptr ? kProtocolSip : kProtocolRtsp;
    else if (found->protocol != 0)
        protocol = found->protocol;

    CopyNthField(line, ' ', 2, uri, sizeof(uri));
    return parseHeaders(headerText);
}

void HTTPRequest::encodeStartLine()
{
    for (const StartLine& s : kStartLines) {
        if (s.code == method) {
            char line[1024];
            OV_FormatString(line, sizeof(line), "%s %s %s\r\n", s.name, uri, s.version);
            appendText(line);
            break;
        }
    }
    writeHeaders();
}
