/*
 * Exercises the shared codecs through small response objects and the pair scanner through plain
 * strings. Response builds the message text, and RunCodec or ResultResponse passes it to a decoder
 * whose return code and fields are compared with literal values. The short and long body cases pin
 * down the difference between strict and patient decoding around the 8192-byte limit. The pair
 * cases record how empty, overlong and repeated pairs come out, which callers with such input
 * depend on.
 */
#include "protocol/rud/rudcodec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/test/captured_log.h"
#include "protocol/rud/rudoperationid.h"
#include "protocol/rud/rudunknownpacket.h"

namespace {

// Binds the shared result codecs to the virtual Encode and Decode, the way an operation's response
// class would.
class ResultResponse : public RUDMessageResponse {
public:
    int Encode() override { return EncodeResult(*this); }
    int Decode(const char* data, int length) override { return DecodeResult(*this, data, length); }
};

// A negative contentLength means the body's real size. A larger explicit value declares bytes that
// are not there, which simulates a message still arriving.
std::string Response(const std::string& body, int contentLength = -1)
{
    if (contentLength < 0)
        contentLength = static_cast<int>(body.size());
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(contentLength) +
           "\r\nRUD_Asynch:operation=cuLogout&sequence=4\r\n\r\n" + body;
}

int RunCodec(int (*codec)(RUDMessage&, const char*, int), RUDMessage& m, const std::string& s)
{
    return codec(m, s.c_str(), static_cast<int>(s.size()));
}

TEST(RUDCodec, PatientAndStrictShortBody)
{
    const std::string msg = Response(std::string(40, 'a'), 100);
    RUDUnknownPacketResponse a, b, c;
    EXPECT_EQ(RunCodec(DecodePlain, a, msg), -2);
    EXPECT_EQ(RunCodec(DecodePlainStrict, b, msg), -1);
    EXPECT_EQ(RunCodec(DecodeResultPatient, c, msg), -2);
}

TEST(RUDCodec, PatientAndStrictLongBody)
{
    const std::string msg = Response(std::string(9000, 'a'));
    const int header = static_cast<int>(msg.size()) - 9000;
    RUDUnknownPacketResponse a, b;
    // All 9000 bytes are present, yet the body holds 8192. The patient decoder reports just those
    // as used, and the strict one sees 8192 as fewer than 9000 and refuses.
    EXPECT_EQ(RunCodec(DecodePlain, a, msg), header + 8192);
    EXPECT_EQ(RunCodec(DecodePlainStrict, b, msg), -1);
    // A patient decoder takes what has arrived of a long body.
    RUDUnknownPacketResponse c;
    // 100 of 9000 bytes would be -2 for a short message; since 9000 is not below 8192, they are
    // accepted as they are.
    EXPECT_EQ(RunCodec(DecodePlain, c, msg.substr(0, header + 100)), header + 100);
}

TEST(RUDCodec, BadHeaderBlockIsMalformed)
{
    RUDUnknownPacketResponse a;
    EXPECT_EQ(RunCodec(DecodePlain, a, "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n"), -1);
}

TEST(RUDCodec, EncodeResultBody)
{
    ResultResponse r;
    std::strcpy(r.useless, "ok");
    r.header.operation = RUDOP_cuLogout;
    ASSERT_EQ(r.Encode(), 0);
    const std::string text(r.getText(), r.getTextLength());
    EXPECT_EQ(text.rfind("HTTP/1.1 200 OK\r\nContent-Length: ", 0), 0u);
    EXPECT_NE(text.find("\r\nContent-Type: text/xml\r\nRUD_Asynch:version=1.0.0.0&operation=cuLogout&"),
              std::string::npos);
    EXPECT_NE(text.find("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>"), std::string::npos);
    EXPECT_NE(text.find("<body>\n    <useless>ok</useless>\n</body>"), std::string::npos);
    EXPECT_EQ(r.contentLength, static_cast<int>(std::strlen(r.body)));

    ResultResponse back;
    // The decoder must use the whole encoded text, which confirms that the written Content-Length
    // agrees with the printed XML.
    EXPECT_EQ(back.Decode(text.c_str(), static_cast<int>(text.size())), static_cast<int>(text.size()));
    EXPECT_STREQ(back.useless, "ok");
    EXPECT_EQ(back.header.operation, RUDOP_cuLogout);
}

TEST(RUDCodec, DecodeResultCases)
{
    struct Case {
        const char* body;
        int ok;
        const char* useless;
    } cases[] = {
        {"<body><useless>1234</useless></body>", 1, "123"},
        {"<body><useless></useless></body>", 1, "xy"},
        {"<body><useless/></body>", 1, "xy"},
        {"<body><other>1</other></body>", 0, "xy"},
        {"<root><useless>1</useless></root>", 0, "xy"},
        {"<body><useless>1</useless>", 0, "xy"},
        {"", 0, "xy"},
    };
    for (const Case& c : cases) {
        ResultResponse r;
        // The preset shows whether the field was written. "1234" is cut to "123", while an empty
        // element succeeds and keeps "xy", so success alone does not mean that a value arrived.
        std::strcpy(r.useless, "xy");
        const std::string msg = Response(c.body);
        // The malformed bodies make the parser log a warning. Capturing drops that output here;
        // its wording is checked in the next test.
        testing::internal::CaptureStdout();
        const int result = r.Decode(msg.c_str(), static_cast<int>(msg.size()));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(result > 0, c.ok == 1) << c.body;
        EXPECT_STREQ(r.useless, c.useless) << c.body;
    }
}

TEST(RUDCodec, UnparsableXmlLogsTheErrorLine)
{
    ResultResponse r;
    const std::string msg = Response("<body><useless>1</useless>");
    CapturedLog log;
    EXPECT_EQ(r.Decode(msg.c_str(), static_cast<int>(msg.size())), -1);
    const std::string out = log.take();
    EXPECT_EQ(out.rfind("Error in : ", 0), 0u) << out;
    EXPECT_EQ(out.back(), '\n');
}

// In "a=1&" the rest after the separator is empty and has no "=", so visit is not called again.
// "flag" is passed over for the same reason, but the scan goes on behind it.
TEST(ScanPairs, Cases)
{
    struct Case {
        const char* text;
        const char* seen;
    } cases[] =
        {
            {"a=1&b=2", "a=1;b=2;"},
            {" a = x y &b=", "a=x y;b=;"},
            {"a=1&&b=2", "a=1;&b=2;"},  // the rest after an empty pair is one pair, named "&b"
            {"a=1&", "a=1;"},
            {"flag&b=2", "b=2;"},
            {"a=b=c", "a=b=c;"},
            {"&a=1", "&a=1;"},
            {"", ""},
        };
    for (const Case& c : cases) {
        std::string seen;
        ScanPairs(c.text, 128, [&seen](const char* n, const char* v) { seen += std::string(n) + "=" + v + ";"; });
        EXPECT_EQ(seen, c.seen) << c.text;
    }
}

TEST(ScanPairs, PairIsCutToItsBuffer)
{
    const std::string text = "t=" + std::string(200, 'x') + "&n=5";
    std::vector<std::string> values;
    ScanPairs(text.c_str(), 128, [&values](const char*, const char* v) { values.push_back(v); });
    ASSERT_EQ(values.size(), 2u);
    // A pair size of 128 leaves 127 characters, and "t=" takes two of them. The scan still resumes
    // at the real "&", so n=5 is found.
    EXPECT_EQ(values[0].size(), 125u);
    EXPECT_EQ(values[1], "5");
}

TEST(ReadPairs, NarrowFieldsKeepTheLowBits)
{
    int16_t code = 0;
    uint8_t small = 0;
    uint32_t big = 0;
    int32_t last = 0;
    char text[4] = "";
    ReadPairs("code=4294967295&small=258&big=-5&text=abcdef&last=1&last=2", 128,
              {FieldI16("code", code), FieldU8("small", small), FieldU32("big", big), FieldText("text", text),
               FieldI32("last", last)});
    // The value has all 32 bits set, so the low 16 bits read as -1. For small, 258 is 256 + 2 and
    // leaves 2; for big, "-5" wraps to 4294967296 - 5.
    EXPECT_EQ(code, -1);
    EXPECT_EQ(small, 2);
    EXPECT_EQ(big, 4294967291u);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(last, 2);

    uint32_t a = 0, b = 0;
    ReadPairs("a=1&&b=2", 128, {FieldU32("a", a), FieldU32("b", b)});
    EXPECT_EQ(a, 1u);
    // The empty pair ends the splitting, so the remaining text has the name "&b", matches no field
    // and leaves b at 0.
    EXPECT_EQ(b, 0u);
}

}  // namespace
