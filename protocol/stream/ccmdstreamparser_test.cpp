/*
 * Checks CCmdStreamParser by feeding it message texts cut in different ways and comparing the
 * callbacks it makes with an expected list. Rud, Post and Ok build the texts, Feed hands them
 * over, and Recorder, the listener, turns each callback into one string in order of arrival. The
 * tests also look at the state left between reads: the bytes still buffered and whether a large
 * body is pending. A message must come out the same wherever its bytes are cut, while the error
 * codes in between can depend on the cuts.
 */
#include "protocol/stream/ccmdstreamparser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "protocol/rud/rudmessage.h"
#include "protocol/rud/rudunknownpacket.h"
#include "protocol/session/sessionoperations.h"

namespace {

// Records what the reader delivers, one line per call.
class Recorder : public ICmdListener {
public:
    // Writes the kind, the operation number and the sequence, then a word for two classes of
    // interest: a login answer with sequence 2 gives "msg 2 41 2 login". The casts show that the
    // parser built the right class and did not merely read the right header.
    int onMessage(int32_t, int32_t, RUDMessage* m) override
    {
        std::string kind = dynamic_cast<RUDUnknownPacketRequest*>(m) != nullptr ? "unknown" : "";
        if (dynamic_cast<CFLCULoginResponse*>(m) != nullptr)
            kind = "login";
        events.push_back("msg " + std::to_string(m->Kind()) + " " + std::to_string(m->header.operation) + " " +
                         std::to_string(m->header.sequence) + (kind.empty() ? "" : " " + kind));
        EXPECT_GE(m->refCount(), 1);
        // Reset runs here while the parser is still inside its own Feed call, the situation
        // ResetFromInsideACallback needs.
        if (resetOnMessage != nullptr)
            resetOnMessage->Reset();
        return 0;
    }
    int onLargeMessage(int32_t, int32_t, RUDMessage* m, char* body) override
    {
        const int n = m->Http().contentLength;
        events.push_back("large " + std::to_string(m->header.operation) + " " + std::to_string(n));
        // Copied, because the tests compare the bodies after the callback has returned; the
        // explicit length keeps NUL bytes inside a body.
        bodies.emplace_back(body, static_cast<size_t>(n));
        EXPECT_EQ(body[n], '\0');
        return 0;
    }
    int onParseError(int32_t, int32_t, int32_t code) override
    {
        events.push_back("error " + std::to_string(code));
        return 0;
    }
    // Leaves out the error events: code 3 can follow a read that ends inside a message, so how
    // often it appears depends on the cuts and not on the messages.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> out;
        for (const std::string& e : events)
            if (e.rfind("error", 0) != 0)
                out.push_back(e);
        return out;
    }
    std::vector<std::string> events;
    std::vector<std::string> bodies;
    CCmdStreamParser* resetOnMessage = nullptr;
};

// A negative contentLength stands for the real body size. An explicit one lets the header block
// announce bytes that do not follow, such as 70000 with an empty body.
std::string Rud(const std::string& startLine, const char* operation, uint32_t sequence, const std::string& body,
                int contentLength = -1)
{
    if (contentLength < 0)
        contentLength = static_cast<int>(body.size());
    return startLine + "\r\nContent-Length: " + std::to_string(contentLength) +
           "\r\nRUD_Asynch:version=1.0.0.0&operation=" + operation + "&session=1&sequence=" + std::to_string(sequence) +
           "&unit=DMS&id=2\r\n\r\n" + body;
}

std::string Post(const char* operation, uint32_t sequence, const std::string& body = "x=1")
{
    return Rud("POST http://h:1/x HTTP/1.1", operation, sequence, body);
}

std::string Ok(const char* operation, uint32_t sequence, const std::string& body = "")
{
    return Rud("HTTP/1.1 200 OK", operation, sequence, body);
}

// Has enough elements for a cuLogin answer to decode; a body with the sessionkey alone is dropped
// with error 1 further down.
const std::string kLoginAnswer =
    "<body><sessionkey>k</sessionkey><time>1</time><id>5</id><expires>60</expires><addr>a</addr><alias>b</alias>"
    "</body>";

void Feed(CCmdStreamParser& p, const std::string& s)
{
    p.Feed(s.data(), static_cast<int>(s.size()));
}

TEST(CCmdStreamParser, TwoMessagesInOneRead)
{
    Recorder r;
    CCmdStreamParser p(&r);
    Feed(p, Post("loginSvr", 1) + Ok("cuLogin", 2, kLoginAnswer));
    // No error event here: the second message ends exactly where the read ends, so nothing is left
    // over to complain about.
    EXPECT_EQ(r.events, (std::vector<std::string>{"msg 1 1 1", "msg 2 41 2 login"}));
    EXPECT_EQ(p.BufferedBytes(), 0);
}

TEST(CCmdStreamParser, MessageSplitOverThreeReads)
{
    Recorder r;
    CCmdStreamParser p(&r);
    const std::string m = Post("heartbeat", 7, "id=1&expires=2");
    Feed(p, m.substr(0, 20));
    // The first cut falls inside the 26-character start line. This piece ends 5 bytes before the
    // end of the message, so the header block is complete but only 9 of the 14 body bytes are
    // there.
    Feed(p, m.substr(20, m.size() - 25));
    EXPECT_TRUE(r.Messages().empty());
    Feed(p, m.substr(m.size() - 5));
    EXPECT_EQ(r.events, (std::vector<std::string>{"error 3", "error 3", "msg 1 3 7"}));
}

TEST(CCmdStreamParser, MixedStreamOneByteAtATime)
{
    Recorder r;
    CCmdStreamParser p(&r);
    // Mixes requests and answers, an operation without a class of its own and, at the end, an
    // empty body, which must be delivered without waiting for a further byte.
    const std::string stream = Post("cuFunMessage", 1, "code=191&msg1=a") +
                               Ok("cuLogout", 2, "<body><useless/></body>") + Post("someFutureOp", 3) +
                               Ok("cuLogin", 4, kLoginAnswer) + Post("deleteDvr", 5, "");
    for (char c : stream)
        p.Feed(&c, 1);
    EXPECT_EQ(r.Messages(), (std::vector<std::string>{"msg 1 47 1", "msg 2 42 2", "msg 1 0 3 unknown",
                                                      "msg 2 41 4 login", "msg 1 55 5"}));
    EXPECT_EQ(p.BufferedBytes(), 0);
}

TEST(CCmdStreamParser, LargeBodyWithHeaderOrLater)
{
    std::string body(10000, 'b');
    // Every 97th byte gets a letter that depends on its position (byte 97 becomes 't', as 97 % 26
    // is 19), so lost or shifted bytes show up in the comparison.
    for (size_t i = 0; i < body.size(); i += 97)
        body[i] = static_cast<char>('a' + i % 26);
    const std::string large = Rud("HTTP/1.1 200 OK", "cuEnvQuery", 9, body);
    // The cuts are: everything in one read, right after the header block, after 7000 body bytes,
    // and at byte 30, inside the name of the Content-Length line.
    for (size_t split : {large.size(), large.size() - 10000, large.size() - 3000, size_t{30}}) {
        Recorder r;
        CCmdStreamParser p(&r);
        Feed(p, large.substr(0, split));
        // The small message glued to the end proves that the body stops after exactly 10000 bytes
        // and that normal reading resumes within the same read.
        Feed(p, large.substr(split) + Post("loginSvr", 10));
        EXPECT_EQ(r.Messages(), (std::vector<std::string>{"large 133 10000", "msg 1 1 10"})) << split;
        ASSERT_EQ(r.bodies.size(), 1u);
        EXPECT_EQ(r.bodies[0], body) << split;
    }
}

TEST(CCmdStreamParser, LargeBodyIn1KPieces)
{
    Recorder r;
    CCmdStreamParser p(&r);
    const std::string body(100 * 1024, 'q');
    const std::string large = Rud("POST http://h:1/x HTTP/1.1", "unknownBig", 3, body);
    for (size_t i = 0; i < large.size(); i += 1024)
        Feed(p, large.substr(i, 1024));
    // An operation the parser does not know has number 0, and its large body still goes through
    // onLargeMessage.
    EXPECT_EQ(r.Messages(), (std::vector<std::string>{"large 0 102400"}));
    EXPECT_EQ(r.bodies[0], body);
    EXPECT_FALSE(p.LargeMessagePending());
}

// After a body of a MB or more the buffer's pages are given back: the bodies after it, longer or
// shorter, still arrive whole, byte for byte.
TEST(CCmdStreamParser, BodiesAfterAReleasedBufferArriveWhole)
{
    // Since 7 and 26 have no common factor, the pattern runs through all 26 letters before it
    // repeats. The salt shifts it, so a byte left over from another body never matches: position 0
    // is 'b' with salt 1 and 'c' with salt 2.
    auto patterned = [](size_t size, char salt) {
        std::string body(size, 'x');
        for (size_t i = 0; i < size; ++i)
            body[i] = static_cast<char>('a' + (i * 7 + static_cast<size_t>(salt)) % 26);
        return body;
    };
    // The order matters: a body over 1 MB, one of exactly 1 MB, a short one, then one longer than
    // all before it, so the buffer has to shrink and grow again.
    const std::vector<std::string> bodies = {patterned(3 * 1024 * 1024 + 5, 1), patterned(1024 * 1024, 2),
                                             patterned(10000, 3), patterned(4 * 1024 * 1024, 4)};
    Recorder r;
    CCmdStreamParser p(&r);
    for (size_t i = 0; i < bodies.size(); ++i) {
        const std::string message = Rud("HTTP/1.1 200 OK", "cuEnvQuery", static_cast<uint32_t>(i + 1), bodies[i]);
        for (size_t at = 0; at < message.size(); at += CCmdStreamParser::kFeedPiece)
            Feed(p, message.substr(at, CCmdStreamParser::kFeedPiece));
    }
    ASSERT_EQ(r.bodies.size(), bodies.size());
    // Compared with == inside EXPECT_TRUE, as EXPECT_EQ would print both bodies, megabytes each,
    // on a mismatch.
    for (size_t i = 0; i < bodies.size(); ++i)
        EXPECT_TRUE(r.bodies[i] == bodies[i]) << "body " << i;
}

TEST(CCmdStreamParser, BodyOf8192IsLargeAnd8191Small)
{
    Recorder r;
    CCmdStreamParser p(&r);
    Feed(p, Post("loginSvr", 1, std::string(8192, 'x')) + Post("loginSvr", 2, std::string(8191, 'y')));
    EXPECT_EQ(r.Messages(), (std::vector<std::string>{"large 1 8192", "msg 1 1 2"}));
}

TEST(CCmdStreamParser, OverflowDiscardsAndStartsAfresh)
{
    Recorder r;
    CCmdStreamParser p(&r);
    const std::string junk(CCmdStreamParser::kStreamSize / 4, 'j');  // no header block ever
    // Three quarters are kept, each reported as error 3. The fourth does not fit: the old bytes
    // are discarded with error 2, and the new piece is stored and reported as error 3, which
    // leaves one piece buffered.
    for (int i = 0; i < 4; ++i)
        Feed(p, junk);
    EXPECT_EQ(p.BufferedBytes(), static_cast<int>(junk.size()));
    EXPECT_EQ(r.events, (std::vector<std::string>{"error 3", "error 3", "error 3", "error 2", "error 3"}));
    Feed(p, std::string("\r\n\r\n"));  // ends the junk as a "header block" with a foreign start line
    Feed(p, Post("loginSvr", 4));
    EXPECT_EQ(r.Messages(), (std::vector<std::string>{"msg 1 1 4"}));
}

TEST(CCmdStreamParser, ChunkLargerThanTheBufferIsTakenInPieces)
{
    Recorder r;
    CCmdStreamParser p(&r);
    std::string all;
    for (uint32_t i = 0; i < 3000; ++i)
        all += Post("loginSvr", i);
    // Keeps the test meaningful if kStreamSize grows: with fewer bytes the chunk might fit into
    // the buffer whole.
    ASSERT_GT(all.size(), static_cast<size_t>(CCmdStreamParser::kStreamSize) * 2);
    Feed(p, all);
    EXPECT_EQ(r.Messages().size(), 3000u);
    EXPECT_EQ(r.Messages().back(), "msg 1 1 2999");
}

// A peer's Content-Length must not make the reader allocate at will.
TEST(CCmdStreamParser, ContentLengthAboveTheLimitResetsTheStream)
{
    Recorder r;
    CCmdStreamParser p(&r, 50000);
    // The 70000 announced exceed the 50000 allowed, so the reset comes with the header block, and
    // the "abc" behind it goes too.
    Feed(p, Rud("HTTP/1.1 200 OK", "cuEnvQuery", 1, "", 70000) + "abc");
    EXPECT_EQ(r.events, (std::vector<std::string>{"error 2"}));
    EXPECT_EQ(p.BufferedBytes(), 0);
    EXPECT_FALSE(p.LargeMessagePending());
    Feed(p, Post("loginSvr", 2));
    EXPECT_EQ(r.Messages(), (std::vector<std::string>{"msg 1 1 2"}));
}

// The login answer of an organisation of tens of thousands of devices is a body of several
// hundred MB: it is collected. A length above the cap, or one that no body can have, is refused
// as soon as the header block is there, before any body byte is waited for.
TEST(CCmdStreamParser, BodyCapTakesALargeOrganisationAndRefusesAbsurdLengthsAtOnce)
{
    EXPECT_EQ(CCmdStreamParser::kDefaultMaxBodySize, 1 << 30);
    {
        Recorder r;
        CCmdStreamParser p(&r);
        Feed(p, Rud("HTTP/1.1 200 OK", "cuEnvQuery", 1, "", 100 * 1024 * 1024) + "abc");
        // 104857600 bytes are below the cap of 1073741824, so the parser waits for the body, and
        // it does so without an error 3.
        EXPECT_TRUE(r.events.empty());
        EXPECT_TRUE(p.LargeMessagePending());
    }
    struct Case {
        // Text and not a number, because 99999999999 does not fit the int that Rud takes; the
        // header block is therefore written out below.
        const char* length;
        std::vector<std::string> events;
    };
    // Taken to 32 bits, 99999999999 becomes 1215752191, still above the cap of 1073741824, and
    // 4294967295 becomes -1, which is delivered at once as a message without a body. In each case
    // the message sent afterwards must arrive.
    const Case cases[] = {
        {"1073741825", {"error 2", "msg 1 1 2"}},   // one byte above the cap
        {"99999999999", {"error 2", "msg 1 1 2"}},  // wraps above the cap
        {"2147483647", {"error 2", "msg 1 1 2"}},
        {"4294967295", {"msg 2 133 1", "msg 1 1 2"}},  // wraps negative: no body to wait for
    };
    for (const Case& c : cases) {
        Recorder r;
        CCmdStreamParser p(&r);
        Feed(p, std::string("HTTP/1.1 200 OK\r\nContent-Length: ") + c.length +
                    "\r\nRUD_Asynch:version=1.0.0.0&operation=cuEnvQuery&session=1&sequence=1&unit=DMS&id=2\r\n\r\n");
        EXPECT_FALSE(p.LargeMessagePending()) << c.length;
        Feed(p, Post("loginSvr", 2));
        EXPECT_EQ(r.events, c.events) << c.length;
    }
}

// A complete message that will never decode must not hold up the ones behind it.
TEST(CCmdStreamParser, UndecodableMessageIsDroppedAndReadingGoesOn)
{
    Recorder r;
    CCmdStreamParser p(&r);
    const std::string bad = Ok("cuLogin", 1, "<body><sessionkey>k</sessionkey></body>");  // elements missing
    Feed(p, bad.substr(0, bad.size() - 5));
    EXPECT_EQ(r.events, (std::vector<std::string>{"error 3"}));  // strict: may still be arriving
    Feed(p, bad.substr(bad.size() - 5) + Ok("cuLogin", 2, kLoginAnswer));
    EXPECT_EQ(r.events, (std::vector<std::string>{"error 3", "error 1", "msg 2 41 2 login"}));
}

TEST(CCmdStreamParser, StrictMessageWithLongBodyIsSkipped)
{
    Recorder r;
    CCmdStreamParser p(&r);
    // This body is over the 8192 limit, yet it must not reach onLargeMessage: a cuLogin answer has
    // to decode. It is skipped across three reads and reported with error 1 once, not once a read.
    const std::string longLogin = Ok("cuLogin", 1, std::string(20000, 'z'));
    Feed(p, longLogin.substr(0, 9000));
    Feed(p, longLogin.substr(9000, 6000));
    Feed(p, longLogin.substr(15000) + Ok("cuLogin", 2, kLoginAnswer));
    EXPECT_EQ(r.Messages(), (std::vector<std::string>{"msg 2 41 2 login"}));
    EXPECT_EQ(std::count(r.events.begin(), r.events.end(), "error 1"), 1);
}

TEST(CCmdStreamParser, ForeignStartLineIsDropped)
{
    Recorder r;
    CCmdStreamParser p(&r);
    // The three body bytes go with the refused header block; left in the buffer, "abc" would spoil
    // the start line of the next message.
    Feed(p, "PUT /x HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc" + Post("loginSvr", 6));
    EXPECT_EQ(r.events, (std::vector<std::string>{"error 1", "msg 1 1 6"}));
}

TEST(CCmdStreamParser, ErrorOneWhenTheRestAfterAMessageIsNoHeaderBlock)
{
    Recorder r;
    CCmdStreamParser p(&r);
    // The 13 bytes of the tail stay buffered as the start of a next message. The code is 1 and not
    // 3 because a message was delivered earlier in the same read.
    Feed(p, Post("loginSvr", 1) + "POST http://h");
    EXPECT_EQ(r.events, (std::vector<std::string>{"msg 1 1 1", "error 1"}));
    EXPECT_EQ(p.BufferedBytes(), 13);
}

TEST(CCmdStreamParser, ResetFromInsideACallback)
{
    Recorder r;
    CCmdStreamParser p(&r);
    r.resetOnMessage = &p;
    // The second message is already in the buffer when the first callback resets the parser, so it
    // must vanish and not be delivered from stale bytes.
    Feed(p, Post("loginSvr", 1) + Post("loginSvr", 2));
    EXPECT_EQ(r.Messages(), (std::vector<std::string>{"msg 1 1 1"}));
    EXPECT_EQ(p.BufferedBytes(), 0);
    r.resetOnMessage = nullptr;
    Feed(p, Post("loginSvr", 3));
    EXPECT_EQ(r.Messages().back(), "msg 1 1 3");
}

TEST(CCmdStreamParser, ResetDropsAPendingLargeMessage)
{
    Recorder r;
    CCmdStreamParser p(&r);
    // Cuts a 9000-byte body short. After Reset the parser must not count the next message towards
    // the missing bytes.
    Feed(p, Post("startMatrix", 1, std::string(9000, 'x')).substr(0, 5000));
    EXPECT_TRUE(p.LargeMessagePending());
    p.Reset();
    EXPECT_FALSE(p.LargeMessagePending());
    Feed(p, Post("loginSvr", 2));
    EXPECT_EQ(r.Messages(), (std::vector<std::string>{"msg 1 1 2"}));
}

}  // namespace
