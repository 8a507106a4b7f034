/*
 * Checks the wire form of the live video and talk messages. Request bodies are compared with
 * literal text in a table, and one stop request is compared whole, headers included. Answers are
 * fed to the decoder as hand-written XML, to show how values are narrowed, which elements may be
 * absent and what stays in the object after a failure. Encoded answers are then searched for the
 * order of their elements or decoded again.
 */
#include "protocol/clientops2/liveops.h"

#include <gtest/gtest.h>

#include <string>

#include "protocol/test/wiretest.h"

namespace {

using namespace wiretest;

// Each case pairs a factory with the operation it belongs to and the exact body. Fields left unset
// are still sent, as mobile=0 and channelno=0 show; msg1 alone disappears when empty, which is why
// cuRequestVideo stands here twice.
TEST(LiveOperations, RequestBodies)
{
    const RequestCase cases[] = {
        {"cuRequestVideo",
         [] {
             auto* r = new CFLCUVideoRequest();
             OV_CopyString(r->cameraid, "D$3");
             r->type = 1;
             r->streamtype = 1;
             return r;
         },
         "cameraid=D$3&type=1&mobile=0&streamtype=1"},
        {"cuRequestVideo",
         [] {
             auto* r = new CFLCUVideoRequest();
             OV_CopyString(r->cameraid, "D$3");
             r->type = 1;
             r->streamtype = 1;
             OV_CopyString(r->msg1, "x");
             return r;
         },
         "cameraid=D$3&type=1&mobile=0&streamtype=1&msg1=x"},
        {"cuStopVideo",
         [] {
             auto* r = new CFLCUStopVideoRequest();
             r->session = 4;
             return r;
         },
         "session=4&useless="},
        {"cuStartTalk",
         [] {
             auto* r = new CFLCUStartTalkRequest();
             OV_CopyString(r->cameraid, "D$2");
             r->autiotype = 14;
             r->type = 2;
             r->channelno = 2;
             return r;
         },
         "cameraid=D$2&autiotype=14&type=2&channelno=2"},
        {"cuStopTalk",
         [] {
             auto* r = new CFLCUStopTalkRequest();
             OV_CopyString(r->cameraid, "D$0");
             r->session = 4294967295u;
             r->type = 1;
             return r;
         },
         "cameraid=D$0&session=4294967295&type=1&channelno=0"},
    };
    // A fatal failure inside the helper only leaves the helper, so this macro is needed to end the
    // test as well.
    ASSERT_NO_FATAL_FAILURE(ExpectFormRequests(cases));
}

// The framework's own example of a client request: a stop-video of session 4.
TEST(CFLCUStopVideoRequest, WholeText)
{
    auto r = Sent(new CFLCUStopVideoRequest());
    r->header.session = 5;
    r->header.sequence = 17;
    r->session = 4;
    ASSERT_EQ(r->Encode(), 0);
    // The two sessions are separate: 5 belongs to the header line and 4, the stream to stop, to
    // the body. Content-Length 18 is 9 for session=4, 1 for the ampersand and 8 for useless=.
    EXPECT_EQ(Text(*r),
              "POST http://10.0.0.5:9000/cuStopVideo HTTP/1.1\r\n"
              "Content-Length: 18\r\n"
              "Content-Type: application/octet-stream\r\n"
              "RUD_Asynch:version=1.0.0.0&operation=cuStopVideo&session=5&sequence=17&unit=OP_CLIENT&id=3\r\n"
              "\r\n"
              "session=4&useless=");
}

TEST(CFLCUVideoRequest, DecoderReadsMsg1AnywhereAndCutsTexts)
{
    // msg1 comes first although Encode writes it last. The 40 characters of cameraid are cut to
    // 31, since the field of 32 also holds the terminator; the request is not refused.
    auto r = Received<CFLCUVideoRequest>(
        Request("cuRequestVideo", "msg1=hello&cameraid=" + std::string(40, 'c') + "&streamtype=2&type=1&mobile=0"));
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->msg1, "hello");
    EXPECT_EQ(std::string(r->cameraid), std::string(31, 'c'));
    EXPECT_EQ(r->streamtype, 2u);
}

const char* const kVideoElements =
    "<ip>10.1.2.3</ip><port>70000</port><rate>25</rate><type>3</type><stum>258</stum><protocol>2</protocol>"
    "<stumport>554</stumport><session>1234</session><token>99</token><url>rtsp://a|rtsp://b</url>"
    "<model>7</model><manufacturer>65537</manufacturer><username>u</username><password>p</password>";

// Numbers too large for their field keep only the low bits and do not fail the decode. port 70000
// becomes 70000 - 65536 = 4464, stum 258 becomes 258 - 256 = 2, and manufacturer 65537 becomes 1.
TEST(CFLCUVideoResponse, ReadsTheFourteenElementsNarrowed)
{
    auto r = Received<CFLCUVideoResponse>(Answer("cuRequestVideo", Xml(kVideoElements)));
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->ip, "10.1.2.3");
    EXPECT_EQ(r->port, 4464);  // 70000 in 16 bits
    EXPECT_EQ(r->rate, 25);
    EXPECT_EQ(r->type, 3);
    EXPECT_EQ(r->stum, 2);  // 258 in 8 bits
    EXPECT_EQ(r->protocol, 2u);
    EXPECT_EQ(r->stumport, 554);
    EXPECT_EQ(r->session, 1234u);
    EXPECT_EQ(r->token, 99u);
    EXPECT_STREQ(r->url, "rtsp://a|rtsp://b");
    EXPECT_EQ(r->model, 7);
    EXPECT_EQ(r->manufacturer, 1);
    EXPECT_STREQ(r->username, "u");
    EXPECT_STREQ(r->password, "p");
    EXPECT_EQ(r->header.session, 77u);  // the header's session is another field
}

TEST(CFLCUVideoResponse, EncodedAnswerDecodesInAnyOrderAndCutsIp)
{
    CFLCUVideoResponse sent;
    // These 18 characters fit the 20-byte field, so the cut to 15 seen below comes from the limit
    // set in Bind, not from the buffer size.
    OV_CopyString(sent.ip, "123456789012345678");
    sent.port = 8000;
    sent.stum = 200;
    sent.session = 5;
    OV_CopyString(sent.url, "rtsp://x");
    ASSERT_EQ(sent.Encode(), 0);
    const std::string body(sent.getBody(), sent.getBodyLength());
    EXPECT_LT(body.find("<ip>"), body.find("<port>"));
    EXPECT_LT(body.find("<manufacturer>"), body.find("<username>"));
    EXPECT_LT(body.find("<model>"), body.find("<manufacturer>"));

    auto r = Received<CFLCUVideoResponse>(Answer("cuRequestVideo", body));
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->ip, "123456789012345");  // 15 characters kept
    EXPECT_EQ(r->port, 8000);
    EXPECT_EQ(r->stum, 200);
    EXPECT_STREQ(r->url, "rtsp://x");
}

// Elements are read in the descriptor's order, so a failure leaves the object partly filled:
// manufacturer precedes the missing username and is set, while password follows it and stays empty
// although the answer holds it.
TEST(CFLCUVideoResponse, MissingElementFailsAfterReadingThoseBefore)
{
    std::string elements = kVideoElements;
    elements.erase(elements.find("<username>"), std::string("<username>u</username>").size());
    const std::string wire = Answer("cuRequestVideo", Xml(elements));
    CFLCUVideoResponse r;
    EXPECT_EQ(r.Decode(wire.c_str(), static_cast<int>(wire.size())), -1);
    EXPECT_EQ(r.manufacturer, 1);  // read before the missing one
    EXPECT_STREQ(r.password, "");  // after it
}

TEST(CFLCUStartTalkResponse, OptionalAudioElements)
{
    struct Case {
        std::string extra;
        uint32_t audiobit;
        uint32_t rate;
    };
    // The last case gives the two optional elements in reverse order, and both are still found. In
    // the others, an absent element leaves the default of 8 or 8000.
    const Case cases[] = {
        {"", 8, 8000},
        {"<audiobit>16</audiobit>", 16, 8000},
        {"<auSampleRate>16000</auSampleRate><audiobit>16</audiobit>", 16, 16000},
    };
    for (const Case& c : cases) {
        auto r = Received<CFLCUStartTalkResponse>(
            Answer("cuStartTalk",
                   Xml("<token>7</token><autiotype>14</autiotype><session>9</session><url>a|b</url>" + c.extra)));
        ASSERT_NE(r, nullptr) << c.extra;
        EXPECT_EQ(r->token, 7u);
        EXPECT_EQ(r->autiotype, 14u);
        EXPECT_EQ(r->session, 9u);
        EXPECT_STREQ(r->url, "a|b");
        EXPECT_EQ(r->audiobit, c.audiobit);
        EXPECT_EQ(r->auSampleRate, c.rate);
    }
    // url, unlike the audio elements, is required. session was read before the failure and keeps
    // its 9.
    const std::string noUrl =
        Answer("cuStartTalk", Xml("<token>7</token><autiotype>14</autiotype><session>9</session>"));
    CFLCUStartTalkResponse r;
    EXPECT_EQ(r.Decode(noUrl.c_str(), static_cast<int>(noUrl.size())), -1);
    EXPECT_EQ(r.session, 9u);
}

TEST(CFLCUStartTalkResponse, EncodeOrder)
{
    CFLCUStartTalkResponse r;
    ASSERT_EQ(r.Encode(), 0);
    const std::string body(r.getBody(), r.getBodyLength());
    // url is empty here, so its entry leaves out the closing bracket and matches whichever way an
    // empty element is written.
    const char* order[] = {"<token>", "<autiotype>", "<session>", "<url", "<audiobit>8<", "<auSampleRate>8000<"};
    // Each element must start after the one before it. Starting at 0 also requires some text ahead
    // of the token element.
    size_t at = 0;
    for (const char* e : order) {
        const size_t next = body.find(e);
        ASSERT_NE(next, std::string::npos) << e << body;
        EXPECT_GT(next, at) << e;
        at = next;
    }
}

// An empty useless element is enough for a result answer, but leaving it out fails the decode.
TEST(LiveOperations, StopAnswersAreResultOnly)
{
    auto video = Received<CFLCUStopVideoResponse>(Answer("cuStopVideo", Xml("<useless>0</useless>")));
    ASSERT_NE(video, nullptr);
    EXPECT_STREQ(video->useless, "0");
    auto talk = Received<CFLCUStopTalkResponse>(Answer("cuStopTalk", Xml("<useless/>")));
    ASSERT_NE(talk, nullptr);
    EXPECT_EQ(Received<CFLCUStopTalkResponse>(Answer("cuStopTalk", Xml(""))), nullptr);
}

}  // namespace
