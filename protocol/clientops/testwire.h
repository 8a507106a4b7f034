// Test helpers: wire texts of received messages, the text and body a message encoded, and the
// factory round trip. Only the tests include this.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>

#include "base/ov_api/ov_string.h"
#include "protocol/rud/rudcatalogue.h"
#include "protocol/rud/rudmessage.h"

namespace testwire {

inline std::string Text(RUDMessage& m)
{
    return std::string(m.Http().getText(), m.Http().getTextLength());
}

// What follows the header block of the encoded text, checked against its Content-Length line.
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

// A request as the client sends it: server 10.0.0.5:9000, unit OP_CLIENT, session 11, id 3,
// sequence 21.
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

// The factory builds the row's class from the bytes and decodes it; null when it builds another
// class or nothing.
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

// An answer with the given body (Content-Length = body size unless declared is given).
inline std::string Answer(const char* operation, const std::string& body, const char* type = "text/xml",
                          int declared = -1)
{
    const int length = declared >= 0 ? declared : static_cast<int>(body.size());
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(length) + "\r\nContent-Type: " + type +
           "\r\nRUD_Asynch:version=1.0.0.0&operation=" + operation + "&session=77&sequence=21&unit=DMS&id=0\r\n\r\n" +
           body;
}

// A request with the given form body (Content-Length = body size unless declared is given).
inline std::string Request(const char* operation, const std::string& body, int declared = -1)
{
    const int length = declared >= 0 ? declared : static_cast<int>(body.size());
    return std::string("POST http://10.0.0.1:8000/") + operation +
           " HTTP/1.1\r\nContent-Length: " + std::to_string(length) +
           "\r\nContent-Type: application/octet-stream\r\nRUD_Asynch:version=1.0.0.0&operation=" + operation +
           "&session=1&sequence=2&unit=DMS&id=0\r\n\r\n" + body;
}

inline std::string Xml(const std::string& children)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><body>" + children + "</body>";
}

// Decodes wire with the message's own Decode.
inline int DecodeWire(RUDMessage& m, const std::string& wire)
{
    return m.Decode(wire.c_str(), static_cast<int>(wire.size()));
}

// The body that the factory's object, built from the encoded request, writes when it is encoded
// again: the decoder read back every field the encoder wrote.
inline std::string ReencodedBody(RUDMessage& sent)
{
    const std::string text = Text(sent);
    std::unique_ptr<RUDMessage> back(
        RUDMessage::CreateFromPacket(text.c_str(), static_cast<int>(text.size()), nullptr));
    auto* again = dynamic_cast<RUDMessageRequest*>(back.get());
    if (again == nullptr || typeid(*back) != typeid(sent))
        return "(not decoded)";
    OV_CopyString(again->serverAddress, "10.0.0.5");
    again->serverPort = 9000;
    again->body[0] = '\0';
    if (again->Encode() != 0)
        return "(not encoded)";
    return SentBody(*again);
}

}  // namespace testwire
