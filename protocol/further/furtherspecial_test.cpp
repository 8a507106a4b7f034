// Exact bytes of the further operations whose bodies leave the common shapes, and the decode
// rules particular to single classes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/ov_api/ov_string.h"
#include "protocol/further/furthermediaops.h"
#include "protocol/test/wiretest.h"

namespace {

using namespace wiretest;

// An answer whose body element holds the given elements.
std::string BodyAnswer(const char* operation, const std::string& elements)
{
    // The elements go in as they are, without escaping, so a case can leave one out, reorder them
    // or write an empty one such as <useless/>.
    return Answer(operation, "<body>" + elements + "</body>");
}

// An empty tcpAddr is left out together with its key, but the ampersand after session stays. The
// 35 bytes are 7 for type, 5 for id, 13 for capability and 10 for session, each with its
// ampersand.
TEST(FurtherSessions, NewRegisterRequestEndsWithTheAmpersandAfterSession)
{
    RUDRegisterToBlsRequest r;
    ASSERT_EQ(r.Encode(), 0);
    EXPECT_EQ(Text(r), Head("POST http://:0/register HTTP/1.1", "register", 35, "application/octet-stream") +
                           "type=0&id=0&capability=0&session=0&");
    RUDRegisterToBlsRequest withAddress;
    OV_CopyString(withAddress.tcpAddr, "10.1.1.1:80");
    ASSERT_EQ(withAddress.Encode(), 0);
    EXPECT_STREQ(withAddress.body, "type=0&id=0&capability=0&session=0&tcpAddr=10.1.1.1:80");

    RUDRegisterToBlsRequest back;
    // The address of 100 characters must come back whole, so the field may not be shortened below
    // 101 bytes.
    const std::string address(100, 'a');
    EXPECT_GT(DecodeWire(back, Request("register", "type=2&tcpAddr=" + address)), 0);
    EXPECT_EQ(back.tcpAddr, address);
}

TEST(FurtherSessions, FillerOnlyAndFillerPairRequests)
{
    RUDLoginFunServerRequest login;
    EXPECT_GT(DecodeWire(login, Request("loginSvr", "x=1&useless=abcdef")), 0);
    // The expected text is the three characters after the first '=' of the body, whichever key
    // stands there, and not "abc", the value of useless. The next case has the same start but no
    // useless key, and the field stays empty.
    EXPECT_STREQ(login.useless, "1&u");
    RUDLoginFunServerRequest noFiller;
    EXPECT_GT(DecodeWire(noFiller, Request("loginSvr", "x=1&y=2")), 0);
    EXPECT_STREQ(noFiller.useless, "");

    RUDLogoutFunServerRequest logout;
    // Text is put into the body beforehand to show that this Encode replaces it. The capacity
    // passed is kBodySize + 1, the full buffer including the terminator.
    OV_CopyString(logout.bodyRoom(), "old text that is overwritten", HTTPCommon::kBodySize + 1);
    OV_CopyString(logout.useless, "ok");
    ASSERT_EQ(logout.Encode(), 0);
    EXPECT_STREQ(logout.body, "useless=ok");

    RUDUnregisterFromBlsRequest unregister;
    EXPECT_GT(DecodeWire(unregister, Request("unregister", "useless=abcdef")), 0);
    // The field keeps three characters and the terminator, so "abcdef" is cut and does not fail
    // the decode.
    EXPECT_STREQ(unregister.useless, "abc");

    RUDHeartBeatResponse heartbeat;
    // A failed decode is not rolled back: the call returns -1, yet 30 and 99 are already stored.
    // Callers must look at the result before they use the fields.
    EXPECT_EQ(DecodeWire(heartbeat, BodyAnswer("heartbeat", "<expires>30</expires><time>99</time>")), -1);
    EXPECT_EQ(heartbeat.expires, 30u);
    EXPECT_EQ(heartbeat.time, 99u);
    // Elements are found by name here, so time ahead of expires is accepted.
    RUDRegisterToBlsResponse reordered;
    EXPECT_GT(DecodeWire(reordered, BodyAnswer("register", "<time>5</time><expires>6</expires>")), 0);
    EXPECT_EQ(reordered.time, 5u);
    EXPECT_EQ(reordered.expires, 6u);
}

TEST(FurtherNotify, TimeAndSubscriptionKeys)
{
    RUDTimeSyncRequest time;
    EXPECT_GT(DecodeWire(time, Request("timeSync", "minute=5&MINUTE=7&useless=abcd")), 0);
    // Both spellings are sent, and the field must end with 7, the value under the upper-case key.
    EXPECT_EQ(time.MINUTE, 7u);
    EXPECT_STREQ(time.useless, "abc");
    RUDMessageSubscribeRequest subscribe;
    EXPECT_GT(DecodeWire(subscribe, Request("msgSubscribe", "port=70000")), 0);
    // The port keeps the low 16 bits of the number: 70000 - 65536 = 4464. An oversized value wraps
    // and does not fail the decode.
    EXPECT_EQ(subscribe.port, 4464);
}

TEST(FurtherNotify, MessageNotifyEncodesRawDataTail)
{
    RUDMessageNotifyRequest r;
    r.msgtype = 7;
    r.size = 5;
    // The data holds a zero byte and an ampersand on purpose, so a string copy in Encode would
    // lose the last three bytes.
    std::memcpy(r.data, "ab\0&c", 5);
    ASSERT_EQ(r.Encode(), 0);
    // The explicit length keeps the zero byte in the expected text. The head
    // "msgtype=7&size=5&data=" has 22 characters, and the 5 data bytes make 27.
    const std::string body("msgtype=7&size=5&data=ab\0&c", 27);
    EXPECT_EQ(Text(r), Head("POST http://:0/msgNotify HTTP/1.1", "msgNotify", 27, "application/octet-stream") + body);

    // A size beyond the data field sends what the field holds.
    RUDMessageNotifyRequest big;
    big.size = 1000;
    ASSERT_EQ(big.Encode(), 0);
    // Encode lowers 1000 to the 256 bytes of the field and writes that count in the size pair. The
    // head is then 10 + 9 + 5 = 24 characters long.
    EXPECT_EQ(big.contentLength, 24 + 256);
    EXPECT_EQ(std::string(big.body, 24), "msgtype=0&size=256&data=");
}

// Decode cuts the body at each ampersand it finds and takes data only from what is left after the
// last one. A zero byte ends that search, so the ampersand behind it in the first case stays part
// of the data. In the second case the ampersand is visible, the last piece is "y", and no data is
// taken.
TEST(FurtherNotify, MessageNotifyTakesDataOnlyFromTheLastPiece)
{
    // size and data are what Decode must leave behind, not what was sent, because Decode replaces
    // the received size with the number of bytes copied. For "data without equals" the data would
    // start at offset 22 of a 21-byte body, so nothing is copied and 9 becomes 0.
    struct Case {
        const char* name;
        std::string body;
        uint32_t size;
        std::string data;
    } cases[] = {
        {"zero byte ahead of an ampersand", std::string("msgtype=1&size=5&data=ab\0&c", 27), 5,
         std::string("ab\0&c", 5)},
        {"ampersand in the data", "msgtype=1&size=3&data=x&y", 0, ""},
        {"pair after the data piece", "msgtype=1&size=3&data=xyz&a=1", 0, ""},
        {"size pair last", "msgtype=1&size=4", 0, ""},
        {"size beyond what arrived", "msgtype=1&size=300&data=abc", 3, "abc"},
        {"size below what arrived", "msgtype=1&size=2&data=abcdef", 2, "ab"},
        {"data without equals", "msgtype=1&size=9&data", 0, ""},
    };
    for (const Case& c : cases) {
        RUDMessageNotifyRequest r;
        const std::string text = Request("msgNotify", c.body);
        // The whole text counts as used even where the data is dropped; lost data is not a decode
        // error.
        EXPECT_EQ(DecodeWire(r, text), static_cast<int>(text.size())) << c.name;
        // The pairs ahead of the last piece are read in every case, whatever becomes of the data.
        EXPECT_EQ(r.msgtype, 1u) << c.name;
        EXPECT_EQ(r.size, c.size) << c.name;
        // The string is built with r.size and not up to a terminator, so the bytes after the zero
        // byte are compared too.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data), r.size), c.data) << c.name;
    }
}

// The record is 24 words of 4 bytes, hence the 96 bytes of body with no keys around them.
TEST(FurtherNotify, DdnsRecordIsTheWholeBody)
{
    RUDDdnsConfigNotifyRequest fresh;
    ASSERT_EQ(fresh.Encode(), 0);
    EXPECT_EQ(Text(fresh), Head("POST http://:0/dnsNotify HTTP/1.1", "dnsNotify", 96, "application/octet-stream") +
                               std::string(96, '\0'));

    RUDDdnsConfigNotifyRequest r;
    r.record[0] = 0x04030201;
    r.record[23] = 0xA0B0C0D0;
    ASSERT_EQ(r.Encode(), 0);
    const std::string text = Text(r);
    // The body ends the message, so its last 96 bytes are the record. Word 23 starts at 23 * 4 =
    // 92.
    const std::string body = text.substr(text.size() - 96);
    EXPECT_EQ(body.substr(0, 4), std::string("\x01\x02\x03\x04", 4));  // little-endian words
    EXPECT_EQ(body.substr(92), std::string("\xD0\xC0\xB0\xA0", 4));

    RUDDdnsConfigNotifyRequest back;
    EXPECT_EQ(DecodeWire(back, text), static_cast<int>(text.size()));
    EXPECT_EQ(back.record[0], 0x04030201u);
    EXPECT_EQ(back.record[23], 0xA0B0C0D0u);

    // 50 bytes are fewer than the 96 of the record, and Decode refuses them without touching the
    // words.
    RUDDdnsConfigNotifyRequest shortBody;
    EXPECT_EQ(DecodeWire(shortBody, Request("dnsNotify", std::string(50, 'x'))), -1);
}

TEST(FurtherCameras, FillerPairIgnoredOnlyByAddCamera)
{
    RUDAddCameraRequest add;
    EXPECT_GT(DecodeWire(add, Request("addCamera", "devport=65536&useless=abc")), 0);
    // devport keeps 16 bits, so 65536 wraps to 0.
    EXPECT_EQ(add.devport, 0);
    EXPECT_STREQ(add.useless, "");
    RUDDeleteCameraRequest del;
    EXPECT_GT(DecodeWire(del, Request("deleteCamera", "useless=abcd")), 0);
    EXPECT_STREQ(del.useless, "abc");

    RUDAddDvrRequest dvr;
    EXPECT_GT(DecodeWire(dvr, Request("addDvr", "provider=0123456789")), 0);
    // provider holds seven characters and the terminator; the last three of the ten are dropped.
    EXPECT_STREQ(dvr.provider, "0123456");
    RUDDeleteDvrRequest deleteDvr;
    EXPECT_GT(DecodeWire(deleteDvr, Request("deleteDvr", "id=a12")), 0);
    // Text that does not start with a digit reads as 0, and the request is still accepted.
    EXPECT_EQ(deleteDvr.id, 0u);

    RUDAddClientResponse client;
    EXPECT_GT(DecodeWire(client, BodyAnswer("addClient", "<clientSessionId>9</clientSessionId>")), 0);
    EXPECT_EQ(client.clientSessionId, 9u);
    // clientSessionId is required, while the answer above passes without a token. A token alone is
    // therefore refused.
    RUDAddClientResponse noSession;
    EXPECT_EQ(DecodeWire(noSession, BodyAnswer("addClient", "<token>1</token>")), -1);
}

TEST(FurtherGrants, MasksAreWrittenUpToTheHighestSetFlag)
{
    // A mask with no flag set is still written as a single 0, so its key never stands without a
    // value.
    RUDGrantClientRequest fresh;
    ASSERT_EQ(fresh.Encode(), 0);
    EXPECT_STREQ(fresh.body,
                 "id=&reserved=0&diskspace=0&diskfailed=0&clientid=0&level=0&ptzRight=0&ptzChannel=0&configRight=0&"
                 "configChannel=0&alarmRight=0&alarmChannel=0&statusRight=0&videoRight=0&videoChannel=0");
    // Flags 0 and 3 give four digits, "1001", and nothing after the highest set flag. The 5 shows
    // that a flag other than 0 is written as 1.
    RUDGrantClientRequest two;
    two.ptzChannel[0] = 1;
    two.ptzChannel[3] = 5;
    ASSERT_EQ(two.Encode(), 0);
    EXPECT_NE(std::strstr(two.body, "&ptzChannel=1001&"), nullptr);
}

TEST(FurtherGrants, MaskDecodeSetsFlagsWithinTheTextAndTheMask)
{
    RUDGrantClientRequest r;
    r.alarmChannel[5] = 1;
    // 300 wraps to 300 - 256 = 44 in the 8-bit level. The ptzChannel text is longer than the mask
    // and must stop at its end, and the "x" in "00x" counts as a set flag because it is not 0.
    const std::string body = "level=300&ptzChannel=" + std::string(300, '1') + "&configChannel=00x&alarmChannel=10";
    EXPECT_GT(DecodeWire(r, Request("dmsGrantClient", body)), 0);
    EXPECT_EQ(r.level, 44);
    EXPECT_EQ(r.ptzChannel[255], 1);
    EXPECT_EQ(r.configChannel[1], 0);
    EXPECT_EQ(r.configChannel[2], 1);
    EXPECT_EQ(r.alarmChannel[0], 1);
    EXPECT_EQ(r.alarmChannel[1], 0);
    EXPECT_EQ(r.alarmChannel[5], 1);  // beyond the text: kept

    RUDAddDMSClientResponse dms;
    const std::string required =
        "<ip>a</ip><port>1</port><devip>b</devip><devport>2</devport><prot>3</prot><session>4</session>";
    // ip4 is optional, since the required elements alone precede it here and the next answer fails
    // for want of prot.
    EXPECT_GT(DecodeWire(dms, BodyAnswer("dmsAddClient", required + "<ip4>d</ip4>")), 0);
    EXPECT_STREQ(dms.ip4, "d");
    RUDAddDMSClientResponse noProt;
    EXPECT_EQ(DecodeWire(noProt, BodyAnswer("dmsAddClient",
                                            "<ip>a</ip><port>1</port><devip>b</devip>"
                                            "<devport>2</devport><session>4</session>")),
              -1);
    EXPECT_EQ(noProt.session, 4u);  // looked up first
}

TEST(FurtherRecords, PairsEndingWithAmpersand)
{
    // These bodies end with an ampersand even after a single pair.
    RUDStopRecordPlanRequest stop;
    ASSERT_EQ(stop.Encode(), 0);
    EXPECT_STREQ(stop.body, "id=0&");
    RUDAddRecordPlanRequest plan;
    // Address fields are cut to their size: 17 characters become 15 for devip and 20 become 19 for
    // mtsIp. The ampersand at the end of the body does no harm.
    EXPECT_GT(DecodeWire(plan, Request("recordPlanAdd", "devip=12345678901234567&mtsIp=12345678901234567890&")), 0);
    EXPECT_STREQ(plan.devip, "123456789012345");
    EXPECT_STREQ(plan.mtsIp, "1234567890123456789");
    RUDStartTalkRequest talk;
    ASSERT_EQ(talk.Encode(), 0);
    EXPECT_STREQ(talk.body,
                 "cameraid=&devport=0&devip=&username=&userpsw=&autiotype=0&provider=&devtype=0&type=0&channelno=0&"
                 "url=&token=0&");
    // Snap differs from the two requests above: no ampersand at the end, and snapType starts as 1.
    RUDSnapRequest snap;
    ASSERT_EQ(snap.Encode(), 0);
    EXPECT_STREQ(snap.body, "cameraid=&snapType=1&snapStorePath=&snapPixel=0");

    RUDStartRecordResponse start;
    EXPECT_GT(DecodeWire(start, BodyAnswer("startRecord", "<id>1</id><type>2</type><cameraid>c</cameraid>")), 0);
    // type is required, but id is stored before its absence is noticed and stays set after the -1.
    RUDStartRecordResponse noType;
    EXPECT_EQ(DecodeWire(noType, BodyAnswer("startRecord", "<id>1</id><cameraid>c</cameraid>")), -1);
    EXPECT_EQ(noType.id, 1u);
}

TEST(FurtherRecords, RecordFileNotifyWideValues)
{
    RUDFunRecordFileNotifyRequest r;
    // begintime is written with its low 32 bits only, so 2^32 + 5 goes out as 5. The database id
    // keeps its full width and sign.
    r.begintime = (int64_t{1} << 32) + 5;
    r.recordDBID = -2;
    ASSERT_EQ(r.Encode(), 0);
    EXPECT_NE(std::strstr(r.body, "&begintime=5&"), nullptr);
    EXPECT_NE(std::strstr(r.body, "recordDBID=-2&"), nullptr);

    RUDFunRecordFileNotifyRequest absent;
    // The old 77 must not survive a successful decode without the key, or the notification would
    // seem to name that record.
    absent.recordDBID = 77;
    EXPECT_GT(DecodeWire(absent, Request("funRecordFileNotify", "planId=3&endtime=4294967301")), 0);
    EXPECT_EQ(absent.recordDBID, 0);
    // Decoding limits where encoding wraps: 4294967301 is 2^32 + 5 and becomes 4294967295, not 5.
    EXPECT_EQ(absent.endtime, 4294967295);  // a time keeps the 32-bit conversion, high bits 0
    RUDFunRecordFileNotifyRequest minusOne;
    EXPECT_GT(DecodeWire(minusOne, Request("funRecordFileNotify", "recordDBID=-1")), 0);
    EXPECT_EQ(minusOne.recordDBID, -1);

    // Without the useless element the decode fails. isPreSSRecord is written directly and has
    // changed by then, but the id goes through a text buffer that is converted only after success,
    // so the 8 stays.
    RUDFunRecordFileNotifyResponse noFiller;
    noFiller.recordDBID = 8;
    EXPECT_EQ(DecodeWire(noFiller, BodyAnswer("funRecordFileNotify",
                                              "<isPreSSRecord>1</isPreSSRecord>"
                                              "<recordDBID>12345678901</recordDBID>")),
              -1);
    EXPECT_EQ(noFiller.isPreSSRecord, 1u);
    EXPECT_EQ(noFiller.recordDBID, 8);
    // An empty useless element is enough. The id is above 4294967295 and so proves the 64-bit
    // conversion.
    RUDFunRecordFileNotifyResponse full;
    EXPECT_GT(DecodeWire(full, BodyAnswer("funRecordFileNotify",
                                          "<isPreSSRecord>1</isPreSSRecord>"
                                          "<recordDBID>12345678901</recordDBID><useless/>")),
              0);
    EXPECT_EQ(full.recordDBID, 12345678901);

    RUDQueryRecordRequest query;
    EXPECT_GT(DecodeWire(query, Request("queryRecord", "source=257")), 0);
    // source keeps 8 bits: 257 - 256 = 1.
    EXPECT_EQ(query.source, 1);
}

TEST(FurtherPlayback, OptionalAndOrderedElements)
{
    // prot wraps to 258 - 256 = 2, and a missing token leaves the default 0.
    RUDStartPlaybackResponse play;
    EXPECT_GT(DecodeWire(play, BodyAnswer("startPlayback", "<url>u</url><prot>258</prot><session>3</session>")), 0);
    EXPECT_EQ(play.prot, 2);
    EXPECT_EQ(play.token, 0u);
    // The same three elements that startPlayback accepts, with session moved to the front, are
    // refused here.
    RUDDomainPlayResponse domain;
    EXPECT_EQ(DecodeWire(domain, BodyAnswer("startDomainPlayback", "<session>1</session><url>u</url><prot>1</prot>")),
              -1);
    RUDTimePlayResponse time;
    EXPECT_EQ(DecodeWire(time, BodyAnswer("startTimePlayback", "<session>3</session><prot>1</prot>")), -1);
    EXPECT_EQ(time.session, 0u);  // url is looked up first

    RUDStartTalkResponse talk;
    const std::string required = "<token>1</token><session>2</session><autiotype>3</autiotype><cameraid>c</cameraid>";
    EXPECT_GT(DecodeWire(talk, BodyAnswer("startTalk", required + "<url>u</url>")), 0);
    // The answer carries neither audio value, so the defaults 8 and 8000 must remain.
    EXPECT_EQ(talk.audiobit, 8u);
    EXPECT_EQ(talk.auSampleRate, 8000u);
    RUDStartTalkResponse noUrl;
    EXPECT_EQ(DecodeWire(noUrl, BodyAnswer("startTalk", required)), -1);
    EXPECT_STREQ(noUrl.cameraid, "c");
}

// The status request clears earlier body text, while the PTZ request appends its pairs directly to
// it with no separator. Code that reuses a PTZ request has to allow for that.
TEST(FurtherInternal, ClearedBodiesAndThePresetPointUri)
{
    RUDDeviceStatusRequest status;
    OV_CopyString(status.bodyRoom(), "earlier", HTTPCommon::kBodySize + 1);
    ASSERT_EQ(status.Encode(), 0);
    EXPECT_STREQ(status.body, "status=0&id=");
    RUDPtzRequest ptz;
    OV_CopyString(ptz.bodyRoom(), "earlier", HTTPCommon::kBodySize + 1);
    ASSERT_EQ(ptz.Encode(), 0);
    EXPECT_STREQ(ptz.body, "earlierdirect=0&step=0&id=");

    RUDPointRequest point;
    OV_CopyString(point.serverAddress, "10.0.0.1");
    point.serverPort = 80;
    ASSERT_EQ(point.Encode(), 0);
    // The URI ends with a bare '?', and the parameters travel in the body.
    EXPECT_STREQ(point.uri, "http://10.0.0.1:80/prePoint?");
    EXPECT_STREQ(point.body, "channelno=0&type=0&point=0&clientid=0&devid=&filename=");
    // A channelno in the URI is not read back: the body is empty, so the field stays 0 although
    // the message decodes in full.
    RUDPointRequest inUri;
    const std::string text =
        Head("POST http://10.0.0.1:80/prePoint?channelno=5 HTTP/1.1", "prePoint", 0, "application/octet-stream");
    EXPECT_EQ(DecodeWire(inUri, text), static_cast<int>(text.size()));
    EXPECT_EQ(inUri.channelno, 0u);

    RUDAlarmRequest alarm;
    EXPECT_GT(DecodeWire(alarm, Request("internalAlarm", "message=" + std::string(4100, 'm'))), 0);
    // The message field takes 4095 characters and the terminator; the other five of the 4100 are
    // dropped.
    EXPECT_EQ(std::strlen(alarm.message), 4095u);
}

}  // namespace
