#include "base/utils/blockpool.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "base/test/heap_calls.h"

namespace {

std::atomic<int> liveFrames{0};

struct Frame {
    Frame() { liveFrames.fetch_add(1); }
    ~Frame() { liveFrames.fetch_sub(1); }
    std::array<uint8_t, 200> bytes{};
};

// A thread that lets go of what it is handed, as a window's thread lets go of a shown picture.
class LettingGoThread {
public:
    LettingGoThread()
        : thread_([this] {
              std::unique_lock<std::mutex> guard(lock_);
              for (;;) {
                  wake_.wait(guard, [this] { return stop_ || count_ > 0; });
                  for (size_t i = 0; i < count_; ++i) {
                      held_[i].reset();
                  }
                  count_ = 0;
                  done_.notify_all();
                  if (stop_) {
                      return;
                  }
              }
          })
    {
    }
    ~LettingGoThread()
    {
        {
            std::lock_guard<std::mutex> guard(lock_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    // Hands the frames over and waits until the thread has let go of them.
    void LetGo(std::array<std::shared_ptr<Frame>, 3>& frames)
    {
        std::unique_lock<std::mutex> guard(lock_);
        for (size_t i = 0; i < frames.size(); ++i) {
            held_[i] = std::move(frames[i]);
        }
        count_ = frames.size();
        wake_.notify_all();
        done_.wait(guard, [this] { return count_ == 0; });
    }

private:
    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::array<std::shared_ptr<Frame>, 3> held_;
    size_t count_ = 0;
    bool stop_ = false;
    std::thread thread_;
};

TEST(BlockPool, ObjectsLetGoOnAnotherThreadComeBackAndTakeNoHeapOnceWarm)
{
    auto pool = std::make_shared<BlockPool>(4);
    LettingGoThread other;
    auto round = [&] {
        std::array<std::shared_ptr<Frame>, 3> frames;
        for (auto& frame : frames) {
            frame = std::allocate_shared<Frame>(PoolAllocator<Frame>(pool));
        }
        EXPECT_EQ(liveFrames.load(), 3);
        other.LetGo(frames);
        // Each object ended when the other thread let go of it; its block came back.
        EXPECT_EQ(liveFrames.load(), 0);
        EXPECT_EQ(pool->Spares(), 3u);
    };
    round();
    if (!HeapCallsCountable()) {
        round();
        GTEST_SKIP() << "heap calls are counted only with the sanitizers' hooks";
    }
    HeapCalls calls = CountHeapCalls([&] {
        for (int i = 0; i < 20; ++i) {
            round();
        }
    });
    EXPECT_EQ(calls.allocations, 0);
    EXPECT_EQ(calls.frees, 0);
}

TEST(BlockPool, BlocksOverTheSparesAndOfAnotherSizeGoBackToTheHeap)
{
    auto pool = std::make_shared<BlockPool>(2);
    {
        std::array<std::shared_ptr<Frame>, 3> frames;
        for (auto& frame : frames) {
            frame = std::allocate_shared<Frame>(PoolAllocator<Frame>(pool));
        }
    }
    EXPECT_EQ(pool->Spares(), 2u);
    // Another size than the first one served is the heap's, and the spares stay as they were.
    auto other = std::allocate_shared<std::array<uint8_t, 4000>>(PoolAllocator<std::array<uint8_t, 4000>>(pool));
    EXPECT_EQ(pool->Spares(), 2u);
    other.reset();
    EXPECT_EQ(pool->Spares(), 2u);
    // A spare is taken again.
    auto again = std::allocate_shared<Frame>(PoolAllocator<Frame>(pool));
    EXPECT_EQ(pool->Spares(), 1u);
}

TEST(BlockPool, ThePoolLivesWhileABlockMadeFromItDoes)
{
    auto pool = std::make_shared<BlockPool>(4);
    std::weak_ptr<BlockPool> watched = pool;
    auto frame = std::allocate_shared<Frame>(PoolAllocator<Frame>(pool));
    pool.reset();
    EXPECT_FALSE(watched.expired());
    frame->bytes[0] = 1;
    frame.reset();
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(liveFrames.load(), 0);
}

}  // namespace
