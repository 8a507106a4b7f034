// P pictures of copies after a real key frame (libx264): libavcodec decodes them without a complaint
// and every block of each picture is, to the sample, the block of the picture before that it was told
// to copy (luma and chroma, read beyond the edges as the decoder reads them), whatever the moves (the
// skipped blocks and the predicted motion must agree with the decoder's); the parameters of a stream
// they cannot follow are refused, and a broken or cut access unit is refused without harm.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tools/simplatform/h264copy.h"
#include "tools/simplatform/testpattern.h"
#include "tools/tests/picturedecoder.h"

namespace {

constexpr int64_t kCopiesDay = 1781308800;

// The block of `before` that block (col, row) of `after` copies with `move`, sample for sample,
// positions clamped to the picture as the decoder clamps them.
bool BlockIsCopy(const DecodedPicture& before, const DecodedPicture& after, int col, int row, BlockMove move)
{
    const std::vector<uint8_t>* planes[3][2] = {{&before.y, &after.y}, {&before.u, &after.u}, {&before.v, &after.v}};
    for (int p = 0; p < 3; ++p) {
        const int shift = p == 0 ? 0 : 1;
        const int side = 16 >> shift;
        const int width = before.width >> shift;
        const int height = before.height >> shift;
        for (int y = row * side; y < (row + 1) * side; ++y) {
            for (int x = col * side; x < (col + 1) * side; ++x) {
                const int sx = std::clamp(x + (move.dx >> shift), 0, width - 1);
                const int sy = std::clamp(y + (move.dy >> shift), 0, height - 1);
                if ((*planes[p][1])[static_cast<size_t>(y * width + x)] !=
                    (*planes[p][0])[static_cast<size_t>(sy * width + sx)]) {
                    return false;
                }
            }
        }
    }
    return true;
}

// A key frame of the pattern at width x height, encoded by libx264 with `preset` (the key frames'
// own settings are "ultrafast"; the others bring CABAC and the deblocking filter).
std::vector<uint8_t> KeyFrameOf(int width, int height, const char* preset)
{
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    AVCodecContext* ctx = codec != nullptr ? avcodec_alloc_context3(codec) : nullptr;
    std::vector<uint8_t> out;
    if (ctx == nullptr) {
        return out;
    }
    ctx->width = width;
    ctx->height = height;
    ctx->time_base = AVRational{1, 25};
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    ctx->thread_count = 1;
    av_opt_set(ctx->priv_data, "preset", preset, 0);
    av_opt_set(ctx->priv_data, "tune", "zerolatency", 0);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    if (avcodec_open2(ctx, codec, nullptr) == 0 && av_frame_get_buffer(frame, 0) == 0) {
        const std::vector<uint8_t> picture = DrawTestPattern(width, height, 0, 25, "key", kCopiesDay);
        const int widths[3] = {width, width / 2, width / 2};
        const int heights[3] = {height, height / 2, height / 2};
        const uint8_t* planes[3] = {picture.data(), picture.data() + width * height,
                                    picture.data() + width * height + widths[1] * heights[1]};
        for (int p = 0; p < 3; ++p) {
            for (int row = 0; row < heights[p]; ++row) {
                std::memcpy(frame->data[p] + row * frame->linesize[p], planes[p] + row * widths[p],
                            static_cast<size_t>(widths[p]));
            }
        }
        avcodec_send_frame(ctx, frame);
        avcodec_send_frame(ctx, nullptr);
        if (avcodec_receive_packet(ctx, packet) == 0) {
            out.assign(packet->data, packet->data + packet->size);
        }
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    return out;
}

struct KeyFrame {
    std::vector<uint8_t> unit;
    H264Params params;
};

KeyFrame CifKeyFrame()
{
    KeyFrame key;
    std::string error;
    const std::vector<EncodedFrame> clip = EncodeTestClip(*FindVideoProfile("cif"), 1, "copies", kCopiesDay, &error);
    if (!clip.empty() && clip.front().key) {
        key.unit = clip.front().data;
        ReadH264Params(key.unit.data(), key.unit.size(), &key.params, &error);
    }
    return key;
}

// A picture one block wide, where a block's motion is predicted from a single neighbour.
KeyFrame NarrowKeyFrame()
{
    KeyFrame key;
    key.unit = KeyFrameOf(16, 64, "ultrafast");
    std::string error;
    ReadH264Params(key.unit.data(), key.unit.size(), &key.params, &error);
    return key;
}

// Moves of a few kinds, so that neighbours often agree (skipped blocks, predicted motion) and often
// do not: still, the same move as the block to the left or above, or a fresh one (some beyond the
// picture's edge).
std::vector<BlockMove> MixedMoves(const H264Params& p, std::mt19937& random)
{
    std::vector<BlockMove> moves(static_cast<size_t>(p.mbCols * p.mbRows));
    std::uniform_int_distribution<int> kind(0, 3);
    std::uniform_int_distribution<int> step(-40, 40);
    for (int row = 0; row < p.mbRows; ++row) {
        for (int col = 0; col < p.mbCols; ++col) {
            BlockMove& m = moves[static_cast<size_t>(row * p.mbCols + col)];
            switch (kind(random)) {
                case 0:
                    break;
                case 1:
                    m = col > 0 ? moves[static_cast<size_t>(row * p.mbCols + col - 1)] : m;
                    break;
                case 2:
                    m = row > 0 ? moves[static_cast<size_t>((row - 1) * p.mbCols + col)] : m;
                    break;
                default:
                    m = {2 * step(random), 2 * step(random)};
            }
        }
    }
    return moves;
}

// Every block of 40 pictures after a CIF key frame and after one a block wide.
void ExpectCopies(const KeyFrame& key)
{
    ASSERT_FALSE(key.unit.empty());
    const size_t blocks = static_cast<size_t>(key.params.mbCols * key.params.mbRows);
    std::mt19937 random(80);
    // Structured cases first (every block still, all alike, a column apart, a checkerboard), then mixed
    // ones; 40 pictures, past the frame number's wrap.
    std::vector<std::vector<BlockMove>> cases = {
        std::vector<BlockMove>(blocks),
        std::vector<BlockMove>(blocks, BlockMove{4, 0}),
        std::vector<BlockMove>(blocks, BlockMove{-2, 6}),
    };
    std::vector<BlockMove> column(blocks, BlockMove{0, 4});
    std::vector<BlockMove> checker(blocks);
    for (size_t i = 0; i < blocks; ++i) {
        if (i % static_cast<size_t>(key.params.mbCols) == 7) {
            column[i] = {-16, 0};
        }
        checker[i] = (i / static_cast<size_t>(key.params.mbCols) + i) % 2 == 0 ? BlockMove{8, 8} : BlockMove{0, 0};
    }
    cases.push_back(column);
    cases.push_back(checker);
    while (cases.size() < 40) {
        cases.push_back(MixedMoves(key.params, random));
    }
    PictureDecoder decoder;
    ASSERT_TRUE(decoder.ok());
    DecodedPicture before;
    ASSERT_TRUE(decoder.Decode(key.unit.data(), key.unit.size(), &before));
    for (size_t n = 0; n < cases.size(); ++n) {
        const std::vector<uint8_t> unit = WriteCopyPicture(key.params, static_cast<uint32_t>(n + 1), cases[n]);
        ASSERT_FALSE(unit.empty());
        DecodedPicture after;
        ASSERT_TRUE(decoder.Decode(unit.data(), unit.size(), &after)) << "picture " << n;
        int wrong = 0;
        for (int row = 0; row < key.params.mbRows; ++row) {
            for (int col = 0; col < key.params.mbCols; ++col) {
                wrong +=
                    BlockIsCopy(before, after, col, row, cases[n][static_cast<size_t>(row * key.params.mbCols + col)])
                        ? 0
                        : 1;
            }
        }
        EXPECT_EQ(wrong, 0) << "picture " << n;
        before = std::move(after);
    }
    EXPECT_EQ(decoder.errors(), 0);
}

TEST(H264Copy, EveryBlockIsTheBlockOfThePictureBeforeItWasToldToCopy)
{
    const KeyFrame cif = CifKeyFrame();
    EXPECT_EQ(cif.params.mbCols, 22);
    EXPECT_EQ(cif.params.mbRows, 18);
    ExpectCopies(cif);
    const KeyFrame narrow = NarrowKeyFrame();
    EXPECT_EQ(narrow.params.mbCols, 1);
    ExpectCopies(narrow);
}

TEST(H264Copy, FillerIsPassedOver)
{
    const KeyFrame key = CifKeyFrame();
    ASSERT_FALSE(key.unit.empty());
    const std::vector<BlockMove> moves(static_cast<size_t>(key.params.mbCols * key.params.mbRows), BlockMove{6, 2});
    std::vector<uint8_t> padded = WriteCopyPicture(key.params, 1, moves);
    const std::vector<uint8_t> plain = padded;
    AppendH264Filler(&padded, 5000);
    EXPECT_EQ(padded.size(), plain.size() + 5000);
    DecodedPicture keyPicture, fromPlain, fromPadded;
    PictureDecoder a, b;
    ASSERT_TRUE(a.Decode(key.unit.data(), key.unit.size(), &keyPicture));
    ASSERT_TRUE(b.Decode(key.unit.data(), key.unit.size(), &keyPicture));
    ASSERT_TRUE(a.Decode(plain.data(), plain.size(), &fromPlain));
    ASSERT_TRUE(b.Decode(padded.data(), padded.size(), &fromPadded));
    EXPECT_EQ(fromPlain.y, fromPadded.y);
    EXPECT_EQ(fromPlain.u, fromPadded.u);
    EXPECT_EQ(a.errors() + b.errors(), 0);
}

TEST(H264Copy, MovesOfTheWrongCountOrHalfSamplesAreRefused)
{
    H264Params p;
    p.mbCols = 2;
    p.mbRows = 2;
    EXPECT_TRUE(WriteCopyPicture(p, 1, std::vector<BlockMove>(3)).empty());
    EXPECT_TRUE(WriteCopyPicture(p, 1, {{0, 0}, {0, 0}, {1, 0}, {0, 0}}).empty());
    EXPECT_FALSE(WriteCopyPicture(p, 1, std::vector<BlockMove>(4)).empty());
}

TEST(H264Copy, AStreamPicturesOfCopiesCannotFollowIsRefused)
{
    const std::vector<uint8_t> cabac = KeyFrameOf(176, 144, "veryfast");
    ASSERT_FALSE(cabac.empty());
    H264Params p;
    std::string error;
    EXPECT_FALSE(ReadH264Params(cabac.data(), cabac.size(), &p, &error));
    EXPECT_FALSE(error.empty());
    const KeyFrame key = CifKeyFrame();
    ASSERT_FALSE(key.unit.empty());
    // Every cut of a good key frame, and the same with its bytes flipped one at a time in its
    // parameter sets: refused or read, never read out of bounds.
    for (size_t length = 0; length < std::min<size_t>(key.unit.size(), 128); ++length) {
        ReadH264Params(key.unit.data(), length, &p, &error);
        std::vector<uint8_t> flipped(key.unit.begin(), key.unit.begin() + static_cast<std::ptrdiff_t>(length));
        if (!flipped.empty()) {
            flipped.back() ^= 0xFF;
            ReadH264Params(flipped.data(), flipped.size(), &p, &error);
        }
    }
    EXPECT_FALSE(ReadH264Params(key.unit.data(), 4, &p, &error));
    EXPECT_TRUE(ReadH264Params(key.unit.data(), key.unit.size(), &p, &error)) << error;
}

}  // namespace
