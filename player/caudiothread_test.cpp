/*
 * Drives CAudioThread against a sink that counts opens and writes and can fail or stall on
 * request. The fixture installs that sink through the CPcmRender factory before each of its tests.
 * The switches and counters are atomic because the audio thread uses the sink while the test
 * thread sets and reads them. The last two tests use CPcmRender and its silent sink directly.
 */
#include "player/caudiothread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

std::atomic<int> opens{0};
std::atomic<int> writes{0};
std::atomic<bool> failOpen{false};
std::atomic<bool> blockWrites{false};

// The silent sink, counted, with failures and a stalled output on request.
class CountingSink : public IPcmSink {
public:
    CountingSink() : inner_(CPcmRender::makeSilentSink()) {}
    int open(int channels, int rate, int bits) override
    {
        // Counts failed attempts as well.
        opens++;
        return failOpen.load() ? -1 : inner_->open(channels, rate, bits);
    }
    int write(const uint8_t* data, int length) override
    {
        // Holds the audio thread inside write, which keeps blocks in the queue for as long as the
        // flag is set.
        while (blockWrites.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        writes++;
        return inner_->write(data, length);
    }
    void close() override { inner_->close(); }

private:
    std::unique_ptr<IPcmSink> inner_;
};

class AudioTest : public ::testing::Test {
protected:
    // The values are global to the process, so each test starts by resetting what an earlier one
    // left.
    void SetUp() override
    {
        opens = 0;
        writes = 0;
        failOpen = false;
        blockWrites = false;
        CPcmRender::setSinkFactory([] { return std::make_unique<CountingSink>(); });
    }
    void TearDown() override
    {
        blockWrites = false;
        CPcmRender::setSinkFactory(nullptr);
    }
};

// Walks through the owner rules in order: refusal without an owner, taking the sound, asking
// again, a foreign port and the exact size limit of 16384 bytes.
TEST_F(AudioTest, OnlyTheOwnerIsHeard)
{
    CAudioThread audio;
    std::vector<uint8_t> block(320, 0x80);
    EXPECT_EQ(audio.pushPcm(7, block.data(), 320, 8000, 8), -1);  // nobody owns the sound
    EXPECT_EQ(audio.setSoundOwner(7), 0);
    EXPECT_EQ(audio.setSoundOwner(7), 1);
    EXPECT_EQ(audio.pushPcm(8, block.data(), 320, 8000, 8), -1);
    std::vector<uint8_t> big(16385, 0);
    EXPECT_EQ(audio.pushPcm(7, big.data(), 16385, 8000, 8), -2);
    EXPECT_EQ(audio.pushPcm(7, big.data(), 16384, 8000, 8), 0);
    // a switch drops what the previous owner queued
    blockWrites = true;
    audio.pushPcm(7, block.data(), 320, 8000, 8);
    EXPECT_EQ(audio.setSoundOwner(8), 0);
    EXPECT_EQ(audio.queued(), 0u);
    EXPECT_EQ(audio.pushPcm(7, block.data(), 320, 8000, 8), -1);
    // Lifted before audio is destroyed, since its thread may be waiting inside write.
    blockWrites = false;
    // Port 7 is no longer the owner: the call still answers 0 but leaves port 8 in place.
    EXPECT_EQ(audio.releaseOwner(7), 0);
    EXPECT_EQ(audio.owner(), 8);
    EXPECT_EQ(audio.clearSoundOwner(), 0);
    EXPECT_EQ(audio.owner(), -1);
    EXPECT_EQ(audio.clearSoundOwner(), 0);
}

// Had the failed call kept port 3 as owner, the second call would answer 1 without opening
// anything.
TEST_F(AudioTest, AFailedOpenLeavesNoOwner)
{
    CAudioThread audio;
    failOpen = true;
    EXPECT_EQ(audio.setSoundOwner(3), -1);
    EXPECT_EQ(audio.owner(), -1);
    failOpen = false;
    EXPECT_EQ(audio.setSoundOwner(3), 0);  // the next try opens the output, it does not claim 1
    EXPECT_EQ(audio.owner(), 3);
}

TEST_F(AudioTest, AStalledOutputDoesNotGrowTheQueueWithoutEnd)
{
    CAudioThread audio;
    ASSERT_EQ(audio.setSoundOwner(1), 0);
    blockWrites = true;
    std::vector<uint8_t> block(1600, 0);  // 100 ms of 8 kHz 16-bit sound
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(audio.pushPcm(1, block.data(), 1600, 8000, 16), 0);
    }
    // 100 blocks are 10 s of sound. Twenty make exactly 2000 ms, which the limit still allows, so
    // older ones are dropped from there on; the block stuck in write is not counted.
    EXPECT_LE(audio.queued(), 21u);  // about 2 s
    blockWrites = false;
}

TEST_F(AudioTest, AFormatChangeReopensTheOutputOnce)
{
    CAudioThread audio;
    ASSERT_EQ(audio.setSoundOwner(1), 0);
    EXPECT_EQ(opens.load(), 1);  // 8000 Hz 8-bit
    std::vector<uint8_t> block(64, 0);
    audio.pushPcm(1, block.data(), 64, 16000, 16);
    audio.pushPcm(1, block.data(), 64, 16000, 16);
    // Polls for the audio thread's two writes for up to 30 s, and goes on as soon as both are
    // done.
    for (int i = 0; i < 6000 && writes.load() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(writes.load(), 2);
    // One open came from setSoundOwner and one from the first 16000 Hz block; the second block
    // matches and needs none.
    EXPECT_EQ(opens.load(), 2);
}

TEST(PcmRender, CloseOfANeverOpenedRendererIsRefused)
{
    CPcmRender r;
    EXPECT_EQ(r.close(), -2);
    EXPECT_EQ(r.write(nullptr, 4), -1);
}

// Writes 9 s of sound while about 8 s fit ahead, so the writes have to wait about 1 s in total.
// The lower bound shows that the sink paces its caller, the upper one that it buffers. The last
// check expects 12-bit sound to be refused.
TEST(PcmRender, SilentSinkPlaysInRealTime)
{
    auto sink = CPcmRender::makeSilentSink();
    ASSERT_EQ(sink->open(1, 8000, 16), 0);
    std::vector<uint8_t> block(16000, 0);  // 1 s each; four buffers of 32 KB = ~8 s may be ahead
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 9; ++i) {
        ASSERT_EQ(sink->write(block.data(), 16000), 0);
    }
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(700));
    EXPECT_LT(took, std::chrono::milliseconds(6000));  // far less than the 9 s written
    EXPECT_EQ(sink->open(1, 8000, 12), -1);
}

}  // namespace
