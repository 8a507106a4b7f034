// The microphone capture: blocks of the asked length reach the callback at the pace of the
// sample rate until the capture is closed, from a tone, a wave file or silence.
#include "platform/playsdk/audiocapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

#include "base/test/temp_dir.h"
#include "base/test/wait_until.h"

namespace {

struct Collected {
    std::mutex lock;
    std::vector<std::vector<uint8_t>> blocks;
    std::atomic<bool> inside{false};
    std::atomic<bool> afterClose{false};
    std::atomic<bool> closed{false};
    std::atomic<bool> threadEnded{false};
};

void Collect(uint8_t* data, int32_t length, void* user)
{
    auto* c = static_cast<Collected*>(user);
    c->inside.store(true);
    if (c->closed.load()) {
        c->afterClose.store(true);
    }
    {
        std::lock_guard<std::mutex> guard(c->lock);
        c->blocks.emplace_back(data, data + length);
    }
    c->inside.store(false);
}

// Set when the thread it was first touched on ends: a thread's own objects go after everything the
// thread ran, its last call-back too.
struct CaptureThreadEndMark {
    std::atomic<bool>* ended = nullptr;
    ~CaptureThreadEndMark()
    {
        if (ended != nullptr) {
            ended->store(true);
        }
    }
};

// A tone whose reads mark the end of the capture thread that reads it.
class MarkedToneSource : public IAudioCaptureSource {
public:
    explicit MarkedToneSource(std::atomic<bool>* ended) : tone_(MakeToneCaptureSource(1000.0, 8000)), ended_(ended) {}
    int open(int rate, int bits) override { return tone_->open(rate, bits); }
    int read(uint8_t* data, int length) override
    {
        thread_local CaptureThreadEndMark mark;
        mark.ended = ended_;
        return tone_->read(data, length);
    }
    bool paced() const override { return tone_->paced(); }
    void close() override { tone_->close(); }

private:
    std::unique_ptr<IAudioCaptureSource> tone_;
    std::atomic<bool>* ended_;
};

class AudioCaptureTest : public ::testing::Test {
protected:
    void TearDown() override { SetAudioCaptureSourceFactory(nullptr); }
};

TEST_F(AudioCaptureTest, ToneBlocksArriveWithTheToneUntilClosed)
{
    Collected c;
    SetAudioCaptureSourceFactory(
        [&c]() -> std::unique_ptr<IAudioCaptureSource> { return std::make_unique<MarkedToneSource>(&c.threadEnded); });
    // 320 bytes of 16-bit samples at 8000 Hz: one block every 20 ms.
    const int32_t handle = RDZ_OpenAudioCapture(Collect, 16, 8000, 320, 0, &c);
    ASSERT_NE(handle, 0);
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> guard(c.lock);
        return c.blocks.size() >= 3;
    }));
    ASSERT_NE(RDZ_CloseAudioCapture(handle), 0);
    c.closed.store(true);
    EXPECT_FALSE(c.inside.load());
    size_t count = 0;
    {
        std::lock_guard<std::mutex> guard(c.lock);
        count = c.blocks.size();
    }
    // The capture thread calls back only before it ends: once it has ended, a block after the
    // close would be here.
    ASSERT_TRUE(WaitUntil([&] { return c.threadEnded.load(); }));
    std::lock_guard<std::mutex> guard(c.lock);
    ASSERT_EQ(c.blocks[0].size(), 320u);
    // 1 kHz at 8 kHz: eight samples a period, the second one at sin(pi/4).
    int16_t samples[4];
    std::memcpy(samples, c.blocks[0].data(), sizeof samples);
    EXPECT_EQ(samples[0], 0);
    EXPECT_NEAR(samples[1], 8000 * std::sqrt(0.5), 1);
    EXPECT_EQ(samples[2], 8000);
    EXPECT_EQ(c.blocks.size(), count);  // nothing after close
    EXPECT_FALSE(c.afterClose.load());
    EXPECT_EQ(RDZ_CloseAudioCapture(handle), 0);
}

TEST_F(AudioCaptureTest, WaveFileSamplesLoopAndEightBitIsUnsigned)
{
    TempDir dir;
    const std::string path = dir.path() + "/voice.wav";
    {
        std::ofstream out(path, std::ios::binary);
        const uint8_t head[] = {'R', 'I', 'F', 'F', 44,  0,   0,   0,   'W',  'A',  'V', 'E', 'f',  'm',  't',  ' ',
                                16,  0,   0,   0,   1,   0,   1,   0,   0x40, 0x1F, 0,   0,   0x80, 0x3E, 0,    0,
                                2,   0,   16,  0,   'd', 'a', 't', 'a', 4,    0,    0,   0,   0x00, 0x10, 0x00, 0xF0};
        out.write(reinterpret_cast<const char*>(head), sizeof head);
    }
    SetAudioCaptureSourceFactory([path] { return MakeFileCaptureSource(path); });
    Collected c;
    const int32_t handle = RDZ_OpenAudioCapture(Collect, 8, 8000, 5, 0, &c);
    ASSERT_NE(handle, 0);
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> guard(c.lock);
        return !c.blocks.empty();
    }));
    RDZ_CloseAudioCapture(handle);
    std::lock_guard<std::mutex> guard(c.lock);
    // 0x1000 and -0x1000 in turn, as unsigned 8-bit samples.
    EXPECT_EQ(c.blocks[0], (std::vector<uint8_t>{0x90, 0x70, 0x90, 0x70, 0x90}));
}

TEST_F(AudioCaptureTest, BadArgumentsAndUnreadableFilesAreRefused)
{
    Collected c;
    EXPECT_EQ(RDZ_OpenAudioCapture(nullptr, 16, 8000, 320, 0, &c), 0);
    EXPECT_EQ(RDZ_OpenAudioCapture(Collect, 12, 8000, 320, 0, &c), 0);
    EXPECT_EQ(RDZ_OpenAudioCapture(Collect, 16, 8000, 0, 0, &c), 0);
    EXPECT_EQ(RDZ_OpenAudioCapture(Collect, 16, 8000, 320, 1, &c), 0);
    EXPECT_EQ(MakeFileCaptureSource("/nonexistent/voice.wav"), nullptr);
    EXPECT_EQ(MakeFileCaptureSource("/tmp"), nullptr);  // a folder is an error, not an exception
    // Without a factory the default opens: a microphone or silence.
    SetAudioCaptureSourceFactory([] { return MakeSilentCaptureSource(); });
    const int32_t handle = RDZ_OpenAudioCapture(Collect, 16, 8000, 160, 0, &c);
    ASSERT_NE(handle, 0);
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> guard(c.lock);
        return !c.blocks.empty();
    }));
    RDZ_CloseAudioCapture(handle);
    EXPECT_EQ(c.blocks[0], std::vector<uint8_t>(160, 0));
}

}  // namespace
