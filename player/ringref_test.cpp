// The player's ring keeps decoded pictures as the decoder's own, by reference, and the windows
// get frames that refer to them: a real port decodes a real clip into it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/test/wait_until.h"
#include "platform/playsdk/framepaint.h"
#include "platform/playsdk/mediadecoder.h"
#include "platform/playsdk/testclip.h"
#include "platform/playsdk/yuvpixels.h"
#include "platform/surface/videosurface.h"
#include "player/cmyplayerimp.h"
#include "player/cvideotimer.h"

namespace {

class ManualClock : public IFrameClock {
public:
    int64_t now() override { return 1; }
    int64_t frequency() override { return 1000; }
};

class RingRefTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CVideoTimerService::install(CVideoTimerService::createManual(1, &clock_));
        surface_ = std::make_shared<VideoSurface>(0, 0);  // a hidden window
        wnd_ = VideoSurfaceRegistry::instance().add(surface_);
        for (int i = 0; i < 9; ++i) {
            pictures_.push_back(MakePatternPicture(352, 288, i));
        }
        for (const auto& unit : EncodeH264(pictures_, 25, true, 9)) {
            stream_.insert(stream_.end(), unit.begin(), unit.end());
        }
    }
    void TearDown() override
    {
        VideoSurfaceRegistry::instance().remove(wnd_);
        CVideoTimerService::uninstall();
    }
    // Feeds the clip, a key picture and eight more, and waits until eight pictures fill the ring:
    // the last access unit stays in the decoder's parser until the bytes of another one come.
    void fill(CMyPlayerImp& player)
    {
        for (size_t at = 0; at < stream_.size();) {
            int piece = static_cast<int>(std::min<size_t>(1400, stream_.size() - at));
            if (player.inputData(reinterpret_cast<const char*>(stream_.data() + at), piece) == 0) {
                at += static_cast<size_t>(piece);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        ASSERT_TRUE(WaitUntil([&] { return player.pacing().available == 8; }));
    }

    ManualClock clock_;
    std::shared_ptr<VideoSurface> surface_;
    OvelaHwnd wnd_ = 0;
    std::vector<TestPicture> pictures_;
    std::vector<uint8_t> stream_;
};

TEST_F(RingRefTest, DecodedPicturesAreKeptByReferenceAndShownWithoutACopy)
{
    const size_t before = HeldDecodedPictures();
    std::shared_ptr<const VideoFrame> second;
    {
        CMyPlayerImp player(560, OVELA_PROVIDER_REDUZI);
        ASSERT_EQ(player.addWindow(wnd_), 0);
        ASSERT_EQ(player.play(0), 0);
        fill(player);
        ASSERT_EQ(player.pacing().depth, 8);
        // Every picture in the ring is the decoder's own, and no more than its slots are held.
        EXPECT_EQ(HeldDecodedPictures(), before + 8);

        // A snapshot of the picture due next, made from the decoder's picture.
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("ringref_test_" + std::to_string(getpid()));
        const std::string bmp = (dir / "first.bmp").string();
        ASSERT_EQ(player.snapPicture(bmp.c_str(), OVELA_PIC_BMP), 0);
        std::ifstream in(bmp, std::ios::binary);
        std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<uint8_t> want(352 * 288 * 3);
        const uint8_t* y = pictures_[0].i420.data();
        ConvertI420ToBgr24BottomUp(y, y + 352 * 288, y + 352 * 288 * 5 / 4, 352, 288, want.data(), 352 * 3);
        ASSERT_EQ(file.size(), 54 + want.size());
        EXPECT_TRUE(std::equal(want.begin(), want.end(), file.begin() + 54));
        std::filesystem::remove_all(dir);

        // Hidden, the due picture is passed without being shown.
        player.frameTick(0);
        EXPECT_EQ(surface_->publishedCount(), 0u);
        EXPECT_EQ(HeldDecodedPictures(), before + 8);

        // Shown: the window gets a frame that refers to the decoder's picture; nothing is copied.
        // The slot passed before it (the hidden one's) lets go of its picture.
        surface_->setSize(352, 288);
        player.frameTick(0);
        ASSERT_EQ(surface_->publishedCount(), 1u);
        auto shown = surface_->latestFrame();
        EXPECT_TRUE(shown->data.empty());
        EXPECT_TRUE(shown->owner);
        EXPECT_EQ(shown->i420Bytes(), pictures_[1].i420);
        EXPECT_EQ(HeldDecodedPictures(), before + 7);
        // Painted at a cell's size, with and without a display region, as the same picture copied.
        VideoFrame copy;
        copy.format = VideoFrame::kI420;
        copy.width = 352;
        copy.height = 288;
        copy.data = pictures_[1].i420;
        FramePainter painter;
        std::vector<uint32_t> got, wanted;
        ASSERT_TRUE(painter.paint(*shown, 176, 144, &got));
        ASSERT_TRUE(painter.paint(copy, 176, 144, &wanted));
        EXPECT_EQ(got, wanted);
        const OVELA_RECT region{100, 50, 300, 250};
        ASSERT_EQ(player.setDisplayRegion(&region, wnd_, 1), 1);
        player.frameTick(0);
        second = surface_->latestFrame();
        EXPECT_TRUE(second->data.empty());
        EXPECT_EQ(second->srcLeft, 100);
        EXPECT_EQ(second->srcBottom, 250);
        copy.data = pictures_[2].i420;
        SetFrameSource(copy, &region);
        ASSERT_TRUE(painter.paint(*second, 120, 90, &got));
        ASSERT_TRUE(painter.paint(copy, 120, 90, &wanted));
        EXPECT_EQ(got, wanted);
        ASSERT_EQ(player.setDisplayRegion(nullptr, wnd_, 0), 1);

        // A new ring lets go of its pictures; the frames shown keep theirs, unchanged.
        ASSERT_EQ(player.setBufferSize(8), 0);
        EXPECT_EQ(HeldDecodedPictures(), before + 2);
        EXPECT_EQ(shown->i420Bytes(), pictures_[1].i420);
        shown.reset();

        // Pictures a shown window gets are kept by reference too: the last picture of the first
        // clip, then the second clip's; the window's frame of the old ring goes when it is replaced.
        fill(player);
        EXPECT_EQ(HeldDecodedPictures(), before + 8 + 1);
        player.frameTick(0);
        ASSERT_EQ(surface_->publishedCount(), 3u);
        EXPECT_EQ(surface_->latestFrame()->i420Bytes(), pictures_[8].i420);
        // The ring's (one shown) and second; when the port hands its next picture into the slot
        // the tick freed (it may, on a loaded machine, before this looks), the shown frame keeps
        // the picture that slot held.
        EXPECT_TRUE(WaitUntil([&] {
            const size_t held = HeldDecodedPictures();
            return held == before + 8 + 1 + (player.pacing().available == 8 ? 1 : 0);
        })) << HeldDecodedPictures() - before
            << " held, " << player.pacing().available << " available";
    }
    // The port is closed: the frames the window and the test hold still show their pictures.
    EXPECT_EQ(HeldDecodedPictures(), before + 2);
    EXPECT_EQ(surface_->latestFrame()->i420Bytes(), pictures_[8].i420);
    EXPECT_EQ(second->i420Bytes(), pictures_[2].i420);
    FramePainter painter;
    std::vector<uint32_t> pixels;
    EXPECT_TRUE(painter.paint(*second, 64, 48, &pixels));
    second.reset();
    surface_->publish(surface_->acquireFrame());
    EXPECT_EQ(HeldDecodedPictures(), before);
}

// Where the player changes the picture it keeps a copy of its own: a turned picture is copied
// into the ring and turned for the window, nothing of the decoder's is held.
TEST_F(RingRefTest, TurnedPicturesAreThePlayersOwnCopies)
{
    const size_t before = HeldDecodedPictures();
    surface_->setSize(352, 288);
    {
        CMyPlayerImp player(562, OVELA_PROVIDER_REDUZI);
        ASSERT_EQ(player.addWindow(wnd_), 0);
        ASSERT_EQ(player.setRotateAngle(1), 1);
        ASSERT_EQ(player.play(0), 0);
        fill(player);
        EXPECT_EQ(HeldDecodedPictures(), before);
        player.frameTick(0);
        auto frame = surface_->latestFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_FALSE(frame->owner);
        EXPECT_EQ(frame->width, 288);
        EXPECT_EQ(frame->height, 352);
        // the bottom-left source pixel is the top-left one after a quarter turn clockwise
        EXPECT_EQ(frame->i420Planes().plane[0][0], pictures_[0].i420[static_cast<size_t>(287) * 352]);
    }
    EXPECT_EQ(HeldDecodedPictures(), before);
}

// A burst decoded faster than it is shown fills the ring; as its pictures are passed, the ring
// keeps the decoder's pictures still waiting and the one passed last (a snapshot's when none
// waits), not every slot until the port writes it again: a moment of falling behind does not make
// the decoder hold its whole ring.
TEST_F(RingRefTest, PassedSlotsLetGoOfTheirPictures)
{
    const size_t before = HeldDecodedPictures();
    surface_->setSize(352, 288);
    {
        CMyPlayerImp player(563, OVELA_PROVIDER_REDUZI);
        ASSERT_EQ(player.addWindow(wnd_), 0);
        ASSERT_EQ(player.play(0), 0);
        fill(player);
        EXPECT_EQ(HeldDecodedPictures(), before + 8);
        // held: the pictures waiting, the one passed last and, when that one was late, the older
        // picture the window still shows.
        struct Step {
            int late;
            int waiting;
            size_t held;
            size_t shown;  // the picture the window shows
        };
        const Step steps[] = {{0, 7, 8, 0}, {0, 6, 7, 1}, {0, 5, 6, 2}, {1, 4, 6, 2},
                              {0, 3, 4, 4}, {0, 2, 3, 5}, {0, 1, 2, 6}, {0, 0, 1, 7}};
        for (const Step& step : steps) {
            SCOPED_TRACE(::testing::Message() << "picture " << 8 - step.waiting - 1 << (step.late ? " late" : ""));
            player.frameTick(step.late);
            EXPECT_EQ(player.pacing().available, step.waiting);
            EXPECT_EQ(HeldDecodedPictures(), before + step.held);
            ASSERT_NE(surface_->latestFrame(), nullptr);
            EXPECT_EQ(surface_->latestFrame()->i420Bytes(), pictures_[step.shown].i420);
        }
        // The picture passed last is still the snapshot's.
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("ringref_test_" + std::to_string(getpid()));
        const std::string bmp = (dir / "last.bmp").string();
        ASSERT_EQ(player.snapPicture(bmp.c_str(), OVELA_PIC_BMP), 0);
        std::ifstream in(bmp, std::ios::binary);
        std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<uint8_t> want(352 * 288 * 3);
        const uint8_t* y = pictures_[7].i420.data();
        ConvertI420ToBgr24BottomUp(y, y + 352 * 288, y + 352 * 288 * 5 / 4, 352, 288, want.data(), 352 * 3);
        ASSERT_EQ(file.size(), 54 + want.size());
        EXPECT_TRUE(std::equal(want.begin(), want.end(), file.begin() + 54));
        std::filesystem::remove_all(dir);
    }
    // The window's frame keeps the picture it shows.
    EXPECT_EQ(HeldDecodedPictures(), before + 1);
    EXPECT_EQ(surface_->latestFrame()->i420Bytes(), pictures_[7].i420);
    surface_->publish(surface_->acquireFrame());
    EXPECT_EQ(HeldDecodedPictures(), before);
}

TEST_F(RingRefTest, ClosingThePlayerReleasesThePicturesItsRingHolds)
{
    const size_t before = HeldDecodedPictures();
    {
        CMyPlayerImp player(561, OVELA_PROVIDER_REDUZI);
        ASSERT_EQ(player.addWindow(wnd_), 0);
        ASSERT_EQ(player.play(0), 0);
        fill(player);
        EXPECT_EQ(HeldDecodedPictures(), before + 8);
    }
    EXPECT_EQ(HeldDecodedPictures(), before);
}

}  // namespace
