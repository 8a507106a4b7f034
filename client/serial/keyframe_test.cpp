// Key frames cut out of serial bytes: whole frames in one read or split over reads, garbage,
// wrong sums and frames left unfinished.
#include "client/serial/keyframe.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The codes of the frames a parser finds in reads, with Idle() between reads.
std::vector<int> Codes(const std::vector<Bytes>& reads, size_t* dropped = nullptr)
{
    // One parser serves all the reads, so bytes left over from one carry into the next.
    CKeyFrameParser parser;
    std::vector<KeyFrame> frames;
    for (const Bytes& read : reads) {
        // Only an empty entry stands for silence and calls Idle(). Two filled reads in a row
        // follow each other directly, which lets a split frame finish.
        if (read.empty())
            parser.Idle();
        else
            parser.Feed(read.data(), read.size(), frames);
    }
    std::vector<int> codes;
    for (const KeyFrame& frame : frames)
        codes.push_back(frame.code);
    if (dropped != nullptr)
        *dropped = parser.Dropped();
    return codes;
}

TEST(KeyFrame, EncodedFrameCarriesHeaderPayloadAndSum)
{
    // 0xA8 + 20 + 7 + 1 + 5 = 0xC9
    EXPECT_EQ(EncodeKeyFrame(20, 7, {5}),
              (Bytes{/*start*/ 0xA8, /*code*/ 20, /*parameter*/ 7, /*L*/ 1, 5, /*sum*/ 0xC9}));
    // Without a payload a frame is the four header bytes and the sum.
    EXPECT_EQ(EncodeKeyFrame(3, 0).size(), 5u);
}

TEST(KeyFrameParser, CasesOfReads)
{
    const Bytes camera = EncodeKeyFrame(20, 0);
    const Bytes digit = EncodeKeyFrame(1, 0, {1});
    Bytes badSum = EncodeKeyFrame(21, 0, {3});
    // Flipping some bits of the right sum always gives a different one, so this frame must fail
    // the check.
    badSum.back() ^= 0x55;
    const Bytes full(255, 0x31);
    // The longest payload: its frame is 4 + 255 + 1 = 260 bytes, kKeyFrameMax, and the cut-short
    // case sends the first 100 of them.
    const Bytes longest = EncodeKeyFrame(1, 2, full);
    // In the row of lone start bytes the second and third 0xA8 are taken as code and parameter,
    // not as new starts. Three bytes are still short of a header and no silence follows, so
    // nothing is found and nothing is dropped.
    struct Case {
        const char* name;
        std::vector<Bytes> reads;
        std::vector<int> codes;
        size_t dropped;
    } cases[] = {
        {"two frames in one read", {Join({camera, digit})}, {20, 1}, 0},
        {"wrong sum gives nothing and the next frame works", {Join({badSum, digit})}, {1}, 1},
        {"garbage before the start byte", {Join({Bytes{0x00, 0x13, 0xFF}, digit})}, {1}, 0},
        {"a frame split over reads",
         {Bytes(digit.begin(), digit.begin() + 2), Bytes(digit.begin() + 2, digit.end())},
         {1},
         0},
        {"a header cut short then silence is dropped", {Bytes{0xA8, 20}, {}, camera}, {20}, 1},
        {"a payload cut short then silence is dropped",
         {Bytes(longest.begin(), longest.begin() + 100), {}, digit},
         {1},
         1},
        {"L of 255", {longest}, {1}, 0},
        {"lone start bytes and short reads", {Bytes{0xA8}, Bytes{0xA8, 0xA8}}, {}, 0},
        {"nothing but garbage", {Bytes{1, 2, 3, 4, 5, 6, 7, 8}}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t dropped = 0;
        // Codes() fills dropped, so this has to come before the check of it.
        EXPECT_EQ(Codes(c.reads, &dropped), c.codes);
        EXPECT_EQ(dropped, c.dropped);
    }
}

TEST(KeyFrameParser, PayloadAndParameterComeThrough)
{
    CKeyFrameParser parser;
    std::vector<KeyFrame> frames;
    // The sum runs over a byte here: 168 + 208 + 5 + 3 + 24 = 408, kept as 408 - 256 = 152.
    // Encoder and parser must wrap alike for the frame to come through.
    const Bytes bytes = EncodeKeyFrame(0xD0, 5, {9, 8, 7});
    parser.Feed(bytes.data(), bytes.size(), frames);
    // An assertion, since the lines below read frames[0].
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].parameter, 5);
    EXPECT_EQ(frames[0].payload, (Bytes{9, 8, 7}));
    EXPECT_EQ(parser.Pending(), 0u);
}

TEST(KeyFrameParser, ByteByByteGivesTheSameFrames)
{
    // The two leading 7s are skipped, each in its own Feed() call, before anything is held. The
    // three frames then take 5, 6 and 5 calls, so every boundary inside a frame is crossed.
    const Bytes stream = Join({Bytes{7, 7}, EncodeKeyFrame(19, 0), EncodeKeyFrame(1, 0, {9}), EncodeKeyFrame(3, 0)});
    CKeyFrameParser parser;
    std::vector<KeyFrame> frames;
    for (uint8_t byte : stream)
        parser.Feed(&byte, 1, frames);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[2].code, 3);
}

}  // namespace
