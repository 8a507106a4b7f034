/*
 * Checks the record query and playback messages against literal wire text, in both directions.
 * Requests are built by small factories and their encoded form bodies are compared with expected
 * strings; other tests wrap hand-written bodies with the wiretest helpers, decode them and look at
 * the fields. The list answers go one step further: their raw body is handed to AppendEntries,
 * which cuts it into 160-byte RECORD_FILE_ENTRY records that RecordEntryBytes lays out by hand.
 */
#include "protocol/clientops2/recordops.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/test/wiretest.h"

namespace {

using namespace wiretest;

// The expected strings pin the order of the keys, which does not follow the order of the
// assignments: the first case sets cameraid second, yet it must appear after endtime.
TEST(RecordOperations, RequestBodies)
{
    const RequestCase cases[] = {
        {"cuQueryRecord",
         [] {
             auto* r = new CFLCUQueryRecordRequest();
             r->id = 42;
             OV_CopyString(r->cameraid, "D$2");
             r->begintime = 1000;
             r->endtime = 2000;
             r->source = 3;
             r->type = 5;
             OV_CopyString(r->cardinfo, "C-77");
             return r;
         },
         "id=42&begintime=1000&endtime=2000&cameraid=D$2&source=3&type=5&cardinfo=C-77"},
        {"cuRecQueryByAlarm",
         [] {
             auto* r = new CFLCUQueryRecordByAlarmRequest();
             r->id = 42;
             r->alarmTime = 1700000000;
             r->planId = 8;
             return r;
         },
         "id=42&alarmTime=1700000000&planId=8"},
        {"cuStartPlayBack",
         [] {
             auto* r = new CFLCUStartPlayBackRequest();
             r->id = 42;
             OV_CopyString(r->cameraid, "D$2");
             OV_CopyString(r->filename, "rec_0001.dav");
             r->source = 2;
             r->ssId = 17;
             OV_CopyString(r->diskid, "disk1");
             r->handle = 99;
             return r;
         },
         "id=42&source=2&ssId=17&handle=99&diskid=disk1&cameraid=D$2&filename=rec_0001.dav"},
        {"cuStartTimePlayback",  // end time before begin time
         [] {
             auto* r = new CFLCUTimePlayRequest();
             r->id = 42;
             OV_CopyString(r->cameraid, "D$2");
             r->source = 1;
             r->begintime = 1000;
             r->endtime = 2000;
             return r;
         },
         "id=42&source=1&cameraid=D$2&endtime=2000&begintime=1000"},
        {"cuStopPlayBack",
         [] {
             // Only the session is set, but the body must still end in a "useless" key with
             // nothing after the equals sign.
             auto* r = new CFLCUStopPlayBackRequest();
             r->session = 6;
             return r;
         },
         "session=6&useless="},
    };
    ASSERT_NO_FATAL_FAILURE(ExpectFormRequests(cases));
}

// Out-of-range numbers must wrap to one byte, not be refused or clamped: 258 is 0x102, so its low
// byte is 2, and -1 becomes 255.
TEST(RecordOperations, DecodedSourceKeepsItsLowByte)
{
    auto query = Received<CFLCUQueryRecordRequest>(Request("cuQueryRecord", "source=258&type=-1&cameraid=D$1"));
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->source, 2);
    EXPECT_EQ(query->type, 255);
    auto play = Received<CFLCUStartPlayBackRequest>(
        Request("cuStartPlayBack", "source=258&filename=" + std::string(70, 'f') + "&diskid=" + std::string(40, 'd')));
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->source, 2);
    // Overlong texts are cut, leaving room for the terminator: 70 characters sent give 63 kept,
    // and for the disk id 40 give 31.
    EXPECT_EQ(std::string(play->filename), std::string(63, 'f'));
    EXPECT_EQ(std::string(play->diskid), std::string(31, 'd'));
    auto time = Received<CFLCUTimePlayRequest>(Request("cuStartTimePlayback", "source=258"));
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->source, 2);
}

TEST(RecordOperations, StartAnswersInAnyOrder)
{
    // The elements stand in another order than Encode writes them (session, prot, url, token), so
    // reading must find them by name. The one body serves both start operations.
    const std::string body = Xml("<url>rtsp://a|rtsp://b</url><session>31</session><token>5</token><prot>300</prot>");
    auto play = Received<CFLCUStartPlayBackResponse>(Answer("cuStartPlayBack", body));
    ASSERT_NE(play, nullptr);
    EXPECT_STREQ(play->url, "rtsp://a|rtsp://b");
    EXPECT_EQ(play->session, 31u);
    EXPECT_EQ(play->token, 5u);
    EXPECT_EQ(play->prot, 300u);
    auto time = Received<CFLCUTimePlayResponse>(Answer("cuStartTimePlayback", body));
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->session, 31u);
}

// A failed decode does not undo what it has already read. Token and url are filled before the
// missing prot stops it, while session, though present in the XML, is still 0 because its turn
// comes later. Callers must check the return value before using a field.
TEST(RecordOperations, StartAnswerMissingProtFailsAfterTokenAndUrl)
{
    const std::string wire = Answer("cuStartPlayBack", Xml("<url>u</url><session>31</session><token>5</token>"));
    CFLCUStartPlayBackResponse r;
    EXPECT_EQ(r.Decode(wire.c_str(), static_cast<int>(wire.size())), -1);
    EXPECT_EQ(r.token, 5u);
    EXPECT_STREQ(r.url, "u");
    EXPECT_EQ(r.session, 0u);
}

TEST(RecordOperations, StartAnswerEncodeOrder)
{
    // The fields are set in the order they must be written. The expected text includes the line
    // breaks and the four-space indent, so a change of XML formatting fails here too.
    CFLCUTimePlayResponse r;
    r.session = 1;
    r.prot = 2;
    OV_CopyString(r.url, "u");
    r.token = 4;
    ASSERT_EQ(r.Encode(), 0);
    const std::string body(r.getBody(), r.getBodyLength());
    EXPECT_NE(body.find("<session>1</session>\n    <prot>2</prot>\n    <url>u</url>\n    <token>4</token>"),
              std::string::npos)
        << body;
}

// One entry as the CMS sends it; its device id fills the field without a terminator.
std::string RecordEntryBytes(uint32_t channel)
{
    std::string e;
    // The reserved bytes are filled with 0xEE, not zero, so that a field read from the wrong
    // offset gives a visibly wrong value.
    e += std::string{/*source*/ 0x02, /*type*/ 0x03, /*reserved*/ '\xEE', '\xEE'};
    e += Le32(1700000000);                 // begin time
    e += Le32(1700000600);                 // end time
    e += Field("rec_0001.dav", 64);        // file name
    e += Le32(2048);                       // file length, KB
    e += std::string(4, '\xEE');           // reserved
    e += Le32(17);                         // ssId
    e += Field("disk1", 32);               // disk id
    e += Le32(99);                         // handle
    e += Field(std::string(32, 'D'), 32);  // device id, no terminator
    e += Le32(channel);                    // channel number
    return e;
}

TEST(RecordFileEntry, ListsAreCutAtEntryBoundaries)
{
    // Each entry is 160 bytes, so three make 480.
    const std::string three = RecordEntryBytes(1) + RecordEntryBytes(2) + RecordEntryBytes(3);
    ASSERT_EQ(three.size(), 480u);
    struct Case {
        std::string body;
        size_t count;
    };
    // Only whole entries count: 500 bytes give 3 with 20 left over, 159 bytes are one short of an
    // entry and give 0, and an empty body gives 0.
    const Case cases[] = {{three, 3}, {three + std::string(20, 'x'), 3}, {three.substr(0, 159), 0}, {"", 0}};
    for (const Case& c : cases) {
        std::vector<RECORD_FILE_ENTRY> kept;
        EXPECT_EQ(AppendEntries(c.body.data(), c.body.size(), kept), c.count) << c.body.size();
        EXPECT_EQ(kept.size(), c.count);
    }
}

TEST(RecordFileEntry, FieldsOfAReceivedAnswer)
{
    const std::string body = RecordEntryBytes(4) + RecordEntryBytes(5) + "tail";
    auto answer = Received<CFLCUQueryRecordResponse>(Answer("cuQueryRecord", body, "application/octet-stream"));
    ASSERT_NE(answer, nullptr);
    // Starting with one element shows that AppendEntries adds to the vector and returns just the
    // number added: it returns 2, the size becomes 3, and the first new entry is at index 1. The
    // four bytes of "tail" are dropped.
    std::vector<RECORD_FILE_ENTRY> kept(1);  // an earlier part of the same query
    ASSERT_EQ(AppendEntries(answer->getBody(), static_cast<size_t>(answer->getBodyLength()), kept), 2u);
    ASSERT_EQ(kept.size(), 3u);
    const RECORD_FILE_ENTRY& e = kept[1];
    EXPECT_EQ(e.source, 2);
    EXPECT_EQ(e.type, 3);
    EXPECT_EQ(e.beginTime, 1700000000u);
    EXPECT_EQ(e.endTime, 1700000600u);
    EXPECT_EQ(EntryText(e.fileName), "rec_0001.dav");
    EXPECT_EQ(e.fileLength, 2048);
    EXPECT_EQ(e.ssId, 17u);
    EXPECT_EQ(EntryText(e.diskId), "disk1");
    EXPECT_EQ(e.handle, 99u);
    EXPECT_EQ(EntryText(e.deviceId), std::string(32, 'D'));  // never past the field
    EXPECT_EQ(e.channelNo, 4u);
    EXPECT_EQ(kept[2].channelNo, 5u);

    // An answer without a body is a valid empty result: it still decodes, and no entries come out.
    auto byAlarm = Received<CFLCUQueryRecordByAlarmResponse>(Answer("cuRecQueryByAlarm", ""));
    ASSERT_NE(byAlarm, nullptr);
    std::vector<RECORD_FILE_ENTRY> none;
    EXPECT_EQ(AppendEntries(byAlarm->getBody(), static_cast<size_t>(byAlarm->getBodyLength()), none), 0u);
}

}  // namespace
