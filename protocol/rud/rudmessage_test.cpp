/*
 * Checks the RUD message base through its text form: exact encoding, decoding of a captured
 * message, the rules for the RUD_Asynch line, the catalogue names and the shared reference count.
 * A small form request declared here supplies body fields, while the unknown-packet classes serve
 * where the header alone matters. The encode and decode tests use the same message values, so
 * together they show that both directions agree on one wire form.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/ov_api/ov_string.h"
#include "protocol/rud/rudcodec.h"
#include "protocol/rud/rudoperationid.h"
#include "protocol/rud/rudunknownpacket.h"
#include "protocol/test/wiretest.h"

namespace {

// A form request shaped like cuStopVideo: "session" and "useless" in the body.
class StopVideoLike : public RUDMessageRequest {
public:
    StopVideoLike()
    {
        method = kMethodPost;
        header.operation = RUDOP_cuStopVideo;
    }
    int Encode() override
    {
        SetRequestUri(false);
        RUDFormBody form(*this);
        // The body session comes from bodySession, not from header.session, so one message can
        // carry two different session values.
        form.Num("session", bodySession).Text("useless", useless);
        form.Finish();
        return EncodePlain(*this);
    }
    int Decode(const char* data, int length) override
    {
        return DecodeFormStrict(*this, data, length, 128,
                                {FieldU32("session", bodySession), FieldText("useless", useless)});
    }
    uint32_t bodySession = 0;
};

using wiretest::Text;

TEST(RUDMessage, EncodesTheStopVideoRequestExactly)
{
    StopVideoLike r;
    OV_CopyString(r.serverAddress, "10.1.2.3");
    r.serverPort = 9001;
    r.header.sequence = 17;
    r.header.unit = 7;
    r.header.session = 5;
    r.header.id = 3;
    // Differs from the header session of 5 on purpose: a mix-up of the two fields would show in
    // the expected text.
    r.bodySession = 4;
    ASSERT_EQ(r.Encode(), 0);
    // Content-Length 18 is the body below: 9 characters for "session=4", 1 for the separator and 8
    // for "useless=". An empty text field still writes its key.
    EXPECT_EQ(Text(r),
              "POST http://10.1.2.3:9001/cuStopVideo HTTP/1.1\r\n"
              "Content-Length: 18\r\n"
              "Content-Type: application/octet-stream\r\n"
              "RUD_Asynch:version=1.0.0.0&operation=cuStopVideo&session=5&sequence=17&unit=OP_CLIENT&id=3\r\n"
              "\r\n"
              "session=4&useless=");
}

TEST(RUDMessage, FreshRequestHeaderLine)
{
    RUDUnknownPacketRequest r;
    r.Encode();
    // The line ends with an empty line, so it is also the last header. Operation 0 and unit 0 go
    // out as names, not as numbers.
    EXPECT_NE(Text(r).find("\r\nRUD_Asynch:version=1.0.0.0&operation=invalidOperation&session=0&sequence=0"
                           "&unit=UnKnown&id=0\r\n\r\n"),
              std::string::npos);
}

TEST(RUDMessage, DecodesItsOwnHeaderLineAndBody)
{
    // Content-Length covers 18 bytes, but 24 follow the header block. The last 6, "abcdef", stand
    // for bytes of whatever comes next in the buffer.
    const std::string wire =
        "POST http://10.1.2.3:9001/cuStopVideo HTTP/1.1\r\nContent-Length: 18\r\n"
        "Content-Type: application/octet-stream\r\n"
        "RUD_Asynch:version=1.0.0.0&operation=cuStopVideo&session=5&sequence=17&unit=OP_CLIENT&id=3\r\n\r\n"
        "session=4&useless=abcdef";
    StopVideoLike r;
    // Decode reports the bytes of this message alone, hence the 6 less than the buffer holds. A
    // caller can continue from that offset.
    EXPECT_EQ(r.Decode(wire.c_str(), static_cast<int>(wire.size())), static_cast<int>(wire.size()) - 6);
    EXPECT_EQ(r.header.operation, RUDOP_cuStopVideo);
    EXPECT_EQ(r.header.session, 5u);
    EXPECT_EQ(r.header.sequence, 17u);
    EXPECT_EQ(r.header.unit, 7);
    EXPECT_EQ(r.header.id, 3u);
    EXPECT_EQ(r.bodySession, 4u);
    // Stays empty because "abcdef" lies beyond the declared length, although it directly follows
    // "useless=" in the buffer.
    EXPECT_STREQ(r.useless, "");
}

TEST(RUDMessage, ParseAsynchHeaderCases)
{
    // Expected values equal to the starting ones (unit 1, operation 77, session 8, id 8) mean that
    // the line left the field alone. The rows cover reordered and extra keys, unknown names, a
    // version cut to 15 characters, text that is no number (0), "-1" wrapping to 4294967295, a too
    // large number stopping at 4294967295, empty pairs and a key without a value. Refused lines
    // must change nothing.
    struct Case {
        const char* line;
        int result;
        const char* version;
        int32_t unit;
        int32_t operation;
        uint32_t session;
        uint32_t id;
    } cases[] = {
        {"RUD_Asynch:id=9&unit=DMS&extra=1&operation=cuLogin&session=2", 0, "1.0.0.0", 4, 41, 2, 9},
        {"RUD_Asynch:operation=heartbeat", 0, "1.0.0.0", 1, 3, 8, 8},
        {"RUD_Asynch:operation=noSuchOp&unit=NOPE", 0, "1.0.0.0", 0, 0, 8, 8},
        {"RUD_Asynch:version=12345678901234567890", 0, "123456789012345", 1, 77, 8, 8},
        {"RUD_Asynch:session=abc&id=-1", 0, "1.0.0.0", 1, 77, 0, 4294967295u},
        {"RUD_Asynch:session=99999999999", 0, "1.0.0.0", 1, 77, 4294967295u, 8},
        {"RUD_Asynch:version=2.0&&id=5", 0, "2.0", 1, 77, 8, 8},
        {"RUD_Asynch:unit&session=3", 0, "1.0.0.0", 1, 77, 3, 8},
        {"X-Other:operation=cuLogin", -1, "1.0.0.0", 1, 77, 8, 8},
        {":RUD_Asynch operation=cuLogin", -1, "1.0.0.0", 1, 77, 8, 8},
        {"RUD_Asynch", -1, "1.0.0.0", 1, 77, 8, 8},
    };
    for (const Case& c : cases) {
        // A new message for each row, so that values from one line cannot reach the next. The
        // fields are preset to nonzero values to tell "untouched" from "set to 0".
        RUDUnknownPacketResponse m;
        m.header.unit = 1;
        m.header.operation = RUDOP_cuSaveCruise;
        m.header.session = 8;
        m.header.id = 8;
        EXPECT_EQ(m.ParseAsynchHeader(c.line), c.result) << c.line;
        EXPECT_STREQ(m.header.version, c.version) << c.line;
        EXPECT_EQ(m.header.unit, c.unit) << c.line;
        EXPECT_EQ(m.header.operation, c.operation) << c.line;
        EXPECT_EQ(m.header.session, c.session) << c.line;
        EXPECT_EQ(m.header.id, c.id) << c.line;
    }
}

TEST(RUDMessage, UnitAndOperationNames)
{
    RUDUnknownPacketRequest m;
    char name[32];
    m.GetOperationName(name, sizeof(name));
    EXPECT_STREQ(name, "invalidOperation");
    m.SetOperationByName("invalidOperation");
    EXPECT_EQ(m.header.operation, 0);
    m.SetOperationByName("cuQueryAlarmCount");
    EXPECT_EQ(m.header.operation, RUDOP_cuQueryAlarmCount);
    // Index 22 lies just past ADP at 21, and -1 lies below the table. Both must give the fallback
    // name instead of reading outside it.
    for (int32_t unit : {22, -1}) {
        m.header.unit = unit;
        m.GetUnitName(name, sizeof(name));
        EXPECT_STREQ(name, "UnKnown");
    }
    m.SetUnitByName("ADP");
    EXPECT_EQ(m.header.unit, 21);
    // Unit names are case-sensitive: the lower-case spelling of a known name counts as unknown and
    // replaces the earlier 21 with 0.
    m.SetUnitByName("op_client");
    EXPECT_EQ(m.header.unit, 0);
}

TEST(RUDMessage, ReferenceCountIsShared)
{
    // Must be on the heap, because the last release deletes it. The two pointers reach one count
    // through the virtual base, so a count added through one is seen through the other.
    auto* m = new RUDUnknownPacketRequest();
    RUDMessage* rud = m;
    HTTPCommon* http = m;
    EXPECT_EQ(rud->addRef(), 1);
    EXPECT_EQ(http->addRef(), 2);
    EXPECT_EQ(http->release(), 1);
    EXPECT_EQ(rud->release(), 0);  // deleted; ASan reports a leak or a double free otherwise
}

}  // namespace
