#include "platform/videownd/cellscaler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "base/test/heap_calls.h"
#include "platform/surface/videosurface.h"

namespace {

// A CIF picture of flat grey, numbered.
std::shared_ptr<VideoFrame> GreyPicture(uint64_t sequence)
{
    auto frame = std::make_shared<VideoFrame>();
    frame->format = VideoFrame::kI420;
    frame->width = 352;
    frame->height = 288;
    frame->data.assign(static_cast<size_t>(352) * 288 * 3 / 2, 128);
    frame->sequence = sequence;
    return frame;
}

// A window's pictures scaled ahead, one after another as a player publishes them, take nothing
// from the heap once the scaler's room is made: the scaling is queued to the scaler's thread
// without a closure or a queue node of its own (both were freed on the scaler's thread, growing
// its heap with the publishers' blocks).
TEST(CellScaler, PicturesScaledAheadTakeNoHeapOnceWarm)
{
    auto surface = std::make_shared<VideoSurface>(265, 159);
    std::mutex lock;
    std::condition_variable readyChanged;
    int ready = 0;
    auto scaler = std::make_shared<qel::videownd::CellScaler>(surface, [&] {
        std::lock_guard<std::mutex> guard(lock);
        ++ready;
        readyChanged.notify_all();
    });
    scaler->SetAhead(true);
    // Two pictures in turns, made before the counting.
    const std::vector<std::shared_ptr<VideoFrame>> pictures = {GreyPicture(1), GreyPicture(2)};
    int scaledRight = 0;
    auto onePicture = [&](int n) {
        const std::shared_ptr<VideoFrame>& picture = pictures[static_cast<size_t>(n % 2)];
        surface->publish(picture);
        scaler->Request();
        std::unique_lock<std::mutex> guard(lock);
        // A generous bound for a loaded machine under the sanitizers.
        if (!readyChanged.wait_for(guard, std::chrono::seconds(30), [&] { return ready == n + 1; })) {
            return;
        }
        guard.unlock();
        const std::shared_ptr<const qel::videownd::ScaledPicture> latest = scaler->Latest();
        if (latest && latest->painted && latest->frame == picture.get() && latest->width == 265 &&
            latest->height == 159) {
            ++scaledRight;
        }
        surface->takeFrame();
    };
    for (int n = 0; n < 4; ++n) {
        onePicture(n);
    }
    ASSERT_EQ(scaledRight, 4);
    if (!HeapCallsCountable()) {
        GTEST_SKIP() << "heap calls are counted only with the sanitizers' hooks";
    }
    const HeapCalls calls = CountHeapCalls([&] {
        for (int n = 4; n < 24; ++n) {
            onePicture(n);
        }
    });
    EXPECT_EQ(scaledRight, 24);
    EXPECT_EQ(calls.allocations, 0);
    EXPECT_EQ(calls.frees, 0);
}

}  // namespace
