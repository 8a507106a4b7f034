/*
 * Checks the wire form of the status, grant, preset and cruise messages in both directions.
 * Requests are filled, encoded and compared with literal bodies, so the field order given in Bind
 * is part of what is tested. Answers are built as text, decoded through Received or DecodeWire,
 * and then compared field by field; a refused answer shows up as a null pointer or a negative
 * result. The malformed and oversized inputs mark the border between refusing a message and merely
 * cutting or ignoring the excess.
 */
#include "protocol/clientops/grantops.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "protocol/test/wiretest.h"

namespace {

using namespace wiretest;

// make is a function rather than a ready object, so the message of a case is built only when the
// loop reaches it.
struct RequestCase {
    const char* name;
    std::function<RUDMessageRequest*()> make;
    const char* body;
};

TEST(GrantRequests, EncodeGoldenBodies)
{
    const RequestCase cases[] = {
        {"decoder status",
         [] {
             auto* r = new CFLCUGetDeviceStatusRequest();
             r->type = 2;
             OV_CopyString(r->id, "DC1");
             return r;
         },
         "type=2&id=DC1"},
        {"grant with live video on 1 and 2 and PTZ on 2",
         [] {
             auto* r = new CFLCUDeviceGrantRequest();
             OV_CopyString(r->id, "D1");
             r->clientid = 9;
             r->level = 3;
             r->ptzRight = 1;
             // Index 1 is channel 2, so the text needs a leading zero: ptzChannel travels as "01",
             // the two video flags below give "11", and the untouched configChannel gives "0".
             r->ptzChannel[1] = 1;
             r->videoRight = 1;
             r->videoChannel[0] = 1;
             r->videoChannel[1] = 1;
             r->statusRight = 1;
             r->diskspace = 1;
             r->diskfailed = 1;
             return r;
         },
         "id=D1&reserved=0&diskspace=1&diskfailed=1&clientid=9&level=3&ptzRight=1&ptzChannel=01&configRight=0&"
         "configChannel=0&alarmRight=0&alarmChannel=0&statusRight=1&videoRight=1&videoChannel=11"},
        {"grant with alarms on channels 1 and 3",
         [] {
             auto* r = new CFLCUDeviceGrantRequest();
             r->alarmRight = 1;
             // The gap at index 1 has to show up as "0" inside the text, giving "101"; the 7 below
             // still takes one character, "1".
             r->alarmChannel[0] = 1;
             r->alarmChannel[2] = 7;  // any flag that is not 0
             return r;
         },
         "id=&reserved=0&diskspace=0&diskfailed=0&clientid=0&level=0&ptzRight=0&ptzChannel=0&configRight=0&"
         "configChannel=0&alarmRight=1&alarmChannel=101&statusRight=0&videoRight=0&videoChannel=0"},
        {"cancel grant",
         [] {
             auto* r = new CFLCUCancelGrantRequest();
             r->session = 55;
             return r;
         },
         "session=55"},
        {"query presets",
         [] {
             auto* r = new CFLCUQueryPointRequest();
             r->clientid = 9;
             r->channelno = 1;
             OV_CopyString(r->cameraid, "D1$1");
             OV_CopyString(r->devid, "D1");
             return r;
         },
         "clientid=9&channelno=1&cameraid=D1$1&devid=D1"},
        {"load cruise",
         [] {
             auto* r = new CFLCULoadCruiseRequest();
             r->clientid = 9;
             r->channelno = 1;
             OV_CopyString(r->devid, "D1");
             OV_CopyString(r->cameraid, "D1$1");
             return r;
         },
         "clientid=9&channelno=1&devid=D1&cameraid=D1$1"},
        {"save cruise: the document before the camera id",
         [] {
             auto* r = new CFLCUSaveCruiseRequest();
             r->clientid = 9;
             r->channelno = 1;
             OV_CopyString(r->devid, "D1");
             // Quotes, angle brackets and the "=" inside the document go out unescaped. Bind puts
             // xml before cameraid although the class declares them the other way round, so the
             // body follows Bind and not the member order.
             OV_CopyString(r->xml, "<cruise name=\"a\"/>");
             OV_CopyString(r->cameraid, "D1$1");
             return r;
         },
         "clientid=9&channelno=1&devid=D1&xml=<cruise name=\"a\"/>&cameraid=D1$1"},
    };
    for (const RequestCase& c : cases) {
        auto r = Sent(c.make());
        // A failed Encode ends the whole test, because the checks below read what it wrote. The
        // EXPECT checks only record a failure and let the next case run.
        ASSERT_EQ(r->Encode(), 0) << c.name;
        // The longest name in the table, "cuGetDeviceStatus", has 17 characters and fits with its
        // terminator.
        char name[32];
        r->GetOperationName(name, sizeof(name));
        EXPECT_EQ(StartLine(*r), std::string("POST http://10.0.0.5:9000/") + name + " HTTP/1.1") << c.name;
        EXPECT_EQ(SentBody(*r), c.body) << c.name;
        EXPECT_EQ(r->contentType, kContentOctetStream) << c.name;
        EXPECT_EQ(ReencodedBody(*r), c.body) << c.name;
    }
}

TEST(CFLCUDeviceGrantRequest, ChannelTextDecoding)
{
    CFLCUDeviceGrantRequest r;
    // These flags are set beforehand to tell overwritten positions from kept ones: index 0 lies
    // inside the three-character text sent below, 3 and 200 lie beyond it.
    r.ptzChannel[0] = 1;
    r.ptzChannel[3] = 1;
    r.ptzChannel[200] = 1;
    // The 300 ones exceed the 256 flags; the surplus has to be dropped without failing the
    // message.
    ASSERT_GT(DecodeWire(r, Request("cuDeviceGrant",
                                    "ptzChannel=0x1&videoChannel=" + std::string(300, '1') + "&level=259&diskspace=1")),
              0);
    EXPECT_EQ(r.ptzChannel[0], 0);
    EXPECT_EQ(r.ptzChannel[1], 1);  // any character other than "0" sets the flag
    EXPECT_EQ(r.ptzChannel[2], 1);
    EXPECT_EQ(r.ptzChannel[3], 1);  // beyond the text: kept
    EXPECT_EQ(r.ptzChannel[200], 1);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(r.videoChannel[i], 1) << i;
    // 259 is 256 + 3, so the 8-bit field keeps 3: a number too large for its field is cut, not
    // refused.
    EXPECT_EQ(r.level, 3);
    EXPECT_EQ(r.diskspace, 1);

    // All 256 channels travel and come back.
    auto all = Sent(new CFLCUDeviceGrantRequest());
    std::memset(all->videoChannel, 1, sizeof(all->videoChannel));
    ASSERT_EQ(all->Encode(), 0);
    EXPECT_NE(SentBody(*all).find("videoChannel=" + std::string(256, '1')), std::string::npos);
    EXPECT_EQ(ReencodedBody(*all), SentBody(*all));
}

// Session, port and token are fixed because the test checks the same three values for every
// accepted case; only the address and what follows it vary.
std::string GrantXml(const std::string& ip, const std::string& tail)
{
    return Xml("<session>31</session><port>9000</port><token>4711</token><ip>" + ip + "</ip>" + tail);
}

TEST(CFLCUDeviceGrantResponse, DecodeAndAddressList)
{
    struct Case {
        const char* name;
        std::string xml;
        bool ok;
        const char* list;
    };
    // In the first case devip is empty but present, which is enough for a required field, whereas
    // leaving devport out refuses the answer. The last case shows that ip1, ip3 and ip4 do not
    // enter the address list.
    const Case cases[] = {
        {"list after the first bar", GrantXml("X|10.1.1.1:9000|10.1.1.2:9001", "<devip></devip><devport>0</devport>"),
         true, "10.1.1.1:9000|10.1.1.2:9001"},
        {"single address with its second", GrantXml("10.1.1.1", "<devip>10.1.1.2</devip><devport>9001</devport>"), true,
         "10.1.1.1:9000|10.1.1.2:9001"},
        {"without devport", GrantXml("10.1.1.1", "<devip>10.1.1.2</devip>"), false, ""},
        {"with the optional ones",
         GrantXml("10.1.1.1",
                  "<devip>a</devip><devport>1</devport><ip1>b</ip1><port1>70000</port1><ip3>c</ip3>"
                  "<port3>3</port3><ip4>d</ip4><port4>4</port4>"),
         true, "10.1.1.1:9000|a:1"},
    };
    for (const Case& c : cases) {
        int used = 0;
        auto r = Received<CFLCUDeviceGrantResponse>(Answer("cuDeviceGrant", c.xml), &used);
        EXPECT_EQ(r != nullptr, c.ok) << c.name;
        if (r == nullptr)
            continue;
        EXPECT_EQ(r->session, 31u);
        EXPECT_EQ(r->port, 9000);
        EXPECT_EQ(r->token, 4711u);
        // Large enough that nothing is cut: 511 characters of ip, 7 for ":65535|", 19 of devip and
        // 11 for the longest devport with its colon make 548.
        char list[600];
        r->GetAddressList(list, sizeof(list));
        EXPECT_STREQ(list, c.list) << c.name;
    }
    // Picks the case with the optional fields by position, so a case inserted before it shifts
    // this index.
    auto full = Received<CFLCUDeviceGrantResponse>(Answer("cuDeviceGrant", cases[3].xml));
    ASSERT_NE(full, nullptr);
    EXPECT_STREQ(full->ip1, "b");
    // 70000 - 65536 leaves 4464.
    EXPECT_EQ(full->port1, 70000 & 0xFFFF);
    EXPECT_STREQ(full->ip4, "d");
    EXPECT_EQ(full->port4, 4);
}

TEST(CFLCUDeviceGrantResponse, SplitAddressList)
{
    GRANT_DMS_ADDRESS e[4];
    EXPECT_EQ(CFLCUDeviceGrantResponse::SplitAddressList("10.1.1.1:9000|10.1.1.2:9001", e), 2);
    EXPECT_STREQ(e[0].address, "10.1.1.1");
    EXPECT_EQ(e[0].port, 9000);
    EXPECT_STREQ(e[1].address, "10.1.1.2");
    EXPECT_EQ(e[1].port, 9001);
    // The array starts uninitialized, so an empty address here proves that the split also writes
    // the entries it does not fill.
    EXPECT_STREQ(e[2].address, "");

    // The fifth entry is dropped and the count stops at 4, the size of the array.
    EXPECT_EQ(CFLCUDeviceGrantResponse::SplitAddressList("a:1|b:2|c:3|d:4|e:5", e), 4);
    EXPECT_STREQ(e[3].address, "d");
    // The empty entry and ":5" have no address and take up no slot, so "host" lands in e[1];
    // having no port, it gets 0.
    EXPECT_EQ(CFLCUDeviceGrantResponse::SplitAddressList("abcdefghijklmnopqrstuvwxyz:70000||:5|host", e), 2);
    EXPECT_STREQ(e[0].address, "abcdefghijklmnopqrst");  // 20 characters
    EXPECT_EQ(e[0].port, 70000 & 0xFFFF);
    EXPECT_STREQ(e[1].address, "host");
    EXPECT_EQ(e[1].port, 0);
    EXPECT_EQ(CFLCUDeviceGrantResponse::SplitAddressList("", e), 0);
}

TEST(CFLCUDeviceGrantResponse, EncodeOrder)
{
    CFLCUDeviceGrantResponse r;
    r.session = 1;
    r.port = 2;
    r.token = 3;
    OV_CopyString(r.ip, "i");
    ASSERT_EQ(r.Encode(), 0);
    const std::string body = SentBody(r);
    // The "<" after each value makes the match exact, so "0" cannot match the start of a longer
    // number. The optional fields are expected too: being optional matters for reading, and Encode
    // writes them even when empty or 0.
    const char* order[] = {"<session>1<", "<port>2<",  "<token>3<", "<ip>i<",    "<devip>", "<devport>0<",
                           "<ip1>",       "<port1>0<", "<ip3>",     "<port3>0<", "<ip4>",   "<port4>0<"};
    size_t at = 0;
    for (const char* e : order) {
        // Searching from the previous match instead of from the start is what turns this into a
        // check of the order.
        const size_t next = body.find(e, at);
        ASSERT_NE(next, std::string::npos) << e << " in " << body;
        at = next;
    }
}

// A preset record as it travels: number, three unused bytes, 32 bytes of name.
std::string Preset(uint8_t number, const std::string& name)
{
    // 1 + 3 + 32 bytes. The zero fill provides the unused bytes and the padding of a short name.
    std::string record(36, '\0');
    record[0] = static_cast<char>(number);  // /*point*/
    // Replaces as many bytes as it inserts, so the record stays at 36 bytes for names of up to 32
    // characters; a longer name would make it grow.
    record.replace(4, name.size(), name);   // /*name*/ after /*unused*/ 0, 0, 0
    return record;
}

TEST(CFLCUQueryPointResponse, WholeRecordsOfWhatArrived)
{
    struct Case {
        const char* name;
        std::string body;
        int declared;
        int result;  // 0: all bytes used
        int count;
    };
    std::string many;
    // One record more than kMaxPoints. The 129 * 36 = 4644 bytes stay below 8192, so it is the
    // record limit that cuts here and not the body size.
    for (int i = 0; i < 129; ++i)
        many += Preset(static_cast<uint8_t>(i), "p" + std::to_string(i));
    const Case cases[] = {
        {"72 bytes", Preset(1, "gate") + Preset(2, "door"), -1, 0, 2},
        {"80 bytes", Preset(1, "gate") + Preset(2, "door") + "12345678", -1, 0, 2},
        {"72 declared, 40 arrived", Preset(1, "gate").substr(0, 40), 72, -2, 0},
        {"empty", "", -1, 0, 0},
        {"129 records keep 128", many, -1, 0, 128},
    };
    for (const Case& c : cases) {
        CFLCUQueryPointResponse r;
        const std::string wire = Answer("cuQueryPoint", c.body, "application/octet-stream", c.declared);
        const int result = DecodeWire(r, wire);
        // The size of the whole message depends on its headers, so the table uses 0 for
        // "everything used" and the real number is put in here.
        EXPECT_EQ(result, c.result == 0 ? static_cast<int>(wire.size()) : c.result) << c.name;
        if (result > 0) {
            EXPECT_EQ(r.pointCount, c.count) << c.name;
        }
    }

    auto r = Received<CFLCUQueryPointResponse>(
        Answer("cuQueryPoint", Preset(7, "gate") + Preset(9, std::string(32, 'n')), "application/octet-stream"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->points[0].point, 7);
    EXPECT_STREQ(r->points[0].name, "gate");
    EXPECT_EQ(r->points[1].point, 9);
    // The bounded strnlen is needed because all 32 bytes are in use; a plain string compare would
    // run past the field.
    EXPECT_EQ(strnlen(r->points[1].name, 32), 32u);  // a name without NUL stays inside its field
}

TEST(CFLCUQueryPointResponse, NegativeContentLengthIsAnEmptyList)
{
    std::string wire = Answer("cuQueryPoint", "", "application/octet-stream");
    // 17 is the length of "Content-Length: 0", so the header line is swapped whole.
    wire.replace(wire.find("Content-Length: 0"), 17, "Content-Length: -72");
    CFLCUQueryPointResponse r;
    // Starts at 5 so that the 0 below proves that Decode resets the count. The record appended
    // after the message must not be taken for its body.
    r.pointCount = 5;
    ASSERT_GT(DecodeWire(r, wire + Preset(1, "gate")), 0);
    EXPECT_EQ(r.pointCount, 0);
}

TEST(CFLCUQueryPointResponse, LongBodyReadsTheFirst8192Bytes)
{
    std::string body;
    // 250 records make 9000 bytes, the length declared below. The 8192 bytes that are sent hold
    // 227 whole records and 20 bytes more, of which 128 records are kept.
    for (int i = 0; i < 250; ++i)
        body += Preset(static_cast<uint8_t>(i), "p");
    CFLCUQueryPointResponse r;
    const std::string wire = Answer("cuQueryPoint", body.substr(0, 8192), "application/octet-stream", 9000);
    EXPECT_EQ(DecodeWire(r, wire), static_cast<int>(wire.size()));
    EXPECT_EQ(r.pointCount, 128);
    EXPECT_EQ(r.points[127].point, 127);
}

TEST(CFLCUQueryPointResponse, EncodeWritesTheRecords)
{
    CFLCUQueryPointResponse r;
    r.pointCount = 2;
    r.points[0].point = 1;
    OV_CopyString(r.points[0].name, "gate");
    // The second name stays empty, yet its record still travels as a full 36 bytes.
    r.points[1].point = 2;
    ASSERT_EQ(r.Encode(), 0);
    EXPECT_EQ(SentBody(r), Preset(1, "gate") + Preset(2, ""));
    EXPECT_EQ(r.contentType, kContentOctetStream);
}

TEST(Cruise, DocumentIsOneFormPair)
{
    auto r = Received<CFLCULoadCruiseResponse>(Answer("cuLoadCruise", "xml=<cruise>a&amp;b</cruise>", "text/html"));
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->xml, "<cruise>a");  // the pair scanning cuts at the first "&"

    CFLCULoadCruiseResponse big;
    // 7200 characters do not fit the 7168-byte field: 7167 are kept, followed by the terminator,
    // and the message is still accepted.
    ASSERT_GT(DecodeWire(big, Answer("cuLoadCruise", "xml=" + std::string(7200, 'c'))), 0);
    EXPECT_EQ(std::string(big.xml), std::string(7167, 'c'));

    CFLCULoadCruiseResponse out;
    OV_CopyString(out.xml, "<cruise/>");
    ASSERT_EQ(out.Encode(), 0);
    EXPECT_EQ(SentBody(out), "xml=<cruise/>");
    EXPECT_EQ(Text(out).find("Content-Type"), std::string::npos);
}

TEST(CFLCUGetDeviceStatusResponse, StatusRequired)
{
    auto r = Received<CFLCUGetDeviceStatusResponse>(Answer("cuGetDeviceStatus", Xml("<status>1</status>")));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->status, 1u);
    // Without the required status the whole answer is refused, not read as status 0.
    EXPECT_EQ(Received<CFLCUGetDeviceStatusResponse>(Answer("cuGetDeviceStatus", Xml(""))), nullptr);
    CFLCUGetDeviceStatusResponse out;
    out.status = 2;
    ASSERT_EQ(out.Encode(), 0);
    EXPECT_NE(SentBody(out).find("<status>2</status>"), std::string::npos);
}

}  // namespace
