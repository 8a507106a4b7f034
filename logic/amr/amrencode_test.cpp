/*
 * Checks the encoder exports: byte counts and headers of the three packings, equal speech bits
 * across them, silence frames, argument checks, masking and the homing reset. Tone supplies
 * repeatable input, and the fixture gives each of its tests one encoder, while the plain tests
 * create and free their own. An encoder carries state from frame to frame, so the tests that
 * compare output feed separate encoders the same sequence.
 */
#include "logic/amr/amrencode.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

using Samples = std::array<int16_t, kAmrFrameSamples>;
using Frame = std::vector<uint8_t>;

// A 440 Hz sine at 8000 samples a second. Frame n starts at sample n * 160, so successive frames
// join without a phase jump.
Samples Tone(int frame, double amplitude = 8000.0)
{
    Samples s{};
    for (int i = 0; i < kAmrFrameSamples; ++i)
        s[i] = static_cast<int16_t>(amplitude * std::sin((frame * kAmrFrameSamples + i) * 2 * M_PI * 440 / 8000));
    return s;
}

class AmrEncodeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(AMR_Encode_Init(&encoder_, 0), 0); }
    void TearDown() override { AMR_Encode_Exit(&encoder_); }

    // Takes the samples by value because encoding masks them in place. A negative error code fails
    // the expectation and then gives an empty frame instead of a reversed range.
    Frame Encode(Samples s, int mode, int format)
    {
        std::array<uint8_t, 64> out{};
        const int32_t n = AMR_Encode_Frame(encoder_, s.data(), out.data(), mode, format);
        EXPECT_GT(n, 0);
        return Frame(out.begin(), out.begin() + std::max(n, 0));
    }

    void* encoder_ = nullptr;
};

TEST_F(AmrEncodeTest, SpeechFramesHaveTheByteCountsAndHeadersOfEachPacking)
{
    // Mode 4 has 148 speech bits: 1 + 19 = 20 bytes in storage, two more header bytes make 22, and
    // IF2 needs (4 + 148 + 7) / 8 = 19.
    const int storage[] = {13, 14, 16, 18, 20, 21, 27, 32};
    const int header3[] = {15, 16, 18, 20, 22, 23, 29, 34};
    const int if2[] = {13, 14, 16, 18, 19, 21, 26, 31};
    for (int mode = 0; mode < 8; ++mode) {
        SCOPED_TRACE(mode);
        const Frame f0 = Encode(Tone(mode), mode, AMR_FORMAT_STORAGE);
        ASSERT_EQ(static_cast<int>(f0.size()), storage[mode]);
        EXPECT_EQ(f0[0], (mode << 3) | 0x04);

        const Frame f1 = Encode(Tone(mode), mode, AMR_FORMAT_HEADER3);
        ASSERT_EQ(static_cast<int>(f1.size()), header3[mode]);
        EXPECT_EQ(f1[0], (mode << 4) | 0x08 | mode);
        EXPECT_EQ(f1[1], static_cast<uint8_t>(mode << 5));
        EXPECT_EQ(f1[2], 0x00);

        const Frame f2 = Encode(Tone(mode), mode, AMR_FORMAT_IF2);
        ASSERT_EQ(static_cast<int>(f2.size()), if2[mode]);
        EXPECT_EQ(f2[0] & 0x0F, mode);
    }
}

TEST_F(AmrEncodeTest, TheGivenExamplesOfModesSixAndSeven)
{
    const Frame f6 = Encode(Tone(0), AMR_MODE_MR102, AMR_FORMAT_STORAGE);
    ASSERT_EQ(f6.size(), 27u);
    EXPECT_EQ(f6[0], 0x34);
    const Frame f7 = Encode(Tone(1), AMR_MODE_MR122, AMR_FORMAT_STORAGE);
    ASSERT_EQ(f7.size(), 32u);
    EXPECT_EQ(f7[0], 0x3C);
}

// The three packings carry the same speech bits: the header-3 frame repeats the storage bytes, and
// IF2 holds the storage bits shifted behind its four frame-type bits, least significant bit first.
TEST(AmrEncodePacking, ThePackingsCarryTheSameBits)
{
    // One encoder for each packing: coding the same tone three times on one encoder would start
    // each pass from a different state.
    void* encoders[3] = {};
    for (auto*& e : encoders)
        ASSERT_EQ(AMR_Encode_Init(&e, 0), 0);
    for (int frame = 0; frame < 5; ++frame) {
        Frame out[3];
        for (int format = 0; format < 3; ++format) {
            Samples s = Tone(frame);
            std::array<uint8_t, 64> buf{};
            const int32_t n = AMR_Encode_Frame(encoders[format], s.data(), buf.data(), AMR_MODE_MR795, format);
            ASSERT_GT(n, 0);
            out[format].assign(buf.begin(), buf.begin() + n);
        }
        EXPECT_TRUE(std::equal(out[0].begin() + 1, out[0].end(), out[1].begin() + 3));
        // MR795 has 159 speech bits. Bit 4, for example, is bit 3 of storage byte 1 and lands at
        // position 8, the lowest bit of IF2 byte 1.
        for (int i = 0; i < 159; ++i) {
            const int storageBit = (out[0][1 + i / 8] >> (7 - i % 8)) & 1;
            const int pos = 4 + i;
            ASSERT_EQ((out[2][pos / 8] >> (pos % 8)) & 1, storageBit) << "bit " << i;
        }
    }
    for (auto*& e : encoders)
        AMR_Encode_Exit(&e);
}

TEST(AmrEncodeDtx, SilenceGivesSidAndNoDataFramesInEveryPacking)
{
    struct Case {
        int format;
        size_t sid;
        uint8_t sidHead;
        uint8_t sidMask;
        uint8_t noData;
    };
    // SID is frame type 8 with 39 bits, so storage takes 1 + 5 = 6 bytes and starts with 8 << 3 |
    // 0x04 = 0x44. The IF2 mask drops the high nibble, which already holds speech bits.
    for (const Case& c : {Case{0, 6, 0x44, 0xFF, 0x7C}, Case{1, 8, 0x88, 0xFF, 0xF0}, Case{2, 6, 0x08, 0x0F, 0x0F}}) {
        SCOPED_TRACE(c.format);
        void* e = nullptr;
        // The high bit must be ignored, and the low 16 bits, here 1, turn DTX on.
        ASSERT_EQ(AMR_Encode_Init(&e, 0x10000 | 1), 0);
        std::vector<Frame> frames;
        for (int frame = 0; frame < 10; ++frame) {
            Samples s = frame < 2 ? Tone(frame) : Samples{};
            std::array<uint8_t, 64> buf{};
            const int32_t n =
                AMR_Encode_Frame(e, s.data(), buf.data(), frame < 2 ? AMR_MODE_MR102 : AMR_MODE_DTX, c.format);
            ASSERT_GT(n, 0);
            frames.emplace_back(buf.begin(), buf.begin() + n);
        }
        AMR_Encode_Exit(&e);
        int sid = 0;
        int noData = 0;
        for (const Frame& f : frames) {
            if (f.size() == c.sid && (f[0] & c.sidMask) == c.sidHead)
                ++sid;
            if (f.size() == 1 && f[0] == c.noData)
                ++noData;
        }
        // The encoder decides which silent frames carry a descriptor, so at least one of each kind
        // is asked for.
        EXPECT_GE(sid, 1);
        EXPECT_GE(noData, 1);
    }
}

TEST(AmrEncodeArguments, ChecksRunInOrderBeforeAnySampleIsRead)
{
    void* e = nullptr;
    ASSERT_EQ(AMR_Encode_Init(&e, 0), 0);
    Samples s = Tone(0);
    const Samples before = s;
    uint8_t out[64];
    struct Case {
        void* encoder;
        int16_t* speech;
        uint8_t* out;
        int mode;
        int format;
        uint32_t code;
    };
    // The first four rows leave the arguments behind the one under test wrong as well, so the code
    // returned shows which check ran first.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, 9, 3, AMR_ENCODE_NO_ENCODER}, {e, nullptr, nullptr, 9, 3, AMR_ENCODE_NO_INPUT},
        {e, s.data(), nullptr, 9, 3, AMR_ENCODE_NO_OUTPUT},       {e, s.data(), out, 9, 3, AMR_ENCODE_BAD_MODE},
        {e, s.data(), out, -1, 0, AMR_ENCODE_BAD_MODE},           {e, s.data(), out, 0, 3, AMR_ENCODE_BAD_FORMAT},
        {e, s.data(), out, 8, -1, AMR_ENCODE_BAD_FORMAT},
    };
    for (const Case& c : cases) {
        const int32_t r = AMR_Encode_Frame(c.encoder, c.speech, c.out, c.mode, c.format);
        EXPECT_EQ(static_cast<uint32_t>(r), c.code);
        EXPECT_LT(r, 0);
    }
    // Masking would have changed the tone, so equality shows that the refused calls stopped before
    // it.
    EXPECT_EQ(s, before);
    AMR_Encode_Exit(&e);
}

TEST(AmrEncodeArguments, InitWithoutAVariableFails)
{
    EXPECT_EQ(static_cast<uint32_t>(AMR_Encode_Init(nullptr, 0)), AMR_ENCODE_INIT_FAILED);
}

TEST(AmrEncodeArguments, ExitTwiceIsHarmlessAndTheEncoderIsThenGone)
{
    void* e = nullptr;
    ASSERT_EQ(AMR_Encode_Init(&e, 0), 0);
    void* kept = e;
    EXPECT_EQ(AMR_Encode_Exit(&e), 0);
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(AMR_Encode_Exit(&e), 0);
    EXPECT_EQ(AMR_Encode_Exit(nullptr), 0);
    Samples s = Tone(0);
    uint8_t out[64];
    EXPECT_EQ(static_cast<uint32_t>(AMR_Encode_Frame(e, s.data(), out, 6, 0)), AMR_ENCODE_NO_ENCODER);
    (void)kept;
}

TEST(AmrEncodeSamples, InputIsMaskedToThirteenBitsInPlace)
{
    void* e = nullptr;
    ASSERT_EQ(AMR_Encode_Init(&e, 0), 0);
    Samples s{};
    // The odd step of 37 runs through every value of the low three bits; the first sample, -3001,
    // becomes -3008.
    for (int i = 0; i < kAmrFrameSamples; ++i)
        s[i] = static_cast<int16_t>(i * 37 - 3001);
    Samples expected = s;
    for (auto& v : expected)
        v = static_cast<int16_t>(v & 0xFFF8);
    uint8_t out[64];
    EXPECT_EQ(AMR_Encode_Frame(e, s.data(), out, 7, 0), 32);
    EXPECT_EQ(s, expected);
    AMR_Encode_Exit(&e);
}

TEST(AmrEncodeSamples, AHomingFrameLeavesTheEncoderAsIfJustCreated)
{
    auto encodeRun = [](void* e) {
        std::vector<Frame> frames;
        for (int frame = 0; frame < 4; ++frame) {
            Samples s = Tone(frame, 5000 + 1000 * frame);
            uint8_t out[64];
            const int32_t n = AMR_Encode_Frame(e, s.data(), out, AMR_MODE_MR122, 0);
            frames.emplace_back(out, out + std::max(n, 0));
        }
        return frames;
    };
    void* fresh = nullptr;
    void* used = nullptr;
    ASSERT_EQ(AMR_Encode_Init(&fresh, 0), 0);
    ASSERT_EQ(AMR_Encode_Init(&used, 0), 0);
    const auto reference = encodeRun(fresh);
    // Moves this encoder away from its initial state; without it the final comparison would prove
    // nothing about the reset.
    encodeRun(used);

    Samples homing;
    homing.fill(0x0008);
    uint8_t out[64];
    EXPECT_EQ(AMR_Encode_Frame(used, homing.data(), out, AMR_MODE_MR122, 0), 32);
    EXPECT_EQ(out[0], 0x3C);
    EXPECT_EQ(encodeRun(used), reference);

    AMR_Encode_Exit(&fresh);
    AMR_Encode_Exit(&used);
}

}  // namespace
