#include "protocol/clientops2/alarmrecordops.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/test/wiretest.h"

namespace {

using namespace wiretest;

TEST(AlarmRecordOperations, RequestBodies)
{
    const RequestCase cases[] = {
        {"cuAlarmUpdate",
         [] {
             auto* r = new CFLCUAlarmUpdateRequest();
             r->channelno = 3;
             OV_CopyString(r->devid, "D");
             r->type = 2;
             r->status = 255;
             r->alarmLevel = 1;
             r->alarmTime = 1700000000;
             r->userId = 42;
             OV_CopyString(r->username, "op");
             r->confirmTime = 1700000060;
             OV_CopyString(r->message, "checked");
             return r;
         },
         "channelno=3&devid=D&type=2&status=255&alarmLevel=1&alarmTime=1700000000&userId=42&username=op"
         "&confirmTime=1700000060&message=checked"},
        {"cuQueryAlarm",
         [] {
             auto* r = new CFLCUQueryAlarmRequest();
             r->userId = 42;
             OV_CopyString(r->devid, "D");
             r->channelno = 1;
             r->startTime = 1000;
             r->endtime = 2000;
             r->type = 3;
             r->devtype = 7;
             return r;
         },
         "userId=42&devid=D&channelno=1&startTime=1000&endtime=2000&alarmLevel=0&source=0&devtype=7&type=3"
         "&planname=&firstNo=0&count=0"},
        {"cuQueryAlarmCount", [] { return new CFLCUQueryAlarmCountRequest(); },
         "userId=0&devid=&channelno=0&startTime=0&endtime=0&alarmLevel=0&source=0&devtype=0&alarmtype=0&type=0"
         "&planname=&"},
        {"cuQueryAlarmCount",
         [] {
             auto* r = new CFLCUQueryAlarmCountRequest();
             r->userId = 42;
             OV_CopyString(r->devid, "D");
             r->devtype = 7;
             return r;
         },
         "userId=42&devid=D&channelno=0&startTime=0&endtime=0&alarmLevel=0&source=0&devtype=7&alarmtype=0&type=0"
         "&planname=&"},
        {"cuSystemAlarm",
         [] {
             auto* r = new CFLCUSystemAlarmRequest();
             r->id = 5;
             r->type = 2;
             r->subType = 3;
             r->alarmLevel = 4;
             r->alarmTime = 1700000000;
             r->status = 1;
             OV_CopyString(r->message, "disk full");
             return r;
         },
         "id=5&type=2&status=1&subType=3&alarmLevel=4&alarmTime=1700000000&message=disk full"},
    };
    ASSERT_NO_FATAL_FAILURE(ExpectFormRequests(cases));
}

TEST(CFLCUAlarmUpdateRequest, EncodingTwiceGivesTheSameBody)
{
    auto r = Sent(new CFLCUAlarmUpdateRequest());
    OV_CopyString(r->devid, "D");
    r->status = 1;
    ASSERT_EQ(r->Encode(), 0);
    const std::string first = SentBody(*r);
    ASSERT_EQ(r->Encode(), 0);
    EXPECT_EQ(SentBody(*r), first);
}

TEST(AlarmRecordOperations, DecodedTextsKeepTheirFieldWidths)
{
    auto update = Received<CFLCUAlarmUpdateRequest>(
        Request("cuAlarmUpdate", "message=" + std::string(1500, 'm') + "&username=" + std::string(70, 'u')));
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(std::string(update->message), std::string(1023, 'm'));
    EXPECT_EQ(std::string(update->username), std::string(63, 'u'));

    auto system = Received<CFLCUSystemAlarmRequest>(
        Request("cuSystemAlarm", "id=5&subType=3&message=" + std::string(5000, 'm') + "&status=1"));
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->id, 5u);
    EXPECT_EQ(system->subType, 3u);
    EXPECT_EQ(std::string(system->message), std::string(4095, 'm'));
    EXPECT_EQ(system->status, 1u);

    auto query = Received<CFLCUQueryAlarmRequest>(Request("cuQueryAlarm", "planname=" + std::string(600, 'p')));
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(std::string(query->planname), std::string(511, 'p'));
}

TEST(CFLCUQueryAlarmCountResponse, ReadsCountAndPlanNames)
{
    struct Case {
        const char* body;
        int result;  // 0: decoded
        int32_t count;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\" ?><result count=\"7\"><plan name=\"a\"/><x/>"
         "<plan name=\"b\"/></result>",
         0,
         7,
         {"a", "b"}},
        {"<result count=\"12\"/>", 0, 12, {}},
        {"<result count=\"-3\"><plan name=\"\"/></result>", 0, -3, {""}},
        {"<result><plan name=\"a\"/></result>", -1, -1, {}},                       // no count
        {"<result count=\"7\"><plan name=\"a\"/><plan/></result>", -1, 7, {"a"}},  // a plan without name
        {"<other count=\"7\"/>", -1, -1, {}},
        {"<result count=\"7\">", -1, -1, {}},  // does not parse
        {"", -1, -1, {}},
    };
    for (const Case& c : cases) {
        const std::string wire = Answer("cuQueryAlarmCount", c.body);
        CFLCUQueryAlarmCountResponse r;
        const int used = r.Decode(wire.c_str(), static_cast<int>(wire.size()));
        EXPECT_EQ(used, c.result == 0 ? static_cast<int>(wire.size()) : -1) << c.body;
        EXPECT_EQ(r.count, c.count) << c.body;
        EXPECT_EQ(r.planNames, c.names) << c.body;
    }
}

TEST(CFLCUQueryAlarmCountResponse, EncodedDocumentDecodes)
{
    CFLCUQueryAlarmCountResponse sent;
    sent.count = 7;
    sent.planNames = {"a", "b&c"};
    ASSERT_EQ(sent.Encode(), 0);
    const std::string body(sent.getBody(), sent.getBodyLength());
    EXPECT_EQ(body.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>", 0), 0u) << body;
    EXPECT_NE(body.find("<result count=\"7\">"), std::string::npos) << body;
    EXPECT_LT(body.find("name=\"a\""), body.find("name=\"b&amp;c\"")) << body;
    EXPECT_EQ(sent.contentType, kContentXml);
    EXPECT_EQ(sent.contentLength, static_cast<int32_t>(body.size()));

    auto r = Received<CFLCUQueryAlarmCountResponse>(std::string(sent.getText(), sent.getTextLength()));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->count, 7);
    EXPECT_EQ(r->planNames, (std::vector<std::string>{"a", "b&c"}));

    // A document beyond the body is cut to 8191 bytes.
    CFLCUQueryAlarmCountResponse big;
    big.planNames.assign(1000, std::string(20, 'n'));
    ASSERT_EQ(big.Encode(), 0);
    EXPECT_EQ(big.contentLength, 8191);
}

// One alarm record as the CMS sends it; its description runs to the end of the record.
std::string AlarmRecordBytes(int32_t type, int32_t state, const std::string& description)
{
    std::string e;
    e += Le32(static_cast<uint32_t>(type));   // alarm type
    e += Le32(static_cast<uint32_t>(state));  // state
    e += Field("D", 32);                      // device id
    e += Le32(3);                             // number: channel or alarm input
    e += std::string(4, '\xEE');              // not read
    e += Le64(1700000000);                    // alarm time
    e += std::string(8, '\xEE');              // not read
    e += Field(description, 4360);            // description and the rest of the record
    return e;
}

TEST(AlarmRecordEntry, ListsAreCutAtRecordBoundaries)
{
    const std::string two = AlarmRecordBytes(2, 1, "door") + AlarmRecordBytes(3, 0, std::string(4360, 'x'));
    ASSERT_EQ(two.size(), 8848u);
    auto answer = Received<CFLCUQueryAlarmResponse>(Answer("cuQueryAlarm", two, "application/octet-stream"));
    ASSERT_NE(answer, nullptr);
    std::vector<ALARM_RECORD_ENTRY> records;
    ASSERT_EQ(AppendEntries(answer->getBody(), static_cast<size_t>(answer->getBodyLength()), records), 1u);  // 8192

    records.clear();
    ASSERT_EQ(AppendEntries(two.data(), two.size(), records), 2u);
    EXPECT_EQ(records[0].alarmType, 2);
    EXPECT_EQ(records[0].state, 1);
    EXPECT_EQ(EntryText(records[0].deviceId), "D");
    EXPECT_EQ(records[0].number, 3);
    EXPECT_EQ(records[0].alarmTime, 1700000000);
    EXPECT_EQ(EntryText(records[0].description), "door");
    EXPECT_EQ(records[1].state, 0);                              // kept; the alarm search does not list it
    EXPECT_EQ(EntryText(records[1].description).size(), 4360u);  // never past the record

    std::vector<ALARM_RECORD_ENTRY> none;
    EXPECT_EQ(AppendEntries(two.data(), 4423, none), 0u);
}

}  // namespace
