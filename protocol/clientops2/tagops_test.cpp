/*
 * Checks the video tag messages at three levels: the form and XML text they encode to and decode
 * from, the memory layout that a save request shares with VIDEO_TAG_ENTRY, and the cutting of list
 * bodies into entries. TagEntryBytes and TagTypeBytes build entries byte by byte, independent of
 * the structs, so a shifted struct field shows up as a wrong value. One test follows the whole
 * path, from a received list through a kept entry to a filled save request.
 */
#include "protocol/clientops2/tagops.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "protocol/test/wiretest.h"

namespace {

using namespace wiretest;

// As in the record tests, the key order is fixed by the expected text and not by the assignments:
// tagTypeId is set last but must come right after cameraid.
TEST(TagOperations, RequestBodies)
{
    const RequestCase cases[] = {
        {"cuSaveVideoTag",
         [] {
             auto* r = new CFLCUSaveVideoTagRequest();
             r->type = 1;
             r->id = 0;
             OV_CopyString(r->department, "dep");
             OV_CopyString(r->devid, "D");
             OV_CopyString(r->cameraid, "D$1");
             r->source = 2;
             r->recordType = 6;
             // Does not fit in 32 bits; cut to its lower half it would be written as 705032704.
             r->videoTime = 5000000000ull;
             r->createTime = 1700000000;
             r->userId = 42;
             // The largest unsigned 64-bit value, which would come out as -1 if it were formatted
             // as signed.
             r->modifyTime = 18446744073709551615ull;
             r->modifyUser = 43;
             OV_CopyString(r->subject, "s");
             OV_CopyString(r->content, "c");
             OV_CopyString(r->comment1, "x");
             // comment2 is skipped on purpose: an empty text must still send its key, as
             // "comment2=".
             OV_CopyString(r->comment3, "z");
             r->tagTypeId = 9;
             return r;
         },
         "type=1&id=0&department=dep&devid=D&cameraid=D$1&tagTypeId=9&source=2&recordType=6&videoTime=5000000000"
         "&createTime=1700000000&userId=42&modifyTime=18446744073709551615&modifyUser=43&subject=s&content=c"
         "&comment1=x&comment2=&comment3=z"},
        {"cuQueryVideoTag",
         [] {
             auto* r = new CFLCUQueryVideoTagRequest();
             OV_CopyString(r->department, "dep");
             OV_CopyString(r->cameraid, "D$1");
             r->tagTypeId = 9;
             // The largest 32-bit value must be written unsigned, not as -1.
             r->type = 4294967295u;
             r->source = 1;
             r->recordType = 2;
             r->begintime = 1;
             // This is 2 to the power 32, whose lower half is zero, so losing the upper half would
             // turn the end time into 0.
             r->endtime = 4294967296ull;
             r->begintime2 = 3;
             r->endtime2 = 4;
             r->userId = 42;
             OV_CopyString(r->keywords, "door");
             return r;
         },
         "type=4294967295&department=dep&devid=&cameraid=D$1&tagTypeId=9&source=1&recordType=2&begintime=1"
         "&endtime=4294967296&begintime2=3&endtime2=4&userId=42&keywords=door"},
    };
    // The re-encoded bodies show that the 64-bit values keep their upper halves.
    ASSERT_NO_FATAL_FAILURE(ExpectFormRequests(cases));
}

TEST(CFLCUSaveVideoTagRequest, DecodeCutsTextsAndReadsWideTimes)
{
    // A negative number wraps in 64 bits, so -1 reads as the largest unsigned value. The subject
    // of 130 characters is cut to 127, and the id placed behind it shows that the cut does not
    // disturb the next pair.
    auto r = Received<CFLCUSaveVideoTagRequest>(
        Request("cuSaveVideoTag", "videoTime=5000000000&createTime=-1&subject=" + std::string(130, 's') + "&id=7"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->videoTime, 5000000000ull);
    EXPECT_EQ(r->createTime, 18446744073709551615ull);
    EXPECT_EQ(std::string(r->subject), std::string(127, 's'));
    EXPECT_EQ(r->id, 7u);
    EXPECT_EQ(r->header.id, 0u);  // the header's id is another field
}

TEST(CFLCUSaveVideoTagRequest, TagFieldsAreTheBytesOfAnEntry)
{
    VIDEO_TAG_ENTRY entry;
    // The whole entry is cleared first because the test compares raw bytes: the unused tail of
    // each text and the reserved bytes must be zero on both sides.
    std::memset(&entry, 0, sizeof(entry));
    // Every byte of the integers differs from its neighbours, so a swapped, shifted or shortened
    // field cannot match by chance.
    entry.type = 0x01020304u;
    entry.id = 0x05060708u;
    std::strcpy(entry.department, "dep");
    std::strcpy(entry.devid, "dev");
    std::strcpy(entry.cameraid, "cam");
    entry.source = 0x11121314u;
    entry.recordType = 0x15161718u;
    entry.videoTime = 0x2122232425262728ull;
    entry.createTime = 0x3132333435363738ull;
    entry.userId = 0x41424344u;
    entry.modifyTime = 0x5152535455565758ull;
    entry.modifyUser = 0x61626364u;
    std::strcpy(entry.subject, "subject");
    std::strcpy(entry.content, "content");
    std::strcpy(entry.comment1, "c1");
    std::strcpy(entry.comment2, "c2");
    std::strcpy(entry.comment3, "c3");
    entry.tagTypeId = 0x71727374u;

    CFLCUSaveVideoTagRequest request;
    request.SetTag(entry);
    // Takes the request's memory from type onward, for the length of one entry. This works only
    // while the request declares its tag fields in the entry's order and with its alignment, which
    // the static_assert in the header also checks.
    const auto* from = reinterpret_cast<const unsigned char*>(&request.type);
    const std::vector<unsigned char> tagBytes(from, from + sizeof(VIDEO_TAG_ENTRY));
    const auto* want = reinterpret_cast<const unsigned char*>(&entry);
    EXPECT_EQ(tagBytes, std::vector<unsigned char>(want, want + sizeof(entry)));
    // tagTypeId starts at offset 1300 and is 4 bytes long, so the tag fields end exactly where an
    // entry does.
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(&request.tagTypeId) + sizeof(uint32_t) - from, 1304);
}

TEST(CFLCUSaveVideoTagResponse, ReadsResultIdTypeAndFailsWithoutOne)
{
    // The elements are in another order than Bind names them; they are found by name.
    auto r = Received<CFLCUSaveVideoTagResponse>(
        Answer("cuSaveVideoTag", Xml("<type>1</type><result>0</result><id>55</id>")));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->result, 0u);
    EXPECT_EQ(r->id, 55u);
    EXPECT_EQ(r->type, 1u);

    // Without a type the decode fails, but result, which is bound first, has already been stored
    // and keeps its 3.
    const std::string noType = Answer("cuSaveVideoTag", Xml("<result>3</result><id>55</id>"));
    CFLCUSaveVideoTagResponse failed;
    EXPECT_EQ(failed.Decode(noType.c_str(), static_cast<int>(noType.size())), -1);
    EXPECT_EQ(failed.result, 3u);

    // Encoding follows the order in Bind: result, id, type.
    CFLCUSaveVideoTagResponse sent;
    sent.result = 1;
    sent.id = 2;
    sent.type = 3;
    ASSERT_EQ(sent.Encode(), 0);
    EXPECT_NE(std::string(sent.getBody()).find("<result>1</result>\n    <id>2</id>\n    <type>3</type>"),
              std::string::npos);
}

// One tag entry as the CMS sends it; its subject fills the field without a terminator.
std::string TagEntryBytes(uint32_t type, uint32_t id)
{
    // The pieces must add up to 1304 bytes. The alignment bytes are 0xEE so that a modifyTime read
    // four bytes too early would be wrong.
    std::string e;
    e += Le32(type);                         // type
    e += Le32(id);                           // id
    e += Field("dep", 32);                   // department
    e += Field("D", 32);                     // devid
    e += Field("D$1", 32);                   // cameraid
    e += Le32(2);                            // source
    e += Le32(6);                            // recordType
    e += Le64(5000000000ull);                // videoTime
    e += Le64(1700000000);                   // createTime
    e += Le32(42);                           // userId
    e += std::string(4, '\xEE');             // alignment
    e += Le64(1700000100);                   // modifyTime
    e += Le32(43);                           // modifyUser
    e += Field(std::string(128, 'S'), 128);  // subject, no terminator
    e += Field("content", 256);              // content
    e += Field("c1", 256);                   // comment1
    e += Field("", 256);                     // comment2
    e += Field("c3", 256);                   // comment3
    e += Le32(9);                            // tagTypeId
    return e;
}

TEST(VideoTagEntry, ListsAreCutAtEntryBoundaries)
{
    // Two entries of 1304 bytes make 2608. With 392 extra bytes the body is 3000 long and still
    // gives 2 entries; 1303 bytes, one short of an entry, give none.
    const std::string two = TagEntryBytes(1, 1) + TagEntryBytes(4294967295u, 2);
    ASSERT_EQ(two.size(), 2608u);
    for (const auto& [body, count] :
         {std::pair{two, 2u}, std::pair{two + std::string(392, 'x'), 2u}, std::pair{two.substr(0, 1303), 0u}}) {
        std::vector<VIDEO_TAG_ENTRY> kept;
        EXPECT_EQ(AppendEntries(body.data(), body.size(), kept), count) << body.size();
    }
}

TEST(VideoTagEntry, FieldsOfAReceivedAnswer)
{
    auto answer = Received<CFLCUQueryVideoTagResponse>(
        Answer("cuQueryVideoTag", TagEntryBytes(1, 11) + TagEntryBytes(4294967295u, 12), "application/octet-stream"));
    ASSERT_NE(answer, nullptr);
    std::vector<VIDEO_TAG_ENTRY> kept;
    ASSERT_EQ(AppendEntries(answer->getBody(), static_cast<size_t>(answer->getBodyLength()), kept), 2u);
    // This reference points into the vector, so nothing may be added to kept while e is in use.
    const VIDEO_TAG_ENTRY& e = kept[0];
    EXPECT_EQ(e.type, 1u);
    EXPECT_EQ(e.id, 11u);
    EXPECT_EQ(EntryText(e.department), "dep");
    EXPECT_EQ(EntryText(e.cameraid), "D$1");
    EXPECT_EQ(e.recordType, 6u);
    EXPECT_EQ(e.videoTime, 5000000000ull);
    EXPECT_EQ(e.userId, 42u);
    EXPECT_EQ(e.modifyTime, 1700000100u);
    EXPECT_EQ(e.modifyUser, 43u);
    EXPECT_EQ(EntryText(e.subject), std::string(128, 'S'));  // never past the field
    EXPECT_EQ(EntryText(e.content), "content");
    EXPECT_EQ(EntryText(e.comment3), "c3");
    EXPECT_EQ(e.tagTypeId, 9u);
    // 4294967295 has the same bits as -1, so the cast turns it negative. AppendEntries does no
    // such filtering; it returns both entries.
    EXPECT_LT(static_cast<int32_t>(kept[1].type), 0);  // kept, but the tag search skips it

    // A kept entry becomes a save request.
    CFLCUSaveVideoTagRequest save;
    // The subject fills all 128 bytes in the entry, but the request's field needs a terminator, so
    // the last character is lost.
    save.SetTag(e);
    EXPECT_EQ(save.videoTime, 5000000000ull);
    EXPECT_EQ(std::string(save.subject), std::string(127, 'S'));
    EXPECT_STREQ(save.comment1, "c1");
    EXPECT_EQ(save.tagTypeId, 9u);
}

// Builds one 264-byte tag-type entry: 4 bytes of id and a name field of 260. The cast keeps the
// bits of a negative id.
std::string TagTypeBytes(int32_t id, const std::string& name)
{
    return Le32(static_cast<uint32_t>(id)) /* tag type id */ + Field(name, 260) /* name */;
}

TEST(VideoTagTypeEntry, ListFromTheCms)
{
    // The second name fills its field completely, so reading it must stop at the field's end
    // without a terminator. Two entries of 264 bytes make 528.
    const std::string body = TagTypeBytes(1, "Theft") + TagTypeBytes(2, std::string(260, 'N'));
    ASSERT_EQ(body.size(), 528u);
    auto request = Received<CFLCUQueryVideoTagTypeRequest>(Request("cuQueryVideoTagType", body));
    ASSERT_NE(request, nullptr);
    std::vector<VIDEO_TAG_TYPE_ENTRY> types;
    ASSERT_EQ(AppendEntries(request->getBody(), static_cast<size_t>(request->getBodyLength()), types), 2u);
    EXPECT_EQ(types[0].id, 1);
    EXPECT_EQ(EntryText(types[0].name), "Theft");
    EXPECT_EQ(types[1].id, 2);
    EXPECT_EQ(EntryText(types[1].name), std::string(260, 'N'));

    std::vector<VIDEO_TAG_TYPE_ENTRY> none;
    // The length passed in decides, not the data behind it: 263 is one byte short of an entry, so
    // nothing is taken although the body holds two.
    EXPECT_EQ(AppendEntries(body.data(), 263, none), 0u);
}

}  // namespace
