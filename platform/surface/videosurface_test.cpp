#include "platform/surface/videosurface.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using qel::VideoFrame;
using qel::VideoSurface;

TEST(VideoSurface, OnlyOneRepaintIsAskedForUntilTheWindowPaints)
{
    VideoSurface surface;
    int requests = 0;
    surface.SetRepaintRequest([&] { ++requests; });
    for (int i = 0; i < 5; ++i) {
        auto f = surface.AcquireFrame(4, 2);
        f->sequence = static_cast<uint64_t>(i);
        surface.Publish(f);
    }
    EXPECT_EQ(requests, 1);
    auto shown = surface.TakeFrame();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->sequence, 4u);  // the newest
    surface.Publish(surface.AcquireFrame(4, 2));
    EXPECT_EQ(requests, 2);
}

TEST(VideoSurface, PoolNeverHandsOutAFrameSomeoneHolds)
{
    VideoSurface surface;
    auto a = surface.AcquireFrame(2, 2);
    surface.Publish(a);
    auto painting = surface.TakeFrame();  // the window holds it while painting
    a.reset();
    for (int i = 0; i < 10; ++i) {
        auto f = surface.AcquireFrame(2, 2);
        EXPECT_NE(f.get(), painting.get());
        surface.Publish(f);
    }
}

TEST(VideoSurface, BindingLateRepaintsTheFrameAlreadyThereAndUnbindingStopsRequests)
{
    VideoSurface surface;
    surface.Publish(surface.AcquireFrame(2, 2));
    int requests = 0;
    surface.SetRepaintRequest([&] { ++requests; });
    EXPECT_EQ(requests, 1);
    surface.SetRepaintRequest(nullptr);
    surface.TakeFrame();
    surface.Publish(surface.AcquireFrame(2, 2));
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(surface.PublishCount(), 2u);
}

TEST(VideoSurface, TargetSizeRoundTrips)
{
    VideoSurface surface;
    surface.SetTargetSize(704, 576);
    int w = 0, h = 0;
    surface.GetTargetSize(&w, &h);
    EXPECT_EQ(w, 704);
    EXPECT_EQ(h, 576);
}

// A publisher on its own thread fills each frame with its sequence number; the painter checks
// every frame it takes is whole (one value throughout), newer than the last, and that the last
// published frame is the last shown.
TEST(VideoSurface, PublisherOnAnotherThreadNeverTearsOrLosesTheNewestFrame)
{
    VideoSurface surface;
    std::atomic<int> outstanding{0};
    std::atomic<int> maxOutstanding{0};
    surface.SetRepaintRequest([&] {
        int now = ++outstanding;
        int seen = maxOutstanding.load();
        while (now > seen && !maxOutstanding.compare_exchange_weak(seen, now)) {
        }
    });
    constexpr uint64_t kFrames = 2000;
    std::thread publisher([&] {
        for (uint64_t seq = 1; seq <= kFrames; ++seq) {
            auto f = surface.AcquireFrame(64, 36);
            f->sequence = seq;
            for (int y = 0; y < f->height; ++y)
                for (int x = 0; x < f->width; ++x)
                    f->Row(y)[x] = static_cast<uint32_t>(seq);
            surface.Publish(f);
        }
    });
    uint64_t last = 0;
    auto check = [&](const std::shared_ptr<const VideoFrame>& f) {
        if (!f)
            return;
        ASSERT_GE(f->sequence, last);
        last = f->sequence;
        for (int y = 0; y < f->height; ++y)
            for (int x = 0; x < f->width; ++x)
                ASSERT_EQ(f->Row(y)[x], static_cast<uint32_t>(f->sequence));
    };
    while (last < kFrames) {
        if (outstanding.load() > 0) {
            --outstanding;
            check(surface.TakeFrame());
        } else {
            std::this_thread::yield();
        }
    }
    publisher.join();
    EXPECT_EQ(last, kFrames);
    EXPECT_LE(maxOutstanding.load(), 1);
}

}  // namespace
