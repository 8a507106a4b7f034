/*
 * Checks the messages a device management server sends unasked: alarms, device states and PTZ lock
 * changes. Bodies are decoded into the request classes to show how long texts, narrow fields,
 * missing pairs and repeated pairs are handled, and encoded again to fix the order of the pairs.
 * For the two answered requests, CreateResponseForRequest has to pick the matching answer class.
 */
#include "protocol/clientops/notifyops.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "protocol/test/wiretest.h"

namespace {

using namespace wiretest;

TEST(CFLCUAlarmRequest, DecodesTheAlarmBody)
{
    auto r = Received<CFLCUAlarmRequest>(
        Request("cuAlarm", "type=3&status=1&channelno=2&alarmLevel=1&alarmTime=123&devtype=1&id=D7&message=door"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->type, 3u);
    EXPECT_EQ(r->status, 1);
    EXPECT_EQ(r->channelno, 2u);
    EXPECT_EQ(r->alarmLevel, 1u);
    EXPECT_EQ(r->alarmTime, 123u);
    EXPECT_EQ(r->devtype, 1u);
    EXPECT_STREQ(r->id, "D7");
    EXPECT_STREQ(r->message, "door");
}

TEST(CFLCUAlarmRequest, MessageLimits)
{
    CFLCUAlarmRequest r;
    // message has 4096 bytes, so 4095 characters and the closing zero fit. A longer text is cut
    // and the request is still accepted.
    ASSERT_GT(DecodeWire(r, Request("cuAlarm", "type=8&message=" + std::string(5000, 'm'))), 0);
    EXPECT_EQ(std::string(r.message), std::string(4095, 'm'));

    // "&" inside the message ends it; what follows is read as pairs.
    ASSERT_GT(DecodeWire(r, Request("cuAlarm", "message=a&status=258&x")), 0);
    EXPECT_STREQ(r.message, "a");
    // status is one byte wide: 258 - 256 = 2. The lone "x" after it has no "=" and changes
    // nothing.
    EXPECT_EQ(r.status, 2);

    // The body has 6 bytes but 50 are announced, so the message is refused as incomplete.
    EXPECT_EQ(DecodeWire(r, Request("cuAlarm", "type=1", 50)), -1);
}

// The pairs follow the order in Bind, not that of the members: type goes out first although
// channelno is declared before it.
TEST(NotifyRequests, EncodeGoldenBodies)
{
    auto alarm = Sent(new CFLCUAlarmRequest());
    alarm->type = 3;
    alarm->status = 1;
    alarm->channelno = 2;
    alarm->alarmLevel = 1;
    alarm->alarmTime = 123;
    alarm->devtype = 1;
    OV_CopyString(alarm->id, "D7");
    OV_CopyString(alarm->message, "door");
    std::memset(alarm->bodyRoom(), 'x', 100);  // leftovers are cleared first
    ASSERT_EQ(alarm->Encode(), 0);
    EXPECT_EQ(SentBody(*alarm), "type=3&status=1&channelno=2&alarmLevel=1&alarmTime=123&devtype=1&id=D7&message=door");
    EXPECT_EQ(StartLine(*alarm), "POST http://10.0.0.5:9000/cuAlarm HTTP/1.1");

    auto status = Sent(new CFLCUDeviceStatusRequest());
    status->status = 1;
    OV_CopyString(status->id, "D7");
    ASSERT_EQ(status->Encode(), 0);
    EXPECT_EQ(SentBody(*status), "status=1&id=D7");

    auto notify = Sent(new CFLCUPtzNotifyRequest());
    notify->msgtype = 2;
    notify->level = 5;
    notify->channelno = 3;
    OV_CopyString(notify->id, "D7");
    OV_CopyString(notify->clientname, "bob");
    ASSERT_EQ(notify->Encode(), 0);
    EXPECT_EQ(SentBody(*notify), "msgtype=2&level=5&channelno=3&id=D7&clientname=bob");
}

TEST(CFLCUDeviceStatusRequest, AnsweredWithAResultOnlyAnswer)
{
    // 257 does not fit the one-byte status and arrives as 257 - 256 = 1.
    auto r = Received<CFLCUDeviceStatusRequest>(Request("cuDeviceStatus", "status=257&id=D7"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->status, 1);
    EXPECT_STREQ(r->id, "D7");

    std::unique_ptr<RUDMessageResponse> answer(CreateResponseForRequest(r.get()));
    ASSERT_NE(answer, nullptr);
    EXPECT_NE(dynamic_cast<CFLCUDeviceStatusResponse*>(answer.get()), nullptr);
    // The unit is set by hand before Encode, which writes it into the header as OP_CLIENT.
    answer->header.unit = kUnitClient;
    ASSERT_EQ(answer->Encode(), 0);
    const std::string text = Text(*answer);
    EXPECT_EQ(StartLine(*answer), "HTTP/1.1 200 OK");
    EXPECT_NE(text.find("Content-Type: text/xml\r\n"), std::string::npos);
    EXPECT_NE(text.find("RUD_Asynch:version=1.0.0.0&operation=cuDeviceStatus&session=1&sequence=2&unit=OP_CLIENT"),
              std::string::npos);
    EXPECT_NE(SentBody(*answer).find("<body>\n    <useless></useless>\n</body>"), std::string::npos);

    auto back = Received<CFLCUDeviceStatusResponse>(text);
    ASSERT_NE(back, nullptr);
}

TEST(CFLCUPtzNotifyRequest, MsgtypeDefaultsAndLevelNarrows)
{
    CFLCUPtzNotifyRequest r;
    // A leftover value that must not survive: the field is zeroed before reading, so a body
    // without msgtype gives 0 and not 9.
    r.msgtype = 9;
    ASSERT_GT(DecodeWire(r, Request("cuPtzNotify", "level=300&channelno=1&id=D7&clientname=bob")), 0);
    EXPECT_EQ(r.msgtype, 0u);
    // level is one byte wide as well, so 300 becomes 300 - 256 = 44.
    EXPECT_EQ(r.level, 44);
    EXPECT_EQ(r.channelno, 1u);
    EXPECT_STREQ(r.clientname, "bob");
    // With a repeated pair the last one wins, so 6 replaces 4.
    ASSERT_GT(DecodeWire(r, Request("cuPtzNotify", "msgtype=4&msgtype=6")), 0);
    EXPECT_EQ(r.msgtype, 6u);

    auto answer = std::unique_ptr<RUDMessageResponse>(CreateResponseForRequest(&r));
    EXPECT_NE(dynamic_cast<CFLCUPtzNotifyResponse*>(answer.get()), nullptr);
}

}  // namespace
