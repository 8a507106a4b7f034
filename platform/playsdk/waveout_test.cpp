#include "platform/playsdk/waveout.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "base/utils/ov_event.h"

namespace {

// Records what is played; while held, takes nothing.
struct Played {
    std::mutex lock;
    std::condition_variable released;
    bool held = false;
    int waiting = 0;  // writes waiting while held
    std::vector<std::vector<uint8_t>> blocks;
    int64_t heard = -1;  // what the sink says has been played; -1 = whatever it took
};

class RecordingSink : public IPcmSink {
public:
    explicit RecordingSink(Played* played) : played_(played) {}
    int open(int channels, int rate, int bits) override { return PcmFormatSupported(channels, rate, bits) ? 0 : -1; }
    int write(const uint8_t* data, int length) override
    {
        std::unique_lock<std::mutex> guard(played_->lock);
        ++played_->waiting;
        played_->released.wait(guard, [this] { return !played_->held; });
        --played_->waiting;
        played_->blocks.emplace_back(data, data + length);
        return 0;
    }
    void close() override {}
    int64_t played() override
    {
        std::lock_guard<std::mutex> guard(played_->lock);
        return played_->heard;
    }

private:
    Played* played_;
};

class WaveOutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetWaveOutSinkFactory([this] { return std::make_unique<RecordingSink>(&played_); });
    }
    void TearDown() override
    {
        SetHeld(false);
        SetWaveOutSinkFactory(nullptr);
    }
    void SetHeld(bool held)
    {
        {
            std::lock_guard<std::mutex> guard(played_.lock);
            played_.held = held;
        }
        played_.released.notify_all();
    }
    void SetHeard(int64_t bytes)
    {
        std::lock_guard<std::mutex> guard(played_.lock);
        played_.heard = bytes;
    }
    int Waiting()
    {
        std::lock_guard<std::mutex> guard(played_.lock);
        return played_.waiting;
    }
    size_t TakenBytes()
    {
        std::lock_guard<std::mutex> guard(played_.lock);
        size_t total = 0;
        for (const auto& block : played_.blocks) {
            total += block.size();
        }
        return total;
    }
    static bool Done(const WAVEHDR& header)
    {
        return (__atomic_load_n(&header.dwFlags, __ATOMIC_ACQUIRE) & WHDR_DONE) != 0;
    }
    // Waits (bounded) for the header to come back done.
    static bool WaitDone(OV_Event& event, const WAVEHDR& header)
    {
        for (int i = 0; i < 3000 && !Done(header); ++i) {  // at most 30 s
            event.Wait(10);
        }
        return Done(header);
    }
    static WAVEFORMATEX Format(uint16_t channels, uint32_t rate, uint16_t bits)
    {
        WAVEFORMATEX f{};
        f.wFormatTag = WAVE_FORMAT_PCM;
        f.nChannels = channels;
        f.nSamplesPerSec = rate;
        f.wBitsPerSample = bits;
        f.nBlockAlign = static_cast<uint16_t>(channels * bits / 8);
        f.nAvgBytesPerSec = rate * f.nBlockAlign;
        return f;
    }

    Played played_;
};

TEST_F(WaveOutTest, FormatsAndQuery)
{
    WAVEFORMATEX good = Format(1, 16000, 16);
    EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, &good, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
    WAVEFORMATEX bits = Format(1, 16000, 24);
    EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, &bits, 0, 0, WAVE_FORMAT_QUERY), WAVERR_BADFORMAT);
    WAVEFORMATEX tag = good;
    tag.wFormatTag = 3;
    EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, &tag, 0, 0, WAVE_FORMAT_QUERY), WAVERR_BADFORMAT);
    WAVEFORMATEX align = good;
    align.nBlockAlign = 4;
    EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, &align, 0, 0, WAVE_FORMAT_QUERY), WAVERR_BADFORMAT);
    EXPECT_EQ(waveOutOpen(nullptr, 5, &good, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_BADDEVICEID);
    HWAVEOUT device = nullptr;
    EXPECT_EQ(waveOutOpen(&device, WAVE_MAPPER, &good, 0, 0, 0x30000), MMSYSERR_INVALFLAG);
    EXPECT_EQ(waveOutClose(nullptr), MMSYSERR_INVALHANDLE);
}

// Headers play in the order written; each is marked done and the event set afterwards; a queued
// header cannot be unprepared and the device cannot be closed while one is queued.
TEST_F(WaveOutTest, HeadersPlayInOrderAndComeBackDone)
{
    OV_Event event;
    WAVEFORMATEX format = Format(1, 8000, 16);
    HWAVEOUT device = nullptr;
    ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, reinterpret_cast<uintptr_t>(&event), 0, CALLBACK_EVENT),
              MMSYSERR_NOERROR);
    SetHeld(true);
    char audio[3][4] = {{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}};
    WAVEHDR headers[3];
    for (int i = 0; i < 3; ++i) {
        std::memset(&headers[i], 0, sizeof(WAVEHDR));
        headers[i].lpData = audio[i];
        headers[i].dwBufferLength = 4;
        EXPECT_EQ(waveOutWrite(device, &headers[i], sizeof(WAVEHDR)), WAVERR_UNPREPARED);
        ASSERT_EQ(waveOutPrepareHeader(device, &headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(device, &headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        EXPECT_EQ(headers[i].dwFlags & WHDR_DONE, 0u);
    }
    EXPECT_EQ(waveOutUnprepareHeader(device, &headers[2], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutClose(device), WAVERR_STILLPLAYING);
    SetHeld(false);
    for (int i = 0; i < 3000 && (__atomic_load_n(&headers[2].dwFlags, __ATOMIC_ACQUIRE) & WHDR_DONE) == 0; ++i) {
        event.Wait(10);
    }
    for (auto& h : headers) {
        EXPECT_NE(__atomic_load_n(&h.dwFlags, __ATOMIC_ACQUIRE) & WHDR_DONE, 0u);
        EXPECT_EQ(waveOutUnprepareHeader(device, &h, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        EXPECT_EQ(h.dwFlags & WHDR_PREPARED, 0u);
    }
    {
        std::lock_guard<std::mutex> guard(played_.lock);
        ASSERT_EQ(played_.blocks.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(played_.blocks[static_cast<size_t>(i)], std::vector<uint8_t>(4, static_cast<uint8_t>(i + 1)));
        }
    }
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

// A header is finished when its sound has been played, not when the sink has taken it: the
// sink takes all three headers at once and plays them as the test says.
TEST_F(WaveOutTest, AHeaderIsDoneOnlyWhenItsSoundHasBeenPlayed)
{
    SetHeard(0);
    OV_Event event;
    WAVEFORMATEX format = Format(1, 8000, 16);
    HWAVEOUT device = nullptr;
    ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, reinterpret_cast<uintptr_t>(&event), 0, CALLBACK_EVENT),
              MMSYSERR_NOERROR);
    std::vector<char> audio(160, 7);  // 10 ms each
    WAVEHDR headers[3];
    for (auto& h : headers) {
        std::memset(&h, 0, sizeof h);
        h.lpData = audio.data();
        h.dwBufferLength = 160;
        ASSERT_EQ(waveOutPrepareHeader(device, &h, sizeof h), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(device, &h, sizeof h), MMSYSERR_NOERROR);
    }
    for (int i = 0; i < 6000 && TakenBytes() < 480; ++i) {  // at most 30 s
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(TakenBytes(), 480u);
    // Taken, nothing heard: nothing is finished and the device cannot close.
    for (auto& h : headers) {
        EXPECT_FALSE(Done(h));
    }
    EXPECT_EQ(waveOutClose(device), WAVERR_STILLPLAYING);
    SetHeard(160);
    ASSERT_TRUE(WaitDone(event, headers[0]));
    EXPECT_FALSE(Done(headers[1]));
    EXPECT_FALSE(Done(headers[2]));
    SetHeard(479);
    ASSERT_TRUE(WaitDone(event, headers[1]));
    EXPECT_FALSE(Done(headers[2]));
    SetHeard(480);
    ASSERT_TRUE(WaitDone(event, headers[2]));
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

// The silent sink never counts more as played than it was given, and plays it all in time.
TEST(SilentPcmSink, PlaysWhatItTookAtTheCardsPace)
{
    auto sink = MakeSilentPcmSink(1280);
    ASSERT_EQ(sink->open(1, 16000, 16), 0);
    std::vector<uint8_t> block(2560, 0);  // 80 ms
    int64_t written = 0;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(sink->write(block.data(), static_cast<int>(block.size())), 0);
        written += static_cast<int64_t>(block.size());
        EXPECT_LE(sink->played(), written);
    }
    int64_t played = sink->played();
    for (int i = 0; i < 6000 && played < written; ++i) {  // at most 30 s
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const int64_t now = sink->played();
        EXPECT_GE(now, played);
        played = now;
    }
    EXPECT_EQ(played, written);
    sink->close();
}

// A reset hands every queued header back done without playing it, and sets the event.
TEST_F(WaveOutTest, ResetReturnsQueuedHeaders)
{
    OV_Event event;
    WAVEFORMATEX format = Format(2, 44100, 16);
    HWAVEOUT device = nullptr;
    ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, reinterpret_cast<uintptr_t>(&event), 0, CALLBACK_EVENT),
              MMSYSERR_NOERROR);
    SetHeld(true);
    std::vector<char> audio(64, 5);
    WAVEHDR headers[4];
    for (auto& h : headers) {
        std::memset(&h, 0, sizeof h);
        h.lpData = audio.data();
        h.dwBufferLength = 64;
        waveOutPrepareHeader(device, &h, sizeof h);
        ASSERT_EQ(waveOutWrite(device, &h, sizeof h), MMSYSERR_NOERROR);
    }
    // The device is handing the first header over to the sink.
    for (int i = 0; i < 6000 && Waiting() == 0; ++i) {  // at most 30 s
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(Waiting(), 1);
    std::thread release([this] {
        // Gives the reset time to begin waiting for that header; it must end well either way.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        SetHeld(false);
    });
    EXPECT_EQ(waveOutReset(device), MMSYSERR_NOERROR);  // waits for the one being handed over
    release.join();
    for (auto& h : headers) {
        EXPECT_NE(h.dwFlags & WHDR_DONE, 0u);
        EXPECT_EQ(h.dwFlags & WHDR_INQUEUE, 0u);
    }
    EXPECT_TRUE(event.Wait(30000));
    {
        std::lock_guard<std::mutex> guard(played_.lock);
        EXPECT_LE(played_.blocks.size(), 1u);
    }
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

}  // namespace
