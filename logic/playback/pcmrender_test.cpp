#include "logic/playback/pcmrender.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "base/test/wait_until.h"

namespace {

using qellogic::CPcmRender;

// Counts what reaches the output; while held, the output takes nothing (no buffer comes back).
struct SinkState {
    std::mutex lock;
    std::condition_variable released;
    bool held = false;
    std::vector<int> writes;
    int opens = 0;
    int channels = 0, rate = 0, bits = 0;
};

class ProbeSink : public IPcmSink {
public:
    explicit ProbeSink(SinkState* state) : state_(state) {}
    int open(int channels, int rate, int bits) override
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        ++state_->opens;
        state_->channels = channels;
        state_->rate = rate;
        state_->bits = bits;
        return silent_->open(channels, rate, bits);
    }
    int write(const uint8_t* data, int length) override
    {
        {
            std::unique_lock<std::mutex> guard(state_->lock);
            state_->released.wait(guard, [this] { return !state_->held; });
            state_->writes.push_back(length);
        }
        return silent_->write(data, length);
    }
    void close() override { silent_->close(); }

private:
    SinkState* state_;
    std::unique_ptr<IPcmSink> silent_ = MakeSilentPcmSink(CPcmRender::kBufferBytes);
};

class PcmRenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetWaveOutSinkFactory([this] { return std::make_unique<ProbeSink>(&state_); });
    }
    void TearDown() override
    {
        Release();
        SetWaveOutSinkFactory(nullptr);
    }
    void Hold()
    {
        std::lock_guard<std::mutex> guard(state_.lock);
        state_.held = true;
    }
    void Release()
    {
        {
            std::lock_guard<std::mutex> guard(state_.lock);
            state_.held = false;
        }
        state_.released.notify_all();
    }
    // Waits (bounded) until the output has taken `bytes` bytes.
    size_t WaitForBytes(size_t bytes)
    {
        size_t total = 0;
        for (int i = 0; i < 6000; ++i) {  // at most 30 s
            total = 0;
            for (int w : Writes()) {
                total += static_cast<size_t>(w);
            }
            if (total >= bytes) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return total;
    }
    std::vector<int> Writes()
    {
        std::lock_guard<std::mutex> guard(state_.lock);
        return state_.writes;
    }

    SinkState state_;
};

TEST_F(PcmRenderTest, ClosedRendererResults)
{
    CPcmRender render;
    const uint8_t sample[4] = {};
    EXPECT_EQ(render.Close(), -2);
    EXPECT_EQ(render.Write(sample, 4), -1);
    // Formats the output does not take leave it closed.
    EXPECT_EQ(render.Open(1, 16000, 12, 0), -1);
    EXPECT_EQ(render.Open(3, 16000, 16, 0), -1);
    EXPECT_EQ(render.Open(1, 0, 16, 0), -1);
    EXPECT_FALSE(render.IsOpen());
    EXPECT_EQ(state_.opens, 0);
}

TEST_F(PcmRenderTest, SecondOpenKeepsTheFirstFormat)
{
    CPcmRender render;
    ASSERT_EQ(render.Open(1, 8000, 16, 0), 0);
    EXPECT_EQ(render.Open(2, 16000, 8, 0), 0);
    EXPECT_EQ(render.SampleRate(), 8000);
    EXPECT_EQ(render.BitsPerSample(), 16);
    EXPECT_EQ(state_.opens, 1);
    EXPECT_EQ(state_.channels, 1);
    EXPECT_EQ(render.Close(), 0);
    EXPECT_EQ(render.Close(), -2);
}

// 3000 bytes use three buffers (1280, 1280, 440), all of which reach the output in order.
TEST_F(PcmRenderTest, WriteCutsBlocksIntoRingBuffers)
{
    CPcmRender render;
    ASSERT_EQ(render.Open(1, 16000, 16, 0), 0);
    std::vector<uint8_t> block(3000, 0x11);
    EXPECT_EQ(render.Write(block.data(), 3000), 0);
    EXPECT_EQ(render.RingIndex(), 3);
    EXPECT_EQ(WaitForBytes(3000), 3000u);
    EXPECT_EQ(render.Close(), 0);
    EXPECT_EQ(Writes(), (std::vector<int>{1280, 1280, 440}));
    EXPECT_EQ(render.RingIndex(), 0);
}

// A long talk keeps the ring turning: every byte written reaches the output.
TEST_F(PcmRenderTest, SteadyWritesAreConsumed)
{
    CPcmRender render;
    ASSERT_EQ(render.Open(1, 192000, 16, 0), 0);  // fast, so the test is short
    // One buffer per write, so a write that gives up queued nothing.
    std::vector<uint8_t> block(CPcmRender::kBufferBytes, 0x22);
    size_t queued = 0;
    for (int i = 0; i < 40; ++i) {
        const size_t played = Writes().size();
        if (render.Write(block.data(), static_cast<int32_t>(block.size())) == 0) {
            queued += block.size();
        } else {
            // The ring was full: on once the output has taken another buffer.
            WaitUntil([&] { return Writes().size() > played; });
        }
    }
    EXPECT_GE(queued, 30u * block.size());
    const size_t expected = queued;
    EXPECT_EQ(WaitForBytes(expected), expected);
    EXPECT_EQ(render.Close(), 0);
}

// With all 16 buffers queued and none back, the next write gives up after one short wait.
TEST_F(PcmRenderTest, FullRingGivesUpAfterOneShortWait)
{
    CPcmRender render;
    ASSERT_EQ(render.Open(1, 16000, 16, 0), 0);
    Hold();
    std::vector<uint8_t> block(1280 * 16, 0x33);
    ASSERT_EQ(render.Write(block.data(), static_cast<int32_t>(block.size())), 0);
    EXPECT_EQ(render.RingIndex(), 0);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(render.Write(block.data(), 100), -1);
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(4));
    EXPECT_EQ(render.RingIndex(), 0);
    Release();
    EXPECT_EQ(render.Close(), 0);
    // Close dropped what was still queued; nothing was played twice.
    EXPECT_LE(Writes().size(), 16u);
}

// The default output (ALSA, or the silent sink on a machine without a card) takes talk audio.
TEST(PcmRenderDefaultTest, DefaultOutputPlays)
{
    SetWaveOutSinkFactory([] { return MakeSilentPcmSink(CPcmRender::kBufferBytes); });
    CPcmRender render;
    ASSERT_EQ(render.Open(1, 8000, 16, 0), 0);
    std::vector<uint8_t> block(640, 0);
    EXPECT_EQ(render.Write(block.data(), 640), 0);
    EXPECT_EQ(render.Close(), 0);
    SetWaveOutSinkFactory(nullptr);
}

}  // namespace
