/*
 * These tests pin down the frame container from both ends: frames built with AppendFrame or
 * EncodeFrame must come out of CStreamReader field for field, and damaged input must be refused.
 * Several build a byte vector, feed it to a reader whole, in part or byte by byte, and check what
 * Next returns. The others call the encoding and decoding functions directly for the exact header
 * bytes, the payload limit, the stream head and the element list. They share only the helpers
 * Bytes and EveryKind, so each test can run alone.
 */
#include "platform/stream/streamframe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/stream/streamreader.h"

namespace qelstream {
namespace {

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

struct KindCase {
    FrameKind kind;
    Codec codec;
    uint8_t flags;
    uint16_t format1;
    uint16_t format2;
    std::vector<uint8_t> payload;
};

// The order of the cases matters to the round trip test, which derives a frame's sequence and time
// from its index here. The analytics payload is built first, from one element with six bytes and
// one with none, so both forms pass through a frame.
std::vector<KindCase> EveryKind()
{
    std::vector<uint8_t> elements;
    // The temporary vector lives until the end of the full call, so its data() stays valid while
    // the bytes are appended.
    AppendElement(elements, 7, Bytes("rule-1").data(), 6);
    AppendElement(elements, 9, nullptr, 0);
    return {
        {FrameKind::Video, Codec::H264, kFlagKeyFrame, 704, 576, {0, 0, 0, 1, 0x67, 0x42, 0, 0, 0, 1, 0x65, 0x88}},
        {FrameKind::Video, Codec::H264, 0, 704, 576, {0, 0, 0, 1, 0x41, 0x9a}},
        {FrameKind::Video, Codec::H265, kFlagKeyFrame, 1920, 1080, {0, 0, 0, 1, 0x40, 0x01}},
        {FrameKind::Video, Codec::Mjpeg, kFlagKeyFrame, 352, 288, {0xFF, 0xD8, 0xFF, 0xD9}},
        {FrameKind::Video, Codec::Mpeg4, kFlagKeyFrame | kFlagExcluded, 352, 288, {0, 0, 1, 0xB6}},
        {FrameKind::Audio, Codec::G711A, 0, 8000, 1, std::vector<uint8_t>(320, 0xD5)},
        {FrameKind::Audio, Codec::G711U, 0, 8000, 1, std::vector<uint8_t>(160, 0xFF)},
        {FrameKind::Audio, Codec::Pcm16, 0, 16000, 1, std::vector<uint8_t>(640, 0x01)},
        {FrameKind::Analytics, Codec::Elements, 0, 0, 0, elements},
        {FrameKind::Video, Codec::H264, 0, 704, 576, {}},  // an empty payload is a frame too
    };
}

TEST(StreamFrame, EveryKindRoundTripsThroughWriterAndReader)
{
    std::vector<uint8_t> stream;
    const std::vector<KindCase> cases = EveryKind();
    for (size_t i = 0; i < cases.size(); ++i) {
        FrameHeader h;
        h.kind = cases[i].kind;
        h.codec = cases[i].codec;
        h.flags = cases[i].flags;
        // Starting near the top of 32 bits shows up a sequence cut short or treated as signed. Ten
        // cases run from 0xFFFFFFF0 to 0xFFFFFFF9 and do not wrap.
        h.sequence = 0xFFFFFFF0u + static_cast<uint32_t>(i);
        // The time needs more than 32 bits, so losing its upper half would fail the check. Steps
        // of 40 ms tell the frames apart: the last one carries 1781308800483.
        h.timeMs = 1781308800123 + static_cast<int64_t>(i) * 40;
        h.format1 = cases[i].format1;
        h.format2 = cases[i].format2;
        AppendFrame(stream, h, cases[i].payload.data(), static_cast<uint32_t>(cases[i].payload.size()));
    }
    // Fed one byte at a time: the reader must cope with any cut.
    CStreamReader reader;
    size_t next = 0;
    FrameView frame;
    for (uint8_t byte : stream) {
        ASSERT_TRUE(reader.Feed(&byte, 1));
        // Next is called until it gives no frame, and each payload is compared before the next
        // call, because it points into the reader's buffer.
        while (reader.Next(&frame) == ReadResult::Frame) {
            // Must stop the test before cases[next] is read, should the reader hand out more
            // frames than were written.
            ASSERT_LT(next, cases.size());
            const KindCase& c = cases[next];
            EXPECT_EQ(frame.header.kind, c.kind);
            EXPECT_EQ(frame.header.codec, c.codec);
            EXPECT_EQ(frame.header.flags, c.flags);
            EXPECT_EQ(frame.header.keyFrame(), (c.flags & kFlagKeyFrame) != 0);
            // With a 64-bit size_t this sum does not wrap at 32 bits. A seventeenth case would
            // expect 0x100000000 here while its header carries 0, so keep to sixteen cases or cast
            // the sum.
            EXPECT_EQ(frame.header.sequence, 0xFFFFFFF0u + next);
            EXPECT_EQ(frame.header.timeMs, 1781308800123 + static_cast<int64_t>(next) * 40);
            EXPECT_EQ(frame.header.format1, c.format1);
            EXPECT_EQ(frame.header.format2, c.format2);
            // An assertion that ends the test, since the next line uses the length to read from
            // the payload pointer.
            ASSERT_EQ(frame.header.length, c.payload.size());
            EXPECT_EQ(std::vector<uint8_t>(frame.payload, frame.payload + frame.header.length), c.payload);
            ++next;
        }
    }
    // The loop checks only frames that arrived; this catches missing ones, and Finish catches
    // bytes left over.
    EXPECT_EQ(next, cases.size());
    EXPECT_TRUE(reader.Finish());
}

TEST(StreamFrame, HeaderBytesFollowTheDocumentedLayout)
{
    FrameHeader h;
    h.kind = FrameKind::Audio;
    h.codec = Codec::G711A;
    h.flags = kFlagKeyFrame;
    // The bytes of the sequence and of the time differ from one another, so a wrong byte order
    // cannot pass. Least significant goes first: 0x04030201 is stored as 01 02 03 04, and 8000,
    // which is 0x1F40, as 40 1F.
    h.sequence = 0x04030201;
    h.timeMs = 0x0000018C0A0B0C0DLL;
    h.format1 = 8000;
    h.format2 = 1;
    const std::vector<uint8_t> payload = {0xAA, 0xBB};
    const std::vector<uint8_t> bytes = EncodeFrame(h, payload.data(), 2);
    const std::vector<uint8_t> expected = {
        'Q',  'S',  'F',  'R',                           // magic
        1,                                               // version
        2,                                               // kind: audio
        1,                                               // flags: key frame
        32,                                              // header size
        16,   0,                                         // codec: G.711 A-law
        0,    0,                                         // reserved
        0x01, 0x02, 0x03, 0x04,                          // sequence
        0x0D, 0x0C, 0x0B, 0x0A, 0x8C, 0x01, 0x00, 0x00,  // UTC ms
        2,    0,    0,    0,                             // payload length
        0x40, 0x1F,                                      // sample rate 8000
        1,    0,                                         // channels
        0xAA, 0xBB,                                      // payload
    };
    EXPECT_EQ(bytes, expected);
}

// A header that is wrong in one field; the reader must stop with an error, never wait for it.
TEST(StreamFrame, BadHeadersStopTheStrictReader)
{
    FrameHeader good;
    good.kind = FrameKind::Video;
    good.codec = Codec::H264;
    // A valid frame without payload, 32 bytes long. A case changes one field of it, so the error
    // can come only from that field.
    const std::vector<uint8_t> base = EncodeFrame(good, nullptr, 0);
    // Offsets count from the start of the header. Time fills bytes 16 to 23, so 0x80 at 23 sets
    // its sign bit; length fills 24 to 27, so 01 00 80 00 reads as 0x00800001, or 8388609. Codec
    // 16 is valid for audio and is refused here because the kind is video.
    struct Case {
        const char* name;
        size_t offset;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"magic", 0, {'X'}},
        {"version", 4, {2}},
        {"kind zero", 5, {0}},
        {"kind unknown", 5, {4}},
        {"header size", 7, {40}},
        {"audio codec on video", 8, {16, 0}},
        {"unknown codec", 8, {99, 0}},
        {"length over the limit", 24, {0x01, 0x00, 0x80, 0x00}},
        {"length 4 GiB - 1", 24, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"negative time", 23, {0x80}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = base;
        // Overwrites in place, so a case must end within the 32 bytes of base; the furthest one
        // ends at 24 + 4 = 28.
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(c.offset));
        CStreamReader reader;
        FrameView frame;
        reader.Feed(bytes.data(), bytes.size());
        // NeedMore would be wrong here: a reader that believed a length of 0xFFFFFFFF would wait
        // for 4 GiB.
        EXPECT_EQ(reader.Next(&frame), ReadResult::Error) << c.name;
        // Sticky: more good frames do not revive it.
        EXPECT_FALSE(reader.Feed(base.data(), base.size())) << c.name;
        EXPECT_EQ(reader.Next(&frame), ReadResult::Error) << c.name;
        EXPECT_TRUE(reader.Failed()) << c.name;
    }
}

TEST(StreamFrame, GarbageIsRefusedAtItsFirstByte)
{
    const std::vector<uint8_t> garbage = Bytes("GET / HTTP/1.0\r\n");
    CStreamReader reader;
    FrameView frame;
    // One byte is enough, since 'G' cannot begin the magic "QSFR". A lone 'Q' would have to give
    // NeedMore instead.
    reader.Feed(garbage.data(), 1);
    EXPECT_EQ(reader.Next(&frame), ReadResult::Error);
}

TEST(StreamFrame, TruncatedFrameWaitsAndIsReportedAtTheEnd)
{
    FrameHeader h;
    const std::vector<uint8_t> payload(1000, 0x11);
    const std::vector<uint8_t> bytes = EncodeFrame(h, payload.data(), 1000);
    // The whole frame is 32 + 1000 = 1032 bytes. The cuts fall inside the magic, one byte short of
    // the header, right after the header, and one byte short of the payload.
    for (size_t cut : {size_t{1}, size_t{31}, size_t{32}, bytes.size() - 1}) {
        CStreamReader reader;
        FrameView frame;
        reader.Feed(bytes.data(), cut);
        EXPECT_EQ(reader.Next(&frame), ReadResult::NeedMore) << cut;
        // Finish tells a stream that broke off from one that ended between frames, which Next
        // alone cannot do as both give NeedMore.
        EXPECT_FALSE(reader.Finish()) << cut;
    }
    // The oversized length claim of a lone header is refused before any payload is awaited.
    FrameHeader big;
    uint8_t header[kFrameHeaderSize];
    big.length = kMaxPayload + 1;
    EncodeFrameHeader(big, header);
    FrameView frame;
    size_t consumed = 0;
    EXPECT_EQ(ParseFrame(header, sizeof(header), &frame, &consumed), ParseResult::Bad);
    // The limit itself is allowed. The header is accepted and only the payload is missing, so the
    // result is NeedMore.
    big.length = kMaxPayload;
    EncodeFrameHeader(big, header);
    EXPECT_EQ(ParseFrame(header, sizeof(header), &frame, &consumed), ParseResult::NeedMore);
}

TEST(StreamFrame, ResyncReaderSkipsToTheNextHeader)
{
    FrameHeader h;
    h.sequence = 5;
    const std::vector<uint8_t> payload = {'Q', 'S', 'F', 'R', 9};  // a magic inside a payload is data
    // Nine bytes of junk with the first three letters of the magic among them: a partial match
    // followed by a wrong byte must be skipped too.
    std::vector<uint8_t> stream = Bytes("xxQSFjunk");
    AppendFrame(stream, h, payload.data(), 5);
    h.sequence = 6;
    AppendFrame(stream, h, payload.data(), 5);
    // Start in the middle of the first frame, as a scan of a file's tail does.
    CStreamReader reader(CStreamReader::Mode::Resync);
    reader.Feed(stream.data(), stream.size());
    FrameView frame;
    ASSERT_EQ(reader.Next(&frame), ReadResult::Frame);
    EXPECT_EQ(frame.header.sequence, 5u);
    // The first frame is consumed whole, so the search does not start again at the magic inside
    // its payload.
    ASSERT_EQ(reader.Next(&frame), ReadResult::Frame);
    EXPECT_EQ(frame.header.sequence, 6u);
    EXPECT_EQ(reader.Next(&frame), ReadResult::NeedMore);
    // Only the nine bytes of junk count as skipped; frames handed out do not.
    EXPECT_EQ(reader.Skipped(), 9u);
}

TEST(StreamFrame, StreamHeadRoundTripsAndPrecedesFrames)
{
    StreamHead head;
    head.videoCodec = Codec::H264;
    head.audioCodec = Codec::G711A;
    head.width = 704;
    head.height = 576;
    head.frameRate = 25;
    head.audioChannels = 1;
    head.audioSampleRate = 8000;
    head.startTimeMs = 1781308800000;
    std::vector<uint8_t> stream = EncodeStreamHead(head);
    ASSERT_EQ(stream.size(), 40u);
    EXPECT_EQ(std::string(stream.begin(), stream.begin() + 4), "QSH2");
    FrameHeader h;
    h.sequence = 1;
    AppendFrame(stream, h, nullptr, 0);

    CStreamReader reader(CStreamReader::Mode::Strict, true);
    reader.Feed(stream.data(), stream.size());
    FrameView frame;
    // One call to Next takes the 40 bytes of the head and goes on to the frame behind them, so the
    // head can be read only after it.
    ASSERT_EQ(reader.Next(&frame), ReadResult::Frame);
    ASSERT_TRUE(reader.HasHead());
    EXPECT_EQ(reader.Head().width, 704);
    EXPECT_EQ(reader.Head().height, 576);
    EXPECT_EQ(reader.Head().frameRate, 25);
    EXPECT_EQ(reader.Head().audioCodec, Codec::G711A);
    EXPECT_EQ(reader.Head().audioSampleRate, 8000u);
    EXPECT_EQ(reader.Head().startTimeMs, 1781308800000);
    EXPECT_EQ(frame.header.sequence, 1u);

    StreamHead out;
    // One byte short of a head must be refused.
    EXPECT_FALSE(DecodeStreamHead(stream.data(), 39, &out));
    stream[8] = 16;  // an audio codec as the video codec
    EXPECT_FALSE(DecodeStreamHead(stream.data(), 40, &out));
    // A frame stands where the head is expected. The first 32 bytes are fewer than the 40 of a
    // head, so the reader waits; the second copy makes 64, and the decoding then fails on them.
    CStreamReader noHead(CStreamReader::Mode::Strict, true);
    noHead.Feed(stream.data() + 40, stream.size() - 40);
    EXPECT_EQ(noHead.Next(&frame), ReadResult::NeedMore);  // 32 bytes: not yet a head's worth
    noHead.Feed(stream.data() + 40, stream.size() - 40);
    EXPECT_EQ(noHead.Next(&frame), ReadResult::Error);
}

TEST(StreamFrame, ElementsMustFillTheirPayloadExactly)
{
    std::vector<uint8_t> payload;
    ASSERT_TRUE(AppendElement(payload, 1, Bytes("abc").data(), 3));
    ASSERT_TRUE(AppendElement(payload, 2, nullptr, 0));
    // The size alone must cause the refusal, as there is no data to read. The payload must stay as
    // it was, which the count of two elements below confirms.
    EXPECT_FALSE(AppendElement(payload, 3, nullptr, 70000));
    std::vector<Element> elements;
    ASSERT_TRUE(DecodeElements(payload.data(), payload.size(), &elements));
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[0].type, 1);
    EXPECT_EQ(elements[0].value, Bytes("abc"));
    EXPECT_TRUE(elements[1].value.empty());
    // Element 2 has no value, so the missing byte cuts into its header. A failed decoding must
    // also empty the list filled by the call before.
    EXPECT_FALSE(DecodeElements(payload.data(), payload.size() - 1, &elements));
    EXPECT_TRUE(elements.empty());
    // One spare byte is no whole element, so the decoder must refuse the payload and not ignore
    // the tail.
    payload.push_back(0);
    EXPECT_FALSE(DecodeElements(payload.data(), payload.size(), &elements));
}

}  // namespace
}  // namespace qelstream
