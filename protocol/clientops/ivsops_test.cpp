/*
 * Checks the wire form of the IVS rule, alarm and alarm picture messages: requests are encoded,
 * compared as text and read back, and hand-made bodies are fed to the parsers. Received takes a
 * message off the wire, while the alarm and picture bodies are taken apart by a separate ParseBody
 * call with a length and a pointer. PictureBody, AlarmBody and PicBody build inputs whose layout
 * the expected sizes are worked out from. The tables run in one loop each and name the failing
 * case.
 */
#include "protocol/clientops/ivsops.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/test/wiretest.h"

namespace {

using namespace wiretest;

// The body is compared as a whole, so the order of the pairs counts as well as their values.
// ruleName is never set here and still travels as an empty pair: 6 + 13 + 11 + 9 characters make
// the 39 expected below.
TEST(CFLCUGetIVSRuleRequest, EncodesTheRuleRequest)
{
    auto r = Sent(new CFLCUGetIVSRuleRequest());
    OV_CopyString(r->id, "D9");
    r->channelnum = 3;
    r->clientid = 4;
    ASSERT_EQ(r->Encode(), 0);
    EXPECT_EQ(StartLine(*r), "POST http://10.0.0.5:9000/cuGetIVSRule HTTP/1.1");
    EXPECT_EQ(SentBody(*r), "id=D9&channelnum=3&clientid=4&ruleName=");
    EXPECT_EQ(SentBody(*r).size(), 39u);

    auto back = Received<CFLCUGetIVSRuleRequest>(Text(*r));
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->id, "D9");
    EXPECT_EQ(back->channelnum, 3u);
    EXPECT_EQ(back->clientid, 4u);
}

// The url value holds "?" and "=" and goes out unescaped. Reading it back whole shows that a pair
// is split at its first "=" only.
TEST(RUDGetIvsAlarmPicRequest, EncodesDeviceAndUrl)
{
    auto r = Sent(new RUDGetIvsAlarmPicRequest());
    OV_CopyString(r->DeviceID, "D9");
    OV_CopyString(r->url, "/ivs/pic?seq=42");
    ASSERT_EQ(r->Encode(), 0);
    EXPECT_EQ(SentBody(*r), "DeviceID=D9&url=/ivs/pic?seq=42");
    auto back = Received<RUDGetIvsAlarmPicRequest>(Text(*r));
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->url, "/ivs/pic?seq=42");
}

// The count is the first byte taken as a signed number: 0x7f gives 127, while 0x80 and 0xff are
// negative and count as 0. An empty or null blob gives 0 too.
TEST(CFLCUGetIVSRuleResponse, RuleCount)
{
    struct Case {
        const char* name;
        std::string blob;
        int count;
    };
    // The single zero byte needs the counted string constructor, since a "\0" literal would turn
    // into an empty string and repeat the first case.
    const Case cases[] = {
        {"empty blob", "", 0},      {"no rules", std::string(1, '\0'), 0},       {"three rules", "\x03rules", 3},
        {"127 rules", "\x7f", 127}, {"count above 127 means none", "\x80xx", 0}, {"count 255 means none", "\xff", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFLCUGetIVSRuleResponse::RuleCount(c.blob.data(), static_cast<int>(c.blob.size())), c.count)
            << c.name;
    EXPECT_EQ(CFLCUGetIVSRuleResponse::RuleCount(nullptr, 5), 0);
}

TEST(CFLCUGetIVSRuleResponse, LongBodyTakesFirst8192Bytes)
{
    // The blob is 10000 bytes, 1 + 9999. The answer announces all of them but carries 8500, so the
    // decoder has to accept a body that has not fully arrived.
    const std::string blob = "\x02" + std::string(9999, 'r');
    int used = 0;
    const std::string wire = Answer("cuGetIVSRule", blob.substr(0, 8500), "application/octet-stream", 10000);
    auto r = Received<CFLCUGetIVSRuleResponse>(wire, &used);
    ASSERT_NE(r, nullptr);
    // The header block plus 8192 body bytes are consumed; the other 308 of the 8500 stay unread.
    // The rule count survives because it sits in the first byte.
    EXPECT_EQ(used, static_cast<int>(wire.size()) - 8500 + 8192);
    EXPECT_EQ(CFLCUGetIVSRuleResponse::RuleCount(r->body, r->bodyLength), 2);
}

// Lays out picture bytes, then IVS data, then the picture length as text at the very end. The
// result is total bytes long only when lengthText has 8 characters, as it has in each call here.
std::string PictureBody(size_t total, const char* lengthText)
{
    std::string body;
    // Adding 8 to i instead of subtracting it from total keeps the unsigned arithmetic from
    // wrapping for a small total. The running byte pattern makes a copy taken from a wrong offset
    // visible.
    for (size_t i = 0; i + 8 < total; ++i)
        body += static_cast<char>(i % 251);
    return body + lengthText;
}

TEST(RUDGetIvsAlarmPicResponse, ParseBodyCases)
{
    struct Case {
        const char* name;
        std::string body;
        int result;
        int picture;
        int ivs;
    };
    // Of 1000 bytes, 992 come before the length text. A length of 600 leaves 392 bytes of IVS
    // data, "12x45678" is read as 12 and leaves 980, and 993 is one too many. Zero, negative or
    // unreadable lengths give -2 as well.
    const Case cases[] = {
        {"600-byte picture of 1000", PictureBody(1000, "00000600"), 0, 600, 392},
        {"picture fills the body", PictureBody(108, "00000100"), 0, 100, 0},
        {"zero picture length", PictureBody(1000, "00000000"), -2, 0, 0},
        {"no digits", PictureBody(1000, "abcdefgh"), -2, 0, 0},
        {"leading digits only", PictureBody(1000, "12x45678"), 0, 12, 980},
        {"length beyond the body", PictureBody(1000, "00000993"), -2, 0, 0},
        {"minus one", PictureBody(1000, "-1      "), -2, 0, 0},
        {"shorter than the length field", "0001", -2, 0, 0},
    };
    for (const Case& c : cases) {
        // A new object for each case, so that the zero sizes expected after a refusal cannot be
        // mixed up with those of an earlier success.
        RUDGetIvsAlarmPicResponse r;
        EXPECT_EQ(r.ParseBody(static_cast<int>(c.body.size()), c.body.data()), c.result) << c.name;
        EXPECT_EQ(r.pictureSize, c.picture) << c.name;
        EXPECT_EQ(r.ivsDataSize, c.ivs) << c.name;
        if (c.result == 0) {
            ASSERT_NE(r.picture, nullptr);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(r.picture.get()), c.picture), c.body.substr(0, c.picture));
            // With a picture that fills the body there is no IVS data to compare, so ivsData is
            // looked at only when bytes are expected.
            if (c.ivs > 0) {
                EXPECT_EQ(std::string(reinterpret_cast<char*>(r.ivsData.get()), c.ivs),
                          c.body.substr(c.picture, c.ivs));
            }
        }
    }
    RUDGetIvsAlarmPicResponse r;
    // No body at all gives -1, apart from the -2 of a body whose length text cannot be used.
    EXPECT_EQ(r.ParseBody(0, "x"), -1);
    EXPECT_EQ(r.ParseBody(10, nullptr), -1);
}

// In this alphabet "-" stands for 63 where the common one has "/". "+-+-" is 62, 63, 62, 63, whose
// 24 bits are the bytes FB FF BF.
TEST(Base64Decode, DashAlphabetPaddingAndRefusals)
{
    struct Case {
        const char* text;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"----", {0xFF, 0xFF, 0xFF}},
        {"AA==", {0x00}},
        {"AAE=", {0x00, 0x01}},
        {"TWFu", {'M', 'a', 'n'}},
        {"+-+-", {0xFB, 0xFF, 0xBF}},
        {"AAA", {}},        // not a multiple of 4
        {"", {}},           // empty
        {"ab/c", {}},       // "/" is not in this alphabet
        {"TWFu TWFu", {}},  // nor is a space
        {"TWF\xc3", {}},    // nor a byte above 127
    };
    for (const Case& c : cases) {
        uint8_t out[16] = {};
        const int n = Base64Decode(c.text, out, sizeof(out));
        // The return value is the number of bytes written. A refused text returns 0, which makes
        // the vector empty, the same as for an empty text.
        EXPECT_EQ(std::vector<uint8_t>(out, out + n), c.bytes) << c.text;
    }
    // Four characters without padding need 3 bytes. With room for 2 the result is 0, not a
    // shortened output.
    uint8_t small[2];
    EXPECT_EQ(Base64Decode("TWFu", small, sizeof(small)), 0);  // does not fit
}

// Makes eleven pairs joined by ten "&", the number ParseBody asks for. data stands before url, so
// its value has to end at a separator and url at the end of the body.
std::string AlarmBody(const std::string& data, const char* count = "1")
{
    return std::string("type=379&status=1&channelno=2&id=D9&alarmLevel=3&alarmTime=1700000000&devtype=8&alarmSeq=42&") +
           "count=" + count + "&data=" + data + "&url=/pic/42";
}

TEST(RUDIvsAlarmRequest, ParsesElevenPairs)
{
    // Two groups of four characters decode to 3 bytes each, which gives the dataSize of 6 checked
    // below.
    const std::string body = AlarmBody("TWFu----");
    auto r = Received<RUDIvsAlarmRequest>(Request("cuIVSAlarm", body));
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->ParseBody(r->contentLength, r->body), 0);
    EXPECT_EQ(r->type, 379u);
    EXPECT_EQ(r->status, 1u);
    EXPECT_EQ(r->channelno, 2u);
    EXPECT_STREQ(r->id, "D9");
    EXPECT_EQ(r->alarmLevel, 3u);
    EXPECT_EQ(r->alarmTime, 1700000000u);
    EXPECT_EQ(r->devtype, 8u);
    EXPECT_EQ(r->alarmSeq, 42u);
    EXPECT_STREQ(r->url, "/pic/42");  // the last pair runs to the end of the body
    ASSERT_EQ(r->dataSize, 6);        // the data text ends at the "&" after it
    EXPECT_EQ(std::vector<uint8_t>(r->data.get(), r->data.get() + 6),
              (std::vector<uint8_t>{'M', 'a', 'n', 0xFF, 0xFF, 0xFF}));
    ASSERT_NE(r->bodyCopy, nullptr);
    // The kept copy is one byte larger than the body it was made from.
    EXPECT_EQ(r->bodyCopySize, static_cast<int>(body.size()) + 1);
}

TEST(RUDIvsAlarmRequest, ParseBodyRefusalsAndDataRules)
{
    struct Case {
        const char* name;
        std::string body;
        int result;
        int dataSize;
    };
    // Eleven pairs again, now with data at the end. Its value "AAE=" ends in a padding "=" that
    // must stay part of the value for the two bytes to come out.
    const std::string elevenWithDataLast = "a=1&b=2&c=3&d=4&e=5&f=6&g=7&h=8&count=2&url=u&data=AAE=";
    // Only the shape of the body decides between 0 and -1: too few separators or an empty pair
    // refuse it. A data text that cannot be decoded, or a count of 0, still returns 0 and just
    // leaves dataSize at 0.
    const Case cases[] = {
        {"data pair last runs to the end", elevenWithDataLast, 0, 2},
        {"nine ampersands", "a=1&b=2&c=3&d=4&e=5&f=6&g=7&count=1&url=u&data=AAE=", -1, 0},
        {"empty pair among the first ten", "a=1&&c=3&d=4&e=5&f=6&g=7&h=8&count=2&url=u&data=AAE=", -1, 0},
        {"count 0 leaves the data", AlarmBody("TWFu", "0"), 0, 0},
        {"data length not a multiple of 4", AlarmBody("TWF"), 0, 0},
        {"invalid data character", AlarmBody("TW/u"), 0, 0},
        {"empty data", AlarmBody(""), 0, 0},
        {"pairs without = are ignored", "a&b&c&d&e&f&g&h&i&count=1&data=TWFu", 0, 3},
    };
    for (const Case& c : cases) {
        RUDIvsAlarmRequest r;
        EXPECT_EQ(r.ParseBody(static_cast<int>(c.body.size()), c.body.data()), c.result) << c.name;
        EXPECT_EQ(r.dataSize, c.dataSize) << c.name;
    }

    // One object is used for the rest of the test on purpose, to show what a failed parse leaves
    // behind and what a later one replaces.
    RUDIvsAlarmRequest r;
    EXPECT_EQ(r.ParseBody(0, "x"), -1);
    // Fields read before a missing separator keep their values.
    const std::string partial = "type=101&alarmSeq=7&x";
    EXPECT_EQ(r.ParseBody(static_cast<int>(partial.size()), partial.data()), -1);
    EXPECT_EQ(r.type, 101u);
    EXPECT_EQ(r.alarmSeq, 7u);
    // A second parse frees and replaces the first one's buffers.
    const std::string full = AlarmBody("TWFu");
    EXPECT_EQ(r.ParseBody(static_cast<int>(full.size()), full.data()), 0);
    EXPECT_EQ(r.dataSize, 3);
}

TEST(RUDIvsAlarmRequest, TrimsNamesButNotValues)
{
    // count is 0, so no data pair is needed, yet the body still has its eleven pairs. " url " and
    // " id " are matched without their blanks, while the blanks after "=" stay in the value.
    const std::string body = " url =  spaced &a=1&b=2&c=3&d=4&e=5&f=6&g=7&h=8& id = D1 &count=0";
    RUDIvsAlarmRequest r;
    ASSERT_EQ(r.ParseBody(static_cast<int>(body.size()), body.data()), 0);
    EXPECT_STREQ(r.url, "  spaced ");
    EXPECT_STREQ(r.id, " D1 ");
}

// Pads the header text with zero bytes to the fixed header size and puts the picture behind it. A
// header text longer than that size would be cut by resize.
std::string PicBody(const std::string& header, size_t pictureBytes)
{
    std::string body = header;
    body.resize(RUDIvsAlarmPicRequest::kHeaderSize, '\0');
    return body + std::string(pictureBytes, 'P');
}

TEST(RUDIvsAlarmPicRequest, CheckPictureAgainstTheLastAlarm)
{
    struct Case {
        const char* name;
        std::string body;
        uint32_t alarmSeq;
        int result;
    };
    // The sequence is the number after the second colon, ended by a colon or by the zero padding.
    // A different number gives 1, and so does a missing one even when alarmSeq is 0. A wrong tag
    // or a body shorter than the header gives -1.
    const Case cases[] = {
        {"matching sequence", PicBody("IVSPIC:1:42:x", 500), 42, 0},
        {"other sequence", PicBody("IVSPIC:1:42:x", 500), 41, 1},
        {"sequence up to the header's end", PicBody("IVSPIC:1:42", 10), 42, 0},
        {"no second colon", PicBody("IVSPIC:1", 10), 0, 1},
        {"not IVSPIC", PicBody("IVSPIX:1:42:", 10), 42, -1},
        {"header only", PicBody("IVSPIC:1:42:", 0), 42, 0},
        {"shorter than the header", std::string("IVSPIC:1:42:"), 42, -1},
    };
    for (const Case& c : cases) {
        const char* picture = nullptr;
        // Starts at -1 so that the length 0 of a header without picture bytes can be told from a
        // value that was never written.
        int pictureLength = -1;
        EXPECT_EQ(RUDIvsAlarmPicRequest::CheckPicture(c.body.data(), static_cast<int>(c.body.size()), c.alarmSeq,
                                                      &picture, &pictureLength),
                  c.result)
            << c.name;
        if (c.result == 0) {
            // The picture is not copied: the pointer leads into the caller's body, just behind the
            // 128 header bytes, and is valid only as long as that body.
            EXPECT_EQ(picture, c.body.data() + 128) << c.name;
            EXPECT_EQ(pictureLength, static_cast<int>(c.body.size()) - 128) << c.name;
        }
    }
}

TEST(IvsServerRequests, AnswersWriteNothing)
{
    RUDIvsAlarmResponse a;
    RUDIvsAlarmPicResponse b;
    EXPECT_EQ(a.Encode(), 0);
    EXPECT_EQ(b.Encode(), 0);
    EXPECT_EQ(a.getTextLength(), 0);
    EXPECT_EQ(b.getTextLength(), 0);
    // The answers are read strictly: a body shorter than its Content-Length is refused.
    const std::string shortAnswer = Answer("cuIVSAlarm", "ab", "text/xml", 40);
    EXPECT_EQ(DecodeWire(a, shortAnswer), -1);
    const std::string whole = Answer("cuIVSAlarmPic", "ab");
    EXPECT_EQ(DecodeWire(b, whole), static_cast<int>(whole.size()));
    // The picture request is taken patiently: a long body is collected by the stream reader.
    const std::string wire = Request("cuIVSAlarmPic", std::string(9000, 'p'));
    int used = 0;
    auto r = Received<RUDIvsAlarmPicRequest>(wire, &used);
    ASSERT_NE(r, nullptr);
    // Of the 9000 body bytes 8192 are consumed with the header block, which leaves 808 on the wire
    // for the reader.
    EXPECT_EQ(used, static_cast<int>(wire.size()) - 9000 + 8192);
}

}  // namespace
