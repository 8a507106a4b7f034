// The function-server further operations: the server-information map, repeated ITC keys, the
// matrix output mask, the address-only and bare forms and the XML bodies of the large classes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/ov_api/ov_string.h"
#include "base/xml/cxmlmsgdoc.h"
#include "protocol/further/furtherdeviceops.h"
#include "protocol/further/furtherreportops.h"
#include "protocol/test/wiretest.h"

namespace {

using namespace wiretest;

// The field's declared type decides what a value becomes: a wide integer keeps its sign and high
// bits, a std::string keeps the raw text, and an unsigned field turns text without digits into 0.
TEST(FurtherAlarmSchemes, BodiesAndKeys)
{
    RUDGetAlarmSchemeRequest scheme;
    // Old text is planted in the body before Encode. The exact comparison below would fail if the
    // pairs were appended to it instead of replacing it.
    OV_CopyString(scheme.bodyRoom(), "earlier text", HTTPCommon::kBodySize + 1);
    ASSERT_EQ(scheme.Encode(), 0);
    EXPECT_STREQ(scheme.body, "Time=0&SchemeID=0&Type=0");
    RUDQueryAlarmRequest query;
    ASSERT_EQ(query.Encode(), 0);
    // MaxCount is the one field here with a non-zero default, so an untouched query asks for 100.
    // The pairs sit in the body although the method is GET.
    EXPECT_STREQ(query.body, "Action=0&DeviceID=&Channel=0&Type=0&StartTime=0&EndTime=0&MaxCount=100");
    EXPECT_EQ(std::string(query.text, 4), "GET ");

    RUDGetAlarmSchemeRequest negative;
    EXPECT_GT(DecodeWire(negative, Request("GetAlarmScheme", "Time=-5")), 0);
    EXPECT_EQ(negative.Time, -5);
    RUDGetAlarmSchemeRequest wide;
    // 4294967296 is 2 to the power 32, the first value that a 32-bit field would turn into 0. The
    // test then encodes it again to show that writing keeps the full width too.
    EXPECT_GT(DecodeWire(wide, Request("GetAlarmScheme", "Time=4294967296")), 0);
    EXPECT_EQ(wide.Time, 4294967296);
    ASSERT_EQ(wide.Encode(), 0);
    EXPECT_STREQ(wide.body, "Time=4294967296&SchemeID=0&Type=0");

    RUDNotifyAlarmSchemeInfoRequest info;
    EXPECT_GT(DecodeWire(info, Request("NotifyAlarmSchemeInfo", "NotifyType=changed")), 0);
    EXPECT_EQ(info.NotifyType, "changed");
    // The same key and text as above, but this class declares NotifyType as a number, so "changed"
    // is accepted and reads as 0.
    RUDNotifyAlarmSchemeChangeRequest change;
    EXPECT_GT(DecodeWire(change, Request("NotifyAlarmSchemeChange", "NotifyType=changed")), 0);
    EXPECT_EQ(change.NotifyType, 0u);

    RUDReportAlarmRequest report;
    // DeviceID is a std::string, so 300 characters come back whole. The fixed char arrays in the
    // later tests are cut to their size instead.
    const std::string device(300, 'd');
    EXPECT_GT(DecodeWire(report, Request("ReportAlarm", "DeviceID=" + device)), 0);
    EXPECT_EQ(report.DeviceID, device);
    // A key that is present but empty overwrites the default: MaxCount goes from 100 to 0 rather
    // than staying as constructed.
    RUDQueryAlarmRequest emptyMax;
    EXPECT_GT(DecodeWire(emptyMax, Request("QueryAlarm", "MaxCount=")), 0);
    EXPECT_EQ(emptyMax.MaxCount, 0u);
}

TEST(FurtherAlarmSchemes, AddressOnlyForms)
{
    RUDSetAlarmEnableRequest enable;
    OV_CopyString(enable.bodyRoom(), "a=1", HTTPCommon::kBodySize + 1);
    enable.contentLength = 0;
    ASSERT_EQ(enable.Encode(), 0);  // content length as held: 0 takes the body's length
    EXPECT_EQ(enable.contentLength, 3);
    // The body holds seven characters but the caller has set a length of 3. Encode must keep a
    // non-zero length exactly as it was set.
    RUDSetAlarmEnableRequest held;
    OV_CopyString(held.bodyRoom(), "a=1&b=2", HTTPCommon::kBodySize + 1);
    held.contentLength = 3;
    ASSERT_EQ(held.Encode(), 0);
    EXPECT_EQ(held.contentLength, 3);
    EXPECT_STREQ(held.uri, "http://:0/SetAlarmEnable");

    RUDSetAlarmEnableRequest patient;
    // The same object first gets a message three bytes short and answers -2, meaning that more
    // data is needed, then takes the whole message and returns its full size. A failed first
    // attempt must not spoil the second.
    const std::string partial = Request("SetAlarmEnable", "value1=4&value2=5");
    EXPECT_EQ(DecodeWire(patient, partial.substr(0, partial.size() - 3)), -2);
    EXPECT_EQ(DecodeWire(patient, partial), static_cast<int>(partial.size()));
    // The class binds no fields, so value1 stays 0 even though the body carries "value1=4".
    EXPECT_EQ(patient.value1, 0u);

    RUDNotifyReportAlarmCloseRequest close;
    // Unlike the enable request above, this one drops whatever body it holds: both the text and
    // the length must be empty after Encode.
    OV_CopyString(close.bodyRoom(), "old", HTTPCommon::kBodySize + 1);
    ASSERT_EQ(close.Encode(), 0);
    EXPECT_EQ(close.contentLength, 0);
    EXPECT_EQ(close.body[0], '\0');
    // The doubled ampersand and the key without an equals sign make an irregular pair list, which
    // decoding must still step over to the end of the message.
    const std::string any = Request("NotifyReportAlarmClose", "x=1&&y");
    RUDNotifyReportAlarmCloseRequest closed;
    EXPECT_EQ(DecodeWire(closed, any), static_cast<int>(any.size()));

    CFLFUNBatchSurveyRequest batch;
    ASSERT_EQ(batch.Encode(), 0);
    // The address ends in a question mark although no query follows it. With no body set, the held
    // length of 0 stays 0.
    EXPECT_STREQ(batch.uri, "http://:0/funBatchSurvey?");
    EXPECT_EQ(batch.contentLength, 0);
}

TEST(FurtherServerInfo, RequestsWithQuestionMark)
{
    RUDGetServerInfoRequest info;
    ASSERT_EQ(info.Encode(), 0);
    // The question mark closes the address while the pair itself goes into the body; "Type=0"
    // gives the length of 6.
    EXPECT_STREQ(info.uri, "http://:0/GetServerInfo?");
    EXPECT_STREQ(info.body, "Type=0");
    EXPECT_EQ(info.contentLength, 6);
    RUDGetResourceRequest resource;
    // The value holds a question mark and an equals sign of its own, and both must reach the body
    // unescaped.
    resource.ResURL = "http://x/y?a=1";
    ASSERT_EQ(resource.Encode(), 0);
    EXPECT_STREQ(resource.body, "ResURL=http://x/y?a=1");
    RUDLoginRequest login;
    // Encoding twice in a row must give the pairs once. A body that was not cleared between the
    // two calls would hold them twice.
    ASSERT_EQ(login.Encode(), 0);
    ASSERT_EQ(login.Encode(), 0);
    EXPECT_STREQ(login.body, "Expires=0&Param=0");
}

TEST(FurtherServerInfo, MapRoundTrip)
{
    RUDGetServerInfoResponse r;
    r.ServerType = 7;
    r.servers[4]["10.0.0.2"] = 9000;
    r.servers[4]["10.0.0.1"] = 9001;
    r.servers[-1]["h"] = 1;
    ASSERT_EQ(r.Encode(), 0);
    const std::string body(r.body, r.bodyLength);
    EXPECT_NE(body.find("<ServerType>7</ServerType>"), std::string::npos);
    EXPECT_NE(body.find("<ServerInfo unitID=\"4\">"), std::string::npos);
    EXPECT_LT(body.find("10.0.0.1:9001"), body.find("10.0.0.2:9000"));
    EXPECT_LT(body.find("unitID=\"-1\""), body.find("unitID=\"4\""));

    RUDGetServerInfoResponse back;
    // The text is copied with its explicit length, and decoding must consume exactly that many
    // bytes.
    const std::string text(r.text, r.textLength);
    EXPECT_EQ(DecodeWire(back, text), static_cast<int>(text.size()));
    EXPECT_EQ(back.ServerType, 7u);
    EXPECT_EQ(back.servers, r.servers);
}

TEST(FurtherServerInfo, MapDecodeRules)
{
    RUDGetServerInfoResponse r;
    // Unit 3 comes twice, so its second element replaces A:1, and within it B:5 replaces B:2. Unit
    // 5 has no usable address and is dropped. Unit 6 keeps an empty address with port 44 and turns
    // the port of "x:port" into 0.
    const std::string body =
        "<body><ServerType>2</ServerType>"
        "<ServerInfo unitID=\"3\"><Address>A:1</Address></ServerInfo>"
        "<ServerInfo unitID=\"3\"><Address>B:2</Address><Address>B:5</Address></ServerInfo>"
        "<ServerInfo unitID=\"5\"><Address>nocolon</Address><Address/></ServerInfo>"
        "<ServerInfo unitID=\"6\"><Address>:44</Address><Address>x:port</Address></ServerInfo></body>";
    const std::string text = Answer("GetServerInfo", body);
    EXPECT_EQ(DecodeWire(r, text), static_cast<int>(text.size()));
    // The size is asserted first because operator[] on the map below would quietly add a missing
    // unit.
    ASSERT_EQ(r.servers.size(), 2u);
    EXPECT_EQ(r.servers[3], (std::map<std::string, int32_t>{{"B", 5}}));
    EXPECT_EQ(r.servers[6], (std::map<std::string, int32_t>{{"", 44}, {"x", 0}}));

    // The first element is complete and the second has no unitID. Decode fails with its own code,
    // but unit 1 was stored before the failure and stays.
    RUDGetServerInfoResponse noUnit;
    EXPECT_EQ(DecodeWire(noUnit, Answer("GetServerInfo",
                                        "<body><ServerInfo unitID=\"1\"><Address>a:1</Address>"
                                        "</ServerInfo><ServerInfo/></body>")),
              RUDGetServerInfoResponse::kMissingUnitId);
    EXPECT_EQ(noUnit.servers.size(), 1u);

    // No "ServerType": the value stays 0 and the message decodes.
    RUDGetServerInfoResponse noType;
    const std::string bare = Answer("GetServerInfo", "<body/>");
    EXPECT_EQ(DecodeWire(noType, bare), static_cast<int>(bare.size()));
    EXPECT_EQ(noType.ServerType, 0u);
    // An element without text counts like a missing one: the message still decodes and the value
    // is left alone.
    RUDGetServerInfoResponse emptyType;
    const std::string empty = Answer("GetServerInfo", "<body><ServerType/></body>");
    EXPECT_EQ(DecodeWire(emptyType, empty), static_cast<int>(empty.size()));

    RUDGetServerInfoResponse shortBody;
    const std::string whole = Answer("GetServerInfo", "<body></body>");
    // Five bytes are cut from the end, so the answer is incomplete and gives -2, not a parse
    // error.
    EXPECT_EQ(DecodeWire(shortBody, whole.substr(0, whole.size() - 5)), -2);
}

TEST(FurtherPictureServer, BodiesAndWideValues)
{
    RUDNotifyPtsPictureInfoRequest r;
    ASSERT_EQ(r.Encode(), 0);
    const std::string body = r.body.data();
    // A fresh request asks for storing by default, since isNeedStore starts at 1 while its
    // neighbour isStored starts at 0.
    EXPECT_NE(body.find("&isNeedStore=1&isStored=0&"), std::string::npos);
    // The last ten characters show that img5Path is the final pair and that no ampersand follows
    // it.
    EXPECT_EQ(body.substr(body.size() - 10), "&img5Path=");

    RUDNotifyPtsPictureInfoRequest d;
    // 6000000000 needs more than 32 bits and must survive. The 60-character devid goes into a
    // 50-byte array, which leaves 49 characters and the terminator.
    EXPECT_GT(DecodeWire(d, Request("funNotifyPtsPictureInfo", "captureTime=6000000000&devid=" + std::string(60, 'v'))),
              0);
    EXPECT_EQ(d.captureTime, 6000000000ull);
    EXPECT_EQ(std::strlen(d.devid), 49u);

    CFLFUNPtsWorkNotifyRequest work;
    work.workNotify = 1;
    ASSERT_EQ(work.Encode(), 0);
    // This request ends its pair list with an ampersand, in contrast to the picture request above.
    EXPECT_STREQ(work.body, "workNotify=1&");
    CFLFUNPtsWorkNotifyRequest back;
    EXPECT_GT(DecodeWire(back, Request("funPtsWorkNotify", "workNotify=4")), 0);
    EXPECT_EQ(back.workNotify, 4u);

    RUDLoginPtsResponse login;
    // The answer lacks the "useless" element that the class also binds, so decoding returns -1.
    // The fields are read in order, so heartbeat already has its value by then.
    EXPECT_EQ(DecodeWire(login, Answer("funLoginPts",
                                       "<body><sessionkey>1</sessionkey><heartbeat>2</heartbeat>"
                                       "</body>")),
              -1);
    EXPECT_EQ(login.heartbeat, 2u);
}

TEST(FurtherStoragePlans, TrailingAmpersandsAndWidths)
{
    RUDDeletePlanStorageRequest del;
    ASSERT_EQ(del.Encode(), 0);
    EXPECT_STREQ(del.body, "id=&channelno=0&planId=0&");
    RUDUpdatePlanStorageRequest update;
    ASSERT_EQ(update.Encode(), 0);
    const std::string body = update.body.data();
    EXPECT_EQ(body.substr(body.size() - 10), "endtime=0&");

    RUDUpdatePlanStorageRequest d;
    // The fifteen digits are cut to thirteen because weekday is a 14-byte array with a terminator.
    // The start time shows the full 64-bit width.
    EXPECT_GT(DecodeWire(d, Request("funUpdateStoragePlan", "weekday=123456789012345&startTime=9000000000&")), 0);
    EXPECT_STREQ(d.weekday, "1234567890123");
    EXPECT_EQ(d.startTime, 9000000000ull);
    RUD_FUN_WayRequest way;
    EXPECT_GT(DecodeWire(way, Request("funConfigWay", "way=" + std::string(5000, 'w'))), 0);
    EXPECT_EQ(std::strlen(way.way), 4095u);
}

TEST(FurtherSurveys, AddRequestBodyAndWidths)
{
    CFLFUNSingleSurAddRequest add;
    ASSERT_EQ(add.Encode(), 0);
    const std::string body = add.body.data();
    EXPECT_EQ(body.rfind("optSurvet=&surveyId=0&", 0), 0u);
    EXPECT_EQ(body.substr(body.size() - 8), "&oriUrl=");
    // Counting starts at one because pairs are joined by ampersands with none at the end: 31
    // separators make 32 pairs, one for each field that the survey request binds.
    size_t pairs = 1;
    for (char c : body)
        pairs += c == '&' ? 1 : 0;
    EXPECT_EQ(pairs, 32u);

    CFLFUNSingleSurModRequest mod;
    // optSurvet holds 30 bytes, so 40 characters become 29, and beginDate keeps a value beyond 32
    // bits.
    EXPECT_GT(
        DecodeWire(mod, Request("funSingleSurMod", "optSurvet=" + std::string(40, 's') + "&beginDate=5000000000")), 0);
    EXPECT_EQ(std::strlen(mod.optSurvet), 29u);
    EXPECT_EQ(mod.beginDate, 5000000000ull);

    CFLFUNSurveyCompleteRequest complete;
    EXPECT_GT(DecodeWire(complete, Request("funSurveyComplete", "surComplete=1&")), 0);
    EXPECT_EQ(complete.surComplete, 1u);
}

TEST(FurtherItc, FreshAddRequestWritesEveryChannelSlot)
{
    RUDAddITCDeviceRequset r;
    ASSERT_EQ(r.Encode(), 0);
    const std::string body = r.body.data();
    // Unused slots are written as well, so a fresh request has a fixed size. Adding a key,
    // renaming one or changing the length of an array changes this number.
    EXPECT_EQ(body.size(), 3212u);
    EXPECT_EQ(body.rfind("port=0&devtype=0&id=&name=&username=&userpsw=&ip=&chnlname=&chnlname=&", 0), 0u);
    EXPECT_EQ(body.substr(body.size() - 59), "&minSpeed=0&maxSpeed=0&bigminSpeed=0&bigmaxSpeed=0&useless=");
    EXPECT_EQ(r.contentLength, 3212);
}

TEST(FurtherItc, RepeatedKeysFillTheNextSlot)
{
    // The laneNo pair between the chnlname pairs checks that each key counts its own slots: "c"
    // must land in slot 2, not 3. The forty direct values are more than the array takes, and the
    // surplus must not disturb slot 31.
    std::string body = "chnlname=a&chnlname=b&laneNo=L&chnlname=c&bPause=1&bPause=1&useless=abcdef";
    for (int i = 0; i < 40; ++i)
        body += "&direct=d" + std::to_string(i);
    RUDAddITCDeviceRequset r;
    EXPECT_GT(DecodeWire(r, Request("funAddItcDevice", body)), 0);
    EXPECT_STREQ(r.chnlname[0], "a");
    EXPECT_STREQ(r.chnlname[2], "c");
    EXPECT_STREQ(r.chnlname[3], "");
    EXPECT_STREQ(r.laneNo[0], "L");
    EXPECT_STREQ(r.laneNo[1], "");
    EXPECT_EQ(r.bPause[0], 1u);
    EXPECT_EQ(r.bPause[1], 1u);
    EXPECT_EQ(r.bPause[2], 0u);
    EXPECT_STREQ(r.direct[31], "d31");
    // Six characters are sent and three are kept, so the field cuts its text as the other arrays
    // do.
    EXPECT_STREQ(r.useless, "abc");

    CFLFUNRegDevCompleteRequest complete;
    ASSERT_EQ(complete.Encode(), 0);
    EXPECT_STREQ(complete.body, "complete=0&");
}

TEST(FurtherRecordLocks, TimingLowBitsAndGrantQuery)
{
    RUDLockRecordRequest lock;
    // The field keeps the low eight bits: 300 minus 256 is 44. Encoding then writes it as the
    // number 44, not as a character.
    EXPECT_GT(DecodeWire(lock, Request("LockRecord", "source=300")), 0);
    EXPECT_EQ(lock.source, 44);
    ASSERT_EQ(lock.Encode(), 0);
    EXPECT_NE(std::strstr(lock.body, "&source=44&"), nullptr);

    RUDTimingDvrRequest timing;
    // The value is 2 to the power 32 plus 5. Encoding writes just the low 32 bits, which leaves 5.
    timing.time = (int64_t{1} << 32) + 5;
    ASSERT_EQ(timing.Encode(), 0);
    EXPECT_STREQ(timing.body, "id=&time=5&useless=");

    RUDCheckGrantRequest grant;
    ASSERT_EQ(grant.Encode(), 0);
    // A grant check is a POST whose pairs travel in the address, so the last fifteen characters of
    // the address are compared instead of the body.
    EXPECT_EQ(std::string(grant.uri).substr(std::strlen(grant.uri) - 15), "?id=0&session=0");
    EXPECT_EQ(std::string(grant.text, 5), "POST ");
    // The pair is in the body here and the address has no question mark, so there is no query to
    // read and decoding gives -1.
    RUDCheckGrantRequest noQuestion;
    EXPECT_EQ(DecodeWire(noQuestion, Request("checkGrant", "id=1")), -1);

    RUDGetRecordStatusRequest status;
    ASSERT_EQ(status.Encode(), 0);
    EXPECT_STREQ(status.body, "id=&channelno=0&type=0&begintime=0&endtime=0");

    CFLFUNSystemAlarmRequest alarm;
    ASSERT_EQ(alarm.Encode(), 0);
    EXPECT_STREQ(alarm.body,
                 "id=0&type=0&status=0&subType=0&alarmLevel=0&alarmTime=0&diskCapacity=0&usedCapacity=0&message=");
    RUDDecoderPrintRequest print;
    ASSERT_EQ(print.Encode(), 0);
    EXPECT_STREQ(print.body, "time=0&id=");
}

TEST(FurtherMatrix, OutputMaskAndBareRequests)
{
    RUDMatrixCloseRequest close;
    close.output[0] = 1;
    close.output[2] = 3;  // bit 0 set
    close.output[5] = 2;  // bit 0 clear
    close.output[31] = 1;
    ASSERT_EQ(close.Encode(), 0);
    // Bit 0 of each slot goes to the mask bit with the slot's index. Slots 0, 2 and 31 give 1 + 4
    // + 2147483648 = 2147483653, while the 2 in slot 5 adds nothing.
    EXPECT_STREQ(close.body, "clientid=0&output=2147483653&matrixId=");

    RUDMatrixCloseRequest back;
    // Slot 7 is set beforehand to show that decoding rewrites the whole array. The mask 5 sets
    // slots 0 and 2 and clears this one.
    back.output[7] = 1;
    EXPECT_GT(DecodeWire(back, Request("closeMatrix", "output=5")), 0);
    EXPECT_EQ(back.output[0], 1);
    EXPECT_EQ(back.output[2], 1);
    EXPECT_EQ(back.output[7], 0);

    RUDMatrixStopRequest stop;
    ASSERT_EQ(stop.Encode(), 0);
    EXPECT_STREQ(stop.body, "clientid=0&session=0&matrixId=");

    RUDMatrixStartRequest start;
    const std::string text = Request("startMatrix", "clientid=3&matrixId=m&task=<x/>");
    EXPECT_EQ(DecodeWire(start, text), static_cast<int>(text.size()));
    // The request is bare: its body is kept as text, so clientid stays 0 although the body says 3.
    EXPECT_EQ(start.clientid, 0u);
    EXPECT_STREQ(start.body, "clientid=3&matrixId=m&task=<x/>");
    ASSERT_EQ(start.Encode(), 0);  // relays the body unchanged
    EXPECT_EQ(std::string(start.text, start.textLength).substr(start.textLength - 31),
              "clientid=3&matrixId=m&task=<x/>");
}

// --- XML bodies of the large classes ------------------------------------------------------

std::string Saved(CXmlMsgDoc& doc)
{
    // Turns a document into text so that a test can load it into a second document or search it.
    std::string xml;
    doc.saveString(xml, 0, 0);
    return xml;
}

TEST(FurtherLarge, EnvironmentListRoundTrip)
{
    CFLCUEnvQueryResponse r;
    FxEnvItem a;
    a.DataType = -3;
    a.DataLen = 4;
    OV_CopyString(a.Data, "21.5");
    r.items.push_back(a);
    // A default item follows the filled one, so the list also has to carry empty and zero values
    // through the round trip.
    r.items.push_back(FxEnvItem{});
    CXmlMsgDoc out;
    out.newDocument("1.0", "UTF-8", "");
    out.addChild("body");
    ASSERT_EQ(r.WriteBody(out), 0);
    // Closes the body element opened above, as WriteBody adds its own elements inside the current
    // one and returns to it.
    out.leaveChild();

    CXmlMsgDoc in;
    in.loadString(Saved(out).c_str());
    in.enterChild("body");
    CFLCUEnvQueryResponse back;
    ASSERT_EQ(back.ReadBody(in), 0);
    ASSERT_EQ(back.items.size(), 2u);
    EXPECT_EQ(back.items.front().DataType, -3);
    EXPECT_STREQ(back.items.front().Data, "21.5");
}

TEST(FurtherLarge, ListReadingNeedsAnItemAndEveryElement)
{
    // Reading a list without a single item throws a string that names the missing element, whereas
    // writing an empty list, tested further down, succeeds.
    CXmlMsgDoc empty;
    empty.loadString("<EnvList/>");
    CFLCUEnvQueryResponse r;
    try {
        r.ReadBody(empty);
        FAIL() << "no throw";
    } catch (const std::string& e) {
        EXPECT_EQ(e, "EnvInfo not found");
    }

    CXmlMsgDoc partial;
    partial.loadString(
        "<DAList><DAInfo><tgId>1</tgId><tgName>n</tgName><subName>s</subName><weekDay>2</weekDay>"
        "<BT>b</BT><ET>e</ET><HS>3</HS></DAInfo><DAInfo><tgId>4</tgId></DAInfo></DAList>");
    CFLCUGetDoorAuthResponse auth;
    try {
        auth.ReadBody(partial);
        FAIL() << "no throw";
    } catch (const std::string& e) {
        EXPECT_EQ(e, "not found item =tgName");
    }
    // The first item was complete and had been stored before the second one failed at tgName. The
    // unfinished item is not added.
    EXPECT_EQ(auth.items.size(), 1u);

    CFLCUGetDoorAuthResponse none;
    CXmlMsgDoc out;
    out.newDocument("1.0", "UTF-8", "");
    ASSERT_EQ(none.WriteBody(out), 0);
    EXPECT_NE(Saved(out).find("<DAList"), std::string::npos);
}

TEST(FurtherLarge, ContainerFieldsAndTheAlarmRecordList)
{
    CXmlMsgDoc host;
    host.loadString(
        "<SetAlarmHost><UserId>1</UserId><DeviceId>d</DeviceId><Type>2</Type>"
        "<StartTime>3</StartTime></SetAlarmHost>");
    CFLCUSetAlarmHostRequest r;
    try {
        r.ReadBody(host);
        FAIL() << "no throw";
    } catch (const std::string& e) {
        EXPECT_EQ(e, "not found item =EndTime");
    }
    // EndTime is missing, yet the fields in front of it have already been filled when the
    // exception leaves ReadBody.
    EXPECT_EQ(r.StartTime, 3u);
    EXPECT_STREQ(r.DeviceId, "d");

    CFLFUNStartAlarmRecordRequest rec;
    FxAlarmRecordItem item;
    item.PlanId = 9;
    OV_CopyString(item.Device, "dev");
    rec.records.push_back(item);
    // The first record was copied into the list, so changing the item now affects just the second
    // one. Reading Stream from the last record also checks the order.
    item.Stream = 2;
    rec.records.push_back(item);
    OV_CopyString(rec.Detail, "why");
    CXmlMsgDoc out;
    out.newDocument("1.0", "UTF-8", "");
    out.addChild("body");
    ASSERT_EQ(rec.WriteBody(out), 0);
    out.leaveChild();
    CXmlMsgDoc in;
    in.loadString(Saved(out).c_str());
    in.enterChild("body");
    CFLFUNStartAlarmRecordRequest back;
    ASSERT_EQ(back.ReadBody(in), 0);
    ASSERT_EQ(back.records.size(), 2u);
    EXPECT_EQ(back.records.back().Stream, 2);
    EXPECT_STREQ(back.Detail, "why");

    CXmlMsgDoc running;
    running.loadString("<info><id>-1</id><type>2</type><time>4294967295</time></info>");
    RUDReportRunningStatRequest stat;
    // Reading fails, but id and time were taken before that. They show that -1 keeps its sign and
    // that the largest 32-bit value fits.
    EXPECT_THROW(stat.ReadBody(running), std::string);
    EXPECT_EQ(stat.id, -1);
    EXPECT_EQ(stat.time, 4294967295u);
}

}  // namespace
