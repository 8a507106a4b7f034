#include "platform/surface/videosurface.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(VideoSurface, OnlyOneRepaintIsAskedForUntilTheWindowPaints)
{
    VideoSurface surface(4, 2);
    int requests = 0;
    surface.setRepaintHook([&] { ++requests; });
    for (int i = 0; i < 5; ++i) {
        auto f = surface.acquireFrame();
        f->resizeRgb32(4, 2);
        f->sequence = static_cast<uint64_t>(i);
        surface.publish(f);
    }
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(surface.repaintPending());
    auto shown = surface.takeFrame();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->sequence, 4u);  // the newest
    EXPECT_FALSE(surface.repaintPending());
    surface.publish(surface.acquireFrame());
    EXPECT_EQ(requests, 2);
}

TEST(VideoSurface, PoolNeverHandsOutAFrameSomeoneHoldsOrTheNewest)
{
    VideoSurface surface(2, 2);
    auto a = surface.acquireFrame();
    surface.publish(a);
    auto painting = surface.takeFrame();  // the window holds it while painting
    a.reset();
    for (int i = 0; i < 10; ++i) {
        auto f = surface.acquireFrame();
        EXPECT_NE(f.get(), painting.get());
        EXPECT_NE(f.get(), surface.latestFrame().get());
        surface.publish(f);
    }
}

TEST(VideoSurface, DetachedSurfaceKeepsFramesButAsksNoRepaint)
{
    VideoSurface surface(2, 2);
    int requests = 0;
    surface.setRepaintHook([&] { ++requests; });
    surface.detach();
    surface.publish(surface.acquireFrame());
    EXPECT_EQ(requests, 0);
    EXPECT_TRUE(surface.latestFrame());
    EXPECT_EQ(surface.publishedCount(), 1u);
    surface.setSize(704, 576);
    EXPECT_EQ(surface.width(), 704);
    EXPECT_TRUE(surface.visible());
    surface.setSize(0, 0);
    EXPECT_FALSE(surface.visible());
}

TEST(VideoSurfaceRegistry, HandlesAreNeverZeroAndFindTheirSurface)
{
    VideoSurfaceRegistry& registry = VideoSurfaceRegistry::instance();
    uint32_t a = registry.create(10, 10);
    auto surface = std::make_shared<VideoSurface>(5, 5);
    uint32_t b = registry.add(surface);
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(registry.find(b), surface);
    EXPECT_EQ(registry.add(nullptr), 0u);
    EXPECT_EQ(registry.remove(b), 0);
    EXPECT_EQ(registry.remove(b), -1);
    EXPECT_FALSE(registry.isWindow(b));
    EXPECT_EQ(surface->width(), 5);  // the holder keeps it
    registry.remove(a);
}

// A publisher on its own thread fills each frame with its sequence number; the painter checks
// every frame it takes is whole (one value throughout), not older than the last, and that the
// last published frame is the last shown.
TEST(VideoSurface, PublisherOnAnotherThreadNeverTearsOrLosesTheNewestFrame)
{
    VideoSurface surface(64, 36);
    std::atomic<int> outstanding{0};
    std::atomic<int> maxOutstanding{0};
    surface.setRepaintHook([&] {
        int now = ++outstanding;
        int seen = maxOutstanding.load();
        while (now > seen && !maxOutstanding.compare_exchange_weak(seen, now)) {
        }
    });
    constexpr uint64_t kFrames = 2000;
    std::thread publisher([&] {
        for (uint64_t seq = 1; seq <= kFrames; ++seq) {
            auto f = surface.acquireFrame();
            f->resizeRgb32(64, 36);
            f->sequence = seq;
            for (int i = 0; i < f->width * f->height; ++i)
                f->pixels()[i] = static_cast<uint32_t>(seq);
            surface.publish(f);
        }
    });
    uint64_t last = 0;
    auto check = [&](const std::shared_ptr<const VideoFrame>& f) {
        if (!f)
            return;
        ASSERT_GE(f->sequence, last);
        last = f->sequence;
        for (int i = 0; i < f->width * f->height; ++i)
            ASSERT_EQ(f->pixels()[i], static_cast<uint32_t>(f->sequence));
    };
    while (last < kFrames) {
        if (outstanding.load() > 0) {
            --outstanding;
            check(surface.takeFrame());
        } else {
            std::this_thread::yield();
        }
    }
    publisher.join();
    EXPECT_EQ(last, kFrames);
    EXPECT_LE(maxOutstanding.load(), 1);
}

}  // namespace
