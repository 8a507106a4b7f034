// Test support for the operation classes: the wire text a message encoded, requests filled as the
// CMS session fills them, wire texts as a peer sends them, and the packet factory's round trip.
// Only the tests include this.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

#include "base/ov_api/ov_string.h"
#include "protocol/rud/rudcatalogue.h"
#include "protocol/rud/rudmessage.h"

namespace wiretest {

// --- What a message encoded ------------------------------------------------------------------

inline std::string Text(const RUDMessage& m)
{
    return std::string(m.Http().getText(), m.Http().getTextLength());
}

// What follows the header block of the encoded text, checked against its Content-Length line.
inline std::string SentBody(const RUDMessage& m)
{
    const std::string text = Text(m);
    const size_t end = text.find("\r\n\r\n");
    const std::string body = end == std::string::npos ? "" : text.substr(end + 4);
    EXPECT_NE(text.find("\r\nContent-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos) << text;
    return body;
}

// The first line of the encoded text.
inline std::string StartLine(const RUDMessage& m)
{
    const std::string text = Text(m);
    return text.substr(0, text.find("\r\n"));
}

// --- Requests as the client sends them -------------------------------------------------------

// A request filled as the CMS session fills it before sending: server 10.0.0.5:9000, unit
// OP_CLIENT, session 11, id 3, sequence 21.
template <class T>
std::unique_ptr<T> Sent(T* m)
{
    OV_CopyString(m->serverAddress, "10.0.0.5");
    m->serverPort = 9000;
    m->header.unit = kUnitClient;
    m->header.session = 11;
    m->header.id = 3;
    m->header.sequence = 21;
    return std::unique_ptr<T>(m);
}

// The whole text of a client's form request as Sent() fills it.
inline std::string FormRequestText(const std::string& operation, const std::string& body)
{
    return "POST http://10.0.0.5:9000/" + operation + " HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nContent-Type: application/octet-stream\r\nRUD_Asynch:version=1.0.0.0&operation=" + operation +
           "&session=11&sequence=21&unit=OP_CLIENT&id=3\r\n\r\n" + body;
}

// --- Wire texts as a peer sends them ---------------------------------------------------------

// The RUD_Asynch pairs after the operation that a newly made message writes.
inline constexpr const char* kFreshIds = "session=0&sequence=0&unit=UnKnown&id=0";

// The header block of a message: the first line, Content-Length, Content-Type and the RUD_Asynch
// line with the operation and the pairs in ids.
inline std::string Head(const std::string& firstLine, const std::string& operation, size_t contentLength,
                        const std::string& type, const std::string& ids = kFreshIds)
{
    return firstLine + "\r\nContent-Length: " + std::to_string(contentLength) + "\r\nContent-Type: " + type +
           "\r\nRUD_Asynch:version=1.0.0.0&operation=" + operation + "&" + ids + "\r\n\r\n";
}

// A server's answer of the operation with the given body (Content-Length = body size unless
// declared is given).
inline std::string Answer(const std::string& operation, const std::string& body, const std::string& type = "text/xml",
                          int declared = -1)
{
    const size_t length = declared >= 0 ? static_cast<size_t>(declared) : body.size();
    return Head("HTTP/1.1 200 OK", operation, length, type, "session=77&sequence=21&unit=UnKnown&id=0") + body;
}

// A server's form request of the operation under its own first line.
inline std::string RequestWithLine(const std::string& firstLine, const std::string& operation, const std::string& body,
                                   int declared = -1)
{
    const size_t length = declared >= 0 ? static_cast<size_t>(declared) : body.size();
    return Head(firstLine, operation, length, "application/octet-stream", "session=1&sequence=2&unit=UnKnown&id=0") +
           body;
}

// A server's form request of the operation with the given body (Content-Length = body size unless
// declared is given).
inline std::string Request(const std::string& operation, const std::string& body, int declared = -1)
{
    return RequestWithLine("POST http://10.0.0.9:9000/" + operation + " HTTP/1.1", operation, body, declared);
}

inline std::string Xml(const std::string& children)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><body>" + children + "</body>";
}

// Little-endian wire pieces for the binary list fixtures.
inline std::string Le32(uint32_t v)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}
inline std::string Le64(uint64_t v)
{
    return Le32(static_cast<uint32_t>(v)) + Le32(static_cast<uint32_t>(v >> 32));
}
// A text field of width bytes: the text, then zero bytes (none when it fills the field).
inline std::string Field(const std::string& text, size_t width)
{
    std::string s = text.substr(0, width);
    s.resize(width, '\0');
    return s;
}

// --- Decoding --------------------------------------------------------------------------------

// Decodes wire with the message's own Decode.
template <class T>
int DecodeWire(T& m, const std::string& wire)
{
    return m.Decode(wire.c_str(), static_cast<int>(wire.size()));
}

// The factory builds the row's class from the bytes and decodes it; null when it fails or builds
// another class.
template <class T>
std::unique_ptr<T> Received(const std::string& wire, int* used = nullptr)
{
    int n = 0;
    RUDMessage* m = RUDMessage::CreateFromPacket(wire.c_str(), static_cast<int>(wire.size()), &n);
    if (used != nullptr)
        *used = n;
    auto* typed = dynamic_cast<T*>(m);
    if (typed == nullptr)
        delete m;
    return std::unique_ptr<T>(typed);
}

// Decodes the encoded text of a request through the factory, encodes the decoded object again
// for the same server and returns its body: equal to the sent body when the decoder read back
// every pair the encoder wrote.
inline std::string ReencodedBody(const RUDMessageRequest& sent)
{
    const std::string text = Text(sent);
    std::unique_ptr<RUDMessage> m(RUDMessage::CreateFromPacket(text.c_str(), static_cast<int>(text.size()), nullptr));
    auto* back = dynamic_cast<RUDMessageRequest*>(m.get());
    if (back == nullptr || typeid(*back) != typeid(sent))
        return "(not decoded)";
    OV_CopyString(back->serverAddress, sent.serverAddress);
    back->serverPort = sent.serverPort;
    back->body.clear();
    back->contentLength = 0;
    if (back->Encode() != 0)
        return "(not encoded)";
    return SentBody(*back);
}

// --- Tables of form requests ----------------------------------------------------------------

// A row of a table of form requests: the operation, a maker that fills a new request, and the
// exact body it encodes.
struct RequestCase {
    const char* operation;
    std::function<RUDMessageRequest*()> make;
    const char* body;
};

// Each request, filled as Sent() fills it, encodes to exactly the form request of its operation
// and body, and the object the factory decodes from that text encodes the same body again. Call
// inside ASSERT_NO_FATAL_FAILURE.
template <size_t N>
void ExpectFormRequests(const RequestCase (&cases)[N])
{
    for (const RequestCase& c : cases) {
        auto r = Sent(c.make());
        ASSERT_EQ(r->Encode(), 0) << c.body;
        EXPECT_EQ(Text(*r), FormRequestText(c.operation, c.body));
        EXPECT_EQ(ReencodedBody(*r), c.body);
    }
}

}  // namespace wiretest
