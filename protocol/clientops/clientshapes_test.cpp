// The shapes several client operations share: session answers, PTZ answers, matrix output
// flags and status answers, each through one class that carries it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "protocol/clientops/dmsops.h"
#include "protocol/clientops/grantops.h"
#include "protocol/clientops/matrixops.h"
#include "protocol/clientops/ptzops.h"
#include "protocol/test/wiretest.h"

namespace {

using namespace wiretest;

// The same cases as for the bare codec, here through the response class: its Decode has to keep
// the shared rules on empty, missing and wrapping session values.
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
        CFLCUConnectToDMSResponse m;
        // The class starts with session 0; 5 tells an untouched field from one that was reset or
        // read as zero.
        m.session = 5;
        const std::string wire = Answer("cuConnectToDMS", c.body);
        const int result = DecodeWire(m, wire);
        EXPECT_EQ(result, c.result == 0 ? static_cast<int>(wire.size()) : c.result) << c.name;
        EXPECT_EQ(m.session, c.session) << c.name;
    }
}

// The announced length of 200 exceeds the body that follows, so the class must refuse the message
// as the bare codec does.
TEST(SessionCodec, ShortBodyIsRefused)
{
    CFLCUConnectToDMSResponse m;
    const std::string wire = Answer("cuConnectToDMS", Xml("<session>7</session>"), "text/xml", 200);
    EXPECT_EQ(DecodeWire(m, wire), -1);
}

// Encode takes the value from the session member, so the round trip covers the field binding in
// both directions. The number lies above the signed 32-bit range on purpose.
TEST(SessionCodec, EncodeRoundTrip)
{
    CFLCUConnectToDMSResponse out;
    out.session = 4000000000u;
    ASSERT_EQ(out.Encode(), 0);
    EXPECT_EQ(out.contentType, kContentXml);
    const std::string body = SentBody(out);
    EXPECT_NE(body.find("<body>\n    <session>4000000000</session>\n</body>"), std::string::npos) << body;

    CFLCUConnectToDMSResponse in;
    const std::string wire = Text(out);
    EXPECT_EQ(DecodeWire(in, wire), static_cast<int>(wire.size()));
    EXPECT_EQ(in.session, 4000000000u);
}

// Holds the class to the optional clientname and level and the required "useless". A missing
// "useless" gives -1 after the other two fields were stored, and level 300 becomes 44.
TEST(PtzAnswerCodec, DecodeCases)
{
    struct Case {
        const char* name;
        std::string body;
        int result;
        const char* clientname;
        uint8_t level;
    };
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
        CFLCUPtzResponse m;
        // Both fields are preset on a new object for each case, so "old" and 9 in the expectations
        // mean that the element was absent and the field left alone.
        OV_CopyString(m.clientname, "old");
        m.level = 9;
        const std::string wire = Answer("cuPtz", c.body);
        const int result = DecodeWire(m, wire);
        EXPECT_EQ(result, c.result == 0 ? static_cast<int>(wire.size()) : c.result) << c.name;
        EXPECT_STREQ(m.clientname, c.clientname) << c.name;
        EXPECT_EQ(m.level, c.level) << c.name;
    }
}

// The body must list clientname, level and useless in this order, because the text is compared as
// one piece. The status code and reason appear in the start line instead.
TEST(PtzAnswerCodec, EncodeWritesNameLevelUseless)
{
    CFLCUPtzResponse m;
    m.statusCode = 524;
    OV_CopyString(m.reason, "Locked");
    OV_CopyString(m.useless, "x");
    OV_CopyString(m.clientname, "alice");
    m.level = 2;
    ASSERT_EQ(m.Encode(), 0);
    const std::string body = SentBody(m);
    EXPECT_NE(body.find("<clientname>alice</clientname>\n    <level>2</level>\n    <useless>x</useless>"),
              std::string::npos)
        << body;
    EXPECT_EQ(StartLine(m), "HTTP/1.1 524 Locked");
}

// Covers the flag and mask conversion from outside, through the close request's "output" pair,
// since the class exposes only the 32 flags.
TEST(MatrixOutputMask, BitsAndFlags)
{
    auto out = Sent(new CFLCUMatrixCloseRequest());
    out->output[0] = 1;
    out->output[31] = 3;  // only bit 0 of a flag counts
    out->output[5] = 2;
    ASSERT_EQ(out->Encode(), 0);
    // 2147483649 is bit 31 plus bit 0; flag 5 holds 2 and is left out. The unset clientid and
    // matrixId are still written, as 0 and as an empty value.
    EXPECT_EQ(SentBody(*out), "clientid=0&output=2147483649&matrixId=");
    CFLCUMatrixCloseRequest in;
    // A body with "output" alone is accepted, so the other two pairs are not required. 4294967295
    // has all 32 bits set.
    ASSERT_GT(DecodeWire(in, Request("cuCloseMatrix", "output=4294967295")), 0);
    for (uint8_t f : in.output)
        EXPECT_EQ(f, 1);
    // Decodes into the same object on purpose: every flag was 1, so the zeros at 1 and 31 show
    // that a new mask replaces the old one.
    ASSERT_GT(DecodeWire(in, Request("cuCloseMatrix", "output=5")), 0);
    EXPECT_EQ(in.output[0], 1);
    EXPECT_EQ(in.output[1], 0);
    EXPECT_EQ(in.output[2], 1);
    EXPECT_EQ(in.output[31], 0);
}

TEST(StatusAnswer, RequiresStatus)
{
    CFLCUGetDeviceStatusResponse m;
    // A preset of 7 differs from the 1 in the answer, so the check below cannot pass on an old
    // value.
    m.status = 7;
    std::string wire = Answer("cuGetDeviceStatus", Xml("<status>1</status>"));
    EXPECT_EQ(DecodeWire(m, wire), static_cast<int>(wire.size()));
    EXPECT_EQ(m.status, 1u);
    wire = Answer("cuGetDeviceStatus", Xml("<useless/>"));
    // The XML is well formed, but without a status element the answer is refused.
    EXPECT_EQ(DecodeWire(m, wire), -1);
}

}  // namespace
