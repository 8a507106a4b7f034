// Test helpers for the operation classes: build a request as the CMS session sends it, and turn
// wire text into a decoded message through the packet factory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>

#include "base/ov_api/ov_string.h"
#include "protocol/rud/rudcatalogue.h"
#include "protocol/rud/rudmessage.h"

namespace clientopstest {

inline std::string Text(RUDMessage& m) { return std::string(m.Http().getText(), m.Http().getTextLength()); }

// What follows the header block of the encoded text, checked against the Content-Length line.
inline std::string SentBody(RUDMessage& m)
{
    const std::string text = Text(m);
    const size_t end = text.find("\r\n\r\n");
    const std::string body = end == std::string::npos ? "" : text.substr(end + 4);
    EXPECT_NE(text.find("\r\nContent-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos) << text;
    return body;
}

// The first line of the encoded text.
inline std::string StartLine(RUDMessage& m)
{
    const std::string text = Text(m);
    return text.substr(0, text.find("\r\n"));
}

// The whole text of a client's form request as Sent() fills it.
inline std::string FormRequestText(const std::string& operation, const std::string& body)
{
    return "POST http://10.0.0.5:9000/" + operation + " HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nContent-Type: application/octet-stream\r\nRUD_Asynch:version=1.0.0.0&operation=" + operation +
           "&session=11&sequence=21&unit=OP_CLIENT&id=3\r\n\r\n" + body;
}

// A request filled as the CMS session fills it before sending.
template <class T>
std::unique_ptr<T> Sent(T* m)
{
    OV_CopyString(m->serverAddress, "10.0.0.5");
    m->serverPort = 9000;
    m->RUDMessage::unit = kUnitClient;
    m->RUDMessage::session = 11;
    m->RUDMessage::id = 3;
    m->sequence = 21;
    return std::unique_ptr<T>(m);
}

// The factory builds the row's class from the bytes and decodes it; null when it fails or the
// class is another.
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

// A server's answer of the operation with the given body.
inline std::string Answer(const char* operation, const std::string& body, const char* type = "text/xml",
                          size_t contentLength = std::string::npos)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " +
           std::to_string(contentLength == std::string::npos ? body.size() : contentLength) +
           "\r\nContent-Type: " + type + "\r\nRUD_Asynch:version=1.0.0.0&operation=" + operation +
           "&session=77&sequence=21&unit=UnKnown&id=0\r\n\r\n" + body;
}

// A server's request of the operation with the given form body.
inline std::string Request(const char* operation, const std::string& body, const std::string& target = "")
{
    return "POST http://10.0.0.9:9000/" + (target.empty() ? std::string(operation) : target) +
           " HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nContent-Type: application/octet-stream\r\nRUD_Asynch:version=1.0.0.0&operation=" + operation +
           "&session=1&sequence=2&unit=UnKnown&id=0\r\n\r\n" + body;
}

// Decodes the encoded text of a request through the factory, encodes the decoded object again
// for the same server and returns its body: equal to the sent body when the decoder read every pair.
inline std::string ReencodedBody(RUDMessageRequest& sent)
{
    std::unique_ptr<RUDMessage> m(RUDMessage::CreateFromPacket(sent.getText(), sent.getTextLength(), nullptr));
    auto* back = dynamic_cast<RUDMessageRequest*>(m.get());
    if (back == nullptr || typeid(*back) != typeid(sent))
        return "<not decoded>";
    OV_CopyString(back->serverAddress, sent.serverAddress);
    back->serverPort = sent.serverPort;
    back->body[0] = '\0';
    back->contentLength = 0;
    if (back->Encode() != 0)
        return "<not encoded>";
    return SentBody(*back);
}

inline std::string XmlBody(const std::string& children)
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
inline std::string Le64(uint64_t v) { return Le32(static_cast<uint32_t>(v)) + Le32(static_cast<uint32_t>(v >> 32)); }
// A text field of width bytes: the text, then zero bytes (none when it fills the field).
inline std::string Field(const std::string& text, size_t width)
{
    std::string s = text.substr(0, width);
    s.resize(width, '\0');
    return s;
}

}  // namespace clientopstest
