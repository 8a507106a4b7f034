// A live window's recording through the player, with either SDK: the SDK's port records the
// stream as it hands it to the player, from the key frame at or before the picture it handed over
// at the start, the stream head first for the second vendor; each piece once, though pieces are
// refused while the source buffer is full (the decoder held by a pause) and fed again; and every
// picture of the file decodes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/test/wait_until.h"
#include "platform/playsdk/playm4.h"
#include "platform/playsdk/psdkport.h"
#include "platform/playsdk/reduzi.h"
#include "platform/playsdk/testclip.h"
#include "platform/stream/streamframe.h"
#include "platform/surface/videosurface.h"
#include "player/cpcmrender.h"
#include "player/ovelaplayer.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

// Decodes a record file's H.264 frames after its head (headSize bytes): the pictures decoded, -1
// on any error.
int DecodedPictures(const std::vector<uint8_t>& file, size_t headSize, std::string* failure)
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> ctx(avcodec_alloc_context3(codec),
                                                                   [](AVCodecContext* c) { avcodec_free_context(&c); });
    std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
    if (!ctx || !packet || !frame || avcodec_open2(ctx.get(), codec, nullptr) < 0) {
        *failure = "no decoder";
        return -1;
    }
    int pictures = 0;
    auto receive = [&]() {
        while (avcodec_receive_frame(ctx.get(), frame.get()) == 0) {
            if (frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT) != 0) {
                *failure = "picture " + std::to_string(pictures) + " is damaged";
                return false;
            }
            ++pictures;
        }
        return true;
    };
    size_t at = headSize;
    bool first = true;
    while (at < file.size()) {
        qelstream::FrameView view;
        size_t used = 0;
        if (qelstream::ParseFrame(file.data() + at, file.size() - at, &view, &used) != qelstream::ParseResult::Frame) {
            *failure = "no frame at byte " + std::to_string(at);
            return -1;
        }
        at += used;
        if (view.header.kind != qelstream::FrameKind::Video)
            continue;
        if (first && !view.header.keyFrame()) {
            *failure = "the first picture is no key frame";
            return -1;
        }
        first = false;
        packet->data = const_cast<uint8_t*>(view.payload);
        packet->size = static_cast<int>(view.header.length);
        if (avcodec_send_packet(ctx.get(), packet.get()) < 0) {
            *failure = "picture " + std::to_string(pictures) + " does not decode";
            return -1;
        }
        if (!receive())
            return -1;
    }
    avcodec_send_packet(ctx.get(), nullptr);
    return receive() ? pictures : -1;
}

class PlayerRecord : public ::testing::TestWithParam<OvelaPlayerProvider> {
protected:
    void SetUp() override
    {
        CPcmRender::setSinkFactory([] { return CPcmRender::makeSilentSink(); });
        COvelaPlayer::startUp();
        dir_ = std::filesystem::temp_directory_path() / ("ovela_record_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        window_ = VideoSurfaceRegistry::instance().create(352, 288);
    }
    void TearDown() override
    {
        VideoSurfaceRegistry::instance().remove(window_);
        COvelaPlayer::cleanUp();
        CPcmRender::setSinkFactory(nullptr);
        std::filesystem::remove_all(dir_);
    }

    std::filesystem::path dir_;
    OvelaHwnd window_ = 0;
};

// Started while the port shows picture 14 (its group began at 10) and paused, so that the source
// buffer fills up and pieces are refused: the file is the head and the stream's frames from 10 to
// the last, each once, and all of it decodes.
TEST_P(PlayerRecord, ARecordHoldsThePlayedStreamFromTheKeyFrameAtOrBeforeThePictureShownAtItsStart)
{
    const OvelaPlayerProvider provider = GetParam();
    const bool second = provider == OVELA_PROVIDER_PLAYCTRL;
    const long port = second ? 431 : 432;
    constexpr int kPictures = 40;
    constexpr int kShownAtStart = 14;
    constexpr int64_t kPeriodMs = 40;
    std::vector<TestPicture> pictures;
    for (int i = 0; i < kPictures; ++i)
        pictures.push_back(MakeCameraPicture(352, 288, i));
    // Lossless pictures of grain: a few of them fill the 1 MiB source buffer.
    const std::vector<std::vector<uint8_t>> units = EncodeH264(pictures, 25, true, 10);
    qelstream::StreamHead head;
    head.videoCodec = qelstream::Codec::H264;
    head.width = 352;
    head.height = 288;
    head.frameRate = 25;
    head.startTimeMs = 1700000000000;
    const std::vector<uint8_t> headBytes = qelstream::EncodeStreamHead(head);
    std::vector<std::vector<uint8_t>> frames;
    for (size_t i = 0; i < units.size(); ++i) {
        qelstream::FrameHeader h;
        h.flags = i % 10 == 0 ? qelstream::kFlagKeyFrame : 0;
        h.sequence = static_cast<uint32_t>(i);
        h.timeMs = head.startTimeMs + static_cast<int64_t>(i) * kPeriodMs;
        h.format1 = 352;
        h.format2 = 288;
        frames.push_back(qelstream::EncodeFrame(h, units[i].data(), static_cast<uint32_t>(units[i].size())));
    }
    auto joined = [&](size_t from, size_t to) {
        std::vector<uint8_t> bytes;
        for (size_t i = from; i < to; ++i)
            bytes.insert(bytes.end(), frames[i].begin(), frames[i].end());
        return bytes;
    };

    // Every picture is played (a file stream): what the port plays is known to the picture.
    if (second)
        PlayM4_SetStreamOpenMode(port, kPsdkStreamFile);
    else
        RDZ_SetStreamOpenMode(port, kPsdkStreamFile);
    const PsdkPort* sdk = PsdkFindPort(second ? PsdkVendor::kSecond : PsdkVendor::kMaker, port);
    COvelaPlayer player(port, provider);
    ASSERT_EQ(player.addWindow(window_), 0);
    std::vector<uint8_t> decodeHead = headBytes;
    ASSERT_EQ(player.setDecodeHead(reinterpret_cast<char*>(decodeHead.data()), 40), 0);
    ASSERT_EQ(player.play(0), 0);
    auto feed = [&](const std::vector<uint8_t>& bytes, const std::function<void(int)>& refused) {
        int refusals = 0;
        for (size_t at = 0; at < bytes.size();) {
            const int piece = static_cast<int>(std::min<size_t>(1400, bytes.size() - at));
            if (player.inputData(reinterpret_cast<const char*>(bytes.data() + at), piece) == 0) {
                at += static_cast<size_t>(piece);
                continue;
            }
            refused(++refusals);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return refusals;
    };
    feed(joined(0, kShownAtStart + 1), [](int) {});
    ASSERT_TRUE(WaitUntil([&] { return sdk->playedMs() == kShownAtStart * kPeriodMs; }));
    // The decoder holds its next picture: the source buffer fills up while the recording runs.
    ASSERT_NE(second ? PlayM4_Pause(port, 1) : RDZ_Pause(port, 1), 0);
    const std::string record = (dir_ / "rec" / "cam.rec").string();
    ASSERT_EQ(player.startRecord(const_cast<char*>(record.c_str()), 0), 0);
    const int refusals = feed(joined(kShownAtStart + 1, frames.size()), [&](int refused) {
        // Fed again once the decoder goes on.
        if (refused == 3)
            ASSERT_NE(second ? PlayM4_Pause(port, 0) : RDZ_Pause(port, 0), 0);
    });
    EXPECT_GE(refusals, 3);
    ASSERT_TRUE(WaitUntil([&] { return sdk->playedMs() == (kPictures - 1) * kPeriodMs; }));
    ASSERT_EQ(player.stopRecord(), 0);

    std::ifstream in(record, std::ios::binary);
    const std::vector<uint8_t> recorded((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The maker's port is opened without the head (the player's stream is its frames alone).
    std::vector<uint8_t> expected = second ? headBytes : std::vector<uint8_t>();
    const std::vector<uint8_t> played = joined(10, frames.size());
    expected.insert(expected.end(), played.begin(), played.end());
    EXPECT_EQ(recorded.size(), expected.size());
    EXPECT_TRUE(recorded == expected);
    std::string failure;
    EXPECT_EQ(DecodedPictures(recorded, second ? headBytes.size() : 0, &failure), kPictures - 10) << failure;
}

INSTANTIATE_TEST_SUITE_P(Sdks, PlayerRecord, ::testing::Values(OVELA_PROVIDER_REDUZI, OVELA_PROVIDER_PLAYCTRL),
                         [](const auto& info) { return info.param == OVELA_PROVIDER_REDUZI ? "Maker" : "Second"; });

}  // namespace
