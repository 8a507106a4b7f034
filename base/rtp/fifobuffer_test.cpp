/*
 * Drives the byte queue to its edges, each test building its own on the heap because the object
 * carries its 262144-byte buffer inline.
 */
#include "base/rtp/fifobuffer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The letters repeat every 26 bytes, so a shift by any distance that is not a multiple of 26 shows
// up in a comparison.
std::vector<char> pattern(int n, int seed)
{
    std::vector<char> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t>(i)] = static_cast<char>('A' + (i + seed) % 26);
    return v;
}

TEST(CFIFOBuffer, WrapMovesUnreadBytesToTheStart)
{
    auto fifo = std::make_unique<CFIFOBuffer>();
    const auto first = pattern(200000, 0);
    const auto second = pattern(100000, 7);
    ASSERT_EQ(fifo->write(first.data(), 200000), 0);
    ASSERT_EQ(fifo->consume(150000), 0);
    // 200000 + 100000 passes the 262143 limit, but only 50000 bytes are unread, so the write moves
    // them to offset 0 and appends behind them.
    ASSERT_EQ(fifo->write(second.data(), 100000), 0);
    ASSERT_EQ(fifo->getLength(), 150000);
    const char* data = fifo->getData();
    EXPECT_EQ(std::vector<char>(data, data + 50000), std::vector<char>(first.begin() + 150000, first.end()));
    EXPECT_EQ(std::vector<char>(data + 50000, data + 150000), second);
    EXPECT_EQ(data[150000], 0);
}

TEST(CFIFOBuffer, FullBufferThenOneMoreByteOverflowsAndEmpties)
{
    auto fifo = std::make_unique<CFIFOBuffer>();
    // 262143 is kSize - 1, the most that fits beside the terminating zero.
    const auto bytes = pattern(262143, 0);
    ASSERT_EQ(fifo->write(bytes.data(), 262143), 0);
    EXPECT_EQ(fifo->getLength(), 262143);
    EXPECT_EQ(fifo->getData()[262143], 0);
    EXPECT_EQ(fifo->write("x", 1), -1);
    EXPECT_EQ(fifo->getLength(), 0);
    EXPECT_EQ(fifo->write("ab", 2), 0);
    EXPECT_EQ(std::string(fifo->getData()), "ab");
}

TEST(CFIFOBuffer, UnreadTextIsZeroTerminatedAfterEveryWrite)
{
    auto fifo = std::make_unique<CFIFOBuffer>();
    ASSERT_EQ(fifo->write("hello world", 11), 0);
    ASSERT_EQ(fifo->consume(6), 0);
    EXPECT_EQ(std::string(fifo->getData()), "world");
    // The new byte replaces the zero after "world", and a fresh zero follows it.
    ASSERT_EQ(fifo->write("!", 1), 0);
    EXPECT_EQ(std::string(fifo->getData()), "world!");
}

TEST(CFIFOBuffer, ConsumeRefusesNegativeAndMoreThanStored)
{
    auto fifo = std::make_unique<CFIFOBuffer>();
    ASSERT_EQ(fifo->write("abcd", 4), 0);
    EXPECT_EQ(fifo->consume(-1), -1);
    EXPECT_EQ(fifo->consume(5), -1);
    EXPECT_EQ(fifo->getLength(), 4);
    EXPECT_EQ(fifo->consume(4), 0);
    EXPECT_EQ(fifo->getLength(), 0);
    // With the queue drained, even one byte exceeds the unread length.
    EXPECT_EQ(fifo->consume(1), -1);
    EXPECT_EQ(fifo->write("x", -3), -1);
}

}  // namespace
