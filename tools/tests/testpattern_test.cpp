// The simulated cameras' pictures and sound: the 1080p profile encodes to H.264 that decodes at its
// size, the clip starts with a key frame each second, and the tone is A-law. A stream of pictures by
// their time (every profile, started mid-second) decodes without a complaint; its first picture and
// the first of each second are key frames and no other is unless the times jump; every picture is the
// pattern drawn for its time and its time strip reads its time, also from the picture scaled down to
// a cell of a 36-window grid.
extern "C" {
#include <libavcodec/avcodec.h>
}

#include <gtest/gtest.h>

#include <cmath>

#include "tools/simplatform/testpattern.h"
#include "tools/tests/picturedecoder.h"

namespace {

constexpr int64_t kStreamDay = 1781308800;

// The mean absolute difference of a decoded picture's luma and a drawn one's.
double LumaDistance(const DecodedPicture& decoded, const std::vector<uint8_t>& drawn)
{
    double sum = 0;
    for (size_t i = 0; i < decoded.y.size(); ++i) {
        sum += std::abs(static_cast<int>(decoded.y[i]) - static_cast<int>(drawn[i]));
    }
    return decoded.y.empty() ? 1e9 : sum / static_cast<double>(decoded.y.size());
}

// The strip of a decoded picture, read at the picture's size or from a copy scaled to shown (the
// mean of each shown pixel's share of the picture, as a painter's box filter gives it).
bool ScaledStrip(const DecodedPicture& picture, int shownWidth, int shownHeight, uint32_t* time)
{
    return ReadPatternStrip(
        picture.width, picture.height, shownWidth, shownHeight,
        [&](int32_t x, int32_t y) {
            const int x0 = x * picture.width / shownWidth;
            const int x1 = std::max(x0 + 1, (x + 1) * picture.width / shownWidth);
            const int y0 = y * picture.height / shownHeight;
            const int y1 = std::max(y0 + 1, (y + 1) * picture.height / shownHeight);
            int sum = 0;
            for (int yy = y0; yy < y1; ++yy) {
                for (int xx = x0; xx < x1; ++xx) {
                    sum += picture.Luma(xx, yy);
                }
            }
            return sum / ((x1 - x0) * (y1 - y0));
        },
        time);
}

class PatternStreamByProfile : public testing::TestWithParam<const char*> {};

TEST_P(PatternStreamByProfile, DecodesCleanlyWithKeyFramesOnTheSecondAndEachPictureShowsItsTime)
{
    const VideoProfile& profile = *FindVideoProfile(GetParam());
    CPatternStream stream;
    PictureDecoder decoder;
    ASSERT_TRUE(decoder.ok());
    // 2.4 seconds from 613 ms into a second, a picture every 40 ms.
    const int64_t first = kStreamDay * 1000 + 613;
    int keys = 0;
    for (int i = 0; i < 60; ++i) {
        const int64_t timeMs = first + i * 40;
        const EncodedFrame* f = stream.At(profile, "Cam 7", timeMs);
        ASSERT_NE(f, nullptr) << stream.Error();
        const bool secondBegins = timeMs / 1000 != (timeMs - 40) / 1000;
        EXPECT_EQ(f->key, i == 0 || secondBegins) << i;
        keys += f->key ? 1 : 0;
        DecodedPicture picture;
        ASSERT_TRUE(decoder.Decode(f->data.data(), f->data.size(), &picture)) << i;
        EXPECT_LT(LumaDistance(picture, DrawPatternAtTime(profile, "Cam 7", timeMs)), 3.0) << i;
        uint32_t strip = 0;
        ASSERT_TRUE(ScaledStrip(picture, picture.width, picture.height, &strip)) << i;
        EXPECT_EQ(strip, StripTime(timeMs)) << i;
    }
    EXPECT_EQ(keys, 3);
    EXPECT_EQ(decoder.errors(), 0);
}

INSTANTIATE_TEST_SUITE_P(Profiles, PatternStreamByProfile, testing::Values("qcif", "cif", "d1", "1080p"));

TEST(TestPattern, ARateThatDoesNotDivideASecondStillHasKeyFramesOnlyOnTheSecond)
{
    // 12 pictures a second stamped 83 ms apart (as a stream of that rate is): now and then two share a
    // frame's place.
    VideoProfile rate12 = *FindVideoProfile("cif");
    rate12.frameRate = 12;
    CPatternStream stream;
    PictureDecoder decoder;
    const int64_t first = kStreamDay * 1000 + 450;
    for (int i = 0; i < 36; ++i) {
        const int64_t timeMs = first + i * 83;
        const EncodedFrame* f = stream.At(rate12, "twelve", timeMs);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->key, i == 0 || timeMs / 1000 != (timeMs - 83) / 1000) << i;
        DecodedPicture picture;
        ASSERT_TRUE(decoder.Decode(f->data.data(), f->data.size(), &picture)) << i;
        uint32_t strip = 0;
        ASSERT_TRUE(ScaledStrip(picture, picture.width, picture.height, &strip)) << i;
        EXPECT_EQ(strip, StripTime(timeMs)) << i;
        EXPECT_LT(LumaDistance(picture, DrawPatternAtTime(rate12, "twelve", timeMs)), 3.0) << i;
    }
    EXPECT_EQ(decoder.errors(), 0);
}

TEST(TestPattern, AJumpInTimeOrAnotherCameraStartsAtAKeyFrame)
{
    const VideoProfile& cif = *FindVideoProfile("cif");
    CPatternStream stream;
    const int64_t at = kStreamDay * 1000 + 200;
    ASSERT_NE(stream.At(cif, "A", at), nullptr);
    EXPECT_FALSE(stream.At(cif, "A", at + 40)->key);
    EXPECT_TRUE(stream.At(cif, "A", at + 120)->key);  // two pictures left out
    EXPECT_FALSE(stream.At(cif, "A", at + 160)->key);
    EXPECT_FALSE(stream.At(cif, "A", at + 179)->key);  // the same frame's place again
    EXPECT_TRUE(stream.At(cif, "B", at + 200)->key);
    EXPECT_TRUE(stream.At(cif, "A", at - 1000)->key);  // back in time
}

TEST(TestPattern, TheStripReadsFromAPictureScaledToAGridCell)
{
    // A D1 and a CIF picture shown in a cell of 36 windows on a full-HD screen, and in one of 16.
    for (const char* name : {"d1", "cif"}) {
        const VideoProfile& p = *FindVideoProfile(name);
        for (const int64_t timeMs : {kStreamDay * 1000 + 1, kStreamDay * 1000 + 987654, int64_t{0x7FFFFFFF}}) {
            const std::vector<uint8_t> drawn = DrawPatternAtTime(p, "scaled", timeMs);
            DecodedPicture picture;
            picture.width = p.width;
            picture.height = p.height;
            picture.y.assign(drawn.begin(), drawn.begin() + p.width * p.height);
            for (const auto& [w, h] : {std::pair{320, 180}, std::pair{480, 270}}) {
                uint32_t strip = 0;
                ASSERT_TRUE(ScaledStrip(picture, w, h, &strip)) << name << " " << w;
                EXPECT_EQ(strip, StripTime(timeMs));
            }
            // A picture without its marks reads as nothing.
            std::fill(picture.y.begin(), picture.y.end(), 128);
            uint32_t strip = 0;
            EXPECT_FALSE(ScaledStrip(picture, 320, 180, &strip));
        }
    }
}

TEST(TestPattern, FullHdClipDecodesAtItsSize)
{
    const VideoProfile* profile = FindVideoProfile("1080p");
    ASSERT_NE(profile, nullptr);
    std::string error;
    const std::vector<EncodedFrame> clip = EncodeTestClip(*profile, 1, "Camera 1-1-1", 1781308800, &error);
    ASSERT_EQ(clip.size(), 25u) << error;
    EXPECT_TRUE(clip[0].key);
    EXPECT_FALSE(clip[1].key);
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ASSERT_EQ(avcodec_open2(ctx, codec, nullptr), 0);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int pictures = 0;
    for (const EncodedFrame& f : clip) {
        packet->data = const_cast<uint8_t*>(f.data.data());
        packet->size = static_cast<int>(f.data.size());
        ASSERT_EQ(avcodec_send_packet(ctx, packet), 0);
        while (avcodec_receive_frame(ctx, frame) == 0) {
            ++pictures;
            EXPECT_EQ(frame->width, 1920);
            EXPECT_EQ(frame->height, 1080);
        }
    }
    EXPECT_GE(pictures, 20);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
    EXPECT_EQ(FindVideoProfile("4k"), nullptr);
}

TEST(TestPattern, NameAndTimeAreBurntIn)
{
    // The text band differs between two names and two times; the picture stays the same elsewhere.
    const std::vector<uint8_t> a = DrawTestPattern(176, 144, 0, 25, "CAM A", 1781308800);
    const std::vector<uint8_t> b = DrawTestPattern(176, 144, 0, 25, "CAM B", 1781308800);
    const std::vector<uint8_t> c = DrawTestPattern(176, 144, 0, 25, "CAM A", 1781308801);
    ASSERT_EQ(a.size(), 176u * 144u * 3u / 2u);
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    const size_t middle = 176 * 72;  // a row in the middle carries no text
    EXPECT_TRUE(std::equal(a.begin() + middle, a.begin() + middle + 176, b.begin() + middle));
}

TEST(TestPattern, ToneIsALaw)
{
    EXPECT_EQ(LinearToAlaw(0), 0xD5);
    EXPECT_EQ(LinearToAlaw(-1), 0x55);
    EXPECT_EQ(LinearToAlaw(32767), 0xAA);
    EXPECT_EQ(LinearToAlaw(-32768), 0x2A);
    const std::vector<uint8_t> tone = ToneAlaw40ms();
    EXPECT_EQ(tone.size(), 320u);
    EXPECT_EQ(tone[0], 0xD5);  // sin(0)
}

}  // namespace
