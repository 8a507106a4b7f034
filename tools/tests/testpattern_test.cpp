// The simulated cameras' pictures and sound: the 1080p profile encodes to H.264 that decodes at its
// size, the clip starts with a key frame each second, and the tone is A-law.
extern "C" {
#include <libavcodec/avcodec.h>
}

#include <gtest/gtest.h>

#include "tools/simplatform/testpattern.h"

namespace {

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
