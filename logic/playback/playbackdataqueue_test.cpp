/*
 * Checks the queue's block cutting, its all-or-nothing push, the spare list, the level marks and
 * its use by two threads. The tests fill the queue with patterned bytes and empty it through
 * Drain, which peeks and pops the way a consumer does, so that content and order can be compared
 * with what went in.
 */
#include "logic/playback/playbackdataqueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(size_t n, uint8_t seed)
{
    std::vector<uint8_t> out(n);
    for (size_t i = 0; i < n; ++i) {
        // The cast wraps at 256, and as 31 is odd the pattern runs through all 256 values before
        // it repeats.
        out[i] = static_cast<uint8_t>(seed + i * 31);
    }
    return out;
}

// Everything queued, taken block by block.
std::vector<uint8_t> Drain(CPlaybackDataQueue& q)
{
    std::vector<uint8_t> out;
    // Peeking returns null once the queue is empty, which ends the loop. The bytes are copied
    // before the pop, because the pop may free the block.
    while (const uint8_t* p = q.PeekData()) {
        out.insert(out.end(), p, p + q.PeekSize());
        q.PopBlock();
    }
    return out;
}

TEST(PlaybackDataQueueTest, DataIsCutIntoBlocksAndComesOutInOrder)
{
    CPlaybackDataQueue q(2000, 20);
    std::vector<uint8_t> a = Bytes(20000, 1);  // 8192 + 8192 + 3616
    std::vector<uint8_t> b = Bytes(10, 2);
    ASSERT_EQ(q.Push(a.data(), static_cast<uint32_t>(a.size())), 1);
    ASSERT_EQ(q.Push(b.data(), static_cast<uint32_t>(b.size())), 1);
    // The 10 bytes get a block of their own although the third block has room left: a push does
    // not top up an earlier block.
    EXPECT_EQ(q.DataBlocks(), 4u);
    EXPECT_EQ(q.TotalBytes(), 20010u);
    EXPECT_EQ(q.PeekSize(), 8192u);
    std::vector<uint8_t> want = a;
    want.insert(want.end(), b.begin(), b.end());
    EXPECT_EQ(Drain(q), want);
    EXPECT_EQ(q.TotalBytes(), 0u);
    EXPECT_EQ(q.PeekData(), nullptr);
    EXPECT_EQ(q.PeekSize(), 0u);
    q.PopBlock();  // nothing to drop
    // All four drained blocks are below the spare limit of 20, so they are kept.
    EXPECT_EQ(q.FreeBlocks(), 4u);
}

// A push that does not fit queues nothing; once the consumer made room it goes in whole.
TEST(PlaybackDataQueueTest, PushThatDoesNotFitQueuesNothing)
{
    CPlaybackDataQueue q(3, 0);
    std::vector<uint8_t> two = Bytes(8193, 3);
    ASSERT_EQ(q.Push(two.data(), 8193), 1);
    // Two blocks are in use and two more are needed, but the limit is 3. The one block that could
    // be made ends up as a spare.
    EXPECT_EQ(q.Push(two.data(), 8193), 0);
    EXPECT_EQ(q.DataBlocks(), 2u);
    EXPECT_EQ(q.TotalBytes(), 8193u);
    q.PopBlock();
    // The pop left one data block. This push takes the spare from the refused push and makes one
    // new block, which brings the queue to its limit of 3.
    ASSERT_EQ(q.Push(two.data(), 8193), 1);
    EXPECT_EQ(q.DataBlocks(), 3u);
    EXPECT_EQ(q.FreeBlocks(), 0u);  // spare limit 0: popped blocks are freed
    // The block popped was the full one, so 1 byte of the first push remains.
    EXPECT_EQ(q.TotalBytes(), 1u + 8193u);
}

TEST(PlaybackDataQueueTest, SpareBlocksAreKeptUpToTheLimit)
{
    CPlaybackDataQueue q(2000, 20);
    std::vector<uint8_t> block = Bytes(8192, 4);
    for (int i = 0; i < 30; ++i) {
        ASSERT_EQ(q.Push(block.data(), 8192), 1);
    }
    Drain(q);
    // Of the 30 blocks drained, 20 are kept and 10 are freed.
    EXPECT_EQ(q.FreeBlocks(), 20u);
    for (int i = 0; i < 25; ++i) {
        ASSERT_EQ(q.Push(block.data(), 8192), 1);
    }
    // The 25 pushes use up the 20 spares first and then make 5 new blocks.
    EXPECT_EQ(q.FreeBlocks(), 0u);
    q.Clear();
    EXPECT_EQ(q.DataBlocks(), 0u);
    EXPECT_EQ(q.FreeBlocks(), 0u);
    EXPECT_EQ(q.TotalBytes(), 0u);
}

// The marks: high from 1500 data blocks on, low at 200 or fewer, normal between.
TEST(PlaybackDataQueueTest, LevelMarks)
{
    CPlaybackDataQueue q(2000, 20);
    std::vector<uint8_t> block = Bytes(100, 5);
    const struct {
        uint32_t blocks;
        // The counts go up and come down again, showing that the level depends on the present
        // count alone: 1500 is high and 201 normal in both directions.
        int32_t level;
    } cases[] = {{0, CPlaybackDataQueue::kLevelLow},      {200, CPlaybackDataQueue::kLevelLow},
                 {201, CPlaybackDataQueue::kLevelNormal}, {1499, CPlaybackDataQueue::kLevelNormal},
                 {1500, CPlaybackDataQueue::kLevelHigh},  {2000, CPlaybackDataQueue::kLevelHigh},
                 {1500, CPlaybackDataQueue::kLevelHigh},  {201, CPlaybackDataQueue::kLevelNormal},
                 {200, CPlaybackDataQueue::kLevelLow}};
    for (const auto& c : cases) {
        while (q.DataBlocks() < c.blocks) {
            ASSERT_EQ(q.Push(block.data(), 100), 1);
        }
        while (q.DataBlocks() > c.blocks) {
            q.PopBlock();
        }
        EXPECT_EQ(q.Level(), c.level) << c.blocks << " blocks";
    }
}

// A receiving thread and a feeding thread: every byte arrives once, in order.
TEST(PlaybackDataQueueTest, ProducerAndConsumerThreads)
{
    CPlaybackDataQueue q(64, 20);
    std::vector<uint8_t> stream = Bytes(3 * 1024 * 1024, 6);
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (size_t at = 0; at < stream.size();) {
            // Sizes run from 5000 to 13999 bytes, so a push takes one or two blocks and often ends
            // inside one.
            const uint32_t n = static_cast<uint32_t>(std::min<size_t>(5000 + at % 9000, stream.size() - at));
            if (q.Push(stream.data() + at, n) == 1) {
                at += n;
            } else {
                // With 64 blocks for 3 MiB the producer can find the queue full. As a refused push
                // queues nothing, it can retry from the same position.
                std::this_thread::yield();
            }
        }
        done = true;
    });
    std::vector<uint8_t> got;
    // The flag is read before the queue: once it is true the last push is over, so an empty queue
    // then really is the end.
    while (!done || q.PeekData() != nullptr) {
        std::vector<uint8_t> part = Drain(q);
        got.insert(got.end(), part.begin(), part.end());
        if (part.empty()) {
            std::this_thread::yield();
        }
    }
    producer.join();
    EXPECT_EQ(got, stream);
}

}  // namespace
