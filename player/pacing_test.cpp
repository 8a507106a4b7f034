#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/test/wait_until.h"
#include "platform/playsdk/testclip.h"
#include "platform/surface/videosurface.h"
#include "player/caudiothread.h"
#include "player/cmyplayerimp.h"
#include "player/cvideotimer.h"

namespace {

class ManualClock : public IFrameClock {
public:
    int64_t now() override { return now_; }
    int64_t frequency() override { return 1000; }
    int64_t now_ = 1;
};

class PacingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CVideoTimerService::install(CVideoTimerService::createManual(1, &clock_));
        surface_ = std::make_shared<VideoSurface>(16, 16);
        wnd_ = VideoSurfaceRegistry::instance().add(surface_);
    }
    void TearDown() override
    {
        VideoSurfaceRegistry::instance().remove(wnd_);
        CVideoTimerService::uninstall();
    }
    // One decoded 16 x 16 picture whose luma is its number.
    void feed(CMyPlayerImp& player, int number, int rate = 25, int w = 16, int h = 16)
    {
        TestPicture p = MakeFlatPicture(w, h, static_cast<uint8_t>(number), 128, 128);
        PSDK_FRAME_INFO info{w, h, number * 40, PSDK_FRAME_I420, rate};
        player.decoded(reinterpret_cast<char*>(p.i420.data()), static_cast<long>(p.i420.size()), info);
    }
    uint64_t shown() const { return surface_->publishedCount(); }
    int shownLuma() const { return surface_->latestFrame()->i420Planes().plane[0][0]; }

    ManualClock clock_;
    std::shared_ptr<VideoSurface> surface_;
    OvelaHwnd wnd_ = 0;
};

TEST_F(PacingTest, TheFirstPictureShowsWhenHalfTheRingIsFull)
{
    CMyPlayerImp player(301, OVELA_PROVIDER_REDUZI);
    ASSERT_EQ(player.addWindow(wnd_), 0);
    for (int i = 1; i <= 3; ++i) {
        feed(player, i);
        player.frameTick(0);
        EXPECT_EQ(shown(), 0u) << i;
    }
    feed(player, 4);
    player.frameTick(0);
    EXPECT_EQ(shown(), 1u);
    EXPECT_EQ(shownLuma(), 1);
    EXPECT_FALSE(player.pacing().preBuffering);
    // After the pre-buffering an underrun resumes with the next single picture.
    player.frameTick(0);
    player.frameTick(0);
    player.frameTick(0);
    EXPECT_EQ(shown(), 4u);
    player.frameTick(0);
    EXPECT_EQ(shown(), 4u);
    feed(player, 5);
    player.frameTick(0);
    EXPECT_EQ(shown(), 5u);
    EXPECT_EQ(shownLuma(), 5);
}

// The frame tick starts when the pre-buffer is full, not at the period's next due time.
TEST_F(PacingTest, TheFrameTickStartsWhenThePreBufferFills)
{
    CMyPlayerImp player(303, OVELA_PROVIDER_REDUZI);
    ASSERT_EQ(player.addWindow(wnd_), 0);
    ASSERT_EQ(player.play(wnd_), 0);
    CVideoTimerService* service = CVideoTimerService::current();
    service->runWorker(0);  // the first tick finds nothing buffered
    for (int i = 1; i <= 3; ++i) {
        clock_.now_ += 7;
        feed(player, i);
        service->runWorker(0);
    }
    EXPECT_EQ(shown(), 0u);
    clock_.now_ += 7;  // 28 ms after the first tick: the next one is due at 41
    feed(player, 4);
    service->runWorker(0);
    ASSERT_EQ(shown(), 1u);
    EXPECT_EQ(shownLuma(), 1);
}

// A tick that finds nothing to show rests the timer (no wake-ups while the stream is silent); the
// next picture wakes it, and it is shown at the next due time of the timer's grid of periods.
TEST_F(PacingTest, APlayerWithNothingToShowRestsItsTimerUntilAPictureComes)
{
    CMyPlayerImp player(311, OVELA_PROVIDER_REDUZI);
    ASSERT_EQ(player.addWindow(wnd_), 0);
    ASSERT_EQ(player.play(wnd_), 0);
    CVideoTimerService* service = CVideoTimerService::current();
    service->runWorker(0);  // nothing buffered yet
    EXPECT_TRUE(player.pacing().timerIdle);
    for (int i = 1; i <= 4; ++i) {
        feed(player, i);
    }
    EXPECT_FALSE(player.pacing().timerIdle);  // the full pre-buffer restarted it
    const int64_t start = clock_.now_;
    for (int ms = 0; ms < 400; ++ms) {
        service->runWorker(0);
        clock_.now_++;
    }
    EXPECT_EQ(shown(), 4u);
    EXPECT_TRUE(player.pacing().timerIdle);
    clock_.now_ += 1000;  // a silent second
    feed(player, 9);
    EXPECT_FALSE(player.pacing().timerIdle);
    // Due on the grid that began at the restart: the first multiple of 40 ms from it not yet past.
    const int64_t due = start + (clock_.now_ - start + 39) / 40 * 40;
    while (shown() == 4u && clock_.now_ <= due + 1) {
        service->runWorker(0);
        if (shown() == 4u) {
            clock_.now_++;
        }
    }
    EXPECT_EQ(shown(), 5u);
    EXPECT_EQ(shownLuma(), 9);
    EXPECT_EQ(clock_.now_, due);
}

// A playing window that stops showing pictures (hidden, of no size, paused, taken away) rests its
// player's timer: over many decoded pictures the worker has nothing due, nothing is shown and only
// the newest picture is kept. When a window shows again the timer is due at once and shows that
// newest picture; pacing resumes from there, every picture shown, none dropped late.
TEST_F(PacingTest, APlayerWhoseWindowsShowNothingRestsItsTimerUntilOneShows)
{
    struct Case {
        const char* name;
        std::function<void(CMyPlayerImp&)> hide;
        std::function<void(CMyPlayerImp&)> show;
    };
    const Case cases[] = {
        {"of no size", [&](CMyPlayerImp&) { surface_->setSize(0, 0); },
         [&](CMyPlayerImp&) { surface_->setSize(16, 16); }},
        {"of no height", [&](CMyPlayerImp&) { surface_->setSize(16, 0); },
         [&](CMyPlayerImp&) { surface_->setSize(16, 16); }},
        {"its window hidden", [&](CMyPlayerImp&) { surface_->setShown(false); },
         [&](CMyPlayerImp&) { surface_->setShown(true); }},
        {"paused", [&](CMyPlayerImp& p) { p.pause(wnd_); }, [&](CMyPlayerImp& p) { p.play(wnd_); }},
        {"taken away", [&](CMyPlayerImp& p) { p.removeWindow(wnd_); }, [&](CMyPlayerImp& p) { p.addWindow(wnd_); }},
    };
    CVideoTimerService* service = CVideoTimerService::current();
    long port = 340;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        surface_->setSize(16, 16);
        CMyPlayerImp player(port++, OVELA_PROVIDER_REDUZI);
        ASSERT_EQ(player.addWindow(wnd_), 0);
        ASSERT_EQ(player.play(wnd_), 0);
        int fed = 0;
        // A source at 25 pictures a second; the worker looks every millisecond.
        const auto run = [&](int ms) {
            for (int i = 0; i < ms; ++i) {
                if (i % 40 == 0) {
                    feed(player, ++fed);
                }
                service->runWorker(0);
                clock_.now_++;
            }
        };
        for (int i = 0; i < 4; ++i) {
            feed(player, ++fed);
        }
        run(400);
        ASSERT_GT(shown(), 0u);
        c.hide(player);
        run(40);  // the next due tick finds no window that shows
        ASSERT_TRUE(player.pacing().timerHidden);
        const uint64_t shownHidden = shown();
        // Twenty pictures decoded meanwhile: the worker never has anything due (it sleeps), nothing
        // is shown, and the newest picture alone is kept.
        for (int i = 0; i < 800; ++i) {
            if (i % 40 == 0) {
                feed(player, ++fed);
            }
            service->runWorker(0);
            ASSERT_EQ(service->wakeAt(0), CVideoTimerService::kNoWake) << i;
            clock_.now_++;
        }
        EXPECT_EQ(shown(), shownHidden);
        EXPECT_EQ(player.pacing().available, 1);
        EXPECT_TRUE(player.pacing().timerHidden);
        // Shown again: due at once, with the newest picture.
        c.show(player);
        EXPECT_FALSE(player.pacing().timerHidden);
        EXPECT_EQ(service->wakeAt(0), 0);
        service->runWorker(0);
        ASSERT_EQ(shown(), shownHidden + 1);
        EXPECT_EQ(shownLuma(), fed);
        // Pacing resumes: every picture fed from here is shown, in order, none dropped as late.
        const uint64_t shownAgain = shown();
        const int fedAgain = fed;
        run(400);
        EXPECT_EQ(shown() - shownAgain + static_cast<uint64_t>(player.pacing().available),
                  static_cast<uint64_t>(fed - fedAgain));
        EXPECT_GE(shownLuma(), fed - 1);
        EXPECT_FALSE(player.pacing().timerHidden);
    }
}

// With the real frame-timer worker: while its only window is hidden a playing player costs the
// worker no wake-ups however many pictures are decoded, and showing the window wakes it at once
// with the newest picture.
TEST(HiddenWindowTimer, AHiddenWindowCostsTheWorkerNoWakeUpsAndShowingItWakesIt)
{
    CVideoTimerService::install(CVideoTimerService::create(1));
    CVideoTimerService* service = CVideoTimerService::current();
    auto surface = std::make_shared<VideoSurface>(16, 16);
    const OvelaHwnd wnd = VideoSurfaceRegistry::instance().add(surface);
    {
        CMyPlayerImp player(350, OVELA_PROVIDER_REDUZI);
        int fed = 0;
        const auto feedOne = [&] {
            ++fed;
            TestPicture p = MakeFlatPicture(16, 16, static_cast<uint8_t>(fed), 128, 128);
            PSDK_FRAME_INFO info{16, 16, fed * 40, PSDK_FRAME_I420, 25};
            player.decoded(reinterpret_cast<char*>(p.i420.data()), static_cast<long>(p.i420.size()), info);
        };
        const auto newest = [&] { return surface->latestFrame()->i420Planes().plane[0][0]; };
        ASSERT_EQ(player.addWindow(wnd), 0);
        ASSERT_EQ(player.play(wnd), 0);
        for (int i = 0; i < 4; ++i) {
            feedOne();
        }
        ASSERT_TRUE(WaitUntil([&] { return surface->publishedCount() >= 1; }));
        surface->setSize(0, 0);
        // The ticks go on until one finds a picture and no window that shows it.
        ASSERT_TRUE(WaitUntil([&] {
            if (player.pacing().available == 0) {
                feedOne();
            }
            return player.pacing().timerHidden && service->resting(0);
        }));
        const uint64_t wakeUps = service->wakeUps(0);
        const uint64_t published = surface->publishedCount();
        for (int i = 0; i < 50; ++i) {
            feedOne();
        }
        EXPECT_TRUE(service->resting(0));
        EXPECT_EQ(service->wakeUps(0), wakeUps);
        EXPECT_EQ(surface->publishedCount(), published);
        EXPECT_EQ(player.pacing().available, 1);
        surface->setSize(16, 16);
        ASSERT_TRUE(WaitUntil([&] { return surface->publishedCount() > published; }));
        EXPECT_EQ(newest(), fed);
        EXPECT_GT(service->wakeUps(0), wakeUps);
        // And it plays on.
        feedOne();
        EXPECT_TRUE(WaitUntil([&] { return newest() == fed; }));
    }
    VideoSurfaceRegistry::instance().remove(wnd);
    CVideoTimerService::uninstall();
}

TEST_F(PacingTest, AFullRingSpeedsTheTimerUpAndDropsWhatDoesNotFit)
{
    CMyPlayerImp player(302, OVELA_PROVIDER_REDUZI);
    ASSERT_EQ(player.addWindow(wnd_), 0);
    std::vector<int> intervals;
    for (int i = 1; i <= 10; ++i) {
        feed(player, i);
        intervals.push_back(player.pacing().interval);
    }
    // depth 8: 40 ms below 6 pictures, 36 ms from 6 on
    EXPECT_EQ(intervals, (std::vector<int>{40, 40, 40, 40, 40, 36, 36, 36, 36, 36}));
    EXPECT_EQ(player.pacing().available, 8);  // pictures 9 and 10 were dropped
    for (int i = 1; i <= 8; ++i) {
        player.frameTick(0);
        EXPECT_EQ(shownLuma(), i);
    }
}

TEST_F(PacingTest, ALateTickDropsAPictureInsteadOfDrawingIt)
{
    CMyPlayerImp player(303, OVELA_PROVIDER_REDUZI);
    ASSERT_EQ(player.addWindow(wnd_), 0);
    for (int i = 1; i <= 6; ++i) {
        feed(player, i);
    }
    player.frameTick(0);
    player.frameTick(1);
    player.frameTick(1);
    EXPECT_EQ(shown(), 1u);
    EXPECT_EQ(player.pacing().available, 3);
    player.frameTick(0);
    EXPECT_EQ(shownLuma(), 4);
}

TEST_F(PacingTest, BufferSizesAndModels)
{
    struct Case {
        int frames;
        int result;
        int depth;
    };
    const Case cases[] = {{0, 0, 2}, {1, 0, 2}, {500, 0, 150}, {12, 0, 12}, {-3, -1, 12}};
    CMyPlayerImp player(304, OVELA_PROVIDER_REDUZI);
    for (const Case& c : cases) {
        EXPECT_EQ(player.setBufferSize(c.frames), c.result) << c.frames;
        EXPECT_EQ(player.pacing().depth, c.depth) << c.frames;
    }
    CMyPlayerImp fresh(305, OVELA_PROVIDER_REDUZI);
    EXPECT_EQ(fresh.setModel(2), 0);
    EXPECT_FALSE(fresh.pacing().ring);  // 2 is the default: nothing happens
    EXPECT_EQ(fresh.setModel(105), 0);
    EXPECT_EQ(fresh.pacing().depth, 5);
    EXPECT_EQ(fresh.setModel(1), 0);
    EXPECT_EQ(fresh.pacing().depth, 15);
}

TEST_F(PacingTest, AnUnknownModelDecodesButShowsNothing)
{
    CMyPlayerImp player(306, OVELA_PROVIDER_REDUZI);
    ASSERT_EQ(player.addWindow(wnd_), 0);
    player.setModel(0);
    for (int i = 1; i <= 6; ++i) {
        feed(player, i);
        player.frameTick(0);
    }
    EXPECT_FALSE(player.pacing().ring);
    EXPECT_EQ(shown(), 0u);
    EXPECT_EQ(player.snapPicture("/tmp/never.bmp", OVELA_PIC_BMP), -1);
    // setBufferSize makes a ring the next pictures fill
    player.setBufferSize(4);
    for (int i = 1; i <= 2; ++i) {
        feed(player, i);
    }
    player.frameTick(0);
    EXPECT_EQ(shown(), 1u);
}

TEST_F(PacingTest, ASizeChangeDropsTheBufferedPicturesARateChangeKeepsThem)
{
    CMyPlayerImp player(307, OVELA_PROVIDER_REDUZI);
    ASSERT_EQ(player.addWindow(wnd_), 0);
    feed(player, 1);
    feed(player, 2);
    EXPECT_EQ(player.pacing().available, 2);
    feed(player, 3, 25, 32, 16);
    EXPECT_EQ(player.pacing().available, 1);
    EXPECT_EQ(player.pacing().width, 32);
    // A rate that moves from picture to picture: every picture stays and the ring fills to
    // half its depth, so the window starts showing.
    const int rates[] = {30, 24, 26, 25};
    for (int i = 0; i < 4; ++i) {
        feed(player, 4 + i, rates[i], 32, 16);
    }
    EXPECT_EQ(player.pacing().available, 5);
    EXPECT_EQ(player.pacing().rate, 25);
    player.frameTick(0);
    EXPECT_EQ(shown(), 1u);
    EXPECT_EQ(shownLuma(), 3);
}

void NoDrawing(OvelaHdc, long) {}

// Every picture that is shown reaches each window's surface exactly once, whichever renderer
// draws it and whatever it composes.
TEST_F(PacingTest, EachShownPictureIsOneSurfaceUpdate)
{
    struct Case {
        const char* name;
        bool software;
        bool osd;
        bool hook;
        int rotation;
    };
    const Case cases[] = {
        {"plain", false, false, false, 0},         {"overlay", false, true, false, 0},
        {"draw hook", false, false, true, 0},      {"software", true, false, false, 0},
        {"software overlay", true, true, true, 0}, {"rotated", false, false, false, 1},
    };
    long port = 330;
    for (const Case& c : cases) {
        DDOffscreenRender::setAvailable(!c.software);
        auto second = std::make_shared<VideoSurface>(16, 16);
        const OvelaHwnd secondWnd = VideoSurfaceRegistry::instance().add(second);
        const uint64_t firstBefore = shown();
        {
            CMyPlayerImp player(port++, OVELA_PROVIDER_REDUZI);
            player.setOsdEnable(c.osd ? 1 : 0);
            ASSERT_EQ(player.addWindow(wnd_), 0);
            ASSERT_EQ(player.addWindow(secondWnd), 0);
            if (c.osd) {
                OSD_INFO_TXT text{};
                text.x = text.y = -1;
                std::snprintf(text.text, sizeof text.text, "Gate");
                text.font = 1;
                text.size = 8;
                ASSERT_GE(player.setOSDTxt(wnd_, &text, 0), 0);
                ASSERT_GE(player.setOSDTxt(secondWnd, &text, 0), 0);
            }
            if (c.hook) {
                ASSERT_EQ(player.registerDrawFun(wnd_, NoDrawing, 0), 1);
                ASSERT_EQ(player.registerDrawFun(secondWnd, NoDrawing, 0), 1);
            }
            player.setRotateAngle(c.rotation);
            int fed = 0;
            for (int round = 0; round < 3; ++round) {
                for (int i = 0; i < 6; ++i) {
                    feed(player, ++fed);
                }
                for (int i = 0; i < 10; ++i) {
                    player.frameTick(0);  // more ticks than pictures: an empty ring draws nothing
                }
            }
            EXPECT_EQ(player.pacing().available, 0) << c.name;
        }
        EXPECT_EQ(shown() - firstBefore, 18u) << c.name;
        EXPECT_EQ(second->publishedCount(), 18u) << c.name;
        VideoSurfaceRegistry::instance().remove(secondWnd);
    }
    DDOffscreenRender::setAvailable(true);
}

TEST_F(PacingTest, RotationHandsTheRendererTurnedPictures)
{
    CMyPlayerImp player(308, OVELA_PROVIDER_REDUZI);
    ASSERT_EQ(player.addWindow(wnd_), 0);
    EXPECT_EQ(player.setRotateAngle(ROTATION_270 + 1), 0);
    EXPECT_EQ(player.setRotateAngle(ROTATION_90), 1);
    TestPicture p = MakePatternPicture(352, 288, 3);
    PSDK_FRAME_INFO info{352, 288, 0, PSDK_FRAME_I420, 25};
    player.setBufferSize(2);
    player.decoded(reinterpret_cast<char*>(p.i420.data()), static_cast<long>(p.i420.size()), info);
    player.frameTick(0);
    auto frame = surface_->latestFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width, 288);
    EXPECT_EQ(frame->height, 352);
    // the bottom-left source pixel is the top-left one after a quarter turn clockwise
    EXPECT_EQ(frame->i420Planes().plane[0][0], p.i420[static_cast<size_t>(287) * 352]);
}

TEST_F(PacingTest, ThePlayerShowsTwentyFivePicturesASecond)
{
    CMyPlayerImp player(309, OVELA_PROVIDER_REDUZI);
    ASSERT_EQ(player.addWindow(wnd_), 0);
    ASSERT_EQ(player.play(0), 0);
    int fed = 0;
    for (; fed < 4; ++fed) {
        feed(player, fed + 1);
    }
    uint64_t shownAtStart = 0;
    for (int ms = 0; ms < 3000; ++ms) {
        if (ms % 40 == 0 && player.pacing().available < 5) {
            feed(player, ++fed % 200 + 1);  // the source keeps the ring between 4 and 5
        }
        CVideoTimerService::current()->runWorker(0);
        if (ms == 999) {
            shownAtStart = shown();
        }
        clock_.now_++;
    }
    EXPECT_EQ(shown() - shownAtStart, 50u);  // two seconds at 40 ms
}

TEST_F(PacingTest, ASnapshotOfADrainedRingIsTheNewestPicture)
{
    CMyPlayerImp player(311, OVELA_PROVIDER_REDUZI);
    player.setModel(OVELA_MODEL_N + 2);
    feed(player, 50);
    feed(player, 60);
    feed(player, 70);  // the ring is full: dropped
    player.frameTick(0);
    player.frameTick(0);
    EXPECT_EQ(player.pacing().available, 0);
    std::string path = "/tmp/qel_pacing_snap_" + std::to_string(getpid()) + ".bmp";
    ASSERT_EQ(player.snapPicture(path.c_str(), OVELA_PIC_BMP), 0);
    FILE* f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char bytes[55] = {};
    EXPECT_EQ(fread(bytes, 1, sizeof bytes, f), sizeof bytes);
    fclose(f);
    std::remove(path.c_str());
    EXPECT_EQ(bytes[54], 51);  // luma 60: ((60 - 16) x 8 x 9576) >> 16
}

TEST_F(PacingTest, TheColourPanelsNeutralSettingLeavesPicturesAlone)
{
    struct Case {
        int brightness, contrast, saturation, hue;
        uint8_t luma;  // what luma 100 becomes
    };
    const Case cases[] = {
        {64, 64, 64, 64, 100},  // neutral: no adjustment runs
        {70, 64, 64, 64, 106},  // one brightness step is one luma step
        {64, 32, 64, 64, 50},   // half contrast
        {0, 64, 64, 64, 36},    // brightness at its low end
    };
    int port = 320;
    for (const Case& c : cases) {
        CMyPlayerImp player(port++, OVELA_PROVIDER_PLAYCTRL);
        ASSERT_EQ(player.addWindow(wnd_), 0);
        ASSERT_EQ(player.play(0), 0);
        ASSERT_EQ(player.setColor(c.brightness, c.contrast, c.saturation, c.hue), 1);
        player.setModel(OVELA_MODEL_N + 2);
        feed(player, 100);
        player.frameTick(0);
        ASSERT_NE(surface_->latestFrame(), nullptr);
        EXPECT_EQ(shownLuma(), c.luma) << c.brightness << "/" << c.contrast;
    }
}

TEST_F(PacingTest, APictureHandedByItsPlanesShowsAsTheSameContiguousPicture)
{
    // Each provider with and without a colour turn: a picture whose planes have wider strides
    // than their rows, handed by planes, shows exactly as the contiguous picture of the port's
    // chroma order does.
    struct Case {
        OvelaPlayerProvider provider;
        int saturation, hue;
    };
    const Case cases[] = {
        {OVELA_PROVIDER_REDUZI, 64, 64},
        {OVELA_PROVIDER_PLAYCTRL, 64, 64},
        {OVELA_PROVIDER_PLAYCTRL, 90, 80},
    };
    const int w = 16, h = 16;
    const size_t luma = static_cast<size_t>(w) * h;
    TestPicture source = MakePatternPicture(w, h, 3);
    const int strides[3] = {w + 8, w / 2 + 5, w / 2 + 3};
    std::vector<uint8_t> padded[3];
    const uint8_t* planes[3] = {source.i420.data(), source.i420.data() + luma, source.i420.data() + luma * 5 / 4};
    for (int p = 0; p < 3; ++p) {
        int pw = p == 0 ? w : w / 2;
        int ph = p == 0 ? h : h / 2;
        padded[p].assign(static_cast<size_t>(strides[p]) * ph, 0xEE);
        for (int row = 0; row < ph; ++row) {
            std::copy_n(planes[p] + static_cast<size_t>(row) * pw, pw, padded[p].begin() + row * strides[p]);
        }
    }
    int port = 330;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "provider " << c.provider << " saturation " << c.saturation);
        std::vector<uint8_t> shownFrames[2];
        for (int byPlanes = 0; byPlanes < 2; ++byPlanes) {
            CMyPlayerImp player(port++, c.provider);
            ASSERT_EQ(player.addWindow(wnd_), 0);
            ASSERT_EQ(player.play(0), 0);
            if (c.provider == OVELA_PROVIDER_PLAYCTRL) {
                ASSERT_EQ(player.setColor(64, 64, c.saturation, c.hue), 1);
            }
            player.setModel(OVELA_MODEL_N + 2);
            PSDK_FRAME_INFO info{w, h, 40, PSDK_FRAME_I420, 25};
            if (byPlanes != 0) {
                PSDK_PICTURE_PLANES given{{padded[0].data(), padded[1].data(), padded[2].data()},
                                          {strides[0], strides[1], strides[2]}};
                player.decodedPlanes(given, info);
            } else {
                std::vector<uint8_t> bytes = source.i420;
                if (c.provider == OVELA_PROVIDER_PLAYCTRL) {
                    // The second vendor's contiguous pictures carry V before U.
                    std::copy_n(source.i420.begin() + static_cast<ptrdiff_t>(luma * 5 / 4), luma / 4,
                                bytes.begin() + static_cast<ptrdiff_t>(luma));
                    std::copy_n(source.i420.begin() + static_cast<ptrdiff_t>(luma), luma / 4,
                                bytes.begin() + static_cast<ptrdiff_t>(luma * 5 / 4));
                }
                player.decoded(reinterpret_cast<char*>(bytes.data()), static_cast<long>(bytes.size()), info);
            }
            player.frameTick(0);
            ASSERT_NE(surface_->latestFrame(), nullptr);
            shownFrames[byPlanes] = surface_->latestFrame()->i420Bytes();
        }
        EXPECT_EQ(shownFrames[1], shownFrames[0]);
        if (c.saturation == 64) {
            EXPECT_EQ(shownFrames[1], source.i420);
        }
    }
}

TEST_F(PacingTest, SoundGoesToTheAudioThreadWithItsFormat)
{
    CPcmRender::setSinkFactory([] { return CPcmRender::makeSilentSink(); });
    CMyPlayerImp player(310, OVELA_PROVIDER_REDUZI);
    ASSERT_EQ(player.openSound(), 0);
    EXPECT_EQ(player.openSound(), 1);
    std::vector<uint8_t> sound(320, 0x80);
    PSDK_FRAME_INFO info{0, 0, 0, PSDK_FRAME_PCM8, 0};
    player.decoded(reinterpret_cast<char*>(sound.data()), 320, info);
    EXPECT_EQ(player.pacing().available, 0);  // sound never enters the ring
    CAudioThread::destroyInstance();
    CPcmRender::setSinkFactory(nullptr);
}

}  // namespace
