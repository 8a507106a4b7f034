/*
 * Drives the parser with literal HTTP text and compares what its listener hears. Two listeners
 * record the calls: one joins the body pieces into whole messages, the other keeps the announced
 * lengths and counts bytes. The tests cover the kinds of framing under several read sizes, a
 * negative length, lengths that need 64 bits, and input that overfills the header buffer.
 */
#include "mapctrl/httpstreamparser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/test/captured_log.h"

namespace {

struct Message {
    int sequence;
    int status;
    std::string body;
    bool operator==(const Message&) const = default;
};

// Joins body pieces until the end of the message and only then stores it. A message that is cut
// short therefore leaves nothing in messages, which is what the "cut short" case expects.
class Recorder : public IHTTPStreamListener {
public:
    int onBody(int, int, const char* data, int length, int64_t) override
    {
        body_.append(data, static_cast<size_t>(length));
        return 0;
    }
    int onMessageEnd(int, int sequence, int status) override
    {
        messages.push_back({sequence, status, body_});
        body_.clear();
        return 0;
    }
    std::vector<Message> messages;

private:
    std::string body_;
};

// Feeds text in pieces of the given size (0: all at once).
std::vector<Message> FeedAll(const std::string& text, size_t piece, bool close)
{
    Recorder recorder;
    HTTPStreamParser parser(1, &recorder);
    // With an empty text the step would be 0, but the loop below then has nothing to run over.
    const size_t step = piece == 0 ? text.size() : piece;
    for (size_t at = 0; at < text.size(); at += step)
        parser.Feed(text.data() + at, static_cast<int>(std::min(step, text.size() - at)));
    if (close)
        parser.Close();
    return recorder.messages;
}

// Each header passed in must bring its own line end; the one added here is the empty line that
// closes the block.
std::string Response(const std::string& status, const std::string& headers, const std::string& body)
{
    return "HTTP/1.1 " + status + "\r\n" + headers + "\r\n" + body;
}

TEST(HTTPStreamParserTest, FramesBodiesWhateverThePieces)
{
    // Larger than the parser's 65536-byte buffer, so in a single read part of the body goes
    // through the buffer and the rest directly to the listener.
    const std::string big(100000, 'b');
    const std::string first(9000, 'f');
    struct Case {
        const char* name;
        std::string text;
        bool close;
        std::vector<Message> expected;
    };
    // Cases without a CSeq header expect sequence 0. In "chunked", "5;x=1" announces 5 bytes and
    // "A" announces 10, which makes the 15 characters of "hello0123456789". "request" has no
    // length and ends at its empty line with status 200.
    const std::vector<Case> cases = {
        {"length", Response("200 OK", "Content-Length: 5\r\nCSeq: 3\r\n", "hello"), false, {{3, 200, "hello"}}},
        {"large body", Response("200 OK", "Content-Length: 100000\r\n", big), false, {{0, 200, big}}},
        {"two answers in one read, the first over 8192 bytes",
         Response("200 OK", "Content-Length: 9000\r\nCSeq: 1\r\n", first) +
             Response("404 Not Found", "Content-Length: 2\r\nCSeq: 2\r\n", "no"),
         false,
         {{1, 200, first}, {2, 404, "no"}}},
        {"chunked",
         Response("200 OK", "Transfer-Encoding: chunked\r\n", "5;x=1\r\nhello\r\nA\r\n0123456789\r\n0\r\n\r\n"),
         false,
         {{0, 200, "hello0123456789"}}},
        {"chunked with trailer then another answer",
         Response("200 OK", "transfer-encoding: Chunked\r\n", "3\r\nabc\r\n0\r\nX-T: 1\r\n\r\n") +
             Response("200 OK", "Content-Length: 1\r\n", "z"),
         false,
         {{0, 200, "abc"}, {0, 200, "z"}}},
        {"to the close", Response("200 OK", "Server: s\r\n", big), true, {{0, 200, big}}},
        {"no length, error status ends at the empty line", Response("500 Oops", "", ""), false, {{0, 500, ""}}},
        {"zero length", Response("200 OK", "Content-Length: 0\r\n", ""), false, {{0, 200, ""}}},
        {"bad chunk line", Response("200 OK", "Transfer-Encoding: chunked\r\n", "zz\r\n"), false, {{0, 400, ""}}},
        {"request", "GET /a HTTP/1.1\r\nCSeq: 9\r\n\r\n", false, {{9, 200, ""}}},
        {"cut short", Response("200 OK", "Content-Length: 10\r\n", "abc"), true, {}},
    };
    for (const Case& c : cases) {
        // 0 is a single read; 1 and 7 split header names, chunk sizes and line ends across reads.
        // The result must not depend on the split.
        for (size_t piece : {size_t{0}, size_t{1}, size_t{7}, size_t{4096}}) {
            // Spares the two cases with a 100000-byte body the byte-by-byte run; the 9000-byte
            // case still gets it.
            if (piece == 1 && c.text.size() > 20000)
                continue;
            EXPECT_EQ(FeedAll(c.text, piece, c.close), c.expected) << c.name << " in pieces of " << piece;
        }
    }
}

TEST(HTTPStreamParserTest, NegativeLengthIsAnErrorPacketInTheLog)
{
    CapturedLog log;
    // The minus sign survives the 64-bit conversion, so the message ends at its header with 400
    // and no body is awaited.
    const auto messages = FeedAll(Response("200 OK", "Content-Length: -4\r\n", ""), 0, false);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].status, 400);
    EXPECT_NE(log.take().find("error packet, content length is less than body length"), std::string::npos);
}

// What a body's pieces say of its whole length, for the listener's size bounds.
class LengthRecorder : public IHTTPStreamListener {
public:
    int onBody(int, int, const char*, int length, int64_t contentLength) override
    {
        // Kept for each piece, not just the first, so the test can check that the announced length
        // stays the same throughout a body.
        announced.push_back(contentLength);
        received += length;
        return 0;
    }
    int onMessageEnd(int, int, int status) override
    {
        ends.push_back(status);
        return 0;
    }
    std::vector<int64_t> announced;
    int64_t received = 0;
    std::vector<int> ends;
};

TEST(HTTPStreamParserTest, LengthsPastThirtyTwoBitsAreAnnouncedWhole)
{
    struct Case {
        const char* value;
        int64_t announced;
    };
    // Each value goes wrong if cut to 32 bits: 4294967296 would become 0 and end the message at
    // its header, and 2147483648 would turn negative and be refused. The 23-digit value exceeds
    // even 64 bits and is expected to stop at INT64_MAX.
    const Case cases[] = {
        {"4294967296", int64_t{1} << 32},
        {"2147483648", int64_t{1} << 31},
        {"10000000000", 10000000000},
        {"99999999999999999999999", INT64_MAX},
    };
    for (const Case& c : cases) {
        LengthRecorder recorder;
        HTTPStreamParser parser(1, &recorder);
        const std::string text = Response("200 OK", std::string("Content-Length: ") + c.value + "\r\n", "0123456789");
        parser.Feed(text.data(), static_cast<int>(text.size()));
        ASSERT_FALSE(recorder.announced.empty()) << c.value;
        for (int64_t announced : recorder.announced)
            EXPECT_EQ(announced, c.announced) << c.value;
        // The text carries 10 body bytes whatever length it announces.
        EXPECT_EQ(recorder.received, 10) << c.value;
        // The body is far from complete: the answer has not ended, and a close cuts it short.
        EXPECT_TRUE(recorder.ends.empty()) << c.value;
        EXPECT_EQ(parser.Close(), -1) << c.value;
    }
}

TEST(HTTPStreamParserTest, GarbageBeyondTheBufferIsDroppedAndTheStreamRecovers)
{
    // More than the buffer without a header end, in one read and in pieces: no overrun, and an
    // answer that follows a drop is still framed.
    const std::string garbage(HTTPStreamParser::kBufferSize * 2 + 17, 'g');
    // In one read the 131089 bytes are taken as 65535, 65535 and 19, and the second and third
    // parts each push out what was held. In pieces of 1000, the 66th would bring the fill to
    // 66000, so the 65000 bytes before it are dropped.
    for (size_t piece : {size_t{0}, size_t{1000}}) {
        Recorder recorder;
        HTTPStreamParser parser(1, &recorder);
        const size_t step = piece == 0 ? garbage.size() : piece;
        for (size_t at = 0; at < garbage.size(); at += step)
            parser.Feed(garbage.data() + at, static_cast<int>(std::min(step, garbage.size() - at)));
        EXPECT_TRUE(recorder.messages.empty());
        // Close empties the buffer. Without it, the leftover garbage would stand directly before
        // the answer's status line.
        parser.Close();
        const std::string answer = Response("200 OK", "Content-Length: 2\r\n", "ok");
        parser.Feed(answer.data(), static_cast<int>(answer.size()));
        ASSERT_EQ(recorder.messages.size(), 1u);
        EXPECT_EQ(recorder.messages[0].body, "ok");
    }
}

}  // namespace
