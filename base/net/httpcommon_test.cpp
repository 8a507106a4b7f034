/*
 * Checks how HTTPRequest and HTTPResponse turn wire text into fields and fields back into wire
 * text. Parsing cases hand a text to decode() and look at both the returned byte count and the
 * fields; writing cases fill fields by hand, call encode() and compare the text exactly, so header
 * order and spacing are part of what is fixed here. Others cover the choice of class in
 * createFromText(), the memory that body and text hold, and the RTP-Info reader. Messages are
 * built inside the test that uses them, so no state passes between tests.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "base/net/httprequest.h"
#include "base/net/httpresponse.h"

namespace {

// Passing c_str() with size() meets decode()'s precondition of a NUL after the length bytes, and
// the NUL itself is not counted.
int Decode(HTTPCommon& m, const std::string& s)
{
    return m.decode(s.c_str(), static_cast<int>(s.size()));
}

// GET_PARAMETER must not be taken for GET, while GETX still counts as GET, so the method word is
// not compared as a whole. For OPTIONS the protocol follows the rest of the line: "SIP/2.0" gives
// 2 and "RTSP/1.0" gives 3. The REGISTER row yields 2 although its line ends in RTSP/1.0.
TEST(HTTPRequest, MethodTableOnParse)
{
    struct Case {
        const char* line;
        int method;
        int protocol;
    } cases[] = {
        {"GET_PARAMETER rtsp://h/a RTSP/1.0", 28, 3},
        {"GET /x HTTP/1.1", 0, 1},
        {"GETX /x HTTP/1.1", 0, 1},
        {"POST /x HTTP/1.1", 2, 1},
        {"PUT /x HTTP/1.1", 1, 1},
        {"DELETE /x HTTP/1.1", 9, 1},
        {"TRACE /x HTTP/1.1", 9, 1},
        {"INVITE sip:a SIP/2.0", 11, 2},
        {"BYE sip:a SIP/2.0", 13, 2},
        {"DESCRIBE rtsp://h/REGISTER RTSP/1.0", 15, 2},  // REGISTER anywhere wins over DESCRIBE
        {"OPTIONS sip:a SIP/2.0", 5, 2},
        {"OPTIONS rtsp://a RTSP/1.0", 5, 3},
        {"SETUP rtsp://a RTSP/1.0", 24, 3},
        {"TEARDOWN rtsp://a RTSP/1.0", 27, 3},
        {"SET_PARAMETER rtsp://a RTSP/1.0", 29, 3},
        {"RECORD rtsp://a RTSP/1.0", 31, 3},
    };
    for (const Case& c : cases) {
        HTTPRequest r;
        // A start line and a blank line make a complete message, so decode() must consume all of
        // it.
        const std::string msg = std::string(c.line) + "\r\n\r\n";
        EXPECT_EQ(Decode(r, msg), static_cast<int>(msg.size())) << c.line;
        EXPECT_EQ(r.method, c.method) << c.line;
        EXPECT_EQ(r.protocol, c.protocol) << c.line;
    }
}

// A rejected start line still leaves its mark: method becomes kMethodUnknown (7). Callers have to
// go by the return value, not by the fields.
TEST(HTTPRequest, UnknownMethodRejected)
{
    HTTPRequest r;
    EXPECT_EQ(Decode(r, "FETCH /x HTTP/1.1\r\n\r\n"), -1);
    EXPECT_EQ(r.method, 7);
}

TEST(HTTPRequest, IncompleteHeaderBlock)
{
    HTTPRequest r;
    EXPECT_EQ(Decode(r, "GET /x HTTP/1.1\r\nContent-Length: 3\r\n"), -100);
    // A blank line at offset 0 has no start line before it and is answered like a block that has
    // not fully arrived, with -100 and not -1.
    EXPECT_EQ(Decode(r, "\r\n\r\nGET"), -100);
    // The Content-Length of 3 from the first text must not show up in the fields, since its header
    // block never ended.
    EXPECT_EQ(r.method, -1);
    EXPECT_EQ(r.contentLength, 0);
}

// encode() picks the version text by method here, not by the protocol field: decoding this line
// sets protocol 2, yet RTSP/1.0 is written. A Content-Length line appears although the input had
// none.
TEST(HTTPRequest, OptionsIsWrittenAsRtspEvenWhenParsedAsSip)
{
    HTTPRequest r;
    Decode(r, "OPTIONS sip:a SIP/2.0\r\n\r\n");
    r.encode();
    EXPECT_EQ(std::string(r.getText()), "OPTIONS sip:a RTSP/1.0\r\nContent-Length: 0\r\n\r\n");
}

// DELETE, CONNECT and TRACE share code 9, so the original word can't be restored from the field;
// the output begins directly with the headers.
TEST(HTTPRequest, DeleteIsWrittenWithoutStartLine)
{
    HTTPRequest r;
    Decode(r, "DELETE /x HTTP/1.1\r\n\r\n");
    EXPECT_EQ(r.method, 9);
    r.encode();
    EXPECT_EQ(std::string(r.getText()), "Content-Length: 0\r\n\r\n");
}

// An absolute address is kept whole, with scheme, host and port, not cut down to its path.
TEST(HTTPRequest, UriIsSecondWord)
{
    HTTPRequest r;
    Decode(r, "POST http://10.0.0.1:9000/cuLogin HTTP/1.1\r\n\r\n");
    EXPECT_STREQ(r.uri, "http://10.0.0.1:9000/cuLogin");
}

TEST(HTTPResponse, StatusLine)
{
    HTTPResponse r;
    EXPECT_GT(Decode(r, "RTSP/1.0 404 Not Found\r\nCSeq: 7\r\n\r\n"), 0);
    EXPECT_EQ(r.protocol, 3);
    EXPECT_EQ(r.statusCode, 404);
    // The reason is the whole rest of the line after the status number, inner space included.
    EXPECT_STREQ(r.reason, "Not Found");
    EXPECT_STREQ(r.cseq, "7");
}

// Without a phrase after the number, reason holds the complete start line and is not empty, so it
// can't be used to tell whether a phrase was sent.
TEST(HTTPResponse, StatusWithoutReasonKeepsWholeLine)
{
    HTTPResponse r;
    Decode(r, "HTTP/1.1 200\r\n\r\n");
    EXPECT_EQ(r.statusCode, 200);
    EXPECT_STREQ(r.reason, "HTTP/1.1 200");
}

// Names match in any case and with blanks around them, as in "  Session :", and values are
// trimmed. The Content-Type value is compared exactly: "Text/XML" gives no code (-1), but its text
// is kept in contentTypeText.
TEST(HTTPCommon, HeadersMatchCaseInsensitivelyButContentTypeExactly)
{
    HTTPResponse r;
    Decode(r,
           "HTTP/1.1 200 OK\r\ncontent-length: 0\r\nCONTENT-TYPE: Text/XML\r\n  Session :  12345678  \r\n"
           "Max-Forwards: 70\r\nX-Odd: 1\r\nno colon here\r\n\r\n");
    EXPECT_EQ(r.contentType, -1);
    EXPECT_STREQ(r.contentTypeText, "Text/XML");
    EXPECT_STREQ(r.rtspSession, "12345678");
    EXPECT_EQ(r.maxForwards, 70);

    HTTPResponse x;
    Decode(x, "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n\r\n");
    EXPECT_EQ(x.contentType, 1);
}

// The hook gets the line trimmed at its ends only: "X-Odd:  a " arrives without the last blank but
// with both inner ones. A line without a colon arrives too.
TEST(HTTPCommon, UnknownHeadersReachTheHook)
{
    struct Probe : HTTPResponse {
        std::string seen;
        int onUnknownHeader(const char* line) override
        {
            seen += std::string(line) + "|";
            // A nonzero result must not stop the parsing; the Via line after both unknown lines is
            // still read.
            return -1;
        }
    } p;
    Decode(p, "HTTP/1.1 200 OK\r\nX-Odd:  a \r\nno colon\r\nVia: v\r\n\r\n");
    EXPECT_EQ(p.seen, "X-Odd:  a|no colon|");
    EXPECT_STREQ(p.via, "v");
}

TEST(HTTPCommon, BodyTakenUpToContentLength)
{
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n";
    HTTPResponse r;
    // With 100 bytes announced and 40 present, decode() takes the 40 and reports success;
    // comparing bodyLength with contentLength shows that the body is short.
    EXPECT_EQ(Decode(r, head + std::string(40, 'b')), static_cast<int>(head.size()) + 40);
    EXPECT_EQ(r.bodyLength, 40);

    int consumed = 0;
    EXPECT_EQ(HTTPCommon::createFromText((head + std::string(40, 'b')).c_str(), static_cast<int>(head.size()) + 40,
                                         &consumed, 1),
              nullptr);
    // Refusal in mode 1 still stores the decode result, so a null return does not mean that
    // consumed was left alone.
    EXPECT_EQ(consumed, static_cast<int>(head.size()) + 40);

    // Bytes beyond the announced length belong to the next message, so the count stops before the
    // four of "NEXT".
    const std::string noBody = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\nNEXT";
    HTTPResponse z;
    EXPECT_EQ(Decode(z, noBody), static_cast<int>(noBody.size()) - 4);
}

// Of 9000 body bytes 8192 are taken, and the returned count covers just those, leaving 808 in the
// caller's input. contentLength keeps the announced 9000.
TEST(HTTPCommon, LongBodyCutAt8192)
{
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 9000\r\n\r\n";
    HTTPResponse r;
    EXPECT_EQ(Decode(r, head + std::string(9000, 'x')), static_cast<int>(head.size()) + 8192);
    EXPECT_EQ(r.bodyLength, 8192);
    EXPECT_EQ(r.contentLength, 9000);
}

TEST(HTTPCommon, CreateFromTextPicksTheClass)
{
    int consumed = -5;
    std::unique_ptr<HTTPCommon> req(HTTPCommon::createFromText("SETUP rtsp://a RTSP/1.0\r\n\r\n", 27, &consumed, 0));
    ASSERT_NE(req, nullptr);
    EXPECT_EQ(req->getMessageType(), 1);
    // A new message starts with no references, and here the unique_ptr is its sole owner.
    EXPECT_EQ(req->refCount(), 0);
    std::unique_ptr<HTTPCommon> resp(HTTPCommon::createFromText("SIP/2.0 180 Ringing\r\n\r\n", 23, &consumed, 0));
    ASSERT_NE(resp, nullptr);
    EXPECT_EQ(resp->getMessageType(), 2);
    EXPECT_EQ(resp->getProtocol(), 2);
    // The odd start value shows whether consumed is written: a text that fits neither class leaves
    // it at -5.
    consumed = -5;
    EXPECT_EQ(HTTPCommon::createFromText("HELLO\r\n\r\n", 9, &consumed, 0), nullptr);
    EXPECT_EQ(consumed, -5);
}

// setBody() leaves contentLength at 0, and encode() derives the 3 from the body. textLength covers
// header and body together.
TEST(HTTPCommon, EncodeFillsContentLengthFromBody)
{
    HTTPRequest r;
    r.method = kMethodPost;
    std::strcpy(r.uri, "/a");
    r.setBody("abc", 3);
    r.encode();
    EXPECT_EQ(std::string(r.getText(), r.getTextLength()), "POST /a HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc");
}

TEST(HTTPCommon, LargestContentLengthSaturatesTextLength)
{
    // A peer's header can announce a body up to the int32 limit; the text length never wraps.
    HTTPResponse r;
    // Adding the header's length to this value would overflow an int, hence the cap at INT32_MAX.
    r.contentLength = INT32_MAX;
    r.encode();
    EXPECT_EQ(r.getTextLength(), INT32_MAX);
    EXPECT_NE(std::string(r.getText()).find("Content-Length: 2147483647\r\n\r\n"), std::string::npos);
}

// A negative code writes no Content-Type line, while 0 writes one, with an empty value here. A
// code from the table wins over whatever contentTypeText holds.
TEST(HTTPCommon, ContentTypeWritingRule)
{
    HTTPResponse neg;
    neg.encode();
    EXPECT_EQ(std::string(neg.getText()), "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");

    HTTPResponse zero;
    zero.contentType = 0;
    zero.encode();
    EXPECT_EQ(std::string(zero.getText()), "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nContent-Type: \r\n\r\n");

    HTTPResponse text;
    std::strcpy(text.contentTypeText, "text/plain");
    text.contentType = kContentOctetStream;
    text.encode();
    EXPECT_EQ(std::string(text.getText()),
              "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nContent-Type: application/octet-stream\r\n\r\n");
}

// The order comes from the header table, not from the assignments: Session is set before Accept
// but written after it.
TEST(HTTPCommon, HeaderOrderOnEncode)
{
    HTTPRequest r;
    r.method = kMethodDescribe;
    std::strcpy(r.uri, "rtsp://h/1");
    std::strcpy(r.cseq, "2");
    std::strcpy(r.rtspSession, "77");
    std::strcpy(r.accept, "application/sdp");
    std::strcpy(r.userAgent, "qel");
    r.bandwidth = 0;  // not positive: not written
    r.tokenHeader = 9;
    r.encode();
    EXPECT_EQ(std::string(r.getText()),
              "DESCRIBE rtsp://h/1 RTSP/1.0\r\nContent-Length: 0\r\nCSeq: 2\r\nAccept: application/sdp\r\n"
              "User-Agent: qel\r\nSession: 77\r\nToken: 9\r\n\r\n");
}

TEST(HTTPCommon, SetBodyLimits)
{
    HTTPRequest r;
    EXPECT_EQ(r.setBody(nullptr, 1), -2);
    std::string big(8193, 'a');
    // The limit is 8192 inclusive; one byte more is refused, not cut.
    EXPECT_EQ(r.setBody(big.c_str(), 8193), -1);
    EXPECT_EQ(r.setBody(big.c_str(), 8192), 0);
    EXPECT_EQ(r.getBodyLength(), 8192);
    EXPECT_EQ(r.contentLength, 0);
}

// A full header block plus a body just under 8192 bytes used to run past the text buffer.
TEST(HTTPCommon, FullHeadersWithLargestInlineBodyStayInText)
{
    HTTPRequest r;
    r.method = kMethodPost;
    // The last byte of uri, and at least four of each field below, stay untouched; the strings end
    // there because a fresh message has zeroed fields.
    std::memset(r.uri, 'u', sizeof(r.uri) - 1);
    char* texts[] = {r.from, r.to,   r.cseq,   r.callId, r.contact,   r.via,     r.accept, r.userAgent,
                     r.host, r.date, r.server, r.cookie, r.transport, r.rtpInfo, r.range,  r.publicMethods};
    for (char* t : texts)
        std::memset(t, 'v', 60);
    // 8191 is the longest body that encode() copies behind the header, as the copy needs a body
    // below kBodySize.
    std::string body(8191, 'b');
    r.setBody(body.c_str(), 8191);
    r.encode();
    const int header = static_cast<int>(std::strstr(r.getText(), "\r\n\r\n") - r.getText()) + 4;
    EXPECT_EQ(r.getTextLength(), header + 8191);
    // One byte of kTextSize (9216 + 8192 = 17408) stays reserved for the terminator.
    EXPECT_LE(r.getTextLength(), HTTPCommon::kTextSize - 1);
    EXPECT_EQ(std::string(r.getText() + header, 8191), body);
}

TEST(HTTPCommon, LongBodyIsCountedButNotCopied)
{
    HTTPRequest r;
    r.method = kMethodPost;
    std::strcpy(r.uri, "/u");
    r.contentLength = 20000;
    r.encode();
    const std::string head = "POST /u HTTP/1.1\r\nContent-Length: 20000\r\n\r\n";
    // Read up to the first NUL on purpose: textLength counts the announced 20000 bytes, more than
    // the text buffer holds.
    EXPECT_EQ(std::string(r.getText()), head);
    EXPECT_EQ(r.getTextLength(), static_cast<int>(head.size()) + 20000);
}

// A message holds the bytes it carries, not room for the largest body and text: a site's requests
// wait in queues by the thousand.
TEST(HTTPCommon, BodyAndTextHoldTheirContent)
{
    HTTPRequest fresh;
    EXPECT_EQ(fresh.body.capacity(), 0u);
    EXPECT_EQ(fresh.text.capacity(), 0u);
    EXPECT_STREQ(fresh.body, "");
    EXPECT_STREQ(fresh.getText(), "");

    struct Case {
        const char* name;
        std::function<void(HTTPRequest&)> fill;
        const char* wire;
    } cases[] = {
        {"set", [](HTTPRequest& r) { r.setBody("a=1", 3); }, "POST /f HTTP/1.1\r\nContent-Length: 3\r\n\r\na=1"},
        {"in place",
         [](HTTPRequest& r) {
             std::strcpy(r.bodyRoom(), "a=1&b=22");
             r.bodyLength = 8;
         },
         "POST /f HTTP/1.1\r\nContent-Length: 8\r\n\r\na=1&b=22"},
        {"in place, appended",
         [](HTTPRequest& r) {
             r.setBody("a=1", 3);
             // bodyLength stays 3 after this append, yet seven bytes and "Content-Length: 7" are
             // expected, so encode() has to find the length from the text in the buffer.
             std::strcat(r.bodyRoom(), "&b=2");
         },
         "POST /f HTTP/1.1\r\nContent-Length: 7\r\n\r\na=1&b=2"},
        {"declared beyond the body",
         [](HTTPRequest& r) {
             r.setBody("ab", 2);
             // The three announced bytes that the body lacks are written as zeros and counted in
             // textLength.
             r.contentLength = 5;
         },
         "POST /f HTTP/1.1\r\nContent-Length: 5\r\n\r\nab\0\0\0"},
        {"none", [](HTTPRequest&) {}, "POST /f HTTP/1.1\r\nContent-Length: 0\r\n\r\n"},
    };
    for (const Case& c : cases) {
        HTTPRequest r;
        r.method = kMethodPost;
        std::strcpy(r.uri, "/f");
        c.fill(r);
        r.encode();
        // strlen() stops at the first NUL of the literal, so the three padding zeros of the
        // "declared" row are added back by hand.
        const std::string wire(c.wire, std::strlen(c.wire) + (std::strstr(c.name, "declared") ? 3 : 0));
        EXPECT_EQ(std::string(r.getText(), static_cast<size_t>(r.getTextLength())), wire) << c.name;
        // The header is written into a larger working room, and encode() must cut it back to the
        // content plus one terminator.
        EXPECT_EQ(r.text.capacity(), wire.size() + 1) << c.name;
        // Padding goes to text alone: the "declared" row keeps two body bytes, so a capacity of 3.
        const size_t body = std::strlen(r.body);
        EXPECT_EQ(r.body.capacity(), body == 0 ? 0u : body + 1) << c.name;
        // Encoded again, the same bytes.
        r.encode();
        EXPECT_EQ(std::string(r.getText(), static_cast<size_t>(r.getTextLength())), wire) << c.name;
        r.reset();
        EXPECT_EQ(r.body.capacity() + r.text.capacity(), 0u) << c.name;
    }

    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n";
    HTTPResponse decoded;
    ASSERT_EQ(Decode(decoded, head + std::string(40, 'b')), static_cast<int>(head.size()) + 40);
    EXPECT_EQ(decoded.body.capacity(), 41u);
    // Decoding fills body but keeps no copy of the wire text.
    EXPECT_EQ(decoded.text.capacity(), 0u);
}

TEST(HTTPCommon, OversizeLinesAreCut)
{
    HTTPResponse r;
    const std::string longValue(300, 'z');
    EXPECT_GT(Decode(r, "HTTP/1.1 200 OK\r\nDate: " + longValue + "\r\n\r\n"), 0);
    // The field has 64 bytes, so 63 characters and a terminator remain; the message is accepted
    // all the same.
    EXPECT_EQ(std::string(r.date), std::string(63, 'z'));
}

// The first RTP sequence of a PLAY answer's range: the first stream's "seq", wherever it stands
// among the parameters; nothing for a missing, empty, oversize or trailing-garbage number.
TEST(HTTPCommon, RtpInfoSequenceIsTheFirstStreamsSeq)
{
    struct Case {
        const char* text;
        bool found;
        uint16_t sequence;
    };
    // Only the first stream counts: when it has no seq, the second one's 7 is not used instead. A
    // "seq=" inside the URL's query is no parameter, and the name matches in any case after a
    // leading blank.
    const Case cases[] = {
        {"url=rtsp://h/p;seq=4321;rtptime=99", true, 4321},
        {"seq=0;url=rtsp://h/p", true, 0},
        {"url=rtsp://h/a;seq=65535,url=rtsp://h/b;seq=7", true, 65535},
        {"url=rtsp://h/a, url=rtsp://h/b;seq=7", false, 0},
        {" SEQ=12", true, 12},
        {"url=rtsp://h/p?seq=5", false, 0},
        {"url=rtsp://h/p;seq=", false, 0},
        {"url=rtsp://h/p;seq=65536", false, 0},
        {"url=rtsp://h/p;seq=123456", false, 0},
        {"url=rtsp://h/p;seq=12x", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        uint16_t sequence = 0;
        EXPECT_EQ(HTTPRtpInfoSequence(c.text, &sequence), c.found);
        // Rows without a number expect the initial 0, so the flag is what tells them from a real
        // sequence of 0.
        EXPECT_EQ(sequence, c.sequence);
    }
    uint16_t untouched = 9;
    // A null text is a plain "not found" and leaves the output as it was.
    EXPECT_FALSE(HTTPRtpInfoSequence(nullptr, &untouched));
    EXPECT_EQ(untouched, 9);
}

}  // namespace
