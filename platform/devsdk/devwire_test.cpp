/*
 * Checks the wire code by round trip and by refusal: messages fed in single bytes must come out
 * whole, while bad heads, short text and overlong names must fail.
 */
#include "platform/devsdk/devwire.h"

#include <gtest/gtest.h>

namespace devwire {
namespace {

TEST(DevWire, MessagesSurviveAnyCut)
{
    Writer w;
    RecordItem item;
    item.channel = 3;
    item.kind = kRecordCard;
    item.start = 1781308800;
    item.end = 1781310600;
    // Needs more than 32 bits, so losing the high word in I64 would show in the comparison below.
    item.size = 5ull << 32;
    item.name = "ch03_0001.rec";
    item.card = "1234567";
    w.U32(kOk).U32(1);
    WriteRecord(w, item);
    std::vector<uint8_t> bytes = Encode(MsgType::Answer, 77, w.Take());
    const std::vector<uint8_t> data = Encode(MsgType::Data, 5, std::vector<uint8_t>(3, 9));
    bytes.insert(bytes.end(), data.begin(), data.end());
    MessageParser parser;
    std::vector<Message> got;
    // One byte per Feed puts a cut at every possible place, inside the heads and between the two
    // messages too.
    for (uint8_t b : bytes) {
        parser.Feed(&b, 1);
        Message m;
        while (parser.Next(&m)) {
            got.push_back(m);
        }
    }
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].type, MsgType::Answer);
    EXPECT_EQ(got[0].id, 77u);
    Reader r(got[0].body);
    uint32_t status = 9;
    uint32_t count = 0;
    RecordItem back;
    ASSERT_TRUE(r.U32(&status) && r.U32(&count) && ReadRecord(r, &back));
    EXPECT_EQ(back.size, item.size);
    EXPECT_EQ(back.name, item.name);
    EXPECT_EQ(back.card, item.card);
    EXPECT_EQ(back.start, item.start);
    EXPECT_EQ(got[1].type, MsgType::Data);
    EXPECT_EQ(got[1].body.size(), 3u);
}

TEST(DevWire, BadHeadsAndShortBodiesAreRefused)
{
    MessageParser garbage;
    const uint8_t junk[] = {'H', 'T', 'T', 'P'};
    // One wrong byte is enough; the parser must not wait for all four.
    garbage.Feed(junk, 1);
    Message m;
    EXPECT_FALSE(garbage.Next(&m));
    EXPECT_TRUE(garbage.Failed());

    std::vector<uint8_t> big = Encode(MsgType::Data, 1, nullptr, 0);
    big[12] = 0xFF;  // body length 16 MiB + 255
    big[15] = 0x01;
    MessageParser oversized;
    // Only the 16 head bytes are fed, so the length field alone has to fail the parser.
    oversized.Feed(big.data(), big.size());
    EXPECT_FALSE(oversized.Next(&m));
    EXPECT_TRUE(oversized.Failed());

    const uint8_t shortText[] = {5, 0, 'a', 'b'};  // claims 5 bytes, has 2
    Reader r(shortText, sizeof(shortText));
    std::string text;
    EXPECT_FALSE(r.Str(&text, 99));
    uint32_t v;
    EXPECT_FALSE(r.U32(&v));  // bad for good
    RecordItem item;
    item.name = std::string(120, 'x');  // longer than a device file name may be
    Writer w;
    WriteRecord(w, item);
    const std::vector<uint8_t> body = w.Take();
    Reader rr(body);
    // WriteRecord sends all 120 characters; the limit of 99 is applied by ReadRecord.
    EXPECT_FALSE(ReadRecord(rr, &item));
}

}  // namespace
}  // namespace devwire
