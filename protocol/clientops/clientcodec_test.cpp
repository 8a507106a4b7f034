/*
 * Checks the shared codecs by calling them directly with plain variables and a generic response,
 * without any operation class. Answer and Xml build the wire text, and each decode result is
 * compared with the whole length of that text or with -1. Variables start at values no successful
 * case would produce by accident, which shows whether a decoder wrote to them. The encoders are
 * checked through the text they leave in the message.
 */
#include "protocol/clientops/clientcodec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "protocol/rud/rudgeneric.h"
#include "protocol/test/wiretest.h"

namespace {

using namespace wiretest;

// Separates an empty session element, which is accepted and changes nothing, from a missing one,
// which is refused. "-1" is accepted too and wraps to 4294967295 in the unsigned field.
TEST(SessionCodec, DecodeCases)
{
    struct Case {
        const char* name;
        std::string body;
        int result;  // 0 stands for "all bytes used"
        uint32_t session;
    };
    const Case cases[] = {
        {"session 77", Xml("<session>77</session>"), 0, 77},
        {"empty session element keeps the field", Xml("<session></session>"), 0, 5},
        {"useless but no session", Xml("<useless></useless>"), -1, 5},
        {"no body element", "<?xml version=\"1.0\" ?><root><session>1</session></root>", -1, 5},
        {"not XML", "session=9", -1, 5},
        {"minus one", Xml("<session>-1</session>"), 0, 4294967295u},
    };
    for (const Case& c : cases) {
        RUDGenericResponse m(66);
        // Set again for each case, so an expected 5 means the decoder did not store anything.
        uint32_t session = 5;
        const std::string wire = Answer("cuConnectToDMS", c.body);
        const int result = DecodeSession(m, wire.c_str(), static_cast<int>(wire.size()), session);
        EXPECT_EQ(result, c.result == 0 ? static_cast<int>(wire.size()) : c.result) << c.name;
        EXPECT_EQ(session, c.session) << c.name;
    }
}

// The header announces 200 body bytes but fewer follow, so the strict decoder must refuse the
// message even though the XML itself is complete.
TEST(SessionCodec, ShortBodyIsRefused)
{
    RUDGenericResponse m(66);
    uint32_t session = 0;
    const std::string wire = Answer("cuConnectToDMS", Xml("<session>7</session>"), "text/xml", 200);
    EXPECT_EQ(DecodeSession(m, wire.c_str(), static_cast<int>(wire.size()), session), -1);
}

TEST(SessionCodec, EncodeRoundTrip)
{
    RUDGenericResponse out(66);
    // 4000000000 is above 2147483647, so a signed conversion on either side would show up as a
    // different number.
    ASSERT_EQ(EncodeSession(out, 4000000000u), 0);
    EXPECT_EQ(out.contentType, kContentXml);
    const std::string body = SentBody(out);
    EXPECT_NE(body.find("<body>\n    <session>4000000000</session>\n</body>"), std::string::npos) << body;

    RUDGenericResponse in(66);
    uint32_t session = 0;
    const std::string wire = Text(out);
    EXPECT_EQ(DecodeSession(in, wire.c_str(), static_cast<int>(wire.size()), session), static_cast<int>(wire.size()));
    EXPECT_EQ(session, 4000000000u);
}

// The "no useless" case pins the order of reads: the result is -1, yet "bob" and 3 have already
// been stored.
TEST(PtzAnswerCodec, DecodeCases)
{
    struct Case {
        const char* name;
        std::string body;
        int result;
        const char* clientname;
        uint8_t level;
    };
    // Seventy characters do not fit the 64-byte buffer, so 63 are kept and the last byte holds the
    // terminator. The decode still succeeds.
    const std::string seventy(70, 'n');
    const Case cases[] = {
        {"all three", Xml("<clientname>bob</clientname><level>3</level><useless>ok</useless>"), 0, "bob", 3},
        {"no useless", Xml("<clientname>bob</clientname><level>3</level>"), -1, "bob", 3},
        {"only useless keeps the fields", Xml("<useless></useless>"), 0, "old", 9},
        {"level keeps 8 bits", Xml("<level>300</level><useless/>"), 0, "old", 44},
        {"name of 70 characters", Xml("<clientname>" + seventy + "</clientname><useless/>"), 0,
         "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn", 9},
    };
    for (const Case& c : cases) {
        RUDGenericResponse m(65);
        char clientname[kPtzClientNameSize] = "old";
        uint8_t level = 9;
        const std::string wire = Answer("cuPtz", c.body);
        const int result = DecodePtzAnswer(m, wire.c_str(), static_cast<int>(wire.size()), clientname, level);
        EXPECT_EQ(result, c.result == 0 ? static_cast<int>(wire.size()) : c.result) << c.name;
        EXPECT_STREQ(clientname, c.clientname) << c.name;
        EXPECT_EQ(level, c.level) << c.name;
    }
}

TEST(PtzAnswerCodec, EncodeWritesNameLevelUseless)
{
    RUDGenericResponse m(65);
    // Status code and reason belong to the message, not to the codec's arguments; the start line
    // checked at the end shows that they pass through the encoder.
    m.statusCode = 524;
    OV_CopyString(m.reason, "Locked");
    OV_CopyString(m.useless, "x");
    ASSERT_EQ(EncodePtzAnswer(m, "alice", 2), 0);
    const std::string body = SentBody(m);
    EXPECT_NE(body.find("<clientname>alice</clientname>\n    <level>2</level>\n    <useless>x</useless>"),
              std::string::npos)
        << body;
    EXPECT_EQ(StartLine(m), "HTTP/1.1 524 Locked");
}

TEST(MatrixOutputMask, BitsAndFlags)
{
    uint8_t flags[32] = {};
    flags[0] = 1;
    flags[31] = 3;  // only bit 0 of a flag counts
    flags[5] = 2;
    // Bit 31 plus bit 0 is 2147483648 + 1. Flag 5 holds 2, whose bit 0 is clear, so it adds
    // nothing.
    EXPECT_EQ(MatrixOutputMask(flags), 2147483649u);
    SetMatrixOutputFlags(flags, 4294967295u);
    for (uint8_t f : flags)
        EXPECT_EQ(f, 1);
    // 5 is binary 101, so flags 0 and 2 are set. Flag 1 was 1 after the previous call, and its 0
    // here proves that clear bits are written too.
    SetMatrixOutputFlags(flags, 5);
    EXPECT_EQ(flags[0], 1);
    EXPECT_EQ(flags[1], 0);
    EXPECT_EQ(flags[2], 1);
    EXPECT_EQ(flags[31], 0);
}

TEST(StatusAnswer, RequiresStatus)
{
    RUDGenericResponse m(63);
    // Starts at 7 so that the 1 read below can only come from the answer.
    uint32_t status = 7;
    std::string wire = Answer("cuGetDeviceStatus", Xml("<status>1</status>"));
    EXPECT_EQ(DecodeStatusAnswer(m, wire.c_str(), static_cast<int>(wire.size()), status),
              static_cast<int>(wire.size()));
    EXPECT_EQ(status, 1u);
    wire = Answer("cuGetDeviceStatus", Xml("<useless/>"));
    EXPECT_EQ(DecodeStatusAnswer(m, wire.c_str(), static_cast<int>(wire.size()), status), -1);
}

}  // namespace
