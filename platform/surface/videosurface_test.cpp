#include "platform/surface/videosurface.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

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

// The players of a hidden window rest; the surface tells them when it shows again (its size comes
// back, or its window is shown again), once per time it does, and no more after they stop watching.
TEST(VideoSurface, ShownHooksAreCalledWhenTheSurfaceShowsAgain)
{
    struct Step {
        int width, height;
        bool shown;
        int calls;  // each watcher's calls so far
    };
    const Step steps[] = {
        {16, 16, true, 0},   // visible from the start: no change
        {32, 16, true, 0},   // resized while shown
        {0, 0, true, 0},     // of no size
        {0, 16, true, 0},    // still of no size
        {16, 16, true, 1},   // of a size again
        {24, 24, true, 1},   // resized while shown
        {24, 0, true, 1},    // of no height
        {24, 24, true, 2},   // of a size again
        {24, 24, false, 2},  // its window hidden
        {32, 32, false, 2},  // resized while hidden
        {32, 32, true, 3},   // its window shown again
        {0, 0, false, 3},    // hidden and of no size
        {0, 0, true, 3},     // shown, but of no size
        {8, 8, true, 4},     // of a size again
    };
    VideoSurface surface(16, 16);
    int first = 0, second = 0;
    const uint64_t a = surface.watchShown([&] {
        EXPECT_TRUE(surface.visible());  // called after the change
        ++first;
    });
    const uint64_t b = surface.watchShown([&] { ++second; });
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    for (const Step& step : steps) {
        surface.setSize(step.width, step.height);
        surface.setShown(step.shown);
        const bool visible = step.width > 0 && step.height > 0 && step.shown;
        EXPECT_EQ(surface.visible(), visible) << step.width << " x " << step.height << " shown " << step.shown;
        EXPECT_EQ(first, step.calls) << step.width << " x " << step.height << " shown " << step.shown;
        EXPECT_EQ(second, step.calls) << step.width << " x " << step.height << " shown " << step.shown;
    }
    surface.unwatchShown(a);
    surface.setShown(false);
    surface.setShown(true);
    EXPECT_EQ(first, 4);
    EXPECT_EQ(second, 5);
}

// The planes of an I420 frame in either form, and of none: a contiguous frame's lie at luma and
// luma x 5 / 4 with rows of width / 2; a frame held by reference gives its own planes, and keeps
// its owner alive until it is made contiguous or composed again.
TEST(VideoFrame, PlanesOfContiguousAndHeldFramesAndOfNone)
{
    struct Case {
        int format, width, height;
        size_t bytes;
        bool planes;
    };
    const Case cases[] = {
        {VideoFrame::kI420, 4, 2, 12, true},   {VideoFrame::kI420, 4, 2, 11, false},
        {VideoFrame::kI420, 5, 3, 22, true},   {VideoFrame::kI420, 5, 3, 21, false},
        {VideoFrame::kI420, 0, 2, 12, false},  {VideoFrame::kI420, 4, -2, 12, false},
        {VideoFrame::kRgb32, 4, 2, 32, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + std::to_string(c.bytes));
        VideoFrame f;
        f.format = c.format;
        f.width = c.width;
        f.height = c.height;
        f.data.assign(c.bytes, 7);
        const I420Planes p = f.i420Planes();
        ASSERT_EQ(static_cast<bool>(p), c.planes);
        if (c.planes) {
            const size_t luma = static_cast<size_t>(c.width) * c.height;
            EXPECT_EQ(p.plane[1], f.data.data() + luma);
            EXPECT_EQ(p.plane[2], f.data.data() + luma * 5 / 4);
            EXPECT_EQ(p.stride[0], c.width);
            EXPECT_EQ(p.stride[2], c.width / 2);
            EXPECT_EQ(p.end[2], f.data.data() + c.bytes);
            EXPECT_EQ(f.i420Bytes().size(), luma * 3 / 2);
        } else {
            EXPECT_TRUE(f.i420Bytes().empty());
        }
    }

    // Held: a 4 x 2 picture in rows of 8 (Y) and 4 (U, V) bytes.
    auto bytes = std::make_shared<std::vector<uint8_t>>(
        std::vector<uint8_t>{1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8, /*U*/ 9, 10, 0, 0, /*V*/ 11, 12});
    std::weak_ptr<std::vector<uint8_t>> alive = bytes;
    I420Planes planes;
    const uint8_t* base = bytes->data();
    planes.plane[0] = base;
    planes.plane[1] = base + 12;
    planes.plane[2] = base + 16;
    planes.stride[0] = 8;
    planes.stride[1] = planes.stride[2] = 4;
    planes.end[0] = planes.end[1] = planes.end[2] = base + bytes->size();
    VideoSurface surface(4, 2);
    auto f = surface.acquireFrame();
    f->referTo(std::move(bytes), planes, 4, 2);
    EXPECT_TRUE(f->data.empty());
    EXPECT_EQ(f->i420Planes().plane[2], base + 16);
    EXPECT_EQ(f->i420Bytes(), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    surface.publish(f);
    surface.publish(surface.acquireFrame());  // another frame is the newest
    EXPECT_FALSE(alive.expired());            // the held frame is still this one
    f.reset();
    auto again = surface.acquireFrame();  // the pool's frame, contiguous again
    EXPECT_TRUE(alive.expired());
    EXPECT_FALSE(again->owner);
    again->format = VideoFrame::kI420;
    again->width = 4;
    again->height = 2;
    again->data.assign(12, 9);
    EXPECT_EQ(again->i420Planes().plane[0], again->data.data());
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
