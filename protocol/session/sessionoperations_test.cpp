/*
 * Pins the wire format of the session operations byte by byte, since the peer on the other side of
 * the connection depends on the order of fields and the exact header text. Requests are filled,
 * encoded and compared with literal text, and some are then decoded again from that text or from a
 * hand-written packet. Answers are mostly decoded from hand-written XML, which shows what a
 * decoder demands, tolerates and cuts. The helpers from wiretest supply addressing and header
 * values, so a test sets just the fields it is about.
 */
#include "protocol/session/sessionoperations.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "base/ov_api/ov_string.h"
#include "protocol/rud/rudcatalogue.h"
#include "protocol/rud/rudoperationid.h"
#include "protocol/test/wiretest.h"

namespace {

using namespace wiretest;

TEST(CFLCULoginRequest, EncodesTheLoginBody)
{
    auto r = Sent(new CFLCULoginRequest());
    OV_CopyString(r->username, "op");
    ASSERT_EQ(r->Encode(), 0);
    // The Content-Length of 26 counts the body alone: "id=0" is 4 bytes, "username=op" 11,
    // "password=" 9, plus two ampersands. An empty password still travels as a key with nothing
    // after the equals sign.
    EXPECT_EQ(Text(*r),
              "POST http://10.0.0.5:9000/cuLogin HTTP/1.1\r\n"
              "Content-Length: 26\r\n"
              "Content-Type: application/octet-stream\r\n"
              "RUD_Asynch:version=1.0.0.0&operation=cuLogin&session=11&sequence=21&unit=OP_CLIENT&id=3\r\n"
              "\r\n"
              "id=0&username=op&password=");

    auto back = Received<CFLCULoginRequest>(Text(*r));
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->username, "op");
    EXPECT_STREQ(back->password, "");
}

TEST(CFLCULoginResponse, ReadsTheSixElements)
{
    // Two texts are longer than their fields on purpose. The 20-letter key must be cut to 15
    // characters for sessionkey[16], and the 70-letter alias to 63 for alias[64], which leaves
    // room for the terminating zero.
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><body><sessionkey>ABCDEFGHIJKLMNOPQRST</sessionkey>"
        "<time>1700000000</time><id>42</id><expires>60</expires><addr>10.1.1.1</addr><alias>" +
        std::string(70, 'a') + "</alias></body>";
    int used = 0;
    const std::string wire = Answer("cuLogin", xml);
    auto r = Received<CFLCULoginResponse>(wire, &used);
    ASSERT_NE(r, nullptr);
    // The count of used bytes must cover header and body exactly, because the stream parser
    // advances by the decoder's result to find the next message.
    EXPECT_EQ(used, static_cast<int>(wire.size()));
    EXPECT_STREQ(r->sessionkey, "ABCDEFGHIJKLMNO");
    EXPECT_EQ(r->time, 1700000000);
    EXPECT_EQ(r->id, 42u);
    EXPECT_EQ(r->expires, 60u);
    EXPECT_STREQ(r->addr, "10.1.1.1");
    EXPECT_EQ(std::string(r->alias), std::string(63, 'a'));
    EXPECT_EQ(r->header.session, 77u);  // the header session becomes the session of later requests
}

TEST(CFLCULoginResponse, MissingAliasFailsButKeepsWhatWasRead)
{
    const std::string xml =
        "<body><sessionkey>k</sessionkey><time>5</time><id>42</id><expires>60</expires><addr>a</addr></body>";
    const std::string wire = Answer("cuLogin", xml);
    // Decoded directly into a local object, because Received gives back a null pointer on failure
    // and the fields could not be examined. Filled fields therefore prove nothing about success; a
    // caller has to check for -1.
    CFLCULoginResponse r;
    EXPECT_EQ(r.Decode(wire.c_str(), static_cast<int>(wire.size())), -1);
    EXPECT_STREQ(r.sessionkey, "k");
    EXPECT_EQ(r.time, 5);
    EXPECT_EQ(r.id, 42u);
    EXPECT_EQ(r.expires, 60u);
    EXPECT_STREQ(r.addr, "a");
}

TEST(CFLCULoginResponse, EncodeWritesTheElementsInOrder)
{
    CFLCULoginResponse r;
    OV_CopyString(r.sessionkey, "k1");
    // A negative value shows that time is written as a signed number. The addr and alias left
    // unset must still appear as empty elements, as the decoder requires all six.
    r.time = -2;
    r.id = 9;
    r.expires = 60;
    ASSERT_EQ(r.Encode(), 0);
    const std::string body(r.getBody(), r.getBodyLength());
    EXPECT_NE(body.find("<sessionkey>k1</sessionkey>\n    <time>-2</time>\n    <id>9</id>\n    "
                        "<expires>60</expires>\n    <addr></addr>\n    <alias></alias>"),
              std::string::npos)
        << body;
    EXPECT_EQ(r.contentType, kContentXml);
}

TEST(CFLCULoginResponse, HeartbeatPeriod)
{
    EXPECT_EQ(CFLCULoginResponse::HeartbeatPeriodMs(60), 40000u);
    // Zero seconds would give a period of 0, which is raised to the minimum of 100 ms.
    EXPECT_EQ(CFLCULoginResponse::HeartbeatPeriodMs(0), 100u);  // never a flood
    // Two thirds of the lifetime, so the heartbeat arrives before the session expires.
    EXPECT_EQ(CFLCULoginResponse::HeartbeatPeriodMs(1), 666u);
    EXPECT_EQ(CFLCULoginResponse::HeartbeatPeriodMs(2), 1333u);
    // Two thirds of this lifetime is 2863311530000 ms, far beyond 32 bits, so the result must stop
    // at the largest uint32_t instead of wrapping to an arbitrary short period.
    EXPECT_EQ(CFLCULoginResponse::HeartbeatPeriodMs(4294967295u), 4294967295u);
}

TEST(CFLCUHeartBeatRequest, EncodesIdAndExpires)
{
    auto r = Sent(new CFLCUHeartBeatRequest());
    r->id = 42;
    r->expires = 125;
    r->Encode();
    const std::string text = Text(*r);
    // Searching backwards from position 0 can match only at the start, so this compares a prefix.
    // The length 17 is that of "id=42&expires=125".
    EXPECT_EQ(text.rfind("POST http://10.0.0.5:9000/cuHeartbeat HTTP/1.1\r\nContent-Length: 17\r\n", 0), 0u);
    EXPECT_EQ(SentBody(*r), "id=42&expires=125");
}

TEST(CFLCUHeartBeatResponse, RequiresAllThree)
{
    auto ok = Received<CFLCUHeartBeatResponse>(
        Answer("cuHeartbeat", "<body><unit>1</unit><time>2</time><expires>3</expires></body>"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->time, 2u);
    int used = 0;
    EXPECT_EQ(
        Received<CFLCUHeartBeatResponse>(Answer("cuHeartbeat", "<body><unit>1</unit><time>2</time></body>"), &used),
        nullptr);
    // A missing element is a definite refusal, -1. CCmdStreamParser tells this apart from other
    // decoder results, after which it keeps the bytes and waits for more.
    EXPECT_EQ(used, -1);
}

TEST(CFLCULogout, RequestAndResultAnswer)
{
    auto r = Sent(new CFLCULogoutRequest());
    r->id = 42;
    r->Encode();
    EXPECT_EQ(SentBody(*r), "id=42");
    auto a = Received<CFLCULogoutResponse>(Answer("cuLogout", "<body><useless>0</useless></body>"));
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->useless, "0");
}

TEST(CFLCUGetUsergroupRequest, IsAGetWithQueryAndNoBody)
{
    auto r = Sent(new CFLCUGetUsergroupRequest());
    r->id = 42;
    r->Encode();
    EXPECT_EQ(Text(*r),
              "GET http://10.0.0.5:9000/cuGetUserGroups?id=42 HTTP/1.1\r\n"
              "Content-Length: 0\r\n"
              "Content-Type: application/octet-stream\r\n"
              "RUD_Asynch:version=1.0.0.0&operation=cuGetUserGroups&session=11&sequence=21&unit=OP_CLIENT&id=3\r\n"
              "\r\n");
    // With an empty body, the id can be recovered only from the query in the request target.
    auto back = Received<CFLCUGetUsergroupRequest>(Text(*r));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->id, 42u);
}

TEST(CFLCUGetUsergroupResponse, ReadsAtMost32Groups)
{
    std::string xml = "<body><groups>";
    // Builds 40 ids, 10 to 400, with a foreign element after the second. The decoder has to step
    // over that element without using up a slot, and stop at the 32nd id, 320.
    for (int i = 1; i <= 40; ++i)
        xml += "<groupid>" + std::to_string(i * 10) + "</groupid>" + (i == 2 ? "<other>5</other>" : "");
    xml += "</groups></body>";
    auto r = Received<CFLCUGetUsergroupResponse>(Answer("cuGetUserGroups", xml));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->groupCount, 32);
    EXPECT_EQ(r->groupid[0], 10u);
    EXPECT_EQ(r->groupid[2], 30u);  // reached past the other element
    EXPECT_EQ(r->groupid[31], 320u);

    // An answer without a groups element is a success with no groups, not an error.
    auto none = Received<CFLCUGetUsergroupResponse>(Answer("cuGetUserGroups", "<body><x/></body>"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->groupCount, 0);

    // An empty groupid still counts and reads as 0, so the ids after it keep their positions.
    auto empty = Received<CFLCUGetUsergroupResponse>(
        Answer("cuGetUserGroups", "<body><groups><groupid/><groupid>7</groupid></groups></body>"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->groupCount, 2);
    EXPECT_EQ(empty->groupid[0], 0u);
    EXPECT_EQ(empty->groupid[1], 7u);
}

TEST(CFLCUGetUsergroupResponse, EncodeRoundTrip)
{
    CFLCUGetUsergroupResponse r;
    r.groupCount = 2;
    r.groupid[0] = 5;
    r.groupid[1] = 6;
    ASSERT_EQ(r.Encode(), 0);
    CFLCUGetUsergroupResponse back;
    const std::string text(r.getText(), r.getTextLength());
    EXPECT_GT(back.Decode(text.c_str(), static_cast<int>(text.size())), 0);
    // The count is not sent; the decoder regains it by counting the groupid elements.
    EXPECT_EQ(back.groupCount, 2);
    EXPECT_EQ(back.groupid[1], 6u);
}

TEST(CFLCUChangePasswordRequest, NewBeforeOldAndTrimmedOnDecode)
{
    auto r = Sent(new CFLCUChangePasswordRequest());
    r->unitId = 42;
    OV_CopyString(r->oldpassword, "old");
    OV_CopyString(r->newpassword, "new");
    r->Encode();
    EXPECT_EQ(SentBody(*r), "unitId=42&newpassword=new&oldpassword=old");

    // Blanks around a value are trimmed while inner ones stay, so " a b " becomes "a b".
    auto back = Received<CFLCUChangePasswordRequest>(RequestWithLine(
        "POST http://h:1/cuChangePassword HTTP/1.1", "cuChangePassword", "unitId=7&newpassword=x&oldpassword= a b "));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->unitId, 7u);
    EXPECT_STREQ(back->oldpassword, "a b");
    EXPECT_STREQ(back->newpassword, "x");
}

TEST(CFLCUMessageRequest, CodeIsSignExtendedAndMsg2ComesFirst)
{
    auto r = Sent(new CFLCUMessageRequest());
    r->code = -1;
    r->fromtype = 7;
    r->totype = 3;
    OV_CopyString(r->msg1, "dev1$0");
    OV_CopyString(r->msg2, "left");
    r->Encode();
    // The 16-bit -1 is widened with its sign to 32 bits and printed unsigned, giving 4294967295;
    // decoding narrows it back to -1. The dollar sign travels unescaped.
    const std::string body = "code=4294967295&fromtype=7&totype=3&param1=0&param2=0&msg2=left&msg1=dev1$0";
    EXPECT_EQ(SentBody(*r), body);

    auto back =
        Received<CFLCUMessageRequest>(RequestWithLine("POST http://h:1/cuFunMessage HTTP/1.1", "cuFunMessage", body));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->code, -1);
    EXPECT_EQ(back->fromtype, 7);
    EXPECT_STREQ(back->msg1, "dev1$0");
    EXPECT_STREQ(back->msg2, "left");
}

TEST(RUDSyncTime, RequestFromTheServerIsAnsweredWithNextStep)
{
    auto req = Received<RUDSyncTimeRequest>(RequestWithLine("POST http://h:1/syncTime? HTTP/1.1", "syncTime",
                                                            "ip=10.0.0.1&level=2&step=1&time=1700000000"));
    ASSERT_NE(req, nullptr);
    EXPECT_STREQ(req->ip, "10.0.0.1");
    EXPECT_EQ(req->step, 1u);
    EXPECT_EQ(req->time, 1700000000u);

    std::unique_ptr<RUDMessageResponse> answer(CreateResponseForRequest(req.get()));
    auto* sync = dynamic_cast<RUDSyncTimeResponse*>(answer.get());
    ASSERT_NE(sync, nullptr);
    // Step and unit have to be set before Encode, which writes them into the text. The request's
    // step 1 is answered with 2.
    sync->step = req->step + 1;
    sync->header.unit = kUnitClient;
    ASSERT_EQ(sync->Encode(), 0);
    const std::string text(sync->getText(), sync->getTextLength());
    EXPECT_EQ(text.rfind("HTTP/1.1 200 OK\r\nContent-Length: ", 0), 0u);
    EXPECT_NE(text.find("Content-Type: text/xml\r\nRUD_Asynch:version=1.0.0.0&operation=syncTime&session=1&"
                        "sequence=2&unit=OP_CLIENT&id=0\r\n\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("<body>\n    <step>2</step>\n</body>"), std::string::npos);
}

TEST(RUDSyncTimeRequest, EncodesWithQuestionMark)
{
    auto r = Sent(new RUDSyncTimeRequest());
    OV_CopyString(r->ip, "1.2.3.4");
    r->step = 3;
    r->Encode();
    // The question mark stays in the target although no query follows it; the fields travel in the
    // body.
    EXPECT_EQ(Text(*r).rfind("POST http://10.0.0.5:9000/syncTime? HTTP/1.1\r\n", 0), 0u);
    EXPECT_EQ(SentBody(*r), "ip=1.2.3.4&level=0&step=3&time=0");
}

TEST(SessionOperations, CatalogueBuildsTheirClasses)
{
    // The catalogue returns base pointers, so a wrongly registered class would still compile; the
    // dynamic_cast yields null for it and exposes the mistake.
    std::unique_ptr<RUDMessage> a(RUDFindOperation(RUDOP_cuLogin)->createRequest());
    EXPECT_NE(dynamic_cast<CFLCULoginRequest*>(a.get()), nullptr);
    std::unique_ptr<RUDMessage> b(RUDFindOperation(RUDOP_cuGetUserGroups)->createResponse());
    EXPECT_NE(dynamic_cast<CFLCUGetUsergroupResponse*>(b.get()), nullptr);
    std::unique_ptr<RUDMessage> c(RUDFindOperation(RUDOP_cuFunMessage)->createResponse());
    EXPECT_NE(dynamic_cast<CFLCUMessageResponse*>(c.get()), nullptr);
}

}  // namespace
