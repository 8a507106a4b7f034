/*
 * Checks talk frames byte by byte in both directions, and the prebuffer that holds back received
 * audio before it is played. The building tests go through Build, which runs BuildTalkFrame on a
 * private copy of the block and returns both the frame and the block as the call left it. The
 * parsing tests use built frames or handwritten ones, so an error shared by builder and parser
 * still shows against the literal heads. The prebuffer tests record what reaches the play
 * function, one entry for each call.
 */
#include "logic/talk/talkframe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "logic/amr/amrencode.h"
#include "logic/talk/g711.h"
#include "logic/talk/talkprebuffer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A 440 Hz sine at 8000 samples a second with a peak of 10000, so the G.711 tests meet both signs
// and many magnitudes.
std::vector<int16_t> Tone(size_t count)
{
    std::vector<int16_t> s(count);
    for (size_t i = 0; i < count; ++i)
        s[i] = static_cast<int16_t>(10000 * std::sin(i * 2 * M_PI * 440 / 8000));
    return s;
}

Bytes AsBytes(const std::vector<int16_t>& samples)
{
    Bytes b(samples.size() * 2);
    std::memcpy(b.data(), samples.data(), b.size());
    return b;
}

struct Built {
    Bytes frame;
    Bytes block;  // the block after the call (8-bit PCM is shifted in place)
};

// The block is taken by value, so the in-place shift of 8-bit PCM never reaches the caller's
// bytes. A dropped block returns 0 and so gives an empty frame.
Built Build(TalkEncodeSettings settings, Bytes block)
{
    std::vector<uint8_t> send(kTalkSendBufferSize);
    const size_t n = BuildTalkFrame(settings, block.data(), block.size(), send.data());
    return {Bytes(send.begin(), send.begin() + n), block};
}

TEST(TalkFrame, EightBitPcmIsShiftedToUnsignedBehindItsHead)
{
    const Built b = Build({TALK_CODEC_PCM, 8, nullptr}, {0x00, 0x7F, 0x80, 0xFF});
    // Each payload byte is the input plus 0x80 modulo 256: 0x7F gives 0xFF, and 0x80 wraps to
    // 0x00.
    const Bytes expected = {0x00, 0x00, 0x01, 0xF0, 7, 0x02, 4, 0, 0x80, 0xFF, 0x00, 0x7F};
    EXPECT_EQ(b.frame, expected);
    EXPECT_EQ(b.block, Bytes(expected.begin() + 8, expected.end()));
}

TEST(TalkFrame, WiderPcmIsSentUnchanged)
{
    Bytes block(1024);
    // Since 7 is odd, the pattern runs through all 256 byte values, so a shift or a swap of bytes
    // would be seen.
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(i * 7);
    for (int32_t codec : {int32_t{TALK_CODEC_PCM}, int32_t{TALK_CODEC_PCM_ALT}}) {
        const Built b = Build({codec, 16, nullptr}, block);
        ASSERT_EQ(b.frame.size(), 1032u);
        // The length 1024 is 0x0400, low byte first.
        EXPECT_EQ(Bytes(b.frame.begin(), b.frame.begin() + 8), (Bytes{0x00, 0x00, 0x01, 0xF0, 12, 0x02, 0x00, 0x04}));
        EXPECT_EQ(Bytes(b.frame.begin() + 8, b.frame.end()), block);
    }
}

TEST(TalkFrame, G711BlocksGiveOneByteASample)
{
    const auto samples = Tone(640);
    const Bytes block = AsBytes(samples);
    struct Case {
        int32_t codec;
        uint8_t code;
        // The pointer's type picks the one-sample overload of the encoder, not the one that takes
        // a whole array.
        uint8_t (*encode)(int16_t);
    };
    for (const Case& c :
         {Case{TALK_CODEC_G711A, 14, g711::EncodeALaw}, Case{TALK_CODEC_G711U, 10, g711::EncodeMuLaw}}) {
        SCOPED_TRACE(c.codec);
        const Built b = Build({c.codec, 16, nullptr}, block);
        ASSERT_EQ(b.frame.size(), 648u);
        EXPECT_EQ(Bytes(b.frame.begin(), b.frame.begin() + 8),
                  (Bytes{0x00, 0x00, 0x01, 0xF0, c.code, 0x02, 0x80, 0x02}));
        for (size_t i = 0; i < samples.size(); ++i)
            ASSERT_EQ(b.frame[8 + i], c.encode(samples[i])) << i;
    }
    // An odd byte at the end of a block is not a sample.
    const Built odd = Build({TALK_CODEC_G711A, 16, nullptr}, Bytes(5, 0));
    // Five bytes hold two samples, and a zero sample has the A-law code 0xD5.
    EXPECT_EQ(odd.frame, (Bytes{0x00, 0x00, 0x01, 0xF0, 14, 0x02, 2, 0, 0xD5, 0xD5}));
}

TEST(TalkFrame, AmrBlockGivesOneTenPointTwoFrame)
{
    void* encoder = nullptr;
    ASSERT_EQ(AMR_Encode_Init(&encoder, 0), 0);
    const Built b = Build({TALK_CODEC_AMR, 16, encoder}, AsBytes(Tone(640)));
    // Only the first 160 of the 640 samples are encoded: 8 bytes of head and 27 of AMR.
    ASSERT_EQ(b.frame.size(), 35u);
    // The AMR data opens with its storage frame header: mode 6 shifted left by 3, plus the quality
    // bit 4, is 0x34.
    EXPECT_EQ(Bytes(b.frame.begin(), b.frame.begin() + 9), (Bytes{0x00, 0x00, 0x01, 0xF0, 20, 0x02, 27, 0, 0x34}));
    // Without an encoder, or with less than one frame of samples, the block is dropped.
    EXPECT_TRUE(Build({TALK_CODEC_AMR, 16, nullptr}, AsBytes(Tone(640))).frame.empty());
    // 159 samples are 318 bytes, two short of one AMR frame.
    EXPECT_TRUE(Build({TALK_CODEC_AMR, 16, encoder}, AsBytes(Tone(159))).frame.empty());
    AMR_Encode_Exit(&encoder);
}

TEST(TalkFrame, OtherCodecsAreSentWithoutAHead)
{
    const Bytes block = {1, 2, 3, 4, 5};
    // 77 is in no enumerator and takes the default branch too. The width of 8 bits given here must
    // cause no shift, because only the PCM types look at it.
    for (int32_t codec : {int32_t{TALK_CODEC_G726}, int32_t{TALK_CODEC_G722}, int32_t{TALK_CODEC_102}, int32_t{77}})
        EXPECT_EQ(Build({codec, 8, nullptr}, block).frame, block) << codec;
}

TEST(TalkFrame, CaptureLengthsByCodec)
{
    // 103 and -1 are not codec types of the enum and get the default length.
    const std::pair<int32_t, int> cases[] = {{0, 1024}, {1, 1024},   {2, 1280},  {3, 1280},   {4, 320},
                                             {5, 320},  {101, 1280}, {102, 320}, {103, 1024}, {-1, 1024}};
    for (const auto& [codec, length] : cases)
        EXPECT_EQ(TalkCaptureLength(codec), length) << codec;
}

TEST(TalkFrameParse, ReadsWhatWasBuiltAndDecodesTheTone)
{
    const auto samples = Tone(640);
    const Built b = Build({TALK_CODEC_G711U, 16, nullptr}, AsBytes(samples));
    TalkFrameView view;
    size_t consumed = 0;
    ASSERT_TRUE(ParseTalkFrame(b.frame.data(), b.frame.size(), &view, &consumed));
    EXPECT_EQ(view.code, TALK_FRAME_G711U);
    EXPECT_EQ(view.length, 640u);
    EXPECT_EQ(consumed, 648u);
    std::vector<int16_t> decoded(640);
    ASSERT_EQ(DecodeTalkPayload(view, decoded.data(), decoded.size()), 640);
    // The tolerance follows the sample because mu-law steps widen with the magnitude: 8 near zero,
    // 633 at the peak of 10000.
    for (size_t i = 0; i < samples.size(); ++i)
        ASSERT_NEAR(decoded[i], samples[i], std::abs(samples[i]) / 16 + 8) << i;
}

TEST(TalkFrameParse, RefusesWhatIsNotATalkFrame)
{
    const Bytes good = {0x00, 0x00, 0x01, 0xF0, 14, 0x02, 2, 0, 0xD5, 0xD5};
    TalkFrameView view;
    EXPECT_TRUE(ParseTalkFrame(good.data(), good.size(), &view));
    struct Case {
        size_t index;
        uint8_t value;
    };
    // Each case spoils one byte of the good frame. Code 13 lies between two known codes, and the
    // last two cases claim 3 and 258 payload bytes where only 2 are present.
    for (const Case& c : {Case{0, 1}, Case{2, 0}, Case{3, 0xF1}, Case{4, 13}, Case{5, 3}, Case{6, 3}, Case{7, 1}}) {
        Bytes bad = good;
        bad[c.index] = c.value;
        EXPECT_FALSE(ParseTalkFrame(bad.data(), bad.size(), &view)) << c.index;
    }
    // None of these sizes holds a full head, so the frame must be refused although its first bytes
    // are right.
    for (size_t size = 0; size < 8; ++size)
        EXPECT_FALSE(ParseTalkFrame(good.data(), size, &view)) << size;
    EXPECT_FALSE(ParseTalkFrame(good.data(), 9, &view));  // one payload byte short
    EXPECT_FALSE(ParseTalkFrame(nullptr, 10, &view));
    EXPECT_FALSE(ParseTalkFrame(good.data(), good.size(), nullptr));
}

TEST(TalkFrameParse, PayloadDecodingKnowsItsLimits)
{
    const Bytes pcm8 = {0x00, 0x00, 0x01, 0xF0, 7, 0x02, 3, 0, 0x80, 0xFF, 0x00};
    TalkFrameView view;
    ASSERT_TRUE(ParseTalkFrame(pcm8.data(), pcm8.size(), &view));
    int16_t out[3] = {};
    // The payload has three samples but only two are allowed, so the third is left out rather than
    // reported as an error.
    ASSERT_EQ(DecodeTalkPayload(view, out, 2), 2);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 127 << 8);

    const Bytes oddPcm16 = {0x00, 0x00, 0x01, 0xF0, 12, 0x02, 3, 0, 1, 2, 3};
    // The parser does not look at whether the length suits the codec; the odd byte count is
    // refused only when decoding.
    ASSERT_TRUE(ParseTalkFrame(oddPcm16.data(), oddPcm16.size(), &view));
    EXPECT_EQ(DecodeTalkPayload(view, out, 3), -1);

    const Bytes amr = {0x00, 0x00, 0x01, 0xF0, 20, 0x02, 1, 0, 0x7C};
    // An AMR frame is a valid frame to the parser, but there is no decoder for it here.
    ASSERT_TRUE(ParseTalkFrame(amr.data(), amr.size(), &view));
    EXPECT_EQ(DecodeTalkPayload(view, out, 3), -1);
}

class TalkPrebufferTest : public ::testing::Test {
protected:
    std::vector<Bytes> played_;
    CTalkPrebuffer::PlayFn Sink()
    {
        // The bytes are copied, so played_ stays valid whatever happens to the buffer afterwards.
        // The lambda holds this, so the prebuffer must not outlive the fixture; the tests keep
        // theirs as a local.
        return [this](uint8_t* data, size_t length) { played_.emplace_back(data, data + length); };
    }
};

TEST_F(TalkPrebufferTest, CollectsUntilTheThresholdThenPlaysTheCollectionAndDropsTheTrigger)
{
    CTalkPrebuffer pre(false, Sink());
    Bytes payload(500, 0x11);
    // The third payload arrives with 1000 bytes held and is still collected; the fourth finds 1500
    // and sets off playing.
    for (int i = 0; i < 3; ++i) {
        pre.OnPayload(payload.data(), payload.size());
        EXPECT_TRUE(played_.empty());
    }
    EXPECT_EQ(pre.Collected(), 1500u);
    Bytes trigger(500, 0x22);
    pre.OnPayload(trigger.data(), trigger.size());
    ASSERT_EQ(played_.size(), 1u);
    EXPECT_EQ(played_[0], Bytes(1500, 0x11));
    EXPECT_FALSE(pre.Collecting());

    Bytes next(320, 0x33);
    // Once collecting has ended, a payload goes to the play function at once and whole.
    pre.OnPayload(next.data(), next.size());
    ASSERT_EQ(played_.size(), 2u);
    EXPECT_EQ(played_[1], next);
}

TEST_F(TalkPrebufferTest, EightBitPcmIsShiftedWhenPlayed)
{
    CTalkPrebuffer pre(true, Sink());
    // 1200 bytes are enough for the next payload to start playing, whereas the test below shows
    // that 1100 are not.
    Bytes payload(1200, 0x00);
    pre.OnPayload(payload.data(), payload.size());
    Bytes trigger(10, 0x01);
    pre.OnPayload(trigger.data(), trigger.size());
    Bytes next = {0x00, 0x7F};
    pre.OnPayload(next.data(), next.size());
    ASSERT_EQ(played_.size(), 2u);
    // The shift applies to the collection as well as to payloads played directly: 0x00 comes out
    // as 0x80 in both.
    EXPECT_EQ(played_[0], Bytes(1200, 0x80));
    EXPECT_EQ(played_[1], (Bytes{0x80, 0xFF}));
}

// A large first payload fills the collection up to its room and no further.
TEST_F(TalkPrebufferTest, TakesAtMostItsFreeRoom)
{
    CTalkPrebuffer pre(false, Sink());
    // This stays just under the threshold, so the big payload that follows is still collected
    // instead of being dropped as the trigger.
    Bytes first(1100, 0x01);
    pre.OnPayload(first.data(), first.size());
    Bytes big(60000, 0x02);
    pre.OnPayload(big.data(), big.size());
    EXPECT_EQ(pre.Collected(), CTalkPrebuffer::kCapacity);
    Bytes trigger(1, 0x03);
    pre.OnPayload(trigger.data(), trigger.size());
    ASSERT_EQ(played_.size(), 1u);
    ASSERT_EQ(played_[0].size(), CTalkPrebuffer::kCapacity);
    // Indexes 1099 and 1100 lie on either side of the seam, showing that the second payload was
    // appended without a gap or an overlap.
    EXPECT_EQ(played_[0][1099], 0x01);
    EXPECT_EQ(played_[0][1100], 0x02);
    // Had the trigger been added to the collection, the last byte would be 0x03.
    EXPECT_EQ(played_[0].back(), 0x02);
}

}  // namespace
